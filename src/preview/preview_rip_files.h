// The terminal's files that a RIP screen names, as the preview finds them on disk: stroked
// fonts (.CHR) and icons (.ICN), each read from its folder with the file name matched without
// regard to case, as on the DOS disk they come from. Remembers what it could not read, for the
// run to say; prints nothing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/rip_draw.h"
#include "preview/rip_render.h"
#include "preview/rip_stroke_font.h"

namespace nuvik::preview {

// The folder names a RIP terminal keeps them in, looked for beside the RIP file.
inline constexpr std::string_view kRipFontsFolder = "FONTS";
inline constexpr std::string_view kRipIconsFolder = "ICONS";
// Distinct misses remembered; a file that names more is not listed further.
inline constexpr std::size_t kRipMaxMissesListed = 16;

// Where to look: `option` when given, else `environment` when set and not empty, else the
// folder `folder_name` (in any case) beside `rip_path` when there is one, else nowhere ("").
[[nodiscard]] std::string rip_folder(std::string_view option, const char* environment,
                                     std::string_view rip_path, std::string_view folder_name);

struct RipFileMiss {
  bool font = false;   // a stroked font, else an icon
  std::string file;    // as asked for: "TRIP.CHR", "EXIT.ICN"
  std::string folder;  // where it was looked for; empty when there was no folder
  std::string reason;  // empty when not found, else why it could not be read
  bool operator==(const RipFileMiss&) const = default;
};

class FolderRipFiles final : public RipFiles {
 public:
  FolderRipFiles(std::string fonts_folder, std::string icons_folder);

  const RipStrokeFont* stroke_font(int number) override;
  const RipImage* icon(std::string_view name) override;

  // What was asked for and not read, each file once, in the order met.
  [[nodiscard]] const std::vector<RipFileMiss>& misses() const { return misses_; }

 private:
  struct Folder {
    std::string path;
    bool listed = false;
    std::vector<std::string> names;  // the folder's entries
  };
  // The entry of `folder` whose name equals `name` but for case, or none.
  std::optional<std::string> find(Folder& folder, std::string_view name);
  void miss(bool font, std::string_view file, const Folder& folder, std::string reason);

  Folder fonts_, icons_;
  std::map<int, std::unique_ptr<RipStrokeFont>> font_cache_;
  std::map<std::string, std::unique_ptr<RipImage>, std::less<>> icon_cache_;
  std::vector<RipFileMiss> misses_;
};

}  // namespace nuvik::preview
