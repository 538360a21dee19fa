// The block scanner and the segment-parallel scan against the exact line reader: on generated
// logs, on hostile logs and on logs built around block edges, all must leave the same tally,
// dates and console, and a listener must hear the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../tools/callers_log_gen.h"
#include "analysis/block_bitmaps.h"
#include "analysis/callers_log.h"
#include "analysis/log_scan.h"
#include "platform/console.h"
#include "scan_support.h"

namespace {

using nuvik::scan::kBlockBytes;
namespace platform = nuvik::platform;

// The block scanner with the best bitmap pass of this machine, with the AVX2 pass (where that is
// not the best and runs here) and with the portable pass.
enum class Reader { exact, block, block_avx2, block_portable, segments_small, segments_large };
constexpr std::array<Reader, 3> kBlockReaders = {Reader::block, Reader::block_avx2,
                                                 Reader::block_portable};
// The segment-parallel scan with segments of a few lines (cuts at nearly every caller line that
// may take one) and of some kilobytes, on three and on two threads.
constexpr std::array<Reader, 5> kAllFastReaders = {Reader::block, Reader::block_avx2,
                                                   Reader::block_portable, Reader::segments_small,
                                                   Reader::segments_large};

nuvik::scan::BitmapPass pass_of(Reader reader) {
  return reader == Reader::block_portable ? nuvik::scan::BitmapPass::portable
         : reader == Reader::block_avx2   ? nuvik::scan::BitmapPass::avx2
                                          : nuvik::scan::BitmapPass::best;
}

// Sets the reader up for one scan and puts everything back afterwards; `tuning` is the
// segmented scan's for the scan.
struct UseReader {
  explicit UseReader(Reader reader) {
    nuvik::scan::use_bitmap_pass(pass_of(reader));
    if (reader == Reader::segments_small) tuning = {97, 3, 0};
    if (reader == Reader::segments_large) tuning = {4096, 2, 0};
  }
  ~UseReader() { nuvik::scan::use_bitmap_pass(nuvik::scan::BitmapPass::best); }
  nuvik::SegmentTuning tuning;
  UseReader(const UseReader&) = delete;
  UseReader& operator=(const UseReader&) = delete;
};

const char* name_of(Reader reader) {
  switch (reader) {
    case Reader::exact:
      return "exact";
    case Reader::block:
      return "block";
    case Reader::block_avx2:
      return "block, AVX2 pass";
    case Reader::block_portable:
      return "block, portable pass";
    case Reader::segments_small:
      return "segments of about 97 bytes on 3 threads";
    case Reader::segments_large:
      return "segments of about 4 KiB on 2 threads";
  }
  return "?";
}

// Everything a scan leaves behind that anyone can see.
struct Outcome {
  nuvik::CallerTally tally;
  bool ok = false;
  std::array<std::string, 4> rows;  // console rows 13 to 16: a long number wraps onto them
  int cursor_column = 0;
  int cursor_row = 0;
  int bells = 0;
  std::size_t segments_merged = 0;
};

Outcome scan(std::string_view log, char flag, Reader reader, bool numbers_shown = true) {
  const UseReader use(reader);
  const int bells_before = platform::console().bells_rung;
  const auto result = scan_support::scan_log(log, flag, reader != Reader::exact, nullptr,
                                             numbers_shown, use.tuning);
  Outcome outcome;
  outcome.segments_merged = result.segments_merged;
  outcome.tally = result.tally;
  outcome.ok = result.ok;
  for (int k = 0; k < 4; ++k) outcome.rows[k] = scan_support::console_row(13 + k);
  outcome.cursor_column = platform::console().column;
  outcome.cursor_row = platform::console().row;
  outcome.bells = platform::console().bells_rung - bells_before;
  return outcome;
}

// The first difference between two outcomes, or empty when they are the same.
std::string difference(const Outcome& want, const Outcome& got) {
  const auto& a = want.tally;
  const auto& b = got.tally;
  if (a.counts != b.counts) return "counts";
  if (a.total != b.total)
    return "total " + std::to_string(a.total) + " vs " + std::to_string(b.total);
  if (a.from_date.view() != b.from_date.view()) {
    return "from date '" + std::string(a.from_date.view()) + "' vs '" +
           std::string(b.from_date.view()) + "'";
  }
  if (a.from_known != b.from_known) return "from_known";
  if (a.to_date.view() != b.to_date.view()) {
    return "to date '" + std::string(a.to_date.view()) + "' vs '" + std::string(b.to_date.view()) +
           "'";
  }
  // Whatever field the readers disagree on, the whole tallies must be equal.
  if (!(a == b)) return "tally";
  if (want.ok != got.ok) return "ok";
  for (std::size_t k = 0; k < want.rows.size(); ++k) {
    if (want.rows[k] != got.rows[k]) {
      return "row " + std::to_string(13 + k) + "\n  '" + want.rows[k] + "'\n  '" + got.rows[k] +
             "'";
    }
  }
  if (want.cursor_column != got.cursor_column || want.cursor_row != got.cursor_row) {
    return "cursor";
  }
  if (want.bells != got.bells) return "bells";
  return {};
}

// Every event a listener hears, as text, in order. A segment records into a listener of its own,
// appended in order when merged. It gives out `segments_left` of them, then no more.
struct RecordingListener : nuvik::LogonListener {
  std::vector<std::string> events;
  std::size_t segments_left = SIZE_MAX;

