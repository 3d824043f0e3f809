// The occlusion integrator: its node and settings, and ambient occlusion on the sphere world: an open
// convex surface is white, the sky black, the inside of a closed sphere black unless the distance is
// shorter than its walls, and every estimate one of N + 1 levels.
#include "core/integrators/occlusion_integrator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/integrators/integrator_testing.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using namespace integrator_testing;
using ::quorvel::testing::connect;
using ::quorvel::testing::make_node;

const occlusion_integrator_factory_t& factory_imp(const iface::iptr<i_integrator_factory_t>& factory)
{
    return dynamic_cast<const occlusion_integrator_factory_t&>(*factory.get());
}

TEST(OcclusionIntegrator, NodeSettings)
{
    auto node = make_node(clsids::OcclusionIntegrator);
    EXPECT_EQ(iface::any_map_get<std::string>(node_classes().at(clsids::OcclusionIntegrator).class_info(), "class_name"),
              "OcclusionIntegrator");
    ASSERT_EQ(node->plugs().size(), 3u);
    EXPECT_EQ(node->plugs().at(1)->name(), "num occlusion samples");
    node->update(nullptr, false);
    occlusion_settings_t s = factory_imp(iface::query<i_integrator_t>(node)->create_factory()).settings();
    EXPECT_EQ(s.max_distance, 10.0f);
    EXPECT_EQ(s.samples, 16);
    EXPECT_EQ(s.epsilon, 1.52587890625e-05f) << "the plug's 128 in units of the machine epsilon";

    struct case_t {
        std::int32_t samples, held;
    };
    for (const case_t& c : {case_t{0, 1}, case_t{-5, 1}, case_t{7, 7}, case_t{1 << 30, 4096}}) {
        iface::iptr<api::i_node1_t> count;
        ASSERT_TRUE(int_t::create(nullptr, c.samples, api::i_node1_t::iid, count.slot()));
        connect(node, 1, count);
        node->update(nullptr, false);
        EXPECT_EQ(factory_imp(iface::query<i_integrator_t>(node)->create_factory()).settings().samples, c.held);
    }
}

std::vector<pixel_estimate_t> occlusion(const occlusion_settings_t& settings, const vector4_t& camera, int width)
{
    lambert_material_t material(1.0f);
    sphere_world_t world(&material, 1.0f);
    world_render_t render;
    render.camera_position = camera;
    // a light-path-expression output first: the light still goes to the beauty's slot
    render.rules = {{"CDL"}, {"C<.>*L"}, {"C<Ts>*B"}};
    render.output = 1;
    return render.run(make_integrator_factory<occlusion_integrator_factory_t>(settings), world, width, 8);
}

TEST(OcclusionIntegrator, OpenClosedAndOutOfReach)
{
    occlusion_settings_t settings;
    settings.samples = 4;
    const std::vector<pixel_estimate_t> outside = occlusion(settings, vector4_t{0, 0, -3, 1}, 10);
    EXPECT_EQ(outside[0].mean, 0.0) << "the sky";
    EXPECT_NEAR(outside[44].mean, 1.0, 1e-5) << "a convex surface is open all round";
    for (const pixel_estimate_t& p : outside)
        EXPECT_EQ(p.film_samples, 8);

    // from the centre of the sphere every wall is nearer than 10
    const std::vector<pixel_estimate_t> inside = occlusion(settings, vector4_t{0, 0, 0, 1}, 4);
    for (const pixel_estimate_t& p : inside)
        EXPECT_EQ(p.mean, 0.0);
    settings.max_distance = 1e-3f;
    for (const pixel_estimate_t& p : occlusion(settings, vector4_t{0, 0, 0, 1}, 4))
        EXPECT_NEAR(p.mean, 1.0, 1e-5);
}

TEST(OcclusionIntegrator, EstimatesTakeNPlusOneLevels)
{
    // half inside the sphere: a camera on the wall sees walls partly occluded
    occlusion_settings_t settings;
    settings.samples = 4;
    settings.max_distance = 1.0f;
    lambert_material_t material(1.0f);
    sphere_world_t world(&material, 1.0f);
    world_render_t render;
    render.camera_position = vector4_t{0, 0, -0.5f, 1};
    auto factory = make_integrator_factory<occlusion_integrator_factory_t>(settings);
    const std::vector<pixel_estimate_t> pixels = render.run(factory, world, 2, 1);
    for (const pixel_estimate_t& p : pixels) {
        const double levels = p.mean * 4.0;
        EXPECT_NEAR(levels, std::round(levels), 1e-4) << p.mean;
    }
}

} // namespace
} // namespace quorvel
