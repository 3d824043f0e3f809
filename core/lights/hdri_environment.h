// HDRIEnvironment: light from infinity given by a latitude-longitude map (normally an image texture) on
// its "environment" plug, turned by its "transform". Direct lighting draws directions from the map's own
// importance table; light paths start at uniform points of the environment sphere.
#pragma once

#include "core/framework/core_object.h"
#include "core/lights/environment.h"
#include "core/lights/light_bsdf.h"
#include "core/values/evaluation.h"

namespace quorvel {

class hdri_environment_imp_t;

// The scattering function of a point of the environment sphere: L(-wi) / pi toward the scene.
class hdri_environment_bsdf_t final : public light_bsdf_t {
public:
    hdri_environment_bsdf_t(const surface_hit_t& hit, const hdri_environment_imp_t* environment, label_t light_label)
        : light_bsdf_t(hit, light_front_lobe, light_label), environment_(environment)
    {
    }

    // In front of the point: density cos / pi, value L(-wi) / pi (L(-wi) cos / pi adjoint).
    spectral_value_t evaluate(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                              std::uint32_t& flags_out, label_t& label_out, float& pdf,
                              render_context_t& context) const override;
    // Cosine-distributed in the point's shading frame; the value is L(-direction).
    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override;
    std::int32_t matches(std::uint32_t mask) const override { return admits(mask, light_front_lobe); }

private:
    const hdri_environment_imp_t* environment_;
};

class hdri_environment_imp_t final : public environment_node_t<hdri_environment_imp_t> {
public:
    enum plug_index_t : std::int32_t { environment_plug, transform_plug, label_plug_index };

    explicit hdri_environment_imp_t(iface::i_unknown_t* controller) : environment_node_t(controller, true) {}
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    void on_update(update_context_t context) override { set_power(1.0f); }

    // Map coordinates of a world direction toward the environment: u = 0 toward the map frame's -x, 0.25
    // toward -z; v = 1 at its zenith (+y), 0 at the nadir. False for a direction that is not a number.
    bool map_coordinates(const vector4_t& world, float& u, float& v, float& sin_theta) const;
    // The world direction of map coordinates, with sin(theta).
    vector4_t map_direction(float u, float v, float& sin_theta) const;
    // The radiance arriving from a world direction; 0 before the first update.
    spectral_value_t radiance(const vector4_t& world, const render_context_t& context) const;
    // The map's density over (u, v) carried to solid angle; 0 at the poles.
    float direction_pdf(const vector4_t& world) const;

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

    label_t label() const { return label_; }
    const environment_transform_t& orientation() const { return transform_; }

private:
    i_latlong_spectrum_t* map_ = nullptr;
    i_y_samplable_latlong_t* sampling_ = nullptr;
    environment_transform_t transform_;
    label_t label_;
};

class hdri_environment_t final : public node_object_t<hdri_environment_imp_t> {
public:
    using hdri_environment_imp_t = quorvel::hdri_environment_imp_t;
    using core_object_t::core_object_t;
};

// A new HDRIEnvironment without the class registry (the material preview's environment).
bool make_hdri_environment_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

} // namespace quorvel
