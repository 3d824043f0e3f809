// The number of wavelengths a path carries: one per SIMD lane of the build.
#pragma once

namespace quorvel {

#if defined(__AVX__)
constexpr int lanes = 8;
#else
constexpr int lanes = 4;
#endif

} // namespace quorvel
