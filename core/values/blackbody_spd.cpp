// BlackbodySPD: class data, plugs and update hooks.
#include "core/values/blackbody_spd.h"

#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

namespace {

// The editor's controls of a plug: the limits guide the user interface only; the node never clamps.
iface::any_map slider_info(const char* ui_name, const char* desc, const char* slider_scale, float min, float max,
                           float slider_min, float slider_max)
{
    // Text goes in as std::string and limits as float because readers ask for them under exactly
    // these types; a bare const char* would be stored as a pointer.
    return iface::any_map{{"ui-name", std::string(ui_name)},
                          {"desc", std::string(desc)},
                          {"widget_type", std::string("edit+slider")},
                          {"slider_scale", std::string(slider_scale)},
                          {"min", min},
                          {"max", max},
                          {"slider_min", slider_min},
                          {"slider_max", slider_max}};
}

} // namespace

// The table is a function-local static, built on the first call and shared by later ones. Its rows
// carry the plug_index_t values that on_plug_update switches on, so a plug added here needs an
// enumerator and a case there too.
const node_class_data_t& blackbody_spd_imp_t::class_data()
{
    // i_surface_numeric_t is answered but not listed, so plugs that ask for it do not take this node
    static const node_class_data_t data(node_class_description_t{
        api::clsids::BlackbodySPD,
        node_class_info(api::clsids::BlackbodySPD,
                        {api::iids::i_node1_t, api::iids::i_spd_t, api::iids::i_blackbody_spd_t, iids::i_pspectrum_t,
                         iids::i_spectrum_t, iids::i_surface_spectrum_t, iids::i_2d_numeric_t, iids::i_2d_spectrum_t,
                         iids::i_y_samplable_2d_t, iids::i_latlong_spectrum_t, iids::i_y_samplable_latlong_t,
                         iface::i_serializable_t::iid}),
        "Generates a spectrum with the same power distribution of a blackbody radiator at the given temperature. "
        "In can be used to simulate physically correct emission spectrums of light sources.",
        {"http://en.wikipedia.org/wiki/Black-body_radiation",
         "http://en.wikipedia.org/wiki/Spectral_power_distribution"},
        {
            {scale_plug, "scale", {iids::i_float_t}, false, float_t::default_source(default_scale),
             slider_info("Scale", "Overall power scale.", "log", 1E-9f, 1E15f, 1E-9f, 1E6f)},
            {temperature_plug, "temperature", {iids::i_float_t}, false,
             float_t::default_source(default_temperature),
             slider_info("Temperature", "Temperature (in Kelvin) of the Blackbody Radiator.", "linear", 1000.0f,
                         20000.0f, 1000.0f, 20000.0f)},
        }});
    return data;
}

// Keeps a plain pointer to the changed plug's new source, without owning it. It has to run before
// on_update reads the values, otherwise on_update would still use the former source.
void blackbody_spd_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    switch (plug->index()) {
    case scale_plug:
        scale_source_ = source_as<i_float_t>(scale_plug);
        break;
    case temperature_plug:
        temperature_source_ = source_as<i_float_t>(temperature_plug);
        break;
    default:
        break;
    }
}

// Copies the inputs into the two members that the evaluate methods read. Numbers are taken
// unchecked: a NaN, an infinity or a temperature of 0 is stored as it is, and blackbody_radiance
// later turns it into lanes of 0.
void blackbody_spd_imp_t::on_update(update_context_t)
{
    // Without a source the last value stays; if there has never been one, that is 6500 K, and 1
    // for the scale.
    if (temperature_source_)
        temperature_ = temperature_source_->value();
    if (scale_source_)
        scale_ = scale_source_->value();
}

QUORVEL_NODE_CLASS(node_class_of<blackbody_spd_t>());

} // namespace quorvel
