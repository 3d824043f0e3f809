// MultiplyTexture: the product of its sources, wavelength sample by wavelength sample; 1 without sources.
#pragma once

#include "core/textures/source_list_texture.h"

namespace quorvel {

class multiply_imp_t final : public source_list_texture_t<multiply_imp_t> {
public:
    static constexpr float identity = 1.0f;

    using source_list_texture_t::source_list_texture_t;
    static const node_class_data_t& class_data();

    static void combine(spectral_value_t& total, const spectral_value_t& term) { total *= term; }
    static void combine(float& total, float term) { total *= term; }

    // The product rule in logarithmic form: P x sum(g / x). A factor of exactly 0 adds nothing to the
    // sum, and makes P 0.
    gradient_t gradient(const surface_hit_t& hit, const render_context_t& context) const override
    {
        float product = 1.0f, du = 0.0f, dv = 0.0f;
        for (const i_surface_numeric_t* source : numerics_) {
            const float x = source->evaluate(hit, context);
            const gradient_t g = source->gradient(hit, context);
            product *= x;
            if (x != 0.0f) {
                du += g[0] / x;
                dv += g[1] / x;
            }
        }
        return gradient_t{product * du, product * dv};
    }
};

class multiply_t final : public node_object_t<multiply_imp_t> {
public:
    using multiply_imp_t = quorvel::multiply_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
