// BidirectionalIntegrator's class data, inputs and factory, and its registration.
#include "core/integrators/bidirectional_integrator.h"

#include "core/integrators/path_trace_settings.h"

namespace quorvel {

// Declares the node's four inputs, keeps a typed pointer to the source of each and turns their
// values into the settings of a new factory. An update of a plug refreshes one cached pointer,
// found by the plug's index. The values themselves are read only when settings() runs, so a
// factory keeps the numbers its inputs held when create_factory() was called. Creation by class id
// goes through the class registry, which the registration near the end fills.
const node_class_data_t& bidirectional_integrator_imp_t::class_data()
{
    static const node_class_data_t data(describe_integrator(
        clsids::BidirectionalIntegrator,
        "Implements the Bidirectional Path Tracing (BDPT) unbiased integration algorithm. It can efficiently render "
        "caustics and is very well suited to situations with mostly indirect illumination, such as interior "
        "renderings.",
        {"https://en.wikipedia.org/wiki/Path_tracing#Bidirectional_path_tracing",
         "https://en.wikipedia.org/wiki/Monte_Carlo_integration"},
        {integrator_plug(max_path_length_plug, "max path length", iids::i_int_t, int_t::default_source(12),
                         "Max Path Length", "Maximum length of path considered."),
         integrator_plug(light_samples_plug, "num light samples", iids::i_int_t, int_t::default_source(1),
                         "Num Light samples", "Number of direct lighting samples at each hit point."),
         integrator_plug(specular_clamping_plug, "specular clamping", iids::i_float_t, float_t::default_source(1.0f),
                         "Specular Clamping", "Clamping of light coming from paths hitting only specular surfaces."),
         integrator_plug(secondary_clamping_plug, "secondary clamping", iids::i_float_t,
                         float_t::default_source(1.0f), "Secondary Clamping",
                         "Clamping of light coming from paths with length greater than one.")}));
    return data;
}

void bidirectional_integrator_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug,
                                                    api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    // settings() reads through this pointer later without holding a reference, so each update has
    // to fetch it again for the plug that changed.
    case max_path_length_plug: max_path_length_ = source_as<i_int_t>(max_path_length_plug); break;
    case light_samples_plug: light_samples_ = source_as<i_int_t>(light_samples_plug); break;
    case specular_clamping_plug: specular_clamping_ = source_as<i_float_t>(specular_clamping_plug); break;
    case secondary_clamping_plug: secondary_clamping_ = source_as<i_float_t>(secondary_clamping_plug); break;
    default: break;
    }
}

bidirectional_settings_t bidirectional_integrator_imp_t::settings() const
{
    bidirectional_settings_t settings;
    if (max_path_length_) {
        // One input bounds all three lengths: the default source of 12 gives an eye, a light and a
        // combined length of 12.
        const std::int32_t length = held_path_length(max_path_length_->value());
        settings.max_eye_length = length;
        settings.max_light_length = length;
        settings.max_combined_length = length;
    }
    if (light_samples_)
        settings.light_samples = held_light_samples(light_samples_->value());
    if (specular_clamping_)
        settings.specular_clamping = held_clamp(specular_clamping_->value(), 0.0f, 1e10f);
    // The floor here is 1e-4, not the 0 that the specular clamp may reach, so an input of 0 still
    // leaves a small positive clamp.
    if (secondary_clamping_)
        settings.secondary_clamping = held_clamp(secondary_clamping_->value(), 1e-4f, 1e10f);
    return settings;
}

iface::iptr<i_integrator_factory_t> bidirectional_integrator_imp_t::create_factory()
{
    return make_integrator_factory<bidirectional_integrator_factory_t>(settings());
}

QUORVEL_NODE_CLASS(node_class_of<bidirectional_integrator_t>());

bool make_bidirectional_integrator_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid,
                                        void* out)
{
    // An outer object that aggregates the node needs the node's own i_unknown_t to control it, so
    // a request for another interface is refused before anything is made.
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    return node_classes().at(clsids::BidirectionalIntegrator).create(outer, nullptr, iid, out);
}

} // namespace quorvel
