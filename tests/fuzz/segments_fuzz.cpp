// The segment-parallel scan gives exactly what the serial exact reader gives, on any log and any
// cut into segments on any number of threads: the same tally, the same progress row. The input
// picks the local-logon flag, the thread count and the segment size before the log, and whether
// a long stretch without line ends goes into the middle of the log, so that segments begin inside
// long lines and runs of NUL bytes: a run of one of the log's bytes, or a piece of the log with its
// line ends taken out, repeated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/log_scan.h"
#include "fuzz/fuzz_support.h"
#include "scan_support.h"

namespace {

constexpr std::size_t kStretchStep = 2048;

// `log` with the stretch `control` asks for (bits 3 to 7: its length in steps; bit 2: a piece of
// the log rather than one byte) in its middle.
std::string stretched(std::string_view log, std::uint8_t control) {
  const std::size_t length = static_cast<std::size_t>(control >> 3) * kStretchStep;
  if (length == 0 || log.empty()) return std::string(log);
  std::string stretch;
  if ((control & 4) != 0) {
    std::string piece(log.substr(log.size() / 2, 300));
    for (char& c : piece) c = c == '\n' ? ' ' : c;
    while (stretch.size() < length) stretch += piece;
  } else {
    stretch.assign(length, log[log.size() / 3]);
  }
  std::string out(log.substr(0, log.size() / 2));
  out += stretch;
  out += log.substr(log.size() / 2);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const char flags[] = {'Y', 'N', 'n', '\0'};
  const char flag = flags[data[0] % 4];
  const int threads = 1 + data[1] % 4;
  const std::uint64_t segment_bytes = 8 + ((std::uint64_t{data[2]} << 8 | data[3]) % 2048);
  const std::string log = stretched({reinterpret_cast<const char*>(data + 4), size - 4}, data[1]);
  const auto exact = scan_support::scan_log(log, flag, false);
  const auto segmented =
      scan_support::scan_log(log, flag, true, nullptr, true, {segment_bytes, threads, 0});
  fuzz::require(segmented.ok, "a memory log reads without error");
  fuzz::require(segmented.tally == exact.tally, "the same tally, every field of it");
  fuzz::require(segmented.progress_row == exact.progress_row, "the same progress row");
  return 0;
}