  void on_logon(const nuvik::LogonEvent& event) override {
    events.push_back("logon [" + std::string(event.line) + "] [" + std::string(event.date) + "] " +
                     std::to_string(event.weekday) + " at " + std::to_string(event.called_at) +
                     " " + std::to_string(event.using_node_at));
  }
  void on_record_date(std::string_view date) override {
    events.push_back("date [" + std::string(date) + "]");
  }
  std::unique_ptr<nuvik::LogonListener> new_segment() override {
    if (segments_left == 0) return nullptr;
    --segments_left;
    return std::make_unique<RecordingListener>();
  }
  void merge_segment(nuvik::LogonListener& segment) override {
    const std::vector<std::string>& part = static_cast<RecordingListener&>(segment).events;
    events.insert(events.end(), part.begin(), part.end());
  }
};

std::vector<std::string> heard_by(std::string_view log, char flag, Reader reader) {
  RecordingListener heard;
  const UseReader use(reader);
  (void)scan_support::scan_log(log, flag, reader != Reader::exact, &heard, true, use.tuning);
  return heard.events;
}

// Both block readers give what the exact reader gives, with local logons counted and not, and a
// listener hears the same events from all of them.
void expect_same_as_exact(std::string_view log) {
  for (const char flag : {'Y', 'N'}) {
    SCOPED_TRACE(std::string("flag ") + flag);
    const Outcome want = scan(log, flag, Reader::exact);
    const std::vector<std::string> want_heard = heard_by(log, flag, Reader::exact);
    for (const Reader reader : kAllFastReaders) {
      SCOPED_TRACE(name_of(reader));
      EXPECT_EQ(difference(want, scan(log, flag, reader)), "");
      const std::vector<std::string> heard = heard_by(log, flag, reader);
      ASSERT_EQ(heard.size(), want_heard.size()) << "events heard";
      for (std::size_t k = 0; k < heard.size(); ++k) {
        ASSERT_EQ(heard[k], want_heard[k]) << "event " << k;
      }
    }
  }
}

std::string generated(std::uint64_t seed, std::uint64_t bytes) {
  callers_log_gen::Options options;
  options.seed = seed;
  options.bytes = bytes;
  options.local_percent = 20;
  return callers_log_gen::generate_string(options);
}

// Whether the block scanner takes a block by itself, and what it leaves when it does not.
struct FastRun {
  bool taken = false;
  nuvik::CallerTally tally;
  bool expect_second_line = false;
};

FastRun fast_run(std::string_view block, Reader reader = Reader::block) {
  std::string storage(block);
  storage.append(platform::kReadSlack, '\0');
  nuvik::scan::ScanState state;
  FastRun run;
  nuvik::scan::begin_scan(state, run.tally, &platform::console(), false);
  nuvik::scan::use_bitmap_pass(pass_of(reader));
  run.taken = nuvik::scan::scan_block_fast(state, {storage.data(), block.size()});
  nuvik::scan::use_bitmap_pass(nuvik::scan::BitmapPass::best);
  run.expect_second_line = state.record.expect_second_line;
  return run;
}

const std::string kHeader = ">>> This callers log was started at 12:08:18 on 03-04-90\r\n";
const std::string kLogon = "JOE called at 10:00:00 on 03-05-90 using Node 1 at 2400 baud\r\n";

// Appends filler lines (no markers) until the log is `size` bytes long.
void pad_to(std::string& log, std::size_t size) {
  while (log.size() + 82 < size) log += std::string(78, '.') + "\r\n";
  const std::size_t rest = size - log.size();
  ASSERT_GE(rest, 2u);
  log += std::string(rest - 2, '-') + "\r\n";
}

// Offset in the log of the byte that starts the n-th block: the scan starts after the header.
std::size_t block_edge(int n) { return kHeader.size() + static_cast<std::size_t>(n) * kBlockBytes; }

TEST(BlockScanner, GeneratedLogsReadAsExactly) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 1994u}) {
    for (const std::uint64_t bytes : {3000u, 200'000u, 700'000u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(bytes) + " bytes");
      const std::string log = generated(seed, bytes);
      expect_same_as_exact(log);
      // The segmented scan must really cut such logs.
      EXPECT_GE(scan(log, 'Y', Reader::segments_small).segments_merged, 2u);
      // The block scanner must really be doing the work on such logs.
      EXPECT_TRUE(
          fast_run(std::string_view(log).substr(0, log.rfind('\n', kBlockBytes - 1) + 1)).taken);
    }
  }
}

