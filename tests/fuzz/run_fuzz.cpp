// Whole runs in a scratch directory: a BBS name, an optional color file and a callers log from one
// input; the settings name files there only, so no input can reach other paths. No run ever
// changes an input file. A run whose plain bulletin names an input (the log, the settings file,
// the color file) ends with 1 and writes nothing; every other run must end with 0, write three
// bulletins of the size and shape their content gives, and write the same bytes when run again.
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "analysis/chart.h"
#include "fuzz/fuzz_support.h"
#include "platform/process.h"
#include "run/color_file.h"
#include "run/run.h"
#include "scan_support.h"

namespace {

namespace fs = std::filesystem;

// Input: one byte of switches, then name, color file and log separated by 0x1E bytes.
constexpr char kPartSeparator = '\x1e';
constexpr std::size_t kLongestName = 100;  // longer could shift the path lines of the settings

struct Parts {
  bool exclude_local = false;
  bool has_color_file = false;
  std::string plain_path = "DOW.ASC";  // or a spelling of an input file
  std::string name, color_file, log;
};

Parts split(const std::uint8_t* data, std::size_t size) {
  Parts parts;
  if (size == 0) return parts;
  parts.exclude_local = (data[0] & 1) != 0;
  parts.has_color_file = (data[0] & 2) != 0;
  switch ((data[0] >> 2) & 3) {
    case 1:
      parts.plain_path = "./CALLERS.LOG";
      break;
    case 2:
      parts.plain_path = "NUVIK.CFG";
      break;
    case 3:
      if (parts.has_color_file) parts.plain_path = "./NUVIK.COL";
      break;
    default:
      break;
  }
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t first = rest.find(kPartSeparator);
  const std::size_t second =
      first == std::string_view::npos ? first : rest.find(kPartSeparator, first + 1);
  std::string_view name = rest.substr(0, first);
  if (first != std::string_view::npos) {
    parts.color_file = std::string(
        rest.substr(first + 1, second == std::string_view::npos ? second : second - first - 1));
    if (second != std::string_view::npos) parts.log = std::string(rest.substr(second + 1));
  }
  for (const char c : name.substr(0, kLongestName)) {
    if (c != '\n' && c != '\r' && c != '\x1a') parts.name += c;
  }
  return parts;
}

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

struct Bulletins {
  int exit_code = -1;
  std::string ansi, ascii, rip;
};

constexpr const char* kInputs[] = {"NUVIK.CFG", "CALLERS.LOG", "NUVIK.COL"};

Bulletins run_once(const Parts& parts) {
  for (const char* name : {"DOW.ANS", "DOW.ASC", "DOW.RIP", "NUVIK.COL"}) fs::remove(name);
  const std::string settings = parts.name + "\r\nCALLERS.LOG\r\nDOW.ANS\r\n" + parts.plain_path +
                               "\r\nDOW.RIP\r\n" + (parts.exclude_local ? "N" : "Y") + "\r\n";
  write("NUVIK.CFG", settings);
  write("CALLERS.LOG", parts.log);
  if (parts.has_color_file) write("NUVIK.COL", parts.color_file);
  std::array<std::string, std::size(kInputs)> before;
  for (std::size_t k = 0; k < before.size(); ++k) before[k] = read(kInputs[k]);
  Bulletins result;
  nuvik::reset_run_for_fuzzing();
  std::array<char*, 2> argv{const_cast<char*>("nuvik"), nullptr};
  try {
    nuvik::run_bulletins(1, argv.data());
  } catch (const nuvik::platform::ProcessEnded& ended) {
    result.exit_code = ended.exit_code;
  }
  for (std::size_t k = 0; k < before.size(); ++k) {
    fuzz::require(read(kInputs[k]) == before[k], "no run changes an input file");
  }
  result.ansi = read("DOW.ANS");
  result.ascii = read("DOW.ASC");
  result.rip = read("DOW.RIP");
  return result;
}

// Bytes a printed header or footer adds: every line end becomes CR LF.
std::size_t text_bytes(const nuvik::LineText& text) {
  if (!nuvik::is_printed(text)) return 0;
  return text.length +
         static_cast<std::size_t>(std::count(text.view().begin(), text.view().end(), '\n'));
}

std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The chart part of a bulletin: what lies between the printed header and footer.
std::string_view chart_part(std::string_view file, const nuvik::BulletinText& texts) {
  const std::string header = nuvik::is_printed(texts.header) ? crlf(texts.header.view()) : "";
  const std::string footer = nuvik::is_printed(texts.footer) ? crlf(texts.footer.view()) : "";
  fuzz::require(file.substr(0, header.size()) == header, "the header comes first");
  fuzz::require(file.size() >= header.size() + footer.size() &&
                    file.substr(file.size() - footer.size()) == footer,
                "the footer comes last");
  return file.substr(header.size(), file.size() - header.size() - footer.size());
}

// Removes every well-formed color switch (ESC "[", digits, ";" or "-", "m"). Data texts may hold
// escape bytes of their own; those that look like a switch go from both sides alike.
std::string without_color_switches(std::string_view text) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0 ||
                                   text[end] == ';' || text[end] == '-')) {
        ++end;
      }
      if (end < text.size() && text[end] == 'm') {
        i = end;
        continue;
      }
    }
    kept += text[i];
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string scratch = (fs::temp_directory_path() / "nuvik-fuzz-run-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr || ::chdir(scratch.c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Parts parts = split(data, size);
  const Bulletins first = run_once(parts);
  if (parts.plain_path != "DOW.ASC") {
    fuzz::require(first.exit_code == 1, "a bulletin over an input is refused");
    fuzz::require(first.ansi.empty() && !fs::exists("DOW.RIP"),
                  "the bulletins opened before it stay empty, none after it is made");
    return 0;
  }
  fuzz::require(first.exit_code == 0, "a run with writable files ends with 0");

  // What the bulletins must show, worked out apart from the run.
  const auto scanned = scan_support::scan_log(parts.log, parts.exclude_local ? 'N' : 'Y');
  nuvik::FixedText<nuvik::kBbsNameChars> name;
  name.assign(parts.name);
  nuvik::ChartModel chart;
  nuvik::build_chart(scanned.tally, name.view(), chart);
  nuvik::ColorTable colors;
  nuvik::BulletinText texts;
  if (parts.has_color_file) {
    const fuzz::SlackText color_text(parts.color_file);
    auto reader = color_text.reader();
    nuvik::read_color_stream(reader, nuvik::kColorEntries, colors, texts);
  } else {
    texts.header.assign(nuvik::kDisablingText);
    texts.footer.assign(nuvik::kDisablingText);
  }

  const auto rows = static_cast<std::size_t>(chart.scale_top / 10);
  const std::size_t title_width =
      4 + 1 + chart.left_pad.length +
      static_cast<std::size_t>(nuvik::digit_count(scanned.tally.total)) + 18 + name.length +
      chart.right_pad.length + 1;
  // Every line is 78 columns and CR LF, the dates padded to theirs; only the total title can be
  // wider, with a long name.
  const std::size_t plain_size =
      80 * (7 + rows) + (title_width - 78) + text_bytes(texts.header) + text_bytes(texts.footer);
  fuzz::require(first.ascii.size() == plain_size, "the plain bulletin has the size its rows give");

  // The ANSI chart is the plain chart with color switches and one more space a line.
  const std::string plain_chart(chart_part(first.ascii, texts));
  std::string expected_ansi_text;
  std::size_t line_start = 0;
  while (line_start < plain_chart.size()) {
    const std::size_t end = plain_chart.find("\r\n", line_start);
    expected_ansi_text += plain_chart.substr(line_start, end - line_start) + " \r\n";
    line_start = end + 2;
  }
  fuzz::require(without_color_switches(chart_part(first.ansi, texts)) ==
                    without_color_switches(expected_ansi_text),
                "the ANSI chart shows the plain chart");

  // Every RIP line between header and footer is a command line ending in CR LF.
  const std::string_view scene = chart_part(first.rip, texts);
  fuzz::require(scene.substr(0, 6) == "!|1K|*", "the scene starts clean");
  fuzz::require(scene.size() >= 9 && scene.substr(scene.size() - 7) == "#|#|#\r\n",
                "the scene ends");
  for (std::size_t at = 0; at < scene.size();) {
    fuzz::require(scene[at] == '!', "every RIP line starts with !");
    const std::size_t end = scene.find("\r\n", at);
    fuzz::require(end != std::string_view::npos, "every RIP line ends in CR LF");
    at = end + 2;
  }

  const Bulletins again = run_once(parts);
  fuzz::require(again.exit_code == first.exit_code && again.ansi == first.ansi &&
                    again.ascii == first.ascii && again.rip == first.rip,
                "the same input writes the same bytes");
  return 0;
}
