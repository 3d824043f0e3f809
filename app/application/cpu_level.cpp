// Feature level from the processor's identification, and the build table.
#include "app/application/cpu_level.h"

#include <cpuid.h>

namespace dorevezuvi {
namespace {

constexpr bool bit(std::uint64_t value, unsigned index) { return (value >> index) & 1u; }

} // namespace

std::uint32_t cpu_feature_level(std::uint32_t edx, std::uint32_t ecx, std::uint64_t xcr0)
{
    if (!bit(edx, 25))
        return 0;
    if (!bit(edx, 26))
        return 3;
    // Every build needs SSE3: a non-zero ECX without its bit is not enough.
    if (ecx == 0 || !bit(ecx, 0))
        return 4;
    if (!bit(ecx, 9))
        return 5;
    if (!bit(ecx, 19))
        return 6;
    if (!bit(ecx, 23))
        return 8;
    if (!bit(ecx, 20))
        return 9;
    if (!bit(ecx, 27))
        return 10;
    if (!bit(xcr0, 1) || !bit(xcr0, 2))
        return 10;
    if (!bit(ecx, 28))
        return 10;
    if (bit(ecx, 0) && bit(ecx, 25))
        return 12;
    return 11;
}

std::uint32_t cpu_feature_level()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    std::uint64_t xcr0 = 0;
    if (bit(ecx, 27)) { // XGETBV is only defined when the system enabled it
        std::uint32_t low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        xcr0 = (std::uint64_t(high) << 32) | low;
    }
    return cpu_feature_level(edx, ecx, xcr0);
}

std::optional<core_build_t> core_build_for_level(std::uint32_t level)
{
    if (level >= 11)
        return core_build_t{"Loading AVX...", "quorvel-avx"};
    if (level == 10)
        return core_build_t{"Loading SSE42...", "quorvel-sse42"};
    if (level >= 8)
        return core_build_t{"Loading SSE41...", "quorvel-sse41"};
    if (level >= 5)
        return core_build_t{"Loading SSE3...", "quorvel-sse3"};
    return std::nullopt;
}

} // namespace dorevezuvi
