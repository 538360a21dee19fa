#include <csignal>
#include <cstdlib>

#include "platform/process.h"

namespace nuvik::platform {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

void exit_process(int exit_code) {
#ifdef NUVIK_FUZZING
  throw ProcessEnded{exit_code};
#else
  std::exit(exit_code);
#endif
}

}  // namespace nuvik::platform
