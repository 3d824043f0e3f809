// The film's read-out and lock: layers summed and normalised, luminance, RGB pulled into gamut, alpha from
// another output, inversion, rectangles that are empty or reach outside the film, and the recursive lock
// that keeps readers from seeing half a splat while workers add samples.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <cmath>
#include <limits>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/film_testing.h"

namespace quorvel {
namespace {

using iface::iptr;
using namespace testing;

std::uint32_t bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// A 6 x 1 film with an "eye" and a "light" layer and two outputs through a one-pixel box, so that every
// sample lands whole in the pixel it lies in.
class ReadoutFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        box_ = make_filter(clsids::BoxFilter, {{1, 1}});
        film_ = make_film();
        film_->init({{6, 1}}, {{4, 4}}, 1, {box_.get(), box_.get()}, {eye_layer, light_layer});
        film_->begin_pass(0);
    }

    // Splats what `samples` holds with the given splat scale.
    void splat(sample_list_t& samples, float scale = 1.0f)
    {
        samples.add_to(film_, 0);
        film_->splat(0, scale, nullptr);
    }

    std::vector<float> rgb_row(std::int32_t output, bool invert)
    {
        std::vector<float> row(6 * 4);
        film_->read_rgb(output, invert, {{0, 0}}, {{5, 0}}, 6 * 16, row.data());
        return row;
    }

    // The sRGB colour of an XYZ triple, before any gamut step.
    static std::array<float, 3> linear_rgb(float x, float y, float z)
    {
        color_space_record_t srgb;
        srgb_color_space_init(srgb);
        std::array<float, 3> rgb;
        for (int c = 0; c < 3; ++c)
            rgb[c] = x * srgb.xyz_to_rgb(0, c) + y * srgb.xyz_to_rgb(1, c) + z * srgb.xyz_to_rgb(2, c);
        return rgb;
    }

    iptr<i_filter_t> box_;
    iptr<i_film_t> film_;
};

TEST_F(ReadoutFixture, LayersAreNormalisedOrScaledAndSummed)
{
    sample_list_t samples;
    // pixel 0: nothing; pixel 1: eye only, weights 2 and 6 of two colours; pixel 2: light only, weight 2;
    // pixel 3: both layers; pixels 4 and 5: weights +1 and -1, which leave a weight sum of 0 and a sum of 2
    samples.add(1.5f, 0.5f, 2.0f, 0, 0, 0.2f, 0.4f, 0.6f);
    samples.add(1.5f, 0.5f, 6.0f, 0, 0, 0.6f, 0.8f, 1.0f);
    samples.add(2.5f, 0.5f, 2.0f, 1, 0, 1.0f, 1.0f, 1.0f);
    samples.add(3.5f, 0.5f, 1.0f, 0, 0, 0.1f, 0.3f, 0.5f);
    samples.add(3.5f, 0.5f, 4.0f, 1, 0, 0.5f, 0.5f, 0.5f);
    for (std::int32_t layer : {1, 0}) {
        samples.add(5.5f - layer, 0.5f, 1.0f, layer, 0, 3.0f, 3.0f, 3.0f);
        samples.add(5.5f - layer, 0.5f, -1.0f, layer, 0, 1.0f, 1.0f, 1.0f);
    }
    splat(samples, 0.25f);

    // (2 x 0.4 + 6 x 0.8) / 8 = 0.7; 0.25 x 2 = 0.5; 0.3 + 0.25 x 4 x 0.5 = 0.8; the light layer's sums
    // count whatever their weight (0.25 x 2), the eye layer's not at a weight of 0
    const float expected_y[6] = {0.0f, 0.7f, 0.5f, 0.8f, 0.5f, 0.0f};
    const std::vector<float> gray = read_gray_image(film_, 0);
    const std::vector<float> inverted = read_gray_image(film_, 0, true);
    for (int x = 0; x < 6; ++x) {
        EXPECT_NEAR(gray[x], expected_y[x], 1e-6f) << "pixel " << x;
        EXPECT_NEAR(inverted[x], 1.0f - expected_y[x], 1e-6f) << "pixel " << x;
    }
}

