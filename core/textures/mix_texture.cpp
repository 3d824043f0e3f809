// MixTexture: class data, registration and the refresh of its three inputs.
#include "core/textures/mix_texture.h"

namespace quorvel {

// Describes the mix node and keeps its inputs' interfaces at hand. class_data lists the three
// plugs with their defaults, and on_plug_update refreshes the stored pointers of whichever plug it
// is given. Unconnected, the defaults mix white and black at 0.5.
const node_class_data_t& lerp_imp_t::class_data()
{
    // Sources may supply a colour or a number, while the amount accepts numeric nodes only.
    const iface::guid_set source_accepts{iids::i_surface_spectrum_t, iids::i_surface_numeric_t};
    // Built once, on the first call; later calls return the same object, so the reference stays
    // valid.
    static const node_class_data_t data(texture_class_description<lerp_imp_t>(
        api::clsids::MixTexture,
        "A texture that is the result of mixing together two other textures. The \"amount\" parameter can be a "
        "texture, so that in certain areas the first texture is more prominent than the second.",
        {texture_refs::texture_mapping},
        {{source_0_plug, "source 0", source_accepts, false, rgb_spectrum_t::default_source({1.0f, 1.0f, 1.0f}),
          texture_plug_info("Source 0", "The first texture.")},
         {source_1_plug, "source 1", source_accepts, false, rgb_spectrum_t::default_source({0.0f, 0.0f, 0.0f}),
          texture_plug_info("Source 1", "The second texture.")},
         {amount_plug, "amount", {iids::i_surface_numeric_t}, false, float_t::default_source(0.5f),
          texture_slider_info("Amount", "The amount of the first texture versus the second texture.", 0.0f, 1.0f,
                              0.0f, 1.0f)}}));
    return data;
}

void lerp_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context)
{
    switch (plug->index()) {
    case source_0_plug:
        // Both views of a source are refreshed together, so that neither is left pointing at the
        // previously connected node.
        source0_spectrum_ = borrow<i_surface_spectrum_t>(plug, context);
        source0_numeric_ = borrow<i_surface_numeric_t>(plug, context);
        break;
    case source_1_plug:
        source1_spectrum_ = borrow<i_surface_spectrum_t>(plug, context);
        source1_numeric_ = borrow<i_surface_numeric_t>(plug, context);
        break;
    case amount_plug:
        amount_numeric_ = borrow<i_surface_numeric_t>(plug, context);
        break;
    // Other plug indices leave the stored inputs untouched.
    default:
        break;
    }
}

QUORVEL_NODE_CLASS(node_class_of<lerp_t>());

} // namespace quorvel
