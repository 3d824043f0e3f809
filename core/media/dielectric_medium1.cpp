// The oldest "DielectricMedium": class data, cached inputs, the Cauchy index and registration.
#include "core/media/dielectric_medium1.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/values/cauchy_dispersion.h"
#include "core/values/rgb_color.h"

namespace quorvel {

// Describes and registers the oldest class and computes its index in three steps: on_plug_update
// keeps source pointers, on_update copies their numbers, and index_of_refraction uses only those
// copies.
const node_class_data_t& dielectric_medium1_imp_t::class_data()
{
    // The interface ids are written out instead of coming from answered_interfaces(), because
    // api::i_medium_t must be listed although a query for it fails.
    static const node_class_data_t data(node_class_description_t{
        clsids::DielectricMedium1_Deprecated,
        node_class_info(clsids::DielectricMedium1_Deprecated,
                        {api::iids::i_node1_t, iids::i_medium_t, iface::i_serializable_t::iid, api::iids::i_medium_t}),
        "",
        {},
        {
            {transmission_plug, "transmission", {iids::i_spectrum_t}, false,
             rgb_spectrum_t::default_source(sml::float3{1.0f, 1.0f, 1.0f})},
            {eta_plug, "eta", {iids::i_float_t}, false, float_t::default_source(1.5f)},
            {cauchy_b_plug, "cauchy_B", {iids::i_float_t}, false, float_t::default_source(0.0f)},
        }});
    return data;
}

void dielectric_medium1_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug,
                                              api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    case transmission_plug:
        transmission_ = source_as<i_spectrum_t>(transmission_plug);
        break;
    case eta_plug:
        eta_source_ = source_as<i_float_t>(eta_plug);
        break;
    case cauchy_b_plug:
        cauchy_source_ = source_as<i_float_t>(cauchy_b_plug);
        break;
    default:
        break;
    }
}

void dielectric_medium1_imp_t::on_update(api::i_node1_t::update_context_t)
{
    // With no source, the last value stays; it starts at 1.
    if (eta_source_)
        eta_ = eta_source_->value();
    // Converted once here so that it matches wavelengths in nanometres: 0.0042 becomes 4200.
    if (cauchy_source_)
        cauchy_nm2_ = cauchy_source_->value() * nm2_per_um2;
}

spectral_value_t dielectric_medium1_imp_t::index_of_refraction(const render_context_t& context) const
{
    // A NaN, infinite, zero or negative result becomes 1 lane by lane, so a NaN cauchy_B yields
    // index 1.
    return held_index(cauchy_index(context.wavelengths().lambda, eta_, cauchy_nm2_));
}

QUORVEL_NODE_CLASS(node_class_of<dielectric_medium1_t>());

} // namespace quorvel