// A caller line that ends the log is a caller still logging on: every reader leaves the date of
// the record before it, also when a segment of the parallel scan holds nothing but that line.
TEST(BlockScanner, CallerLineLastKeepsTheDateBefore) {
  for (int records = 1; records <= 12; ++records) {
    SCOPED_TRACE(std::to_string(records) + " records");
    std::string log = kHeader;
    for (int k = 0; k < records; ++k) log += "CALLER #" + std::to_string(k) + "\r\n" + kLogon;
    log += "CALLER #99\r\n";
    for (const Reader reader : {Reader::exact, Reader::block, Reader::segments_small}) {
      SCOPED_TRACE(name_of(reader));
      const Outcome got = scan(log, 'Y', reader);
      EXPECT_EQ(got.tally.to_date.view(), "03-05-90");
      EXPECT_EQ(got.tally.total, records);
      EXPECT_EQ(got.rows[0].substr(22, 3), "#99");
    }
  }
}

TEST(BlockScanner, LogsBuiltAroundBlockEdges) {
  const std::string caller = "---- CALLER #4711 ----\r\n";
  struct EdgeCase {
    const char* name;
    std::string log;
  };
  std::vector<EdgeCase> cases;
  auto add = [&cases](const char* name, std::string log) {
    cases.push_back({name, std::move(log)});
  };
  {
    // A caller line whose line end is the block's last byte: its second line starts block 2.
    std::string log = kHeader + caller + kLogon;
    pad_to(log, block_edge(1) - caller.size());
    add("caller line last in a block", log + caller + kLogon + caller + kLogon);
  }
  {
    std::string log = kHeader + caller + kLogon;
    pad_to(log, block_edge(1) - caller.size());
    add("second line without marker opens the next block",
        log + caller + "   From Tulsa, OK\r\n" + kLogon);
  }
  for (std::size_t back = 1; back < 14; ++back) {
    // A marker cut by the 64 KiB window: the block ends before its line.
    std::string log = kHeader;
    pad_to(log, block_edge(1) - back);
    add("a caller line across the window edge", log + "CALLER #99\r\n" + kLogon);
  }
  for (std::size_t back = 0; back < 3; ++back) {
    std::string log = kHeader;
    pad_to(log, block_edge(1) - 40 - back);
    add("a logon line across the window edge", log + kLogon + kLogon);
  }
  {
    // The window ends between CR and LF.
    std::string log = kHeader + caller;
    pad_to(log, block_edge(1) - 20);
    log += std::string(19, 'x') + "\r\n" + kLogon;
    add("CR as the last byte of the window", log);
  }
  for (std::size_t offset = 0; offset < 40; ++offset) {
    // Markers at every offset from a 32-byte and 64-byte edge, with and without CR.
    std::string log = kHeader + std::string(offset, ' ') + "CALLER #" + std::to_string(offset) +
                      (offset % 2 == 0 ? "\r\n" : "\n") + std::string(offset, 'y') + kLogon;
    add("markers at shifting offsets", log);
  }
  for (const std::size_t length : {254u, 255u, 256u, 257u, 258u}) {
    for (const char* end : {"\n", "\r\n"}) {
      // Lines around the 256-character piece limit, once as a caller line, once as a logon.
      std::string caller_line = "CALLER #" + std::string(length - 8, '7');
      std::string logon_line = kLogon.substr(0, kLogon.size() - 2);
      logon_line += std::string(length - logon_line.size(), 'z');
      add("long lines at the piece limit",
          kHeader + caller_line + end + kLogon + caller + logon_line + end + logon_line + end);
    }
  }
  {
    std::string log = kHeader + caller + kLogon;
    log += std::string(3 * kBlockBytes, 'q') + " called at 10:00:00 on 03-05-90 using Node 1\r\n";
    add("a line longer than a block", log + caller + kLogon);
  }
  for (const std::size_t shift : {0u, 1u, 7u, 200u, 255u}) {
    // A long line whose 256-character pieces put markers across and just after piece ends, and
    // a logon line split so that its date starts the next piece.
    const std::string head(256 - shift, 'w');
    std::string log = kHeader + caller + kLogon + head + "CALLER #12 " + std::string(300, 'v') +
                      "\r\n" + kLogon + head + kLogon + std::string(256, 'u') + "\r\n" + caller +
                      kLogon;
    add("markers across the ends of 256-character pieces", log);
  }
  for (const std::size_t extra : {0u, 1u, 255u, 256u, 257u}) {
    // Lines that end exactly at, just after and just before a multiple of 256 characters.
    const std::string line = "CALLER #5 " + std::string(256 * 3 + extra - 10, '5');
    add("a long caller line at a piece multiple",
        kHeader + line + "\r\n" + kLogon + line + "\n" + kLogon + caller + kLogon);
  }
  {
    // Records, a line of several blocks without a line end, then a tail of NUL bytes: what a
    // power cut leaves in a DOS log.
    std::string log = kHeader + caller + kLogon;
    pad_to(log, block_edge(1) + 100);
    log += caller + kLogon + std::string(2 * kBlockBytes + 77, 'L') + " called at x";
    log += std::string(3 * kBlockBytes + 5, '\0');
    add("a long last line and a NUL tail", log);
    add("a NUL tail after whole records",
        kHeader + caller + kLogon + std::string(kBlockBytes * 2 + 300, '\0') + caller);
  }
  {
    // A long line without a line end that holds CRs: the exact reader takes its windows.
    std::string log = kHeader + caller + kLogon;
    for (int k = 0; k < 3000; ++k) log += "abc\rdef called at 1 using Node 2 ";
    add("a long line with lone CRs", log + "\r\n" + caller + kLogon);
    add("a window of nothing but CRs",
        kHeader + caller + std::string(kBlockBytes + 9, '\r') + kLogon + caller + kLogon);
  }
  {
    std::string log = kHeader + caller + kLogon;
    pad_to(log, block_edge(1) + 500);
    add("Ctrl-Z in the second block", log + caller + kLogon + "\x1a" + caller + kLogon);
  }
  {
    std::string log = kHeader + caller + kLogon;
    pad_to(log, block_edge(1) + 500);
    add("a lone CR inside a marker", log + "CALL\rER #3\r\n" + kLogon + "JOE ca\rlled at 1\r\n");
  }
  {
    // A line whose lone CR hides its caller marker from the raw bytes: it is a caller line, so
    // the caller line after it is its second line and no segment may start there.
    std::string log = kHeader;
    for (int k = 0; k < 20; ++k) log += "CALL\rER #1\r\n" + caller + kLogon;
    add("a lone CR in the line before a caller line", log);
  }
  {
    // 246 digits and CR LF, and 247 and LF: the longest lines the block scanner takes.
    std::string log = kHeader + "CALLER #" + std::string(246, '8') + "\r\n" + kLogon;
    log += "CALLER # 1 2 3\r\n" + kLogon + "CALLER #" + std::string(247, '9') + "\n" + kLogon;
    log += "CALLER #" + std::string(200, '6') + "\n";
    add("a long number wraps onto the rows below, a short one after it", log);
  }
  add("a BEL in a caller number", kHeader + "CALLER #12\a3\r\n" + kLogon + caller + kLogon);
  add("a NUL in a caller number", kHeader +
                                      std::string("CALLER #12\0"
                                                  "3\r\n",
                                                  14) +
                                      kLogon);
  add("the last line has no line end", kHeader + caller + kLogon.substr(0, 50));
  add("a caller line last in the log", kHeader + caller + kLogon + caller);
  // Without a header the first record gives the from date; a later record without a logon
  // line must still leave the to date empty.
  add("no header, last record without logon line",
      "x\r\n" + caller + kLogon + kLogon + caller + "   From Reno, NV\r\n");
  add("no header, caller line last", "x\r\n" + caller + kLogon + caller);
  add("no header, two caller lines last", "x\r\n" + caller + kLogon + caller + caller);
  add("nothing but CRs", kHeader + std::string(100, '\r'));
  add("a header and a lone LF", kHeader + "\n");
  add("overlapping markers",
      kHeader +
          "CALLER #1\r\nA called at using Node  called at 10:00:00 on 03-06-90 using Node "
          "LOCAL LOG ON\r\n");
  for (const EdgeCase& row : cases) {
    SCOPED_TRACE(row.name);
    expect_same_as_exact(row.log);
  }
}

