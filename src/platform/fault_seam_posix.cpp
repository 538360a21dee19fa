// The fault seam: in the normal build the plain system calls, at the end of this file. The rest is
// test-only fault injection, compiled into the nuvik_faults binary alone. NUVIK_FAULT lists
// faults separated by commas, each "<call>:<path>:<n>": the n-th <call> on the file opened with
// exactly <path> fails with EIO. <call> is read, write, close, fsync, rename, create (the n-th
// new file beside the bulletin <path> cannot be made: ENOSPC, as a full inode table gives), short
// (the n-th write puts only half its bytes, and every later write on that file fails with ENOSPC,
// as a disk that fills up does), reserve (the n-th space reservation fails with ENOSPC: the disk is
// full), or cut (before the n-th read the file is cut to a third of its length, as a BBS that
// starts its log afresh does, so the read meets the new end). The new file that replaces a
// bulletin is known by the bulletin's path.
//
// NUVIK_SLOW=<microseconds> makes every read, write, sync and rename wait that long first, and
// every write put at most 64 bytes: a run then lasts long enough to be killed at any instant.
#ifdef NUVIK_FAULT_SEAM

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fault_seam.h"

namespace nuvik::platform {
namespace {

enum class Call { read, write, close, short_write, reserve, cut, fsync, rename, create };

constexpr std::size_t kSlowWriteBytes = 64;

struct Fault {
  Call call;
  std::string path;
  long nth;
};

struct TrackedFile {
  int fd;
  std::string path;
  long reads = 0;
  long writes = 0;
  long closes = 0;
  long reserves = 0;
  long syncs = 0;
  long renames = 0;
  bool disk_full = false;
};

std::vector<Fault> parse_faults() {
  std::vector<Fault> faults;
  const char* plan = std::getenv("NUVIK_FAULT");
  if (plan == nullptr) return faults;
  std::string rest(plan);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string item = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    const std::size_t first = item.find(':');
    const std::size_t last = item.rfind(':');
    if (first == std::string::npos || last == first) continue;
    const std::string call = item.substr(0, first);
    Fault fault{Call::read, item.substr(first + 1, last - first - 1),
                std::atol(item.c_str() + last + 1)};
    if (call == "write") fault.call = Call::write;
    if (call == "close") fault.call = Call::close;
    if (call == "short") fault.call = Call::short_write;
    if (call == "reserve") fault.call = Call::reserve;
    if (call == "cut") fault.call = Call::cut;
    if (call == "fsync") fault.call = Call::fsync;
    if (call == "rename") fault.call = Call::rename;
    if (call == "create") fault.call = Call::create;
    faults.push_back(fault);
  }
  return faults;
}

// Threads of a segmented scan read one file at once.
std::mutex& seam_lock() {
  static std::mutex lock;
  return lock;
}

const std::vector<Fault>& faults() {
  static const std::vector<Fault> plan = parse_faults();
  return plan;
}

std::vector<TrackedFile>& files() {
  static std::vector<TrackedFile> tracked;
  return tracked;
}

TrackedFile* find(int fd) {
  for (TrackedFile& file : files()) {
    if (file.fd == fd) return &file;
  }
  return nullptr;
}

// The wait of NUVIK_SLOW before each slowed call; 0 when not set.
void wait_if_slow() {
  static const long microseconds = [] {
    const char* text = std::getenv("NUVIK_SLOW");
    return text == nullptr ? 0L : std::atol(text);
  }();
  if (microseconds > 0) ::usleep(static_cast<useconds_t>(microseconds));
}

bool slow() {
  static const bool set = std::getenv("NUVIK_SLOW") != nullptr;
  return set;
}

bool planned(const TrackedFile& file, Call call, long count) {
  for (const Fault& fault : faults()) {
    if (fault.call == call && fault.path == file.path && fault.nth == count) return true;
  }
  return false;
}

}  // namespace

void fault_seam_opened(int fd, std::string_view path) {
  if (TrackedFile* old = find(fd))
    *old = TrackedFile{fd, std::string(path)};
  else
    files().push_back(TrackedFile{fd, std::string(path)});
}

namespace {

// Counts one more read of the file: false when it is planned to fail (errno set). A cut planned
// for it is made first, so the read meets the new end.
bool read_allowed(int fd) {
  TrackedFile* file = find(fd);
  if (file == nullptr) return true;
  ++file->reads;
  if (planned(*file, Call::read, file->reads)) {
    errno = EIO;
    return false;
  }
  if (planned(*file, Call::cut, file->reads)) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) (void)::truncate(file->path.c_str(), info.st_size / 3);
  }
  return true;
}

}  // namespace

std::int64_t fault_seam_read(int fd, void* data, std::size_t size) {
  wait_if_slow();
  std::lock_guard<std::mutex> hold(seam_lock());
  if (!read_allowed(fd)) return -1;
  return ::read(fd, data, size);
}

