#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace nuvik::platform {

bool cpu_has_avx2_bmi_lzcnt_popcnt() {
#if defined(__x86_64__) || defined(__i386__)
  // Not every compiler's builtin knows LZCNT by name, so that one is read from CPUID: leaf
  // 0x80000001, ECX bit 5.
  constexpr unsigned kExtendedLeaf = 0x80000001u;
  constexpr unsigned kLzcntBit = 1u << 5;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  const bool lzcnt =
      __get_cpuid(kExtendedLeaf, &eax, &ebx, &ecx, &edx) != 0 && (ecx & kLzcntBit) != 0;
  return lzcnt && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

bool cpu_has_avx512bw() {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's runtime counts a feature only where the system saves its registers too.
  return cpu_has_avx2_bmi_lzcnt_popcnt() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

}  // namespace nuvik::platform