// A random log from fragments of markers, dates, line ends and other bytes, with lines now and
// then far longer than a piece. Without traps the only CRs come before an LF, so the block
// scanner takes every block; with traps it falls back now and then.
std::string hostile_log(std::uint64_t seed, std::size_t bytes, bool traps) {
  callers_log_gen::Random random{seed};
  static const std::string_view kFragments[] = {
      "CALLER #",
      "CALLER # 1 2",
      "CALLER #77",
      "** CALLER #",
      " called at ",
      " called at 10:00:00 on 03-05-90",
      " called at 10:00:00 on 03-0",
      " using Node ",
      " using Node 1",
      " LOCAL LOG ON",
      "JOE called at 10:00:00 on 03-05-90 using Node 1 at 2400 baud",
      "03-05-90",
      "12/31/99",
      "ab/cd/ef",
      " ",
      "   ",
      "x",
      "#",
      " #",
      "CALLER",
      " called",
      "d at",
      " using",
      "Node ",
      " LOCAL",
      "\t",
      std::string_view("\0", 1),
      "\xdb",
      "\n",
      "\r\n",
      "\r\n",
      "\n\n",
  };
  static const std::string_view kTraps[] = {"\r", "\x1a", "\a", "\r\r\n"};
  std::string log;
  while (log.size() < bytes) {
    std::string_view piece = kFragments[random.below(std::size(kFragments))];
    if (traps && random.below(3000) == 0) piece = kTraps[random.below(std::size(kTraps))];
    if (random.below(400) == 0) {
      // A long run, near or past the 256-character piece limit, now and then far past it.
      const std::string run(
          random.below(10) == 0 ? 500 + random.below(600) : 200 + random.below(80), 'w');
      log += run;
    }
    log += piece;
  }
  return log;
}

