// The boxes and value chains of cameras, transforms and renderers, on real core nodes.
#include "app/commands/view_helpers.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/commands/commands_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

TEST(bbox_test, ResetExtendSizeCentre)
{
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    bbox_t box{};
    bbox_reset(box);
    EXPECT_EQ(box, (bbox_t{inf, inf, inf, -inf, -inf, -inf}));
    bbox_extend(box, {0, -1, 2, 1, 1, 4});
    bbox_extend(box, {-2, 0, nan, 0, nan, 5}); // NaN keeps the box's own value
    EXPECT_EQ(box, (bbox_t{-2, -1, 2, 1, 1, 5}));
    EXPECT_EQ(bbox_size(box), (std::array<float, 3>{3, 2, 3}));
    EXPECT_EQ(bbox_center(box), (std::array<float, 3>{-0.5f, 0, 3.5f}));
}

struct view_helpers_test : ::testing::Test, graph_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
    template <class T>
    static iptr<iface::i_unknown_t> u(const iptr<T>& object)
    {
        return iface::query<iface::i_unknown_t>(object);
    }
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
    connect(out(camera), plug(renderer, "camera"));
    connect(out(look), plug(camera, "transform"));
    connect(out(eye_node), plug(look, "eye"));
    for (const auto& start : {u(renderer), u(camera)}) {
        iptr<api::i_float3_t> eye, target, up;
        ASSERT_TRUE(get_camera_lookat(start, eye, target, up));
        EXPECT_EQ(id(eye), id(eye_node));
        ASSERT_TRUE(target && up);
        EXPECT_NE(id(target), id(up));
    }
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
    ASSERT_TRUE(set_render_resolution(u(renderer), {1920, 1080}));
    std::array<std::int32_t, 2> size{};
    float aspect = 0;
    ASSERT_TRUE(get_render_resolution(u(renderer), size, aspect));
    EXPECT_EQ(size, (std::array<std::int32_t, 2>{1920, 1080}));
    EXPECT_FLOAT_EQ(aspect, 1.7777778f);

    // a zero or negative height or width is refused before anything is written
    for (const auto& bad : {std::array<std::int32_t, 2>{640, 0}, std::array<std::int32_t, 2>{0, 480},
                            std::array<std::int32_t, 2>{-640, 480}}) {
        EXPECT_FALSE(set_render_resolution(u(renderer), bad));
        get_render_resolution(u(renderer), size, aspect);
        EXPECT_EQ(size, (std::array<std::int32_t, 2>{1920, 1080}));
        EXPECT_TRUE(std::isfinite(aspect));
    }

    // no plugs: outputs untouched
    auto vector = node(api::clsids::Float3, "vector");
    size = {7, 8};
    aspect = 9;
    EXPECT_TRUE(get_render_resolution(u(vector), size, aspect));
    EXPECT_EQ(size, (std::array<std::int32_t, 2>{7, 8}));
    EXPECT_EQ(aspect, 9.0f);
}

} // namespace
} // namespace dorevezuvi
