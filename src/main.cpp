/*
 * Hands the arguments to run_bulletins and returns 0 once it returns.
 */
#include "platform/program_entry.h"
#include "run/run.h"

int nuvik::platform::program_main(int argc, char** argv) {
  nuvik::run_bulletins(argc, argv);
  return 0;
}
