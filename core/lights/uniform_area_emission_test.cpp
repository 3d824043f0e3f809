// UniformAreaEmission and NullEmission: the emitted spectrum and its power, for the default intensity,
// other spectra and intensities that no light can have.
#include "core/lights/uniform_area_emission.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/lights/lights_testing.h"
#include "core/lights/null_emission.h"
#include "core/values/rgb_color.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::light_context_t;

TEST(UniformAreaEmission, EmitsItsIntensityEverywhere)
{
    auto node = lights_testing::make_light<uniform_area_emission_t>();
    const auto& emission = lights_testing::imp_of<uniform_area_emission_imp_t>(node);
    EXPECT_TRUE(emission.emits());
    light_context_t lc;
    wavelength_quadrature_t quadrature;
    spectral_table_eval(quadrature);

    // the default: RGB (1, 1, 1) read as emitted light, whatever the hit
    const spectral_value_t white = rgb_to_spectrum_basis2(lc.context, 1.0f, 1.0f, 1.0f);
    spectral_value_t out(-1.0f);
    const surface_hit_t somewhere = lights_testing::hit_with_normal({0, 1, 0, 0}, {3, 4, 5, 0});
    emission.eval_emission(out, somewhere, lc.context);
    for (int i = 0; i < lanes; ++i)
        EXPECT_FLOAT_EQ(out.lane[i], white.lane[i]);
    const float white_power = emission.emitted_power(quadrature);
    EXPECT_NEAR(white_power, spectral_luminance(rgb_to_spectrum_table_b(quadrature, 1, 1, 1), quadrature), 1e-6f);
    EXPECT_GT(white_power, 0.0f);

    // a flat intensity: its height in every lane, its luminance as power; hostile ones emit nothing or the cap
    const float flat_power = [&] {
        auto flat = lights_testing::make_light<uniform_area_emission_t>();
        lights_testing::set_float(flat, 0, 1.0f);
        return lights_testing::imp_of<uniform_area_emission_imp_t>(flat).emitted_power(quadrature);
    }();
    struct { const char* name; float intensity; float lane; float power; } cases[] = {
        {"two", 2.0f, 2.0f, 2.0f * flat_power},
        {"zero", 0.0f, 0.0f, 0.0f},
        {"negative", -3.0f, 0.0f, 0.0f},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
        {"huge", 3e38f, 1e30f, 1e30f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lights_testing::set_float(node, 0, c.intensity);
        emission.eval_emission(out, somewhere, lc.context);
        EXPECT_TRUE(all_lanes(out, c.lane));
        EXPECT_NEAR(emission.emitted_power(quadrature), c.power, 1e-5f * c.power);
    }

    // disconnected: the default white comes back at the next update
    const auto plug = node->plugs().at(0);
    node->disconnect(plug, scene_testing::source_of(node, 0));
    node->update(nullptr, false);
    EXPECT_NEAR(emission.emitted_power(quadrature), white_power, 1e-6f);
}

TEST(NullEmission, EmitsNothing)
{
    iface::iptr<api::i_node1_t> node;
    ASSERT_TRUE(make_null_emission_node(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    EXPECT_TRUE(node->plugs().empty());
    const auto emission = iface::query<i_surface_area_emission_t>(node);
    ASSERT_TRUE(emission);
    EXPECT_FALSE(emission->emits());
    light_context_t lc;
    spectral_value_t out(3.0f);
    EXPECT_TRUE(all_lanes(emission->eval_emission(out, surface_hit_t{}, lc.context), 0.0f));
    EXPECT_TRUE(all_lanes(out, 0.0f));
    wavelength_quadrature_t quadrature;
    spectral_table_eval(quadrature);
    EXPECT_EQ(emission->emitted_power(quadrature), 0.0f);
    EXPECT_TRUE(scene_testing::read_stream(scene_testing::write_stream(node))->plugs().empty());
}

} // namespace
} // namespace quorvel
