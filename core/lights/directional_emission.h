// DirectionalEmission: the directional emission shaped by a texture laid over the sphere of directions
// about the light point (a photometric profile as an image, an environment map). The light leaves both
// sides; directions are drawn by the texture's own importance sampling.
#pragma once

#include "core/framework/core_object.h"
#include "core/lights/light_bsdf.h"
#include "core/values/evaluation.h"

namespace quorvel {

// Texture coordinates of a unit direction d in the light's shading frame (x = d.S, y = d.T, z = d.Ns):
// v = 1 - acos(-z) / pi (0 along Ns, 1 opposite), u = atan2(-y, -x) / 2pi in [0, 1). False for a
// direction that is not a number.
bool direction_to_uv(const vector4_t& d, const vector4_t& S, const vector4_t& T, const vector4_t& Ns, float& u,
                     float& v);
// The inverse: theta' = pi (1 - v), phi = 2 pi u, d = -(sin theta' cos phi) S - (sin theta' sin phi) T -
// cos theta' Ns.
vector4_t uv_to_direction(float u, float v, const vector4_t& S, const vector4_t& T, const vector4_t& Ns);

class directional_bsdf_t final : public light_bsdf_t {
public:
    directional_bsdf_t(const surface_hit_t& hit, const i_2d_spectrum_t* texture, const i_y_samplable_2d_t* sampling,
                       label_t light_label)
        : light_bsdf_t(hit, light_front_lobe | light_back_lobe, light_label), texture_(texture), sampling_(sampling)
    {
    }

    // The texture at the direction's (u, v) on an admitted side (times |cos| adjoint); the density is the
    // texture's density over (u, v) carried to solid angle, p / (2 pi^2 sin theta').
    spectral_value_t evaluate(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                              std::uint32_t& flags_out, label_t& label_out, float& pdf,
                              render_context_t& context) const override;
    // (u, v) from the texture's sampling, its density carried to solid angle the same way.
    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override;
    std::int32_t matches(std::uint32_t mask) const override
    {
        return admits(mask, light_front_lobe) + admits(mask, light_back_lobe);
    }

private:
    const i_2d_spectrum_t* texture_;
    const i_y_samplable_2d_t* sampling_;
};

class directional_emission_imp_t final
    : public node_t<directional_emission_imp_t, i_surface_directional_emission_t,
                    api::i_surface_directional_emission_t> {
public:
    enum plug_index_t : std::int32_t { scale_plug, label_plug_index };

    explicit directional_emission_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    // Null before the first update, when the texture is not known yet.
    bsdf_t* make_light_bsdf(const surface_hit_t& light_hit, render_context_t& context) const override
    {
        if (!texture_ || !sampling_)
            return nullptr;
        return make_in_context<directional_bsdf_t>(context, light_hit, texture_, sampling_, label_);
    }
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;

    label_t label() const { return label_; }

private:
    i_2d_spectrum_t* texture_ = nullptr;
    i_y_samplable_2d_t* sampling_ = nullptr;
    label_t label_;
};

class directional_emission_t final : public node_object_t<directional_emission_imp_t> {
public:
    using directional_emission_imp_t = quorvel::directional_emission_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
