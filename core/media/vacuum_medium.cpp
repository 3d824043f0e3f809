// VacuumMedium: class data, registration, the cached precedence and the constant medium operations.
#include "core/media/vacuum_medium.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/values/int.h"

namespace quorvel {

// Provides the node for empty space, whose only setting is its precedence. The class description
// declares that plug with a default Int source; an update copies the source's value into
// precedence_, and get_precedence() answers from this copy. The light operations use neither and
// return constants.
const node_class_data_t& vacuum_imp_t::class_data()
{
    // The default of 1 here and the initial value of precedence_ have to agree, or a node would
    // report another precedence before its first update than after it.
    static const node_class_data_t data([] {
        iface::any_map precedence_info;
        precedence_info["ui-name"] = std::string("Precedence");
        precedence_info["desc"] =
            std::string("Medium precedence, when multiple media are nested one inside the other. The medium with "
                        "highest precedence is considered the current medium.");
        return node_class_description_t{
            clsids::VacuumMedium,
            node_class_info(clsids::VacuumMedium, answered_interfaces()),
            "Implements a vacuum medium, i.e. a medium which is completely empty. In the vacuum there is no "
            "absorption or scattering phenomena.",
            {"http://en.wikipedia.org/wiki/Vacuum"},
            {plug_declaration_t{precedence_plug, "precedence", {iids::i_int_t}, false, int_t::default_source(1),
                                std::move(precedence_info)}}};
    }());
    return data;
}

void vacuum_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t)
{
    if (plug->index() != precedence_plug)
        return;
    // a source that is not an integer (only a crafted stream connects one) leaves the precedence as it was
    if (const i_int_t* source = source_as<i_int_t>(precedence_plug))
        precedence_ = source->value();
}

// The distance is the far end of the segment, which may be infinite, and u is ignored. The null
// phase tells the caller that there is no scattering event, and each output is written, so no old
// value is left in the caller's variables.
spectral_value_t vacuum_imp_t::sample_distance(const ray_t& segment, float, float& t, bsdf_t*& phase,
                                               float& pdf_scatter, float& pdf_scatter_reverse, float& pdf_pass,
                                               const render_context_t&) const
{
    t = segment.t_far;
    phase = nullptr;
    pdf_scatter = 0.0f;
    pdf_scatter_reverse = 0.0f;
    pdf_pass = 1.0f;
    return spectral_value_t(1.0f);
}

spectral_value_t vacuum_imp_t::evaluate_segment(const ray_t&, float& pdf_scatter_end, float& pdf_scatter_end_reverse,
                                                float& pdf_pass, const render_context_t&) const
{
    // Scattering at the end of the segment has density 0 in both directions, in agreement with
    // sample_distance.
    pdf_scatter_end = 0.0f;
    pdf_scatter_end_reverse = 0.0f;
    pdf_pass = 1.0f;
    return spectral_value_t(1.0f);
}

bool make_vacuum_medium_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<vacuum_t>(outer, iid, out);
}

QUORVEL_NODE_CLASS(node_class_of<vacuum_t>());

} // namespace quorvel
