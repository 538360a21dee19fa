// Windows entry point: the command line comes as UTF-16 (wmain), and the program takes it in code
// page 437, as the names in its settings file are written. A character that code page has no byte
// for becomes '?', which no file name holds, so such a name fails to open rather than naming
// another file.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/program_entry.h"
#include "platform/windows_support.h"

int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int k = 0; k < argc; ++k) {
    arguments.push_back(nuvik::platform::windows::cp437_from_wide(wide_argv[k]));
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return nuvik::platform::program_main(argc, argv.data());
}
