// Structural check of a RIP bulletin: the scene between header and footer is RIPscrip lines of
// the commands this program uses, each with base-36 parameters of the right widths, and data in
// text parameters escaped. Knows nothing of the chart's values.
#pragma once

#include <string>
#include <string_view>

namespace e2e {

// Empty when the file is well formed, else the first problem found (line and command).
// The scene runs from the line that starts with "!|1K|*" to the line that ends with "|#|#|#";
// whatever stands before it is the header and after it the footer, and is not examined.
std::string rip_structure_problem(std::string_view file);

}  // namespace e2e
