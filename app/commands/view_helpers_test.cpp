// The boxes and value chains of cameras, transforms and renderers, on real core nodes.
#include "app/commands/view_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/commands/commands_testing.h"
#include "core/api/camera.h"
#include "core/api/mesh.h"
#include "core/api/renderer.h"
#include "core/scene/scene_interfaces.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// Checks the view helpers at two levels: box arithmetic on plain arrays, then lookups, resolution
// writes and framing on nodes wired together as a user would wire them. The first fixture adds
// casts that let handles of different interface types be compared as objects. The zoom fixture
// derives from it and builds a complete scene, so its SetUp has to run the base one before it
// makes a node. The zoom tests compute the expected eye through the camera's own framing, then
// call the helper and compare. That order matters because framing starts from the look-at values
// in force at the time.
TEST(bbox_test, ResetExtendSizeCentre)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    bbox_t box{};
    // The reset box is inverted, with minimum at +infinity and maximum at -infinity, so the first
    // finite value on a side replaces it without a special case for an empty box.
    bbox_reset(box);
    EXPECT_EQ(box, (bbox_t{inf, inf, inf, -inf, -inf, -inf}));
    // On the reset box this yields exactly the box passed in, since 0 is below +infinity and 1 is
    // above -infinity, and so on for the other sides.
    bbox_extend(box, {0, -1, 2, 1, 1, 4});
    bbox_extend(box, {-2, 0, nan, 0, nan, 5}); // NaN keeps the box's own value
    // Side by side: minimum x drops from 0 to -2, minimum y stays -1 because 0 is larger, minimum
    // z stays 2 against NaN; maximum x stays 1, maximum y stays 1 against NaN, maximum z grows
    // from 4 to 5.
    EXPECT_EQ(box, (bbox_t{-2, -1, 2, 1, 1, 5}));
    EXPECT_EQ(bbox_size(box), (std::array<float, 3>{3, 2, 3}));
    // Midpoints of the two ends: (-2 + 1) / 2 = -0.5, (-1 + 1) / 2 = 0 and (2 + 5) / 2 = 3.5.
    EXPECT_EQ(bbox_center(box), (std::array<float, 3>{-0.5f, 0, 3.5f}));
}

struct view_helpers_test : ::testing::Test, graph_fixture_t {
    // A fatal failure in SetUp keeps the test body from running, so the bodies may use the core
    // without testing for it.
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
    template <class T>
    static iptr<GraphEditor::i_item_t> item(const iptr<T>& object)
    {
        return iface::query<GraphEditor::i_item_t>(object);
    }
    template <class T>
    static iptr<iface::i_unknown_t> u(const iptr<T>& object)
    {
        return iface::query<iface::i_unknown_t>(object);
    }
    // Handles to different interfaces of one object need not hold equal pointers, so both sides of
    // a comparison go through i_unknown_t. The handle the pointer comes from is gone on return:
    // use the result for comparing, not for access.
    template <class T>
    static iface::i_unknown_t* id(const iptr<T>& object)
    {
        return u(object).get();
    }
};

TEST_F(view_helpers_test, LookAtFromRendererOrCamera)
{
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer");
    auto camera = node(api::clsids::PinholeCamera, "camera");
    auto look = node(api::clsids::LookAtTransform, "look");
    auto eye_node = node(api::clsids::Float3, "eye");
    // The wiring is eye to look-at to camera to renderer, so the helper has one more step to walk
    // from the renderer than from the camera.
    connect(out(camera), plug(renderer, "camera"));
    connect(out(look), plug(camera, "transform"));
    connect(out(eye_node), plug(look, "eye"));
    // Both starting points must end at the same look-at node. The handles are declared inside the
    // loop so that the second pass can't succeed on results left by the first.
    for (const auto& start : {u(renderer), u(camera)}) {
        iptr<api::i_float3_t> eye, target, up;
        ASSERT_TRUE(get_camera_lookat(start, eye, target, up));
        EXPECT_EQ(id(eye), id(eye_node));
        ASSERT_TRUE(target && up);
        // The test wires no node of its own to "target" and "up", so it can check just that both
        // were found and that they are two different objects.
        EXPECT_NE(id(target), id(up));
    }
    // Fresh null handles, so that the check on `eye` below shows a refused call leaving it null.
    iptr<api::i_float3_t> eye, target, up;
    EXPECT_FALSE(get_camera_lookat(u(look), eye, target, up)); // neither a renderer nor a camera
    EXPECT_FALSE(eye);

    // a transform without "eye", "target" and "up"
    auto srt = node(api::clsids::SRTTransform, "srt");
    connect(out(srt), plug(camera, "transform"));
    EXPECT_FALSE(get_camera_lookat(u(renderer), eye, target, up));
}

