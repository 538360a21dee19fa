// The settings file: six lines without keys (name, log, three bulletins, local-logon flag) read
// into RunSettings. The files they name are the run's to open and hold.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/fixed_text.h"
#include "platform/text_stream.h"

namespace nuvik {

inline constexpr std::size_t kBbsNameChars = 47;
inline constexpr std::size_t kPathChars = 256;
// A path line that is exactly this switches its file off.
inline constexpr std::string_view kDisablingPath = "NONE";
// Line numbers of the settings file, counted from 1.
inline constexpr int kCallersLogLine = 2;
inline constexpr int kAnsiBulletinLine = 3;
inline constexpr int kAsciiBulletinLine = 4;
inline constexpr int kRipBulletinLine = 5;

struct RunSettings {
  FixedText<kBbsNameChars> bbs_name;
  FixedText<kPathChars> callers_log_path;
  FixedText<kPathChars> ansi_bulletin_path;
  FixedText<kPathChars> ascii_bulletin_path;
  FixedText<kPathChars> rip_bulletin_path;
  char local_logon_flag = '\0';
  bool has_local_logon_flag = false;  // false when the file ended before line 6
  int lines_present = 0;              // how many of the six lines the file held
};

// Reads the six lines from an open settings stream into the six settings fields. Never fails:
// a line the file does not hold reads as empty; a line over 255 characters is split and shifts
// the lines after it. Leaves the stream open.
void read_settings(platform::TextReader& settings_file, RunSettings& settings);

// True when local logons are left out of the count (line 6 begins with N or n).
[[nodiscard]] bool excludes_local_logons(const RunSettings& settings);

}  // namespace nuvik
