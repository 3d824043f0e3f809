#include "app/LibraryPanel/browser_preview.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace dorevezuvi {

namespace {

// trunc(clamp(v, 0, 1) x 255), NaN as 0
unsigned char channel_byte(float v) { return static_cast<unsigned char>((v > 0.0f ? std::min(v, 1.0f) : 0.0f) * 255.0f); }

// One row of n channels, 16 at a time: the preview manager hands over a row of them per delivery, also
// inside a request that a paint makes. MAXPS gives its second operand for NaN, so NaN becomes 0 here too.
// Written with SSE2 because the compiler leaves a plain loop over the channels unvectorised
// (browser_preview_benchmark measures the two side by side).
void row_to_bytes(const float* in, unsigned char* out, std::int32_t n)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f);
    const auto quantised = [&](const float* at) {
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(at), zero), one), scale));
    };
    std::int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_packs_epi32(quantised(in + i), quantised(in + i + 4));
        const __m128i high = _mm_packs_epi32(quantised(in + i + 8), quantised(in + i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i)
        out[i] = channel_byte(in[i]);
}

} // namespace

std::vector<unsigned char> preview_to_rgb(const std::int32_t* size, const float* pixels)
{
    if (!size || !pixels)
        return {};
    const std::int32_t width = size[0], height = size[1];
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return {};
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    for (std::int32_t y = 0; y < height; ++y)
        row_to_bytes(pixels + std::size_t(height - 1 - y) * width * 3, rgb.data() + std::size_t(y) * width * 3, width * 3);
    return rgb;
}

} // namespace dorevezuvi
