// Which form a bulletin is in, told from its bytes alone (never from its file name): RIPscrip,
// ANSI or plain code page 437 text. Pure: no I/O.
#pragma once

#include <string_view>

namespace nuvik::preview {

enum class BulletinForm { rip, ansi, plain };

// RIPscrip when a line begins with "!|" (the first line, or one after a CR or LF: a header line
// may come before the scene); else ANSI when the bytes hold an escape sequence (ESC "["); else
// plain. Any bytes have a form: empty or binary ones are plain.
[[nodiscard]] BulletinForm detect_form(std::string_view bytes);

// "RIPscrip", "ANSI", "plain": the form's name for people.
[[nodiscard]] std::string_view form_name(BulletinForm form);

}  // namespace nuvik::preview