// A line of about a mebibyte read as pieces of 256 characters that make up records: caller
// pieces, their second pieces with a logon (Tuesday and Wednesday alternately), logon pieces that
// are no second piece, and a caller marker astride two pieces, which no piece holds. With `cr`
// the line starts with a CR, which moves every piece boundary a byte on from where it would be.
std::string records_in_one_line(bool cr) {
  const auto piece = [](std::string text, char fill) {
    text.resize(256, fill);
    return text;
  };
  const std::string caller = piece(std::string(100, 'c') + "CALLER #7", 'c');
  const auto logon = [&](std::string_view date) {
    return piece("X called at 10:00:00 on " + std::string(date) + " using Node 1", 'l');
  };
  const std::string plain = piece("", 'p');
  const std::string astride = std::string(255, 'a') + "C" + piece("ALLER #9", 'a');
  std::string line = cr ? "x\r" + std::string(255, 'x') : "";
  while (line.size() < (std::size_t{1} << 20)) {
    line += caller + logon("03-06-90") + plain + logon("03-07-90") + caller + logon("03-07-90") +
            plain + logon("03-06-90") + astride;
  }
  return line;
}

// Segments that begin inside a line of a mebibyte, or inside a run of NUL bytes without any line
// end, at a piece boundary: the readers with segments of 97 bytes and of 4 KiB give what one
// pass gives, and really cut there. Where the piece before a boundary holds a caller marker, the
// piece after it is that record's second line: no segment may begin there. What a segment counts
// before its first record date counts under the date of the segments before.
TEST(BlockScanner, SegmentsCutInsideLongLines) {
  const std::string records = "CALLER #1\r\n" + kLogon + "CALLER #2\r\n" + kLogon;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    const char* name;
    std::string log;
    std::size_t least_merged;  // by the reader of 97-byte segments
  };
  const Case cases[] = {
      {"a line of a mebibyte", kHeader + records + std::string(kMiB, 'x') + "\r\n" + records, 20},
      {"records in one line", kHeader + records + records_in_one_line(false) + "\n" + records, 20},
      {"a NUL run at the end", kHeader + records + std::string(kMiB, '\0'), 20},
      {"a NUL run, then records", kHeader + records + std::string(kMiB, '\0') + records, 20},
      {"a long line from the scan's start", kHeader.substr(0, 20) + std::string(kMiB, 'y'), 20},
      // A CR moves the piece boundaries after it: no cut inside such a line.
      {"records in one line after a CR",
       kHeader + records + records_in_one_line(true) + "\r\n" + records, 1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    expect_same_as_exact(row.log);
    EXPECT_GE(scan(row.log, 'Y', Reader::segments_small).segments_merged, row.least_merged);
  }
}

