// Any callers log gives a tally whose total is the sum of its counts, and the block scanner gives
// exactly what the line-by-line reader gives: tally, dates and the progress row.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "scan_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the local-logon flag: counted, left out, or no line 6 at all.
  const char flags[] = {'Y', 'N', 'n', '\0'};
  const char flag = flags[data[0] % 4];
  const std::string_view log(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto exact = scan_support::scan_log(log, flag, false);
  const auto fast = scan_support::scan_log(log, flag, true);
  const nuvik::CallerTally& tally = exact.tally;
  const std::int64_t sum =
      std::accumulate(tally.counts.begin(), tally.counts.end(), std::int64_t{0});
  fuzz::require(sum == tally.total, "total is the sum of the counts");
  fuzz::require(exact.ok && fast.ok, "a memory log reads without error");
  fuzz::require(fast.tally == tally, "the same tally, every field of it");
  fuzz::require(fast.progress_row == exact.progress_row, "same progress row");
  fuzz::require(fuzz::is_clean_line(tally.from_date.view(), false) &&
                    fuzz::is_clean_line(tally.to_date.view(), false),
                "dates never carry a line end");
  return 0;
}
