// HemiEmission: class data, the label, and the one-sided light scattering function.
#include "core/lights/hemi_emission.h"

#include <cmath>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

using namespace light_constants;

namespace {

// The body of the three readings, inlined into each.
inline spectral_value_t hemi_value(const vector4_t& Ng, label_t label, std::int32_t admitted, const vector4_t& wi,
                                   bool adjoint, std::uint32_t& flags_out, label_t& label_out, float& pdf)
{
    flags_out = light_front_lobe;
    label_out = label;
    pdf = 0.0f;
    const float ci = dot3(wi, Ng);
    if (!(ci > 0.0f) || admitted == 0)
        return spectral_value_t(0.0f);
    pdf = ci * inv_pi;
    return spectral_value_t(adjoint ? ci * inv_pi : inv_pi);
}

} // namespace

spectral_value_t hemi_bsdf_t::evaluate(const vector4_t&, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                                       std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                       render_context_t&) const
{
    return hemi_value(Ng, label, matches(mask), wi, adjoint, flags_out, label_out, pdf);
}

spectral_value_t hemi_bsdf_t::eval(const vector4_t&, const vector4_t& wi, float, std::uint32_t mask,
                                   std::uint32_t& flags_out, label_t& label_out, float& pdf, render_context_t&) const
{
    return hemi_value(Ng, label, matches(mask), wi, false, flags_out, label_out, pdf);
}

spectral_value_t hemi_bsdf_t::eval_adjoint(const vector4_t&, const vector4_t& wi, float, std::uint32_t mask,
                                           std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                           render_context_t&) const
{
    return hemi_value(Ng, label, matches(mask), wi, true, flags_out, label_out, pdf);
}

spectral_value_t hemi_bsdf_t::sample_adjoint(const vector4_t&, bsdf_sample_t& sample, const sml::float2& u2, float,
                                             std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                             render_context_t&) const
{
    sample.pdf = 0.0f;
    if (matches(mask) == 0)
        return spectral_value_t(0.0f);
    const float phi = two_pi * u2[0];
    const float cos_t = std::sqrt(std::fmax(0.0f, u2[1]));
    const float sin_t = std::sqrt(std::fmax(0.0f, 1.0f - u2[1]));
    const tangent_frame_t frame = frame_around(Ng);
    sample.direction = frame.t1 * (sin_t * std::cos(phi)) + frame.t2 * (sin_t * std::sin(phi)) + Ng * cos_t;
    sample.pdf = cos_t / pi;
    flags_out = light_front_lobe;
    label_out = label;
    return spectral_value_t(1.0f);
}

const node_class_data_t& hemi_emission_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::HemiEmission,
        node_class_info(clsids::HemiEmission, answered_interfaces()),
        "Hemispherical directional emission. This node scatters the emitted light at a point on the surface "
        "uniformly along all directions on the hemisphere above it. It can be used to simulate an area light.",
        {},
        {label_plug(label_plug_index)}});
    return data;
}

void hemi_emission_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    if (plug->index() == label_plug_index)
        label_ = label_of_source(plug);
}

QUORVEL_NODE_CLASS(node_class_of<hemi_emission_t>());

} // namespace quorvel
