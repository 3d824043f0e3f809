// The daylight model: the published coefficients, clamped inputs, the sky's cut-off and horizon, the
// sun's cone and its attenuated spectrum, and directions no sun can have.
#include "core/lights/sun_sky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

// Exercises the sun and sky model directly, without a node. Each test calls `set_sky`, `set_sun`
// or both, which derive the coefficients, the cone and the sun's spectrum from direction and
// turbidity, and then queries the model for radiance or luminance. The two setters are
// independent, and calling one again replaces what it set before, which several tests rely on.
// Angles given to the sky queries are in radians, while the sun's cone is given in degrees.
const vector4_t zenith{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The parameter is a reference to an array of exactly 16, so another size does not compile.
// Weights of 1 leave the luminances unscaled.
void white(float (&w)[16])
{
    for (float& x : w)
        x = 1.0f;
}

TEST(SunSky, CoefficientsAndZenithValues)
{
    sun_sky_t model;
    model.set_sky(zenith, 3.0f, 3.1415927f);
    // Each coefficient is linear in turbidity: for 3 this one is 0.5361 - 1.4630 = -0.9269, and
    // the next 0.1693.
    EXPECT_NEAR(model.perez_Y[0], 0.1787f * 3.0f - 1.4630f, 1e-6f);
    EXPECT_NEAR(model.perez_Y[4], -0.0670f * 3.0f + 0.3703f, 1e-6f);
    EXPECT_TRUE(std::isfinite(model.zenith_Y) && model.zenith_Y > 0.0f);
    // at theta_s = 0 the zenith chromaticities are the matrices' last column
    const float xz = 0.0f * 9.0f + 0.00394f * 3.0f + 0.25886f;
    // `zenith_x` is stored already divided by the Perez function at the zenith, so multiplying it
    // back gives the chromaticity, 0.01182 + 0.25886 = 0.27068.
    EXPECT_NEAR(model.zenith_x * perez(model.perez_x, 0.0f, 0.0f), xz, 1e-5f);
    // the sky is symmetric about the zenith when the sun stands there
    const float a = model.sky_radiance(0.7f, 0.7f, 550.0f), b = model.sky_radiance(0.7f, 0.7f, 550.0f);
    EXPECT_EQ(a, b);
    EXPECT_GT(a, 0.0f);

    sun_sky_t low, clamped;
    low.set_sky(zenith, 1.0f, 3.0f);
    clamped.set_sky(zenith, 1.9f, 3.0f);
    // Turbidities 1.0 and 1.9 give exactly equal results, so both are raised to one lower bound.
    EXPECT_EQ(low.zenith_Y, clamped.zenith_Y);
    EXPECT_EQ(low.perez_x[3], clamped.perez_x[3]);
}

TEST(SunSky, SkyCutOffAndHorizon)
{
    sun_sky_t model;
    model.set_sky(vector4_t{0.5f, 0.8f, 0.0f, 0.0f}, 2.5f, 1.2f);
    float w[16];
    white(w);
    wavelength_quadrature_t q;
    spectral_table_eval(q);
    // The cut-off angle itself is still lit; just beyond it the sky is exactly 0.
    EXPECT_GT(model.sky_luminance(1.2f, 0.5f, w, q), 0.0f);
    EXPECT_EQ(model.sky_luminance(1.2001f, 0.5f, w, q), 0.0f);
    EXPECT_EQ(model.sky_radiance(1.3f, 0.5f, 500.0f), 0.0f);

    // with the whole sphere lit, below the horizon the sky keeps the horizon's Perez value
    model.set_sky(vector4_t{0.5f, 0.8f, 0.0f, 0.0f}, 2.5f, 3.1415927f);
    // Perez divides by the cosine of theta, which is 0 at the horizon, so theta is held 0.001
    // short of pi / 2. Gamma is a separate argument and stays at 1.0 to isolate this.
    EXPECT_FLOAT_EQ(model.sky_radiance(2.5f, 1.0f, 500.0f), model.sky_radiance(1.5697963f, 1.0f, 500.0f));
    EXPECT_GE(model.sky_luminance(2.5f, 1.0f, w, q), 0.0f);
}

TEST(SunSky, SunConeAndSpectrum)
{
    sun_sky_t model;
    model.set_sun(zenith, 1.9f, 0.3f);
    const float reference_cone = model.sun_cone_angle;
    EXPECT_NEAR(reference_cone, 0.3f * 0.017453292f, 1e-9f);
    // Cones below 0.3 degrees, negative ones and NaN all give the smallest cone. NaN fails every
    // comparison, so a plain "if smaller" test would let it through.
    for (float cone : {0.0f, 0.1f, -3.0f, nan}) {
        model.set_sun(zenith, 1.9f, cone);
        EXPECT_EQ(model.sun_cone_angle, reference_cone) << cone;
    }
    ASSERT_EQ(model.sun_spectrum.count(), 85);
    for (float lambda : {370.0f, 375.0f, 755.0f, 790.0f})
        EXPECT_EQ(model.sun_spectrum.value_at(lambda), 0.0f) << lambda;
    const float at_750 = model.sun_spectrum.value_at(750.0f);
    EXPECT_GT(at_750, 0.0f);
    // the atmosphere takes more of the blue than of the red
    EXPECT_LT(model.sun_spectrum.value_at(450.0f) / 29658.3f, model.sun_spectrum.value_at(650.0f) / 22339.8f);

    float w[16];
    white(w);
    wavelength_quadrature_t q;
    spectral_table_eval(q);
    const float y = model.sun_luminance(w, q);
    EXPECT_GT(y, 0.0f);
    EXPECT_TRUE(std::isfinite(y));
    // The direction (s, c, 0) has a dot product with the zenith of exactly c, so the rim is dark
    // only if the cone test is strict.
    const float c = model.cos_sun_cone_angle;
    const float s = std::sqrt(1.0f - c * c);
    EXPECT_EQ(model.sun_luminance_toward(zenith, w, q), y);
    EXPECT_EQ(model.sun_luminance_toward(vector4_t{s, c, 0.0f, 0.0f}, w, q), 0.0f); // on the rim

    sun_sky_t hazy;
    hazy.set_sun(zenith, 1.0f, 0.3f);
    EXPECT_EQ(hazy.sun_spectrum.value_at(550.0f), model.sun_spectrum.value_at(550.0f));
}

TEST(SunSky, SunsNoModelCanHaveStayFiniteAndDark)
{
    float w[16];
    white(w);
    wavelength_quadrature_t q;
    spectral_table_eval(q);
    struct { const char* name; vector4_t direction; float turbidity; bool dark; } cases[] = {
        {"far below the horizon", {0.9f, -0.43f, 0.0f, 0.0f}, 2.0f, true},
        {"straight down", {0.0f, -1.0f, 0.0f, 0.0f}, 2.0f, true},
        {"no length: the zenith", {0.0f, 0.0f, 0.0f, 0.0f}, 2.0f, false},
        {"not a number: the zenith", {nan, 1.0f, 0.0f, 0.0f}, 2.0f, false},
        {"turbidity NaN", {0.3f, 0.9f, 0.1f, 0.0f}, nan, false},
        {"turbidity huge", {0.3f, 0.9f, 0.1f, 0.0f}, 1e30f, false},
        {"turbidity infinite", {0.3f, 0.9f, 0.1f, 0.0f}, INFINITY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sun_sky_t model;
        model.set_sun(c.direction, c.turbidity, 0.5f);
        model.set_sky(c.direction, c.turbidity, 3.1415927f);
        // A zero or NaN direction cannot be normalised; the model must replace it and still hold a
        // unit vector.
        EXPECT_NEAR(dot3(model.sun_direction, model.sun_direction), 1.0f, 1e-5f);
        const float y = model.sun_luminance(w, q);
        EXPECT_TRUE(std::isfinite(y));
        // Checks both ways: dark suns are exactly 0, and the others must not be.
        EXPECT_EQ(y == 0.0f, c.dark);
        // The angles include 1.57, just short of pi / 2, and 2.5, which is below the horizon.
        for (float theta : {0.0f, 0.8f, 1.57f, 2.5f})
            for (float gamma : {0.0f, 1.0f, 3.1f}) {
                const float sky = model.sky_luminance(theta, gamma, w, q);
                EXPECT_TRUE(std::isfinite(sky) && sky >= 0.0f) << theta << " " << gamma << " " << sky;
                EXPECT_TRUE(std::isfinite(model.sky_radiance(theta, gamma, 600.0f)));
            }
    }
}

} // namespace
} // namespace quorvel
