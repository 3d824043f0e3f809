// The deprecated bidirectional nodes, their inputs and registration, and the factory of their kernel.
#include "core/integrators/bidirectional_integrator_deprecated.h"

#include <algorithm>
#include <stdexcept>

#include "core/integrators/occlusion_integrator.h"
#include "core/integrators/path_trace_settings.h"
#include "core/samplers/sampler.h"

namespace quorvel {

namespace {

// Plugs without editor information: the classes are never offered for creation.
plug_declaration_t bare_plug(std::int32_t index, std::string name, const iface::guid_t& accepted,
                             std::function<iface::iptr<api::i_node1_t>()> default_source)
{
    return plug_declaration_t{index, std::move(name), {accepted}, false, std::move(default_source), {}};
}

const iface::guid_set& listed_interfaces()
{
    static const iface::guid_set interfaces{api::iids::i_node1_t, api::iids::i_integrator_t, iids::i_integrator_t,
                                            iface::i_serializable_t::iid};
    return interfaces;
}

// A length as the deprecated nodes read it: values below `least` become `least - 1`.
std::int32_t read_length(std::int32_t value, std::int32_t least)
{
    return value >= least ? value : least - 1;
}

} // namespace

// Settles the lengths after the nodes have read them. The eye length has its own bounds because 0
// is valid there: the eye subpath then holds just its first vertex. A light or combined length of
// 0 becomes 1 instead. For example, lengths of -3, 0 and 5000 come out as 0, 1 and 1024.
bidirectional1_settings_t held_settings(bidirectional1_settings_t settings)
{
    settings.max_eye_length = std::min(std::max(settings.max_eye_length, 0), max_path_length_limit);
    settings.max_light_length = held_path_length(settings.max_light_length);
    settings.max_combined_length = held_path_length(settings.max_combined_length);
    return settings;
}

const node_class_data_t& bidirectional_integrator10_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::BidirectionalIntegrator_Deprecated,
        node_class_info(clsids::BidirectionalIntegrator_Deprecated, listed_interfaces()),
        {},
        {},
        {bare_plug(0, "max eye length", iids::i_int_t, int_t::default_source(8)),
         bare_plug(1, "max light length", iids::i_int_t, int_t::default_source(8)),
         bare_plug(2, "max combined length", iids::i_int_t, int_t::default_source(12)),
         bare_plug(3, "use direct lighting", iids::i_bool_t, bool_t::default_source(true)),
         bare_plug(4, "epsilon", iids::i_float_t, float_t::default_source(128.0f))}});
    return data;
}

// The literal indices are those given to bare_plug in class_data(), and the two lists have to
// change together: a plug moved in one alone would feed its source to the wrong setting.
void bidirectional_integrator10_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug,
                                                      api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    case 0: max_eye_length_ = source_as<i_int_t>(0); break;
    case 1: max_light_length_ = source_as<i_int_t>(1); break;
    case 2: max_combined_length_ = source_as<i_int_t>(2); break;
    case 3: use_direct_lighting_ = source_as<i_bool_t>(3); break;
    case 4: epsilon_ = source_as<i_float_t>(4); break;
    default: break;
    }
}

bidirectional1_settings_t bidirectional_integrator10_imp_t::settings() const
{
    // An input that is not yet cached leaves the struct's initial value, which can differ from the
    // plug's default source: the combined length is 8 until its plug is read and 12 with the
    // default source.
    bidirectional1_settings_t settings;
    if (max_eye_length_)
        settings.max_eye_length = read_length(max_eye_length_->value(), 1);
    if (max_light_length_)
        settings.max_light_length = read_length(max_light_length_->value(), 1);
    // The least value is 2 here, not 1, so an input of 1, 0 or -5 reads as 1, while the eye and
    // light lengths read anything below 1 as 0.
    if (max_combined_length_)
        settings.max_combined_length = read_length(max_combined_length_->value(), 2);
    if (use_direct_lighting_)
        settings.use_direct_lighting = use_direct_lighting_->value();
    // The plug counts in units of epsilon_plug_unit, whereas the struct's initial epsilon is
    // already in the kernel's scale and is not multiplied.
    if (epsilon_)
        settings.epsilon = epsilon_->value() * epsilon_plug_unit;
    return settings;
}

QUORVEL_NODE_CLASS(node_class_of<bidirectional_integrator10_t>());

const node_class_data_t& bidirectional_integrator11_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::BidirectionalIntegrator11_Deprecated,
        node_class_info(clsids::BidirectionalIntegrator11_Deprecated, listed_interfaces()),
        {},
        {},
        {bare_plug(0, "max path length", iids::i_int_t, int_t::default_source(12))}});
    return data;
}

void bidirectional_integrator11_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug,
                                                      api::i_node1_t::update_context_t)
{
    if (plug->index() == 0)
        max_path_length_ = source_as<i_int_t>(0);
}

