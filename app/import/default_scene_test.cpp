/*
 * Builds the default scene in a graph fixture and checks the result from outside: names,
 * positions, wiring and start values. Values are read back through the plugs, the way the builder
 * set them, so a value that was skipped shows up here. Further tests cover the plug lookup with
 * and without a source, and a second build into slots that are already filled.
 */
#include "app/import/default_scene.h"

#include <gtest/gtest.h>

#include "app/commands/view_helpers.h"
#include "app/import/import_testing.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi::testing {
namespace {

struct default_scene_test : ::testing::Test {
    void SetUp() override
    {
        QUORVEL_REQUIRE_CORE();
    }
    // GoogleTest makes a new fixture object for each test, so node counts never carry over from
    // one test to the next.
    graph_fixture_t f;
};

TEST_F(default_scene_test, FiveNodesWiredWithTheirStartValues)
{
    const default_scene_t made = create_default_scene(f.host, f.root);
    // Counted first and fatally: an extra or missing node would make the checks below misleading.
    ASSERT_EQ(f.root->nodes().size(), 5u);
    const struct {
        const char* name;
        float x, y;
    } expected[] = {{"Renderer", 0, 0}, {"Scene", 0, 3}, {"Environment", 9, 6}, {"DefaultCamera", -9, 3},
                    {"PathTraceIntegrator", 9, 3}};
    for (const auto& e : expected) {
        auto node = named(f.root, e.name);
        ASSERT_TRUE(node) << e.name;
        EXPECT_EQ(position_of(node), (vector2f{{e.x, e.y}})) << e.name;
    }
    EXPECT_EQ(name_of(made.renderer), "Renderer");
    EXPECT_EQ(name_of(made.scene), "Scene");
    EXPECT_EQ(name_of(made.camera), "DefaultCamera");
    EXPECT_EQ(name_of(made.environment), "Environment");

    EXPECT_TRUE(f.feeds(made.scene, made.renderer, "scene"));
    EXPECT_TRUE(f.feeds(made.environment, made.scene, "environment"));
    EXPECT_TRUE(f.feeds(made.camera, made.renderer, "camera"));
    // The integrator is looked up by name because default_scene_t has no member for it.
    EXPECT_TRUE(f.feeds(named(f.root, "PathTraceIntegrator"), made.renderer, "integrator"));

    std::array<std::int32_t, 2> resolution{};
    float aspect = 0;
    ASSERT_TRUE(get_render_resolution(iface::query<iface::i_unknown_t>(made.renderer), resolution, aspect));
    EXPECT_EQ(resolution, (std::array<std::int32_t, 2>{1024, 682}));
    // Exact equality holds only if the aspect is the same float division, 1024 / 682, about
    // 1.5015.
    EXPECT_EQ(aspect, 1024.0f / 682.0f);

    float fov = 0;
    iface::query<api::i_float_t>(first_connected_node(f.core_of(made.camera), "fov"))->get_value(fov);
    EXPECT_EQ(fov, 40.0f);
    float intensity = 0;
    sml::float3 colour{};
    iface::query<api::i_rgb_spectrum_t>(first_connected_node(f.core_of(made.environment), "scale"))
        ->get_value(intensity, colour);
    EXPECT_FLOAT_EQ(intensity, 2.0f);
    // The colour is allowed a small tolerance, so it need not come back from the spectrum node bit
    // for bit.
    EXPECT_NEAR(colour[0], 1.0f, 1e-5f);
    EXPECT_NEAR(colour[1], 1.0f, 1e-5f);
    EXPECT_NEAR(colour[2], 1.0f, 1e-5f);
}

TEST_F(default_scene_test, FirstConnectedNodeIsNullWithoutASourceAndTheSourceOtherwise)
{
    const default_scene_t made = create_default_scene(f.host, f.root);
    auto renderer = f.core_of(made.renderer);
    EXPECT_FALSE(first_connected_node(nullptr, "camera"));
    // Here the plug itself is missing; after the disconnect below, the plug exists but has no
    // connections. Both paths must give null.
    EXPECT_FALSE(first_connected_node(renderer, "no such plug"));
    EXPECT_EQ(first_connected_node(renderer, "camera"), f.core_of(made.camera));
    f.core_of(made.renderer)->disconnect(renderer->find_plug("camera"), f.core_of(made.camera));
    EXPECT_FALSE(first_connected_node(renderer, "camera"));
}

TEST_F(default_scene_test, FilledSlotsTakeTheNewNodesAndTheOldOnesStayInTheirGraph)
{
    iptr<GraphEditor::i_node_t> renderer, scene, camera, environment;
    create_default_scene(f.host, f.root, renderer, scene, camera, environment);
    // Keeps a handle to the first renderer, because the second build overwrites the slot.
    const auto first = renderer;
    create_default_scene(f.host, f.root, renderer, scene, camera, environment);
    EXPECT_NE(renderer, first);
    // Two builds of five nodes: the second adds its own and neither reuses nor removes the first
    // five.
    EXPECT_EQ(f.root->nodes().size(), 10u);
    EXPECT_EQ(f.root->nodes().count(first), 1u);
}

} // namespace
} // namespace dorevezuvi::testing
