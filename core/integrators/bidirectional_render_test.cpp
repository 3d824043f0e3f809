// The bidirectional integrator through the public entry, as a renderer runs it: on a diffuse ball under a
// small area light, seen by the pinhole camera (at its default field of view) whose joins splat
// light-traced paths into the "light" layer, the image converges to the path tracer's; so does the
// deprecated bidirectional kernel's.
#include <gtest/gtest.h>

#include <cmath>

#include "core/renderer/renderer_testing.h"

namespace quorvel {
namespace {

using namespace renderer_testing;

struct image_sum_t {
    double sum = 0.0;
    bool finite = true;
};

// Renders the small scene with the integrator of class `clsid` (defaults, clamps off where it has them)
// until at least `samples_per_pixel` samples per pixel, and sums the beauty's R + G + B.
image_sum_t render_small_scene(const iface::guid_t& clsid, std::uint64_t samples_per_pixel)
{
    public_entry_t entry;
    const sml::int2 size{{24, 18}};
    entry.root->begin_edit();
    small_scene_t scene(entry, size);
    // a larger, dimmer lamp than the renderer tests': the path tracer's rare hits of a small bright lamp
    // would make its mean too noisy to compare
    attach(scene.lamp_place, "scale", entry.float3(1.0f, 1.0f, 1.0f));
    attach(scene.lamp_place, "translation", entry.float3(0.0f, 2.5f, 1.5f));
    attach(scene.emission, "intensity", entry.make_value<api::i_float_t>(api::clsids::Float, 2.0f));
    const auto integrator = entry.make(clsid);
    attach(integrator, "max path length", entry.make_value<api::i_int_t>(api::clsids::Int, 8));
    if (clsid != clsids::BidirectionalIntegrator11_Deprecated) {
        attach(integrator, "specular clamping", entry.make_value<api::i_float_t>(api::clsids::Float, 1e10f));
        attach(integrator, "secondary clamping", entry.make_value<api::i_float_t>(api::clsids::Float, 1e10f));
    }
    attach(scene.renderer, "integrator", integrator);
    // a one-pixel box: a wider filter would spill part of the splats near the border off the image
    const auto filter = entry.make(clsids::BoxFilter);
    attach(filter, "size", entry.make_value<api::i_float2_t>(api::clsids::Float2, sml::float2{{1.0f, 1.0f}}));
    attach(scene.renderer, "filter", filter);
    entry.root->end_edit();

    const auto renderer = iface::query<api::i_renderer_t>(scene.renderer);
    progress_recorder_t progress(renderer);
    renderer->resume();
    const std::uint64_t target = samples_per_pixel * static_cast<std::uint64_t>(size[0] * size[1]);
    std::size_t passes = 1;
    while (progress.wait_for(passes) && progress.passes().back().total_samples < target)
        passes = progress.count() + 1;
    renderer->pause();
    EXPECT_GE(progress.passes().back().total_samples, target);

    image_sum_t result;
    sml::int2 read_size{};
    const std::vector<float> pixels = read_output(scene.renderer, "beauty(rgba)", read_size);
    EXPECT_EQ(read_size[0], size[0]);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % 4 == 3)
            continue;
        result.finite = result.finite && std::isfinite(pixels[i]);
        result.sum += pixels[i];
    }
    entry.root->stop_engines();
    return result;
}

TEST(BidirectionalRender, ConvergesToThePathTracersImage)
{
    // passes are sized by time, so the sample streams are not seeded; the path tracer's rare bright paths
    // set the tolerance, which the seeded sphere-world comparison holds to 2%. The ball's material has a
    // diffuse and a glossy lobe: with the drawn lobe's densities in the weights this came out 3-4% darker
    const image_sum_t ours = render_small_scene(clsids::BidirectionalIntegrator, 2048);
    const image_sum_t theirs = render_small_scene(api::clsids::PathTraceIntegrator, 2048);
    EXPECT_TRUE(ours.finite);
    EXPECT_TRUE(theirs.finite);
    ASSERT_GT(theirs.sum, 0.0);
    EXPECT_NEAR(ours.sum / theirs.sum, 1.0, 0.06);
}

TEST(BidirectionalRender, DeprecatedKernelConvergesToThePathTracersImage)
{
    // the deprecated class that stored projects name, with one length for its subpaths and joins; the
    // lamp's light start is joined as it was drawn. The ball's material has a diffuse and a glossy lobe, so
    // the weights hold only when the subpaths keep the densities of the whole material (with the drawn
    // lobe's densities this came out 5-7% darker). At 2048 samples per pixel the two sums were seen 4-6%
    // apart from noise alone, too close to that fault; four times the samples halve the noise
    const image_sum_t ours = render_small_scene(clsids::BidirectionalIntegrator11_Deprecated, 8192);
    const image_sum_t theirs = render_small_scene(api::clsids::PathTraceIntegrator, 8192);
    EXPECT_TRUE(ours.finite);
    EXPECT_TRUE(theirs.finite);
    ASSERT_GT(theirs.sum, 0.0);
    EXPECT_NEAR(ours.sum / theirs.sum, 1.0, 0.04);
}

} // namespace
} // namespace quorvel