// Only the lengths come from the node; direct lighting, epsilon and the roulette starts keep the
// struct's initial values. All three lengths are 8 while the input is not cached.
bidirectional1_settings_t bidirectional_integrator11_imp_t::settings() const
{
    bidirectional1_settings_t settings;
    if (max_path_length_) {
        const std::int32_t length = read_length(max_path_length_->value(), 1);
        // An input of 0 or less arrives here as 0 for all three; held_settings() then keeps the
        // eye length at 0 and raises the other two to 1.
        settings.max_eye_length = settings.max_light_length = settings.max_combined_length = length;
    }
    return settings;
}

QUORVEL_NODE_CLASS(node_class_of<bidirectional_integrator11_t>());

// The settings are held to their limits before they are stored, so instances can size their
// subpaths from settings() without checking again.
bidirectional_integrator1_factory_t::bidirectional_integrator1_factory_t(iface::i_unknown_t* controller,
                                                                         const bidirectional1_settings_t& settings)
    : integrator_factory_base_t(controller), settings_(held_settings(settings))
{
}

void bidirectional_integrator1_factory_t::add_own_rules(AccumAutomata& automaton)
{
    // Reads from the camera to the light: any events, then singular, diffuse, singular, then any
    // events. A path C S D S L matches, a caustic seen in a mirror for instance, while C D S L
    // does not and still contributes. The -1 stands where a rule would otherwise name its output.
    automaton.add_rule("C<.>*SDS<.>*L", -1);
}

void bidirectional_integrator1_factory_t::declare_film_layers(std::vector<film_layer_t>& layers)
{
    // The base declares its layer first, which keeps "eye" ahead of "light" in the list.
    integrator_factory_base_t::declare_film_layers(layers);
    layers.push_back({"light", 0});
}

// Needs the sampler factory, hence the throw when there is none yet. It also has to run before
// create_instance(), because an instance copies the array indices in its constructor and would
// otherwise keep them at -1.
void bidirectional_integrator1_factory_t::request_sample_arrays()
{
    i_sampler_factory_t* samplers = sampler_factory();
    if (!samplers)
        throw std::logic_error("integrator arrays requested before prepare");
    // Eye vertices run from 0 to max_eye_length and the roulette array is indexed by the vertex
    // itself, so a length of 8 needs 9 elements. The direction and lobe arrays start at vertex 1
    // with element 0 and use one fewer.
    const std::int32_t e = settings_.max_eye_length + 1;
    const std::int32_t l = settings_.max_light_length + 1;
    // the light side's numbers are drawn afresh by the per-thread sampler
    const std::int32_t light_side = request_redrawn;
    arrays_.eye_direction_2d = samplers->request_2d(e, 0);
    arrays_.eye_lobe_1d = samplers->request_1d(e, 0);
    arrays_.eye_roulette_1d = samplers->request_1d(e, 0);
    arrays_.light_start_2d = samplers->request_2d(1, light_side);
    arrays_.light_start_1d = samplers->request_1d(1, light_side);
    arrays_.light_direction_2d = samplers->request_2d(l, light_side);
    arrays_.light_lobe_1d = samplers->request_1d(l, light_side);
    arrays_.light_roulette_1d = samplers->request_1d(l, light_side);
    arrays_.direct_pick_2d = samplers->request_2d(1, 0);
    arrays_.direct_pick_1d = samplers->request_1d(1, 0);
    // The direct-lighting pick and the inherited light pick share the same two arrays, so no
    // further ones are requested for it.
    light_pick_array_2d_ = arrays_.direct_pick_2d;
    light_pick_array_1d_ = arrays_.direct_pick_1d;
}

// Refuses to run until the automaton exists, since the kernel's light-path outputs depend on it.
// The instance comes back as a bare pointer from new, so the caller takes charge of it.
i_integrator_instance_t* bidirectional_integrator1_factory_t::create_instance()
{
    if (!automaton())
        throw std::logic_error("integrator instance made before prepare");
    return new bidirectional_integrator1_instance_t(*this);
}

// Copies the settings and array indices and fixes the pixel count from the film size at this
// moment; later changes in the factory do not reach an instance already made.
bidirectional_integrator1_instance_t::bidirectional_integrator1_instance_t(
    const bidirectional_integrator1_factory_t& factory)
    : integrator_instance_base_t(factory, 2),
      settings_(factory.settings()),
      arrays_(factory.arrays()),
      pixel_count_(factory.width() * factory.height())
{
    // the subpaths live here rather than in the per-sample pool: a long one would not fit a pool block
    eye_.reserve(settings_.max_eye_length + 1);
    // No extra element here, unlike the eye path: the light length already counts the emitter
    // point as a vertex. Lengths of 8 and 8 reserve 9 eye and 8 light vertices, and the held
    // settings cap the two at 1025 and 1024.
    light_.reserve(settings_.max_light_length);
}

} // namespace quorvel
