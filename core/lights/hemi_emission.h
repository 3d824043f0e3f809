// HemiEmission: the directional emission of a one-sided diffuse emitter: the same radiance (1 / pi of the
// area emission) in every direction of the hemisphere on the geometric normal's side, nothing behind.
#pragma once

#include "core/framework/core_object.h"
#include "core/lights/light_bsdf.h"

namespace quorvel {

class hemi_bsdf_t final : public light_bsdf_t {
public:
    hemi_bsdf_t(const surface_hit_t& hit, label_t light_label) : light_bsdf_t(hit, light_front_lobe, light_label) {}

    // 1 / pi in front (cos / pi adjoint), density cos / pi; flags 9 always.
    spectral_value_t evaluate(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                              std::uint32_t& flags_out, label_t& label_out, float& pdf,
                              render_context_t& context) const override;
    // The readings of a hit on the light and of a light sample, evaluated here directly rather than through
    // the base's second virtual call.
    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                          std::uint32_t& flags_out, label_t& label_out, float& pdf,
                          render_context_t& context) const override;
    spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                  std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                  render_context_t& context) const override;
    // Cosine-distributed about Ng; the value is 1.
    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override;
    std::int32_t matches(std::uint32_t mask) const override { return admits(mask, light_front_lobe); }
};

class hemi_emission_imp_t final : public node_t<hemi_emission_imp_t, i_surface_directional_emission_t,
                                                api::i_surface_directional_emission_t> {
public:
    static constexpr std::int32_t label_plug_index = 0;

    explicit hemi_emission_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    bsdf_t* make_light_bsdf(const surface_hit_t& light_hit, render_context_t& context) const override
    {
        return make_in_context<hemi_bsdf_t>(context, light_hit, label_);
    }
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;

    label_t label() const { return label_; }

private:
    label_t label_;
};

class hemi_emission_t final : public node_object_t<hemi_emission_imp_t> {
public:
    using hemi_emission_imp_t = quorvel::hemi_emission_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
