// The noise figures look where the light is: the camera projects as the renderer's pinhole does, the
// light's coverage and its margin mask the right pixels, and each error is taken over its own pixels.
#include "bench/noise_figures.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>

#include <stdexcept>
#include <string>

#include "bench/cornell_box_scene.h"

namespace quorvel::bench {
namespace {

// An 8 × 8 image, 90 degrees high, looking along +y with z up: the plane y = 1 spans x, z in [-1, 1] and a
// pixel is 0.25 wide on it.
pinhole_view_t square_view()
{
    pinhole_view_t view;
    view.eye = {0.0, 0.0, 0.0};
    view.target = {0.0, 1.0, 0.0};
    view.up = {0.0, 0.0, 1.0};
    view.vertical_fov_degrees = 90.0;
    view.width = view.height = 8;
    return view;
}

std::vector<vec3_t> square(double x0, double x1, double z0, double z1)
{
    return {{x0, 1.0, z0}, {x1, 1.0, z0}, {x1, 1.0, z1}, {x0, 1.0, z1}};
}

TEST(NoiseFigures, ProjectionPutsRightToTheRightAndUpToTheTop)
{
    struct case_t {
        vec3_t point;
        double x, y;
    } const cases[] = {
        {{0.0, 1.0, 0.0}, 4.0, 4.0}, {{1.0, 1.0, 0.0}, 8.0, 4.0},  {{0.0, 1.0, 1.0}, 4.0, 0.0},
        {{-2.0, 2.0, -2.0}, 0.0, 8.0}, {{0.5, 1.0, 0.25}, 6.0, 3.0},
    };
    const pinhole_view_t view = square_view();
    for (const case_t& c : cases) {
        double x = -1.0, y = -1.0;
        ASSERT_TRUE(view.project(c.point, x, y));
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
        // the way back: the direction through the position reaches the point, as far along the axis as it is
        const vec3_t d = view.direction(c.x, c.y);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(view.eye[i] + c.point[1] * d[i], c.point[i], 1e-9);
    }
    double x = 0.0, y = 0.0;
    EXPECT_FALSE(view.project({0.0, -1.0, 0.0}, x, y));
    EXPECT_THROW(light_coverage(view, {{{0.0, 1.0, 0.0}, {0.0, -1.0, 0.0}, {1.0, 1.0, 0.0}}}), std::runtime_error);
}

TEST(NoiseFigures, CoverageTellsCoveredPixelsFromCutOnes)
{
    struct case_t {
        const char* name;
        std::vector<vec3_t> light;
        std::vector<int> full, cut; // pixel indexes (row × 8 + column)
    } const cases[] = {
        {"four whole pixels", square(-0.25, 0.25, -0.25, 0.25), {27, 28, 35, 36}, {}},
        // half a pixel to the right: columns 3 and 5 are cut, column 4 is whole
        {"half a pixel over", square(-0.125, 0.375, -0.25, 0.25), {28, 36}, {27, 29, 35, 37}},
        {"beyond the image", square(2.0, 3.0, 2.0, 3.0), {}, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> coverage = light_coverage(square_view(), {c.light});
        ASSERT_EQ(coverage.size(), 64u);
        std::vector<std::uint8_t> expected(64, 0);
        for (const int p : c.full)
            expected[static_cast<std::size_t>(p)] = 2;
        for (const int p : c.cut)
            expected[static_cast<std::size_t>(p)] = 1;
        EXPECT_EQ(coverage, expected);
    }
}

TEST(NoiseFigures, MaskGrowsByTheMarginInEveryDirectionAndStopsAtTheBorder)
{
    // one covered pixel at (1, 5) of an 8 × 8 image
    std::vector<std::uint8_t> coverage(64, 0);
    coverage[5 * 8 + 1] = 2;
    const std::vector<bool> mask = grow_mask(coverage, 8, 8, 2);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(mask[static_cast<std::size_t>(y) * 8 + x], x <= 3 && y >= 3 && y <= 7) << x << ", " << y;
    EXPECT_THROW(grow_mask(coverage, 8, 7, 2), std::runtime_error);
}

TEST(NoiseFigures, ErrorsAreTakenOverTheirOwnPixels)
{
    // four pixels: 0 covered by the light, 1 cut by its edge, 2 and 3 flat; the mask holds 0 and 1
    const std::vector<float> reference(16, 1.0f);
    std::vector<float> image = reference;
    image[0] = 1.0f + 3.0f;             // covered: red off by 3
    image[4 + 1] = 1.0f + 2.0f;         // edge: green off by 2
    image[8 + 2] = 1.0f - 1.0f;         // flat: blue off by 1
    image[12 + 3] = 100.0f;             // alpha is not read
    const std::vector<std::uint8_t> coverage{2, 1, 0, 0};
    const std::vector<bool> mask{true, true, false, false};
    const error_figures_t e = error_figures(image, reference, mask, coverage);
    EXPECT_DOUBLE_EQ(e.whole, (9.0 + 4.0 + 1.0) / 12.0);
    EXPECT_DOUBLE_EQ(e.masked, 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(e.edge, 4.0 / 3.0);
    EXPECT_EQ(e.masked_pixels, 2u);
    EXPECT_EQ(e.edge_pixels, 1u);

    EXPECT_THROW(error_figures(image, std::vector<float>(12, 1.0f), mask, coverage), std::runtime_error);
    EXPECT_THROW(error_figures(image, reference, std::vector<bool>(4, true), coverage), std::runtime_error);
}

// The mask lies over the light as the renderer draws it: the pixels it calls covered read the light's
// radiance and the pixels it leaves are far darker.
TEST(NoiseFigures, CornellBoxMaskCoversTheRenderedLight)
{
    boost::property_tree::ptree description;
    boost::property_tree::read_json(std::string(QUORVEL_SOURCE_DIR) + "/bench/cornell_box.json", description);
    description.put("image.width", 48);
    description.put("image.height", 48);
    description.put("render.samples_per_pixel", 4);
    const public_entry_t entry;
    const built_scene_t scene = build_quad_scene(entry, description);
    const render_result_t result = render_to(scene, 4);

    const std::vector<std::uint8_t> coverage = light_coverage(view_of(description), emitting_quads(description));
    const std::vector<bool> mask = grow_mask(coverage, 48, 48, 2);
    double covered = 0.0, flat = 0.0;
    std::size_t covered_count = 0, flat_count = 0;
    for (std::size_t p = 0; p < coverage.size(); ++p) {
        const double y = 0.212671 * result.rgba[4 * p] + 0.71516 * result.rgba[4 * p + 1] +
                         0.072169 * result.rgba[4 * p + 2];
        if (coverage[p] == 2)
            covered += y, ++covered_count;
        else if (!mask[p])
            flat += y, ++flat_count;
    }
    ASSERT_GT(covered_count, 4u);
    ASSERT_GT(flat_count, 48u * 40u);
    // the light's radiance (17, 12, 4) has luminance 12.49
    EXPECT_NEAR(covered / covered_count, 12.49, 0.3);
    EXPECT_LT(flat / flat_count, 1.0);
}

} // namespace
} // namespace quorvel::bench
