// SunEnvironment: the sun's radiance inside its cone, its power, plug values no sun can have, light samples
// and light paths drawn from the cone against its density.
#include "core/lights/sun_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/lights/emission_sampler.h"
#include "core/lights/lights_testing.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::light_context_t;

// The tests drive a sun node through its plugs and read the results straight from the
// implementation behind it. Each test gets its own node from the fixture, changes plugs through
// node, and looks at radiance, element power and cone density through sun. The member order
// matters: sun refers to the implementation that node holds, so node has to be declared, and thus
// initialised, first. A plug change counts once the node has been updated, which set_direction
// does itself.
struct SunEnvironment : scene_testing::SceneTest {
    iface::iptr<api::i_node1_t> node = lights_testing::make_light<sun_environment_t>();
    sun_environment_imp_t& sun = lights_testing::imp_of<sun_environment_imp_t>(node);

    // Connects a new Float3 value to the direction plug. A failed ASSERT_TRUE returns from this
    // helper but not from the test that called it.
    void set_direction(const vector4_t& d)
    {
        iface::iptr<api::i_node1_t> value;
        ASSERT_TRUE(float3_t::create(nullptr, d, api::i_node1_t::iid, value.slot()));
        scene_testing::reconnect(node, sun_environment_imp_t::sun_direction_plug_index, value);
        node->update(nullptr, false);
    }
};

TEST_F(SunEnvironment, ShinesInsideItsConeWithItsPower)
{
    light_context_t lc;
    const spectral_value_t white = rgb_to_spectrum_basis2(lc.context, 1, 1, 1);
    const spectral_value_t up = sun.radiance(vector4_t{0, 1, 0, 0}, lc.context);
    // The scale's white is turned into a spectrum too, so the expected value is the product lane
    // by lane. The absolute 1e-6 keeps a lane passing where the radiance is close to 0 and the
    // relative tolerance vanishes.
    for (int i = 0; i < lanes; ++i)
        EXPECT_NEAR(up.lane[i], sun.sun_spectrum.value_at(lc.context.wavelengths().lambda.lane[i]) * white.lane[i],
                    1e-3f * up.lane[i] + 1e-6f);
    // 0.4 degrees off the axis lies outside the default cone, whose plug value of 0.3 degrees is a
    // half angle.
    const float a = 0.4f * 0.017453292f;
    EXPECT_TRUE(all_lanes(sun.radiance(vector4_t{std::sin(a), std::cos(a), 0, 0}, lc.context), 0.0f));
    ASSERT_EQ(sun.light_elements().size(), 1u);
    const float power = sun.light_elements()[0].power;
    EXPECT_GT(power, 0.0f);

    // twice the cone: the same radiance, about twice the power (sin alpha)
    lights_testing::set_float(node, sun_environment_imp_t::cone_plug, 0.6f);
    // sin(0.6 degrees) / sin(0.3 degrees) is 2 cos(0.3 degrees), about 1.99997, well within the
    // tolerance.
    EXPECT_NEAR(sun.light_elements()[0].power / power, 2.0f, 1e-3f);
    EXPECT_NEAR(sun.radiance(vector4_t{0, 1, 0, 0}, lc.context).lane[0], up.lane[0], 1e-3f * up.lane[0]);
    // below the slider's minimum: the sun of 0.3 degrees
    lights_testing::set_float(node, sun_environment_imp_t::cone_plug, 0.1f);
    EXPECT_FLOAT_EQ(sun.light_elements()[0].power, power);
    lights_testing::set_float(node, sun_environment_imp_t::turbidity_plug_index, 1.0f);
    EXPECT_FLOAT_EQ(sun.light_elements()[0].power, power);
    // A direction of length 2 is normalised back to the default zenith, so the power must not
    // move.
    set_direction(vector4_t{0, 2, 0, 0});
    EXPECT_FLOAT_EQ(sun.light_elements()[0].power, power);
}

