// The segment-parallel scan gives exactly what the serial exact reader gives, on any log and any
// cut into segments on any number of threads: the same tally, the same progress row. The input
// picks the local-logon flag, the thread count and the segment size before the log.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/log_scan.h"
#include "fuzz/fuzz_support.h"
#include "scan_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const char flags[] = {'Y', 'N', 'n', '\0'};
  const char flag = flags[data[0] % 4];
  const int threads = 1 + data[1] % 4;
  const std::uint64_t segment_bytes = 8 + ((std::uint64_t{data[2]} << 8 | data[3]) % 2048);
  const std::string_view log(reinterpret_cast<const char*>(data + 4), size - 4);
  const auto exact = scan_support::scan_log(log, flag, false);
  const auto segmented =
      scan_support::scan_log(log, flag, true, nullptr, true, {segment_bytes, threads, 0});
  fuzz::require(segmented.ok, "a memory log reads without error");
  fuzz::require(segmented.tally == exact.tally, "the same tally, every field of it");
  fuzz::require(segmented.progress_row == exact.progress_row, "the same progress row");
  return 0;
}
