/*
 * Sorts a bulletin's bytes into one of three forms by searching for telltale sequences, strongest
 * first, and gives each form a printable name.
 */
#include "preview/preview_form.h"

namespace nuvik::preview {
namespace {

// What opens every RIPscrip command line, and what opens every ANSI control sequence.
constexpr std::string_view kRipLineStart = "!|";
constexpr std::string_view kControlSequenceStart = "\x1b[";

bool has_rip_line(std::string_view bytes) {
  if (bytes.starts_with(kRipLineStart)) return true;
  for (std::size_t at = bytes.find_first_of("\r\n"); at != std::string_view::npos;
       at = bytes.find_first_of("\r\n", at + 1)) {
    // After CR LF, the try at CR fails and the one at LF matches. A line end as the last byte
    // leaves an empty rest, which is still a valid substr.
    if (bytes.substr(at + 1).starts_with(kRipLineStart)) return true;
  }
  return false;
}

}  // namespace

BulletinForm detect_form(std::string_view bytes) {
  // RIPscrip is tested first, so a file holding both kinds of sequence counts as RIPscrip.
  if (has_rip_line(bytes)) return BulletinForm::rip;
  if (bytes.find(kControlSequenceStart) != std::string_view::npos) return BulletinForm::ansi;
  return BulletinForm::plain;
}

std::string_view form_name(BulletinForm form) {
  switch (form) {
    case BulletinForm::rip:
      return "RIPscrip";
    case BulletinForm::ansi:
      return "ANSI";
    case BulletinForm::plain:
      return "plain";
  }
  return "plain";
}

}  // namespace nuvik::preview