TEST_F(ReadoutFixture, RgbIsTheSrgbColourPulledIntoGamut)
{
    sample_list_t samples;
    samples.add(0.5f, 0.5f, 1.0f, 0, 0, 0.3f, 0.35f, 0.25f);  // inside the gamut
    samples.add(1.5f, 0.5f, 1.0f, 0, 0, 0.1f, -0.2f, 0.1f);   // negative luminance
    samples.add(2.5f, 0.5f, 1.0f, 0, 0, 0.15f, 0.5f, 0.05f);  // a green beyond the gamut
    samples.add(3.5f, 0.5f, 1.0f, 0, 0, 0.3f, 0.1f, 0.9f);    // a violet beyond it
    splat(samples);
    const std::vector<float> rgb = rgb_row(0, false);
    const std::vector<float> inverted = rgb_row(0, true);

    const std::array<float, 3> inside = linear_rgb(0.3f, 0.35f, 0.25f);
    ASSERT_GE(*std::min_element(inside.begin(), inside.end()), 0.0f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(rgb[c], inside[c], 1e-5f);
        EXPECT_NEAR(inverted[c], 1.0f - inside[c], 1e-5f);
        EXPECT_EQ(rgb[4 + c], 0.0f) << "negative luminance reads black";
        EXPECT_EQ(rgb[16 + c], 0.0f) << "a pixel no sample reached";
        EXPECT_EQ(inverted[16 + c], 1.0f);
    }
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(rgb[4 * x + 3], rgb[4 * x + 2]) << "the fourth float repeats blue";

    for (const auto& [x, y, xyz] : {std::tuple<int, float, std::array<float, 3>>{2, 0.5f, {0.15f, 0.5f, 0.05f}},
                                    {3, 0.1f, {0.3f, 0.1f, 0.9f}}}) {
        SCOPED_TRACE(x);
        const std::array<float, 3> raw = linear_rgb(xyz[0], xyz[1], xyz[2]);
        ASSERT_LT(*std::min_element(raw.begin(), raw.end()), 0.0f);
        const float* pulled = &rgb[4 * x];
        const int lowest = int(std::min_element(raw.begin(), raw.end()) - raw.begin());
        EXPECT_NEAR(pulled[lowest], 0.0f, 1e-6f);
        // every channel moved toward the gray of luminance y by one factor
        const float t = (pulled[(lowest + 1) % 3] - y) / (raw[(lowest + 1) % 3] - y);
        EXPECT_GT(t, 0.0f);
        EXPECT_LT(t, 1.0f);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pulled[c], t * (raw[c] - y) + y, 1e-5f) << "channel " << c;
    }
}

TEST_F(ReadoutFixture, RgbaTakesAlphaFromAnotherOutput)
{
    auto film = make_film();
    film->init({{2, 1}}, {{4, 4}}, 1, {box_.get(), box_.get()}, {eye_layer});
    film->begin_pass(0);
    sample_list_t samples;
    samples.add(0.5f, 0.5f, 1.0f, 0, {{0.3f, 0.35f, 0.25f, 0}, {0.0f, 0.4f, 0.0f, 1}});
    samples.add(1.5f, 0.5f, 1.0f, 0, {{0.2f, 0.2f, 0.2f, 0}});
    samples.add_to(film, 0);
    film->splat(0, 1.0f, nullptr);

    float rgb[8], rgba[8];
    film->read_rgb(0, true, {{0, 0}}, {{1, 0}}, 32, rgb);
    film->read_rgba(0, true, 1, false, {{0, 0}}, {{1, 0}}, 32, rgba);
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgba[4 * x + c], rgb[4 * x + c]);
    EXPECT_NEAR(rgba[3], 0.4f, 1e-6f);
    EXPECT_EQ(rgba[7], 0.0f); // alpha output reached by no sample
    film->read_rgba(0, false, 1, true, {{0, 0}}, {{1, 0}}, 32, rgba);
    EXPECT_NEAR(rgba[3], 0.6f, 1e-6f);
    EXPECT_EQ(rgba[7], 1.0f);
}

