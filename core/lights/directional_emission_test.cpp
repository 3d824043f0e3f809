// DirectionalEmission and NonuniformEmission: texture-driven light over directions and over the surface,
// the mapping between directions and texture coordinates, and sampling against the reported density.
#include "core/lights/directional_emission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/lights/lights_testing.h"
#include "core/lights/nonuniform_area_emission.h"
#include "core/values/rgb_color.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::hit_with_normal;
using lights_testing::light_context_t;
using lights_testing::test_map_t;

// Exercises lights whose strength comes from a texture, first over directions and then over the
// surface. The mapping is tested as a round trip, then the scattering function is fed small maps
// whose own brightness and density supply the expected numbers, and its sampling is held against
// its evaluation. The node tests go through plugs and updates, ending with maps that give no
// light. Evaluation and sampling share one map object in each direct test, since the two must
// describe the same texture.
constexpr vector4_t up{0.0f, 0.0f, 1.0f, 0.0f};

TEST(DirectionalEmission, DirectionsAndTextureCoordinatesAreInverses)
{
    // A tilted normal keeps the frame off the world axes, so a mix-up of S, T and Ns would show.
    const surface_hit_t hit = hit_with_normal(normalize(vector4_t{0.3f, -0.2f, 0.9f, 0.0f}));
    // u = 0.25 looks toward -T; v = 0 along Ns, 1 opposite
    EXPECT_TRUE(scene_testing::near_xyz(uv_to_direction(0.25f, 0.5f, hit.S, hit.T, hit.Ns),
                                        {-hit.T.x, -hit.T.y, -hit.T.z}, 1e-5f));
    // At v = 0 the sine is 0 and u has no effect, so 0.7 is arbitrary.
    EXPECT_TRUE(scene_testing::near_xyz(uv_to_direction(0.7f, 0.0f, hit.S, hit.T, hit.Ns),
                                        {hit.Ns.x, hit.Ns.y, hit.Ns.z}, 1e-5f));
    // The grid keeps clear of the poles, where u is undetermined, and of the seam where u wraps
    // from 1 to 0.
    for (float u : {0.05f, 0.3f, 0.55f, 0.9f})
        for (float v : {0.1f, 0.5f, 0.8f}) {
            float u2 = -1.0f, v2 = -1.0f;
            ASSERT_TRUE(direction_to_uv(uv_to_direction(u, v, hit.S, hit.T, hit.Ns), hit.S, hit.T, hit.Ns, u2, v2));
            EXPECT_NEAR(u2, u, 1e-5f);
            EXPECT_NEAR(v2, v, 1e-5f);
        }
    float u = 0.0f, v = 0.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(direction_to_uv(vector4_t{nan, 0, 0, 0}, hit.S, hit.T, hit.Ns, u, v));
    // a component just past 1 still maps
    EXPECT_TRUE(direction_to_uv(vector4_t{0, 0, 1.0000001f, 0}, up, up, up, u, v));
    // An arc cosine would return NaN for this input, since its argument lies just outside [-1, 1].
    EXPECT_TRUE(std::isfinite(v));
}

