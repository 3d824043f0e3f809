// NullEnvironment: the environment that emits nothing, the default of every scene's "environment" plug.
// It stays the scene's last instance (rays that miss everything end on it) but never an emitter; every
// emission operation answers "no light", and its light scattering function is zero everywhere.
#pragma once

#include "core/framework/core_object.h"
#include "core/lights/environment.h"
#include "core/scattering/bsdf.h"

namespace quorvel {

// The zero forms of the scattering-function operations: each writes value 0 and its density 0 and leaves
// every other output as the caller put it.
class null_bsdf_t final : public bsdf_t {
public:
    explicit null_bsdf_t(const surface_hit_t& hit)
    {
        Ng = hit.Ng;
        Ns = hit.Ns;
        S = hit.S;
        T = hit.T;
    }

    spectral_value_t eval(const vector4_t&, const vector4_t&, float, std::uint32_t, std::uint32_t&, label_t&,
                          float& pdf, render_context_t&) const override
    {
        return zero(pdf);
    }
    spectral_value_t eval_pdf(const vector4_t&, const vector4_t&, std::uint32_t, float& pdf,
                              render_context_t&) const override
    {
        return zero(pdf);
    }
    void eval_lobes(const vector4_t&, const vector4_t&, std::uint32_t, float, float&, lobe_record_t**& tail,
                    render_context_t&) const override
    {
        *tail = nullptr;
    }
    spectral_value_t eval_adjoint(const vector4_t&, const vector4_t&, float, std::uint32_t, std::uint32_t&, label_t&,
                                  float& pdf, render_context_t&) const override
    {
        return zero(pdf);
    }
    spectral_value_t eval_adjoint_pdf(const vector4_t&, const vector4_t&, std::uint32_t, float& pdf,
                                      render_context_t&) const override
    {
        return zero(pdf);
    }
    spectral_value_t sample_bidir(const vector4_t&, bsdf_sample_t& sample, const sml::float2&, float, std::uint32_t,
                                  std::uint32_t&, label_t&, spectral_value_t&, float&,
                                  render_context_t&) const override
    {
        return zero(sample.pdf);
    }
    spectral_value_t sample(const vector4_t&, bsdf_sample_t& sample, const sml::float2&, float, std::uint32_t,
                            std::uint32_t&, label_t&, render_context_t&) const override
    {
        return zero(sample.pdf);
    }
    spectral_value_t sample_adjoint_bidir(const vector4_t&, bsdf_sample_t& sample, const sml::float2&, float,
                                          std::uint32_t, std::uint32_t&, label_t&, spectral_value_t&, float&,
                                          render_context_t&) const override
    {
        return zero(sample.pdf);
    }
    spectral_value_t sample_adjoint(const vector4_t&, bsdf_sample_t& sample, const sml::float2&, float,
                                    std::uint32_t, std::uint32_t&, label_t&, render_context_t&) const override
    {
        return zero(sample.pdf);
    }
    std::int32_t matches(std::uint32_t) const override { return 0; }

private:
    static spectral_value_t zero(float& pdf)
    {
        pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
};

class null_environment_imp_t final : public environment_node_t<null_environment_imp_t> {
public:
    explicit null_environment_imp_t(iface::i_unknown_t* controller) : environment_node_t(controller, false) {}
    static const node_class_data_t& class_data();

    void emission_at_hit(const surface_hit_t&, const surface_hit_t&, float, float&, emission_record_t**& tail,
                         render_context_t&) const override
    {
        *tail = nullptr;
    }
    light_sample_t* prepare_light_sample(const float*, float, std::int32_t, render_context_t&) const override
    {
        return nullptr;
    }
    // Value, both densities and the distance 0, no flags and the empty label; the ray's direction and the
    // light hit are not written.
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t&, surface_hit_t&, light_ray_t& ray,
                                    std::uint32_t& lobe_flags, label_t& label, float& emission_density,
                                    float& distance, const light_sample_t*, render_context_t&) const override;
    float emission_position_pdf(const surface_hit_t&, render_context_t&) const override { return 0.0f; }
    float direct_position_pdf(const surface_hit_t&, const surface_hit_t&, render_context_t&) const override
    {
        return 0.0f;
    }
    // A zero scattering function on the hit's frame, value and density 0.
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit, bsdf_t*& bsdf,
                                        float& area_density, render_context_t& context) const override;
    // A point drawn uniformly on the environment sphere, carrying nothing.
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t& light_hit, bsdf_t*& bsdf,
                                      float& area_density, const float uv[2], std::int32_t element,
                                      render_context_t& context) const override;
};

class null_environment_t final : public node_object_t<null_environment_imp_t> {
public:
    using null_environment_imp_t = quorvel::null_environment_imp_t;
    using core_object_t::core_object_t;
};

// A new NullEnvironment without the class registry (the scene's default environment).
bool make_null_environment_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

} // namespace quorvel
