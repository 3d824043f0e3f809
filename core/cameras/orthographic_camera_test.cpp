// The orthographic camera: rays from the window along the view direction, camera vertices and their
// density, the scattering function's single direction, the application views and unusable values.
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/camera_testing.h"
#include "core/cameras/orthographic_camera.h"
#include "core/cameras/orthographic_camera_instance.h"

namespace quorvel {
namespace {

using namespace camera_testing;
using iface::iptr;

// The window is 5 wide and 4 high and its centre is (0.5, 0.5), so swapped edges, a flipped v or
// an assumed symmetry give wrong origins. Its area of 20 is where the density 0.05 below comes
// from.
const plug_values_t wide_window{{"left", -2.0f}, {"right", 3.0f},  {"bottom", -1.5f},
                                {"top", 2.5f},   {"near", 0.5f},   {"far", 100.0f}};

// With no values the plugs keep their defaults. The expectations below take these to be a window
// from -1 to 1 on both axes, with near at -1.
iptr<api::i_node1_t> orthographic(const plug_values_t& values = {})
{
    return make_identity_camera(api::clsids::OrthographicCamera, values);
}

// --- primary rays and vertices ---

TEST(OrthographicCameraInstance, RaysStartOnTheWindow)
{
    struct ray_case_t {
        const char* name;
        plug_values_t values;
        sml::float2 raster;
        xyz_t origin;
    };
    // Origins follow from left + u * width and top - v * height, with z = -near. For the last case
    // x = -2 + 0.25 * 5 = -0.75 and y = 2.5 - 0.75 * 4 = -0.5. The v axis runs downwards, so v = 0
    // is the top edge.
    const std::vector<ray_case_t> cases{
        // the default near plane (-1) lies behind the camera position: rays start at z = +1
        {"default, top-left", {}, {{0, 0}}, {-1, 1, 1}},
        {"default, centre", {}, {{0.5f, 0.5f}}, {0, 0, 1}},
        {"default, bottom-right", {}, {{1, 1}}, {1, -1, 1}},
        {"wide, top-left", wide_window, {{0, 0}}, {-2, 2.5f, -0.5f}},
        {"wide, top-right", wide_window, {{1, 0}}, {3, 2.5f, -0.5f}},
        {"wide, bottom-left", wide_window, {{0, 1}}, {-2, -1.5f, -0.5f}},
        {"wide, inside", wide_window, {{0.25f, 0.75f}}, {-0.75f, -0.5f, -0.5f}},
    };
    for (const ray_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        instance_t camera(orthographic(c.values));
        // A null output has to be accepted; the call passes simply by returning.
        camera->generate_ray(c.raster, sml::float2{{0.5f, 0.5f}}, nullptr);
        // the lens sample is not used
        const ray_t ray = camera.ray(c.raster[0], c.raster[1], 0.1f, 0.9f);
        EXPECT_TRUE(near3(ray.origin, c.origin));
        EXPECT_TRUE(near3(ray.direction, {0, 0, -1}));
        EXPECT_EQ(ray.t_near, 0.0f);
        // The range stays open even for the wide window, whose far plug is 100: the depth plugs do
        // not clip rays.
        EXPECT_EQ(ray.t_far, INFINITY);
        EXPECT_EQ(ray.reserved, 0);
    }

    instance_t camera(orthographic());
    ray_t to_point;
    // The given point itself becomes the origin, w included. It is neither moved onto the window
    // nor taken as a target to aim at, since every ray of this camera shares one direction.
    camera->generate_ray_to_point({3, 4, 5, 1}, sml::float2{{0.2f, 0.2f}}, &to_point);
    EXPECT_TRUE(near3(to_point.origin, {3, 4, 5}));
    EXPECT_EQ(to_point.origin.w, 1.0f);
    EXPECT_TRUE(near3(to_point.direction, {0, 0, -1}));
    camera->generate_ray_to_point({3, 4, 5, 1}, sml::float2{{0.2f, 0.2f}}, nullptr);
}

TEST(OrthographicCameraInstance, PathsStartOnTheWindowWithItsAreaDensity)
{
    context_t context;
    struct density_case_t {
        const char* name;
        plug_values_t values;
        float density;
    };
    // Density is 1 / area: 1 / (2 * 2) = 0.25 and 1 / (5 * 4) = 0.05. The mirrored window has a
    // width of 1 - 2 = -1 - 1 = -2, so its area must be taken without the sign, or the density
    // would come out negative.
    for (const density_case_t& c : {density_case_t{"default", {}, 0.25f}, density_case_t{"wide", wide_window, 0.05f},
                                    density_case_t{"mirrored", {{"left", 1.0f}, {"right", -1.0f}}, 0.25f}}) {
        SCOPED_TRACE(c.name);
        instance_t camera(orthographic(c.values));
        EXPECT_TRUE(camera->film_sample_first());
        const auto start = camera.start(context, sml::float2{{0.5f, 0.5f}}, sml::float2{{0.9f, 0.1f}});
        EXPECT_TRUE(near_value(start.density, c.density));
        // Looking at the last lane catches a weight that was written to the first lane alone.
        EXPECT_EQ(start.weight[lanes - 1], 1.0f);
    }

    // the default frame: equal candidates, the second wins
    instance_t camera(orthographic());
    // The first pair picks the position: x = -1 + 0.25 * 2 = -0.5 and y = 1 - 0.75 * 2 = -0.5. The
    // tangents checked below form a right-handed frame with the normal: (-1, 0, 0) x (0, 1, 0) =
    // (0, 0, -1).
    const auto start = camera.start(context, sml::float2{{0.25f, 0.75f}}, sml::float2{{0.5f, 0.5f}});
    EXPECT_TRUE(near3(start.vertex.P, {-0.5f, -0.5f, 1}));
    EXPECT_TRUE(near3(start.vertex.Ng, {0, 0, -1}));
    EXPECT_TRUE(near3(start.vertex.dPdu, {-1, 0, 0}));
    EXPECT_TRUE(near3(start.vertex.dPdv, {0, 1, 0}));
    EXPECT_EQ(start.vertex.shading->flags, camera_vertex_kind);
    EXPECT_EQ(camera->instance_kind(), 1);
}

TEST(OrthographicCameraInstance, PlacedByItsTransform)
{
    // world to camera: x to -z, y to y, z to x, then (1, 2, 3)
    const fixed_transform_t transform({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 2, 3, 1});
    // The instance is built directly from values and a transform, without a node, so this test
    // covers the placement alone.
    orthographic_camera_instance_t camera(orthographic_values_t{}, &transform, label_t());
    context_t context;
    surface_hit_t vertex;
    float density = 0.0f;
    bsdf_t* bsdf = nullptr;
    spectral_value_t weight;
    camera.start_path(weight, vertex, density, bsdf, camera_samples_t{{{0.25f, 0.75f}}, {{0.5f, 0.5f}}}, 0.5f,
                      context.context);
    // The transform maps world to camera, so the instance has to invert it: x = 3 - z', y = y' -
    // 2, z = x' - 1 for a camera-space point (x', y', z'). The window point (-0.5, -0.5, 1)
    // therefore lands on (2, -2.5, -1.5). Directions go through the same inverse without the
    // translation, which turns (0, 0, -1) into (1, 0, 0).
    EXPECT_TRUE(near3(vertex.P, {2, -2.5f, -1.5f}));
    EXPECT_TRUE(near3(vertex.Ng, {1, 0, 0}));
    EXPECT_TRUE(near3(vertex.dPdu, {0, 0, -1}));

    // the camera position, (3, -2, -1), through the bounding-sphere rule
    bounding_sphere_t sphere, enlarged;
    // The camera position is 10 away from this centre, outside the radius of 5, and the enlarged
    // radius ends slightly beyond it at 10.5. The window's centre, (2, -2, -1), is 11 away and
    // would give another result, so the test also fixes which point counts.
    sphere.centre = {13, -2, -1, 0};
    sphere.radius = 5.0f;
    camera.enlarge_bounding_sphere(enlarged, sphere);
    EXPECT_TRUE(near_value(enlarged.radius, 10.5f));

    ray_t ray;
    camera.generate_ray(sml::float2{{0.5f, 0.5f}}, sml::float2{{0.5f, 0.5f}}, &ray);
    EXPECT_TRUE(near3(ray.origin, {2, -2, -1}));
    EXPECT_TRUE(near3(ray.direction, {1, 0, 0}));
}

// --- the scattering function: a direction delta ---

TEST(OrthographicCameraBsdf, OnlyTheViewDirection)
{
    auto node = orthographic();
    // The label arrives through a connected string node, and the instance is created after the
    // update, so the checks below follow the text from the plug to the scattering function.
    connect_named(node, "label", [] {
        iptr<api::i_node1_t> text;
        string_t::create(nullptr, std::string("ortho"), api::i_node1_t::iid, text.slot());
        return text;
    }());
    node->update(nullptr, false);
    instance_t camera(node);
    context_t context;
    const auto start = camera.start(context, sml::float2{{0.3f, 0.3f}}, sml::float2{{0.5f, 0.5f}});
    const bsdf_t& bsdf = *start.bsdf;
    const label_t ortho = label_t::intern("ortho");
    EXPECT_EQ(bsdf.label, ortho);

    // The value -1 lies outside the raster range, so the check below shows that a refused query
    // leaves the output alone.
    sml::float2 raster{{-1, -1}};
    EXPECT_FALSE(camera->raster_position(start.vertex, {0, 0, -1, 0}, raster));
    EXPECT_EQ(raster[0], -1.0f);

    std::uint32_t flags = 0;
    label_t label;
    // Starting from -1 proves that the evaluation writes the 0 itself.
    float pdf = -1.0f;
    // The second direction is exactly the view direction, and the result is still 0: a delta can
    // be sampled but not hit by evaluation. Flags and label are reported all the same; 33 is the
    // sum of the two lobe bits, 1 and 32.
    EXPECT_EQ(bsdf.eval({0, 0, 1, 0}, {0, 0, -1, 0}, 0.5f, 127, flags, label, pdf, context.context)[0], 0.0f);
    EXPECT_EQ(pdf, 0.0f);
    EXPECT_EQ(flags, 33u);
    EXPECT_EQ(label, ortho);
    // Cleared so that the 33 expected next must come from the adjoint call and not from the one
    // before.
    flags = 0;
    EXPECT_EQ(bsdf.eval_adjoint({0, 0, 1, 0}, {0, 0, -1, 0}, 0.5f, 127, flags, label, pdf, context.context)[0], 0.0f);
    EXPECT_EQ(flags, 33u);
    pdf = -1.0f;
    EXPECT_EQ(bsdf.eval_pdf({0, 0, 1, 0}, {0, 0, -1, 0}, 127, pdf, context.context)[0], 0.0f);
    EXPECT_EQ(pdf, 0.0f);

    // The head starts as a non-null marker that must not be dereferenced. Finding null there
    // afterwards shows that the call ended the list itself, and the unmoved tail shows that it
    // appended no record.
    lobe_record_t* head = reinterpret_cast<lobe_record_t*>(0x1);
    lobe_record_t** tail = &head;
    float total = 0.0f;
    bsdf.eval_lobes({0, 0, 1, 0}, {0, 0, -1, 0}, 127, 1.0f, total, tail, context.context);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(tail, &head);

    struct sample_case_t {
        std::uint32_t mask;
        bool sampled;
    };
    // Both lobe bits, 1 and 32, must be in the mask. 35 is 33 + 2 and passes, as extra bits do no
    // harm; 9 is 8 + 1 and fails for lack of 32.
    for (const sample_case_t& c : {sample_case_t{33, true}, sample_case_t{127, true}, sample_case_t{35, true},
                                   sample_case_t{1, false}, sample_case_t{32, false}, sample_case_t{9, false}}) {
        SCOPED_TRACE(::testing::Message() << "mask " << c.mask);
        bsdf_sample_t sampled;
        // Direction and label are preset to values the camera does not produce. A refused mask
        // must keep the direction yet replace the label with the null one.
        sampled.direction = {7, 7, 7, 0};
        label = label_t::intern("x");
        const spectral_value_t weight =
            bsdf.sample({0, 0, 1, 0}, sampled, sml::float2{{0.9f, 0.1f}}, 0.5f, c.mask, flags, label, context.context);
        EXPECT_EQ(bsdf.matches(c.mask), c.sampled ? 1 : 0);
        EXPECT_EQ(weight[0], c.sampled ? 1.0f : 0.0f);
        EXPECT_EQ(sampled.pdf, c.sampled ? 1.0f : 0.0f);
        EXPECT_EQ(flags, c.sampled ? 33u : 0u);
        EXPECT_EQ(label, c.sampled ? ortho : label_t());
        if (c.sampled)
            EXPECT_TRUE(near3(sampled.direction, {0, 0, -1}));
        else
            EXPECT_EQ(sampled.direction.x, 7.0f);
    }
}

// --- the application views ---

TEST(OrthographicCamera, ProjectionFromTheWindowPlugs)
{
    // The near and far plugs are set to values that must not show up in the matrix: its depth
    // terms come from the arguments 0.1 and 100, as -2 / (100 - 0.1) and -(100 + 0.1) / (100 -
    // 0.1). The layout is row-major, with translations in elements 3, 7 and 11.
    auto node = orthographic({{"near", 5.0f}, {"far", 6.0f}});
    float m[16];
    iface::query<api::i_projection_camera_t>(node)->get_projection_matrix(m, 0.1f, 100.0f);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2.0f / 99.9f, -100.1f / 99.9f, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(near_value(m[i], expected[i])) << "element " << i;

    // an off-centre window, and depths it cannot use: finite all the same
    auto shifted = orthographic({{"left", 1.0f}, {"right", 3.0f}, {"bottom", 2.0f}, {"top", 2.0f}});
    iface::query<api::i_projection_camera_t>(shifted)->get_projection_matrix(m, 4.0f, 4.0f);
    // The window from 1 to 3 gives a scale of 2 / (3 - 1) = 1 and an offset of -(3 + 1) / (3 - 1)
    // = -2.
    EXPECT_TRUE(near_value(m[0], 1.0f));
    EXPECT_TRUE(near_value(m[3], -2.0f));
    for (float value : m)
        EXPECT_TRUE(std::isfinite(value));
    iface::query<api::i_projection_camera_t>(shifted)->get_projection_matrix(m, NAN, INFINITY);
    // Depths of NaN and infinity are replaced as a pair by 0.01 and 10000.
    EXPECT_TRUE(near_value(m[10], -2.0f / (10000.0f - 0.01f)));
}

TEST(OrthographicCamera, ViewMatrixIsTheTransform)
{
    auto node = orthographic();
    auto look = make_look_at({1, 2, 3, 0}, {1, 2, -7, 0}, {0, 1, 0, 0});
    connect_named(node, "transform", look);
    node->update(nullptr, false);
    float view[16], transform[16];
    iface::query<api::i_projection_camera_t>(node)->get_view_matrix(view);
    iface::query<api::i_transform_t>(look)->get_matrix(transform);
    // The matrix is handed through element by element, with no change of layout or inversion on
    // the way.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(near_value(view[i], transform[i])) << "element " << i;

    // a source that lists the transform interface without answering it leaves the camera without a transform
    connect_named(node, "transform", make_impostor());
    node->update(nullptr, false);
    iface::query<api::i_projection_camera_t>(node)->get_view_matrix(view);
    // Multiples of 5 are the diagonal of a 4 x 4 matrix, so this expects the exact identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
}

// The box holds the three minima followed by the three maxima. One half-size per axis is enough
// because framing returns a window symmetric about 0.
struct framing_case_t {
    const char* name;
    std::array<float, 6> box;
    xyz_t eye;
    xyz_t up;
    float half_width, half_height;
    xyz_t new_eye, new_target;
};

TEST(OrthographicCamera, FramesABox)
{
    // Half-sizes are the box's half extents plus 10 %: 1 becomes 1.1 and 2 becomes 2.2. Eye and
    // target lie at equal distances on either side of the box's centre along the view. For the
    // side view that is 5 + 1.32 = 6.32 and 5 - 1.32 = 3.68. The distance of the original eye has
    // no influence; its direction does.
    const std::vector<framing_case_t> cases{
        {"cube from the front", {-1, -1, -1, 1, 1, 1}, {0, 0, 10}, {0, 1, 0}, 1.1f, 1.1f, {0, 0, 1.32f},
         {0, 0, -1.32f}},
        {"cube from the side", {4, 2, -3, 6, 4, -1}, {10, 0, 0}, {0, 1, 0}, 1.1f, 1.1f, {6.32f, 3, -2}, {3.68f, 3, -2}},
        // up along the view gives way to +y, as in the look-at transform, so the window keeps a size
        {"up along the view", {-1, -2, -1, 1, 2, 1}, {0, 0, 10}, {0, 0, 3}, 1.1f, 2.2f, {0, 0, 1.32f}, {0, 0, -1.32f}},
        // no depth along the view: eye and target still apart
        {"flat box", {-1, -1, 0, 1, 1, 0}, {0, 0, 10}, {0, 1, 0}, 1.1f, 1.1f, {0, 0, 1.1f}, {0, 0, -1.1f}},
    };
    auto camera = iface::query<api::i_camera_t>(orthographic());
    for (const framing_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        sml::float3 eye, target, up;
        float left = 0, right = 0, bottom = 0, top = 0, near = 0, far = 0;
        camera->frame_bounds(c.box, {{c.eye[0], c.eye[1], c.eye[2]}}, {{0, 0, 0}}, {{c.up[0], c.up[1], c.up[2]}}, eye,
                             target, up, left, right, bottom, top, near, far);
        EXPECT_TRUE(near_value(right, c.half_width));
        EXPECT_EQ(left, -right);
        EXPECT_TRUE(near_value(top, c.half_height));
        EXPECT_EQ(bottom, -top);
        EXPECT_EQ(near, 0.0f);
        EXPECT_EQ(far, 1.0e9f);
        EXPECT_TRUE(near3({eye[0], eye[1], eye[2], 0}, c.new_eye));
        EXPECT_TRUE(near3({target[0], target[1], target[2], 0}, c.new_target));
        // The up vector comes back as given, even the (0, 0, 3) that was replaced by +y for the
        // computation.
        EXPECT_EQ(up, (sml::float3{{c.up[0], c.up[1], c.up[2]}}));
    }
}

// Boxes and placements that cannot be framed: eye, target and up come back unchanged and the window and
// depth outputs keep what they held, for both cameras.
TEST(CameraFraming, UnframableInputChangesNothing)
{
    const float inf = INFINITY;
    struct unframable_case_t {
        const char* name;
        std::array<float, 6> box;
        sml::float3 eye;
    };
    const std::vector<unframable_case_t> cases{
        {"empty box", {inf, inf, inf, -inf, -inf, -inf}, {{0, 0, 10}}},
        {"inverted box", {1, -1, -1, -1, 1, 1}, {{0, 0, 10}}},
        {"box reaching to infinity", {-inf, -1, -inf, inf, 1, inf}, {{0, 0, 10}}},
        {"box with NaN", {-1, NAN, -1, 1, 1, 1}, {{0, 0, 10}}},
        {"eye at infinity", {-1, -1, -1, 1, 1, 1}, {{0, 0, inf}}},
    };
    // Both camera classes must refuse the same input, so they run through one table.
    for (const iface::guid_t& clsid : {api::clsids::OrthographicCamera, api::clsids::PinholeCamera}) {
        auto camera = iface::query<api::i_camera_t>(make_camera(clsid));
        for (const unframable_case_t& c : cases) {
            SCOPED_TRACE(c.name);
            // Target and up are usable, which leaves the box or the eye as the sole reason for
            // each refusal.
            const sml::float3 target{{1, 2, 3}}, up{{0, 1, 0}};
            sml::float3 eye{}, new_target{}, new_up{};
            float window[6] = {7, 7, 7, 7, 7, 7};
            camera->frame_bounds(c.box, c.eye, target, up, eye, new_target, new_up, window[0], window[1], window[2],
                                 window[3], window[4], window[5]);
            EXPECT_EQ(eye, c.eye);
            EXPECT_EQ(new_target, target);
            EXPECT_EQ(new_up, up);
            for (float value : window)
                EXPECT_EQ(value, 7.0f);
        }
    }
}

// --- values that cannot be used as given ---

TEST(OrthographicCameraInstance, UnusableValuesKeepTheWindowFinite)
{
    struct value_case_t {
        const char* name;
        plug_values_t values;
    };
    // Each case breaks a different step. At 1e6 neighbouring floats are 0.0625 apart, so a tiny
    // fixed extent added to the edge would be lost in rounding. For the huge window 3e38 - (-3e38)
    // exceeds the largest float, about 3.4e38.
    const std::vector<value_case_t> cases{
        {"zero width", {{"left", 2.0f}, {"right", 2.0f}}},
        {"zero height far from the origin", {{"bottom", 1e6f}, {"top", 1e6f}}},
        {"zero depth", {{"near", 3.0f}, {"far", 3.0f}}},
        {"not a number", {{"left", NAN}, {"top", NAN}, {"near", NAN}}},
        {"infinite", {{"left", -INFINITY}, {"right", INFINITY}}},
        {"huge", {{"left", -3e38f}, {"right", 3e38f}, {"bottom", -3e38f}, {"top", 3e38f}}},
    };
    context_t context;
    for (const value_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = orthographic(c.values);
        instance_t camera(node);
        // The corner matters as well as an inner point: there the axes are multiplied by 0, and 0
        // times an infinite axis would be NaN.
        for (const sml::float2& raster : {sml::float2{{0, 0}}, sml::float2{{0.7f, 0.2f}}}) {
            const ray_t ray = camera.ray(raster[0], raster[1]);
            EXPECT_TRUE(finite(ray.origin));
            EXPECT_TRUE(near3(ray.direction, {0, 0, -1}));
            const auto start = camera.start(context, raster, sml::float2{{0.5f, 0.5f}});
            EXPECT_TRUE(std::isfinite(start.density));
            // An area that overflowed to infinity would give a density of 0, which is finite;
            // hence the second condition.
            EXPECT_GT(start.density, 0.0f);
        }
        float m[16];
        iface::query<api::i_projection_camera_t>(node)->get_projection_matrix(m, 0.1f, 100.0f);
        for (float value : m)
            EXPECT_TRUE(std::isfinite(value));
    }
}

} // namespace
} // namespace quorvel
