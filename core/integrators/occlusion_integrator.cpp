// OcclusionIntegrator's class data, inputs, factory and kernel, and its registration.
#include "core/integrators/occlusion_integrator.h"

#include <algorithm>
#include <stdexcept>

#include "core/cameras/camera.h"
#include "core/integrators/film_samples.h"
#include "core/samplers/sampler.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

// Renders ambient occlusion: inputs read from the node's plugs become a settings value, which is
// copied into a factory and from there into each instance. The factory reserves one 2D sample
// array, and every instance reads its directions from that array by the stored index, so the
// request has to come before instances are made. For each camera sample, an instance traces one
// camera ray, then shadow rays around the first surface hit, and appends one film sample whether
// or not anything was hit.
const node_class_data_t& occlusion_integrator_imp_t::class_data()
{
    static const node_class_data_t data(describe_integrator(
        clsids::OcclusionIntegrator,
        "This integrator renders Ambient Occlusion (AO), meaning how much each point on the surfaces is occluded "
        "by the surrounding objects.",
        {"https://en.wikipedia.org/wiki/Ambient_occlusion", "https://en.wikipedia.org/wiki/Monte_Carlo_integration"},
        {integrator_plug(0, "max distance", iids::i_float_t, float_t::default_source(10.0f), "Max Distance",
                         "Maximum distance considered for occlusion."),
         integrator_plug(1, "num occlusion samples", iids::i_int_t, int_t::default_source(16), "Num Occlusion Samples",
                         "Number of occlusion samples computed for each surface point."),
         integrator_plug(2, "epsilon", iids::i_float_t, float_t::default_source(128.0f), "Epsilon",
                         "Intersection threshold.")}));
    return data;
}

void occlusion_integrator_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug,
                                                api::i_node1_t::update_context_t)
{
    // The case numbers must match the plug numbers given in class_data. The pointers kept here are
    // raw, and settings() tests each for null before reading it.
    switch (plug->index()) {
    case 0: max_distance_ = source_as<i_float_t>(0); break;
    case 1: samples_ = source_as<i_int_t>(1); break;
    case 2: epsilon_ = source_as<i_float_t>(2); break;
    default: break;
    }
}

occlusion_settings_t occlusion_integrator_imp_t::settings() const
{
    // An input with no source keeps the struct's default, so a missing sample count gives 1, not
    // the plug's 16.
    occlusion_settings_t settings;
    if (max_distance_)
        settings.max_distance = max_distance_->value();
    // the count sizes a per-sample array: held to what one pool block can carry
    if (samples_)
        settings.samples = std::min(std::max(samples_->value(), 1), 4096);
    // The plug's default of 128 times 2^-23 gives 2^-16.
    if (epsilon_)
        settings.epsilon = epsilon_->value() * epsilon_plug_unit;
    return settings;
}

iface::iptr<i_integrator_factory_t> occlusion_integrator_imp_t::create_factory()
{
    // The factory holds its own copy of the settings, so later plug changes reach only factories
    // created afterwards.
    return make_integrator_factory<occlusion_integrator_factory_t>(settings());
}

QUORVEL_NODE_CLASS(node_class_of<occlusion_integrator_t>());

occlusion_integrator_factory_t::occlusion_integrator_factory_t(iface::i_unknown_t* controller,
                                                               const occlusion_settings_t& settings)
    : integrator_factory_base_t(controller), settings_(settings)
{
}

void occlusion_integrator_factory_t::request_sample_arrays()
{
    if (!sampler_factory())
        throw std::logic_error("integrator arrays requested before prepare");
    // The count requested here is the same one that bounds the loop in trace_sample, which keeps
    // its index inside the array.
    directions_2d_ = sampler_factory()->request_2d(settings_.samples, 0);
}

i_integrator_instance_t* occlusion_integrator_factory_t::create_instance()
{
    if (!automaton())
        throw std::logic_error("integrator instance made before prepare");
    return new occlusion_integrator_instance_t(*this);
}

