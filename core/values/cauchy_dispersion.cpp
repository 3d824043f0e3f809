// CauchySpectrum: class data, plugs, update hooks and the renaming of read plugs.
#include "core/values/cauchy_dispersion.h"

#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

namespace {

// The limits describe the editor's controls and restrict nothing else: a B of 5 passes through
// on_update unchanged although its maximum here is 3.
iface::any_map coefficient_info(const char* ui_name, const char* desc, float min, float max, float slider_min,
                                float slider_max)
{
    return iface::any_map{{"ui-name", std::string(ui_name)},
                          {"desc", std::string(desc)},
                          {"widget_type", std::string("edit+slider")},
                          {"slider_scale", std::string("linear")},
                          {"min", min},
                          {"max", max},
                          {"slider_min", slider_min},
                          {"slider_max", slider_max}};
}

// Indexed by plug_index_t, so the order must stay B, then C. class_data names new plugs from it
// and read_fields restores the names of read ones.
const char* const plug_names[] = {"B", "C"};

} // namespace

// Built once, on the first call. The defaults given to the inputs, 1.5 and 0, differ from the
// members' start values, 1.4 and 0.043, so the first update changes the index.
const node_class_data_t& cauchy_spectrum_imp_t::class_data()
{
    // Lists the marker i_cauchy_spectrum_t, which is not answered, and leaves out i_surface_numeric_t,
    // which is: plugs asking for it do not take this node.
    static const node_class_data_t data(node_class_description_t{
        api::clsids::CauchySpectrum,
        node_class_info(api::clsids::CauchySpectrum,
                        {api::iids::i_node1_t, api::iids::i_cauchy_spectrum_t, iids::i_spectrum_t,
                         iids::i_surface_spectrum_t, iids::i_2d_numeric_t, iids::i_2d_spectrum_t,
                         iids::i_y_samplable_2d_t, iids::i_latlong_spectrum_t, iids::i_y_samplable_latlong_t,
                         iface::i_serializable_t::iid}),
        "Generates a spectrum based on the Cauchy equation (See reference). It is normally used to simulate a "
        "wavelength dependend index of refraction, to simulate dispersion in diamonds, glass, etc.",
        {"http://en.wikipedia.org/wiki/Cauchy%27s_equation"},
        {
            {b_plug, plug_names[b_plug], {iids::i_float_t}, false, float_t::default_source(default_b),
             coefficient_info("B", "B coefficient of Cauchy's equation.", 1.0f, 3.0f, 1.0f, 3.0f)},
            {c_plug, plug_names[c_plug], {iids::i_float_t}, false, float_t::default_source(default_c),
             coefficient_info("C", "C coefficient of Cauchy's equation (in micrometers^2).", 0.0f, 0.03f, 0.001f,
                              0.03f)},
        }});
    return data;
}

// Holds the new source as a plain pointer that owns nothing; on_update reads through it, so each
// change of source has to come through here first.
void cauchy_spectrum_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    switch (plug->index()) {
    case b_plug:
        b_source_ = source_as<i_float_t>(b_plug);
        break;
    case c_plug:
        c_source_ = source_as<i_float_t>(c_plug);
        break;
    default:
        break;
    }
}

// An input without a source leaves its coefficient as it was.
void cauchy_spectrum_imp_t::on_update(update_context_t)
{
    if (b_source_)
        b_ = b_source_->value();
    // For example 0.0042 um^2 becomes 4200 nm^2, which adds 4200 / 500^2 = 0.0168 at 500 nm. A
    // product beyond float range becomes infinite, and cauchy_index then returns 0.
    if (c_source_)
        c_nm2_ = c_source_->value() * nm2_per_um2;
}

// Takes nothing from the serializer: the coefficients live in the connected Float nodes, so this
// class adds no data of its own to the stream.
void cauchy_spectrum_imp_t::read_fields(const iface::iptr<iface::i_serializer_t>&, std::uint32_t)
{
    // Looked up by position because the stored names may be different or empty. An object read
    // without plugs has none at these positions, and the check skips it.
    for (std::int32_t index : {b_plug, c_plug})
        if (iface::iptr<api::i_plug1_t> plug = plug_at(index))
            plug->set_name(plug_names[index]);
}

QUORVEL_NODE_CLASS(node_class_of<cauchy_spectrum_t>());

} // namespace quorvel