// With no terminal to show them, the caller numbers stay off the console (no cell, no bell) and
// the tally is still exactly the exact reader's with the numbers shown.
TEST(BlockScanner, NumbersNotShownChangeOnlyTheConsole) {
  const std::string with_bell = kHeader + "CALLER #12\a3\r\n" + kLogon + "CALLER #4\r\n" + kLogon;
  for (const std::string& log : {generated(7, 300'000), hostile_log(9, 200'000, true), with_bell}) {
    const Outcome want = scan(log, 'Y', Reader::exact);
    const Outcome blank =
        scan(std::string_view(log).substr(0, log.find('\n') + 1), 'Y', Reader::exact);
    for (const Reader reader : {Reader::exact, Reader::block, Reader::segments_small}) {
      SCOPED_TRACE(name_of(reader));
      const Outcome got = scan(log, 'Y', reader, false);
      EXPECT_TRUE(got.tally == want.tally);
      EXPECT_EQ(got.rows, blank.rows);
      EXPECT_EQ(got.bells, 0);
    }
  }
}

// Small logs: a block with only a few records, where every record's effect shows at the end.
TEST(BlockScanner, SmallHostileLogsReadAsExactly) {
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    expect_same_as_exact(hostile_log(seed, 40 + seed % 300, seed % 3 == 0));
    if (HasFailure()) break;
  }
}

TEST(BlockScanner, HostileLogsReadAsExactly) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const bool traps = seed % 3 == 0;
    const std::string log = hostile_log(seed, 150'000 + seed * 997, traps);
    if (!traps) {
      const std::size_t first = log.find('\n') + 1;
      const std::string_view rest = std::string_view(log).substr(first);
      ASSERT_TRUE(fast_run(rest.substr(0, rest.rfind('\n', kBlockBytes - 1) + 1)).taken);
    }
    expect_same_as_exact(log);
    if (HasFailure()) break;  // one seed's report is enough
  }
}

TEST(BlockScanner, TakesPlainBlocksAndDeclinesTraps) {
  const std::string lines = "CALLER #5\r\n" + kLogon + "   Logged off\r\n";
  struct Row {
    const char* name;
    std::string block;
    bool taken;
  };
  const Row rows[] = {
      {"plain lines", lines, true},
      {"LF line ends", "CALLER #5\n" + kLogon.substr(0, kLogon.size() - 2) + "\n", true},
      {"a NUL byte", lines + std::string(1, '\0') + "\r\n", true},
      {"a line of 255 characters and LF", std::string(255, 'a') + "\n", true},
      {"a line of 256 characters and LF", std::string(256, 'a') + "\n", true},
      {"a line of 600 characters and CR LF", std::string(600, 'a') + "\r\n", true},
      {"pieces of 256 without a line end", std::string(512, '\0'), true},
      {"a line cut inside a piece", std::string(300, 'a'), false},
      {"a 256th character that is a CR", std::string(255, 'a') + "\r", false},
      {"a lone CR", lines + "a\rb\r\n", false},
      {"CR CR LF", lines + "a\r\r\n", false},
      {"a Ctrl-Z", lines + "\x1a\r\n", false},
      {"a BEL", lines + "CALLER #\a\r\n", false},
      {"no line end at the end", lines + "x", false},
      {"an empty block", "", false},
  };
  for (const Row& row : rows) {
    for (const Reader reader : kBlockReaders) {
      SCOPED_TRACE(std::string(row.name) + ", " + name_of(reader));
      const FastRun run = fast_run(row.block, reader);
      EXPECT_EQ(run.taken, row.taken);
      if (!run.taken) {
        // A declined block changes nothing.
        EXPECT_EQ(run.tally.total, 0);
        EXPECT_FALSE(run.tally.from_known);
        EXPECT_FALSE(run.expect_second_line);
      }
    }
  }
}

