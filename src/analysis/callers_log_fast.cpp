// Block scanner of the callers log (placeholder until the vector scanner lands): every block
// goes to the exact reader.
#include "analysis/log_scan.h"

namespace nuvik::scan {

bool scan_block_fast(ScanState&, std::span<const char>) { return false; }

}  // namespace nuvik::scan
