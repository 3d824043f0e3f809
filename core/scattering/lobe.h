// What the scattering wrappers share with their lobes: the lobe results, the head every lobe starts with,
// the local shading frame, and the lane arithmetic that lobes do on whole spectral values.
#pragma once

#include <cmath>
#include <cstdint>

#include <immintrin.h>
#include <xmmintrin.h>

#include "core/framework/wavelength_math.h"
#include "core/framework/wavelengths.h"
#include "core/framework/vector.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/label.h"
#include "core/scene/hit.h"
#include "object_model/sml.h"

namespace quorvel {

// The hardware reciprocal estimate r of x refined by one Newton step, r (2 - r x): where a division
// sits on the hot path and a relative error near 1e-7 does no harm.
inline float approx_reciprocal(float x)
{
    const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
    return r * (2.0f - r * x);
}

template <int N>
basic_spectral_value_t<N> approx_reciprocal(const basic_spectral_value_t<N>& x)
{
    basic_spectral_value_t<N> result;
#if defined(__AVX__)
    // whole 256-bit halves where the build has them: two 128-bit stores read back as one 256-bit value
    // cannot be forwarded and stall the next operation
    if constexpr (N % 8 == 0) {
        for (int i = 0; i < N; i += 8) {
            const __m256 v = _mm256_loadu_ps(&x.lane[i]);
            const __m256 r = _mm256_rcp_ps(v);
            _mm256_storeu_ps(&result.lane[i], _mm256_mul_ps(r, _mm256_sub_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(r, v))));
        }
        return result;
    }
#endif
    for (int i = 0; i < N; i += 4) {
        const __m128 v = _mm_load_ps(&x.lane[i]);
        const __m128 r = _mm_rcp_ps(v);
        _mm_store_ps(&result.lane[i], _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(r, v))));
    }
    return result;
}

// e^x in every lane as lane_exp gives it (arguments limited to [-87, 88], NaN taking 88), on whole vectors
// of the build: the AVX build has no 256-bit integer arithmetic, so 2^n is made by converting the float
// (n + 127) 2^23, whose integer is the bit pattern of 2^n.
inline spectral_value_t lane_exp(const spectral_value_t& v)
{
    spectral_value_t result;
#if defined(__AVX__)
    if constexpr (lanes % 8 == 0) {
        for (int i = 0; i < lanes; i += 8) {
            __m256 x = _mm256_min_ps(_mm256_load_ps(&v.lane[i]), _mm256_set1_ps(88.0f));
            x = _mm256_max_ps(x, _mm256_set1_ps(-87.0f));
            __m256 n = _mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f));
            n = _mm256_sub_ps(_mm256_add_ps(n, _mm256_set1_ps(12582912.0f)), _mm256_set1_ps(12582912.0f));
            __m256 r = _mm256_sub_ps(x, _mm256_mul_ps(n, _mm256_set1_ps(0.693359375f)));
            r = _mm256_sub_ps(r, _mm256_mul_ps(n, _mm256_set1_ps(-2.12194440E-4f)));
            const __m256 z = _mm256_mul_ps(r, r);
            __m256 p = _mm256_set1_ps(1.9875691500E-4f);
            p = _mm256_add_ps(_mm256_mul_ps(p, r), _mm256_set1_ps(1.3981999507E-3f));
            p = _mm256_add_ps(_mm256_mul_ps(p, r), _mm256_set1_ps(8.3334519073E-3f));
            p = _mm256_add_ps(_mm256_mul_ps(p, r), _mm256_set1_ps(4.1665795894E-2f));
            p = _mm256_add_ps(_mm256_mul_ps(p, r), _mm256_set1_ps(1.6666665459E-1f));
            p = _mm256_add_ps(_mm256_mul_ps(p, r), _mm256_set1_ps(5.0000001201E-1f));
            const __m256 y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(p, z), r), _mm256_set1_ps(1.0f));
            const __m256 scale = _mm256_castsi256_ps(
                _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_add_ps(n, _mm256_set1_ps(127.0f)), _mm256_set1_ps(8388608.0f))));
            _mm256_store_ps(&result.lane[i], _mm256_mul_ps(y, scale));
        }
        return result;
    }
#endif
    for (int i = 0; i < lanes; ++i)
        result.lane[i] = lane_exp(v.lane[i]);
    return result;
}

