// HGPhaseFunction: class data, plugs and the cached g.
#include "core/media/hg_phase_function.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/values/float.h"

namespace quorvel {

const node_class_data_t& hg_phase_function_imp_t::class_data()
{
    // The data is built on the first call and handed out by reference afterwards. Its entries name
    // the plugs by plug_index_t, the same indices that cache_source compares against.
    static const node_class_data_t data(node_class_description_t{
        clsids::HGPhaseFunction,
        node_class_info(clsids::HGPhaseFunction, phase_function_interfaces()),
        "Implements the Henyey-Greenstein phase function, which can approximate many types of particle "
        "scatterings by changing the g parameter.",
        {"http://www.astro.umd.edu/~jph/HG_note.pdf",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            {g_plug, "g", {iids::i_float_t}, false, float_t::default_source(default_g),
             scattering_slider_info("G",
                                    "Amount of back-scattering. -1 means fully back-scattering, 1 means fully "
                                    "forward-scattering.",
                                    "linear", -1.0f, 1.0f, -1.0f, 1.0f)},
            label_plug_declaration(label_plug),
        }});
    return data;
}

void hg_phase_function_imp_t::cache_source(std::int32_t index)
{
    // The label has no part in the cached g, so an update of that plug leaves g_ alone.
    if (index != g_plug)
        return;
    // When the plug gives no float source, g_ keeps its last value. Holding the value here lets
    // make_bsdf pass g_ on unchecked: an input of 1 is kept as 0.999, -3 as -0.999 and NaN as 0.
    if (const i_float_t* source = source_as<i_float_t>(g_plug))
        g_ = held_hg_g(source->value());
}

QUORVEL_NODE_CLASS(node_class_of<hg_phase_function_t>());

} // namespace quorvel