// Each vector pass gives the portable pass's bits and verdict. The vector files are built for
// the processors that run them: x86 (AVX2, AVX-512) and 64-bit ARM (NEON).
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
TEST(BlockScanner, BitmapPassesAgree) {
  using Pass = bool (*)(const char*, std::size_t, std::size_t, bool, nuvik::scan::PassOutput&);
  struct Vector {
    const char* name;
    Pass pass;
    bool usable;
  };
  const Vector vectors[] = {
#if defined(__aarch64__)
    {"NEON", nuvik::scan::build_bitmaps_neon, true},
#else
    {"AVX2", nuvik::scan::build_bitmaps_avx2, nuvik::scan::vector_bitmaps_usable()},
    {"AVX-512", nuvik::scan::build_bitmaps_avx512, nuvik::scan::wide_vector_bitmaps_usable()},
#endif
  };
  constexpr std::size_t kWords = 64;
  constexpr std::string_view kAlphabet =
      "CALLER #called at using Node LOCAL LOG ONd#\n\n\n\r\x1a\a";
  for (const Vector& vector : vectors) {
    SCOPED_TRACE(vector.name);
    if (!vector.usable) continue;
    callers_log_gen::Random random{42};
    for (int round = 0; round < 3000; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::string bytes(kWords * nuvik::scan::kWordBytes + nuvik::scan::kBitmapReach, ' ');
      // Mostly clean text, so that most rounds get past the traps.
      const unsigned alphabet = round % 4 == 0 ? static_cast<unsigned>(kAlphabet.size())
                                               : static_cast<unsigned>(kAlphabet.size()) - 3;
      for (char& c : bytes) c = kAlphabet[random.below(alphabet)];
      const bool find_local = round % 2 == 0;
      // Called in two parts, as for a block and its tail.
      std::array<std::uint64_t, kWords> ends_a{}, ends_b{};
      std::vector<std::uint16_t> marks_a(kWords * nuvik::scan::kWordBytes +
                                         nuvik::scan::kPositionSpill),
          marks_b(marks_a.size());
      nuvik::scan::PassOutput a{ends_a.data(), marks_a.data(), 0, random.below(300)};
      nuvik::scan::PassOutput b{ends_b.data(), marks_b.data(), 0, a.carry};
      const std::size_t split = random.below(kWords);
      const char* const second = bytes.data() + split * nuvik::scan::kWordBytes;
      const bool ok_a = vector.pass(bytes.data(), 0, split, find_local, a) &&
                        vector.pass(second, split, kWords - split, find_local, a);
      const bool ok_b =
          nuvik::scan::build_bitmaps_portable(bytes.data(), 0, split, find_local, b) &&
          nuvik::scan::build_bitmaps_portable(second, split, kWords - split, find_local, b);
      ASSERT_EQ(ok_a, ok_b);
      if (!ok_a) continue;
      ASSERT_EQ(ends_a, ends_b);
      ASSERT_EQ(a.found, b.found);
      ASSERT_TRUE(std::equal(marks_a.begin(), marks_a.begin() + static_cast<long>(a.found),
                             marks_b.begin()));
      ASSERT_EQ(a.carry, b.carry);
    }
  }
}

#endif

// The backward search for a line end, which a cut inside a long line starts from: the last LF
// and whether a CR stands after it, from the vector search and the portable one alike.
TEST(BlockScanner, LastLineEndFoundBackwards) {
  callers_log_gen::Random random{7};
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string text(random.below(300), 'x');
    for (char& c : text) {
      const unsigned pick = random.below(200);
      c = pick == 0 ? '\n' : pick == 1 ? '\r' : static_cast<char>('a' + pick % 26);
    }
    const std::size_t lf = text.rfind('\n');
    const std::size_t after = lf == std::string::npos ? 0 : lf + 1;
    const bool cr = text.find('\r', after) != std::string::npos;
    const std::size_t want = lf == std::string::npos ? nuvik::scan::kNoLineEnd : lf;
    const auto portable = nuvik::scan::last_line_end_portable(text.data(), text.size());
    EXPECT_EQ(portable.at, want);
    EXPECT_EQ(portable.cr_after, cr);
#if defined(__x86_64__) || defined(__i386__)
    if (nuvik::scan::vector_bitmaps_usable()) {
      const auto vector = nuvik::scan::last_line_end_avx2(text.data(), text.size());
      EXPECT_EQ(vector.at, want);
      EXPECT_EQ(vector.cr_after, cr);
    }
#endif
    if (HasFailure()) break;
  }
}

// What a progress bar sees of the scan: the count at each record date and at each merge of a
// segment, all taken while the scan runs. A segment's own dates come on other threads: only the
// merges are watched then.
struct WatchingListener : nuvik::LogonListener {
  explicit WatchingListener(const std::atomic<std::uint64_t>& count) : scanned(count) {}
  const std::atomic<std::uint64_t>& scanned;
  std::vector<std::uint64_t> seen;

