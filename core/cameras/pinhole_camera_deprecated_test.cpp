// The deprecated pinhole camera: it renders and frames like a current PinholeCamera without shift or tilt,
// and a transform source that is no transform gives way to one private LookAtTransform.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/camera_testing.h"
#include "core/cameras/pinhole_camera.h"
#include "core/cameras/pinhole_camera_deprecated.h"

namespace quorvel {
namespace {

using namespace camera_testing;
using iface::iptr;

const pinhole_camera_deprecated_imp_t& imp_of(const iptr<api::i_node1_t>& node)
{
    return static_cast<pinhole_camera_deprecated_t*>(iface::identity(node).get())->imp();
}

// Compares six rays per camera: three raster positions, each with the lens centre and an
// off-centre lens sample. The centre sample starts at the camera position, while the other one
// also exercises lens radius and focal distance when the lens is open.
void expect_same_rays(const iptr<api::i_node1_t>& a, const iptr<api::i_node1_t>& b)
{
    instance_t first(a), second(b);
    for (const sml::float2& raster : {sml::float2{{0, 0}}, sml::float2{{0.5f, 0.5f}}, sml::float2{{0.9f, 0.2f}}}) {
        for (const sml::float2& lens : {sml::float2{{0.5f, 0.5f}}, sml::float2{{0.8f, 0.3f}}}) {
            const ray_t ray = first.ray(raster[0], raster[1], lens[0], lens[1]);
            const ray_t expected = second.ray(raster[0], raster[1], lens[0], lens[1]);
            EXPECT_TRUE(near3(ray.origin, xyz(expected.origin)));
            EXPECT_TRUE(near3(ray.direction, xyz(expected.direction)));
        }
    }
}

TEST(PinholeCameraDeprecated, RendersAndFramesLikeThePinholeCameraWithoutShiftOrTilt)
{
    const plug_values_t values{
        {"fov", 50.0f}, {"aspect_ratio", 1.3f}, {"lens_radius", 0.05f}, {"focal_distance", 3.0f}};
    // The deprecated class has no shift or tilt plugs and reads them as 0, so the current camera
    // is given explicit zeros to match rather than relying on its defaults.
    plug_values_t untilted = values;
    for (const char* plug : {"horizontal_shift", "vertical_shift", "horizontal_tilt", "vertical_tilt"})
        untilted.emplace_back(plug, 0.0f);
    // Both cameras share one transform node, so a difference in the results can only come from the
    // cameras.
    auto look = make_look_at({1, 2, 3, 0}, {-4, 0, 1, 0}, {0, 1, 0, 0});
    auto deprecated = make_camera(clsids::PinholeCamera_Deprecated, values);
    auto current = make_camera(api::clsids::PinholeCamera, untilted);
    connect_named(deprecated, "transform", look);
    connect_named(current, "transform", look);
    deprecated->update(nullptr, false);
    current->update(nullptr, false);

    expect_same_rays(deprecated, current);

    float a[16], b[16];
    iface::query<api::i_projection_camera_t>(deprecated)->get_projection_matrix(a, 0.5f, 20.0f);
    iface::query<api::i_projection_camera_t>(current)->get_projection_matrix(b, 0.5f, 20.0f);
    // Exact equality is fair here: both classes pass equal values through the same shared
    // function, so even the rounding agrees.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], b[i]) << "projection element " << i;
    iface::query<api::i_projection_camera_t>(deprecated)->get_view_matrix(a);
    iface::query<api::i_projection_camera_t>(current)->get_view_matrix(b);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], b[i]) << "view element " << i;

    const std::array<float, 6> box{4, 2, -3, 6, 4, -1};
    sml::float3 eye[2], target[2], up[2];
    // One row per camera, holding left, right, bottom, top, near and far in that order.
    float window[2][6];
    int k = 0;
    for (const auto& node : {deprecated, current}) {
        iface::query<api::i_camera_t>(node)->frame_bounds(box, {{10, 5, 3}}, {{0, 0, 0}}, {{0, 1, 0}}, eye[k],
                                                          target[k], up[k], window[k][0], window[k][1], window[k][2],
                                                          window[k][3], window[k][4], window[k][5]);
        ++k;
    }
    EXPECT_EQ(eye[0], eye[1]);
    EXPECT_EQ(target[0], target[1]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(window[0][i], window[1][i]);
}

TEST(PinholeCameraDeprecated, TransformSourceThatIsNoTransformGivesWayToOnePrivateLookAt)
{
    auto deprecated = testing::make_node(clsids::PinholeCamera_Deprecated);
    connect_named(deprecated, "transform", make_impostor());
    deprecated->update(nullptr, false);
    const iptr<api::i_node1_t> first = imp_of(deprecated).private_transform();
    // Stops the test here on null, since the matrix query below needs the object.
    ASSERT_TRUE(first);

    // it renders and shows the view of a LookAtTransform at its defaults
    expect_same_rays(deprecated, make_camera(api::clsids::PinholeCamera));
    float view[16], expected[16];
    iface::query<api::i_projection_camera_t>(deprecated)->get_view_matrix(view);
    iface::query<api::i_transform_t>(first)->get_matrix(expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(near_value(view[i], expected[i])) << "element " << i;

    // later updates that need it again reuse it rather than adding one each time
    for (int update = 0; update < 2; ++update) {
        connect_named(deprecated, "transform", make_impostor());
        deprecated->update(nullptr, false);
        EXPECT_EQ(imp_of(deprecated).private_transform(), first);
    }

    // the current class has no such stand-in: without a transform it renders from the origin along -z
    auto current = testing::make_node(api::clsids::PinholeCamera);
    connect_named(current, "transform", make_impostor());
    current->update(nullptr, false);
    // A null transform reads as the identity, so the middle of the raster looks straight down the
    // camera's own axis.
    const ray_t ray = instance_t(current).ray(0.5f, 0.5f);
    EXPECT_TRUE(near3(ray.origin, {0, 0, 0}));
    EXPECT_TRUE(near3(ray.direction, {0, 0, -1}));
}

} // namespace
} // namespace quorvel
