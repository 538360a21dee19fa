/*
 * Checks the progress line: its closing text, its width and its bar. Each row calls progress_line
 * with the bytes done, the log's size and the elapsed seconds, and two helpers then measure the
 * UTF-8 line in characters rather than bytes.
 */
#include "stats/stats_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so a full block, the three
// bytes E2 96 88, counts once.
std::size_t code_points(std::string_view line) {
  std::size_t count = 0;
  for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The bar's cells are the line's only characters beyond ASCII.
std::size_t bar_cells(std::string_view line) {
  std::size_t count = 0;
  for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) == 0xC0 ? 1 : 0;
  return count;
}

TEST(StatsProgress, Lines) {
  struct Row {
    std::string_view label;
    std::uint64_t done, size;
    double seconds;
    std::string_view expected_tail;  // after the bar
  };
  constexpr std::uint64_t kMb = 1000 * 1000;
  // Time left is the remaining size over the rate so far: 100 of 1000 MB in 1 s leaves 900 MB at
  // 100 MB/s, shown as 0:09. Progress beyond the size is capped before the rate is taken, so 2000
  // of 1000 MB in 2 s gives 500 MB/s. Minutes are not folded into hours, as 1666:39 shows.
  const Row rows[] = {
      {"", 0, 1000 * kMb, 0.0, " 0 of 1000 MB"},
      {"", 500 * kMb, 1000 * kMb, 1.0, " 500 of 1000 MB  500 MB/s  0:01 left"},
      {"pass 2", 100 * kMb, 1000 * kMb, 1.0, " 100 of 1000 MB  100 MB/s  0:09 left"},
      {"", 2000 * kMb, 1000 * kMb, 2.0,
       " 1000 of 1000 MB  500 MB/s  0:00 left"},  // a log that grew
      {"", 1 * kMb, 100000 * kMb, 1.0, " 1 of 100000 MB  1 MB/s  1666:39 left"},
      // Large logs and late passes: a shorter bar, then no time left, then no rate.
      {"pass 2", 5000 * kMb, 10000 * kMb, 2.0, " 5000 of 10000 MB  2500 MB/s  0:02 left"},
      {"pass 12", 500000 * kMb, 1000000 * kMb, 1.0,
       " 500000 of 1000000 MB  500000 MB/s  0:01 left"},
      {"pass 12", 1000000000 * kMb, 10000000000 * kMb, 1.0,
       " 1000000000 of 10000000000 MB  1000000000 MB/s"},
      {"pass 12", UINT64_MAX / 2, UINT64_MAX, 1.0, " 9223372036854 of 18446744073709 MB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.expected_tail));
    const std::string line =
        nuvik::stats::progress_line(row.label, row.done, row.size, row.seconds);
    EXPECT_TRUE(line.starts_with("nuvik-stats "));
    EXPECT_TRUE(line.ends_with(row.expected_tail)) << line;
    if (!row.label.empty()) {
      EXPECT_NE(line.find(row.label), std::string::npos);
    }
    EXPECT_LE(code_points(line), nuvik::stats::kProgressColumns) << line;
    EXPECT_GE(bar_cells(line), 10u) << line;
  }
  // At exactly half, a full block must meet the first light one with no partial block between
  // them.
  const std::string half = nuvik::stats::progress_line("", 50, 100, 1.0);
  EXPECT_NE(half.find("\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
                      "\u2591"),
            std::string::npos);
}

}  // namespace
