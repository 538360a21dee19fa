// What replacing a file says the same on every system.
#include "platform/file_replace.h"

namespace nuvik::platform {

// Every text is a string literal, so the view stays valid for the whole run and needs no owner.
std::string_view in_place_reason_text(InPlaceReason reason) {
  switch (reason) {
    case InPlaceReason::none:
      return {};
    case InPlaceReason::not_regular:
      return "it is not a regular file";
    case InPlaceReason::hard_links:
      return "it has other hard links";
    case InPlaceReason::directory_not_writable:
      return "its directory is not writable";
    case InPlaceReason::sticky_directory:
      return "its directory is sticky and not yours";
    case InPlaceReason::owner_or_group:
      return "a new file could not keep its owner and group";
    // On POSIX plan_replacement never gives this reason: only make_new_file finds it, when copying
    // the attributes fails.
    case InPlaceReason::attributes:
      return "a new file could not keep its extended attributes";
    case InPlaceReason::name_too_long:
      return "its name is too long for a new file beside it";
    case InPlaceReason::mount_point:
      return "a file is mounted on its name";
    // On POSIX a file that is merely missing does not end here; a path with a NUL byte or a stat
    // error other than ENOENT does.
    case InPlaceReason::not_found:
      return "it cannot be looked at";
  }
  // Reached only by a value outside the enumerators. With no default case above, a compiler can
  // warn when a new reason has no text.
  return {};
}

}  // namespace nuvik::platform
