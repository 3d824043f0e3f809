// SumTexture: the sum of its sources, wavelength sample by wavelength sample; 0 without sources.
#pragma once

#include "core/textures/source_list_texture.h"

namespace quorvel {

class sum_imp_t final : public source_list_texture_t<sum_imp_t> {
public:
    // The starting total in the base class's evaluate methods, and so their result when no source
    // is connected.
    static constexpr float identity = 0.0f;

    using source_list_texture_t::source_list_texture_t;
    static const node_class_data_t& class_data();

    static void combine(spectral_value_t& total, const spectral_value_t& term) { total += term; }
    static void combine(float& total, float term) { total += term; }

    // The derivative of a sum is the sum of the derivatives, so the sources' gradients add up
    // component by component: (1, 2) and (3, -1) give (4, 1). Without sources the result is (0,
    // 0).
    gradient_t gradient(const surface_hit_t& hit, const render_context_t& context) const override
    {
        float du = 0.0f, dv = 0.0f;
        for (const i_surface_numeric_t* source : numerics_) {
            const gradient_t g = source->gradient(hit, context);
            du += g[0];
            dv += g[1];
        }
        return gradient_t{du, dv};
    }
};

class sum_t final : public node_object_t<sum_imp_t> {
public:
    using sum_imp_t = quorvel::sum_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
