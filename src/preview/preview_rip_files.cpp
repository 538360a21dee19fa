/*
 * Finds the fonts and icons a RIP screen asks for, loads them on first use and keeps them. A
 * request goes from the cache to the folder listing, then to the bounded file read and the parser;
 * a failure at any of these steps after the cache is noted as a miss and remembered as a null
 * entry. rip_folder chooses the folders beforehand, and an empty path means there is nowhere to
 * look.
 */
#include "preview/preview_rip_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/path_parts.h"
#include "preview/preview_file.h"
#include "preview/rip_icon.h"

namespace nuvik::preview {

namespace {

namespace fs = std::filesystem;

// Only ASCII letters are folded, whatever the locale; other bytes must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_but_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// A name as the RIP file gives it may only name a file of the folder: nothing that leads
// elsewhere is looked up.
bool plain_file_name(std::string_view name) {
  // The length 3 is given because the set ends in a NUL, which a view made from the literal alone
  // would leave out.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

std::string rip_folder(std::string_view option, const char* environment, std::string_view rip_path,
                       std::string_view folder_name) {
  if (!option.empty()) return std::string(option);
  if (environment != nullptr && *environment != '\0') return environment;
  const std::string beside(platform::directory_of(rip_path));
  std::error_code error;
  // The error_code forms keep a missing or unreadable folder from throwing: the loop just ends and
  // the result is empty.
  for (fs::directory_iterator it(beside, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // A plain file of the same name is passed over. The folder is returned as the disk spells it,
    // so "fonts" is found for "FONTS" and also opens where case matters.
    if (same_but_case(name, folder_name) && it->is_directory(error)) {
      return (fs::path(beside) / name).string();
    }
  }
  return {};
}

FolderRipFiles::FolderRipFiles(std::string fonts_folder, std::string icons_folder) {
  fonts_.path = std::move(fonts_folder);
  icons_.path = std::move(icons_folder);
}

std::optional<std::string> FolderRipFiles::find(Folder& folder, std::string_view name) {
  if (folder.path.empty() || !plain_file_name(name)) return std::nullopt;
  if (!folder.listed) {
    // Set before the listing starts, so a folder that cannot be read is not tried again. Files
    // added later are not seen by this object.
    folder.listed = true;
    std::error_code error;
    for (fs::directory_iterator it(folder.path, error), end; !error && it != end;
         it.increment(error)) {
      folder.names.push_back(it->path().filename().string());
    }
    // The same listing every run: a folder holding both "exit.icn" and "EXIT.ICN" gives the
    // first name in byte order.
    std::sort(folder.names.begin(), folder.names.end());
  }
  for (const std::string& entry : folder.names) {
    if (same_but_case(entry, name)) return (fs::path(folder.path) / entry).string();
  }
  return std::nullopt;
}

void FolderRipFiles::miss(bool font, std::string_view file, const Folder& folder,
                          std::string reason) {
  // Beyond the limit a miss goes unlisted, but the caller still gets its null pointer.
  if (misses_.size() >= kRipMaxMissesListed) return;
  misses_.push_back({font, std::string(file), folder.path, std::move(reason)});
}

const RipStrokeFont* FolderRipFiles::stroke_font(int number) {
  const std::string_view file = rip_font_file_name(number);
  // A number with no font file is not a miss, so nothing is recorded.
  if (file.empty()) return nullptr;
  if (const auto known = font_cache_.find(number); known != font_cache_.end()) {
    return known->second.get();
  }
  // The null entry goes in before any step that can fail. Every early return below leaves it
  // there, so a second request is answered from the cache and the miss is not listed twice.
  std::unique_ptr<RipStrokeFont>& cached = font_cache_[number];
  const std::optional<std::string> path = find(fonts_, file);
  if (!path) {
    miss(true, file, fonts_, {});
    return nullptr;
  }
  std::string bytes, error;
  std::error_code kind;
  // Checked before opening, since opening a FIFO could block and a directory has no bytes to read.
  if (!fs::is_regular_file(*path, kind)) {
    miss(true, file, fonts_, "not a file");
    return nullptr;
  }
  if (read_whole_file(*path, kRipMaxChrBytes, bytes, error) != WholeFile::read) {
    miss(true, file, fonts_, error);
    return nullptr;
  }
  auto font = std::make_unique<RipStrokeFont>();
  if (!read_chr_font(bytes, *font)) {
    miss(true, file, fonts_, "not a stroked font file");
    return nullptr;
  }
  // The cache owns the font and never drops it, so the returned pointer is good for as long as
  // this object lives.
  cached = std::move(font);
  return cached.get();
}

const RipImage* FolderRipFiles::icon(std::string_view name) {
  // The key is the name exactly as asked for: "exit.icn" and "EXIT.ICN" get separate entries, even
  // when both lead to the same file.
  if (const auto known = icon_cache_.find(name); known != icon_cache_.end()) {
    return known->second.get();
  }
  // As with fonts, the null entry is made first, so a failed icon is not looked for again under
  // this spelling.
  std::unique_ptr<RipImage>& cached = icon_cache_[std::string(name)];
  const std::optional<std::string> path = find(icons_, name);
  if (!path) {
    miss(false, name, icons_, {});
    return nullptr;
  }
  std::string bytes, error;
  std::error_code kind;
  if (!fs::is_regular_file(*path, kind)) {
    miss(false, name, icons_, "not a file");
    return nullptr;
  }
  if (read_whole_file(*path, kRipMaxIcnBytes, bytes, error) != WholeFile::read) {
    miss(false, name, icons_, error);
    return nullptr;
  }
  auto image = std::make_unique<RipImage>();
  if (!read_icn(bytes, *image)) {
    miss(false, name, icons_, "not an icon file");
    return nullptr;
  }
  // Stored only once it has parsed, so a half-read icon is never handed out.
  cached = std::move(image);
  return cached.get();
}

}  // namespace nuvik::preview
