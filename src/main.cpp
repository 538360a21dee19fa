#include "run/run.h"

int main(int argc, char** argv) { nuvik::run_bulletins(argc, argv); }