// Coverage estimates past 0 and past 1 (noise, the filter's negative lobes) read as alpha within [0, 1],
// inverted or not.
TEST_F(ReadoutFixture, AlphaIsHeldWithinZeroAndOne)
{
    const float coverage[6] = {1.5f, -0.25f, 0.4f, 1.0f, 0.0f, 1e30f};
    sample_list_t samples;
    for (int x = 0; x < 6; ++x)
        samples.add(x + 0.5f, 0.5f, 1.0f, 0, 1, 0.0f, coverage[x], 0.0f);
    splat(samples);
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "as estimated");
        float rgba[24];
        film_->read_rgba(0, false, 1, invert, {{0, 0}}, {{5, 0}}, 6 * 16, rgba);
        for (int x = 0; x < 6; ++x) {
            const float estimate = invert ? 1.0f - coverage[x] : coverage[x];
            EXPECT_FLOAT_EQ(rgba[4 * x + 3], std::clamp(estimate, 0.0f, 1.0f)) << "pixel " << x;
        }
    }
}

// Finite contributions at the end of the float range, several to a pixel, of both signs or in both
// layers, would sum to infinities whose differences read as NaN: each is held to the film's largest
// value with its colour kept, and every read-out is finite.
TEST_F(ReadoutFixture, ContributionsAtTheEndOfTheFloatRangeReadFinite)
{
    const float big = std::numeric_limits<float>::max();
    sample_list_t samples;
    for (int i = 0; i < 3; ++i)
        samples.add(0.5f, 0.5f, 1.0f, 0, 0, big, big, big);           // three of the largest
    samples.add(1.5f, 0.5f, 1.0f, 0, 0, big, big, big);               // weights of both signs
    samples.add(1.5f, 0.5f, -0.5f, 0, 0, big, big, big);
    samples.add(2.5f, 0.5f, 1.0f, 0, 0, -big, -big, -big);            // the lowest
    samples.add(3.5f, 0.5f, 1.0f, 0, 0, big, big, big);               // both layers
    samples.add(3.5f, 0.5f, 1.0f, 1, 0, big, big, big);
    samples.add(4.5f, 0.5f, 1.0f, 0, 0, 0.6f * big, 0.7f * big, 0.5f * big); // a colour
    samples.add(5.5f, 0.5f, 1.0f, 0, 0, 0.25f, 0.5f, 0.75f);           // an ordinary one
    for (int i = 0; i < 3; ++i)
        samples.add(0.5f, 0.5f, 1.0f, 0, 1, big, big, big);           // an alpha of the largest
    splat(samples);

    const std::vector<float> gray = read_gray_image(film_, 0);
    const float expected_y[6] = {max_film_value, max_film_value, -max_film_value, max_film_value, max_film_value,
                                 0.5f};
    for (int x = 0; x < 6; ++x)
        EXPECT_NEAR(gray[x], expected_y[x], 1e-6f * std::fabs(expected_y[x])) << "pixel " << x;

    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "as summed");
        const std::vector<float> rgb = rgb_row(0, invert);
        float rgba[24];
        film_->read_rgba(0, invert, 1, !invert, {{0, 0}}, {{5, 0}}, 6 * 16, rgba);
        for (int i = 0; i < 24; ++i) {
            EXPECT_TRUE(std::isfinite(rgb[i])) << "float " << i;
            EXPECT_TRUE(std::isfinite(rgba[i])) << "float " << i;
        }
    }
    // the colour keeps its proportions
    const std::vector<float> rgb = rgb_row(0, false);
    const std::array<float, 3> expected = linear_rgb(0.6f / 0.7f, 1.0f, 0.5f / 0.7f);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb[16 + c] / max_film_value, expected[c], 1e-5f) << "channel " << c;
}

