// BlackbodySPD: the emission spectrum of a black body at the temperature of its "temperature" input,
// times its "scale" input, a physically based light colour.
#pragma once

#include <cfloat>
#include <cmath>

#include "core/api/wavelength_values.h"
#include "core/framework/wavelength_math.h"
#include "core/values/float.h"
#include "core/values/wavelength_node.h"

namespace quorvel {

// Planck's law in nanometres: c1 (1e-9 m/nm)^-5 = 3.74183E-16 x 1e45 W m^2 per nm^5, times the fixed
// normalisation 5.1465159E-15 (1.2866290E-5, the illuminant normalisation, x 4.0E-10).
constexpr float blackbody_factor = static_cast<float>(double(5.1465159E-15f) * double(3.74183E-16f) * 1e45);
// The second radiation constant c2 = h c / k_B, 0.014388 m K, in nm K.
constexpr float blackbody_c2 = 1.4388E7f;
// Wavelengths are taken as at least this (nm): the all-zero wavelengths of an unset context read 0.
constexpr float blackbody_min_wavelength = 0.1f;

// scale x P(lambda) per lane, P being Planck's exitance with the normalisation above. A lane that would
// not be a finite number (NaN or infinite temperature or scale, or a product beyond float range) is 0; a
// temperature of 0 gives 0, a negative one negative values.
template <int N>
basic_spectral_value_t<N> blackbody_radiance(const basic_spectral_value_t<N>& lambda, float temperature, float scale)
{
    basic_spectral_value_t<N> result;
    const float c2_over_t = blackbody_c2 / temperature;
    for (int i = 0; i < N; ++i) {
        const float l = select_lane(lambda.lane[i] > blackbody_min_wavelength, lambda.lane[i], blackbody_min_wavelength);
        const float l2 = l * l;
        const float x = c2_over_t / l;
        // the scale last, so that a large scale overflows only where the result does
        const float p = scale * (blackbody_factor / (l2 * l2 * l * (lane_exp(x) - 1.0f)));
        // beyond 88 the exponential leaves float range and the true value lies below it too; NaN lands here
        result.lane[i] = select_lane((x < 88.0f) & (std::fabs(p) <= FLT_MAX), p, 0.0f);
    }
    return result;
}

class blackbody_spd_imp_t final
    : public spectrum_node_t<blackbody_spd_imp_t, i_spectrum_t, i_pspectrum_t, i_surface_spectrum_t,
                             i_surface_numeric_t, i_2d_numeric_t, i_2d_spectrum_t, i_y_samplable_2d_t,
                             i_latlong_spectrum_t, i_y_samplable_latlong_t, api::i_spd_t, api::i_blackbody_spd_t> {
public:
    enum plug_index_t : std::int32_t { scale_plug, temperature_plug };
    static constexpr float default_temperature = 6500.0f;
    static constexpr float default_scale = 1.0f;

    using spectrum_node_t::spectrum_node_t;
    static const node_class_data_t& class_data();

    spectral_value_t illuminant(const render_context_t& context) const
    {
        return blackbody_radiance(context.wavelengths().lambda, temperature_, scale_);
    }
    spectral_value_t reflectance(const render_context_t& context) const { return illuminant(context); }

    // i_pspectrum_t
    using spectrum_node_t::evaluate_illuminant;
    using spectrum_node_t::evaluate_reflectance;
    spectral_value16_t evaluate_illuminant(const wavelength_quadrature_t& quadrature) const override
    {
        return blackbody_radiance(quadrature.lambda, temperature_, scale_);
    }
    spectral_value16_t evaluate_reflectance(const wavelength_quadrature_t& quadrature) const override
    {
        return evaluate_illuminant(quadrature);
    }

    // i_spd_t
    void reserved() override {}

    float temperature() const { return temperature_; }
    float scale() const { return scale_; }

    // Node hooks: the sources are held when their plugs change, their values copied at every update so
    // that rendering never calls them.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    void on_update(update_context_t context) override;

private:
    i_float_t* scale_source_ = nullptr;
    i_float_t* temperature_source_ = nullptr;
    float temperature_ = default_temperature;
    float scale_ = default_scale;
};

class blackbody_spd_t final : public node_object_t<blackbody_spd_imp_t> {
public:
    using blackbody_spd_imp_t = quorvel::blackbody_spd_imp_t;
    using node_object_t<blackbody_spd_imp_t>::node_object_t;
};

} // namespace quorvel
