// Renders through the public entry with hostile but finite plug values (background images and lights at
// the ends of the float range) and reads every pixel finite, and alpha within [0, 1] wherever it is
// written.
#include <gtest/gtest.h>

#include <Imath/half.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/api/image_texture.h"
#include "core/api/wavelength_values.h"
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
    const char* name;
    std::function<void(const public_entry_t&, small_scene_t&)> set_up;
};

const hostile_case_t hostile_cases[] = {
    {"RGB32F background scaled by 1e38",
     [](const public_entry_t& e, small_scene_t& s) {
         scaled_background(e, s.renderer, flat_texture<api::i_image_texture_rgb32f_t>(e, api::clsids::ImageTextureRGB32F, 1.0f),
                           1e38f);
     }},
    {"RGB16F background of the largest half scaled by 1e38",
     [](const public_entry_t& e, small_scene_t& s) {
         scaled_background(e, s.renderer,
                           flat_texture<api::i_image_texture_rgb16f_t>(e, api::clsids::ImageTextureRGB16F,
                                                                       Imath::half(65504.0f)),
                           1e38f);
     }},
    {"RGB32F background of the largest float scaled by the largest float",
     [](const public_entry_t& e, small_scene_t& s) {
         scaled_background(
             e, s.renderer,
             flat_texture<api::i_image_texture_rgb32f_t>(e, api::clsids::ImageTextureRGB32F, float_max), float_max);
     }},
    {"RGB32F background of the lowest float scaled by -1e38",
     [](const public_entry_t& e, small_scene_t& s) {
         scaled_background(
             e, s.renderer,
             flat_texture<api::i_image_texture_rgb32f_t>(e, api::clsids::ImageTextureRGB32F, -float_max), -1e38f);
     }},
    {"RGB32F background through an RGB spectrum of intensity 1e38",
     [](const public_entry_t& e, small_scene_t& s) {
         const auto texture = flat_texture<api::i_image_texture_rgb32f_t>(e, api::clsids::ImageTextureRGB32F, 1.0f);
         const auto spectrum = e.make(api::clsids::RGBSpectrum);
         query<api::i_rgb_spectrum_t>(spectrum)->set_value(1e38f, sml::float3{{1.0f, 1.0f, 1.0f}});
         attach(texture, "scale", spectrum);
         attach(s.renderer, "background image", texture);
     }},
    {"lamp of the largest power", [](const public_entry_t&, small_scene_t& s) {
         query<api::i_float_t>(s.lamp_power)->set_value(float_max);
     }},
};

// Renders two passes of a 16 x 12 image and returns the named output as RGBA floats.
std::vector<float> render(small_scene_t& scene, const std::string& output)
{
    const auto renderer = query<api::i_renderer_t>(scene.renderer);
    progress_recorder_t progress(renderer);
    renderer->resume();
    EXPECT_TRUE(progress.wait_for(2));
    renderer->pause();
    sml::int2 size{};
    std::vector<float> pixels = read_output(scene.renderer, output, size);
    EXPECT_EQ(pixels.size(), 16u * 12u * 4u) << output;
    return pixels;
}

TEST(FinitePixels, HostileFinitePlugValuesRenderFinitePixels)
{
    for (const hostile_case_t& c : hostile_cases) {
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
// estimate past 0 outside the edge and past 1 inside it.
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
    struct channel_t {
        const char* output;
        const std::vector<float>& pixels;
        int channel;
    };
    for (const channel_t& c : {channel_t{"beauty(rgba) alpha", rgba, 3}, channel_t{"beauty(alpha) red", alpha, 0},
                               channel_t{"beauty(alpha) green", alpha, 1}, channel_t{"beauty(alpha) blue", alpha, 2}}) {
        SCOPED_TRACE(c.output);
        bool covered = false, uncovered = false;
        for (std::size_t i = static_cast<std::size_t>(c.channel); i < c.pixels.size(); i += 4) {
            EXPECT_GE(c.pixels[i], 0.0f) << "pixel " << i / 4;
            EXPECT_LE(c.pixels[i], 1.0f) << "pixel " << i / 4;
            covered = covered || c.pixels[i] > 0.999f;
            uncovered = uncovered || c.pixels[i] < 0.001f;
        }
        // the ball covers pixels and leaves others uncovered
        EXPECT_TRUE(covered);
        EXPECT_TRUE(uncovered);
    }
    entry.root->stop_engines();
}

} // namespace
} // namespace quorvel
