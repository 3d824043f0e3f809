// The daylight model behind the sun and sun-sky environments: the Preetham sky (Perez distributions of
// luminance and chromaticity, turned into spectra by the CIE daylight basis) and the sun (the
// extraterrestrial solar spectrum attenuated along its optical path), for a sun direction, a turbidity,
// the sun's angular radius and a sky cut-off. Directions are local: +y is the zenith.
#pragma once

#include "core/framework/wavelengths.h"
#include "core/framework/vector.h"

namespace quorvel {

// What the model accepts; inputs outside come back inside (NaN gives the lower end).
constexpr float sun_sky_min_turbidity = 1.9f;
constexpr float sun_sky_max_turbidity = 64.0f;
constexpr float sun_min_cone_degrees = 0.3f;
constexpr float sun_max_cone_degrees = 90.0f;

// Per-update sums of the daylight basis on the wavelength quadrature, weighted by the caller's 16
// factors: what the sky's luminance needs besides its three daylight weights.
struct daylight_quadrature_t {
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
};

// The daylight weights of the sky in one direction: radiance(lambda) = f (S0 + m1 S1 + m2 S2).
struct sky_weights_t {
    float f = 0.0f, m1 = 0.0f, m2 = 0.0f;
};

class sun_sky_t {
public:
    sun_sky_t() = default;
    sun_sky_t(const sun_sky_t&) = delete;
    sun_sky_t& operator=(const sun_sky_t&) = delete;

    // The attenuated solar spectral radiance, 370 nm to 790 nm in 5 nm steps; all zero for a sun below
    // the horizon, which is dark.
    regular_spectrum_table_t sun_spectrum;
    vector4_t sun_direction{0.0f, 1.0f, 0.0f, 0.0f};
    float sun_cone_angle = 0.0f;
    float cos_sun_cone_angle = 1.0f;
    float theta_max = 3.1415927f;
    float perez_Y[5] = {};
    float perez_x[5] = {};
    float perez_y[5] = {};
    float zenith_Y = 0.0f;
    float zenith_x = 0.0f;
    float zenith_y = 0.0f;

    // A unit direction (a direction that is not one falls back to the zenith), a turbidity and the cone's
    // half-angle in degrees, each taken into the model's range.
    void set_sun(const vector4_t& direction, float turbidity, float cone_degrees);
    void set_sky(const vector4_t& direction, float turbidity, float theta_max_radians);

    // The sky's daylight weights at zenith angle theta and angle gamma to the sun; all zero above the
    // cut-off and wherever the model gives no number.
    sky_weights_t sky_weights(float theta, float gamma) const;
    // The same from the three Perez values of a direction (luminance, chromaticity x and y, each before
    // its zenith factor).
    sky_weights_t sky_weights_from_perez(float perez_luminance, float perez_cx, float perez_cy) const;
    // Sums of S0, S1, S2 x w x 683 ybar / (16 p) over the quadrature.
    static daylight_quadrature_t daylight_sums(const float w[16], const wavelength_quadrature_t& quadrature);
    // The sky's luminance in a direction weighted per wavelength by w; never negative or NaN.
    float sky_luminance(float theta, float gamma, const daylight_quadrature_t& sums) const;
    float sky_luminance(float theta, float gamma, const float w[16], const wavelength_quadrature_t& quadrature) const
    {
        return sky_luminance(theta, gamma, daylight_sums(w, quadrature));
    }
    // The sun's luminance weighted by w, with no direction test.
    float sun_luminance(const float w[16], const wavelength_quadrature_t& quadrature) const;
    // The same, for a direction strictly inside the sun's cone; else 0.
    float sun_luminance_toward(const vector4_t& direction, const float w[16],
                               const wavelength_quadrature_t& quadrature) const;
    // The sky's spectral radiance at one wavelength (nm).
    float sky_radiance(float theta, float gamma, float lambda) const;
    // Both at the path's wavelengths: the sky (not clamped) and, inside the cone, the sun.
    spectral_value_t sky_radiance(const sky_weights_t& weights, const spectral_value_t& lambda) const;
    spectral_value_t sun_radiance(const spectral_value_t& lambda) const;
};

// The Perez distribution (1 + A exp(B / cos theta')) (1 + C exp(D gamma) + E cos^2 gamma), theta' held
// below the horizon by 0.001 radians.
float perez(const float coefficients[5], float theta, float gamma);

// The daylight basis S0, S1, S2 (300 nm to 830 nm in 10 nm steps) and their luminances.
const regular_spectrum_table_t& daylight_basis(int j);
float daylight_luminance(int j);

} // namespace quorvel