TEST_F(view_helpers_test, ScaleComesFirstAndTranslationLast)
{
    auto instance = node(api::clsids::SurfaceInstance, "instance");
    auto srt = node(api::clsids::SRTTransform, "srt");
    // Three separate value nodes, so that a helper returning the right values in the wrong order
    // fails the identity checks below.
    auto scale_node = node(api::clsids::Float3, "scale"), rotation_node = node(api::clsids::Float3, "rotation");
    auto translation_node = node(api::clsids::Float3, "translation");
    connect(out(srt), plug(instance, "transform"));
    connect(out(scale_node), plug(srt, "scale"));
    connect(out(rotation_node), plug(srt, "rotation"));
    connect(out(translation_node), plug(srt, "translation"));
    iptr<api::i_float3_t> scale, rotation, translation;
    ASSERT_TRUE(get_transform_srt(u(instance), scale, rotation, translation));
    EXPECT_EQ(id(scale), id(scale_node));
    EXPECT_EQ(id(rotation), id(rotation_node));
    EXPECT_EQ(id(translation), id(translation_node));
    EXPECT_FALSE(get_transform_srt(u(srt), scale, rotation, translation)); // a transform has no "transform"
}

TEST_F(view_helpers_test, ResolutionAndAspect)
{
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer");
    auto camera = node(api::clsids::PinholeCamera, "camera");
    connect(out(camera), plug(renderer, "camera"));
    written_nodes_t written;
    ASSERT_TRUE(set_render_resolution(u(renderer), {1920, 1080}, &written));
    std::array<std::int32_t, 2> size{};
    float aspect = 0;
    // Read back through the helper as well as from the nodes below, so the setter and the getter
    // are checked against the same two values. 1920 / 1080 gives 1.7777778.
    ASSERT_TRUE(get_render_resolution(u(renderer), size, aspect));
    EXPECT_EQ(size, (std::array<std::int32_t, 2>{1920, 1080}));
    EXPECT_FLOAT_EQ(aspect, 1.7777778f);
    // the two value nodes written are handed back, the aspect's first
    ASSERT_EQ(written.size(), 2u);
    float written_aspect = 0;
    sml::int2 written_size{};
    // Confirms the types and the order before the next two lines dereference the same queries.
    ASSERT_TRUE(iface::query<api::i_float_t>(written[0]) && iface::query<api::i_int2_t>(written[1]));
    iface::query<api::i_float_t>(written[0])->get_value(written_aspect);
    iface::query<api::i_int2_t>(written[1])->get_value(written_size);
    EXPECT_EQ(written_aspect, aspect);
    EXPECT_EQ(written_size, (sml::int2{{1920, 1080}}));

    // a zero or negative height or width is refused before anything is written
    for (const auto& bad : {std::array<std::int32_t, 2>{640, 0}, std::array<std::int32_t, 2>{0, 480},
                            std::array<std::int32_t, 2>{-640, 480}}) {
        // `written` still holds the two nodes of the successful call, so a size of 2 afterwards
        // proves that the refused call added nothing.
        EXPECT_FALSE(set_render_resolution(u(renderer), bad, &written));
        EXPECT_EQ(written.size(), 2u);
        get_render_resolution(u(renderer), size, aspect);
        EXPECT_EQ(size, (std::array<std::int32_t, 2>{1920, 1080}));
        // A height of 0 that got through would turn the aspect into a division by zero, which
        // shows up here as infinity.
        EXPECT_TRUE(std::isfinite(aspect));
    }

    // no plugs: outputs untouched
    auto vector = node(api::clsids::Float3, "vector");
    // Values that no earlier call in this test produced, so an overwrite would be noticed. The
    // call still returns true: missing plugs don't count as a failure.
    size = {7, 8};
    aspect = 9;
    EXPECT_TRUE(get_render_resolution(u(vector), size, aspect));
    EXPECT_EQ(size, (std::array<std::int32_t, 2>{7, 8}));
    EXPECT_EQ(aspect, 9.0f);
}

