#include "run/settings.h"

namespace nuvik {
namespace {

// Line 6 is read with room for two bytes only: the flag and its line end.
constexpr std::size_t kFlagLineChars = 2;

// One settings line: a piece of at most 256 characters without its line end. A line that the
// file does not hold (end of file, or a read error) is empty.
std::string_view read_value(platform::TextReader& file, LineText& piece, int& lines_present) {
  if (read_line_piece(file, piece) != platform::ReadStatus::ok) return {};
  ++lines_present;
  std::string_view value = piece.view();
  if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
  return value;
}

}  // namespace

void read_settings(platform::TextReader& settings_file, RunSettings& settings) {
  LineText piece;
  int& lines = settings.lines_present;
  lines = 0;
  settings.bbs_name.assign(read_value(settings_file, piece, lines));  // assign keeps the first 47
  settings.callers_log_path.assign(read_value(settings_file, piece, lines));
  settings.ansi_bulletin_path.assign(read_value(settings_file, piece, lines));
  settings.ascii_bulletin_path.assign(read_value(settings_file, piece, lines));
  settings.rip_bulletin_path.assign(read_value(settings_file, piece, lines));
  settings.has_local_logon_flag =
      read_line_piece(settings_file, piece, kFlagLineChars) == platform::ReadStatus::ok;
  if (settings.has_local_logon_flag) ++lines;
  settings.local_logon_flag = settings.has_local_logon_flag ? piece.bytes[0] : '\0';
}

bool excludes_local_logons(const RunSettings& settings) {
  return settings.has_local_logon_flag &&
         (settings.local_logon_flag == 'N' || settings.local_logon_flag == 'n');
}

}  // namespace nuvik
