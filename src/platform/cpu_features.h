// What the processor can run, asked once: the vector instruction sets that the block scanner's
// fast pass is built for. Other processors run the portable pass.
#pragma once

namespace nuvik::platform {

// AVX2 with BMI1, BMI2, LZCNT and POPCNT, all five; false on any processor that lacks one of
// them or is no x86 at all.
[[nodiscard]] bool cpu_has_avx2_bmi_lzcnt_popcnt();
// All of those, and AVX-512 F and BW, with the system saving their registers.
[[nodiscard]] bool cpu_has_avx512bw();

}  // namespace nuvik::platform
