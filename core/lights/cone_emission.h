// ConeEmission: the spot light. Emission leaves inside a cone about the geometric normal, at full
// strength (1 / 2pi) up to the falloff start and fading as the fourth power of the distance to the rim
// beyond it; the density is uniform over the cone's solid angle.
#pragma once

#include "core/framework/core_object.h"
#include "core/lights/light_bsdf.h"
#include "core/values/float.h"

namespace quorvel {

// The cone as its scattering functions read it, fixed at the node's update.
struct cone_shape_t {
    float angle = 0.0f;        // the half-angle of the cone, radians
    float cos_angle = 1.0f;
    float cos_falloff = 1.0f;  // the cosine of the falloff start
    float density = 0.0f;      // 1 / the cone's solid angle; 0 for a cone of no size, which emits nothing

    // From the plug values in degrees: a negative angle acts as its magnitude, NaN and infinity as 0, and
    // angles beyond 180 degrees as 180.
    static cone_shape_t from_degrees(float cone_degrees, float falloff_degrees);
    // The directional factor for a direction at cosine c to the axis (inside the cone, c >= cos_angle).
    float factor(float c) const;
};

class cone_bsdf_t final : public light_bsdf_t {
public:
    cone_bsdf_t(const surface_hit_t& hit, const cone_shape_t& shape, label_t light_label)
        : light_bsdf_t(hit, light_front_lobe, light_label), shape_(shape)
    {
    }

    spectral_value_t evaluate(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                              std::uint32_t& flags_out, label_t& label_out, float& pdf,
                              render_context_t& context) const override;
    // Uniform over the cone's solid angle; the falloff enters the value only.
    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override;
    std::int32_t matches(std::uint32_t mask) const override { return admits(mask, light_front_lobe); }

private:
    cone_shape_t shape_;
};

class cone_emission_imp_t final : public node_t<cone_emission_imp_t, i_surface_directional_emission_t,
                                                api::i_surface_directional_emission_t> {
public:
    enum plug_index_t : std::int32_t { cone_angle_plug, falloff_start_plug, label_plug_index };

    explicit cone_emission_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    bsdf_t* make_light_bsdf(const surface_hit_t& light_hit, render_context_t& context) const override
    {
        return make_in_context<cone_bsdf_t>(context, light_hit, shape_, label_);
    }
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    void on_update(update_context_t context) override;

    const cone_shape_t& shape() const { return shape_; }
    label_t label() const { return label_; }

private:
    i_float_t* cone_angle_ = nullptr;
    i_float_t* falloff_start_ = nullptr;
    label_t label_;
    cone_shape_t shape_ = cone_shape_t::from_degrees(30.0f, 25.0f);
};

class cone_emission_t final : public node_object_t<cone_emission_imp_t> {
public:
    using cone_emission_imp_t = quorvel::cone_emission_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
