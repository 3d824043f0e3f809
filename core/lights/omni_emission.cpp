// OmniEmission: class data, the label, and the light scattering function's evaluation and sampling.
#include "core/lights/omni_emission.h"

#include <cmath>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

using namespace light_constants;

// Spreads a surface's emitted light evenly over the sphere of directions. on_plug_update keeps the
// node's label current, make_light_bsdf passes it to each new scattering function, and evaluation
// and sampling hand it out with their lobe flags. evaluate and sample_adjoint must stay
// consistent: on an admitted side the sampled value is the adjoint value divided by the shared
// density 1 / 4pi.
spectral_value_t omni_bsdf_t::evaluate(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                                       std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                       render_context_t&) const
{
    const float co = dot3(wo, Ng);
    const float ci = dot3(wi, Ng);
    // A product of zero counts as the back lobe. Flags and label are written before the mask is
    // tested, so they are set even when the value is zero.
    flags_out = co * ci > 0.0f ? light_front_lobe : light_back_lobe;
    label_out = label;
    pdf = 0.0f;
    // Both comparisons are strict, so a wi in the tangent plane belongs to neither side and gets
    // value and density 0.
    const bool admitted = (admits(mask, light_front_lobe) && ci > 0.0f) || (admits(mask, light_back_lobe) && ci < 0.0f);
    if (!admitted)
        return spectral_value_t(0.0f);
    pdf = inv_four_pi;
    return spectral_value_t(adjoint ? std::fabs(ci) * inv_four_pi : inv_four_pi);
}

spectral_value_t omni_bsdf_t::sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float,
                                             std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                             render_context_t&) const
{
    // Cleared first, so that the early return leaves no density, flags or label from an earlier
    // draw.
    sample.pdf = 0.0f;
    flags_out = 0;
    label_out = label_t();
    if (matches(mask) == 0)
        return spectral_value_t(0.0f);
    const float phi = two_pi * u2[0];
    const float z = 1.0f - 2.0f * u2[1];
    // Equals sqrt(1 - z * z), with fmax keeping a rounded product from going negative. u2 = (0,
    // 0.5) gives z = 0, r = 1 and the direction (1, 0, 0).
    const float r = 2.0f * std::sqrt(std::fmax(0.0f, u2[1] * (1.0f - u2[1])));
    sample.direction = vector4_t{r * std::cos(phi), r * std::sin(phi), z, 0.0f};
    sample.pdf = inv_four_pi;
    const float c = dot3(sample.direction, Ng);
    // The direction was really drawn, so its density stays 1 / 4pi although it carries nothing and
    // has no lobe.
    if (c == 0.0f)
        return spectral_value_t(0.0f);
    flags_out = dot3(wo, Ng) * c > 0.0f ? light_front_lobe : light_back_lobe;
    label_out = label;
    return spectral_value_t(std::fabs(c));
}

const node_class_data_t& omni_emission_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::OmniEmission,
        node_class_info(clsids::OmniEmission, answered_interfaces()),
        "Omnidirectional emission. This node scatters the emitted light at a point on the surface uniformly along "
        "all directions on the sphere with center on the point. It can be used to simulate an area light.",
        {},
        {label_plug(label_plug_index)}});
    return data;
}

void omni_emission_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    if (plug->index() == label_plug_index)
        label_ = label_of_source(plug);
}

bool make_omni_emission_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<omni_emission_t>(outer, iid, out);
}

QUORVEL_NODE_CLASS(node_class_of<omni_emission_t>());

} // namespace quorvel