TEST(DirectionalEmission, EvaluatesTheTextureOnAdmittedSides)
{
    light_context_t lc;
    const test_map_t map(2, {1.0f, 3.0f, 2.0f, 2.0f});
    const surface_hit_t hit = hit_with_normal(up);
    const directional_bsdf_t bsdf(hit, &map, &map, label_t::intern("ies"));
    // Both slanted directions lie 45 degrees off the surface plane: the front one maps to v =
    // 0.25, the one behind to v = 0.75. The masks 9 and 10 have a bit in common, so the two
    // single-lobe rows fail if any shared bit were enough to admit a side. The tangent row expects
    // 10 because a cosine of 0 is not greater than 0.
    const float s = std::sqrt(0.5f);
    struct { const char* name; vector4_t wi; std::uint32_t mask; std::uint32_t flags; bool admitted; } cases[] = {
        {"front", {s, 0, s, 0}, 127, 9, true},
        {"behind", {s, 0, -s, 0}, 127, 10, true},
        {"front, back lobe only", {s, 0, s, 0}, 10, 9, false},
        {"behind, front lobe only", {s, 0, -s, 0}, 9, 10, false},
        {"tangent", {1, 0, 0, 0}, 127, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t flags = 0;
        label_t label;
        float pdf = -1.0f, adjoint_pdf = -1.0f;
        const spectral_value_t v = bsdf.eval(up, c.wi, 0.0f, c.mask, flags, label, pdf, lc.context);
        const spectral_value_t a = bsdf.eval_adjoint_pdf(up, c.wi, c.mask, adjoint_pdf, lc.context);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(label, label_t::intern("ies"));
        // Here w holds the texture's v coordinate, as v is already the value.
        float u = 0.0f, w = 0.0f;
        direction_to_uv(c.wi, hit.S, hit.T, hit.Ns, u, w);
        const float expected = c.admitted ? map.brightness(point_2d_t{u, w}) : 0.0f;
        // 19.73921 is 2 pi^2, the factor between an area of (u, v) and solid angle before the
        // sine.
        const float density =
            c.admitted ? map.pdf(point_2d_t{u, w}) / (19.73921f * std::sin(3.1415927f * (1.0f - w))) : 0.0f;
        EXPECT_TRUE(all_lanes(v, expected));
        // Only the adjoint value carries the cosine; for the slanted rows it is 0.7071 of the
        // plain one.
        EXPECT_TRUE(all_lanes(a, expected * std::fabs(dot3(c.wi, up))));
        EXPECT_NEAR(pdf, density, 1e-5f);
        // Exact equality holds because the density is computed before the adjoint choice is made.
        EXPECT_EQ(pdf, adjoint_pdf);
    }
}

TEST(DirectionalEmission, SamplesByTheTextureAgainstItsDensity)
{
    light_context_t lc;
    // a bright band, a dark quarter that is never drawn, and the rest dim
    std::vector<float> cells(8 * 4, 0.5f);
    // The band holds 8 * 4 = 32 of the cells' total of 43, a strong contrast for the statistic to
    // resolve.
    for (int j = 0; j < 8; ++j)
        cells[8 + j] = 4.0f;
    for (int j = 0; j < 2; ++j)
        cells[24 + j] = 0.0f;
    const test_map_t map(8, cells);
    const vector4_t normal = normalize(vector4_t{0.1f, 0.8f, -0.4f, 0.0f});
    const directional_bsdf_t bsdf(hit_with_normal(normal), &map, &map, label_t());
    const auto result = lights_testing::direction_chi2(
        [&](float u0, float u1) {
            bsdf_sample_t d;
            std::uint32_t f;
            label_t l;
            const spectral_value_t value = bsdf.sample_adjoint(normal, d, sml::float2{u0, u1}, 0.0f, 127, f, l, lc.context);
            // A draw without density leaves the direction unset and the value zero, so there is
            // nothing to compare or divide by.
            if (d.pdf > 0.0f) {
                float pdf = 0.0f;
                const spectral_value_t adjoint = bsdf.eval_adjoint_pdf(normal, d.direction, 127, pdf, lc.context);
                EXPECT_NEAR(value.lane[0], adjoint.lane[0] / d.pdf, 1e-3f * value.lane[0] + 1e-5f);
            }
            return lights_testing::direction_draw_t{d.direction, d.pdf};
        },
        [&](const vector4_t& w) {
            float pdf = 0.0f;
            bsdf.eval_pdf(normal, w, 127, pdf, lc.context);
            return pdf;
        },
        normal, -1.0f, 12, 12, 120000, 41);
    EXPECT_GT(result.p_value, 1e-3) << result.statistic;

    // a texture that draws nothing: no value and no density, never a division by zero
    const test_map_t black(2, {0.0f, 0.0f});
    const directional_bsdf_t dark(hit_with_normal(up), &black, &black, label_t());
    bsdf_sample_t d;
    std::uint32_t f;
    label_t l;
    // The sampled density is not above 0, so the call returns before it reaches the division.
    EXPECT_TRUE(all_lanes(dark.sample_adjoint(up, d, sml::float2{0.3f, 0.6f}, 0.0f, 127, f, l, lc.context), 0.0f));
    EXPECT_EQ(d.pdf, 0.0f);
}

TEST(DirectionalEmission, NodeReadsItsTextureAndLabel)
{
    auto node = lights_testing::make_light<directional_emission_t>();
    const auto& imp = lights_testing::imp_of<directional_emission_imp_t>(node);
    lights_testing::set_label(node, directional_emission_imp_t::label_plug_index, "profile");
    EXPECT_EQ(imp.label(), label_t::intern("profile"));
    light_context_t lc;
    const bsdf_t* bsdf = imp.make_light_bsdf(hit_with_normal(up), lc.context);
    // Not null only if an update has found both the texture and its sampling.
    ASSERT_NE(bsdf, nullptr);
    float pdf = 0.0f;
    const float s = std::sqrt(0.5f);
    const spectral_value_t v = bsdf->eval_pdf(up, vector4_t{0, s, s, 0}, 127, pdf, lc.context);
    // The default map is white, so the expected value is white converted in the same context.
    const spectral_value_t white = rgb_to_spectrum_basis2(lc.context, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(v.lane[0], white.lane[0], 1e-5f);
    // a uniform texture: 1 / (2 pi^2 sin theta') at 45 degrees from the normal
    EXPECT_NEAR(pdf, 1.0f / (19.73921f * s), 1e-5f);

    const auto read = scene_testing::read_stream(scene_testing::write_stream(lights_testing::make_without_plugs<directional_emission_t>()));
    ASSERT_EQ(read->plugs().size(), 2u);
    // The label follows the map in plug_index_t, hence position 1.
    EXPECT_EQ(read->plugs().at(1)->name(), "label");
}

TEST(NonuniformEmission, ForwardsTheMapAndWeighsByAreaAlone)
{
    auto node = lights_testing::make_light<nonuniform_area_emission_t>();
    const auto& emission = lights_testing::imp_of<nonuniform_area_emission_imp_t>(node);
    light_context_t lc;
    wavelength_quadrature_t quadrature;
    spectral_table_eval(quadrature);
    EXPECT_TRUE(emission.emits());
    // The power is exactly 1 with the default map and stays 1 for the maps below, so it does not
    // depend on the map's content.
    EXPECT_EQ(emission.emitted_power(quadrature), 1.0f);
    spectral_value_t out;
    emission.eval_emission(out, hit_with_normal(up), lc.context);
    EXPECT_NEAR(out.lane[0], rgb_to_spectrum_basis2(lc.context, 1, 1, 1).lane[0], 1e-6f);
    // Black, negative and NaN levels must all evaluate to zero light, while the light still counts
    // as emitting.
    for (float level : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        iface::iptr<api::i_node1_t> map;
        ASSERT_TRUE(rgb_spectrum_t::create_scaled(nullptr, level, sml::float3{1.0f, 1.0f, 1.0f}, api::i_node1_t::iid,
                                                  map.slot()));
        scene_testing::reconnect(node, 0, map);
        // The reconnected map is read only after this update.
        node->update(nullptr, false);
        EXPECT_TRUE(all_lanes(emission.eval_emission(out, hit_with_normal(up), lc.context), 0.0f));
        EXPECT_TRUE(emission.emits());
        EXPECT_EQ(emission.emitted_power(quadrature), 1.0f);
    }
}

} // namespace
} // namespace quorvel
