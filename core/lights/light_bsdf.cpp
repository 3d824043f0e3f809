// Light scattering functions' shared pieces: labels, frames and the records they append.
#include "core/lights/light_bsdf.h"

#include "core/framework/node_class.h"
#include "core/values/text.h"

namespace quorvel {

label_t light_label(const std::string& text) { return text.empty() ? label_t() : label_t::intern(text); }

plug_declaration_t label_plug(std::int32_t index)
{
    return plug_declaration_t{index,
                              "label",
                              {iids::i_string_t},
                              false,
                              string_t::default_source(std::string()),
                              iface::any_map{{"ui-name", std::string("Label")},
                                             {"desc", std::string("Label to be used in Light Path Expressions.")}}};
}

label_t label_of_source(const iface::iptr<api::i_plug1_t>& plug)
{
    if (!plug || plug->connections().empty())
        return label_t();
    const auto text = iface::query<i_string_t>(*plug->connections().begin());
    return text ? light_label(text->value()) : label_t();
}

tangent_frame_t frame_around(const vector4_t& n)
{
    const vector4_t a{0.0f, -n.z, n.y, 0.0f};
    const vector4_t b{n.z, 0.0f, -n.x, 0.0f};
    tangent_frame_t frame;
    frame.t1 = normalize(length_squared3(a) > length_squared3(b) ? a : b);
    frame.t2 = normalize(cross(n, frame.t1));
    return frame;
}

void append_lobe(const spectral_value_t& value, float pdf, std::uint32_t flags, label_t label, float& total,
                 lobe_record_t**& tail, render_context_t& context)
{
    if (!(pdf > 0.0f))
        return;
    const float weight = selection_weight(value, pdf, context);
    if (!(weight > 0.0f))
        return;
    auto* record = make_in_context<lobe_record_t>(context);
    if (!record)
        return;
    record->value = value;
    record->pdf = pdf;
    record->weight = weight;
    record->flags = flags;
    record->label = label;
    record->next = nullptr;
    *tail = record;
    tail = &record->next;
    total += weight;
}

void append_emission(const spectral_value_t& value, float pdf, std::uint32_t flags, label_t label, float& weight_sum,
                     emission_record_t**& tail, render_context_t& context)
{
    if (!(pdf > 0.0f))
        return;
    const float weight = selection_weight(value, pdf, context);
    if (!(weight > 0.0f))
        return;
    auto* record = make_in_context<emission_record_t>(context);
    if (!record)
        return;
    *record = emission_record_t{value, weight, pdf, flags, label, nullptr};
    *tail = record;
    tail = &record->next;
    weight_sum += weight;
}

void light_bsdf_t::eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                              lobe_record_t**& tail, render_context_t& context) const
{
    *tail = nullptr;
    std::uint32_t lobe = 0;
    label_t l;
    float pdf = 0.0f;
    const spectral_value_t value = evaluate(wo, wi, mask, false, lobe, l, pdf, context) * scale;
    append_lobe(value, pdf, lobe, l, total, tail, context);
}

} // namespace quorvel
