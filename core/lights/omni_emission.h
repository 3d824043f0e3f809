// OmniEmission: the directional emission that spreads a surface's light evenly over the whole sphere of
// directions, on both sides (1 / 4pi of the area emission in every direction). Every generic material
// has one until another is connected. Its light scattering function has one diffuse lobe per side.
#pragma once

#include "core/framework/core_object.h"
#include "core/lights/light_bsdf.h"

namespace quorvel {

class omni_bsdf_t final : public light_bsdf_t {
public:
    omni_bsdf_t(const surface_hit_t& hit, label_t light_label)
        : light_bsdf_t(hit, light_front_lobe | light_back_lobe, light_label)
    {
    }

    // 1 / 4pi on an admitted side (|cos wi| / 4pi adjoint), density 1 / 4pi; flags 9 on wo's side, else 10.
    spectral_value_t evaluate(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                              std::uint32_t& flags_out, label_t& label_out, float& pdf,
                              render_context_t& context) const override;
    // Uniform over the sphere whatever the mask's sides (it must admit one); the value is |cos|.
    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override;
    // The number of admitted sides.
    std::int32_t matches(std::uint32_t mask) const override
    {
        return admits(mask, light_front_lobe) + admits(mask, light_back_lobe);
    }
};

class omni_emission_imp_t final : public node_t<omni_emission_imp_t, i_surface_directional_emission_t,
                                                api::i_surface_directional_emission_t> {
public:
    static constexpr std::int32_t label_plug_index = 0;

    explicit omni_emission_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    bsdf_t* make_light_bsdf(const surface_hit_t& light_hit, render_context_t& context) const override
    {
        return make_in_context<omni_bsdf_t>(context, light_hit, label_);
    }
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;

    label_t label() const { return label_; }

private:
    label_t label_;
};

class omni_emission_t final : public node_object_t<omni_emission_imp_t> {
public:
    using omni_emission_imp_t = quorvel::omni_emission_imp_t;
    using core_object_t::core_object_t;
};

// A new OmniEmission without the class registry (the generic material's default).
bool make_omni_emission_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

} // namespace quorvel
