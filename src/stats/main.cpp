/*
 * Passes the arguments to run_stats and returns its result unchanged.
 */
#include "platform/program_entry.h"
#include "stats/stats_run.h"

int nuvik::platform::program_main(int argc, char** argv) {
  return nuvik::stats::run_stats(argc, argv);
}
