#include "app/LibraryPanel/browser_preview.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <vector>

namespace dorevezuvi {
namespace {

TEST(BrowserPreview, ChannelsAreClampedAndTruncated)
{
    struct case_t {
        float value;
        unsigned char expected;
    };
    const case_t cases[] = {{0.5f, 127}, {1.2f, 255}, {-0.1f, 0}, {1.0f, 255}, {0.0f, 0},
                            {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 255}};
    // a row of 17 pixels: its channels are taken 16 at a time and the last 3 one by one, and every case
    // stands in both parts
    const std::int32_t size[2] = {17, 1};
    std::vector<float> pixels;
    for (std::size_t k = 0; k < 17 * 3; ++k)
        pixels.push_back(cases[(k + k / 16) % std::size(cases)].value);
    const auto rgb = preview_to_rgb(size, pixels.data());
    ASSERT_EQ(rgb.size(), 17u * 3u);
    for (std::size_t k = 0; k < rgb.size(); ++k) {
        const case_t& c = cases[(k + k / 16) % std::size(cases)];
        EXPECT_EQ(rgb[k], c.expected) << c.value << " at channel " << k;
    }
}

TEST(BrowserPreview, RowsAreFlippedToTopFirst)
{
    // two rows of one pixel: the first delivered row is the bottom one
    const std::int32_t size[2] = {1, 2};
    const float pixels[6] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    const auto rgb = preview_to_rgb(size, pixels);
    ASSERT_EQ(rgb.size(), 6u);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[3], 0);
}

TEST(BrowserPreview, ImpossibleSizesGiveNothing)
{
    const float pixel[3] = {};
    for (const auto& size : {std::array<std::int32_t, 2>{0, 4}, {4, -1}, {5000, 1}, {1, 1 << 30}})
        EXPECT_TRUE(preview_to_rgb(size.data(), pixel).empty()) << size[0] << " x " << size[1];
    EXPECT_TRUE(preview_to_rgb(nullptr, pixel).empty());
}

} // namespace
} // namespace dorevezuvi
