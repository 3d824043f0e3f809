// The render-time pinhole camera: primary rays, lens points, projection back to the raster, auto focus,
// the camera scattering function's importance and sampling, and the values that cannot be used as given.
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/camera_testing.h"
#include "core/cameras/pinhole_camera.h"
#include "core/cameras/pinhole_camera_bsdf.h"
#include "core/cameras/pinhole_camera_instance.h"
#include "core/values/bool.h"

namespace quorvel {
namespace {

using namespace camera_testing;
using iface::iptr;

// fov 64, aspect 1, no lens, no shift or tilt, identity transform: the window is +-tan(32 degrees).
constexpr float default_half_window = 0.6248693f;
// the window's area, (2 tan 32 degrees)^2: importance over it integrates to 1
constexpr float default_importance_constant = 1.5618466f;

// The lens edge case in the ray table follows from these two numbers: from (0.1, 0, 0) to the
// focus at (0, 0, -2) is (-0.1, 0, -2), which normalises to (-0.049938, 0, -0.998752). Changing
// either number means recomputing the expected rays of several tests.
const plug_values_t lens_camera{{"lens_radius", 0.1f}, {"focal_distance", 2.0f}};
// Shift and tilt both move the window, in units of its full size. The centre is at x = (0.2 + 0.1)
// * 1.5 * 2 * 0.6248693 = 0.562382 and y = (-0.1 + 0.05) * 2 * 0.6248693 = -0.062487. The tilt
// also turns the view, so the expected centre ray is not just that point normalised.
const plug_values_t tilted_camera{{"aspect_ratio", 1.5f},     {"horizontal_shift", 0.2f}, {"vertical_shift", -0.1f},
                                  {"horizontal_tilt", 0.1f}, {"vertical_tilt", 0.05f}};

// With no values given the plugs keep their defaults. Tests that need another source on a plug
// connect it to the returned node and call update before they make an instance from it.
iptr<api::i_node1_t> pinhole(const plug_values_t& values = {})
{
    return make_identity_camera(api::clsids::PinholeCamera, values);
}

// --- primary rays ---

struct ray_case_t {
    const char* name;
    plug_values_t values;
    // Raster y grows downwards while camera y grows upwards. For (0.25, 0.75) the window point is
    // x = -0.5 * 0.6248693 = -0.31243 and y = -0.31243 at z = -1, which normalises to (-0.285781,
    // -0.285781, -0.91469).
    sml::float2 raster;
    // The sample (0.5, 0.5) is the lens centre and 0 or 1 on one axis is the rim. It makes no
    // difference to a camera without a lens radius.
    sml::float2 lens;
    xyz_t origin;
    xyz_t direction;
};

TEST(PinholeCameraInstance, RaysThroughRasterPositions)
{
    const std::vector<ray_case_t> cases{
        {"top-left corner", {}, {{0, 0}}, {{0.5f, 0.5f}}, {0, 0, 0}, {-0.468238f, 0.468238f, -0.749337f}},
        {"centre", {}, {{0.5f, 0.5f}}, {{0.5f, 0.5f}}, {0, 0, 0}, {0, 0, -1}},
        {"bottom-right corner", {}, {{1, 1}}, {{0.5f, 0.5f}}, {0, 0, 0}, {0.468238f, -0.468238f, -0.749337f}},
        {"lower left", {}, {{0.25f, 0.75f}}, {{0.5f, 0.5f}}, {0, 0, 0}, {-0.285781f, -0.285781f, -0.91469f}},
        {"lens edge aims at the focus", lens_camera, {{0.5f, 0.5f}}, {{1, 0.5f}}, {0.1f, 0, 0},
         {-0.049938f, 0, -0.998752f}},
        {"lens centre", lens_camera, {{0.5f, 0.5f}}, {{0.5f, 0.5f}}, {0, 0, 0}, {0, 0, -1}},
        {"shifted and tilted window", tilted_camera, {{0.5f, 0.5f}}, {{0.5f, 0.5f}}, {0, 0, 0},
         {0.320719f, -0.112249f, -0.9405f}},
        // a negative radius is a pinhole here as it is for start_path
        {"negative lens radius", {{"lens_radius", -0.1f}, {"focal_distance", 2.0f}}, {{0.5f, 0.5f}}, {{1, 0.5f}},
         {0, 0, 0}, {0, 0, -1}},
    };
    for (const ray_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        instance_t camera(pinhole(c.values));
        camera->generate_ray(c.raster, c.lens, nullptr); // nothing to write to, nothing written
        // The same samples go through the camera again with a ray to fill, after the call with a
        // null ray has shown that the output is optional.
        const ray_t ray = camera.ray(c.raster[0], c.raster[1], c.lens[0], c.lens[1]);
        EXPECT_TRUE(near3(ray.origin, c.origin));
        EXPECT_TRUE(near3(ray.direction, c.direction));
        // The range is compared exactly: a primary ray starts at the lens and has no far limit, so
        // no near or far clipping comes from the camera.
        EXPECT_EQ(ray.t_near, 0.0f);
        EXPECT_EQ(ray.t_far, INFINITY);
        EXPECT_EQ(ray.reserved, 0);
    }

    // only exactly (0.5, 0.5) is the lens centre: a hair beside it goes through the lens
    const ray_t beside = instance_t(pinhole(lens_camera)).ray(0.5f, 0.5f, 0.5f, 0.50001f);
    // The sample is 0.00001 off centre, which is 0.00002 of the radius, so the origin moves by 0.1
    // * 0.00002 = 2e-6. The bound of 1e-6 would catch a centre test that uses a tolerance.
    EXPECT_GT(beside.origin.y, 1e-6f);
}

TEST(PinholeCameraInstance, RaysFollowTheTransform)
{
    // looking along +x: the camera's right is world +z
    auto camera_node = pinhole();
    // The arguments are the eye, the target and the up direction. Connecting replaces the identity
    // transform, and the instance is made only after the update.
    connect_named(camera_node, "transform", make_look_at({0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}));
    camera_node->update(nullptr, false);
    instance_t camera(camera_node);
    EXPECT_TRUE(near3(camera.ray(0.5f, 0.5f).direction, {1, 0, 0}));
    // The right edge of the window is 0.6248693 along +z at unit distance along +x, so the
    // direction is (cos 32, 0, sin 32) in degrees.
    EXPECT_TRUE(near3(camera.ray(1.0f, 0.5f).direction, {0.848047f, 0, 0.529923f}));

    ray_t to_point;
    // The direction comes from the target point and not from a raster position: (4, 3, 0) is 5
    // away from the origin, which gives (0.8, 0.6, 0). The far end stays infinite, so the ray does
    // not stop at the point.
    camera->generate_ray_to_point({4, 3, 0, 1}, sml::float2{{0.5f, 0.5f}}, &to_point);
    EXPECT_TRUE(near3(to_point.origin, {0, 0, 0}));
    EXPECT_TRUE(near3(to_point.direction, {0.8f, 0.6f, 0}));
    EXPECT_EQ(to_point.t_far, INFINITY);
    camera->generate_ray_to_point({4, 3, 0, 1}, sml::float2{{0.5f, 0.5f}}, nullptr);

    // from a point of the lens
    instance_t lens(pinhole(lens_camera));
    // The target lies straight ahead of the lens edge at (0.1, 0, 0), so the ray runs parallel to
    // the axis. A ray aimed through the focus at distance 2 would lean towards the axis instead.
    lens->generate_ray_to_point({0.1f, 0, -5, 1}, sml::float2{{1, 0.5f}}, &to_point);
    EXPECT_TRUE(near3(to_point.origin, {0.1f, 0, 0}));
    EXPECT_TRUE(near3(to_point.direction, {0, 0, -1}));
}

// --- camera vertices ---

TEST(PinholeCameraInstance, PathsStartOnTheLens)
{
    struct lens_case_t {
        sml::float2 sample;
        xyz_t point;
    };
    // The square sample is mapped so that the rim is reached at the middle of each side. A sample
    // halfway to a corner, (0.75, 0.75), lands at half the radius on the diagonal: 0.05 * 0.7071 =
    // 0.035355 on both axes.
    const std::vector<lens_case_t> cases{
        {{{1, 0.5f}}, {0.1f, 0, 0}},          {{{0.5f, 1}}, {0, 0.1f, 0}},       {{{0, 0.5f}}, {-0.1f, 0, 0}},
        {{{0.5f, 0}}, {0, -0.1f, 0}},         {{{0.75f, 0.75f}}, {0.035355f, 0.035355f, 0}},
        {{{0.5f, 0.5f}}, {0, 0, 0}},
    };
    context_t context;
    instance_t camera(pinhole(lens_camera));
    for (const lens_case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lens sample (" << c.sample[0] << ", " << c.sample[1] << ")");
        const auto start = camera.start(context, sml::float2{{0.3f, 0.6f}}, c.sample);
        EXPECT_TRUE(near3(start.vertex.P, c.point, 1e-6f));
        // Points are uniform over the lens area, so the density is the same for every sample: 1 /
        // (pi * 0.1 * 0.1) = 31.830988. The weight stays at 1 because that density is reported
        // separately.
        EXPECT_TRUE(near_value(start.density, 31.830988f));
        for (int lane = 0; lane < lanes; ++lane)
            EXPECT_EQ(start.weight[lane], 1.0f);
    }

    // the vertex record of a camera
    instance_t plain(pinhole());
    EXPECT_FALSE(plain->film_sample_first());
    const auto start = plain.start(context, sml::float2{{0.3f, 0.6f}}, sml::float2{{0.9f, 0.1f}});
    // A lens of radius zero has no area to divide by, so the density is 1 and the vertex sits at
    // the camera position even for the off-centre sample (0.9, 0.1).
    EXPECT_EQ(start.density, 1.0f);
    EXPECT_TRUE(near3(start.vertex.P, {0, 0, 0}));
    EXPECT_EQ(start.vertex.instance_id, -1);
    EXPECT_EQ(start.vertex.primitive_id, -1);
    EXPECT_EQ(start.vertex.t, INFINITY);
    EXPECT_TRUE(near3(start.vertex.Ng, {0, 0, -1}));
    EXPECT_TRUE(near3(start.vertex.Ns, {0, 0, -1}));
    // The tangents are chosen so that cross(dPdu, dPdv) is the view direction: (-1, 0, 0) x (0, 1,
    // 0) = (0, 0, -1). That is why dPdu points to the camera's left.
    EXPECT_TRUE(near3(start.vertex.dPdu, {-1, 0, 0}));
    EXPECT_TRUE(near3(start.vertex.dPdv, {0, 1, 0}));
    // S and T are rebuilt from dPdv and Ns, which ties the shading frame to the tangents: here S
    // comes out as (-1, 0, 0) and T as (0, 1, 0).
    EXPECT_TRUE(near3(start.vertex.S, xyz(normalize(cross(start.vertex.dPdv, start.vertex.Ns)))));
    EXPECT_TRUE(near3(start.vertex.T, xyz(cross(start.vertex.Ns, start.vertex.S))));
    EXPECT_EQ(start.vertex.face_group, 0);
    ASSERT_NE(start.vertex.shading, nullptr);
    EXPECT_EQ(start.vertex.shading->flags, camera_vertex_kind);
    // The vertex reports face group 0, so the shading record must hold one entry for that index to
    // refer to.
    EXPECT_EQ(start.vertex.shading->face_groups.size(), 1u);
    EXPECT_EQ(start.vertex.shading->owner, nullptr);
    EXPECT_EQ(plain->instance_kind(), 1);
    EXPECT_EQ(plain->reserved_true(), 1);
    EXPECT_EQ(plain->reserved_false(), 0);
}

// --- back to the raster ---

TEST(PinholeCameraInstance, DirectionsBackToTheRaster)
{
    struct raster_case_t {
        const char* name;
        vector4_t direction;
        bool inside;
        sml::float2 raster;
    };
    const float h = default_half_window;
    // A direction need not be of unit length, since it is scaled until it meets the window at unit
    // distance. (-0.6, 0, -0.8) meets it at x = -0.75, beyond -0.62487, and is outside. For (-0.2,
    // 0.1, -1) the raster is (0.33997, 0.41998). The window includes its left and top edges.
    const std::vector<raster_case_t> cases{
        {"view axis", {0, 0, -1, 0}, true, {{0.5f, 0.5f}}},
        {"behind the lens", {0, 0, 1, 0}, false, {}},
        {"in the lens plane", {1, 0, 0, 0}, false, {}},
        {"left of the window", {-0.6f, 0, -0.8f, 0}, false, {}},
        {"inside", {-0.2f, 0.1f, -1, 0}, true, {{(h - 0.2f) / (2 * h), (h - 0.1f) / (2 * h)}}},
        {"top-left corner is inside", {-h, h, -1, 0}, true, {{0, 0}}},
        {"right edge is outside", {h * 1.0001f, 0, -1, 0}, false, {}},
        {"not a number", {NAN, 0, -1, 0}, false, {}},
    };
    instance_t camera(pinhole());
    surface_hit_t vertex;
    // Only the position of the vertex is set here, at the camera's own position, so these cases
    // rest on that point and the direction.
    vertex.P = {0, 0, 0, 1};
    for (const raster_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Minus 7 can never be a raster result, so it shows whether a failed call wrote anything.
        // A direction with a NaN in it has to fail as well, not pass by way of comparisons that
        // are all false.
        sml::float2 raster{{-7.0f, -7.0f}};
        EXPECT_EQ(camera->raster_position(vertex, c.direction, raster), c.inside);
        if (c.inside) {
            EXPECT_TRUE(near_value(raster[0], c.raster[0], 1e-4f));
            EXPECT_TRUE(near_value(raster[1], c.raster[1], 1e-4f));
        } else {
            EXPECT_EQ(raster[0], -7.0f); // nothing written
        }
    }
}

// For a vertex made by start_path and any raster position: the direction through it from generate_ray,
// raster_position, the scattering function's sample and its evaluation all agree.
TEST(PinholeCameraInstance, RaysVerticesAndRasterAgree)
{
    // Every parameter that moves the window or the lens is away from its default, and the
    // transform is no axis-aligned one, so a step that leaves out a term or mixes up the two
    // spaces shows here.
    auto rotated = pinhole({{"lens_radius", 0.05f}, {"focal_distance", 3.5f}, {"fov", 50.0f}, {"aspect_ratio", 1.7f},
                            {"horizontal_shift", -0.15f}, {"vertical_tilt", -0.2f}, {"horizontal_tilt", 0.3f}});
    connect_named(rotated, "transform", make_look_at({1, 2, 3, 0}, {-2, 0.5f, -1, 0}, {0.2f, 1, 0, 0}));
    rotated->update(nullptr, false);
    const std::vector<std::pair<const char*, iptr<api::i_node1_t>>> cameras{
        {"thin lens", pinhole(lens_camera)},
        {"wide pinhole", pinhole({{"fov", 100.0f}, {"aspect_ratio", 2.0f}})},
        {"placed, shifted and tilted lens", rotated},
    };
    // The seed is fixed, so a failure comes back on the next run with the same build.
    std::mt19937 random(7);
    // Raster positions keep 0.02 away from the borders. At the very edge, rounding on the way
    // there and back could carry a position outside, and raster_position would return false.
    std::uniform_real_distribution<float> inside(0.02f, 0.98f), unit(0.0f, 1.0f);
    for (const auto& [name, node] : cameras) {
        SCOPED_TRACE(name);
        instance_t camera(node);
        context_t context;
        for (int i = 0; i < 64; ++i) {
            const sml::float2 raster{{inside(random), inside(random)}};
            const sml::float2 lens{{unit(random), unit(random)}};
            const ray_t ray = camera.ray(raster[0], raster[1], lens[0], lens[1]);
            const auto start = camera.start(context, raster, lens);
            EXPECT_TRUE(near3(start.vertex.P, xyz(ray.origin), 1e-5f));

            sml::float2 back{};
            // A lens vertex is off the camera's centre, so the same direction means a different
            // raster position from each lens point. The vertex and the ray must therefore come
            // from the same lens sample. The assertion ends the test early because the values
            // below would mean nothing after a failure.
            ASSERT_TRUE(camera->raster_position(start.vertex, ray.direction, back));
            EXPECT_TRUE(near_value(back[0], raster[0], 1e-4f));
            EXPECT_TRUE(near_value(back[1], raster[1], 1e-4f));

            bsdf_sample_t sampled;
            std::uint32_t flags = 0;
            label_t label;
            // The raster position takes the place of the random numbers, so sampling is
            // deterministic: it must give back the direction of the ray made for that position.
            // The first argument points back along the path, hence the minus sign.
            const spectral_value_t weight = start.bsdf->sample(-ray.direction, sampled, raster, 0.5f, lobe_flags::all,
                                                               flags, label, context.context);
            EXPECT_EQ(weight[0], 1.0f);
            EXPECT_TRUE(near3(sampled.direction, xyz(ray.direction), 1e-5f));
            float pdf = 0.0f;
            // Evaluating at the sampled direction must give the density that the sampling
            // reported. Were the two to differ, estimates that combine both would be biased.
            start.bsdf->eval_pdf(-ray.direction, sampled.direction, lobe_flags::all, pdf, context.context);
            EXPECT_TRUE(near_value(pdf, sampled.pdf, 1e-3f));
        }
    }
}

// --- auto focus ---

TEST(PinholeCameraInstance, AutoFocusTakesTheDistanceOnTheViewAxis)
{
    struct focus_case_t {
        const char* name;
        bool auto_focus;
        float surface; // distance of the surface on the view axis; infinite: none
        xyz_t direction; // of the ray from the lens edge through the centre
    };
    // The surface distance replaces the plug's 2 as the focus: at 7 the ray is (-0.1, 0, -7)
    // normalised. A distance of 0 is raised to 1e-5, and (-0.1, 0, -0.00001) normalises to (-1, 0,
    // -0.0001), so the direction remains defined.
    const std::vector<focus_case_t> cases{
        {"surface at 7", true, 7.0f, {-0.0142843f, 0, -0.999898f}},
        {"nothing on the axis keeps the plug", true, INFINITY, {-0.049938f, 0, -0.998752f}},
        {"surface at 0 is the nearest focus", true, 0.0f, {-1, 0, -0.0001f}},
        {"off: the scene is not asked", false, 7.0f, {-0.049938f, 0, -0.998752f}},
    };
    for (const focus_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = pinhole(lens_camera);
        iptr<api::i_node1_t> flag;
        ASSERT_TRUE(bool_t::create(nullptr, c.auto_focus, api::i_node1_t::iid, flag.slot()));
        connect_named(node, "auto_focus", flag);
        node->update(nullptr, false);
        focus_scene_t scene(c.surface);
        // The recorded direction is cleared so that it stays zero if the scene is never asked,
        // which is what the last case checks below.
        scene.asked.direction = {0, 0, 0, 0};
        instance_t camera(node, &scene);
        // The lens edge is sampled because a change of focus does not show in the ray through the
        // lens centre.
        EXPECT_TRUE(near3(camera.ray(0.5f, 0.5f, 1.0f, 0.5f).direction, c.direction, 1e-4f));
        // asked from the camera position along the view direction
        EXPECT_TRUE(near3(scene.asked.direction, c.auto_focus ? xyz_t{0, 0, -1} : xyz_t{0, 0, 0}));
    }
}

// --- the camera scattering function ---

struct bsdf_fixture_t {
    // The start is made in the constructor body because it needs both the camera and the context.
    // They are declared before it and so also outlive it, as destruction runs in the reverse
    // order.
    explicit bsdf_fixture_t(const plug_values_t& values = {}) : camera(pinhole(values))
    {
        start = camera.start(context, sml::float2{{0.5f, 0.5f}}, sml::float2{{0.5f, 0.5f}});
    }
    instance_t camera;
    context_t context;
    instance_t::path_start_t start;
};

// Value and density are the same number, 1 / (A c^3), with A the window's area and c the cosine to
// the view axis. That makes the sample weight 1. The camera has a single lobe, reflection and
// diffuse together, and a mask lacking either bit gets zero.
TEST(PinholeCameraBsdf, ImportanceAndDensity)
{
    struct eval_case_t {
        const char* name;
        vector4_t wi;
        std::uint32_t mask;
        float expected;
    };
    const std::vector<eval_case_t> cases{
        {"view axis", {0, 0, -1, 0}, lobe_flags::reflection | lobe_flags::diffuse, 1.0f / default_importance_constant},
        {"every lobe", {0, 0, -1, 0}, lobe_flags::all, 1.0f / default_importance_constant},
        {"behind", {0, 0, 1, 0}, lobe_flags::all, 0.0f},
        {"reflection alone", {0, 0, -1, 0}, lobe_flags::reflection, 0.0f},
        {"diffuse alone", {0, 0, -1, 0}, lobe_flags::diffuse, 0.0f},
        {"outside the image", {-0.6f, 0, -0.8f, 0}, lobe_flags::all, 0.0f},
        // 1 / (A c^3) away from the axis
        {"off axis", {-0.2f, 0.1f, -1, 0}, lobe_flags::all, 0.0f},
    };
    bsdf_fixture_t f;
    const label_t camera_label = f.start.bsdf->label;
    // The case is copied because its direction and expected value are changed in the loop.
    for (eval_case_t c : cases) {
        SCOPED_TRACE(c.name);
        c.wi = normalize(c.wi);
        // The expected value needs the cosine, which is known only once the direction has unit
        // length. (-0.2, 0.1, -1) has length sqrt(1.05), so the result is 1.05^1.5 / 1.5618466,
        // about 0.6889, above the 0.6403 on the axis.
        if (std::string(c.name) == "off axis")
            c.expected = 1.0f / (default_importance_constant * std::pow(-c.wi.z, 3.0f));
        std::uint32_t flags = 0;
        // The outputs begin with values that cannot be right, so a call that leaves one of them
        // untouched fails, also in the cases where zero is expected.
        label_t label = label_t::intern("not the camera's");
        float pdf = -1.0f;
        const spectral_value_t value =
            f.start.bsdf->eval({0, 0, 1, 0}, c.wi, 0.5f, c.mask, flags, label, pdf, f.context.context);
        EXPECT_TRUE(near_value(pdf, c.expected));
        for (int lane = 0; lane < lanes; ++lane)
            EXPECT_EQ(value[lane], pdf);
        // flags and label are reported whatever the mask
        EXPECT_EQ(flags, 9u);
        EXPECT_EQ(label, camera_label);

        float pdf_only = -1.0f;
        // The short form must agree with eval bit for bit, in its return value and in its density,
        // so callers may use either one.
        EXPECT_EQ(f.start.bsdf->eval_pdf({0, 0, 1, 0}, c.wi, c.mask, pdf_only, f.context.context)[0], pdf);
        EXPECT_EQ(pdf_only, pdf);
    }
}

TEST(PinholeCameraBsdf, SamplingThroughTheRaster)
{
    bsdf_fixture_t f;
    struct sample_case_t {
        const char* name;
        std::uint32_t mask;
        float weight;
    };
    // The lobe needs bit 1 and bit 8 at once. 1 | 2 | 16 | 32 is 51, which has the first but not
    // the second, and 8 alone lacks the first, so neither gives a sample.
    for (const sample_case_t& c : {sample_case_t{"both bits", 9, 1.0f}, sample_case_t{"every lobe", 127, 1.0f},
                                   sample_case_t{"no diffuse bit", 1 | 2 | 16 | 32, 0.0f},
                                   sample_case_t{"no reflection bit", 8, 0.0f}}) {
        SCOPED_TRACE(c.name);
        bsdf_sample_t sampled;
        sampled.direction = {7, 7, 7, 0};
        std::uint32_t flags = 77;
        label_t label = label_t::intern("x");
        const spectral_value_t weight = f.start.bsdf->sample({0, 0, 1, 0}, sampled, sml::float2{{0.5f, 0.5f}}, 0.5f,
                                                             c.mask, flags, label, f.context.context);
        for (int lane = 0; lane < lanes; ++lane)
            EXPECT_EQ(weight[lane], c.weight);
        if (c.weight > 0.0f) {
            EXPECT_TRUE(near3(sampled.direction, {0, 0, -1}));
            EXPECT_TRUE(near_value(sampled.pdf, 1.0f / default_importance_constant));
            EXPECT_EQ(flags, 9u);
            EXPECT_EQ(label, f.start.bsdf->label);
        } else {
            // A refused sample clears the density, the flags and the label, but the direction
            // keeps the caller's value. Callers therefore have to look at the density or the
            // weight before they use the direction.
            EXPECT_EQ(sampled.pdf, 0.0f);
            EXPECT_EQ(flags, 0u);
            EXPECT_TRUE(label.is_null());
            EXPECT_EQ(sampled.direction.x, 7.0f); // left as it was
        }
    }

    // the importance constant of a shifted, tilted window: its area, 1.5 (2 tan 32 degrees)^2
    bsdf_fixture_t tilted(tilted_camera);
    bsdf_sample_t sampled;
    std::uint32_t flags = 0;
    label_t label;
    tilted.start.bsdf->sample({0, 0, 1, 0}, sampled, sml::float2{{0.5f, 0.5f}}, 0.5f, lobe_flags::all, flags, label,
                              tilted.context.context);
    // window centre (0.562382, -0.062487) at unit distance: k is the cosine of the centre direction
    const float k = 1.0f / std::sqrt(1.0f + 0.562382f * 0.562382f + 0.062487f * 0.062487f);
    // The density at the centre is 1 / (A k^3), so multiplying the area and the cosine cubed back
    // in must give 1. With k about 0.87033 the density is about 0.6475.
    EXPECT_TRUE(near_value(sampled.pdf * 2.3427699f * k * k * k, 1.0f, 1e-4f));
}

TEST(PinholeCameraBsdf, PathsDoNotContinueThroughTheCamera)
{
    bsdf_fixture_t f;
    const bsdf_t& bsdf = *f.start.bsdf;
    render_context_t& context = f.context.context;
    const vector4_t axis{0, 0, -1, 0};
    std::uint32_t flags = 0;
    label_t label;
    float pdf = -1.0f, reverse_pdf = -1.0f;
    bsdf_sample_t sampled;
    spectral_value_t reverse(5.0f);

    // Evaluation in the adjoint direction gives zero even along the view axis, where the forward
    // one is at work, yet it still reports the flags and the label.
    EXPECT_EQ(bsdf.eval_adjoint({0, 0, 1, 0}, axis, 0.5f, 127, flags, label, pdf, context)[0], 0.0f);
    EXPECT_EQ(pdf, 0.0f);
    EXPECT_EQ(flags, 9u);
    EXPECT_EQ(label, bsdf.label);
    // The call above has just set this to zero, so it is reset to make sure the next zero is
    // written by the call under test.
    pdf = -1.0f;
    EXPECT_EQ(bsdf.eval_adjoint_pdf({0, 0, 1, 0}, axis, 127, pdf, context)[0], 0.0f);
    EXPECT_EQ(pdf, 0.0f);
    EXPECT_EQ(bsdf.sample_adjoint(axis, sampled, sml::float2{{0.5f, 0.5f}}, 0.5f, 127, flags, label, context)[0], 0.0f);
    EXPECT_EQ(sampled.pdf, 0.0f);
    EXPECT_EQ(bsdf.sample_adjoint_bidir(axis, sampled, sml::float2{{0.5f, 0.5f}}, 0.5f, 127, flags, label, reverse,
                                        reverse_pdf, context)[0],
              0.0f);
    // The last lane is checked so that clearing only the first one would not be enough.
    EXPECT_EQ(reverse[lanes - 1], 0.0f);
    EXPECT_EQ(reverse_pdf, 0.0f);

    // the bidirectional sample is the forward one with a zero reverse
    reverse = spectral_value_t(5.0f);
    reverse_pdf = -1.0f;
    EXPECT_EQ(bsdf.sample_bidir(axis, sampled, sml::float2{{0.5f, 0.5f}}, 0.5f, 127, flags, label, reverse,
                                reverse_pdf, context)[0],
              1.0f);
    EXPECT_TRUE(near3(sampled.direction, {0, 0, -1}));
    EXPECT_EQ(reverse[0], 0.0f);
    EXPECT_EQ(reverse_pdf, 0.0f);

    // The count is 1 when the mask has both bits of 9 and 0 otherwise: 31 is 1 + 2 + 4 + 8 + 16
    // and matches, while 33 is 32 + 1 and lacks the 8.
    for (const auto& [mask, count] : std::initializer_list<std::pair<std::uint32_t, std::int32_t>>{
             {9, 1}, {31, 1}, {127, 1}, {1, 0}, {8, 0}, {33, 0}, {0, 0}})
        EXPECT_EQ(bsdf.matches(mask), count) << "mask " << mask;
}

TEST(PinholeCameraBsdf, LobeListForLightPathExpressions)
{
    bsdf_fixture_t f;
    render_context_t& context = f.context.context;
    // The lanes differ while their mean is 1. That tells apart a use of the mean from a use of one
    // lane: lane 0 alone would scale by 1.5.
    for (int lane = 0; lane < lanes; ++lane)
        context.lane_weight[lane] = lane % 2 ? 0.5f : 1.5f; // mean 1

    lobe_record_t* head = reinterpret_cast<lobe_record_t*>(0x1); // the list's end is written
    // The list is built through the address of the pointer to fill next, so an append needs no
    // special case for the empty list.
    lobe_record_t** tail = &head;
    float total = 0.25f;
    f.start.bsdf->eval_lobes({0, 0, 1, 0}, {0, 0, -1, 0}, 31, 2.0f, total, tail, context);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(near_value(head->pdf, 1.0f / default_importance_constant));
    // The factor 2 passed in scales the value but not the density. The context's 1.5 for lane 0 is
    // not in the value; otherwise this would be 3 / A.
    EXPECT_TRUE(near_value(head->value[0], 2.0f / default_importance_constant));
    // The weight is value over density times the mean context weight: (2 / A) / (1 / A) * 1 = 2.
    // It is also added to the running total, which goes from 0.25 to 2.25.
    EXPECT_TRUE(near_value(head->weight, 2.0f));
    EXPECT_EQ(head->flags, 9u);
    EXPECT_EQ(head->label, f.start.bsdf->label);
    EXPECT_EQ(head->next, nullptr);
    // The tail moves on to the new record's next pointer, so a further call would append behind
    // this record and not overwrite it.
    EXPECT_EQ(tail, &head->next);
    EXPECT_TRUE(near_value(total, 2.25f));

    // outside the image, or with a mask without the lobe: the list only ends
    for (const auto& [wi, mask] : std::initializer_list<std::pair<vector4_t, std::uint32_t>>{{{0, 0, 1, 0}, 31},
                                                                                    {{0, 0, -1, 0}, 66}}) {
        // The pointer starts out on a real record, so finding null afterwards proves that the end
        // was written. The second mask, 66, is 64 + 2 and has neither bit of the lobe.
        lobe_record_t* end = head;
        lobe_record_t** at = &end;
        float sum = 1.0f;
        f.start.bsdf->eval_lobes({0, 0, 1, 0}, wi, mask, 1.0f, sum, at, context);
        EXPECT_EQ(end, nullptr);
        EXPECT_EQ(at, &end);
        EXPECT_EQ(sum, 1.0f);
    }

    // no context weight, no record
    context.lane_weight = spectral_value_t(0.0f);
    // A weight of zero would add a record that can never contribute, so the list is only ended and
    // the total stays as it was.
    lobe_record_t* none = head;
    lobe_record_t** at = &none;
    float sum = 0.0f;
    f.start.bsdf->eval_lobes({0, 0, 1, 0}, {0, 0, -1, 0}, 31, 1.0f, sum, at, context);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(sum, 0.0f);
}

// --- values that cannot be used as given ---

// A camera whose plug holds a value it cannot use renders like the camera whose plug holds the value it is
// taken as; every ray, density and importance stays finite.
TEST(PinholeCameraInstance, UnusableValuesAreTakenAsTheNearestUsableOnes)
{
    struct value_case_t {
        const char* plug;
        float given;
        float taken_as;
    };
    // Numbers beyond a limit, infinities included, go to that limit: a fov of 180 becomes 179. NaN
    // has no nearest limit and takes a fixed value of its own, such as 64 for the fov or 0 for a
    // shift.
    const std::vector<value_case_t> cases{
        {"fov", 0.0f, 0.001f},           {"fov", -30.0f, 0.001f},        {"fov", NAN, 64.0f},
        {"fov", 180.0f, 179.0f},         {"fov", 1e30f, 179.0f},         {"fov", INFINITY, 179.0f},
        {"aspect_ratio", 0.0f, 1e-4f},   {"aspect_ratio", -2.0f, 1e-4f}, {"aspect_ratio", NAN, 1.0f},
        {"aspect_ratio", INFINITY, 1e4f}, {"lens_radius", -0.3f, 0.0f},  {"lens_radius", NAN, 0.0f},
        {"lens_radius", INFINITY, 1e6f}, {"focal_distance", 0.0f, 1e-5f}, {"focal_distance", -3.0f, 1e-5f},
        {"focal_distance", NAN, 1.0f},   {"focal_distance", INFINITY, 1e18f}, {"horizontal_shift", NAN, 0.0f},
        {"vertical_shift", 1e30f, 10.0f}, {"horizontal_tilt", -INFINITY, -10.0f}, {"vertical_tilt", NAN, 0.0f},
    };
    for (const value_case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.plug << " " << c.given);
        // The base camera has a lens, and the rays below use an off-centre lens sample, because
        // without a lens a wrong focal distance would not change any ray.
        plug_values_t given{{"lens_radius", 0.1f}, {"focal_distance", 2.0f}};
        plug_values_t taken = given;
        // For lens_radius and focal_distance the plug is then listed twice, and the case depends
        // on the appended entry being the one that counts.
        given.emplace_back(c.plug, c.given);
        taken.emplace_back(c.plug, c.taken_as);
        instance_t camera(pinhole(given)), reference(pinhole(taken));
        context_t context;
        for (const sml::float2& raster : {sml::float2{{0.5f, 0.5f}}, sml::float2{{0.1f, 0.8f}}}) {
            const ray_t ray = camera.ray(raster[0], raster[1], 0.9f, 0.3f);
            const ray_t expected = reference.ray(raster[0], raster[1], 0.9f, 0.3f);
            ASSERT_TRUE(finite(ray.origin) && finite(ray.direction));
            EXPECT_TRUE(near3(ray.origin, xyz(expected.origin)));
            EXPECT_TRUE(near3(ray.direction, xyz(expected.direction)));

            const auto start = camera.start(context, raster, sml::float2{{0.9f, 0.3f}});
            // The density must also stay above zero at the largest lens: for a radius of 1e6 it is
            // about 3.2e-13, which a float still holds.
            EXPECT_TRUE(std::isfinite(start.density) && start.density > 0.0f);
            float pdf = -1.0f;
            start.bsdf->eval_pdf({0, 0, 1, 0}, ray.direction, lobe_flags::all, pdf, context.context);
            EXPECT_TRUE(std::isfinite(pdf));
        }
    }
}

TEST(PinholeCameraInstance, UnusableTransformsReadAsTheIdentity)
{
    const float nan = NAN;
    // In the singular case the second row is twice the first, so the matrix is finite but has no
    // inverse. The last case has a sound rotation part, which shows that the translation is
    // checked too.
    const std::vector<std::pair<const char*, fixed_transform_t>> cases{
        {"singular", fixed_transform_t({1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1})},
        {"zero", fixed_transform_t({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1})},
        {"not finite", fixed_transform_t({nan, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1})},
        {"infinite translation", fixed_transform_t({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {INFINITY, 0, 0, 1})},
    };
    for (const auto& [name, transform] : cases) {
        SCOPED_TRACE(name);
        // The instance is built directly from default values and the transform, without a node or
        // a factory, so the handling of the matrix is tested in the instance itself.
        pinhole_camera_instance_t camera(pinhole_values_t{}, &transform, nullptr, label_t());
        ray_t ray;
        camera.generate_ray(sml::float2{{0.0f, 0.0f}}, sml::float2{{0.5f, 0.5f}}, &ray);
        EXPECT_TRUE(near3(ray.origin, {0, 0, 0}));
        EXPECT_TRUE(near3(ray.direction, {-0.468238f, 0.468238f, -0.749337f}));
    }
}

// --- factory and instance ---

TEST(PinholeCameraFactory, InstancesReadTheValuesWhenMade)
{
    auto node = pinhole();
    // The test keeps its own pointer to the value source so that it can change the value after the
    // factory has been made.
    auto fov = make_float(90.0f);
    connect_named(node, "fov", fov);
    node->update(nullptr, false);
    auto factory = iface::query<i_camera_t>(node)->create_factory();
    factory->begin_pass(3);

    scoped_camera_instance_t before(factory);
    // There is no node update after this change. The instance made before it keeps 90 degrees,
    // with its corner ray along (-1, 1, -1), and the one made after it sees 64, so the factory
    // holds the source and not a copy of the number.
    iface::query<api::i_float_t>(fov)->set_value(64.0f);
    scoped_camera_instance_t after(factory);
    ray_t ray;
    before->generate_ray(sml::float2{{0, 0}}, sml::float2{{0.5f, 0.5f}}, &ray);
    EXPECT_TRUE(near3(ray.direction, xyz(normalize(vector4_t{-1, 1, -1, 0}))));
    after->generate_ray(sml::float2{{0, 0}}, sml::float2{{0.5f, 0.5f}}, &ray);
    EXPECT_TRUE(near3(ray.direction, {-0.468238f, 0.468238f, -0.749337f}));

    // the factory keeps what it reads: a source replaced on the node (and gone with it) is still there
    connect_named(node, "fov", make_float(30.0f));
    // Once the node has another source and this pointer is dropped, the factory's own reference is
    // what keeps the old one alive for the next instance.
    fov = nullptr;
    node->update(nullptr, false);
    scoped_camera_instance_t kept(factory);
    kept->generate_ray(sml::float2{{0, 0}}, sml::float2{{0.5f, 0.5f}}, &ray);
    EXPECT_TRUE(near3(ray.direction, {-0.468238f, 0.468238f, -0.749337f}));
}

TEST(PinholeCameraFactory, ReferencesAndInterfaces)
{
    auto factory = iface::query<i_camera_t>(pinhole())->create_factory();
    iptr<iface::i_unknown_t> unknown = iface::query<iface::i_unknown_t>(factory);
    // Asking an object for its base interface must give one and the same address, since callers
    // compare these pointers to tell whether two interfaces belong to the same object.
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(factory.get()));
    iptr<i_camera_instance_t> wrong;
    // An instance is a separate object, so the factory refuses its interface and leaves the output
    // empty. The check on the held instance below is the same refusal the other way round.
    EXPECT_FALSE(factory->query_interface(i_camera_instance_t::iid, wrong.slot()));
    EXPECT_FALSE(wrong);

    // The raw pointer is not owned by a counting pointer: it goes back to the factory that made
    // it, through destroy_instance.
    i_camera_instance_t* instance = factory->create_instance();
    iptr<i_camera_instance_t> held;
    ASSERT_TRUE(instance->query_interface(i_camera_instance_t::iid, held.slot()));
    EXPECT_FALSE(iface::query<i_camera_factory_t>(held));
    held.detach(); // a raised count does not keep destroy_instance from deleting it
    factory->destroy_instance(instance);
    // Destroying null is accepted and does nothing, so callers need no check after a creation that
    // gave them nothing.
    factory->destroy_instance(nullptr);
}

TEST(CameraInstance, BoundingSphereReachesTheCamera)
{
    struct sphere_case_t {
        vector4_t centre;
        float radius;
        float expected;
    };
    // The expected radii fit the larger of the given radius and 1.05 times the distance from the
    // centre to the camera: 10 * 1.05 = 10.5, and 1 * 1.05 is below 1.06. With the camera at the
    // centre the distance is 0, so a radius of 0 stays 0.
    instance_t camera(pinhole());
    // centre 10 from the camera: radius 5 grows to 10.5, radius 20 stays; a sphere holding the camera well
    // inside stays as it is
    const std::vector<sphere_case_t> cases{{{10, 0, 0, 0}, 5.0f, 10.5f},
                                           {{0, -10, 0, 0}, 20.0f, 20.0f},
                                           {{0, 0, 1, 0}, 1.06f, 1.06f},
                                           {{0, 0, 0, 0}, 0.0f, 0.0f}};
    for (const sphere_case_t& c : cases) {
        bounding_sphere_t in, out;
        in.centre = c.centre;
        in.radius = c.radius;
        // The result is written to the first argument and returned by reference. Only the radius
        // may grow; the centre has to be copied over unchanged.
        EXPECT_EQ(&camera->enlarge_bounding_sphere(out, in), &out);
        EXPECT_TRUE(near_value(out.radius, c.expected));
        EXPECT_TRUE(near3(out.centre, xyz(c.centre)));
    }
}

} // namespace
} // namespace quorvel
