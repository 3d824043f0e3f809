// MetropolisSampler's class data, inputs and factory, and its registration.
#include "core/samplers/metropolis.h"

#include "core/samplers/metropolis_factory.h"

namespace quorvel {

const node_class_data_t& metropolis_imp_t::class_data()
{
    const metropolis_settings_t defaults;
    static const node_class_data_t data(describe_sampler(
        clsids::MetropolisSampler,
        "Sampler generating points using the Metropolis algorithm. This sampler is indicated for situations where "
        "most of the lighting comes from difficult to find paths, such as a small window or a door slit.",
        "https://en.wikipedia.org/wiki/Metropolis%E2%80%93Hastings_algorithm",
        {sampler_plug(samples_per_pixel_plug, "samples per pixel", iids::i_float_t,
                      float_t::default_source(defaults.samples_per_pixel), "Samples Per Pixel",
                      "Number of samples per pixels added in each iteration."),
         sampler_plug(large_step_probability_plug, "large step probability", iids::i_float_t,
                      float_t::default_source(defaults.large_step_probability), "Large Step Probability",
                      "Probability of choosing a completely new random sample or mutating the current one."),
         sampler_plug(max_rejects_plug, "max rejects", iids::i_int_t, int_t::default_source(defaults.max_rejects),
                      "Max Rejects", "Maximum times a new sample is rejected."),
         sampler_plug(mutation_range_plug, "mutation range", iids::i_float_t,
                      float_t::default_source(defaults.mutation_range), "Mutation Range",
                      "Pixel range of mutation.")}));
    return data;
}

void metropolis_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    case samples_per_pixel_plug:
        samples_per_pixel_ = source_as<i_float_t>(samples_per_pixel_plug);
        break;
    case large_step_probability_plug:
        large_step_probability_ = source_as<i_float_t>(large_step_probability_plug);
        break;
    case mutation_range_plug:
        mutation_range_ = source_as<i_float_t>(mutation_range_plug);
        break;
    case max_rejects_plug:
        max_rejects_ = source_as<i_int_t>(max_rejects_plug);
        break;
    default:
        break;
    }
}

iface::iptr<i_sampler_factory_t> metropolis_imp_t::create_factory()
{
    metropolis_settings_t settings;
    if (samples_per_pixel_)
        settings.samples_per_pixel = samples_per_pixel_->value();
    if (large_step_probability_)
        settings.large_step_probability = large_step_probability_->value();
    if (max_rejects_)
        settings.max_rejects = max_rejects_->value();
    if (mutation_range_)
        settings.mutation_range = mutation_range_->value();
    return make_sampler_factory<metropolis_factory_imp_t>(settings);
}

QUORVEL_NODE_CLASS(node_class_of<metropolis_t>());

} // namespace quorvel
