// The quad-scene builder gives light and surfaces the brightness their description states: an emitter
// seen head-on reads its radiance, and a Lambertian floor under an emitting ceiling that fills its sky
// reads reflectance times radiance.
#include "bench/cornell_box_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quorvel::bench {
namespace {

using boost::property_tree::ptree;

ptree triple(const std::array<float, 3>& v)
{
    ptree list;
    for (const float x : v) {
        ptree item;
        item.put_value(x);
        list.push_back({"", item});
    }
    return list;
}

// A floor of reflectance `albedo` at z = 0 and, at z = 1 facing down, an emitter 2000 units wide of
// radiance `radiance`; the camera at z = 0.5 looks down at the floor or up at the emitter.
ptree floor_under_sky(const std::array<float, 3>& radiance, float albedo, bool look_up)
{
    ptree d;
    d.put("image.width", 16);
    d.put("image.height", 16);
    d.put("render.samples_per_pixel", 64);
    d.put("render.max_path_length", 8);
    ptree camera;
    camera.add_child("eye", triple({0.0f, 0.0f, 0.5f}));
    camera.add_child("target", triple({0.0f, 0.0f, look_up ? 1.0f : 0.0f}));
    camera.add_child("up", triple({0.0f, 1.0f, 0.0f}));
    camera.put("vertical_fov_degrees", 30.0f);
    d.add_child("camera", camera);
    const float a = 1000.0f;
    ptree quads;
    ptree floor;
    ptree floor_vertices;
    for (const auto& v : {std::array<float, 3>{-a, -a, 0.0f}, {a, -a, 0.0f}, {a, a, 0.0f}, {-a, a, 0.0f}})
        floor_vertices.push_back({"", triple(v)});
    floor.add_child("vertices", floor_vertices);
    floor.add_child("reflectance_rgb", triple({albedo, albedo, albedo}));
    quads.push_back({"", floor});
    // the winding of the Cornell box's light, whose normal points down
    ptree light;
    ptree light_vertices;
    for (const auto& v : {std::array<float, 3>{a, -a, 1.0f}, {-a, -a, 1.0f}, {-a, a, 1.0f}, {a, a, 1.0f}})
        light_vertices.push_back({"", triple(v)});
    light.add_child("vertices", light_vertices);
    light.add_child("emitted_radiance_rgb", triple(radiance));
    quads.push_back({"", light});
    d.add_child("quads", quads);
    return d;
}

double luminance(const std::array<float, 3>& c) { return 0.212671 * c[0] + 0.71516 * c[1] + 0.072169 * c[2]; }

TEST(QuadSceneBrightness, EmittersAndLambertianSurfacesReadTheirAnalyticValues)
{
    struct case_t {
        std::array<float, 3> radiance;
        float albedo;
        bool look_up;
        double expected; // mean luminance
    } const cases[] = {
        {{1.0f, 1.0f, 1.0f}, 0.5f, true, 1.0},
        {{17.0f, 12.0f, 4.0f}, 0.5f, true, luminance({17.0f, 12.0f, 4.0f})},
        {{1.0f, 1.0f, 1.0f}, 0.5f, false, 0.5},
        {{17.0f, 12.0f, 4.0f}, 0.73f, false, 0.73 * luminance({17.0f, 12.0f, 4.0f})},
    };
    const public_entry_t entry;
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.look_up ? "emitter" : "floor") + " under radiance " + std::to_string(c.radiance[0]));
        const built_scene_t scene = build_quad_scene(entry, floor_under_sky(c.radiance, c.albedo, c.look_up));
        const render_result_t result = render_to(scene, scene.samples_per_pixel);
        // the emitter's edge is 1000 units away, so the floor's sky is full to within a thousandth
        EXPECT_NEAR(mean_luminance(result.rgba), c.expected, 0.03 * c.expected);
    }
}

TEST(QuadSceneBrightness, DescriptionsItCannotBuildAreRefused)
{
    const public_entry_t entry;
    ptree no_size = floor_under_sky({1.0f, 1.0f, 1.0f}, 0.5f, true);
    no_size.put("image.width", 0);
    EXPECT_THROW(build_quad_scene(entry, no_size), std::runtime_error);
    ptree triangle = floor_under_sky({1.0f, 1.0f, 1.0f}, 0.5f, true);
    triangle.get_child("quads").front().second.get_child("vertices").pop_back();
    EXPECT_THROW(build_quad_scene(entry, triangle), std::runtime_error);
}

} // namespace
} // namespace quorvel::bench
