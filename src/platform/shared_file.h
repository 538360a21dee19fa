// Opening files the way the run shares them with a live BBS: plain reads, a callers log that
// others may keep writing, and bulletins held exclusively (both Linux lock kinds) while written.
// Opening never cuts a bulletin: the run sizes and rewrites it only once the replacement is ready.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nuvik::platform {

// Which file a handle or a path names: the same device and inode are the same file, however the
// path was spelt (.., symbolic or hard links).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool known = false;
  bool regular = false;
};

// True when both name the same regular file. Devices, FIFOs and unknown identities are never the
// same file here: /dev/null may stand for an input and a bulletin at once.
[[nodiscard]] bool same_regular_file(const FileIdentity& a, const FileIdentity& b);

struct FileHandle {
  int fd = -1;
  bool is_device = false;        // not a regular file (/dev/null, a FIFO): never sized or truncated
  FileIdentity identity;         // of the open file
  int error = 0;                 // the system's error number of the last failure on this handle
  bool held_elsewhere = false;   // the last open failed on another program's lock
  std::uint64_t old_length = 0;  // a bulletin's length before size_bulletin changed it
  bool shrunk = false;           // size_bulletin gave back the old content's tail
  [[nodiscard]] bool is_open() const { return fd >= 0; }
};

// Settings and color file: read only, no sharing flags. Fails for a directory, a missing file,
// a path holding a NUL byte (it could not name the file that the message shows).
bool open_plain_read(std::string_view path, FileHandle& file);
// Callers log: read only, no lock at all, so the BBS may go on appending to it.
bool open_shared_log(std::string_view path, FileHandle& file);
// Bulletin: write only, created (mode 0666 less the umask) when missing, then, when it is a
// regular file, held with an open-file-description write lock and a flock, both exclusive and
// non-blocking. Fails when either lock is held elsewhere (held_elsewhere is set), for a
// directory, or when the file cannot be opened or made. Existing content is left as it is.
bool open_exclusive_bulletin(std::string_view path, FileHandle& file);
// Holds an open regular file with both exclusive locks that a bulletin is held with (an
// open-file-description write lock and a flock), without waiting. False (error set, and
// held_elsewhere when another program holds one) when either cannot be had.
bool hold_exclusively(FileHandle& file);
// The identity of the file `path` names now, following symbolic links; false when it names none.
bool identify_path(std::string_view path, FileIdentity& identity);

// What a bulletin path would meet if a run opened it now: found without creating, writing or
// cutting anything.
struct BulletinProbe {
  bool exists = false;            // the path names a file or a device
  bool is_directory = false;      // ... which is a directory: no bulletin can go there
  bool is_device = false;         // ... which is no regular file: never held, never sized
  bool writable = false;          // an existing file may be opened for writing
  bool held_elsewhere = false;    // another program holds a lock that would stop the open
  bool directory_exists = false;  // the directory a missing file would be made in
  bool directory_writable = false;
  // A missing file: the path the open would create, the path itself or, when it is a symbolic
  // link to nothing, where its chain of links ends.
  std::string made_at;
  // Who may read it: an existing file's permission bits, or those a new file gets (0666 less the
  // umask).
  bool others_may_read = false;  // anyone but its owner (its group or everybody)
  std::uint32_t permissions = 0;
  FileIdentity identity;
  int error = 0;  // why the path cannot be looked at, when it cannot (ENOTDIR, ELOOP...)
};
[[nodiscard]] BulletinProbe probe_bulletin(std::string_view path);

enum class SizeResult { ready, no_space, failed };
// Makes an open bulletin ready to take `length` bytes from its start, without cutting it to zero
// first: a longer file is shrunk to `length`, a shorter one grown with its space reserved, so
// that a full disk is found before any old byte is lost. `no_space` and `failed` leave the old
// content and length as they were (error is set). A file system that cannot reserve space is
// simply written, as are devices and FIFOs.
SizeResult size_bulletin(FileHandle& file, std::uint64_t length);
// After a failed write into a sized bulletin: ends the file after the `written` bytes of new
// content, so that no old byte follows new ones; when nothing new was written and the old
// content is still whole, the file keeps its old length instead. Devices are left alone.
void end_failed_bulletin(FileHandle& file, std::uint64_t written);
// Moves an open file's offset, where its next sequential read starts. False, with the system's
// error number in `error`, when the file cannot seek (a pipe).
bool set_file_offset(int fd, std::uint64_t offset, int& error);
// Closes the file (a closed handle is left alone). False when the close reported an error.
bool close_file(FileHandle& file);

// The system's text for an error number ("No such file or directory").
[[nodiscard]] std::string_view error_text(int error);

}  // namespace nuvik::platform
