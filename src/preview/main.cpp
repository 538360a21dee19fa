/*
 * Hands the program's arguments to run_preview and returns its result.
 */
#include "platform/program_entry.h"
#include "preview/preview_run.h"

int nuvik::platform::program_main(int argc, char** argv) {
  return nuvik::preview::run_preview(argc, argv);
}
