// The pinhole camera's application views: the projection and view matrices of the render view, and the
// framing of a box, which must agree with how the camera renders.
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/camera_testing.h"
#include "core/cameras/pinhole_camera.h"

namespace quorvel {
namespace {

using namespace camera_testing;
using iface::iptr;

iptr<api::i_node1_t> pinhole(const plug_values_t& values = {})
{
    return make_identity_camera(api::clsids::PinholeCamera, values);
}

std::array<float, 16> projection(const iptr<api::i_node1_t>& camera, float near, float far)
{
    std::array<float, 16> m;
    iface::query<api::i_projection_camera_t>(camera)->get_projection_matrix(m.data(), near, far);
    return m;
}

std::array<float, 16> view(const iptr<api::i_node1_t>& camera)
{
    std::array<float, 16> m;
    iface::query<api::i_projection_camera_t>(camera)->get_view_matrix(m.data());
    return m;
}

TEST(PinholeCamera, ProjectionMatrix)
{
    struct element_t {
        int row, column;
        float value;
    };
    struct projection_case_t {
        const char* name;
        plug_values_t values;
        float near, far;
        std::vector<element_t> elements;
    };
    const std::vector<projection_case_t> cases{
        {"defaults",
         {},
         1.0f,
         100.0f,
         {{0, 0, 1.60033f}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 0, 0}, {1, 1, 1.60033f}, {1, 2, 0}, {1, 3, 0},
          {2, 0, 0}, {2, 1, 0}, {2, 2, -1.0002f}, {2, 3, -0.02f}, {3, 0, 0}, {3, 1, 0}, {3, 2, -1}, {3, 3, 0}}},
        {"wide and shifted",
         {{"aspect_ratio", 2.0f}, {"horizontal_shift", 0.25f}},
         0.5f,
         10.0f,
         {{0, 0, 0.80017f}, {0, 2, 0.5f}, {1, 1, 1.60033f}, {2, 2, -1.08359f}, {2, 3, -0.84385f}}},
    };
    for (const projection_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = projection(pinhole(c.values), c.near, c.far);
        for (const element_t& e : c.elements)
            EXPECT_TRUE(near_value(m[4 * e.row + e.column], e.value, 1e-4f)) << "(" << e.row << ", " << e.column << ")";
    }
}

// Depths a perspective projection cannot use give way to the render view's own range, 0.01 to 10000, and
// the widened near plane stays in front of the eye: both ends of that range land inside the depth range.
TEST(PinholeCamera, ProjectionOfUnusableDepths)
{
    const auto ndc_depth = [](const std::array<float, 16>& m, float distance) {
        return (m[10] * -distance + m[11]) / distance;
    };
    const std::vector<std::pair<float, float>> depths{{0.01f, 10000.0f}, {0.0f, 100.0f}, {-1.0f, 5.0f}, {NAN, 5.0f},
                                                      {5.0f, 5.0f},      {5.0f, 1.0f},   {1.0f, INFINITY}};
    for (const auto& [near, far] : depths) {
        SCOPED_TRACE(::testing::Message() << "near " << near << ", far " << far);
        const auto m = projection(pinhole(), near, far);
        for (float value : m)
            ASSERT_TRUE(std::isfinite(value));
        EXPECT_EQ(m[14], -1.0f);
        EXPECT_GT(ndc_depth(m, 0.01f), -1.0f);
        EXPECT_LE(ndc_depth(m, 10000.0f), 1.0f);
        EXPECT_LT(ndc_depth(m, 0.01f), ndc_depth(m, 10000.0f));
    }
}

TEST(PinholeCamera, ViewMatrixIsTheRenderedTransform)
{
    // the tilt turns the view as the rendering camera does
    const auto tilted = view(pinhole({{"vertical_tilt", 0.5f}}));
    const float expected[16] = {1, 0, 0, 0, 0, 0.84805f, -0.52992f, 0, 0, 0.52992f, 0.84805f, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(near_value(tilted[i], expected[i])) << "element " << i;

    // untilted, it is the transform's own matrix
    auto camera = pinhole();
    auto look = make_look_at({1, 2, 3, 0}, {-4, 0, 1, 0}, {0, 1, 0, 0});
    connect_named(camera, "transform", look);
    camera->update(nullptr, false);
    std::array<float, 16> transform;
    iface::query<api::i_transform_t>(look)->get_matrix(transform.data());
    const auto untilted = view(camera);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(near_value(untilted[i], transform[i])) << "element " << i;

    // without a transform source: the identity, whatever the tilts
    auto without = pinhole({{"vertical_tilt", 0.5f}, {"horizontal_tilt", -0.3f}});
    connect_named(without, "transform", make_impostor());
    without->update(nullptr, false);
    const auto identity = view(without);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
}

struct framed_t {
    sml::float3 eye, target, up;
    float left = 7, right = 7, bottom = 7, top = 7, near = 7, far = 7;
};

framed_t frame(const iptr<api::i_node1_t>& camera, const std::array<float, 6>& box, const sml::float3& eye,
               const sml::float3& up = {{0, 1, 0}})
{
    framed_t f;
    iface::query<api::i_camera_t>(camera)->frame_bounds(box, eye, {{0, 0, 0}}, up, f.eye, f.target, f.up, f.left,
                                                        f.right, f.bottom, f.top, f.near, f.far);
    return f;
}

vector4_t v(const sml::float3& f) { return {f[0], f[1], f[2], 0.0f}; }

TEST(PinholeCamera, FramesABox)
{
    struct framing_case_t {
        const char* name;
        plug_values_t values;
        std::array<float, 6> box;
        sml::float3 eye;
        xyz_t new_eye, new_target;
        float left, right, bottom, top;
    };
    const float h = 0.62487f;
    const std::vector<framing_case_t> cases{
        {"cube from the front", {}, {-1, -1, -1, 1, 1, 1}, {{0, 0, 10}}, {0, 0, 2.60033f}, {0, 0, 1}, -h, h, -h, h},
        {"cube from the side", {}, {4, 2, -3, 6, 4, -1}, {{10, 0, 0}}, {7.60033f, 3, -2}, {6, 3, -2}, -h, h, -h, h},
        {"shifted window",
         {{"horizontal_shift", 0.25f}},
         {-1, -1, -1, 1, 1, 1},
         {{0, 0, 10}},
         {-0.91308f, 0, 2.92247f},
         {-0.91308f, 0, 1.19571f},
         -0.31243f,
         0.93730f,
         -h,
         h},
        // a point: the eye steps back one unit rather than onto the target
        {"point", {}, {0, 0, 3, 0, 0, 3}, {{0, 0, 10}}, {0, 0, 4}, {0, 0, 3}, -h, h, -h, h},
    };
    for (const framing_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const framed_t f = frame(pinhole(c.values), c.box, c.eye);
        EXPECT_TRUE(near3(v(f.eye), c.new_eye, 1e-4f));
        EXPECT_TRUE(near3(v(f.target), c.new_target, 1e-4f));
        EXPECT_EQ(f.up, (sml::float3{{0, 1, 0}}));
        EXPECT_TRUE(near_value(f.left, c.left, 1e-4f));
        EXPECT_TRUE(near_value(f.right, c.right, 1e-4f));
        EXPECT_TRUE(near_value(f.bottom, c.bottom, 1e-4f));
        EXPECT_TRUE(near_value(f.top, c.top, 1e-4f));
        EXPECT_EQ(f.near, -0.5f);
        EXPECT_EQ(f.far, 0.5f);
    }
}

// Rendered from the placement that framing gives, with the same shift and tilt, the box's centre lies at
// the image's centre, and an untilted camera sees every corner: framing and rendering turn the view alike.
TEST(PinholeCamera, FramedBoxIsCentredInTheRenderedImage)
{
    struct view_case_t {
        const char* name;
        sml::float3 eye;
        plug_values_t values;
        bool untilted; // then every corner is inside the image as well
    };
    const std::vector<view_case_t> cases{
        {"front, untilted", {{0, 0, 10}}, {}, true},
        {"front, horizontal tilt", {{0, 0, 10}}, {{"horizontal_tilt", 0.3f}}, false},
        {"front, vertical tilt", {{0, 0, 10}}, {{"vertical_tilt", 0.3f}}, false},
        {"side, both tilts", {{10, 0, 0}}, {{"horizontal_tilt", 0.3f}, {"vertical_tilt", 0.2f}}, false},
        {"oblique, untilted, wide", {{10, 5, 3}}, {{"aspect_ratio", 1.8f}}, true},
        {"oblique, shifted and tilted",
         {{10, 5, 3}},
         {{"horizontal_shift", 0.2f}, {"vertical_shift", -0.1f}, {"horizontal_tilt", 0.1f}, {"vertical_tilt", 0.05f}},
         false},
    };
    const std::array<float, 6> box{4, 2, -3, 6, 4, -1};
    for (const view_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const framed_t f = frame(pinhole(c.values), box, c.eye);
        auto camera = pinhole(c.values);
        connect_named(camera, "transform", make_look_at(v(f.eye), v(f.target), v(f.up)));
        camera->update(nullptr, false);
        instance_t rendered(camera);
        surface_hit_t at_eye;
        at_eye.P = v(f.eye);
        sml::float2 raster{};
        ASSERT_TRUE(rendered->raster_position(at_eye, normalize(vector4_t{5, 3, -2, 0} - at_eye.P), raster));
        EXPECT_TRUE(near_value(raster[0], 0.5f, 1e-3f));
        EXPECT_TRUE(near_value(raster[1], 0.5f, 1e-3f));
        if (c.untilted) {
            for (int corner = 0; corner < 8; ++corner) {
                const vector4_t p{box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2], 0};
                // a corner exactly on the right or bottom edge counts as outside: look a hair inside
                const vector4_t towards = normalize(p + 1e-4f * (vector4_t{5, 3, -2, 0} - p) - at_eye.P);
                EXPECT_TRUE(rendered->raster_position(at_eye, towards, raster)) << "corner " << corner;
            }
        }
    }
}

} // namespace
} // namespace quorvel