// Copies the array index by value, so request_sample_arrays must already have replaced the initial
// -1. With 16 samples each open ray weighs 0.0625.
occlusion_integrator_instance_t::occlusion_integrator_instance_t(const occlusion_integrator_factory_t& factory)
    : integrator_instance_base_t(factory, 1),
      settings_(factory.settings()),
      inverse_samples_(factory.settings().samples > 0 ? 1.0f / static_cast<float>(factory.settings().samples) : 0.0f),
      directions_2d_(factory.directions_2d()),
      output_(factory.beauty_output())
{
}

void occlusion_integrator_instance_t::trace_sample(film_sample_list_t& samples, render_context_t& context)
{
    if (!context.sampler || !context.camera_instance || !context.scene)
        throw std::logic_error("a camera sample traced without its sampler, camera or scene");
    const camera_sample_t& sample = context.sampler->sample;
    const sml::float2 film{{sample.film_x * inverse_width(), sample.film_y * inverse_height()}};
    const sml::float2 lens{{sample.lens_u, sample.lens_v}};
    ray_t camera_ray;
    context.camera_instance->generate_ray(film, lens, &camera_ray);

    spectral_value_t visible;
    surface_hit_t hit;
    reset_hit(hit);
    context.scene->intersect(camera_ray, hit, context);
    ++context.ray_count;
    path_accumulator_t& acc = accumulator();
    acc.clear_set(0);
    // Saves the state so that pop_state can undo the camera move below; it also resets the discard
    // flag. Each push needs its pop, or the next sample starts from the wrong state.
    acc.push_state();
    acc.move(lpe_camera, lpe_none, lpe_symbol_t());
    if (hit.shading && (hit.shading->flags & shading_record_t::environment_flag)) {
        // the open sky: no light, and no coverage for the alpha outputs
        add_background_event(acc, true, spectral_value_t(1.0f), context);
    } else if (hit.shading) {
        const spectral_value_t white = rgb_to_spectrum_basis2(context, 1.0f, 1.0f, 1.0f);
        // The normal is turned against the camera ray, so a surface seen from behind, such as a
        // sphere from inside, is sampled on the visible side.
        vector4_t n = hit.Ns;
        if (dot3(n, camera_ray.direction) >= 0.0f)
            n = -n;
        // One of the two cross products vanishes when the normal lies along its axis, so the
        // longer is normalized. For n = (1, 0, 0), c1 is zero and c2 = (0, 0, -1) becomes t.
        const vector4_t c1 = cross(vector4_t{1.0f, 0.0f, 0.0f, 0.0f}, n);
        const vector4_t c2 = cross(vector4_t{0.0f, 1.0f, 0.0f, 0.0f}, n);
        const vector4_t t = normalize(static_cast<double>(length_squared3(c1)) > static_cast<double>(length_squared3(c2)) ? c1 : c2);
        const vector4_t b = normalize(cross(n, t));
        const sml::float2* directions = sample.arrays_2d[static_cast<std::size_t>(directions_2d_)];
        for (std::int32_t i = 0; i < settings_.samples; ++i) {
            ++context.ray_count;
            const float phi = 6.2831855f * directions[i][0];
            // The second coordinate is the squared cosine to the normal: 0.25 gives z = 0.5 and r
            // = 0.866, a unit direction. This density is proportional to the cosine, so open rays
            // all weigh the same.
            const float r = std::sqrt(std::max(0.0f, 1.0f - directions[i][1]));
            const float z = std::sqrt(std::max(0.0f, directions[i][1]));
            const vector4_t d = t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * z;
            const ray_t ray = make_ray(hit.P, d, hit.epsilon_scale * settings_.epsilon, settings_.max_distance);
            // With 4 samples, 3 unblocked rays sum to 0.75 of white.
            if (!context.scene->occluded(ray))
                visible += white * inverse_samples_;
        }
    }
    acc.pop_state();
    // The occlusion value goes straight to the beauty output's index, not through the automaton's
    // matching.
    dropped_values +=
        append_light_film_sample(visible, output_, acc, 0, sample.film_x, sample.film_y, 1.0f, samples, context);
}

} // namespace quorvel