// A renderer whose pinhole camera looks through a look-at transform at a scene of one instance: a mesh of
// two face groups, group 0 near x = 0 and group 1 near x = 10, group 1 given its own material.
struct zoom_test : view_helpers_test {
    void SetUp() override
    {
        view_helpers_test::SetUp();
        renderer = node(api::clsids::IntegratorRenderer, "renderer");
        iface::query<api::i_renderer_t>(renderer)->pause();
        camera = node(api::clsids::PinholeCamera, "camera");
        look = node(api::clsids::LookAtTransform, "look");
        connect(out(camera), plug(renderer, "camera"));
        connect(out(look), plug(camera, "transform"));
        box = container("box");
        instance = node(api::clsids::SurfaceInstance, "instance", box);
        auto mesh = node(api::clsids::TriangleMeshSurface, "mesh", box);
        // Vertices 0 to 2 span x 0 to 1 at z = 0; vertices 3 to 5 span x 10 to 11 and z 0 to 2.
        // The wide gap in x makes framing one group clearly different from framing both.
        const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 10, 0, 0, 11, 0, 0, 10, 1, 2};
        const std::uint32_t triangles[] = {0, 1, 2, 3, 4, 5};
        const std::int32_t groups[] = {0, 1};
        // Counts and byte strides must match the arrays above: six positions of three 4-byte
        // floats, 12 bytes apart; two triangles of three 4-byte indices, 12 apart; two group
        // numbers, 4 apart.
        iface::query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(6, positions, 12, nullptr, 12, nullptr, 8, 2,
                                                                   triangles, 12, 2, groups, 4);
        connect(out(mesh), plug(instance, "geometry"));
        // the second face group's material, outside the container and fed in through its "In"
        material = node(api::clsids::GenericMaterial, "material");
        const auto points = instance->top_connection_points();
        // The last of these points is used below as the second group's material input. The count
        // is pinned so that a change in the instance's plugs fails here and not as a puzzling
        // wrong box.
        ASSERT_EQ(points.size(), 4u);
        connect(out(material), in(box));
        connect(in(box), points.rbegin()->second);
        auto scene = node(api::clsids::Scene, "scene");
        // The instance reaches the scene through the container's output, and the material reaches
        // the instance through its input, so zooming has to see across the container's border both
        // ways.
        connect(out(instance), out(box));
        connect(out(box), plug(scene, "instances"));
        connect(out(scene), plug(renderer, "scene"));
    }
    // The camera's eye after framing `expected`, by the camera's own framing.
    sml::float3 eye_framing(const bbox_t& expected)
    {
        // The result depends on the current look-at values, so call this before zoom_extents moves
        // the eye.
        iptr<api::i_float3_t> eye, target, up;
        EXPECT_TRUE(get_camera_lookat(u(renderer), eye, target, up));
        sml::float3 e{}, t{}, w{}, out_eye{}, out_target{}, out_up{};
        eye->get_value(e);
        target->get_value(t);
        up->get_value(w);
        float window[6] = {};
        // Results go to the out_ variables and the window array, and no value node is set here.
        // The window is required by the call but not compared.
        iface::query<api::i_camera_t>(camera)->frame_bounds(expected, e, t, w, out_eye, out_target, out_up, window[0],
                                                           window[1], window[2], window[3], window[4], window[5]);
        return out_eye;
    }
    sml::float3 eye_now()
    {
        // The eye is dereferenced unchecked, so this may be called only while the renderer's
        // camera has a look-at transform.
        iptr<api::i_float3_t> eye, target, up;
        get_camera_lookat(u(renderer), eye, target, up);
        sml::float3 e{};
        eye->get_value(e);
        return e;
    }
    bbox_t group_box(int group)
    {
        return iface::query<api::i_surface_instance_t>(instance)->face_group_bounds(group);
    }
    static void expect_near(const sml::float3& a, const sml::float3& b)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-3f) << i;
    }

    iptr<GraphEditor::i_node_t> renderer, camera, look, instance, material;
    iptr<GraphEditor::i_graph_t> box;
};

