// SunEnvironment: the sun alone, from infinity, inside a small cone about the sun direction, with the
// spectral radiance of the daylight model's sun for a turbidity times a scale spectrum. There is no sky.
#pragma once

#include "core/framework/core_object.h"
#include "core/lights/environment.h"
#include "core/lights/light_bsdf.h"
#include "core/lights/sun_sky.h"
#include "core/values/evaluation.h"
#include "core/values/float.h"

namespace quorvel {

class sun_environment_imp_t;

// The scattering function of a point of the environment sphere: the sun's radiance / pi toward the
// scene, one glossy lobe (flags 17) with the cone's density.
using sun_bsdf_t = drawn_direction_bsdf_t<sun_environment_imp_t, lobe_flags::reflection | lobe_flags::glossy>;

class sun_environment_imp_t final : public environment_node_t<sun_environment_imp_t>, public sun_sky_t {
public:
    enum plug_index_t : std::int32_t { scale_plug, sun_direction_plug_index, turbidity_plug_index, cone_plug,
                                       transform_plug, label_plug_index };

    explicit sun_environment_imp_t(iface::i_unknown_t* controller) : environment_node_t(controller, true) {}
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    // The sun's spectrum and the light power sin(alpha) 2 pi^2 Y.
    void on_update(update_context_t context) override;

    // The sun's radiance arriving from a local direction: inside the cone, else 0.
    spectral_value_t radiance(const vector4_t& local, const render_context_t& context) const;
    // 1 / the cone's solid angle for a local direction inside it (its rim included), else 0.
    float cone_pdf(const vector4_t& local) const;
    // A local direction uniform over the cone, with the cone's density.
    vector4_t draw_direction(float u0, float u1) const;
    float cone_density() const { return cone_density_; }
    // The same, as the environment sphere's scattering function asks: false when the cone has no density.
    float direction_pdf(const vector4_t& local) const { return cone_pdf(local); }
    bool draw_direction(float u0, float u1, vector4_t& local, float& pdf) const
    {
        local = draw_direction(u0, u1);
        pdf = cone_density_;
        return pdf > 0.0f;
    }

    void emission_at_hit(const surface_hit_t& from, const surface_hit_t& light_hit, float scale, float& weight_sum,
                         emission_record_t**& tail, render_context_t& context) const override;
    light_sample_t* prepare_light_sample(const float uv[2], float u3, std::int32_t element,
                                         render_context_t& context) const override;
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t& receiver, surface_hit_t& light_hit,
                                    light_ray_t& ray, std::uint32_t& lobe_flags, label_t& label,
                                    float& emission_density, float& distance, const light_sample_t* sample,
                                    render_context_t& context) const override;
    float emission_position_pdf(const surface_hit_t&, render_context_t& context) const override
    {
        return environment_area_density(environment_sphere(context));
    }
    float direct_position_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                              render_context_t& context) const override;
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit, bsdf_t*& bsdf,
                                        float& area_density, render_context_t& context) const override;
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t& light_hit, bsdf_t*& bsdf,
                                      float& area_density, const float uv[2], std::int32_t element,
                                      render_context_t& context) const override;

    const environment_transform_t& orientation() const { return transform_; }
    label_t label() const { return label_; }

private:
    i_spectrum_t* scale_ = nullptr;
    i_pspectrum_t* scale_quadrature_ = nullptr;
    i_float3_t* direction_ = nullptr;
    i_float_t* turbidity_ = nullptr;
    i_float_t* cone_angle_ = nullptr;
    environment_transform_t transform_;
    label_t label_;
    float cone_density_ = 0.0f;
    // 1 - cos(alpha), from the half angle's sine so that small cones keep their bits
    float one_minus_cos_ = 0.0f;
};

class sun_environment_t final : public node_object_t<sun_environment_imp_t> {
public:
    using sun_environment_imp_t = quorvel::sun_environment_imp_t;
    using core_object_t::core_object_t;
};

// The density of a cone of half-angle alpha, 1 / (4 pi sin^2(alpha / 2)); 0 for no cone.
float cone_solid_angle_density(float alpha);
// A unit direction uniform over the cone about the unit axis d, with 1 - cos(alpha) given.
vector4_t draw_in_cone(const vector4_t& d, float one_minus_cos, float u0, float u1);

} // namespace quorvel