// Lane-wise helpers; NaN lanes follow the comparison (max(NaN, 0) is 0, min(NaN, 1) is NaN).
inline spectral_value_t lane_max(const spectral_value_t& a, float b)
{
    spectral_value_t r;
    for (int i = 0; i < lanes; ++i)
        r.lane[i] = a.lane[i] > b ? a.lane[i] : b;
    return r;
}
inline spectral_value_t lane_min(const spectral_value_t& a, float b)
{
    spectral_value_t r;
    for (int i = 0; i < lanes; ++i)
        r.lane[i] = a.lane[i] < b ? a.lane[i] : b;
    return r;
}
// Clamps to [low, high] that say where a NaN ends. The `nan_high` forms bound above first, min(v, high)
// then max(., low), so a NaN ends at `high`; the `nan_low` forms bound below first, so it ends at `low`.
// (std::min and std::max return their first argument when the comparison fails, which gives the
// opposite of each.)
inline float clamp_nan_high(float v, float low, float high)
{
    const float upper = v < high ? v : high;
    return upper > low ? upper : low;
}
inline float clamp_nan_low(float v, float low, float high)
{
    const float lower = v > low ? v : low;
    return lower < high ? lower : high;
}
inline spectral_value_t lane_clamp_nan_high(const spectral_value_t& v, float low, float high)
{
    spectral_value_t r;
    for (int i = 0; i < lanes; ++i)
        r.lane[i] = clamp_nan_high(v.lane[i], low, high);
    return r;
}
inline spectral_value_t lane_clamp_nan_low(const spectral_value_t& v, float low, float high)
{
    spectral_value_t r;
    for (int i = 0; i < lanes; ++i)
        r.lane[i] = clamp_nan_low(v.lane[i], low, high);
    return r;
}

// Directions in the shading frame: x along S, y along T, z along Ns.
struct shading_frame_t {
    vector4_t S, T, Ns;

    vector4_t to_local(const vector4_t& w) const { return vector4_t{dot3(w, S), dot3(w, T), dot3(w, Ns), 0.0f}; }
    // Not renormalised.
    vector4_t to_world(const vector4_t& l) const { return apply_to_direction(S, T, Ns, l); }
};

// A lobe's evaluation of a pair: its value (f times the lobe's cosine) and the density of the second
// direction given the first.
struct lobe_value_t {
    spectral_value_t value;
    float pdf = 0.0f;
};

// A lobe's sample: the local direction, its density, the weight (value over density) and, for the forms
// with reverse, the weight and density of the pair traversed the other way.
struct lobe_sample_t {
    spectral_value_t weight;
    spectral_value_t reverse_weight;
    vector4_t direction{0.0f, 0.0f, 0.0f, 0.0f};
    float pdf = 0.0f;
    float reverse_pdf = 0.0f;
};

// Every lobe begins with its flags and label; the wrappers read these, never the lobe's own parameters.
struct lobe_head_t {
    std::uint32_t flags = 0;
    label_t label;
};

// The six lobe functions the wrappers call, made from a lobe's two forms:
//     lobe_value_t eval_form<adjoint>(lo, li, context) const;
//     lobe_sample_t sample_form<adjoint, reverse>(lo, u2, context) const;
template <class Lobe>
struct lobe_functions_t {
    lobe_value_t eval(const vector4_t& lo, const vector4_t& li, render_context_t& context) const
    {
        return self().template eval_form<false>(lo, li, context);
    }
    lobe_value_t eval_adjoint(const vector4_t& lo, const vector4_t& li, render_context_t& context) const
    {
        return self().template eval_form<true>(lo, li, context);
    }
    lobe_sample_t sample(const vector4_t& lo, const sml::float2& u2, render_context_t& context) const
    {
        return self().template sample_form<false, false>(lo, u2, context);
    }
    lobe_sample_t sample_adjoint(const vector4_t& lo, const sml::float2& u2, render_context_t& context) const
    {
        return self().template sample_form<true, false>(lo, u2, context);
    }
    lobe_sample_t sample_bidir(const vector4_t& lo, const sml::float2& u2, render_context_t& context) const
    {
        return self().template sample_form<false, true>(lo, u2, context);
    }
    lobe_sample_t sample_adjoint_bidir(const vector4_t& lo, const sml::float2& u2, render_context_t& context) const
    {
        return self().template sample_form<true, true>(lo, u2, context);
    }

private:
    const Lobe& self() const { return static_cast<const Lobe&>(*this); }
};

// A scattering function made in the context's pool; null when the pool yields no memory.
template <class Bsdf, class... Args>
Bsdf* make_bsdf(render_context_t& context, Args&&... args)
{
    if (!context.memory_pool)
        return nullptr;
    return make_in_pool<Bsdf>(*context.memory_pool, std::forward<Args>(args)...);
}

// The frame of a surface scattering function, taken from its hit.
inline void copy_frame(bsdf_t& bsdf, const surface_hit_t& hit)
{
    bsdf.Ng = hit.Ng;
    bsdf.Ns = hit.Ns;
    bsdf.S = hit.S;
    bsdf.T = hit.T;
}

} // namespace quorvel
