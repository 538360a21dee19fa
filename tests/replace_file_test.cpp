#include "platform/file_replace.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nuvik::platform::replace_file;

// A fresh directory for one case, removed at the end.
struct Scratch {
  fs::path dir;
  Scratch() {
    // Each case of its own, whatever else runs at once (ctest runs each test in a process).
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    dir = fs::path(::testing::TempDir()) / ("replace-file-" + std::to_string(ticks));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  [[nodiscard]] std::string at(const std::string& name) const { return (dir / name).string(); }
};

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

#ifndef _WIN32
mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

ino_t inode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}
#endif

struct Case {
  const char* name;
  std::function<void(const Scratch&)> before;  // what the directory holds first
  std::string path;                            // in the directory
  bool ok;
  int error;                       // when it fails
  std::vector<std::string> names;  // the directory after it: no temporary file is left
  std::string page;                // what "page.html" holds after it
};

const std::string kOld = "<p>old page</p>\n";
const std::string kNew = "<p>new page</p>\n";

TEST(ReplaceFile, Cases) {
  const Case cases[] = {
      {"a new file", [](const Scratch&) {}, "page.html", true, 0, {"page.html"}, kNew},
      {"an old file replaced",
       [](const Scratch& s) { write(s.at("page.html"), kOld + kOld); },
       "page.html",
       true,
       0,
       {"page.html"},
       kNew},
#ifndef _WIN32  // links need a privilege on Windows
      {"a link stays a link, its file is replaced",
       [](const Scratch& s) {
         write(s.at("page.html"), kOld);
         fs::create_symlink("page.html", s.dir / "index.html");
       },
       "index.html",
       true,
       0,
       {"index.html", "page.html"},
       kNew},
      {"a link to nothing makes the file it leads to",
       [](const Scratch& s) { fs::create_symlink("page.html", s.dir / "index.html"); },
       "index.html",
       true,
       0,
       {"index.html", "page.html"},
       kNew},
#endif
      {"a directory",
       [](const Scratch& s) { fs::create_directory(s.dir / "page.html"); },
       "page.html",
       false,
       EISDIR,
       {"page.html"},
       ""},
      {"a missing directory", [](const Scratch&) {}, "www/page.html", false, ENOENT, {}, ""},
#ifndef _WIN32  // Windows says the path is not found
      {"a file for a directory",
       [](const Scratch& s) { write(s.at("page.html"), kOld); },
       "page.html/index.html",
       false,
       ENOTDIR,
       {"page.html"},
       kOld},
#endif
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const Scratch scratch;
    row.before(scratch);
    const auto result = replace_file(scratch.at(row.path), kNew);
    EXPECT_EQ(result.ok, row.ok);
    if (!row.ok) {
      EXPECT_EQ(result.error, row.error);
    }
    EXPECT_EQ(names_in(scratch.dir), row.names);
    if (!row.page.empty()) {
      EXPECT_EQ(read(scratch.at("page.html")), row.page);
    }
  }
}

#ifndef _WIN32
// The old file's permission bits go to the new one, and it is a new file (the old one was
// renamed over, not rewritten in place, where a reader could have met half of it).
TEST(ReplaceFile, KeepsTheModeAndReplacesTheInode) {
  const Scratch scratch;
  const std::string page = scratch.at("page.html");
  write(page, kOld);
  ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
  const ino_t before = inode_of(page);
  std::ifstream reader(page, std::ios::binary);  // a web server in the middle of a request
  ASSERT_TRUE(replace_file(page, kNew).ok);
  EXPECT_EQ(read(page), kNew);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), kOld);
  EXPECT_EQ(mode_of(page), 0640u);
  EXPECT_NE(inode_of(page), before);

  // A new file gets what the umask leaves of 0666, as any file a program makes.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const std::string fresh = scratch.at("fresh.html");
  ASSERT_TRUE(replace_file(fresh, kNew).ok);
  EXPECT_EQ(mode_of(fresh), 0666u & ~mask);
}

// A write that fails half-way (the file size limit, a real fault even for root) leaves the old
// file whole and no temporary file behind.
TEST(ReplaceFile, AFailedWriteKeepsTheOldFile) {
  const Scratch scratch;
  const std::string page = scratch.at("page.html");
  write(page, kOld);
  const std::string big(64 * 1024, 'x');
  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto result = replace_file(page, big);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, EFBIG);
  EXPECT_EQ(read(page), kOld);
  EXPECT_EQ(names_in(scratch.dir), std::vector<std::string>{"page.html"});
}

#endif

TEST(ReplaceFile, DevicesAndBadNames) {
#ifdef _WIN32
  EXPECT_TRUE(replace_file("NUL", kNew).ok);  // written as it stands, never replaced
#else
  EXPECT_TRUE(replace_file("/dev/null", kNew).ok);  // written as it stands, never replaced
#endif
  EXPECT_EQ(replace_file(std::string_view("a\0b", 3), kNew).error, EINVAL);
  EXPECT_EQ(replace_file("", kNew).error, EINVAL);
#ifndef _WIN32
  if (::geteuid() != 0) {  // root may write any file
    const Scratch scratch;
    const std::string page = scratch.at("page.html");
    write(page, kOld);
    ASSERT_EQ(::chmod(page.c_str(), 0444), 0);
    EXPECT_EQ(replace_file(page, kNew).error, EACCES);
    EXPECT_EQ(read(page), kOld);
  }
#endif
}

}  // namespace
