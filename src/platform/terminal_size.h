// The size of the terminal that standard output goes to, for programs that fit what they show
// to it. Asking only: it never changes the terminal.
#pragma once

namespace nuvik::platform {

// What a terminal that does not say its size is taken to have: the classic 80 columns.
inline constexpr int kDefaultTerminalColumns = 80;

// Columns of the terminal on standard output; kDefaultTerminalColumns when standard output is
// not a terminal (a file, a pipe) or the terminal reports no width.
[[nodiscard]] int terminal_columns();
// Rows of the terminal on standard output; 0 when standard output is not a terminal or the
// terminal reports no height.
[[nodiscard]] int terminal_rows();

}  // namespace nuvik::platform
