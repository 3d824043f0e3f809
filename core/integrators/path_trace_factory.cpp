// The path tracer's factory: its six sample arrays and its instances.
#include "core/integrators/path_trace_factory.h"

#include <stdexcept>

#include "core/samplers/sampler.h"
#include "core/scattering/material.h"

namespace quorvel {

// Holds the path length and light sample count to their permitted ranges, turns them into sampler
// array requests, and hands out instances. An instance copies the settings and array indices when
// it is built, so request_sample_arrays has to run before create_instance, or the copy still holds
// -1.
path_trace_integrator_factory_t::path_trace_integrator_factory_t(iface::i_unknown_t* controller,
                                                                 const path_trace_settings_t& settings)
    : integrator_factory_base_t(controller), settings_(settings)
{
    settings_.max_path_length = held_path_length(settings_.max_path_length);
    settings_.light_samples = held_light_samples(settings_.light_samples);
}

void path_trace_integrator_factory_t::request_sample_arrays()
{
    i_sampler_factory_t* samplers = sampler_factory();
    if (!samplers)
        throw std::logic_error("integrator arrays requested before prepare");
    const std::int32_t m = settings_.max_path_length;
    const std::int32_t n = settings_.light_samples;
    arrays_.light_pick_2d = samplers->request_2d(n, 0);
    arrays_.light_pick_1d = samplers->request_1d(n, 0);
    // With m = 12, vertices 1 to 11 read elements 0 to 10 of these two arrays, while roulette and
    // media below need all 12 elements.
    arrays_.direction_2d = samplers->request_2d(m - 1, 0);
    arrays_.lobe_1d = samplers->request_1d(m - 1, 0);
    arrays_.roulette_1d = samplers->request_1d(m, 0);
    arrays_.medium_1d = samplers->request_1d(m, 0);
    // The inherited light-pick members must name the same arrays as arrays_, so they are set after
    // the requests.
    light_pick_array_2d_ = arrays_.light_pick_2d;
    light_pick_array_1d_ = arrays_.light_pick_1d;
}

i_integrator_instance_t* path_trace_integrator_factory_t::create_instance()
{
    if (!automaton())
        throw std::logic_error("integrator instance made before prepare");
    return new path_trace_integrator_instance_t(*this);
}

// Scales the clamps once per instance: a specular clamping of 1 becomes 0.01, a secondary clamping
// of 1 becomes 1e-4.
path_trace_integrator_instance_t::path_trace_integrator_instance_t(const path_trace_integrator_factory_t& factory)
    : integrator_instance_base_t(factory, 1),
      settings_(factory.settings()),
      arrays_(factory.arrays()),
      specular_threshold_(0.01f * factory.settings().specular_clamping),
      secondary_threshold_(1e-4f * factory.settings().secondary_clamping),
      shadows_blocked_(factory.shadows_blocked())
{
}

} // namespace quorvel