std::int64_t fault_seam_write(int fd, const void* data, std::size_t size) {
  if (slow()) {
    wait_if_slow();
    size = std::min(size, kSlowWriteBytes);
  }
  TrackedFile* file = find(fd);
  if (file != nullptr) {
    ++file->writes;
    if (file->disk_full || planned(*file, Call::write, file->writes)) {
      errno = file->disk_full ? ENOSPC : EIO;
      return -1;
    }
    if (planned(*file, Call::short_write, file->writes) && size > 1) {
      file->disk_full = true;
      return ::write(fd, data, size / 2);
    }
  }
  return ::write(fd, data, size);
}

// Reads by position count as reads of the file, like any other: the n-th read fails all the same,
// whichever thread makes it.
std::int64_t fault_seam_pread(int fd, void* data, std::size_t size, std::uint64_t offset) {
  wait_if_slow();
  std::lock_guard<std::mutex> hold(seam_lock());
  if (!read_allowed(fd)) return -1;
  return ::pread(fd, data, size, static_cast<off_t>(offset));
}

std::uint64_t fault_seam_segment_bytes() {
  static const std::uint64_t bytes = [] {
    const char* text = std::getenv("NUVIK_SEGMENT_BYTES");
    return text == nullptr ? std::uint64_t{0} : std::strtoull(text, nullptr, 10);
  }();
  return bytes;
}

int fault_seam_fallocate(int fd, std::int64_t length) {
  TrackedFile* file = find(fd);
  if (file != nullptr && planned(*file, Call::reserve, ++file->reserves)) {
    errno = ENOSPC;
    return -1;
  }
  return ::fallocate(fd, 0, 0, static_cast<off_t>(length));
}

int fault_seam_fsync(int fd) {
  wait_if_slow();
  TrackedFile* file = find(fd);
  if (file != nullptr && planned(*file, Call::fsync, ++file->syncs)) {
    errno = EIO;
    return -1;
  }
  for (;;) {
    const int result = ::fsync(fd);
    if (result == 0 || errno != EINTR) return result;
  }
}

int fault_seam_rename(int fd, const char* from, const char* to) {
  wait_if_slow();
  TrackedFile* file = find(fd);
  if (file != nullptr && planned(*file, Call::rename, ++file->renames)) {
    errno = EIO;
    return -1;
  }
  return std::rename(from, to);
}

int fault_seam_mkostemp(char* name, std::string_view fault_name) {
  // Counted by the name the new file will be known by, since it has no descriptor yet.
  static std::vector<std::pair<std::string, long>> creates;
  long* count = nullptr;
  for (auto& [path, made] : creates) {
    if (path == fault_name) count = &made;
  }
  if (count == nullptr) count = &creates.emplace_back(std::string(fault_name), 0).second;
  ++*count;
  for (const Fault& fault : faults()) {
    if (fault.call == Call::create && fault.path == fault_name && fault.nth == *count) {
      errno = ENOSPC;
      return -1;
    }
  }
  return ::mkostemp(name, O_CLOEXEC);
}

int fault_seam_close(int fd) {
  TrackedFile* file = find(fd);
  const int result = ::close(fd);
  if (file != nullptr) {
    const bool fail = planned(*file, Call::close, ++file->closes);
    file->fd = -1;
    if (fail) {
      errno = EIO;
      return -1;
    }
  }
  return result;
}

}  // namespace nuvik::platform

#else  // the plain calls

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/fault_seam.h"

namespace nuvik::platform {

void fault_seam_opened(int, std::string_view) {}

std::int64_t fault_seam_read(int fd, void* data, std::size_t size) {
  return ::read(fd, data, size);
}

std::int64_t fault_seam_write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

std::int64_t fault_seam_pread(int fd, void* data, std::size_t size, std::uint64_t offset) {
  return ::pread(fd, data, size, static_cast<off_t>(offset));
}

int fault_seam_close(int fd) { return ::close(fd); }

int fault_seam_fallocate(int fd, std::int64_t length) {
  for (;;) {
    const int result = ::fallocate(fd, 0, 0, static_cast<off_t>(length));
    if (result == 0 || errno != EINTR) return result;
  }
}

int fault_seam_fsync(int fd) {
  for (;;) {
    const int result = ::fsync(fd);
    if (result == 0 || errno != EINTR) return result;
  }
}

int fault_seam_rename(int, const char* from, const char* to) { return std::rename(from, to); }

int fault_seam_mkostemp(char* name, std::string_view) { return ::mkostemp(name, O_CLOEXEC); }

std::uint64_t fault_seam_segment_bytes() { return 0; }

}  // namespace nuvik::platform

#endif  // NUVIK_FAULT_SEAM
