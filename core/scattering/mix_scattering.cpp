// MixScattering: class data, plugs and the two-child mixed scattering function of a hit.
#include "core/scattering/mix_scattering.h"

#include "core/scattering/diffuse.h"
#include "core/scattering/mirror.h"

namespace quorvel {

namespace {

// Describes the two-source mix node and builds its two-child function at each hit. The plugs
// default to a diffuse and a mirror node, made by this helper, and an amount of 0.5. Sources are
// cached by plug index; create_bsdf then evaluates the amount, asks each present source for its
// own function and stores them with complementary weights.
template <class Node>
iface::iptr<api::i_node1_t> new_node()
{
    iface::iptr<api::i_node1_t> node;
    Node::create(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

} // namespace

const node_class_data_t& lerp_scattering_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::MixScattering,
        node_class_info(clsids::MixScattering, scattering_node_interfaces()),
        "A BSDF that is the result of mixing together two BSDFs. The \"amount\" parameter can be a texture, so that in "
        "certain areas the first BSDF is more prominent than the second.",
        {"http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function"},
        {
            {source0_plug, "source 0", {iids::i_surface_scattering_t}, false, &new_node<matte_t>,
             scattering_plug_info("Source 0", "The first BSDF.")},
            {source1_plug, "source 1", {iids::i_surface_scattering_t}, false, &new_node<mirror_t>,
             scattering_plug_info("Source 1", "The second BSDF.")},
            numeric_plug(amount_plug, "amount", 0.5f,
                         scattering_slider_info("Amount", "The amount of the first BSDF versus the second BSDF.",
                                                "linear", 0.0f, 1.0f, 0.0f, 1.0f)),
        }});
    return data;
}

void lerp_scattering_imp_t::cache_source(std::int32_t index)
{
    // Each plug refreshes its own pointer, so a change to one source leaves the other two as they
    // are.
    if (index == source0_plug)
        source0_ = source_as<quorvel::i_surface_scattering_t>(index);
    else if (index == source1_plug)
        source1_ = source_as<quorvel::i_surface_scattering_t>(index);
    else if (index == amount_plug)
        amount_ = source_as<i_surface_numeric_t>(index);
}

bsdf_t* lerp_scattering_imp_t::create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const
{
    // a NaN amount counts as 1
    const float a = clamp_nan_high(evaluate_number(amount_, hit, context, 0.5f), 0.0f, 1.0f);
    auto* mix = make_bsdf<mix_bsdf<2>>(context, hit);
    // Checked before the sources are asked, so no child is built without a mix to hold it.
    if (!mix)
        return nullptr;
    // A missing source is left out of the weight sum. With an amount of 0.25 and only the first
    // source, the sum is 0.25 and that source counts fully; with an amount of 0 the sum is 0 and
    // the mix evaluates to nothing.
    if (source0_)
        mix->add_child(source0_->create_bsdf(ray, hit, context), a);
    if (source1_)
        mix->add_child(source1_->create_bsdf(ray, hit, context), 1.0f - a);
    return mix;
}

QUORVEL_NODE_CLASS(node_class_of<lerp_scattering_t>());

} // namespace quorvel
