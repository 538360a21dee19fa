// The scan loop: hands the log to the block scanner a block at a time, and to the exact line
// reader wherever the block scanner declines or a line runs past a block.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "analysis/callers_log.h"
#include "analysis/log_scan.h"
#include "platform/console.h"
#include "platform/text_stream.h"

namespace nuvik {
namespace {

using scan::kBlockBytes;

bool g_block_scanner_enabled = true;

// Tells the scan's watcher the raw bytes the reader has handed out since `at`, and moves `at` on.
// Called once a block, never per record.
void note_scanned(scan::ScanState& state, const platform::TextReader& log, std::uint64_t& at) {
  const std::uint64_t now = platform::reader_offset(log);
  const std::uint64_t bytes = now - at;
  at = now;
  state.scanned += bytes;
  if (state.scanned_total != nullptr) {
    state.scanned_total->fetch_add(bytes, std::memory_order_relaxed);
  }
}

}  // namespace

void scan::use_block_scanner(bool enabled) { g_block_scanner_enabled = enabled; }

void scan::scan_stream(scan::ScanState& state, platform::TextReader& log) {
  LineText piece;
  std::uint64_t noted = platform::reader_offset(log);
  for (;;) {
    note_scanned(state, log, noted);
    // The terminal may be painted here, so the cell model must hold every number shown so far.
    if (state.screen != nullptr) {
      scan::flush_progress(state);
      platform::console_present_throttled(*state.screen);
    } else if (state.needs_serial) {
      break;  // a segment that only the serial scan can show rightly
    }
    const std::span<const char> raw = platform::peek_raw(log, kBlockBytes);
    if (raw.empty()) break;
    const std::string_view window(raw.data(), std::min(raw.size(), kBlockBytes));
    const std::size_t last_line_end = window.rfind('\n');
    if (last_line_end != std::string_view::npos) {
      const std::span<const char> block = raw.first(last_line_end + 1);
      if (!g_block_scanner_enabled || !scan::scan_block_fast(state, block)) {
        // The same bytes, piece by piece, exactly as the text stream rules read them.
        platform::TextReader exact = platform::text_reader_for_memory({block.data(), block.size()});
        while (platform::read_line_piece(exact, piece) == platform::ReadStatus::ok) {
          scan::scan_piece(state, piece.view());
        }
        if (exact.ctrl_z_seen) {
          platform::end_at_ctrl_z(log);
          break;
        }
      }
      platform::consume_raw(log, block.size());
      continue;
    }
    // No line end in the window: a line longer than a block, or a tail of NUL bytes that a
    // power cut left. Without a CR its pieces are 256 bytes each, which the block scanner reads.
    const std::size_t whole_pieces = window.size() / kLinePieceChars * kLinePieceChars;
    if (whole_pieces > 0 && g_block_scanner_enabled &&
        scan::scan_block_fast(state, raw.first(whole_pieces))) {
      platform::consume_raw(log, whole_pieces);
      continue;
    }
    // Otherwise the pieces of the window that end inside it, read exactly; a piece that the
    // window cuts short waits for the next window. Each window is read once, so a line of any
    // length takes linear time.
    platform::TextReader exact = platform::text_reader_for_memory(window);
    const char* complete_end = window.data();
    while (platform::read_line_piece(exact, piece) == platform::ReadStatus::ok) {
      const bool cut_by_window =
          !exact.ctrl_z_seen && piece.length < kLinePieceChars && exact.next == exact.last;
      if (cut_by_window) break;
      scan::scan_piece(state, piece.view());
      complete_end = exact.next;
      if (exact.ctrl_z_seen) break;
    }
    if (exact.ctrl_z_seen) {
      platform::end_at_ctrl_z(log);
      break;
    }
    if (complete_end != window.data()) {
      platform::consume_raw(log, static_cast<std::size_t>(complete_end - window.data()));
      continue;
    }
    // Not one whole piece in the window (the end of the log, or a window of CRs): from the
    // stream itself, which reads on past the window.
    if (platform::read_line_piece(log, piece) != platform::ReadStatus::ok) break;
    scan::scan_piece(state, piece.view());
  }
  note_scanned(state, log, noted);
}

bool read_log_header(platform::TextReader& log, CallerTally& tally) {
  // An empty log has no first line and hands over the empty line.
  LineText first_line;
  if (platform::read_line_piece(log, first_line) == platform::ReadStatus::error) return false;
  read_log_header(first_line.view(), tally);
  return true;
}

bool scan_callers_log(platform::TextReader& log, CallerTally& tally, const ScanOptions& options) {
  const std::uint64_t start = platform::reader_offset(log);
  if (!read_log_header(log, tally)) return false;
  if (options.scanned_bytes != nullptr) {
    options.scanned_bytes->fetch_add(platform::reader_offset(log) - start,
                                     std::memory_order_relaxed);
  }
  return scan_log_after_header(log, tally, options);
}

bool scan_log_after_header(platform::TextReader& log, CallerTally& tally,
                           const ScanOptions& options) {
  platform::ConsoleScreen& screen = platform::console();
  scan::ScanState state;
  scan::begin_scan(state, tally, &screen, options.exclude_local, options.listener);
  state.numbers_shown = options.numbers_shown;
  state.scanned_total = options.scanned_bytes;
  // The part of a large log that is there now goes to threads; what is appended meanwhile, the
  // last line and everything after a segment that needs the console in its turn, is read here.
  const scan::SegmentsResult segments = scan::scan_segments(state, log, options);
  if (segments == scan::SegmentsResult::failed) return false;
  if (segments != scan::SegmentsResult::ended_at_ctrl_z) scan::scan_stream(state, log);
  scan::finish_scan(state);
  platform::console_present(screen);
  return !log.failed;
}

}  // namespace nuvik
