// CompositeEnvironment: up to four environments lighting the scene together. It forwards every render-time
// question to its sources: their powers add up, a path that escapes collects a record from each, a light
// sample comes from one source chosen uniformly among those with power, and a point of the environment
// sphere scatters with a mix of the sources' scattering functions.
#pragma once

#include <vector>

#include "core/framework/core_object.h"
#include "core/lights/environment.h"
#include "core/lights/light_bsdf.h"

namespace quorvel {

class composite_environment_imp_t final : public environment_node_t<composite_environment_imp_t> {
public:
    static constexpr std::int32_t sources_plug = 0;
    static constexpr std::size_t max_sources = 4;

    explicit composite_environment_imp_t(iface::i_unknown_t* controller) : environment_node_t(controller, true) {}
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    void on_update(update_context_t context) override;

    // Every source's records, in source order, each with its source's label; their densities include the
    // probability that a light sample chooses that source.
    void emission_at_hit(const surface_hit_t& from, const surface_hit_t& light_hit, float scale, float& weight_sum,
                         emission_record_t**& tail, render_context_t& context) const override;
    light_sample_t* prepare_light_sample(const float uv[2], float u3, std::int32_t element,
                                         render_context_t& context) const override;
    // One source chosen by the third number uniformly among those with power; its sample with the
    // densities times the choice's probability.
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t& receiver, surface_hit_t& light_hit,
                                    light_ray_t& ray, std::uint32_t& lobe_flags, label_t& label,
                                    float& emission_density, float& distance, const light_sample_t* sample,
                                    render_context_t& context) const override;
    float emission_position_pdf(const surface_hit_t&, render_context_t& context) const override
    {
        return environment_area_density(environment_sphere(context));
    }
    // The sources' densities of the point, each times the probability of choosing it.
    float direct_position_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                              render_context_t& context) const override;
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit, bsdf_t*& bsdf,
                                        float& area_density, render_context_t& context) const override;
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t& light_hit, bsdf_t*& bsdf,
                                      float& area_density, const float uv[2], std::int32_t element,
                                      render_context_t& context) const override;

    const std::vector<quorvel::i_environment_emission_t*>& sources() const { return sources_; }

private:
    // The scattering function of a point: the sources' at that point, weight 1 each.
    bsdf_t* make_mix(const surface_hit_t& light_hit, render_context_t& context) const;
    // Whether a light sample may choose the source (it has power), and 1 / the number of such sources.
    bool chosen_ever(std::size_t i) const { return lit_[i]; }

    std::vector<quorvel::i_environment_emission_t*> sources_;
    bool lit_[max_sources] = {};
    std::int32_t lit_count_ = 0;
};

class composite_environment_t final : public node_object_t<composite_environment_imp_t> {
public:
    using composite_environment_imp_t = quorvel::composite_environment_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
