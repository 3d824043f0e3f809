// PathTraceIntegrator's class data, inputs and factory, and its registration.
#include "core/integrators/path_trace_integrator.h"

#include "core/integrators/path_trace_factory.h"

namespace quorvel {

// Describes the path tracer node and carries its inputs into a render factory. Each plug update
// stores a typed pointer to the plug's source, settings() reads the values behind those pointers,
// and create_factory passes the result on. A value therefore takes effect only after its plug has
// been updated, and a factory keeps the values it was built with.
const node_class_data_t& path_trace_integrator_imp_t::class_data()
{
    // Built on the first call and shared by later ones. The plug constants used here are the ones
    // on_plug_update switches on, so a new plug needs an entry in both places as well as a pointer
    // that settings() reads.
    static const node_class_data_t data(describe_integrator(
        api::clsids::PathTraceIntegrator,
        "Implements the Path Tracing integration algorithm. This is the fastest unbiased integration algorithm "
        "available to render a wide range of global illumination effects, end it's expecially well suited for "
        "exterior renderings. However, it can't render caustics efficently, and it's not well suited for scenes "
        "with mostly indirect illumination. For those, Bidirectional Path Tracing is a better choice.",
        {"https://en.wikipedia.org/wiki/Path_tracing", "https://en.wikipedia.org/wiki/Monte_Carlo_integration"},
        {integrator_plug(max_path_length_plug, "max path length", iids::i_int_t, int_t::default_source(12),
                         "Max Path Length", "Maximum length of path considered."),
         integrator_plug(light_samples_plug, "num light samples", iids::i_int_t, int_t::default_source(4),
                         "Num Light Samples", "Number of direct lighting samples at each hit point."),
         integrator_plug(caustics_plug, "caustics", iids::i_bool_t, bool_t::default_source(true), "Caustics",
                         "Renders contribution of caustics paths."),
         integrator_plug(specular_clamping_plug, "specular clamping", iids::i_float_t, float_t::default_source(1.0f),
                         "Specular Clamping", "Clamping of light coming from paths hitting only specular surfaces."),
         integrator_plug(secondary_clamping_plug, "secondary clamping", iids::i_float_t,
                         float_t::default_source(1.0f), "Secondary Clamping",
                         "Clamping of light coming from paths with length greater than one.")}));
    return data;
}

void path_trace_integrator_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug,
                                                 api::i_node1_t::update_context_t)
{
    // Only the source of the updated plug is fetched again; the other pointers stay as they were.
    switch (plug->index()) {
    case max_path_length_plug: max_path_length_ = source_as<i_int_t>(max_path_length_plug); break;
    case light_samples_plug: light_samples_ = source_as<i_int_t>(light_samples_plug); break;
    case caustics_plug: caustics_ = source_as<i_bool_t>(caustics_plug); break;
    case specular_clamping_plug: specular_clamping_ = source_as<i_float_t>(specular_clamping_plug); break;
    case secondary_clamping_plug: secondary_clamping_ = source_as<i_float_t>(secondary_clamping_plug); break;
    default: break;
    }
}

path_trace_settings_t path_trace_integrator_imp_t::settings() const
{
    // An input whose pointer is null keeps the default that path_trace_settings_t gives it.
    path_trace_settings_t settings;
    if (max_path_length_)
        settings.max_path_length = held_path_length(max_path_length_->value());
    if (light_samples_)
        settings.light_samples = held_light_samples(light_samples_->value());
    if (caustics_)
        settings.caustics = caustics_->value();
    // The two clamps have different lower bounds: specular clamping may be 0, which cuts that
    // light to nothing, while secondary clamping stops at 1e-4.
    if (specular_clamping_)
        settings.specular_clamping = held_clamp(specular_clamping_->value(), 0.0f, 1e10f);
    if (secondary_clamping_)
        settings.secondary_clamping = held_clamp(secondary_clamping_->value(), 1e-4f, 1e10f);
    return settings;
}

iface::iptr<i_integrator_factory_t> path_trace_integrator_imp_t::create_factory()
{
    // settings() returns a fresh copy, so later changes to the inputs need a new factory to be
    // seen.
    return make_integrator_factory<path_trace_integrator_factory_t>(settings());
}

QUORVEL_NODE_CLASS(node_class_of<path_trace_integrator_t>());

} // namespace quorvel