TEST_F(zoom_test, MaterialFramesOnlyItsFaces)
{
    ASSERT_GT(group_box(1)[0], 9.0f); // the oracle's box is the second group alone
    // Computed once, before the first zoom. The second pass starts from the eye the first one left
    // and must still land on the same spot.
    const auto expected = eye_framing(group_box(1));
    // the instance selected as well does not widen the box
    for (const GraphEditor::item_set& items :
         {GraphEditor::item_set{item(material)}, GraphEditor::item_set{item(material), item(instance)}}) {
        ASSERT_TRUE(zoom_extents(u(renderer), items));
        expect_near(eye_now(), expected);
    }
}

TEST_F(zoom_test, ContainerFramesItsInstancesWhole)
{
    // The instance's whole bounds reach from x = 0 to x = 11, so framing a single face group would
    // miss this eye.
    const auto expected = eye_framing(iface::query<api::i_surface_instance_t>(instance)->bounds());
    ASSERT_TRUE(zoom_extents(u(renderer), {item(box)}));
    expect_near(eye_now(), expected);
}

TEST_F(zoom_test, NothingSelectedFramesTheScene)
{
    // The scene's bounds are read from the renderer on the next line, so it is brought up to date
    // first.
    core_of(renderer)->update(nullptr, false);
    const auto scene = iface::query<api::i_renderer_t>(renderer)->get_scene_bounds();
    // Repacks the two corners into the order bbox_t uses: three minimums, then three maximums.
    const bbox_t bounds{scene.min[0], scene.min[1], scene.min[2], scene.max[0], scene.max[1], scene.max[2]};
    ASSERT_LT(bounds[0], bounds[3]); // a scene with extent
    const auto expected = eye_framing(bounds);
    written_nodes_t written;
    ASSERT_TRUE(zoom_extents(u(renderer), {}, &written));
    expect_near(eye_now(), expected);
    // the look-at values written are handed back, each once
    iptr<api::i_float3_t> eye, target, up;
    ASSERT_TRUE(get_camera_lookat(u(renderer), eye, target, up));
    // Compared by identity, so a value node listed twice fails just as a missing one does.
    for (const auto& value : {eye, target, up})
        EXPECT_EQ(std::count_if(written.begin(), written.end(), [&](const auto& node) { return node.get() == id(value); }), 1);
}

TEST_F(zoom_test, CameraWithoutLookAtIsLeftAlone)
{
    auto srt = node(api::clsids::SRTTransform, "srt");
    connect(out(srt), plug(camera, "transform"));
    written_nodes_t written;
    EXPECT_FALSE(zoom_extents(u(renderer), {item(box)}, &written));
    EXPECT_FALSE(zoom_extents(u(camera), {item(box)}, &written)); // not a renderer
    EXPECT_TRUE(written.empty());
}

} // namespace
} // namespace dorevezuvi
