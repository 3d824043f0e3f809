// Renders through the public entry with hostile but finite plug values (background images and lights at
// the ends of the float range) and reads every pixel finite, and alpha within [0, 1] wherever it is
// written.
#include <gtest/gtest.h>

#include <Imath/half.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/image_texture.h"
#include "core/api/wavelength_values.h"
#include "core/framework/testing/white_through.h"
#include "core/renderer/renderer_testing.h"

namespace quorvel {
namespace {

using namespace renderer_testing;
using iface::iptr;
using iface::query;

constexpr float float_max = std::numeric_limits<float>::max();

// A 2 x 2 texture of the given format, every channel `value`, with gamma 1.
template <class Pixels>
iptr<api::i_node1_t> flat_texture(const public_entry_t& entry, const iface::guid_t& clsid,
                                  typename Pixels::channel_t value)
{
    const iptr<api::i_node1_t> texture = entry.make(clsid);
    const std::vector<typename Pixels::channel_t> pixels(2 * 2 * Pixels::channels, value);
    query<Pixels>(texture)->set_data(2, 2, pixels.data(), 1.0f);
    return texture;
}

// The renderer's background, scaled by a Float node holding `scale`.
void scaled_background(const public_entry_t& entry, const iptr<api::i_node1_t>& renderer,
                       const iptr<api::i_node1_t>& texture, float scale)
{
    attach(texture, "scale", entry.make_value<api::i_float_t>(api::clsids::Float, scale));
    attach(renderer, "background image", texture);
}

struct hostile_case_t {
    std::string name;
    std::function<void(const public_entry_t&, small_scene_t&)> set_up;
};

// A background of the given format, every texel `texel`, scaled by `scale`: sums of samples overflow for
// the scales near the top of the range, single samples for the largest.
hostile_case_t background_case(bool half_texels, float texel, float scale)
{
    std::ostringstream name;
    name << (half_texels ? "RGB16F" : "RGB32F") << " background of texels " << texel << " scaled by " << scale;
    return {name.str(), [=](const public_entry_t& e, small_scene_t& s) {
                const auto texture =
                    half_texels ? flat_texture<api::i_image_texture_rgb16f_t>(e, api::clsids::ImageTextureRGB16F,
                                                                              Imath::half(texel))
                                : flat_texture<api::i_image_texture_rgb32f_t>(e, api::clsids::ImageTextureRGB32F, texel);
                scaled_background(e, s.renderer, texture, scale);
            }};
}

hostile_case_t lamp_case(float power)
{
    return {"lamp of power " + std::to_string(power),
            [=](const public_entry_t&, small_scene_t& s) { query<api::i_float_t>(s.lamp_power)->set_value(power); }};
}

std::vector<hostile_case_t> hostile_cases()
{
    std::vector<hostile_case_t> cases;
    for (float scale : {1e30f, 1e34f, 1e36f, 1e37f, 2e37f, 4e37f, 8e37f, 1e38f, float_max})
        cases.push_back(background_case(false, 1.0f, scale));
    cases.push_back(background_case(false, float_max, float_max));
    cases.push_back(background_case(false, -float_max, -1e38f));
    for (float scale : {1e30f, 1e33f, 1e38f})
        cases.push_back(background_case(true, 65504.0f, scale));
    cases.push_back({"RGB32F background through an RGB spectrum of intensity 1e38",
                     [](const public_entry_t& e, small_scene_t& s) {
                         const auto texture =
                             flat_texture<api::i_image_texture_rgb32f_t>(e, api::clsids::ImageTextureRGB32F, 1.0f);
                         const auto spectrum = e.make(api::clsids::RGBSpectrum);
                         query<api::i_rgb_spectrum_t>(spectrum)->set_value(1e38f, sml::float3{{1.0f, 1.0f, 1.0f}});
                         attach(texture, "scale", spectrum);
                         attach(s.renderer, "background image", texture);
                     }});
    for (float power : {1e34f, 1e36f, float_max})
        cases.push_back(lamp_case(power));
    return cases;
}

// Renders six passes of a 16 x 12 image, enough samples a pixel for sums of the larger finite samples to
// overflow, and returns the named output as RGBA floats.
std::vector<float> render(small_scene_t& scene, const std::string& output)
{
    const auto renderer = query<api::i_renderer_t>(scene.renderer);
    progress_recorder_t progress(renderer);
    renderer->resume();
    EXPECT_TRUE(progress.wait_for(6));
    renderer->pause();
    sml::int2 size{};
    std::vector<float> pixels = read_output(scene.renderer, output, size);
    EXPECT_EQ(pixels.size(), 16u * 12u * 4u) << output;
    return pixels;
}

TEST(FinitePixels, HostileFinitePlugValuesRenderFinitePixels)
{
    for (const hostile_case_t& c : hostile_cases()) {
        SCOPED_TRACE(c.name);
        public_entry_t entry;
        entry.root->begin_edit();
        small_scene_t scene(entry, sml::int2{{16, 12}});
        c.set_up(entry, scene);
        entry.root->end_edit();
        const std::vector<float> pixels = render(scene, "beauty(rgba)");
        std::size_t not_finite = 0;
        for (float v : pixels)
            not_finite += std::isfinite(v) ? 0 : 1;
        EXPECT_EQ(not_finite, 0u);
        for (std::size_t i = 3; i < pixels.size(); i += 4) {
            EXPECT_GE(pixels[i], 0.0f) << "alpha of pixel " << i / 4;
            EXPECT_LE(pixels[i], 1.0f) << "alpha of pixel " << i / 4;
        }
        entry.root->stop_engines();
    }
}

// The ball's silhouette against the black background: the filter's negative lobes carry the coverage
// estimate past 0 outside the edge and past 1 inside it. Where nothing covers the background, alpha reads
// 1 less the background's luminance, which the tables give as 1, and so does every channel of
// beauty(alpha), which shows that coverage as grey.
TEST(FinitePixels, AlphaStaysWithinZeroAndOneWhereverItIsWritten)
{
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry, sml::int2{{16, 12}});
    entry.root->end_edit();
    const std::vector<float> rgba = render(scene, "beauty(rgba)");
    sml::int2 size{};
    const std::vector<float> alpha = read_output(scene.renderer, "beauty(alpha)", size);
    ASSERT_EQ(alpha.size(), rgba.size());
    const float uncovered = static_cast<float>(1.0 - testing::white_through([](float) { return 1.0; })[1]);
    ASSERT_NEAR(uncovered, 0.0f, 1e-5f) << "the tables' white has luminance 1";
    struct channel_t {
        const char* output;
        const std::vector<float>& pixels;
        int channel;
    };
    for (const channel_t& c : {channel_t{"beauty(rgba) alpha", rgba, 3}, channel_t{"beauty(alpha) red", alpha, 0},
                               channel_t{"beauty(alpha) green", alpha, 1}, channel_t{"beauty(alpha) blue", alpha, 2}}) {
        SCOPED_TRACE(c.output);
        bool covered = false, bare = false;
        float least = 1.0f;
        for (std::size_t i = static_cast<std::size_t>(c.channel); i < c.pixels.size(); i += 4) {
            EXPECT_GE(c.pixels[i], 0.0f) << "pixel " << i / 4;
            EXPECT_LE(c.pixels[i], 1.0f) << "pixel " << i / 4;
            covered = covered || c.pixels[i] > 0.999f;
            bare = bare || std::fabs(c.pixels[i] - uncovered) < 0.001f;
            least = std::min(least, c.pixels[i]);
        }
        // the ball covers pixels and leaves others uncovered
        EXPECT_TRUE(covered);
        EXPECT_TRUE(bare) << "no pixel reads " << uncovered << "; the least reads " << least;
    }
    entry.root->stop_engines();
}

} // namespace
} // namespace quorvel
