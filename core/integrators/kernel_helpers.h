// Small lane tests and ray steps that every integrator kernel shares.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstddef>

#include "core/framework/float_math.h"
#include "core/framework/ray.h"
#include "core/framework/wavelength_value.h"
#include "core/integrators/lpe_symbol.h"
#include "core/scattering/bsdf.h"
#include "core/scene/hit.h"

namespace quorvel {

struct i_instance_t;

// The offset factor of every secondary ray: 2^-16 of the point's epsilon scale.
constexpr float ray_offset = 1.52587890625e-05f;

// True when no lane carries light; a NaN lane counts as zero.
inline bool all_lanes_zero(const spectral_value_t& value)
{
    for (int i = 0; i < spectral_value_t::size; ++i)
        if (value[i] > 0.0f || value[i] < 0.0f)
            return false;
    return true;
}

// True when every lane is a finite number: x - x is 0 for those and NaN for infinities and NaN, which one
// vector comparison sees in all lanes at once.
inline bool all_lanes_finite(const spectral_value_t& value)
{
#if defined(__AVX__)
    static_assert(spectral_value_t::size == 8, "one AVX vector per value");
    const __m256 v = _mm256_load_ps(value.lane);
    const __m256 d = _mm256_sub_ps(v, v);
    return _mm256_movemask_ps(_mm256_cmp_ps(d, d, _CMP_EQ_OQ)) == 0xFF;
#else
    static_assert(spectral_value_t::size == 4, "one SSE vector per value");
    const __m128 v = _mm_load_ps(value.lane);
    const __m128 d = _mm_sub_ps(v, v);
    return _mm_movemask_ps(_mm_cmpeq_ps(d, d)) == 0xF;
#endif
}

inline float largest_lane(const spectral_value_t& value)
{
    float largest = value[0];
    for (int i = 1; i < spectral_value_t::size; ++i)
        largest = max_number(largest, value[i]);
    return largest;
}

// `x` held to [low, high]; NaN gives `low`.
inline float held_to(float x, float low, float high)
{
    return x >= low ? (x <= high ? x : high) : low;
}

// The scattering type of a sampled lobe: singular, straight, glossy or diffuse.
inline lpe_symbol_t lpe_scattering_of(std::uint32_t flags)
{
    const lpe_symbols_t& s = lpe_symbols();
    return flags & lobe_flags::singular ? s.singular
           : flags & lobe_flags::straight ? s.straight
           : flags & lobe_flags::glossy   ? s.glossy
                                          : s.diffuse;
}

// The light-path event of a sampled lobe by its standard number: reflection, transmission, or a volume
// event for neither; then its scattering type likewise.
inline lpe_number_t lpe_event_number(std::uint32_t flags)
{
    return flags & lobe_flags::reflection ? lpe_reflect : flags & lobe_flags::transmission ? lpe_transmit : lpe_volume;
}

inline lpe_number_t lpe_scattering_number(std::uint32_t flags)
{
    return flags & lobe_flags::singular ? lpe_singular
           : flags & lobe_flags::straight ? lpe_straight
           : flags & lobe_flags::glossy   ? lpe_glossy
                                          : lpe_diffuse;
}

// The face group a hit's material table gives it; null when it has none.
inline const face_group_t* face_group_of(const surface_hit_t& hit)
{
    return hit.shading ? hit.shading->face_group(hit.face_group) : nullptr;
}

struct i_medium_t;
struct i_scene_t;
// True for no medium and for a vacuum: light crosses either unchanged, and a ray in one meets no event.
bool is_vacuum(const i_medium_t* medium);
// False when every medium of the scene, its own and its surfaces', is a vacuum (or none): light then
// passes every medium unchanged and kernels may leave the medium stack alone. True when a medium changes
// light, or when an instance's media cannot be read.
bool scene_has_media(const i_scene_t& scene);
// True when every face group of every surface of the scene is known to pass no light straight through
// (`may_pass_straight`): any geometry a shadow ray meets then blocks it. False when a surface's material
// may, or when an instance's materials cannot be read.
bool scene_blocks_shadows(const i_scene_t& scene);

// A world ray segment carried into the space of the instance whose medium it crosses (distances stay
// world distances); unchanged without an instance.
ray_t medium_space_ray(const ray_t& world, const i_instance_t* instance);

} // namespace quorvel
