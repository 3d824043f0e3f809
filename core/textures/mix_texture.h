// MixTexture: source 0 + amount x (source 1 - source 0), at every wavelength sample and for the scalar;
// the amount may itself be a texture and is not clamped, so it extrapolates outside [0, 1].
#pragma once

#include "core/framework/wavelengths.h"
#include "core/scene/hit.h"
#include "core/textures/texture_node.h"

namespace quorvel {

// Blends two source textures by a scalar weight read from a third, for spectra, for plain numbers
// and for surface derivatives. All evaluations read the weight through the numeric interface, so
// one number applies to every wavelength. They go through the borrowed pointers at the end of the
// class without testing them, so those must be set before the first evaluation. Nothing is cached
// between calls: both sources are evaluated even when the weight is 0 or 1.
class lerp_imp_t final
    : public texture_node_t<lerp_imp_t,
                            node_t<lerp_imp_t, i_surface_spectrum_t, i_surface_numeric_t, api::i_texture_t>> {
public:
    enum plug_index_t : std::int32_t { source_0_plug, source_1_plug, amount_plug };

    using texture_node_t::texture_node_t;
    static const node_class_data_t& class_data();

    spectral_value_t evaluate_illuminant(const surface_hit_t& hit, const render_context_t& context) const override
    {
        const float a = amount_numeric_->evaluate(hit, context);
        const spectral_value_t s0 = source0_spectrum_->evaluate_illuminant(hit, context);
        // Source 0 appears twice in the formula, so it is kept in s0 and evaluated once. At one
        // wavelength, 0.2 and 0.6 with amount 1.5 give 0.2 + 0.4 x 1.5 = 0.8, beyond source 1.
        return s0 + (source1_spectrum_->evaluate_illuminant(hit, context) - s0) * a;
    }
    spectral_value_t evaluate_reflectance(const surface_hit_t& hit, const render_context_t& context) const override
    {
        const float a = amount_numeric_->evaluate(hit, context);
        const spectral_value_t s0 = source0_spectrum_->evaluate_reflectance(hit, context);
        return s0 + (source1_spectrum_->evaluate_reflectance(hit, context) - s0) * a;
    }
    float evaluate(const surface_hit_t& hit, const render_context_t& context) const override
    {
        const float a = amount_numeric_->evaluate(hit, context);
        const float x0 = source0_numeric_->evaluate(hit, context);
        return x0 + a * (source1_numeric_->evaluate(hit, context) - x0);
    }
    gradient_t gradient(const surface_hit_t& hit, const render_context_t& context) const override
    {
        const float a = amount_numeric_->evaluate(hit, context);
        const float x0 = source0_numeric_->evaluate(hit, context);
        const float x1 = source1_numeric_->evaluate(hit, context);
        const gradient_t g0 = source0_numeric_->gradient(hit, context);
        const gradient_t g1 = source1_numeric_->gradient(hit, context);
        const gradient_t ga = amount_numeric_->gradient(hit, context);
        // The last term carries the amount's own variation and vanishes when the amount is
        // constant. With x0 = 2, x1 = 6, a = 0.25 and u-derivatives 1, 3 and 0.5, du is 1 + 0.25 x
        // 2 + 4 x 0.5 = 3.5.
        return gradient_t{g0[0] + a * (g1[0] - g0[0]) + (x1 - x0) * ga[0],
                          g0[1] + a * (g1[1] - g0[1]) + (x1 - x0) * ga[1]};
    }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;

private:
    // Each source is held through two interfaces: spectrum for the colour evaluations, numeric for
    // the scalar and its gradient.
    i_surface_spectrum_t* source0_spectrum_ = nullptr;
    i_surface_spectrum_t* source1_spectrum_ = nullptr;
    i_surface_numeric_t* source0_numeric_ = nullptr;
    i_surface_numeric_t* source1_numeric_ = nullptr;
    i_surface_numeric_t* amount_numeric_ = nullptr;
};

class lerp_t final : public node_object_t<lerp_imp_t> {
public:
    using lerp_imp_t = quorvel::lerp_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
