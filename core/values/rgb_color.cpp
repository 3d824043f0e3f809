// RGBSpectrum: linearisation of the colours it is given, its setter, its body and its class data.
#include "core/values/rgb_color.h"

#include <cmath>

#include "core/framework/class_table.h"
#include "core/framework/core.h"
#include "core/framework/node_class.h"

namespace quorvel {

namespace {

// Components and intensities that are negative or NaN are 0: a power of a negative number is NaN, and
// negative light has no meaning. Anything larger than the limits is taken as the limit.
float bounded(float value, float max)
{
    // Negated on purpose: NaN compares false with everything, so it fails `value > 0.0f` and
    // becomes 0, where a test for `value <= 0.0f` would let it through.
    if (!(value > 0.0f))
        return 0.0f;
    return value < max ? value : max;
}

float linear_component(float encoded)
{
    // The inner bound keeps a negative or NaN input out of the power, the outer one cuts an
    // overflow. An infinite component becomes 1E18, whose power of 2.2 exceeds the float range and
    // comes out infinite, and is then cut back to 1E18. An ordinary 0.5 passes both bounds and
    // gives about 0.2176.
    return bounded(std::pow(bounded(encoded, rgb_max_linear_component), rgb_gamma), rgb_max_linear_component);
}

sml::float3 linearise(const sml::float3& encoded)
{
    return {linear_component(encoded[0]), linear_component(encoded[1]), linear_component(encoded[2])};
}

} // namespace

rgb_spectrum_imp_t::rgb_spectrum_imp_t(iface::i_unknown_t* controller) : spectrum_node_t(controller) {}

rgb_spectrum_imp_t::rgb_spectrum_imp_t(iface::i_unknown_t* controller, float intensity, const sml::float3& color)
    : spectrum_node_t(controller), intensity_(bounded(intensity, rgb_max_intensity)), linear_(linearise(color))
{
    // Needs intensity_ and linear_ already bounded, which the initialisers above have done. The
    // other constructor can skip this call, as its defaults are already 1 x (1, 1, 1).
    premultiply();
}

const node_class_data_t& rgb_spectrum_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::RGBSpectrum, node_class_info(api::clsids::RGBSpectrum, answered_interfaces()),
        "Generates a spectrum having the appearance of the provided RGB color.",
        {"http://en.wikipedia.org/wiki/Spectral_power_distribution"}});
    return data;
}

void rgb_spectrum_imp_t::premultiply()
{
    // With both factors at their limits the product is 1E36, still inside the float range. Every
    // change of intensity_ or linear_ has to be followed by this call, or evaluation goes on with
    // the old colour.
    premultiplied_ = {intensity_ * linear_[0], intensity_ * linear_[1], intensity_ * linear_[2],
                      intensity_ * linear_[2]};
}

void rgb_spectrum_imp_t::set_value(float intensity, const sml::float3& color)
{
    intensity_ = bounded(intensity, rgb_max_intensity);
    linear_ = linearise(color);
    // only what evaluation reads changes while the engines are paused
    const edit_bracket_t edit;
    // The bracket lasts to the end of the function, so premultiplied_ is rewritten before the
    // engines resume.
    invalidate();
    premultiply();
}

void rgb_spectrum_imp_t::get_value(float& intensity, sml::float3& color) const
{
    intensity = intensity_;
    // Linear components are never negative or NaN, so the power is defined. The intensity is not
    // folded in, and a component that was bounded comes back bounded: -0.5 returns as 0.
    for (int i = 0; i < 3; ++i)
        color[i] = std::pow(linear_[i], rgb_inverse_gamma);
}

void rgb_spectrum_imp_t::write_fields(const iface::iptr<iface::i_serializer_t>& serializer)
{
    // The order and types must match read_fields. premultiplied_ is left out because reading
    // derives it again.
    iface::write_value(serializer, intensity_);
    iface::write_value(serializer, linear_);
}

void rgb_spectrum_imp_t::read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t)
{
    // Both values are read into locals before a member is touched, so a stream that throws half
    // way leaves the node unchanged.
    const float intensity = iface::read_value<float>(serializer);
    sml::float3 stored = iface::read_value<sml::float3>(serializer);
    const bool encoded = serializer->version() < rgb_linear_body_version;
    for (int i = 0; i < 3; ++i) {
        // Bounded before the power, as a negative component would turn into NaN there.
        stored[i] = bounded(stored[i], rgb_max_linear_component);
        if (encoded)
            stored[i] = std::pow(stored[i], rgb_inverse_gamma);
    }
    intensity_ = bounded(intensity, rgb_max_intensity);
    linear_ = stored;
    premultiply();
}

bool rgb_spectrum_t::create(const iface::iptr<iface::i_unknown_t>& outer, const sml::float3& color,
                            const iface::guid_t& iid, void* out)
{
    return create_node<rgb_spectrum_t>(outer, iid, out, 1.0f, color);
}

bool rgb_spectrum_t::create_scaled(const iface::iptr<iface::i_unknown_t>& outer, float intensity,
                                   const sml::float3& color, const iface::guid_t& iid, void* out)
{
    return create_node<rgb_spectrum_t>(outer, iid, out, intensity, color);
}

std::function<iface::iptr<api::i_node1_t>()> rgb_spectrum_t::default_source(const sml::float3& color)
{
    // Captured by value, since the function may be called long after the caller's colour is gone.
    return [color] {
        iface::iptr<api::i_node1_t> node;
        create(nullptr, color, api::i_node1_t::iid, node.slot());
        return node;
    };
}

std::function<iface::iptr<api::i_node1_t>()> rgb_spectrum_t::default_source_scaled(float intensity,
                                                                                  const sml::float3& color)
{
    return [intensity, color] {
        iface::iptr<api::i_node1_t> node;
        create_scaled(nullptr, intensity, color, api::i_node1_t::iid, node.slot());
        return node;
    };
}

QUORVEL_NODE_CLASS(node_class_of<rgb_spectrum_t>());

} // namespace quorvel
