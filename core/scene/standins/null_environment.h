// Stand-in for the null environment until the lights are built: the scene's default environment, which
// emits nothing. As an instance it is an environment (flags 4, not emissive) whose fill points a hit at
// its own record; its emission operations answer "no light" and make no light scattering function (the
// real one makes a zero one, and draws light points on the environment sphere). Registered under the
// real class's id, whose stored body (the node body alone) it already writes and reads.
#pragma once

#include <vector>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/lights/emission.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel::standins {

class null_environment_imp_t final
    : public node_t<null_environment_imp_t, i_instance_t, quorvel::i_environment_emission_t, api::i_environment_emission_t> {
public:
    explicit null_environment_imp_t(iface::i_unknown_t* controller);
    static const node_class_data_t& class_data();

    // i_emission_t answers with the environment emission's pointer.
    void* find_interface(const iface::guid_t& iid) noexcept;

    // i_instance_t
    bool is_point() const override { return false; }
    bool is_emissive() const override { return false; }
    bool is_environment() const override { return true; }
    std::uint32_t flags() const override { return record_.flags; }
    const affine_matrix_t* transform() const override { return &identity_affine_matrix; }
    // Only the hit's record and instance: the scene computes the rest.
    void fill_hit(const ray_t&, surface_hit_t& hit, const render_context_t&) const override;
    bool near_edge(const ray_t&, const surface_hit_t&, float) const override { return false; }

    // i_emission_t: no light anywhere.
    const std::vector<light_element_t>& light_elements() const override { return no_elements_; }
    void emission_at_hit(const surface_hit_t&, const surface_hit_t&, float, float&, emission_record_t**& tail,
                         render_context_t&) const override
    {
        *tail = nullptr;
    }
    light_sample_t* prepare_light_sample(const float*, float, std::int32_t, render_context_t&) const override
    {
        return nullptr;
    }
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t&, surface_hit_t&, light_ray_t& ray,
                                    std::uint32_t& lobe_flags, label_t& label, float& emission_density,
                                    float& distance, const light_sample_t*, render_context_t&) const override;
    float emission_position_pdf(const surface_hit_t&, render_context_t&) const override { return 0.0f; }
    float direct_position_pdf(const surface_hit_t&, const surface_hit_t&, render_context_t&) const override
    {
        return 0.0f;
    }
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t&, bsdf_t*& bsdf,
                                        float& area_density, render_context_t&) const override;
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t&, bsdf_t*& bsdf, float& area_density,
                                      const float*, std::int32_t, render_context_t&) const override;

    const shading_record_t& record() const { return record_; }

private:
    shading_record_t record_;
    std::vector<light_element_t> no_elements_;
};

class null_environment_t final : public node_object_t<null_environment_imp_t> {
public:
    using null_environment_imp_t = standins::null_environment_imp_t;
    using core_object_t::core_object_t;
};

// A new null environment, made without the class registry (the default of a scene's "environment" plug).
bool make_null_environment_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

} // namespace quorvel::standins
