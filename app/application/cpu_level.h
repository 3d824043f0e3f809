// The processor's feature level and the render-core build that it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dorevezuvi {

// The level from CPUID leaf 1 (EDX, ECX) and XCR0: 0, 3, 4, 5, 6, 8, 9, 10, 11 or 12.
std::uint32_t cpu_feature_level(std::uint32_t edx, std::uint32_t ecx, std::uint64_t xcr0);
// The level of the processor this runs on.
std::uint32_t cpu_feature_level();

struct core_build_t {
    const char* log_text; // "Loading AVX..."
    const char* library;  // "quorvel-avx"
};

// The build for a level; none below 5.
std::optional<core_build_t> core_build_for_level(std::uint32_t level);

} // namespace dorevezuvi
