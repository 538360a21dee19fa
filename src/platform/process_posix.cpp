#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/process.h"

namespace nuvik::platform {

std::string_view current_directory(std::span<char> buffer) {
  if (buffer.empty() || ::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return {buffer.data()};
}

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

void exit_process(int exit_code) {
#ifdef NUVIK_FUZZING
  throw ProcessEnded{exit_code};
#else
  std::exit(exit_code);
#endif
}

}  // namespace nuvik::platform
