// The colour control's ranges read from the plugs of real core nodes: no plug, one plug, and a plug that
// passes its range on ("parent") to the plugs its owner feeds.
#include "app/attribute_editor/plug_metadata.h"

#include <gtest/gtest.h>

#include "app/commands/commands_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;
using iface::operator""_guid;

constexpr iface::guid_t diffuse_scattering_class = "{A8B4E44D-0F57-4f38-8FDA-08962548D7B9}"_guid;

struct rgb_ranges_test : ::testing::Test, graph_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
    rgb_metadata_t ranges_of(const iptr<GraphEditor::i_node_t>& node)
    {
        return merge_rgb_metadata(rgb_examined_metadata(*core_of(node)).maps);
    }
};

TEST_F(rgb_ranges_test, WithoutWithAndThroughAParentPlug)
{
    auto colour = node(api::clsids::RGBSpectrum, "colour");
    const rgb_metadata_t alone = ranges_of(colour);
    EXPECT_EQ(alone.bounds.min, 0.0f);
    EXPECT_EQ(alone.bounds.max, 1.0f);
    EXPECT_FALSE(alone.slider.logarithmic);

    auto sun = node(api::clsids::SunEnvironment, "sun");
    connect(out(colour), plug(sun, "scale"));
    const rgb_metadata_t scale = ranges_of(colour);
    EXPECT_EQ(scale.bounds.min, 1e-7f);
    EXPECT_EQ(scale.bounds.max, 10000.0f);
    EXPECT_EQ(scale.slider.low, 1e-5f);
    EXPECT_EQ(scale.slider.high, 1000.0f);
    EXPECT_TRUE(scale.slider.logarithmic);

    // an image texture's "scale" hands its place to the plugs the texture feeds
    auto tint = node(api::clsids::RGBSpectrum, "tint");
    auto texture = node(api::clsids::ImageTextureRGB8, "texture");
    connect(out(tint), plug(texture, "scale"));
    EXPECT_TRUE(rgb_examined_metadata(*core_of(tint)).maps.empty()); // the texture feeds nothing
    auto diffuse = node(diffuse_scattering_class, "diffuse");
    connect(out(texture), plug(diffuse, "reflectance"));
    const plug_metadata_list_t examined = rgb_examined_metadata(*core_of(tint));
    ASSERT_EQ(examined.maps.size(), 1u);
    ASSERT_NE(examined.maps.front(), nullptr);
    EXPECT_EQ(iface::any_map_get<std::string>(*examined.maps.front(), "ui-name"), "Reflectance");
}

} // namespace
} // namespace dorevezuvi