TEST_F(SunEnvironment, SunsNoSkyCanHaveGiveFiniteLight)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The dark case has a negative y, which makes set_sun return before it writes a sample. A zero
    // or NaN direction falls back to the zenith and stays lit; NaN turbidity and cone take their
    // minimum, 1e30 their maximum.
    struct { const char* name; vector4_t direction; float turbidity, cone; bool dark; } cases[] = {
        {"at night", {0.2f, -0.9f, 0.1f, 0}, 2.0f, 0.3f, true},
        {"no direction", {0, 0, 0, 0}, 2.0f, 0.3f, false},
        {"a NaN direction", {nan, nan, nan, 0}, 2.0f, 0.3f, false},
        {"NaN turbidity and cone", {0.3f, 0.9f, 0, 0}, nan, nan, false},
        {"huge turbidity and cone", {0.3f, 0.9f, 0, 0}, 1e30f, 1e30f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_direction(c.direction);
        lights_testing::set_float(node, sun_environment_imp_t::turbidity_plug_index, c.turbidity);
        lights_testing::set_float(node, sun_environment_imp_t::cone_plug, c.cone);
        const float power = sun.light_elements()[0].power;
        EXPECT_TRUE(std::isfinite(power));
        EXPECT_EQ(power == 0.0f, c.dark);
        // The density must stay positive at night as well, since set_sun fixes the cone before it
        // tests for the horizon.
        EXPECT_TRUE(std::isfinite(sun.cone_density()) && sun.cone_density() > 0.0f);

        // a surface light beside it keeps its share whatever the sun does
        lights_testing::fake_emitter_t lamp(false, {lights_testing::element(0, 1.0f, 1.0f)});
        // The lamp is emitter 0 and the sun emitter 1, the order that the first argument of
        // element_probability follows.
        lights_testing::fake_scene_t scene({&lamp, sun.instance()}, 1.0f);
        const emission_sampler_t sampler(scene);
        const float p_lamp = sampler.element_probability(0, 0), p_sun = sampler.element_probability(1, 0);
        EXPECT_TRUE(std::isfinite(p_lamp) && p_lamp > 0.0f);
        EXPECT_NEAR(p_lamp + p_sun, 1.0f, 1e-5f);
    }
}

TEST_F(SunEnvironment, DrawsFromTheConeAgainstItsDensity)
{
    set_direction(normalize(vector4_t{0.3f, 0.8f, -0.2f, 0}));
    // At a half angle of 5 degrees the density is about 41.8, against some 11600 at the default
    // 0.3 degrees.
    lights_testing::set_float(node, sun_environment_imp_t::cone_plug, 5.0f);
    lights_testing::fake_scene_t scene({}, 2.0f);
    light_context_t lc(&scene);
    const surface_hit_t receiver = lights_testing::hit_with_normal({0, 1, 0, 0});
    // Read back from the node rather than rebuilt, so the test and the cone share the same
    // normalised axis.
    const vector4_t axis = sun.sun_direction;
    const auto result = lights_testing::direction_chi2(
        [&](float u0, float u1) {
            const float uv[2] = {u0, u1};
            const light_sample_t* sample = sun.prepare_light_sample(uv, 0.0f, 0, lc.context);
            surface_hit_t light_hit;
            light_ray_t ray{};
            std::uint32_t f;
            label_t l;
            float e, d;
            spectral_value_t out;
            sun.sample_toward(out, receiver, light_hit, ray, f, l, e, d, sample, lc.context);
            EXPECT_EQ(f, 17u);
            // Compared exactly: both densities have to be the same number, not merely close.
            EXPECT_EQ(e, ray.density);
            // Resets the pool for the next of the many draws; the returned value is built from the
            // local ray, not from sample.
            lc.pool.reset();
            return lights_testing::direction_draw_t{ray.direction, ray.density};
        },
        [&](const vector4_t& w) { return sun.cone_pdf(w); }, axis, std::cos(5.0f * 0.017453292f), 6, 8, 60000, 71,
        2e-3f);
    EXPECT_GT(result.p_value, 1e-3) << result.statistic;

    // light paths leave the sphere away from the sun
    bsdf_t* bsdf = nullptr;
    float area_density = 0.0f;
    surface_hit_t point;
    spectral_value_t out;
    const float top[2] = {0.0f, 0.0f};
    sun.sample_emission(out, point, bsdf, area_density, top, 0, lc.context);
    ASSERT_NE(bsdf, nullptr);
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    sun.sample_emission(out, point, bsdf, area_density, top, 0, lc.context);
    // Light travels from the sun to the scene, so the cone of light paths is centred on the
    // negated axis.
    const vector4_t facing = -axis;
    surface_hit_t toward = lights_testing::hit_with_normal(facing, axis * 3.0f);
    bsdf_t* facing_bsdf = nullptr;
    sun.eval_light_vertex(out, toward, facing_bsdf, area_density, lc.context);
    ASSERT_NE(facing_bsdf, nullptr);
    // With 0 as the second random number the draw is expected on the cone's own axis, hence the
    // comparison with facing below.
    facing_bsdf->sample_adjoint(facing, s, sml::float2{0.3f, 0.0f}, 0.0f, 127, flags, label, lc.context);
    EXPECT_TRUE(scene_testing::near_xyz(s.direction, {facing.x, facing.y, facing.z}, 1e-5f));
    EXPECT_NEAR(s.pdf, sun.cone_density(), 1e-3f * s.pdf);
    EXPECT_EQ(flags, 17u);
    EXPECT_EQ(facing_bsdf->matches(17), 1);
    // 9 shares bit 1 with the lobe's 17 but has 8 in place of 16, and one shared bit is not enough
    // to match.
    EXPECT_EQ(facing_bsdf->matches(9), 0);
}

} // namespace
} // namespace quorvel