TEST_F(ReadoutFixture, RectanglesAreClippedToTheFilm)
{
    constexpr float canary = -7.0f;
    sample_list_t samples;
    for (int x = 0; x < 6; ++x)
        samples.add(x + 0.5f, 0.5f, 1.0f, 0, 0, 0.0f, 0.1f * (x + 1), 0.0f);
    splat(samples);

    struct rectangle_case {
        const char* name;
        std::int32_t output;
        sml::int2 first;
        sml::int2 last;
        std::vector<float> expected; // row after row; the canary where nothing may be written
    };
    const std::vector<float> none{canary, canary, canary, canary};
    const rectangle_case cases[] = {
        {"inside", 0, {{2, 0}}, {{3, 0}}, {0.3f, 0.4f}},
        {"left of the film", 0, {{-2, 0}}, {{0, 0}}, {0.0f, 0.0f, 0.1f}},
        {"right of and below the film", 0, {{5, 0}}, {{6, 1}}, {0.6f, 0.0f, 0.0f, 0.0f}},
        {"far outside", 0, {{-2000000000, 2000000000}}, {{-1999999999, 2000000000}}, {0.0f, 0.0f}},
        {"an output the film does not have", 2, {{0, 0}}, {{1, 0}}, {0.0f, 0.0f}},
        {"a negative output", -1, {{0, 0}}, {{1, 0}}, {0.0f, 0.0f}},
        {"last column before the first", 0, {{3, 0}}, {{2, 0}}, none},
        {"last row before the first", 0, {{0, 1}}, {{3, 0}}, none},
    };
    for (const rectangle_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t columns = std::max<std::int64_t>(std::int64_t{c.last[0]} - c.first[0] + 1, 0);
        const std::int64_t rows = std::max<std::int64_t>(std::int64_t{c.last[1]} - c.first[1] + 1, 0);
        // two floats of padding behind each row: they must keep the canary
        const std::int64_t stride = columns + 2;
        std::vector<float> destination(std::max<std::size_t>(std::size_t(stride * std::max<std::int64_t>(rows, 1)), 4),
                                       canary);
        film_->read_gray(c.output, false, c.first, c.last, static_cast<std::int32_t>(stride * 4), destination.data());
        std::vector<float> read;
        if (columns == 0 || rows == 0)
            read.assign(destination.begin(), destination.begin() + 4);
        for (std::int64_t y = 0; y < rows; ++y) {
            for (std::int64_t x = 0; x < columns; ++x)
                read.push_back(destination[std::size_t(y * stride + x)]);
            EXPECT_EQ(destination[std::size_t(y * stride + columns)], canary);
            EXPECT_EQ(destination[std::size_t(y * stride + columns + 1)], canary);
        }
        ASSERT_EQ(read.size(), c.expected.size());
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read[i], c.expected[i], 1e-6f) << "value " << i;
    }
}

TEST(FilmReadout, FilmWithoutLayersOrOutputsReadsEmpty)
{
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    struct empty_case {
        const char* name;
        std::vector<i_filter_t*> filters;
        std::vector<film_layer_t> layers;
    };
    const empty_case cases[] = {
        {"no layers", {box.get()}, {}},
        {"no outputs", {}, {eye_layer}},
    };
    for (const empty_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto film = make_film();
        film->init({{3, 2}}, {{16, 16}}, 1, c.filters, c.layers);
        film->begin_pass(0);
        sample_list_t samples;
        samples.add(1.5f, 1.5f, 1.0f, 0, 0, 1.0f, 1.0f, 1.0f);
        samples.add_to(film, 0);
        film->splat(0, 1.0f, nullptr);
        EXPECT_EQ(read_gray_image(film, 0), std::vector<float>(6, 0.0f));
        EXPECT_EQ(read_gray_image(film, 0, true), std::vector<float>(6, 1.0f));
        float rgba[4];
        film->read_rgba(0, true, 0, false, {{2, 1}}, {{2, 1}}, 16, rgba);
        EXPECT_EQ(rgba[0], 1.0f);
        EXPECT_EQ(rgba[3], 0.0f);
    }
}

