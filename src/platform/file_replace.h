// Replacing a file whole, so that a crash at any instant, or a reader at any moment (the BBS, a web
// server), finds either all of its old bytes or all of its new ones: the new content goes to a new
// file beside it, which is renamed over the old name once it is complete and on disk. For the
// bulletins, step by step (a new file for each, all renamed at the end; where a new file could
// not take the old one's place unseen, the bulletin is written over in place instead), and for a
// page or a picture in one call (replace_file). No printing, no exit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/shared_file.h"

namespace nuvik::platform {

// Why a file is written over in place rather than replaced whole.
enum class InPlaceReason {
  none,                    // it is replaced whole
  not_regular,             // a device or a FIFO: its readers hold the very file
  hard_links,              // a new file would part it from its other names
  directory_not_writable,  // no new file can be made beside it
  sticky_directory,        // a sticky directory that is not this user's own
  owner_or_group,          // this user cannot give a new file its owner and group
  attributes,              // its ACLs or extended attributes could not be given to a new file
  name_too_long,           // the new file's name beside it would be too long
  mount_point,             // a file mounted on its name (a bind mount): no rename can replace it
  not_found,               // it cannot be looked at (the run reports why when it opens it)
};

// A few words on the reason, for --check: "it has other hard links".
[[nodiscard]] std::string_view in_place_reason_text(InPlaceReason reason);

// How a file would be replaced, found without making, changing or locking anything: `target` is
// where a whole replacement goes (its path with every symbolic link followed: a link's target is
// replaced, never the link). A missing file is replaced whole when its directory allows it.
struct ReplacePlan {
  InPlaceReason in_place = InPlaceReason::none;
  std::string target;
  [[nodiscard]] bool whole() const { return in_place == InPlaceReason::none; }
};
[[nodiscard]] ReplacePlan plan_replacement(std::string_view path);

// The new file of a whole replacement, beside its target under a name no BBS or web server shows:
// ".<name>.nuvik-XXXXXX".
// Its names are the system's own spelling, for the service alone to use: the bytes as they are
// on POSIX, UTF-8 on Windows (where a link's target may have a name code page 437 cannot spell).
struct NewFile {
  FileHandle file;     // open for writing, held with the same locks as a bulletin
  std::string path;    // the new file's own name
  std::string target;  // the name it is renamed to
  [[nodiscard]] bool is_open() const { return file.is_open(); }
};

enum class NewFileResult {
  made,      // `out` is open, to be written, synced and committed
  in_place,  // the file is to be written over in place (`reason` says why); nothing was made
  failed,    // no new file could be made for a reason no file's place explains (a full disk or
             // inode table, a quota, too many open files; EEXIST: the name no longer leads to
             // `old`, another program has put a file of its own there): out.file.error says which
};
// Makes the new file for `old`, the open and held file at `path` (the name the fault seam knows
// both by): locked, with the old file's extended attributes; its mode, owner and group are given
// by commit_new_file, so that until then it is this user's own. Left-over new files of a killed
// run beside the target are removed first (see remove_leftover_new_files).
NewFileResult make_new_file(std::string_view path, const FileHandle& old, NewFile& out,
                            InPlaceReason& reason);
// Starts writing the new file's content out to the disk without waiting for it, so that the
// syncs of several new files overlap.
void start_writing_out(NewFile& out);
// Forces the new file's content to the disk before it takes the old one's place. False (error
// set in out.file) when it could not.
bool sync_new_file(NewFile& out);
// Gives the new file the mode, owner and group of `old` (the file it replaces, still held), makes
// sure the target's name still leads to `old`, and renames the new file over it. False (error
// set) leaves the target as it was: also when another program has put a file of its own in the
// old one's place meanwhile (EEXIST), which is not overwritten. On Windows, where a file that
// this process holds open cannot be renamed over, `old` is closed just before the rename, and a
// rename that another program's open of the old file refuses is tried again for about a second;
// one that still fails leaves the old file as it was, no longer held.
bool commit_new_file(NewFile& out, FileHandle& old);
// Forces the directories of these targets to the disk, each once, so that their renames survive
// a power cut. A file system that cannot sync a directory keeps the renames whole all the same.
void sync_directories_of(std::span<const std::string_view> targets);
// Removes a new file that will not be used, and closes it; the old file stays as it was.
void discard_new_file(NewFile& out);

// Removes the new files that a killed run left beside `target`, and only those: a regular file
// (by lstat, never through a link) with no other hard link, whose name is exactly
// ".<name>.nuvik-" and six letters or digits, owned by this user, and held by nobody (this
// process takes its flock and asks for the other lock first), so that a run still in progress
// never loses its file. The caller must hold the target's own lock.
void remove_leftover_new_files(std::string_view target);

struct ReplaceResult {
  bool ok = false;
  int error = 0;  // the system's error number of the step that failed
};

// Writes `bytes` as the file `path`, in one call. A regular file, or a name that holds none yet,
// is replaced whole through a new file beside it, given the old file's permission bits (and its
// owner and group, as far as the process may: a page is better new and readable than half
// written); on any failure the new file is removed and the old one stays as it was. An old file
// the process may not write is not replaced. A symbolic link stays a link: the file at the end of
// its chain is the one replaced (or made). A device or FIFO (/dev/stdout into a pipe) is written
// as it stands, and so is a name that leads to the very file standard output or error is open on,
// through that descriptor: a new file there would leave the caller's descriptor on an old one. A
// path holding a NUL byte fails (EINVAL), a directory with EISDIR.
[[nodiscard]] ReplaceResult replace_file(std::string_view path, std::string_view bytes);

}  // namespace nuvik::platform
