// The direct shader: its own sampler and direct-lighting integrator, prepared once per set-up, and the
// standard worker loop over them. Its passes always run to their end.
#include "core/renderer/direct_shader.h"

#include <stdexcept>

#include <tbb/task_group.h>

#include "core/cameras/camera.h"
#include "core/cameras/film.h"
#include "core/renderer/float_control.h"
#include "core/renderer/worker_instances.h"
#include "core/integrators/direct_lighting_integrator.h"
#include "core/samplers/low_discrepancy.h"

namespace quorvel {

namespace {
constexpr std::int32_t sampler_tile = 16;
} // namespace

// The sampler factory is set up first because the integrator factory is prepared with a pointer to
// it. Only the sampler's factory is kept, while the integrator node stays referenced beside its
// own. If a step throws, the destructor body does not run and the members release what they
// already hold.
direct_shader_t::direct_shader_t(i_scene_t* scene, const emission_sampler_t* emission_sampler,
                                 i_camera_factory_t* camera_factory, i_film_t* film, i_filter_t* filter,
                                 i_2d_spectrum_t* background_image, i_2d_numeric_t* background_opacity,
                                 const sml::int2& size, const sml::int2& tile_size, float tile_sample_factor,
                                 const std::vector<lpe_rule_set_t>& rule_sets, std::size_t thread_slots)
    : shader_t(scene, camera_factory, film, filter, size, tile_size, tile_sample_factor),
      emission_sampler_(emission_sampler)
{
    iface::iptr<i_sampler_t> sampler;
    if (!low_discrepancy_t::create(nullptr, i_sampler_t::iid, sampler.slot()) || !sampler)
        throw std::runtime_error("the direct shader could not make its sampler");
    sampler_factory_ = sampler->create_factory();
    // the shader's sampler always works in 16 x 16 tiles, whatever the renderer's
    const sml::int2 image{{width_, height_}};
    sampler_factory_->setup(image, sml::int2{{sampler_tile, sampler_tile}}, scene, camera_factory);
    if (!make_direct_integrator_node(nullptr, i_integrator_t::iid, integrator_.slot()) || !integrator_)
        throw std::runtime_error("the direct shader could not make its integrator");
    integrator_factory_ = integrator_->create_factory();
    integrator_factory_->prepare(image, rule_sets, sampler_factory_.get(), camera_factory, scene, background_image,
                                 background_opacity, emission_sampler);
    pools_ = sys::make_thread_pools<memory_pool_t>(thread_slots);
}

// Releases in reverse order of construction, so the integrator factory goes before the sampler
// factory it was prepared with.
direct_shader_t::~direct_shader_t()
{
    pools_.clear();
    integrator_factory_ = nullptr;
    integrator_ = nullptr;
    sampler_factory_ = nullptr;
}

void direct_shader_t::run_pass(std::int32_t pass_index, float fraction, std::int32_t thread_count)
{
    pass_index_ = pass_index;
    pass_rays_->store(0);
    // The order matters: last pass's requests are dropped, the integrator files its own, and only
    // then is the sampler prepared, with this pass's requests in place.
    sampler_factory_->clear_requests();
    integrator_factory_->request_sample_arrays();
    sampler_factory_->prepare_pass(pass_index, fraction);
    integrator_factory_->begin_pass(pass_index);
    samples_so_far_ = sampler_factory_->total_samples();
    // every thread index has its pool
    const std::int32_t tasks = std::min<std::int64_t>(thread_count, static_cast<std::int64_t>(pools_.size()));
    tbb::task_group group;
    // With 8 threads asked for and 4 pools, 4 tasks run with indices 0 to 3, which keeps the pool
    // lookup in run_thread within range.
    for (std::int32_t i = 0; i < tasks; ++i)
        group.run([this, i] { run_thread(static_cast<std::uint64_t>(i)); });
    // The tasks use this object, so the pass may not return before they end; an exception thrown
    // in one is rethrown here.
    group.wait();
}

void direct_shader_t::run_thread(std::uint64_t thread_index)
{
    // The floating-point mode belongs to a thread, so each task sets it for the worker it lands
    // on.
    set_flush_to_zero();
    // each taken object goes back however the task ends
    worker_instances_t held(*sampler_factory_, *camera_factory_, *integrator_factory_);
    held.take();
    memory_pool_t& pool = *pools_[thread_index];
    pool.reset();
    render_context_t context(thread_index, scene_, nullptr, &pool, held.camera, held.sampler);
    float position[2];
    // A cut is looked for only between tiles: a tile once taken gets all its samples.
    while (!cut_requested() && held.sampler->next_tile())
        while (held.sampler->next_sample(position)) {
            // One context serves the whole task, so the weight is put back to 1 before each
            // sample.
            context.lane_weight = spectral_value_t(1.0f);
            context.pixel_sample = &held.sampler->sample;
            film_sample_list_t samples;
            held.integrator->trace_sample(samples, context);
            held.sampler->add_sample(*film_, &samples.head, context);
            // Comes after add_sample, which may still read what the trace placed in the pool;
            // resetting per sample keeps the memory from growing with the tile.
            pool.reset();
        }
    // Added once per task, so the pass's ray count is complete only after the wait in run_pass.
    pass_rays_->fetch_add(static_cast<std::int64_t>(context.ray_count));
}

} // namespace quorvel
