// make_callers_log: writes a realistic callers log of any size, the same bytes for the same seed.
//
//   make_callers_log [--callers N | --bytes N[K|M|G]] [--seed S] [--local PERCENT] [--first N]
//                    OUTPUT
//   make_callers_log --board [--seed S] [--first N] OUTPUT
//
// OUTPUT "-" writes to standard output. --bytes ends the log with the record that reaches that
// size, so the log always ends with a whole record and a line end. --board writes six weeks of
// a board of our own day instead (2026, with a weekly rhythm; see callers_log_gen.h).
// The shipped example was made with:
//   make_callers_log --board examples/CALLERS.LOG
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "callers_log_gen.h"

namespace {

constexpr std::string_view kUsage =
    "usage: make_callers_log [--callers N | --bytes N[K|M|G]] [--seed S] [--local PERCENT]\n"
    "                        [--first N] OUTPUT\n"
    "       make_callers_log --board [--seed S] [--first N] OUTPUT\n";

bool parse_number(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  std::uint64_t scale = 1;
  switch (text.back()) {
    case 'K':
    case 'k':
      scale = 1024;
      break;
    case 'M':
    case 'm':
      scale = 1024 * 1024;
      break;
    case 'G':
    case 'g':
      scale = 1024 * 1024 * 1024;
      break;
    default:
      break;
  }
  if (scale != 1) text.remove_suffix(1);
  if (text.empty()) return false;
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  value = number * scale;
  return true;
}

int usage() {
  std::fputs(std::string(kUsage).c_str(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  callers_log_gen::Options options;
  bool board = false;
  bool seed_given = false;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    std::uint64_t value = 0;
    if (arg == "--board") {
      board = true;
    } else if ((arg == "--callers" || arg == "--bytes" || arg == "--seed" || arg == "--local" ||
                arg == "--first") &&
               has_value) {
      if (!parse_number(argv[++i], value)) return usage();
      if (arg == "--callers") options.callers = value;
      if (arg == "--bytes") options.bytes = value;
      if (arg == "--seed") options.seed = value;
      if (arg == "--seed") seed_given = true;
      if (arg == "--local") options.local_percent = static_cast<unsigned>(value);
      if (arg == "--first") options.first_caller = value;
    } else if (output.empty() && !arg.empty() && (arg == "-" || arg[0] != '-')) {
      output = std::string(arg);
    } else {
      return usage();
    }
  }
  if (output.empty()) return usage();
  if (board ? options.callers != 0 || options.bytes != 0
            : options.callers == 0 && options.bytes == 0) {
    return usage();
  }

  std::FILE* out = output == "-" ? stdout : std::fopen(output.c_str(), "wb");
  if (out == nullptr) {
    std::perror(output.c_str());
    return 1;
  }
  bool ok = true;
  auto write = [&](std::string_view piece) {
    if (ok && std::fwrite(piece.data(), 1, piece.size(), out) != piece.size()) ok = false;
  };
  if (board) {
    callers_log_gen::BoardOptions board_options;
    if (seed_given) board_options.seed = options.seed;
    if (options.first_caller != 0) board_options.first_caller = options.first_caller;
    write(callers_log_gen::generate_board(board_options));
  } else {
    callers_log_gen::generate(options, write);
  }
  if (out != stdout) ok = std::fclose(out) == 0 && ok;
  if (out == stdout) ok = std::fflush(out) == 0 && ok;
  if (!ok) {
    std::perror(output.c_str());
    return 1;
  }
  return 0;
}
