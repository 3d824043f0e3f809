// The bidirectional factory: its twelve sample arrays, its two film layers and its instances, and the
// error bounds that keep joins and walks away from points too close to tell apart.
#include "core/integrators/bidirectional_factory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/integrators/path_trace_settings.h"
#include "core/samplers/sampler.h"

namespace quorvel {

// Prepares bidirectional tracing before any sample is walked: the factory holds its settings to
// range once, asks the sampler factory for arrays sized from them, and hands both on to each
// instance. An instance copies the settings and array indices as it is constructed, so
// request_sample_arrays must run before create_instance, or the copies keep their -1 defaults.
// Subpath storage is also sized then, with one more place than the longest length because vertices
// count from 0.
void subpath_t::reserve(std::int32_t max_length)
{
    const std::size_t places = static_cast<std::size_t>(max_length) + 1;
    vertices.resize(places);
    events.resize(places);
    labels.resize(places);
}

bidirectional_integrator_factory_t::bidirectional_integrator_factory_t(iface::i_unknown_t* controller,
                                                                       const bidirectional_settings_t& settings)
    : integrator_factory_base_t(controller), settings_(settings)
{
    // Everything sized later relies on these held lengths, so this comes first. Roulette starts
    // and epsilon are kept as given.
    settings_.max_eye_length = held_path_length(settings_.max_eye_length);
    settings_.max_light_length = held_path_length(settings_.max_light_length);
    settings_.max_combined_length = held_path_length(settings_.max_combined_length);
    settings_.light_samples = held_light_samples(settings_.light_samples);
    // Specular clamping may be zero, but the secondary one has a positive floor, which keeps the
    // bound each instance derives from it above zero.
    settings_.specular_clamping = held_clamp(settings_.specular_clamping, 0.0f, 1e10f);
    settings_.secondary_clamping = held_clamp(settings_.secondary_clamping, 1e-4f, 1e10f);
}

void bidirectional_integrator_factory_t::declare_film_layers(std::vector<film_layer_t>& layers)
{
    integrator_factory_base_t::declare_film_layers(layers);
    layers.push_back({"light", 0});
}

void bidirectional_integrator_factory_t::request_sample_arrays()
{
    i_sampler_factory_t* samplers = sampler_factory();
    if (!samplers)
        throw std::logic_error("integrator arrays requested before prepare");
    // One entry per vertex, including vertex 0: a maximum length of 8 asks for 9.
    const std::int32_t e = settings_.max_eye_length + 1;
    const std::int32_t l = settings_.max_light_length + 1;
    const std::int32_t n = settings_.light_samples;
    // the light side's numbers are drawn afresh by the per-thread sampler
    const std::int32_t light_side = request_redrawn;
    arrays_.eye_direction_2d = samplers->request_2d(e, 0);
    arrays_.eye_lobe_1d = samplers->request_1d(e, 0);
    arrays_.eye_roulette_1d = samplers->request_1d(e, 0);
    arrays_.eye_evaluation_1d = samplers->request_1d(e, 0);
    arrays_.light_start_2d = samplers->request_2d(1, light_side);
    arrays_.light_start_1d = samplers->request_1d(1, light_side);
    arrays_.light_direction_2d = samplers->request_2d(l, light_side);
    arrays_.light_lobe_1d = samplers->request_1d(l, light_side);
    arrays_.light_roulette_1d = samplers->request_1d(l, light_side);
    // Passes 0, unlike the five light arrays above: these numbers serve the joins rather than the
    // light walk.
    arrays_.light_evaluation_1d = samplers->request_1d(l, 0);
    arrays_.light_pick_2d = samplers->request_2d(n, 0);
    arrays_.light_pick_1d = samplers->request_1d(n, 0);
    // The inherited members get the same two indices, alongside the count reported by
    // light_sample_count.
    light_pick_array_2d_ = arrays_.light_pick_2d;
    light_pick_array_1d_ = arrays_.light_pick_1d;
}

i_integrator_instance_t* bidirectional_integrator_factory_t::create_instance()
{
    if (!automaton())
        throw std::logic_error("integrator instance made before prepare");
    return new bidirectional_integrator_instance_t(*this);
}

// The secondary bound scales with the held clamp: 1.0 gives 1e-4, and the lowest clamp, 1e-4,
// gives 1e-8.
bidirectional_integrator_instance_t::bidirectional_integrator_instance_t(
    const bidirectional_integrator_factory_t& factory)
    : integrator_instance_base_t(factory, 2),
      settings_(factory.settings()),
      arrays_(factory.arrays()),
      secondary_bound_(1e-4f * factory.settings().secondary_clamping),
      pixel_count_(factory.width() * factory.height()),
      shadows_blocked_(factory.shadows_blocked())
{
    // the subpaths live here rather than in the per-sample pool: a long one would not fit a pool block
    eye_.reserve(settings_.max_eye_length);
    light_.reserve(settings_.max_light_length);
}

} // namespace quorvel