  void on_record_date(std::string_view) override { seen.push_back(scanned.load()); }
  std::unique_ptr<nuvik::LogonListener> new_segment() override {
    return std::make_unique<WatchingListener>(scanned);
  }
  void merge_segment(nuvik::LogonListener&) override { seen.push_back(scanned.load()); }
};

// The count a scan publishes grows while it runs, in one pass and in segments read by position
// from a file alike, and ends at the log's length: a segment given up (a caller number that
// rings the bell) and read again in order counts once.
TEST(BlockScanner, ScannedBytesAdvanceDuringTheScan) {
  const std::string plain = generated(5, 300'000);
  const std::size_t middle = plain.find("CALLER #", plain.size() / 2);
  const std::string with_bell = plain.substr(0, middle) + "CALLER #1\a2\r\n" + plain.substr(middle);
  struct Case {
    const char* name;
    Reader reader;
    bool from_file;
    const std::string& log;
  };
  const Case cases[] = {
      {"one pass, from a file", Reader::block, true, plain},
      {"segments, from a file", Reader::segments_large, true, plain},
      {"segments, in memory", Reader::segments_small, false, plain},
      {"segments, one given up for a bell", Reader::segments_small, false, with_bell},
  };
  std::size_t merged_without_bell = 0;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string storage = row.log;
    storage.append(platform::kReadSlack, '\0');
    std::array<char, 192 * 1024 + platform::kReadSlack> buffer;
    int fd = -1;
    platform::TextReader reader;
    const scan_support::MemorySource memory({storage.data(), row.log.size()});
    if (row.from_file) {
      const std::string path = ::testing::TempDir() + "block_scanner_test.LOG";
      std::ofstream(path, std::ios::binary) << row.log;
      fd = ::open(path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      reader = platform::text_reader_for_fd(fd, buffer);
    } else {
      reader = platform::text_reader_for_memory({storage.data(), row.log.size()});
    }
    std::atomic<std::uint64_t> scanned{0};
    const std::uint64_t header = row.log.find('\n') + 1;
    WatchingListener watch(scanned);
    nuvik::CallerTally tally;
    std::size_t merged = 0;
    {
      const UseReader use(row.reader);
      nuvik::ScanOptions options;
      options.listener = &watch;
      options.scanned_bytes = &scanned;
      options.tuning = use.tuning;
      if (!row.from_file) options.segment_source = &memory;
      options.segments_merged = &merged;
      EXPECT_TRUE(nuvik::scan_callers_log(reader, tally, options));
    }
    if (fd >= 0) ::close(fd);
    if (row.reader != Reader::block) {
      EXPECT_GE(merged, 2u);
    }
    // The bell's segment and those after it are read again in order: fewer are merged than
    // from the same log without the bell, so the count given back is really tried.
    if (row.reader == Reader::segments_small) {
      if (&row.log == &plain) {
        merged_without_bell = merged;
      } else {
        EXPECT_LT(merged, merged_without_bell);
      }
    }
    EXPECT_EQ(scanned.load(), row.log.size());
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_GT(*std::max_element(watch.seen.begin(), watch.seen.end()), header);
    EXPECT_LE(*std::max_element(watch.seen.begin(), watch.seen.end()), row.log.size());
    // One pass shows blocks done while it reads the next; segments may all be done by the time
    // the first is merged, so only that their count is there by then is certain.
    if (row.reader == Reader::block) {
      EXPECT_TRUE(std::any_of(watch.seen.begin(), watch.seen.end(), [&](std::uint64_t seen) {
        return seen > header && seen < row.log.size();
      }));
    }
  }
}

// A listener takes part in a segmented scan only when it gives a listener for every segment;
// one that gives none, or runs out of them, keeps the scan in one pass and hears it all.
TEST(BlockScanner, ListenerWithoutSegmentsKeepsTheScanSerial) {
  const std::string log = generated(3, 200'000);
  const std::vector<std::string> want = heard_by(log, 'Y', Reader::exact);
  struct Case {
    const char* name;
    std::size_t segments;  // segment listeners it gives out
    bool in_segments;
  };
  const Case cases[] = {
      {"one for every segment", SIZE_MAX, true},
      {"none", 0, false},
      {"two, then no more", 2, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RecordingListener heard;
    heard.segments_left = row.segments;
    const UseReader use(Reader::segments_small);
    const auto result = scan_support::scan_log(log, 'Y', true, &heard, true, use.tuning);
    EXPECT_EQ(result.segments_merged > 0, row.in_segments);
    EXPECT_EQ(heard.events, want);
  }
}

}  // namespace
