// Replacing a file whole: a page or report that a web server or another program may read at any
// moment is written beside its file and renamed over it once it is complete and on disk, so a
// reader finds the old file or the new one, never a part of either. Never prints or exits.
#pragma once

#include <string_view>

namespace nuvik::platform {

struct ReplaceResult {
  bool ok = false;
  int error = 0;  // the system's error number of the step that failed
};

// Writes `bytes` as the file `path`. A regular file, or a name that holds none yet, is replaced:
// the bytes go to a new temporary file in the same directory, hidden by a leading dot and ending
// in ".tmp" so that a web server neither lists it nor serves it as a page; it is flushed to disk,
// given the old file's permission bits (and owner, as far as the process may), renamed over the
// file, and the directory flushed. On any failure the temporary file is removed and the old file
// stays as it was. An old file the process may not write is not replaced. A symbolic link stays
// a link: the file at the end of its chain is the one replaced (or made). A device or FIFO
// (/dev/stdout into a pipe) is written as it stands, and so is a name that leads to the very file
// standard output or error is open on, through that descriptor: a new file there would leave the
// caller's descriptor on an old one. A path holding a NUL byte fails (EINVAL).
[[nodiscard]] ReplaceResult replace_file(std::string_view path, std::string_view bytes);

}  // namespace nuvik::platform
