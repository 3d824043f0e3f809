// The daylight model: the Preetham sky coefficients and zenith values, the sun's attenuated spectrum,
// and the sky's spectral radiance through the CIE daylight basis.
#include "core/lights/sun_sky.h"

#include <algorithm>
#include <cmath>

#include "core/values/transform.h"

namespace quorvel {

namespace {

// Preetham's Perez coefficients: (slope, offset) pairs of A to E in turbidity, for Y, x and y.
constexpr float perez_Y_pairs[5][2] = {
    {0.1787f, -1.4630f}, {-0.3554f, 0.4275f}, {-0.0227f, 5.3251f}, {0.1206f, -2.5771f}, {-0.0670f, 0.3703f}};
constexpr float perez_x_pairs[5][2] = {
    {-0.0193f, -0.2592f}, {-0.0665f, 0.0008f}, {-0.0004f, 0.2125f}, {-0.0641f, -0.8989f}, {-0.0033f, 0.0452f}};
constexpr float perez_y_pairs[5][2] = {
    {-0.0167f, -0.2608f}, {-0.0950f, 0.0092f}, {-0.0079f, 0.2102f}, {-0.0441f, -1.6537f}, {-0.0109f, 0.0529f}};
// Zenith chromaticities: rows T^2, T, 1; columns theta_s^3, theta_s^2, theta_s, 1.
constexpr float zenith_x_matrix[3][4] = {
    {0.00166f, -0.00375f, 0.00209f, 0.0f}, {-0.02903f, 0.06377f, -0.03202f, 0.00394f},
    {0.11693f, -0.21196f, 0.06052f, 0.25886f}};
constexpr float zenith_y_matrix[3][4] = {
    {0.00275f, -0.00610f, 0.00317f, 0.0f}, {-0.04214f, 0.08970f, -0.04153f, 0.00516f},
    {0.15346f, -0.26756f, 0.06670f, 0.26688f}};

// The CIE daylight basis, 300 nm to 830 nm in 10 nm steps.
constexpr float daylight_s0[54] = {
    0.04f,  6.00f,   29.60f,  55.30f,  57.30f,  61.80f,  61.50f,  68.80f,  63.40f,  65.80f, 94.80f,
    104.80f, 105.90f, 96.80f,  113.90f, 125.60f, 125.50f, 121.30f, 121.30f, 113.50f, 113.10f, 110.80f,
    106.50f, 108.80f, 105.30f, 104.40f, 100.00f, 96.00f,  95.10f,  89.10f,  90.50f,  90.30f,  88.40f,
    84.00f,  85.10f,  81.90f,  82.60f,  84.90f,  81.30f,  71.90f,  74.30f,  76.40f,  63.30f,  71.70f,
    77.00f,  65.20f,  47.70f,  68.60f,  65.00f,  66.00f,  61.00f,  53.30f,  58.90f,  61.90f};
// This table and the next are 0 at 560 nm (entry 26), where the first is 100. The weights m1 and
// m2 therefore change the shape of the sky's spectrum but not its value there, which is f * 100.
constexpr float daylight_s1[54] = {
    0.02f,   4.50f,   22.40f,  42.00f,  40.60f,  41.60f,  38.00f,  42.40f,  38.50f,  35.00f,  43.40f,
    46.30f,  43.90f,  37.10f,  36.70f,  35.90f,  32.60f,  27.90f,  24.30f,  20.10f,  16.20f,  13.20f,
    8.60f,   6.10f,   4.20f,   1.90f,   0.00f,   -1.60f,  -3.50f,  -3.50f,  -5.80f,  -7.20f,  -8.60f,
    -9.50f,  -10.90f, -10.70f, -12.00f, -14.00f, -13.60f, -12.00f, -13.30f, -12.90f, -10.60f, -11.60f,
    -12.20f, -10.20f, -7.80f,  -11.20f, -10.40f, -10.60f, -9.70f,  -8.30f,  -9.30f,  -9.80f};
constexpr float daylight_s2[54] = {
    0.00f,  2.00f,  4.00f,  8.50f,  7.80f,  6.70f,  5.30f,  6.10f,  3.00f,  1.20f,  -1.10f, -0.50f, -0.70f, -1.20f,
    -2.60f, -2.90f, -2.80f, -2.60f, -2.60f, -1.80f, -1.50f, -1.30f, -1.20f, -1.00f, -0.50f, -0.30f, 0.00f,  0.20f,
    0.50f,  2.10f,  3.20f,  4.10f,  4.70f,  5.10f,  6.70f,  7.30f,  8.60f,  9.80f,  10.20f, 8.30f,  9.60f,  8.50f,
    7.00f,  7.60f,  8.00f,  6.70f,  5.20f,  7.40f,  6.80f,  7.00f,  6.40f,  5.50f,  6.10f,  6.50f};

// The sun: extraterrestrial spectral radiance (380-750 nm) and absorption by ozone (450-770 nm), mixed
// gases (760-770 nm) and water vapour (690-780 nm), all in 10 nm steps.
constexpr float solar[38] = {
    16559.0f, 16233.7f, 21127.5f, 25888.2f, 25829.1f, 24232.3f, 26760.5f, 29658.3f, 30545.4f, 30057.5f,
    30663.7f, 28830.4f, 28712.1f, 27825.0f, 27100.6f, 27233.6f, 26361.3f, 25503.8f, 25060.2f, 25311.6f,
    25355.9f, 25134.2f, 24631.5f, 24173.2f, 23685.3f, 23212.1f, 22827.7f, 22339.8f, 21970.2f, 21526.7f,
    21097.9f, 20728.3f, 20240.4f, 19870.8f, 19427.2f, 19072.4f, 18628.9f, 18259.2f};
// The entry counts of these tables are tied to the wavelength ranges given in set_sun: 450 to 770
// nm in steps of 10 makes 33. Changing one means changing the other.
constexpr float ozone[33] = {0.003f, 0.006f, 0.009f, 0.014f, 0.021f, 0.03f,  0.04f,  0.048f, 0.063f, 0.075f, 0.085f,
                             0.103f, 0.12f,  0.12f,  0.115f, 0.125f, 0.12f,  0.105f, 0.09f,  0.079f, 0.067f, 0.057f,
                             0.048f, 0.036f, 0.028f, 0.023f, 0.018f, 0.014f, 0.011f, 0.01f,  0.009f, 0.007f, 0.004f};
constexpr float mixed_gases[2] = {3.0f, 0.21f};
constexpr float water[10] = {0.016f, 0.024f, 0.0125f, 1.0f, 0.87f, 0.061f, 0.001f, 0.00001f, 0.00001f, 0.0006f};

struct daylight_tables_t {
    regular_spectrum_table_t basis[3];
    float luminance[3];
};

// Built on first use, which the language makes safe for concurrent callers. The tables are not
// destroyed at exit, so references handed out by daylight_basis stay valid for the life of the
// program.
const daylight_tables_t& daylight_tables()
{
    static const daylight_tables_t* tables = [] {
        auto* t = new daylight_tables_t{{regular_spectrum_table_t(54, 300.0f, 830.0f, daylight_s0),
                                         regular_spectrum_table_t(54, 300.0f, 830.0f, daylight_s1),
                                         regular_spectrum_table_t(54, 300.0f, 830.0f, daylight_s2)},
                                        {}};
        for (int j = 0; j < 3; ++j)
            t->luminance[j] = regular_spd_luminance(t->basis[j], 32);
        return t;
    }();
    return *tables;
}

// A unit direction from the plug's; the zenith for one of no length or that is not a number.
vector4_t usable_direction(const vector4_t& d)
{
    const float length2 = dot3(d, d);
    // The negated comparison also catches NaN. The finite test catches overflow: a component of
    // 1e20 squares beyond the float range and gives the zenith too.
    if (!(length2 > 0.0f) || !std::isfinite(length2))
        return vector4_t{0.0f, 1.0f, 0.0f, 0.0f};
    return d * (1.0f / std::sqrt(length2));
}

// NaN fails the comparison and so ends at the minimum, like a value that is too small.
float usable_turbidity(float t)
{
    return t >= sun_sky_min_turbidity ? std::min(t, sun_sky_max_turbidity) : sun_sky_min_turbidity;
}

bool finite3(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// Evaluates a cubic in theta for each row by Horner's rule, then a quadratic in t over the rows.
// With the sun at the zenith just the last column counts: x at t = 2 is 2 * 0.00394 + 0.25886 =
// 0.26674.
float zenith_chromaticity(const float (&m)[3][4], float t, float theta)
{
    float rows[3];
    for (int r = 0; r < 3; ++r)
        rows[r] = ((m[r][0] * theta + m[r][1]) * theta + m[r][2]) * theta + m[r][3];
    return t * t * rows[0] + t * rows[1] + rows[2];
}

} // namespace

const regular_spectrum_table_t& daylight_basis(int j) { return daylight_tables().basis[j]; }
float daylight_luminance(int j) { return daylight_tables().luminance[j]; }

// The first factor shapes the sky from zenith to horizon by the view's zenith angle theta, the
// second brightens it around the sun by the angle gamma between view and sun. Both angles are in
// radians.
float perez(const float c[5], float theta, float gamma)
{
    // Stops 0.001 short of pi / 2, where 1 / cos would blow up. Directions at or below the horizon
    // get the value of this limit, with 1 / cos about 1000.
    const float limited = std::min(theta, 1.5697963f);
    const float cos_gamma = std::cos(gamma);
    return (1.0f + c[0] * std::exp(c[1] / std::cos(limited))) *
           (1.0f + c[2] * std::exp(c[3] * gamma) + c[4] * cos_gamma * cos_gamma);
}

// Sets the direction and cone first and the spectrum last, so a sun below the horizon still has a
// usable axis and cone.
void sun_sky_t::set_sun(const vector4_t& direction, float turbidity, float cone_degrees)
{
    sun_direction = usable_direction(direction);
    // The comparison is written so that NaN takes the minimum angle.
    const float a = cone_degrees >= sun_min_cone_degrees ? std::min(cone_degrees, sun_max_cone_degrees)
                                                         : sun_min_cone_degrees;
    sun_cone_angle = a * radians_per_degree;
    cos_sun_cone_angle = std::cos(sun_cone_angle);
    const float t = usable_turbidity(turbidity);
    // Rounding in the normalisation can leave y slightly above 1, for which acos would return NaN.
    const float theta_s = std::acos(std::clamp(sun_direction.y, -1.0f, 1.0f));

    // 85 samples at 5 nm steps cover 370 to 790 nm, since 370 + 84 * 5 = 790; the loop below has
    // to keep the same count and step.
    float* values = sun_spectrum.allocate(85, 370.0f, 790.0f);
    // below the horizon the sun is dark (the optical mass has no value beyond 93.885 degrees)
    if (sun_direction.y < 0.0f)
        return;
    // The relative optical mass, the length of the sun's path through the air: about 1 at the
    // zenith and about 36.5 at the horizon, where the second term keeps the quotient finite.
    const float m = 1.0f / (std::cos(theta_s) + 0.00094f * std::pow(1.6386f - theta_s, -1.253f));
    // Haze grows linearly with turbidity: beta is about 0.046 at 2 and 0.415 at 10.
    const float beta = 0.04608f * t - 0.04586f;
    const regular_spectrum_table_t ssol(38, 380.0f, 750.0f, solar);
    const regular_spectrum_table_t ko(33, 450.0f, 770.0f, ozone);
    const regular_spectrum_table_t kg(2, 760.0f, 770.0f, mixed_gases);
    const regular_spectrum_table_t kw(10, 690.0f, 780.0f, water);
    float lambda = 370.0f;
    for (int i = 0; i < 85; ++i, lambda += 5.0f) {
        // The scattering formulas take micrometres, while the tables are looked up in nanometres.
        const float l = lambda / 1000.0f;
        // Short wavelengths lose most: at an optical mass of 1 about 0.90 passes at 550 nm but
        // 0.69 at 400 nm, and a low sun with its larger m turns red.
        const float rayleigh = std::exp(-m * 0.008735f * std::pow(l, -4.08f));
        const float aerosol = std::exp(-m * beta * std::pow(l, -1.3f));
        const float o = std::exp(-m * 0.35f * ko.value_at(lambda));
        const float gm = kg.value_at(lambda) * m;
        // Where the gases do not absorb, gm is 0 and the factor is exp(0) = 1; the water vapour
        // term works the same way.
        const float gases = std::exp(-1.41f * gm / std::pow(1.0f + 118.93f * gm, 0.45f));
        const float wm = kw.value_at(lambda) * m;
        const float vapour = std::exp(-0.477f * wm / std::pow(1.0f + 40.14f * wm, 0.45f));
        const float v = ssol.value_at(lambda) * rayleigh * aerosol * o * gases * vapour;
        // A value that is negative or not finite is stored as 0, so later sums over the spectrum
        // cannot pick up a NaN from here.
        values[i] = std::isfinite(v) && v > 0.0f ? v : 0.0f;
    }
}

// Prepares the state that sky_weights reads. It sets the same sun_direction as set_sun but leaves
// the cone and the sun's spectrum alone, so sun and sky need both calls.
void sun_sky_t::set_sky(const vector4_t& direction, float turbidity, float theta_max_radians)
{
    sun_direction = usable_direction(direction);
    // No angle compares as <= NaN, so a NaN limit would black out the sky; pi lets the whole
    // sphere through.
    theta_max = std::isnan(theta_max_radians) ? 3.1415927f : theta_max_radians;
    const float t = usable_turbidity(turbidity);
    const float theta_s = std::acos(std::clamp(sun_direction.y, -1.0f, 1.0f));
    for (int i = 0; i < 5; ++i) {
        perez_Y[i] = perez_Y_pairs[i][0] * t + perez_Y_pairs[i][1];
        perez_x[i] = perez_x_pairs[i][0] * t + perez_x_pairs[i][1];
        perez_y[i] = perez_y_pairs[i][0] * t + perez_y_pairs[i][1];
    }
    const float chi = (3.1415927f - 2.0f * theta_s) * (0.44444445f - t / 120.0f);
    // With the sun on the horizon chi is 0 and the tangent drops out, leaving (2.4192 - 0.2155 *
    // t) * 1000, about 1988 at t = 2.
    const float yz = ((4.0453f * t - 4.9710f) * std::tan(chi) - 0.2155f * t + 2.4192f) * 1000.0f;
    const float xz = zenith_chromaticity(zenith_x_matrix, t, theta_s);
    const float yz_chroma = zenith_chromaticity(zenith_y_matrix, t, theta_s);
    // Dividing by the distribution's value at the zenith, where gamma equals theta_s, means that
    // sky_weights just has to multiply, and looking straight up gives yz back. The coefficients
    // above must be filled in by now.
    zenith_Y = yz / perez(perez_Y, 0.0f, theta_s);
    zenith_x = xz / perez(perez_x, 0.0f, theta_s);
    zenith_y = yz_chroma / perez(perez_y, 0.0f, theta_s);
    // One bad value clears the three together; a zero luminance then makes f 0, a black sky.
    if (!finite3(zenith_Y, zenith_x, zenith_y))
        zenith_Y = zenith_x = zenith_y = 0.0f;
}

sky_weights_t sun_sky_t::sky_weights(float theta, float gamma) const
{
    // A direction exactly at theta_max still has sky. Written as a negation so that a NaN angle
    // takes this exit as well.
    if (!(theta <= theta_max))
        return sky_weights_t{};
    return sky_weights_from_perez(perez(perez_Y, theta, gamma), perez(perez_x, theta, gamma),
                                  perez(perez_y, theta, gamma));
}

// Turns luminance and chromaticity into weights of the daylight basis. For x = 0.3127 and y =
// 0.3290, d is about -0.137, m1 about -0.29 and m2 about -0.67.
sky_weights_t sun_sky_t::sky_weights_from_perez(float perez_luminance, float perez_cx, float perez_cy) const
{
    const float yp = zenith_Y * perez_luminance;
    const float xp = zenith_x * perez_cx;
    const float chroma_y = zenith_y * perez_cy;
    const float d = 0.0241f + 0.2562f * xp - 0.7341f * chroma_y;
    const float m1 = (-1.3515f - 1.7703f * xp + 5.9114f * chroma_y) / d;
    const float m2 = (0.03f - 31.4424f * xp + 30.0717f * chroma_y) / d;
    // Divides by the luminance of the unscaled mixture, so that f times the mixture has the
    // luminance yp.
    const float f = yp / (daylight_luminance(0) + m1 * daylight_luminance(1) + m2 * daylight_luminance(2));
    // Catches a zero in either denominator, which would otherwise put infinities or NaN into the
    // radiance.
    if (!finite3(f, m1, m2))
        return sky_weights_t{};
    return sky_weights_t{f, m1, m2};
}

// Luminance is linear in the basis, so these three sums do not depend on direction. They can be
// computed once and passed to sky_luminance for many directions; w must hold 16 weights.
daylight_quadrature_t sun_sky_t::daylight_sums(const float w[16], const wavelength_quadrature_t& q)
{
    daylight_quadrature_t sums;
    for (int k = 0; k < 16; ++k) {
        const float lambda = q.lambda.lane[k];
        const float common = w[k] * q.inv_pdf.lane[k] * q.cmf_weight[cie_row_y].lane[k];
        sums.s0 += daylight_basis(0).value_at(lambda) * common;
        sums.s1 += daylight_basis(1).value_at(lambda) * common;
        sums.s2 += daylight_basis(2).value_at(lambda) * common;
    }
    return sums;
}

float sun_sky_t::sky_luminance(float theta, float gamma, const daylight_quadrature_t& sums) const
{
    const sky_weights_t s = sky_weights(theta, gamma);
    const float y = s.f * (sums.s0 + s.m1 * sums.s1 + s.m2 * sums.s2);
    // The basis mixture can go below 0, and a negative or non-finite luminance counts as none.
    return y > 0.0f && std::isfinite(y) ? y : 0.0f;
}

float sun_sky_t::sun_luminance(const float w[16], const wavelength_quadrature_t& q) const
{
    float sum = 0.0f;
    // Uses the same factors as daylight_sums, which keeps sun and sky luminances on one scale.
    for (int k = 0; k < 16; ++k)
        sum += sun_spectrum.value_at(q.lambda.lane[k]) * w[k] * q.inv_pdf.lane[k] * q.cmf_weight[cie_row_y].lane[k];
    return sum > 0.0f && std::isfinite(sum) ? sum : 0.0f;
}

float sun_sky_t::sun_luminance_toward(const vector4_t& direction, const float w[16],
                                      const wavelength_quadrature_t& quadrature) const
{
    // The direction must have unit length, because the dot product is compared with a cosine. The
    // comparison is strict, so the exact rim gives 0.
    return dot3(direction, sun_direction) > cos_sun_cone_angle ? sun_luminance(w, quadrature) : 0.0f;
}

// Returns the mixture as computed, without the floor at 0 that sky_luminance applies.
float sun_sky_t::sky_radiance(float theta, float gamma, float lambda) const
{
    const sky_weights_t s = sky_weights(theta, gamma);
    return s.f * (daylight_basis(0).value_at(lambda) + s.m1 * daylight_basis(1).value_at(lambda) +
                  s.m2 * daylight_basis(2).value_at(lambda));
}

// Takes finished weights, so the angular part is evaluated once for the direction and not again
// for each wavelength lane.
spectral_value_t sun_sky_t::sky_radiance(const sky_weights_t& s, const spectral_value_t& lambda) const
{
    spectral_value_t out;
    for (int i = 0; i < lanes; ++i) {
        const float l = lambda.lane[i];
        out.lane[i] = s.f * (daylight_basis(0).value_at(l) + s.m1 * daylight_basis(1).value_at(l) +
                             s.m2 * daylight_basis(2).value_at(l));
    }
    return out;
}

// Makes no test against the cone: the caller has to know that its direction lies inside. The
// spectrum is the one left by the last set_sun.
spectral_value_t sun_sky_t::sun_radiance(const spectral_value_t& lambda) const
{
    spectral_value_t out;
    for (int i = 0; i < lanes; ++i)
        out.lane[i] = sun_spectrum.value_at(lambda.lane[i]);
    return out;
}

} // namespace quorvel
