// How a bulletin is replaced: whole, through a new file beside it that is renamed over it once it
// is complete (a crash at any instant leaves the old bulletin or the new one), or written over in
// place where a new file could not take the old one's place unseen. Left-over new files of a
// killed run are cleared by the next run, and only they. A run killed at many instants of its
// writing never leaves a mixed or partial bulletin.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "e2e/screen_checks.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBulletins[] = {"DOW.ANS", "DOW.ASC", "DOW.RIP"};
constexpr std::string_view kOld = "the bulletin of last night\r\n";
const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups", "--"};
constexpr uid_t kNobody = 65534;

struct stat stat_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

// The new files a run makes beside a bulletin are named ".<name>.nuvik-" and six characters.
std::vector<std::string> new_files_in(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".nuvik-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// The bulletins of a run in `dir` without anything in the way, for comparison.
std::string fresh_bulletin(std::string_view name) {
  TempDir dir("replace-fresh");
  fs::copy_file(sample_log("case0000"), dir.path / kLogName);
  write_file(dir.path / "NUVIK.CFG",
             settings_text(kLogName, kBulletins[0], kBulletins[1], kBulletins[2]));
  EXPECT_EQ(run_detached(dir.path, {}).exit_code, 0);
  return read_file(dir.path / name);
}

bool can_run_as_nobody() { return ::geteuid() == 0 && fs::exists("/usr/bin/setpriv"); }

TEST(Replace, WholeOrInPlace) {
  const std::string fresh = fresh_bulletin("DOW.ASC");
  struct Case {
    const char* name;
    std::string bulletin;  // the plain bulletin's path in the settings
    std::string target;    // the file that must hold the new bulletin
    std::function<void(const fs::path&)> setup;
    bool whole;              // replaced by a new file (its inode changes)
    bool as_nobody = false;  // the run goes as user nobody (the test must be root)
  };
  const Case cases[] = {
      {"a plain file keeps its mode", "DOW.ASC", "DOW.ASC",
       [](const fs::path& dir) {
         write_file(dir / "DOW.ASC", kOld);
         fs::permissions(dir / "DOW.ASC", fs::perms(0640));
       },
       true},
      {"a file still to be made", "new/DOW.ASC", "new/DOW.ASC",
       [](const fs::path& dir) { fs::create_directory(dir / "new"); }, true},
      {"a symbolic link: its target is replaced, the link stays", "DOW.ASC", "real/DOW.ASC",
       [](const fs::path& dir) {
         fs::create_directory(dir / "real");
         write_file(dir / "real" / "DOW.ASC", kOld);
         fs::create_symlink("real/DOW.ASC", dir / "DOW.ASC");
       },
       true},
      {"a file with another hard link is written in place", "DOW.ASC", "DOW.ASC",
       [](const fs::path& dir) {
         write_file(dir / "DOW.ASC", kOld);
         fs::create_hard_link(dir / "DOW.ASC", dir / "OTHER.ASC");
       },
       false},
      {"a file in a directory the run may not write", "ro/DOW.ASC", "ro/DOW.ASC",
       [](const fs::path& dir) {
         fs::create_directory(dir / "ro");
         write_file(dir / "ro" / "DOW.ASC", kOld);
         fs::permissions(dir / "ro" / "DOW.ASC", fs::perms(0666));
         fs::permissions(dir / "ro", fs::perms(0555));
       },
       false, true},
      {"a file another user owns", "w/DOW.ASC", "w/DOW.ASC",
       [](const fs::path& dir) {
         fs::create_directory(dir / "w");
         fs::permissions(dir / "w", fs::perms(0777));
         write_file(dir / "w" / "DOW.ASC", kOld);
         fs::permissions(dir / "w" / "DOW.ASC", fs::perms(0666));
       },
       false, true},
      {"a file in a sticky directory of another user", "sticky/DOW.ASC", "sticky/DOW.ASC",
       [](const fs::path& dir) {
         fs::create_directory(dir / "sticky");
         write_file(dir / "sticky" / "DOW.ASC", kOld);
         ASSERT_EQ(::chown((dir / "sticky").c_str(), kNobody, kNobody), 0);
         fs::permissions(dir / "sticky", fs::perms(01777));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_nobody && !can_run_as_nobody()) {
      std::printf("skipped (needs root and setpriv): %s\n", c.name);
      continue;
    }
    if (std::string_view(c.name).find("sticky") != std::string_view::npos && ::geteuid() != 0) {
      std::printf("skipped (needs root to give a directory away): %s\n", c.name);
      continue;
    }
    TempDir dir("replace-way");
    fs::permissions(dir.path, fs::perms(0755));
    fs::copy_file(sample_log("case0000"), dir.path / kLogName);
    fs::permissions(dir.path / kLogName, fs::perms(0644));
    write_file(dir.path / "NUVIK.CFG", settings_text(kLogName, "NONE", c.bulletin, "NONE"));
    fs::permissions(dir.path / "NUVIK.CFG", fs::perms(0644));
    c.setup(dir.path);
    const bool existed = fs::exists(dir.path / c.target);
    struct stat before {};
    if (existed) before = stat_of(dir.path / c.target);
    const RunResult run = run_detached(dir.path, {}, {}, kBinary,
                                       c.as_nobody ? kAsNobody : std::vector<std::string>{});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(byte_diff(fresh, read_file(dir.path / c.target)), "");
    const struct stat after = stat_of(dir.path / c.target);
    if (existed) {
      EXPECT_EQ(after.st_ino != before.st_ino, c.whole) << "replaced whole?";
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
    }
    EXPECT_EQ(new_files_in(dir.path / fs::path(c.target).parent_path()),
              std::vector<std::string>{});
    if (fs::is_symlink(dir.path / c.bulletin)) {
      EXPECT_EQ(fs::read_symlink(dir.path / c.bulletin), "real/DOW.ASC");
    }
    if (fs::exists(dir.path / "OTHER.ASC")) {
      EXPECT_EQ(read_file(dir.path / "OTHER.ASC"), fresh) << "the other name sees the new one";
    }
    fs::permissions(dir.path / fs::path(c.target).parent_path(), fs::perms(0755));
  }
}

// Extended attributes (ACLs are some) go to the new file, where the file system keeps them.
TEST(Replace, KeepsExtendedAttributes) {
  TempDir dir("replace-xattr");
  fs::copy_file(sample_log("case0000"), dir.path / kLogName);
  write_file(dir.path / "NUVIK.CFG", settings_text(kLogName, "NONE", "DOW.ASC", "NONE"));
  write_file(dir.path / "DOW.ASC", kOld);
  constexpr std::string_view kNote = "shown at logon";
  if (::setxattr((dir.path / "DOW.ASC").c_str(), "user.nuvik-test", kNote.data(), kNote.size(),
                 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  const ino_t before = stat_of(dir.path / "DOW.ASC").st_ino;
  ASSERT_EQ(run_detached(dir.path, {}).exit_code, 0);
  EXPECT_NE(stat_of(dir.path / "DOW.ASC").st_ino, before);
  std::array<char, 64> value{};
  const ssize_t length =
      ::getxattr((dir.path / "DOW.ASC").c_str(), "user.nuvik-test", value.data(), value.size());
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string_view(value.data(), static_cast<std::size_t>(length)), kNote);
}

// A process that holds a file with a flock or an open-file-description lock, as a run in
// progress holds its new file with both.
struct Holder {
  int pid = -1;
  Holder(const fs::path& path, bool flock_it) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (flock_it) {
        (void)::flock(fd, LOCK_EX);
      } else {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        (void)::fcntl(fd, F_OFD_SETLK, &whole);
      }
      (void)!::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    char byte = 0;
    ::close(ready[1]);
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
  }
  ~Holder() {
    ::kill(pid, SIGKILL);
    (void)wait_for_exit(pid);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
};

// A later run clears what a killed run left beside a bulletin: a regular file of this user's
// named exactly like a new file of that bulletin, that nobody holds. Nothing else.
TEST(Replace, ClearsOnlyTheLeftoversOfAKilledRun) {
  struct Case {
    const char* name;
    std::string file;
    std::function<void(const fs::path&)> make;
    bool removed;
  };
  const auto regular = [](const fs::path& path) { write_file(path, "half a bulletin"); };
  const Case cases[] = {
      {"a leftover", ".DOW.ASC.nuvik-a1B2c3", regular, true},
      {"five letters", ".DOW.ASC.nuvik-a1B2c", regular, false},
      {"seven letters", ".DOW.ASC.nuvik-a1B2c3d", regular, false},
      {"no dot in front", "DOW.ASC.nuvik-a1B2c3", regular, false},
      {"another bulletin's", ".DOW.ANS.nuvik-a1B2c3", regular, false},
      {"a letter that mkstemp never gives", ".DOW.ASC.nuvik-a1B2c-", regular, false},
      {"a symbolic link", ".DOW.ASC.nuvik-s1s2s3",
       [](const fs::path& path) { fs::create_symlink("DOW.ASC", path); }, false},
      {"a directory", ".DOW.ASC.nuvik-d1d2d3",
       [](const fs::path& path) { fs::create_directory(path); }, false},
      {"another user's", ".DOW.ASC.nuvik-n1n2n3",
       [&](const fs::path& path) {
         regular(path);
         ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string_view(c.name) == "another user's" && ::geteuid() != 0) continue;
    TempDir dir("replace-leftover");
    fs::copy_file(sample_log("case0000"), dir.path / kLogName);
    write_file(dir.path / "NUVIK.CFG", settings_text(kLogName, "NONE", "DOW.ASC", "NONE"));
    write_file(dir.path / "DOW.ASC", kOld);
    c.make(dir.path / c.file);
    ASSERT_EQ(run_detached(dir.path, {}).exit_code, 0);
    EXPECT_EQ(fs::exists(fs::symlink_status(dir.path / c.file)), !c.removed);
  }
  // One that another process holds, with either lock, is a run still in progress: it keeps its
  // file.
  for (const bool flock_it : {true, false}) {
    SCOPED_TRACE(flock_it ? "held with flock" : "held with an open-file-description lock");
    TempDir dir("replace-held");
    fs::copy_file(sample_log("case0000"), dir.path / kLogName);
    write_file(dir.path / "NUVIK.CFG", settings_text(kLogName, "NONE", "DOW.ASC", "NONE"));
    write_file(dir.path / "DOW.ASC", kOld);
    write_file(dir.path / ".DOW.ASC.nuvik-h1h2h3", "in progress");
    {
      const Holder holder(dir.path / ".DOW.ASC.nuvik-h1h2h3", flock_it);
      ASSERT_EQ(run_detached(dir.path, {}).exit_code, 0);
      EXPECT_EQ(read_file(dir.path / ".DOW.ASC.nuvik-h1h2h3"), "in progress");
    }
    ASSERT_EQ(run_detached(dir.path, {}).exit_code, 0);
    EXPECT_FALSE(fs::exists(dir.path / ".DOW.ASC.nuvik-h1h2h3"));
  }
}

// A file that reaches the size limit (ulimit -f) fails its write like a full disk: the new file
// goes, the old bulletin stays, the run says so.
TEST(Replace, FileSizeLimitKeepsTheOldBulletin) {
  if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "needs prlimit";
  TempDir dir("replace-fsize");
  fs::copy_file(sample_log("case0000"), dir.path / kLogName);
  write_file(dir.path / "NUVIK.CFG", settings_text(kLogName, "NONE", "DOW.ASC", "NONE"));
  write_file(dir.path / "DOW.ASC", kOld);
  const RunResult run =
      run_detached(dir.path, {}, {}, kBinary, {"/usr/bin/prlimit", "--fsize=512", "--"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "nuvik: Error Writing DOW.ASC file for Output ...... Aborting!: File too large\n");
  EXPECT_EQ(read_file(dir.path / "DOW.ASC"), kOld);
  EXPECT_EQ(new_files_in(dir.path), std::vector<std::string>{});
}

// A bulletin that is a file mounted on its own name (as a container gives one) cannot be renamed
// over: it is written in place, and the run ends well.
TEST(Replace, AMountedBulletinIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount";
  TempDir dir("replace-mount");
  fs::copy_file(sample_log("case0000"), dir.path / kLogName);
  write_file(dir.path / "NUVIK.CFG", settings_text(kLogName, "NONE", "DOW.ASC", "NONE"));
  write_file(dir.path / "DOW.ASC", kOld);
  write_file(dir.path / "outside.asc", kOld);
  if (::mount((dir.path / "outside.asc").c_str(), (dir.path / "DOW.ASC").c_str(), nullptr, MS_BIND,
              nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  }
  const RunResult run = run_detached(dir.path, {});
  const std::string shown = read_file(dir.path / "DOW.ASC");
  const RunResult check = run_detached(dir.path, {"--check"});
  ::umount((dir.path / "DOW.ASC").c_str());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(shown, fresh_bulletin("DOW.ASC"));
  EXPECT_EQ(read_file(dir.path / "outside.asc"), shown) << "written through the mount";
  EXPECT_NE(check.out.find("plain bulletin DOW.ASC: exists, will be written over in place: a file "
                           "is mounted on its name"),
            std::string::npos)
      << check.out;
}

// kill -9 at many instants of runs made slow (each read, write, sync and rename waits, and every
// write puts at most 64 bytes): after each kill every bulletin holds its old bytes or its new
// ones, whole, and the next run clears whatever new files were left and writes them all.
TEST(Replace, KillAtAnyInstantLeavesEveryBulletinWhole) {
  // The kills need the program's own process and its own pace; memcheck has the same paths in
  // the other tests.
  if (!tool_wrapper().empty()) GTEST_SKIP() << "not under a tool wrapper";
  std::map<std::string, std::string> fresh;
  {
    TempDir dir("kill-fresh");
    fs::copy_file(sample_log("case0000"), dir.path / kLogName);
    write_file(dir.path / "NUVIK.CFG",
               settings_text(kLogName, kBulletins[0], kBulletins[1], kBulletins[2]));
    ASSERT_EQ(run_detached(dir.path, {}).exit_code, 0);
    for (const std::string_view name : kBulletins) {
      fresh[std::string(name)] = read_file(dir.path / name);
    }
  }
  const std::map<std::string, std::string> slow = {{"NUVIK_SLOW", "2000"}};
  // One slowed run from start to end, to spread the kills over it.
  const auto started = std::chrono::steady_clock::now();
  {
    TempDir dir("kill-timing");
    fs::copy_file(sample_log("case0000"), dir.path / kLogName);
    write_file(dir.path / "NUVIK.CFG",
               settings_text(kLogName, kBulletins[0], kBulletins[1], kBulletins[2]));
    ASSERT_EQ(run_detached(dir.path, {}, slow, kFaultsBinary).exit_code, 0);
  }
  const auto whole_run = std::chrono::steady_clock::now() - started;
  // Spread over the run and a little past its end, so some kills find it done.
  constexpr int kKills = 60;
  constexpr int kKillsPastTheEnd = 6;
  int old_seen = 0;
  int new_seen = 0;
  int leftovers_seen = 0;
  int runs_all_old = 0;
  int runs_mixed = 0;  // some bulletins renamed, the others not yet: each whole all the same
  int runs_all_new = 0;
  for (int k = 0; k < kKills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    TempDir dir("kill");
    fs::copy_file(sample_log("case0000"), dir.path / kLogName);
    write_file(dir.path / "NUVIK.CFG",
               settings_text(kLogName, kBulletins[0], kBulletins[1], kBulletins[2]));
    for (const std::string_view name : kBulletins) write_file(dir.path / name, kOld);
    const int pid = spawn_detached(dir.path, {}, kFaultsBinary, slow);
    std::this_thread::sleep_for(whole_run * k / (kKills - kKillsPastTheEnd));
    ::kill(pid, SIGKILL);
    (void)wait_for_exit(pid);
    int olds = 0;
    int news = 0;
    for (const std::string_view name : kBulletins) {
      const std::string now = read_file(dir.path / name);
      const bool is_old = now == kOld;
      const bool is_new = now == fresh[std::string(name)];
      EXPECT_TRUE(is_old || is_new) << name << " is mixed or partial:\n"
                                    << byte_diff(fresh[std::string(name)], now);
      olds += is_old ? 1 : 0;
      news += is_new ? 1 : 0;
    }
    old_seen += olds;
    new_seen += news;
    runs_all_old += olds == 3 ? 1 : 0;
    runs_all_new += news == 3 ? 1 : 0;
    runs_mixed += olds > 0 && news > 0 ? 1 : 0;
    leftovers_seen += static_cast<int>(new_files_in(dir.path).size());
    ASSERT_EQ(run_detached(dir.path, {}).exit_code, 0);
    for (const std::string_view name : kBulletins) {
      EXPECT_EQ(read_file(dir.path / name), fresh[std::string(name)]) << name;
    }
    EXPECT_EQ(new_files_in(dir.path), std::vector<std::string>{});
  }
  std::printf(
      "%d kills over a run of %lld ms: %d bulletins old, %d new; %d runs all old, %d partly "
      "renamed, %d all new; %d new files left and cleared\n",
      kKills,
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(whole_run).count()),
      old_seen, new_seen, runs_all_old, runs_mixed, runs_all_new, leftovers_seen);
  // The kills must have fallen before the renames, among them and after them.
  EXPECT_GT(runs_all_old, 0);
  EXPECT_GT(runs_all_new, 0);
  EXPECT_GT(leftovers_seen, 0);
}

}  // namespace
}  // namespace e2e
