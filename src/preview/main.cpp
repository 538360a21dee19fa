#include "preview/preview_run.h"

int main(int argc, char** argv) { return nuvik::preview::run_preview(argc, argv); }
