// The programs' entry point: each program defines program_main, and the system's own entry calls
// it with the command line as bytes (main on POSIX; wmain on Windows, which hands over the
// arguments spelt in code page 437, the bytes DOS names are made of).
#pragma once

namespace nuvik::platform {

// The program proper: argv[0] is the program's name, argv[argc] is null. Returns its exit code.
int program_main(int argc, char** argv);

}  // namespace nuvik::platform
