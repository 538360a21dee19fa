// The conformance runs as the preview's tests use them: each run's expected bulletins, found by
// their file names (the tests may look at names; the preview never does), and its pictures.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace preview_test {

namespace fs = std::filesystem;

inline const fs::path kConformanceDir = fs::path(NUVIK_SOURCE_DIR) / "tests" / "conformance";

struct RunFiles {
  std::string name;
  fs::path ansi;   // expected ANSI bulletin
  fs::path plain;  // expected plain bulletin
  fs::path rip;    // expected RIPscrip bulletin
  fs::path ansi_picture;
  fs::path plain_picture;
  fs::path rip_picture;  // the RIPscrip terminal's screenshot of the RIPscrip bulletin
};

inline std::string lower_extension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Every run that has pictures of its ANSI and plain bulletins, sorted by name; a run whose
// bulletins are missing comes back with empty paths, for the test to fail on (its RIPscrip
// picture is named whether it is there or not, for the same reason).
inline std::vector<RunFiles> runs_with_pictures() {
  std::vector<RunFiles> runs;
  for (const auto& entry : fs::directory_iterator(kConformanceDir)) {
    if (!fs::exists(entry.path() / "pictures" / "ans.png")) continue;
    RunFiles run;
    run.name = entry.path().filename().string();
    run.ansi_picture = entry.path() / "pictures" / "ans.png";
    run.plain_picture = entry.path() / "pictures" / "asc.png";
    run.rip_picture = entry.path() / "pictures" / "rip-ripterm.png";
    const fs::path expected = entry.path() / "expected";
    if (fs::is_directory(expected)) {
      for (const auto& file : fs::recursive_directory_iterator(expected)) {
        const std::string extension = lower_extension(file.path());
        if (extension == ".ans") run.ansi = file.path();
        if (extension == ".asc" || extension == ".txt") run.plain = file.path();
        if (extension == ".rip") run.rip = file.path();
      }
    }
    runs.push_back(run);
  }
  std::sort(runs.begin(), runs.end(),
            [](const RunFiles& a, const RunFiles& b) { return a.name < b.name; });
  return runs;
}

// Runs with pictures in the tree: a run lost from it must not pass unseen.
inline constexpr std::size_t kRunsWithPictures = 17;

}  // namespace preview_test