// Every read-out of a 5 x 4 film with both kinds of layer, read as a rectangle reaching past the film's
// corner into rows with padding, equals bit for bit the read-out's definition applied to each pixel's sums.
// One sample lands in a pixel per layer (two of weights +1 and -1 in one), so the test knows the sums exactly.
TEST(FilmReadout, EveryPixelReadsItsSumsByDefinition)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct pixel_case {
        const char* name;
        float eye_weight; // 0: no eye sample
        std::array<float, 3> eye;
        std::array<float, 3> light; // all 0: no light sample
        float alpha;                // the alpha output's Y, added by the eye sample
    };
    const pixel_case cases[] = {
        {"nothing", 0.0f, {}, {}, 0.0f},
        {"eye only", 2.0f, {0.25f, 0.5f, 0.125f}, {}, 0.75f},
        {"light only", 0.0f, {}, {1.0f, 0.5f, 0.25f}, 0.0f},
        {"both layers", 0.5f, {0.3f, 0.35f, 0.25f}, {0.5f, 0.5f, 0.5f}, 1.5f},
        {"weights summing to 0", 1.0f, {3.0f, 3.0f, 3.0f}, {}, -0.25f},
        {"a NaN weight", nan, {0.2f, 0.2f, 0.2f}, {0.25f, 0.25f, 0.25f}, 0.5f},
        {"a green beyond the gamut", 1.0f, {0.15f, 0.5f, 0.05f}, {}, 0.4f},
        {"negative luminance", 1.0f, {0.1f, -0.2f, 0.1f}, {}, 1.0f},
        {"a violet and a negative splat", 4.0f, {0.3f, 0.1f, 0.9f}, {-0.5f, 0.25f, -1.0f}, 0.0f},
    };
    constexpr int width = 5, height = 4;
    constexpr float splat_scale = 0.25f;
    // a one-pixel filter: a sample adds to its own pixel its weight times the filter's weight times its
    // colour (a splat sample's colour scaled by the filter's normalisation), in the film's order of products
    counting_filter_t filter(1.0f);
    const float normalisation = splat_normalisation(filter);
    float* x_weight = nullptr;
    float* y_weight = nullptr;
    std::vector<float> scratch(filter.scratch_size() / sizeof(float) + 8);
    filter.span_weights({{0, 0}}, {{0, 0}}, {{0.0f, 0.0f}}, scratch.data(), &x_weight, &y_weight);
    const float kx = *x_weight, ky = *y_weight;
    const auto added = [&](float weight, float x, float y, float z, bool splat) {
        const float scale = splat ? normalisation : 1.0f;
        const float row = weight * ky;
        return film_pixel_t{kx * (row * (x * scale)), kx * (row * (y * scale)), kx * (row * (z * scale)),
                            kx * (row * (1.0f * scale))};
    };
    auto film = make_film();
    film->init({{width, height}}, {{2, 2}}, 1, {&filter, &filter}, {eye_layer, light_layer});
    film->begin_pass(0);

    // the sums of pixel (x, y): per output and layer, X, Y, Z and the weight
    using sums_t = std::array<std::array<film_pixel_t, 2>, 2>;
    std::vector<sums_t> sums(width * height, sums_t{});
    sample_list_t samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const pixel_case& c = cases[(y * width + x) % std::size(cases)];
            sums_t& sum = sums[std::size_t(y * width + x)];
            if (c.eye_weight != 0.0f) {
                samples.add(x + 0.5f, y + 0.5f, c.eye_weight, 0,
                            {{c.eye[0], c.eye[1], c.eye[2], 0}, {0.0f, c.alpha, 0.0f, 1}});
                sum[0][0] = added(c.eye_weight, c.eye[0], c.eye[1], c.eye[2], false);
                sum[1][0] = added(c.eye_weight, 0.0f, c.alpha, 0.0f, false);
            }
            if (std::string(c.name) == "weights summing to 0") {
                samples.add(x + 0.5f, y + 0.5f, -1.0f, 0, 0, 1.0f, 1.0f, 1.0f);
                const film_pixel_t second = added(-1.0f, 1.0f, 1.0f, 1.0f, false);
                film_pixel_t& eye = sum[0][0];
                eye = {eye.x + second.x, eye.y + second.y, eye.z + second.z, eye.w + second.w};
            }
            if (c.light != std::array<float, 3>{}) {
                samples.add(x + 0.5f, y + 0.5f, 1.0f, 1, 0, c.light[0], c.light[1], c.light[2]);
                sum[0][1] = added(1.0f, c.light[0], c.light[1], c.light[2], true);
            }
        }
    samples.add_to(film, 0);
    film->splat(0, splat_scale, nullptr);

    color_space_record_t srgb;
    srgb_color_space_init(srgb);
    const auto held = [](float v) { return std::clamp(v, -max_film_value, max_film_value); };
    // X, Y, Z of one output at (x, y); a pixel outside the film has no sums
    const auto xyz_of = [&](int output, int x, int y) {
        std::array<float, 3> xyz{};
        if (x < 0 || y < 0 || x >= width || y >= height)
            return xyz;
        const sums_t& sum = sums[std::size_t(y * width + x)];
        const film_pixel_t& eye = sum[std::size_t(output)][0];
        const film_pixel_t& light = sum[std::size_t(output)][1];
        const float eye_xyz[3] = {eye.x, eye.y, eye.z}, light_xyz[3] = {light.x, light.y, light.z};
        for (int c = 0; c < 3; ++c) {
            if (eye.w != 0.0f)
                xyz[c] += held(eye_xyz[c] / eye.w);
            xyz[c] += held(splat_scale * light_xyz[c]);
            xyz[c] = held(xyz[c]);
        }
        return xyz;
    };
    const auto rgb_of = [&](int x, int y, bool invert) {
        const std::array<float, 3> xyz = xyz_of(0, x, y);
        std::array<float, 3> rgb;
        for (int c = 0; c < 3; ++c)
            rgb[c] = xyz[0] * srgb.xyz_to_rgb(0, c) + xyz[1] * srgb.xyz_to_rgb(1, c) + xyz[2] * srgb.xyz_to_rgb(2, c);
        if (rgb[0] < 0.0f || rgb[1] < 0.0f || rgb[2] < 0.0f) {
            if (xyz[1] < 0.0f) {
                rgb = {0.0f, 0.0f, 0.0f};
            } else {
                const float luminance = xyz[1] / srgb.white_luminance;
                const float lowest = rgb[0] < rgb[1] && rgb[0] < rgb[2] ? rgb[0] : (rgb[1] < rgb[2] ? rgb[1] : rgb[2]);
                const float t = luminance / (luminance - lowest);
                for (float& v : rgb)
                    v = std::max(t * (v - luminance) + luminance, 0.0f);
            }
        }
        if (invert)
            for (float& v : rgb)
                v = 1.0f - v;
        return rgb;
    };

    // the rectangle: a column left of the film, a row above it, the film's last row and column
    const sml::int2 first{{-1, -1}}, last{{width - 1, height - 1}};
    constexpr int columns = width + 1, rows = height + 1;
    constexpr float canary = -7.0f;
    enum read_kind { gray, rgb, rgba };
    struct read_case {
        const char* name;
        read_kind kind;
        bool invert_color;
        bool invert_alpha;
    };
    const read_case reads[] = {
        {"gray", gray, false, false},   {"gray inverted", gray, true, false}, {"rgb", rgb, false, false},
        {"rgb inverted", rgb, true, false}, {"rgba", rgba, false, false},     {"rgba alpha inverted", rgba, false, true},
        {"rgba colour inverted", rgba, true, false},
    };
    for (const read_case& read : reads) {
        SCOPED_TRACE(read.name);
        const int floats = read.kind == gray ? 1 : 4;
        // three floats of padding behind each row keep the canary
        const int stride = columns * floats + 3;
        std::vector<float> destination(std::size_t(stride * rows), canary);
        if (read.kind == gray)
            film->read_gray(0, read.invert_color, first, last, stride * 4, destination.data());
        else if (read.kind == rgb)
            film->read_rgb(0, read.invert_color, first, last, stride * 4, destination.data());
        else
            film->read_rgba(0, read.invert_color, 1, read.invert_alpha, first, last, stride * 4, destination.data());

        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const int x = first[0] + column, y = first[1] + row;
                const bool inside = x >= 0 && y >= 0;
                const pixel_case& c = cases[inside ? (y * width + x) % std::size(cases) : 0];
                SCOPED_TRACE(::testing::Message() << "pixel (" << x << ", " << y << "): " << c.name);
                std::vector<float> expected;
                if (read.kind == gray) {
                    const float luminance = xyz_of(0, x, y)[1];
                    expected = {read.invert_color ? 1.0f - luminance : luminance};
                } else {
                    const std::array<float, 3> colour = rgb_of(x, y, read.invert_color);
                    expected.assign(colour.begin(), colour.end());
                    if (read.kind == rgb) {
                        expected.push_back(colour[2]);
                    } else {
                        const float alpha = xyz_of(1, x, y)[1];
                        expected.push_back(std::clamp(read.invert_alpha ? 1.0f - alpha : alpha, 0.0f, 1.0f));
                    }
                }
                const float* got = &destination[std::size_t(row * stride + column * floats)];
                for (int i = 0; i < floats; ++i) {
                    if (std::isnan(expected[std::size_t(i)]))
                        EXPECT_TRUE(std::isnan(got[i])) << "float " << i;
                    else
                        EXPECT_EQ(bits(got[i]), bits(expected[std::size_t(i)]))
                            << "float " << i << ": " << got[i] << ", not " << expected[std::size_t(i)];
                }
            }
            for (int pad = columns * floats; pad < stride; ++pad)
                EXPECT_EQ(destination[std::size_t(row * stride + pad)], canary) << "row " << row << " padding";
        }
    }
}

