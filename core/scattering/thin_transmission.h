// Straight transmission through a thin slice of dielectric: what the Fresnel term does not reflect,
// attenuated along the path through the slice, without bending or shifting the ray.
#pragma once

#include <cmath>

#include "core/scattering/lobe.h"
#include "core/scattering/smooth_transmission.h"

namespace quorvel {

template <class Fresnel>
struct thin_transmission : lobe_head_t, lobe_functions_t<thin_transmission<Fresnel>> {
    static constexpr std::uint32_t default_flags = lobe_flags::transmission | lobe_flags::straight;

    // ln of the transmittance through a thickness of 1, so that any path length costs one exponential
    spectral_value_t log_transmittance;
    Fresnel fresnel;
    float thickness = 0.0f;

    // A (1 - F) for the outside cosine c. At c = 0 (a shading normal tilted against the geometric one) the
    // path through the slice is endless and the Fresnel term reflects everything: nothing passes.
    spectral_value_t value_at(float c, render_context_t& context) const
    {
        if (!(c > 0.0f))
            return spectral_value_t(0.0f);
        const float e_h = fresnel.eta.lane[collapse_to_primary_lane(fresnel.eta, context)];
        const float t = std::sqrt(std::fmax(0.0f, 1.0f - e_h * e_h * std::fmax(0.0f, 1.0f - c * c)));
        const float length = thickness * approx_reciprocal(c);
#if defined(__AVX__)
        // whole 256-bit vectors: spectral temporaries copied in 128-bit halves and read back as one value
        // stall every operation of the lane form
        if constexpr (lanes % 8 == 0) {
            spectral_value_t passed, exponent;
            const __m256 vc = _mm256_set1_ps(c), vt = _mm256_set1_ps(t), one = _mm256_set1_ps(1.0f);
            const auto reciprocal = [](__m256 x) {
                const __m256 r = _mm256_rcp_ps(x);
                return _mm256_mul_ps(r, _mm256_sub_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(r, x)));
            };
            for (int i = 0; i < lanes; i += 8) {
                const __m256 eta = _mm256_load_ps(&fresnel.eta.lane[i]);
                const __m256 e_c = _mm256_mul_ps(eta, vc), e_t = _mm256_mul_ps(eta, vt);
                const __m256 r1 = _mm256_mul_ps(_mm256_sub_ps(e_c, vt), reciprocal(_mm256_add_ps(e_c, vt)));
                const __m256 r2 = _mm256_mul_ps(_mm256_sub_ps(vc, e_t), reciprocal(_mm256_add_ps(vc, e_t)));
                const __m256 sum = _mm256_add_ps(_mm256_mul_ps(r1, r1), _mm256_mul_ps(r2, r2));
                _mm256_store_ps(&passed.lane[i], _mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(0.5f), sum)));
                // an endless path through a clear slice (inf * 0, NaN) keeps everything
                const __m256 x = _mm256_mul_ps(_mm256_set1_ps(length), _mm256_load_ps(&log_transmittance.lane[i]));
                _mm256_store_ps(&exponent.lane[i], _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q)));
            }
            const spectral_value_t attenuation = lane_exp(exponent);
            for (int i = 0; i < lanes; i += 8)
                _mm256_store_ps(&passed.lane[i],
                                _mm256_mul_ps(_mm256_load_ps(&attenuation.lane[i]), _mm256_load_ps(&passed.lane[i])));
            return passed;
        }
#endif
        const spectral_value_t e_c = fresnel.eta * c, e_t = fresnel.eta * t;
        const spectral_value_t r1 = (e_c - spectral_value_t(t)) * approx_reciprocal(e_c + spectral_value_t(t));
        const spectral_value_t r2 = (spectral_value_t(c) - e_t) * approx_reciprocal(spectral_value_t(c) + e_t);
        const spectral_value_t passed = spectral_value_t(1.0f) - 0.5f * (r1 * r1 + r2 * r2);
        // an endless path through a clear slice (inf * 0) keeps everything; the exponential is bounded to
        // normal floats
        spectral_value_t exponent;
        for (int i = 0; i < lanes; ++i) {
            const float x = length * log_transmittance.lane[i];
            exponent.lane[i] = select_lane(x == x, x, 0.0f);
        }
        return lane_exp(exponent) * passed;
    }

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& lo, const vector4_t& li, render_context_t& context) const
    {
        lobe_value_t v;
        if (dot3(lo, li) <= -1.0f + bsdf_epsilon) {
            v.value = value_at(std::fabs(adjoint ? li.z : lo.z), context);
            v.pdf = 1.0f;
        }
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2&, render_context_t& context) const
    {
        lobe_sample_t s;
        s.direction = -lo;
        s.pdf = 1.0f;
        s.weight = value_at(std::fabs(lo.z), context);
        if (reverse) {
            s.reverse_weight = s.weight;
            s.reverse_pdf = 1.0f;
        }
        return s;
    }
};

} // namespace quorvel
