// Feature levels from identification registers, and the build chosen for each level.
#include <gtest/gtest.h>

#include "app/application/cpu_level.h"

namespace dorevezuvi {
namespace {

// These two are bits of EDX and the ones below are bits of ECX. Bit 25 occurs in both, as SSE here
// and as AES there, so the masks must not be mixed.
constexpr std::uint32_t sse = 1u << 25, sse2 = 1u << 26;
constexpr std::uint32_t sse3 = 1u << 0, ssse3 = 1u << 9, sse41 = 1u << 19, popcnt = 1u << 23, sse42 = 1u << 20,
                        osxsave = 1u << 27, avx = 1u << 28, aes = 1u << 25;
// Bits 1 and 2, the XMM and YMM state that the system has enabled; level 11 needs both.
constexpr std::uint64_t xmm_ymm = 0x6;

// The function returns at the first feature it misses, so a row's level depends on the earliest
// gap, whatever later bits are set. "no SSE" has all the rest and still gives 0; 0x2 has bit 1
// without bit 2, so AVX stays at 10.
TEST(CpuFeatureLevel, FirstMatchingTestGivesTheLevel)
{
    const std::uint32_t full_sse = sse3 | ssse3 | sse41 | popcnt | sse42;
    struct case_t {
        const char* name;
        std::uint32_t edx, ecx;
        std::uint64_t xcr0;
        std::uint32_t level;
    } cases[] = {
        {"no SSE", sse2, full_sse, xmm_ymm, 0},
        {"no SSE2", sse, full_sse, xmm_ymm, 3},
        {"ECX zero", sse | sse2, 0, xmm_ymm, 4},
        {"ECX set but no SSE3 bit", sse | sse2, ssse3 | sse41, xmm_ymm, 4},
        {"SSE3 only", sse | sse2, sse3, 0, 5},
        {"SSSE3", sse | sse2, sse3 | ssse3, 0, 6},
        {"SSE4.1 without POPCNT", sse | sse2, sse3 | ssse3 | sse41, 0, 8},
        {"POPCNT without SSE4.2", sse | sse2, sse3 | ssse3 | sse41 | popcnt, 0, 9},
        {"SSE4.2 without OSXSAVE", sse | sse2, full_sse | avx, xmm_ymm, 10},
        {"AVX without YMM state", sse | sse2, full_sse | osxsave | avx, 0x2, 10},
        {"YMM state without AVX", sse | sse2, full_sse | osxsave, xmm_ymm, 10},
        {"AVX", sse | sse2, full_sse | osxsave | avx, xmm_ymm, 11},
        {"AVX with AES", sse | sse2, full_sse | osxsave | avx | aes, xmm_ymm, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cpu_feature_level(c.edx, c.ecx, c.xcr0), c.level) << c.name;
}

TEST(CpuFeatureLevel, BuildForEachLevel)
{
    // Level 7 is never returned by cpu_feature_level, but the lookup works by ranges and puts it
    // with 5 and 6. A null library means that no build is expected.
    struct case_t {
        std::uint32_t level;
        const char* log_text;
        const char* library;
    } cases[] = {
        {12, "Loading AVX...", "quorvel-avx"},     {11, "Loading AVX...", "quorvel-avx"},
        {10, "Loading SSE42...", "quorvel-sse42"}, {9, "Loading SSE41...", "quorvel-sse41"},
        {8, "Loading SSE41...", "quorvel-sse41"},  {7, "Loading SSE3...", "quorvel-sse3"},
        {5, "Loading SSE3...", "quorvel-sse3"},    {4, nullptr, nullptr},
        {0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto build = core_build_for_level(c.level);
        ASSERT_EQ(build.has_value(), c.library != nullptr) << c.level;
        if (build) {
            EXPECT_STREQ(build->log_text, c.log_text);
            EXPECT_STREQ(build->library, c.library);
        }
    }
}

// Unlike the table above, this reads the real processor, so it also fails where the system has not
// enabled the YMM state.
TEST(CpuFeatureLevel, ThisMachineRunsABuild)
{
    // The tests load the AVX build, so the machine has at least that level.
    EXPECT_GE(cpu_feature_level(), 11u);
}

} // namespace
} // namespace dorevezuvi