// --- lock ---

TEST(FilmLock, RecursiveAndHeldByItsOwnerOnly)
{
    auto film = make_film();
    film->lock();
    film->lock();
    film->unlock();

    std::atomic<bool> taken{false};
    std::thread other([&] {
        EXPECT_THROW(film->unlock(), std::logic_error); // not its lock to release
        film->lock();
        taken = true;
        film->unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken) << "a second thread took the lock while it was held";
    film->unlock();
    other.join();
    EXPECT_TRUE(taken);
    EXPECT_THROW(film->unlock(), std::logic_error); // free: nobody may release it
}

TEST(FilmLock, InitWaitsForAReaderThatHoldsTheLock)
{
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    auto film = make_film();
    film->init({{4, 4}}, {{4, 4}}, 1, {box.get()}, {eye_layer});
    film->lock();
    std::atomic<bool> done{false};
    std::thread setter([&] {
        film->init({{8, 8}}, {{4, 4}}, 1, {box.get()}, {eye_layer});
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    EXPECT_EQ(film->resolution(), (sml::int2{{4, 4}}));
    film->unlock();
    setter.join();
    EXPECT_EQ(film->resolution(), (sml::int2{{8, 8}}));
}

TEST(FilmLock, ReadersNeverSeeHalfASplatWhileWorkersAddSamples)
{
    constexpr int size = 64, workers = 4, passes = 40;
    auto box = make_filter(clsids::BoxFilter, {{1, 1}});
    auto film = make_film();
    film->init({{size, size}}, {{8, 8}}, workers, {box.get()}, {light_layer});

    // every pass adds 1 to every pixel: a whole pass splatted or none, never a mix
    sample_list_t rows[workers];
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            rows[y % workers].add(x + 0.5f, y + 0.5f, 1.0f, 0, 0, 0.0f, 1.0f, 0.0f);

    std::atomic<bool> finished{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        std::vector<float> image(size * size);
        float last = 0.0f;
        while (!finished) {
            film->lock();
            film->read_gray(0, false, {{0, 0}}, {{size - 1, size - 1}}, size * 4, image.data());
            film->unlock();
            const auto [low, high] = std::minmax_element(image.begin(), image.end());
            if (*low != *high || *low < last)
                ++torn;
            last = *low;
            ++reads;
        }
    });
    for (int pass = 0; pass < passes; ++pass) {
        film->begin_pass(pass);
        std::vector<std::thread> adders;
        for (int t = 0; t < workers; ++t)
            adders.emplace_back([&, t] {
                // one sample per call, as a renderer's worker hands them over
                rows[t].link();
                for (std::size_t i = 0; i < rows[t].size(); ++i) {
                    film_sample_t one = rows[t][i];
                    one.next = nullptr;
                    film_sample_t* head = &one;
                    film->add_samples(std::uint64_t(t), &head, nullptr, 1.0f);
                }
            });
        for (std::thread& adder : adders)
            adder.join();
        film->splat(0, 1.0f, nullptr);
    }
    finished = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    const std::vector<float> image = read_gray_image(film, 0);
    EXPECT_NEAR(*std::min_element(image.begin(), image.end()), float(passes), 1e-4f);
    EXPECT_NEAR(*std::max_element(image.begin(), image.end()), float(passes), 1e-4f);
}

} // namespace
} // namespace quorvel
