// HDRIEnvironment: map coordinates, densities carried to solid angle, light points on the environment
// sphere, the scattering function of those points, importance sampling against its density, rotated
// maps and maps that hold no light.
#include "core/lights/hdri_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/lights/lights_testing.h"
#include "core/values/rgb_color.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::light_context_t;
using scene_testing::near_value;
using scene_testing::near_xyz;

struct HdriEnvironment : scene_testing::SceneTest {
    iface::iptr<api::i_node1_t> node = lights_testing::make_light<hdri_environment_t>();
    hdri_environment_imp_t& hdri = lights_testing::imp_of<hdri_environment_imp_t>(node);
};

TEST_F(HdriEnvironment, DefaultsAndMapCoordinates)
{
    for (std::int32_t plug = 0; plug < 3; ++plug)
        EXPECT_NE(scene_testing::source_of(node, plug), nullptr);
    ASSERT_EQ(hdri.light_elements().size(), 1u);
    const light_element_t& e = hdri.light_elements()[0];
    EXPECT_EQ(e.element, 0);
    EXPECT_EQ(e.area, 1.0f);
    EXPECT_EQ(e.power, 1.0f);
    EXPECT_GT(e.minimum.x, e.maximum.x);

    struct { scene_testing::xyz_t w; float u, v; } cases[] = {
        {{0, 0, -1}, 0.25f, 0.5f}, {{1, 0, 0}, 0.5f, 0.5f}, {{0, 0, 1}, 0.75f, 0.5f},
        {{-1, 0, 0}, 0.0f, 0.5f},  {{0, 1, 0}, 0.0f, 1.0f}, {{0, -1, 0}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float u = -1, v = -1, s = -1;
        ASSERT_TRUE(hdri.map_coordinates(scene_testing::vec(c.w), u, v, s));
        if (c.v > 0.0f && c.v < 1.0f) {
            EXPECT_NEAR(u, c.u, 1e-6f) << c.w[0] << c.w[1] << c.w[2];
        }
        EXPECT_NEAR(v, c.v, 1e-6f);
    }
    float u, v, s;
    EXPECT_FALSE(hdri.map_coordinates(vector4_t{NAN, 0, 0, 0}, u, v, s));
}

TEST_F(HdriEnvironment, LightSamplesPointsAndDensities)
{
    // a scene sphere of radius 10 and a camera 20 from its centre: r = 21
    lights_testing::fake_scene_t scene({}, 10.0f, {1, 2, 3});
    light_context_t lc(&scene, {21, 2, 3});
    const spectral_value_t L = rgb_to_spectrum_basis2(lc.context, 1, 1, 1);

    const float uv[2] = {0.25f, 0.5f};
    const light_sample_t* sample = hdri.prepare_light_sample(uv, 0.3f, 0, lc.context);
    ASSERT_NE(sample, nullptr);
    surface_hit_t receiver = lights_testing::hit_with_normal({0, 1, 0, 0}, {1, 2, 3, 0});
    surface_hit_t light_hit;
    light_ray_t ray{};
    std::uint32_t flags = 0;
    label_t label;
    float emission_density = 0, distance = 0;
    spectral_value_t out;
    hdri.sample_toward(out, receiver, light_hit, ray, flags, label, emission_density, distance, sample, lc.context);
    EXPECT_TRUE(near_xyz(ray.direction, {0, 0, -1}, 1e-6f));
    EXPECT_TRUE(near_value(ray.density, 0.050660588f));
    EXPECT_NEAR(out.lane[0], 19.73921f * L.lane[0], 1e-4f * 19.73921f * L.lane[0]);
    // from the centre: the point at r, facing back, with the full cosine
    EXPECT_TRUE(near_xyz(light_hit.P, {1, 2, -18}, 1e-5f));
    EXPECT_TRUE(near_xyz(light_hit.Ng, {0, 0, 1}, 1e-6f));
    EXPECT_TRUE(near_value(distance, 21.0f));
    EXPECT_TRUE(near_value(emission_density, 0.31830987f));
    EXPECT_EQ(flags, 9u);
    EXPECT_EQ(light_hit.instance, hdri.instance());
    EXPECT_EQ(light_hit.shading, &hdri.record());

    EXPECT_TRUE(near_value(hdri.emission_position_pdf(light_hit, lc.context), 0.00018044778f));
    // the density of the same point by position: the direction's density times cos / d^2
    EXPECT_TRUE(near_value(hdri.direct_position_pdf(receiver, light_hit, lc.context), 0.050660588f / 441.0f));

    bsdf_t* bsdf = nullptr;
    float area_density = 0;
    const float equator[2] = {0.0f, 0.5f};
    hdri.sample_emission(out, light_hit, bsdf, area_density, equator, 0, lc.context);
    EXPECT_TRUE(near_xyz(light_hit.P, {22, 2, 3}, 1e-5f));
    EXPECT_TRUE(near_xyz(light_hit.Ng, {-1, 0, 0}, 1e-6f));
    EXPECT_TRUE(near_xyz(light_hit.dPdu, {0, 0, 1}, 1e-6f));
    EXPECT_TRUE(near_xyz(light_hit.dPdv, {0, 1, 0}, 1e-6f));
    EXPECT_TRUE(near_value(area_density, 0.00018044778f));
    EXPECT_TRUE(all_lanes(out, 17409.982f, 1e-4f));
    ASSERT_NE(bsdf, nullptr);
    hdri.eval_light_vertex(out, light_hit, bsdf, area_density, lc.context);
    EXPECT_TRUE(all_lanes(out, 3.1415927f));

    // the zenith has no density: no record, no position density
    surface_hit_t above = lights_testing::hit_with_normal({0, -1, 0, 0}, {1, 23, 3, 0});
    emission_record_t* head = nullptr;
    emission_record_t** tail = &head;
    float weight_sum = 0.0f;
    hdri.emission_at_hit(receiver, above, 1.0f, weight_sum, tail, lc.context);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(hdri.direct_position_pdf(receiver, above, lc.context), 0.0f);
    // elsewhere one record, labelled, with the direct-sampling density
    lights_testing::set_label(node, hdri_environment_imp_t::label_plug_index, "sky");
    hdri.emission_at_hit(receiver, light_hit, 2.0f, weight_sum, tail, lc.context);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->label, label_t::intern("sky"));
    EXPECT_NEAR(head->value.lane[0], 2.0f * L.lane[0], 1e-5f);
    EXPECT_TRUE(near_value(head->density, 0.050660588f));
    EXPECT_FLOAT_EQ(weight_sum, head->weight);
}

