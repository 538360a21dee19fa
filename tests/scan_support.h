// Test helper: the callers-log scan over an in-memory log, the way the run does it (first line
// to read_log_header, the rest to scan_callers_log), with either reader.
#pragma once

#include <string>
#include <string_view>

#include "analysis/callers_log.h"
#include "analysis/log_scan.h"
#include "platform/console.h"
#include "platform/text_stream.h"
#include "run/settings.h"

namespace scan_support {

struct ScanResult {
  nuvik::CallerTally tally;
  bool ok = false;
  std::string progress_row;  // console row 13 as it stands after the scan
};

inline std::string console_row(int row) {
  const nuvik::platform::ConsoleScreen& screen = nuvik::platform::console();
  std::string text;
  for (int column = 0; column < nuvik::platform::kConsoleColumns; ++column) {
    text += static_cast<char>(screen.at(column, row - 1).glyph);
  }
  return text;
}

// `flag` is the settings' line-6 byte ('\0' for none); `numbers_shown` as the run passes it.
inline ScanResult scan_log(std::string_view log, char flag = 'Y', bool block_scanner = true,
                           nuvik::LogonListener* listener = nullptr, bool numbers_shown = true) {
  // The readers may look a little past the end of their text: give them slack.
  std::string storage(log);
  storage.append(nuvik::platform::kReadSlack, '\0');
  nuvik::platform::TextReader reader =
      nuvik::platform::text_reader_for_memory(std::string_view(storage.data(), log.size()));
  nuvik::RunSettings settings;
  settings.local_logon_flag = flag;
  settings.has_local_logon_flag = flag != '\0';
  nuvik::platform::console_clear(nuvik::platform::console());
  ScanResult result;
  nuvik::LineText first;
  (void)nuvik::platform::read_line_piece(reader, first);
  nuvik::read_log_header(first.view(), result.tally);
  nuvik::scan::use_block_scanner(block_scanner);
  result.ok = nuvik::scan_callers_log(reader, nuvik::excludes_local_logons(settings), result.tally,
                                      listener, numbers_shown);
  nuvik::scan::use_block_scanner(true);
  result.progress_row = console_row(nuvik::scan::kProgressRow);
  return result;
}

}  // namespace scan_support
