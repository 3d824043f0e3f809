// RGBSpectrum: the constant-colour node, an intensity times an RGB colour, read as a spectrum by the
// RGB-to-spectrum conversion (illuminant or reflectance basis) or as the colour itself. Node classes make
// it with `rgb_spectrum_t::create` and `create_scaled` as the default of their colour inputs.
#pragma once

#include <functional>

#include "core/api/wavelength_values.h"
#include "core/values/wavelength_node.h"

namespace quorvel {

// Colours cross the public interfaces gamma-encoded with this exponent and are kept linear.
constexpr float rgb_gamma = 2.2f;
constexpr float rgb_inverse_gamma = 1.0f / 2.2f;
// Streams written before 0.7.4 hold gamma-encoded colours.
constexpr std::int32_t rgb_linear_body_version = 1796;
// Colours and intensities from users, hosts and files are limited to these (a negative or NaN one is 0),
// so that intensity times colour, and every conversion of it, stays a finite number.
constexpr float rgb_max_linear_component = 1E18f;
constexpr float rgb_max_intensity = 1E18f;

class rgb_spectrum_imp_t final
    : public spectrum_node_t<rgb_spectrum_imp_t, i_spectrum_t, i_pspectrum_t, i_surface_spectrum_t,
                             i_surface_numeric_t, i_2d_numeric_t, i_2d_spectrum_t, i_3d_spectrum_t,
                             i_y_samplable_2d_t, i_latlong_spectrum_t, i_y_samplable_latlong_t, i_rgb_color_t,
                             api::i_rgb_spectrum_t> {
public:
    // Intensity 1, colour (1, 1, 1).
    explicit rgb_spectrum_imp_t(iface::i_unknown_t* controller);
    // `color` gamma-encoded.
    rgb_spectrum_imp_t(iface::i_unknown_t* controller, float intensity, const sml::float3& color);
    static const node_class_data_t& class_data();

    spectral_value_t illuminant(const render_context_t& context) const
    {
        return rgb_to_spectrum_basis2(context, premultiplied_.x, premultiplied_.y, premultiplied_.z);
    }
    spectral_value_t reflectance(const render_context_t& context) const
    {
        return rgb_to_spectrum_basis1(context, premultiplied_.x, premultiplied_.y, premultiplied_.z);
    }
    float luminance(const render_context_t&) const
    {
        return 0.3f * premultiplied_.x + 0.59f * premultiplied_.y + 0.11f * premultiplied_.z;
    }

    using spectrum_node_t::evaluate_illuminant;
    using spectrum_node_t::evaluate_reflectance;
    // i_pspectrum_t
    spectral_value16_t evaluate_illuminant(const wavelength_quadrature_t& quadrature) const override
    {
        return rgb_to_spectrum_table_b(quadrature, premultiplied_.x, premultiplied_.y, premultiplied_.z);
    }
    spectral_value16_t evaluate_reflectance(const wavelength_quadrature_t& quadrature) const override
    {
        return rgb_to_spectrum_table_a(quadrature, premultiplied_.x, premultiplied_.y, premultiplied_.z);
    }
    // i_3d_spectrum_t: the point is not read
    spectral_value_t evaluate_illuminant(const point_3d_t&, const render_context_t& context) const override
    {
        return illuminant(context);
    }
    spectral_value_t evaluate_reflectance(const point_3d_t&, const render_context_t& context) const override
    {
        return reflectance(context);
    }
    // i_rgb_color_t: (R, G, B, B), intensity included
    vector4_t color() const override { return premultiplied_; }

    // i_rgb_spectrum_t
    void set_value(float intensity, const sml::float3& color) override;
    void get_value(float& intensity, sml::float3& color) const override;

    float intensity() const { return intensity_; }
    const sml::float3& linear_color() const { return linear_; }

    // The body after the node body: the intensity and the linear colour.
    void write_fields(const iface::iptr<iface::i_serializer_t>& serializer);
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t node_version);

private:
    void premultiply();

    float intensity_ = 1.0f;
    sml::float3 linear_{1.0f, 1.0f, 1.0f};
    // intensity x (red, green, blue, blue): all that evaluation reads
    vector4_t premultiplied_{1.0f, 1.0f, 1.0f, 1.0f};
};

class rgb_spectrum_t final : public node_object_t<rgb_spectrum_imp_t> {
public:
    using rgb_spectrum_imp_t = quorvel::rgb_spectrum_imp_t;
    using node_object_t<rgb_spectrum_imp_t>::node_object_t;

    // A node of intensity 1 and the gamma-encoded `color`; with an outer object only i_unknown_t may be
    // asked for. False, with `out` empty, when the node does not answer `iid`.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const sml::float3& color,
                       const iface::guid_t& iid, void* out);
    // The same with the given intensity.
    static bool create_scaled(const iface::iptr<iface::i_unknown_t>& outer, float intensity,
                              const sml::float3& color, const iface::guid_t& iid, void* out);

    // The default source of a colour plug: each call makes a new node of the gamma-encoded `color`
    // (and `intensity`), as the update of a node whose plug is still unconnected asks.
    static std::function<iface::iptr<api::i_node1_t>()> default_source(const sml::float3& color);
    static std::function<iface::iptr<api::i_node1_t>()> default_source_scaled(float intensity,
                                                                             const sml::float3& color);
};

} // namespace quorvel