TEST_F(HdriEnvironment, PointsScatterTheMapTowardTheScene)
{
    light_context_t lc;
    const spectral_value_t L = rgb_to_spectrum_basis2(lc.context, 1, 1, 1);
    const surface_hit_t point = lights_testing::hit_with_normal({0, 0, 1, 0}, {0, 0, -5, 0});
    const hdri_environment_bsdf_t bsdf(point, &hdri, label_t());
    const float s = std::sqrt(0.75f);
    struct { vector4_t wi; std::uint32_t mask; float pdf, value, adjoint; } cases[] = {
        {{0, 0, 1, 0}, 127, 0.31830987f, 0.31830987f, 0.31830987f},
        {{s, 0, 0.5f, 0}, 127, 0.15915494f, 0.31830987f, 0.15915494f},
        {{0, 0, -1, 0}, 127, 0.0f, 0.0f, 0.0f},
        {{0, 0, 1, 0}, 8, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        std::uint32_t flags = 0;
        label_t label;
        float pdf = -1, adjoint_pdf = -1;
        const spectral_value_t v = bsdf.eval(c.wi, c.wi, 0.0f, c.mask, flags, label, pdf, lc.context);
        const spectral_value_t a = bsdf.eval_adjoint_pdf(c.wi, c.wi, c.mask, adjoint_pdf, lc.context);
        EXPECT_NEAR(pdf, c.pdf, 1e-6f);
        EXPECT_NEAR(v.lane[1], c.value * L.lane[1], 1e-6f);
        EXPECT_NEAR(a.lane[1], c.adjoint * L.lane[1], 1e-6f);
        EXPECT_EQ(flags, 9u);
    }
    EXPECT_EQ(bsdf.matches(9), 1);
    EXPECT_EQ(bsdf.matches(8), 0);
    bsdf_sample_t sample;
    std::uint32_t flags;
    label_t label;
    const spectral_value_t v = bsdf.sample_adjoint(point.Ng, sample, sml::float2{0.3f, 0.0f}, 0.0f, 127, flags, label, lc.context);
    EXPECT_NEAR(dot3(sample.direction, point.Ng), 0.0f, 1e-6f);
    EXPECT_EQ(sample.pdf, 0.0f);
    EXPECT_NEAR(v.lane[0], L.lane[0], 1e-6f);
}

TEST_F(HdriEnvironment, DrawsDirectionsByTheMapUnderARotation)
{
    std::vector<float> cells(16 * 8, 0.2f);
    for (int j = 3; j < 6; ++j)
        cells[2 * 16 + j] = 30.0f;
    cells[5 * 16 + 9] = 0.0f;
    scene_testing::reconnect(node, hdri_environment_imp_t::environment_plug, lights_testing::make_map_node(16, cells));
    const transform_data_t rotation = make_transform_data(identity_affine_matrix,
                                                          axis_rotation(vector4_t{1, 2, 0.5f, 0}, 0.7f));
    scene_testing::reconnect(node, hdri_environment_imp_t::transform_plug, scene_testing::make_test_transform(rotation));
    node->update(nullptr, false);

    lights_testing::fake_scene_t scene({}, 1.0f);
    light_context_t lc(&scene);
    const surface_hit_t receiver = lights_testing::hit_with_normal({0, 1, 0, 0});
    // cells of the test that are the map's own cells: about the map's zenith, sectors from its -x toward -z
    const vector4_t map_axis = apply_to_direction(rotation.matrix, vector4_t{0, 1, 0, 0});
    const tangent_frame_t map_sectors{apply_to_direction(rotation.matrix, vector4_t{-1, 0, 0, 0}),
                                      apply_to_direction(rotation.matrix, vector4_t{0, 0, -1, 0})};
    const auto result = lights_testing::direction_chi2(
        [&](float u0, float u1) {
            const float uv[2] = {u0, u1};
            const light_sample_t* sample = hdri.prepare_light_sample(uv, 0.0f, 0, lc.context);
            surface_hit_t light_hit;
            light_ray_t ray{};
            std::uint32_t f;
            label_t l;
            float emission_density, distance;
            spectral_value_t out;
            hdri.sample_toward(out, receiver, light_hit, ray, f, l, emission_density, distance, sample, lc.context);
            if (ray.density > 0.0f) {
                // the value is the radiance seen that way over the density
                const spectral_value_t L = hdri.radiance(ray.direction, lc.context);
                EXPECT_NEAR(out.lane[0] * ray.density, L.lane[0], 1e-3f * L.lane[0] + 1e-6f);
            }
            lc.pool.reset();
            return lights_testing::direction_draw_t{ray.direction, ray.density};
        },
        [&](const vector4_t& w) { return hdri.direction_pdf(w); }, map_axis, -1.0f, 8, 16, 150000, 51, 2e-3f,
        &map_sectors);
    EXPECT_GT(result.p_value, 1e-3) << result.statistic;

    // the radiance seen in w is the map's value at R^-1 w
    const vector4_t local{0.3f, 0.8f, -0.52f, 0.0f};
    const vector4_t world = apply_to_direction(rotation.matrix, local);
    float u, v, s;
    ASSERT_TRUE(hdri.map_coordinates(world, u, v, s));
    const float phi = std::atan2(-local.z, -local.x) + 6.2831855f;
    EXPECT_NEAR(u, std::fmod(phi, 6.2831855f) / 6.2831855f, 1e-4f);
    EXPECT_NEAR(v, 1.0f - std::acos(local.y / std::sqrt(dot3(local, local))) / 3.1415927f, 1e-4f);
}

TEST_F(HdriEnvironment, MapsWithoutLightGiveNoSamples)
{
    lights_testing::fake_scene_t scene({}, 1.0f);
    light_context_t lc(&scene);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const std::vector<float>& cells : {std::vector<float>(8, 0.0f), std::vector<float>(8, nan)}) {
        scene_testing::reconnect(node, 0, lights_testing::make_map_node(4, cells));
        node->update(nullptr, false);
        const float uv[2] = {0.4f, 0.6f};
        const light_sample_t* sample = hdri.prepare_light_sample(uv, 0.0f, 0, lc.context);
        surface_hit_t light_hit;
        light_ray_t ray{};
        std::uint32_t f;
        label_t l;
        float emission_density, distance = 5.0f;
        spectral_value_t out(1.0f);
        hdri.sample_toward(out, lights_testing::hit_with_normal({0, 1, 0, 0}), light_hit, ray, f, l, emission_density,
                           distance, sample, lc.context);
        EXPECT_TRUE(all_lanes(out, 0.0f));
        EXPECT_EQ(ray.density, 0.0f);
        EXPECT_EQ(distance, 0.0f);
        EXPECT_TRUE(all_lanes(hdri.radiance(vector4_t{0, 0, 1, 0}, lc.context), 0.0f));
    }
}

TEST_F(HdriEnvironment, OlderBodiesGetTheirLabelPlug)
{
    const auto read = scene_testing::read_stream(scene_testing::write_stream(lights_testing::make_without_plugs<hdri_environment_t>()));
    ASSERT_EQ(read->plugs().size(), 3u);
    EXPECT_EQ(read->plugs().at(2)->name(), "label");
    EXPECT_NE(scene_testing::source_of(read, 2), nullptr);
}

} // namespace
} // namespace quorvel
