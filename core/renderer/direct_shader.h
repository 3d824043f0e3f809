// The direct shader of render mode 5: a DirectLightingIntegrator with its creation settings, fed by a
// LowDiscrepancySampler of its own, renders into the renderer's film and every output's rules.
#pragma once

#include <memory>
#include <vector>

#include "core/framework/wavelengths.h"
#include "core/integrators/integrator.h"
#include "core/renderer/shader.h"
#include "core/samplers/sampler.h"

namespace quorvel {

class emission_sampler_t;
struct i_2d_spectrum_t;
struct i_2d_numeric_t;

class direct_shader_t final : public shader_t {
public:
    // Prepares its integrator factory with the renderer's outputs; `thread_slots` pools, one per thread index.
    direct_shader_t(i_scene_t* scene, const emission_sampler_t* emission_sampler, i_camera_factory_t* camera_factory,
                    i_film_t* film, i_filter_t* filter, i_2d_spectrum_t* background_image,
                    i_2d_numeric_t* background_opacity, const sml::int2& size, const sml::int2& tile_size,
                    float tile_sample_factor, const std::vector<lpe_rule_set_t>& rule_sets, std::size_t thread_slots);
    ~direct_shader_t() override;

    void run_pass(std::int32_t pass_index, float fraction, std::int32_t thread_count) override;

    i_integrator_factory_t* integrator_factory() const { return integrator_factory_.get(); }
    i_sampler_factory_t* sampler_factory() const { return sampler_factory_.get(); }
    const std::vector<std::shared_ptr<memory_pool_t>>& memory_pools() const { return pools_; }

protected:
    void run_thread(std::uint64_t thread_index) override;

private:
    const emission_sampler_t* emission_sampler_;
    iface::iptr<i_sampler_factory_t> sampler_factory_;
    iface::iptr<i_integrator_t> integrator_;
    iface::iptr<i_integrator_factory_t> integrator_factory_;
    std::vector<std::shared_ptr<memory_pool_t>> pools_;
};

} // namespace quorvel
