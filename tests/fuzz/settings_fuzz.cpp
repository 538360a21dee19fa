// Any settings file gives six values within their limits, the same ones every time.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "run/settings.h"

namespace {

// Each call builds its own reader and its own settings, so nothing but the text carries over from
// one reading to the next.
nuvik::RunSettings read(const fuzz::SlackText& text) {
  auto reader = text.reader();
  nuvik::RunSettings settings;
  nuvik::read_settings(reader, settings);
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // No byte is taken off as a control here, so an input of size 0 goes on as an empty settings
  // file rather than returning early.
  const fuzz::SlackText text(data, size);
  const nuvik::RunSettings first = read(text);
  const nuvik::RunSettings again = read(text);
  // The name has a tighter limit than the paths; the loop below holds it to the general 256 as
  // well.
  fuzz::require(first.bbs_name.length <= nuvik::kBbsNameChars, "name within 47 characters");
  const auto values = {first.bbs_name.view(), first.callers_log_path.view(),
                       first.ansi_bulletin_path.view(), first.ascii_bulletin_path.view(),
                       first.rip_bulletin_path.view()};
  for (const std::string_view value : values) {
    fuzz::require(value.size() <= nuvik::kPathChars, "value within 256 characters");
    fuzz::require(fuzz::is_clean_line(value, false), "no CR, Ctrl-Z or line end in a value");
  }
  // Views compare by content, so the two readings need not share storage. A setting added later
  // has to be added here too, or a difference in it goes unseen.
  fuzz::require(first.bbs_name.view() == again.bbs_name.view() &&
                    first.callers_log_path.view() == again.callers_log_path.view() &&
                    first.ansi_bulletin_path.view() == again.ansi_bulletin_path.view() &&
                    first.ascii_bulletin_path.view() == again.ascii_bulletin_path.view() &&
                    first.rip_bulletin_path.view() == again.rip_bulletin_path.view() &&
                    first.local_logon_flag == again.local_logon_flag &&
                    first.has_local_logon_flag == again.has_local_logon_flag,
                "the same file reads the same");
  return 0;
}
