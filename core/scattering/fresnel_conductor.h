// The Fresnel reflectance of a conductor with a refraction coefficient n and an absorption coefficient k
// per lane: metals and the flakes of metallic paint.
#pragma once

#include "core/scattering/lobe.h"

namespace quorvel {

struct fresnel_conductor_t {
    spectral_value_t n;
    spectral_value_t k;

    // F at the absolute cosine c, all lanes at once. The perpendicular term is 0/0 only where n = k = 0
    // at c = 0; its limit there is 1.
    spectral_value_t reflectance(float c) const
    {
        spectral_value_t result;
#if defined(__AVX__)
        // whole 256-bit vectors where the build has them: the lane form through memory stalls on every
        // temporary it stores and reads back
        if constexpr (lanes % 8 == 0) {
            const __m256 cc = _mm256_set1_ps(c * c), two_c = _mm256_set1_ps(2.0f * c), one = _mm256_set1_ps(1.0f);
            for (int i = 0; i < lanes; i += 8) {
                const __m256 vn = _mm256_load_ps(&n.lane[i]), vk = _mm256_load_ps(&k.lane[i]);
                const __m256 t = _mm256_add_ps(_mm256_mul_ps(vn, vn), _mm256_mul_ps(vk, vk));
                const __m256 two_nc = _mm256_mul_ps(two_c, vn);
                const __m256 a = _mm256_add_ps(_mm256_mul_ps(t, cc), one);
                const __m256 par = _mm256_mul_ps(_mm256_sub_ps(a, two_nc), reciprocal(_mm256_add_ps(a, two_nc)));
                const __m256 b = _mm256_add_ps(t, cc);
                const __m256 below = _mm256_add_ps(b, two_nc);
                const __m256 perp = _mm256_blendv_ps(one, _mm256_mul_ps(_mm256_sub_ps(b, two_nc), reciprocal(below)),
                                                     _mm256_cmp_ps(below, _mm256_setzero_ps(), _CMP_GT_OQ));
                _mm256_store_ps(&result.lane[i], _mm256_mul_ps(_mm256_set1_ps(0.5f), _mm256_add_ps(par, perp)));
            }
            return result;
        }
#endif
        const __m128 cc = _mm_set1_ps(c * c), two_c = _mm_set1_ps(2.0f * c), one = _mm_set1_ps(1.0f);
        for (int i = 0; i < lanes; i += 4) {
            const __m128 vn = _mm_load_ps(&n.lane[i]), vk = _mm_load_ps(&k.lane[i]);
            const __m128 t = _mm_add_ps(_mm_mul_ps(vn, vn), _mm_mul_ps(vk, vk));
            const __m128 two_nc = _mm_mul_ps(two_c, vn);
            const __m128 a = _mm_add_ps(_mm_mul_ps(t, cc), one);
            const __m128 par = _mm_mul_ps(_mm_sub_ps(a, two_nc), reciprocal(_mm_add_ps(a, two_nc)));
            const __m128 b = _mm_add_ps(t, cc);
            const __m128 below = _mm_add_ps(b, two_nc);
            // below > 0 keeps the quotient, anything else (0 or NaN) takes the limit 1
            const __m128 positive = _mm_cmpgt_ps(below, _mm_setzero_ps());
            const __m128 quotient = _mm_mul_ps(_mm_sub_ps(b, two_nc), reciprocal(below));
            const __m128 perp = _mm_or_ps(_mm_and_ps(positive, quotient), _mm_andnot_ps(positive, one));
            _mm_store_ps(&result.lane[i], _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(par, perp)));
        }
        return result;
    }

private:
    // The reciprocal estimate refined by one Newton step, as approx_reciprocal does lane by lane.
#if defined(__AVX__)
    static __m256 reciprocal(__m256 x)
    {
        const __m256 r = _mm256_rcp_ps(x);
        return _mm256_mul_ps(r, _mm256_sub_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(r, x)));
    }
#endif
    static __m128 reciprocal(__m128 x)
    {
        const __m128 r = _mm_rcp_ps(x);
        return _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(r, x)));
    }
};

// The coefficients a conductor keeps of its inputs: negative lanes and lanes that are not numbers count as
// 0, and lanes are bounded so that n^2 + k^2 stays finite.
inline spectral_value_t conductor_coefficient(const spectral_value_t& v)
{
    constexpr float largest = 1e15f;
    spectral_value_t r;
    for (int i = 0; i < lanes; ++i)
        r.lane[i] = v.lane[i] > 0.0f ? (v.lane[i] < largest ? v.lane[i] : largest) : 0.0f;
    return r;
}

} // namespace quorvel
