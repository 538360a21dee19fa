#include "stats/stats_run.h"

int main(int argc, char** argv) { return nuvik::stats::run_stats(argc, argv); }
