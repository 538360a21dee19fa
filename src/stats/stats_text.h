// Text of the log in reports: escaped so that no byte of a log can steer the terminal, the JSON
// reader, the spreadsheet or the browser that shows it. No I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nuvik::stats {

// For the text and CSV reports: printable ASCII as it stands, every other byte and the
// backslash itself as \xNN (upper-case hex), so the result is plain ASCII.
void append_shown(std::string& out, std::string_view text);
// The same, cut to at most `columns` characters: a longer result ends in "...".
void append_shown_cut(std::string& out, std::string_view text, std::size_t columns);

// A JSON string with its quotes: well-formed UTF-8 as it stands, except that '"', '\' and the
// control characters (C0, DEL and C1) are escaped; every byte that is not part of well-formed
// UTF-8 is written \u00XX, the code point of the same number.
void append_json_string(std::string& out, std::string_view text);

// A CSV field: the shown text, in double quotes when it holds a comma, a quote or a blank at
// either end (quotes doubled). A text that starts with '=', '+', '-' or '@', which a spreadsheet
// would take for a formula, gets an apostrophe in front and the quotes.
void append_csv_field(std::string& out, std::string_view text);

// For the page: text in HTML, data and never markup, in an element or a quoted attribute. The
// log's text is code page 437: a byte above 0x7F is its glyph in UTF-8 (0x94 is U+00F6),
// '&', '<', '>', '"' and '\'' are character references, and the control bytes (below 0x20 and
// 0x7F) and the backslash are \xNN, as the text report shows them.
void append_html_text(std::string& out, std::string_view text);

void append_number(std::string& out, std::int64_t value);
// A day number as YYYY-MM-DD; empty for kNoDay.
[[nodiscard]] std::string iso_day(int day);
// Right-aligned in `width` columns.
void append_padded(std::string& out, std::string_view text, std::size_t width);
// Left-aligned in `width` columns.
void append_left(std::string& out, std::string_view text, std::size_t width);

}  // namespace nuvik::stats
