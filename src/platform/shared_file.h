// Opening files the way the run shares them with a live BBS: plain reads, a callers log that
// others may keep writing, and bulletins held exclusively (both Linux lock kinds) while written.
// Opening never cuts a bulletin: the run does that only once the replacement is ready.
#pragma once

#include <string_view>

namespace nuvik::platform {

struct FileHandle {
  int fd = -1;
  bool is_device = false;  // not a regular file (/dev/null, a FIFO): never truncated
  [[nodiscard]] bool is_open() const { return fd >= 0; }
};

// Settings and color file: read only, no sharing flags. Fails for a directory, a missing file,
// a path holding a NUL byte (it could not name the file that the message shows).
bool open_plain_read(std::string_view path, FileHandle& file);
// Callers log: read only, no lock at all, so the BBS may go on appending to it.
bool open_shared_log(std::string_view path, FileHandle& file);
// Bulletin: write only, created (mode 0666 less the umask) when missing, then, when it is a
// regular file, held with an open-file-description write lock and a flock, both exclusive and
// non-blocking. Fails when either lock is held elsewhere, for a directory, or when the file
// cannot be opened or made.
// Existing content is left as it is.
bool open_exclusive_bulletin(std::string_view path, FileHandle& file);
// Cuts an open bulletin to zero length; a character device is left alone. False on failure.
bool cut_bulletin(FileHandle& file);
// Closes the file (a closed handle is left alone). False when the close reported an error.
bool close_file(FileHandle& file);

}  // namespace nuvik::platform
