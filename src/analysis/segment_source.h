// Where the segmented scan reads the callers log by position: to plan its cuts, to give each
// segment a reader of its own, and to put the log's reader where the segments end. The scan reads
// the log's own file; tests give it a text in memory instead. Not for use outside the scan and
// its tests.
#pragma once

#include <cstdint>
#include <span>

#include "platform/text_stream.h"

namespace nuvik::scan {

struct SegmentSource {
  virtual ~SegmentSource() = default;
  // The bytes from where `log` stands on: sets their offset and how many of them exist now. False
  // when they cannot be read by position (a pipe's bytes come once, in order).
  virtual bool locate(const platform::TextReader& log, std::uint64_t& start,
                      std::uint64_t& length) const = 0;
  // Up to out.size() bytes at `offset`: the count read (short at the end), -1 on a read error.
  [[nodiscard]] virtual std::int64_t read_at(std::uint64_t offset, std::span<char> out) const = 0;
  // A reader of the bytes [begin, end) alone, through `buffer` when it needs one.
  [[nodiscard]] virtual platform::TextReader reader_for(std::uint64_t begin, std::uint64_t end,
                                                        std::span<char> buffer) const = 0;
  // The log's reader goes on from `offset`, a piece boundary. False (and the reader failed) when
  // it cannot.
  virtual bool move_to(platform::TextReader& log, std::uint64_t offset) const = 0;
};

}  // namespace nuvik::scan
