// POSIX entry point: the arguments are bytes already.
#include "platform/program_entry.h"

int main(int argc, char** argv) { return nuvik::platform::program_main(argc, argv); }
