// The quick and direct shaders and picking, through the public entry: pass sizing as a table, each render
// mode's image of a lit sphere, picks and selection masks on small scenes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/api/mesh.h"
#include "core/framework/class_table.h"
#include "core/renderer/integrator_renderer.h"
#include "core/renderer/quick_shader.h"
#include "core/renderer/renderer_testing.h"

namespace quorvel {
namespace {

using namespace renderer_testing;
using iface::iptr;
using iface::query;

TEST(QuickShader, SamplesPerTileAndRaysOfThePass)
{
    quick_shader_t shader(nullptr, nullptr, nullptr, nullptr, sml::int2{{512, 512}}, sml::int2{{16, 16}}, 0.5f, 0, 1);
    EXPECT_EQ(shader.tile_count(), 1024);
    EXPECT_EQ(shader.samples_per_tile(), 128);
    struct {
        std::int32_t pass;
        float fraction;
        std::int32_t samples;
    } const cases[] = {
        {0, 1.0f, 256},    {19, 1.0f, 256},  {20, 1.0f, 128},   {500, 1.0f, 128}, {0, 0.05f, 16},
        {199, 0.05f, 16},  {200, 0.05f, 128}, {0, 0.3f, 128},   {0, 0.5f, 128},   {0, 0.2f, 64},
        {49, 0.2f, 64},    {50, 0.2f, 128},
        // fractions outside what the render thread passes are held to 0.05..1
        {0, 0.0f, 16},     {0, 2.0f, 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shader.pass_samples_per_tile(c.pass, c.fraction), c.samples) << c.pass << " " << c.fraction;

    // no tasks: only the counts and tables of the pass
    shader.run_pass(20, 1.0f, 0);
    EXPECT_EQ(shader.pass_rays(), 131072);
    EXPECT_EQ(shader.samples_so_far(), 131072);
    EXPECT_EQ(shader.pixel_samples().size(), 128u);
    EXPECT_EQ(shader.lens_samples().size(), 128u);
    EXPECT_TRUE(shader.occlusion_directions().empty());
    shader.run_pass(21, 1.0f, 0);
    EXPECT_EQ(shader.samples_so_far(), 2 * 131072);
    shader.set_quick_mode(quick_shader_t::ambient_occlusion);
    shader.run_pass(0, 1.0f, 0);
    EXPECT_EQ(shader.samples_so_far(), 1024 * 256);
    EXPECT_EQ(shader.occlusion_directions().size(), 256u * 16u);
}

float pixel(const std::vector<float>& pixels, const sml::int2& size, int x, int y, int c)
{
    return pixels[static_cast<std::size_t>((y * size[0] + x) * 4 + c)];
}

void set_render_mode(const public_entry_t& entry, const iptr<api::i_node1_t>& renderer, std::int32_t mode)
{
    attach(renderer, "render mode", entry.make_value<api::i_int_t>(api::clsids::Int, mode));
}

// What a pass draws follows the renderer's measured rate, which a mode takes over from the one before: every
// tile gets 16 to 256 samples for its 256 pixels, so the pixels a check reads are all sampled only once the passes
// add up to many samples a pixel. Sixteen a pixel of the 4 tiles on average, 16 passes at the full rate, leave a
// pixel unsampled with a chance below 1e-7 even at the lowest.
constexpr std::uint64_t samples_for_every_pixel = 16u * 4u * 256u;

// Renders the small scene in a mode until `passes` passes and `samples` samples in all were announced, and reads
// "beauty(rgba)".
std::vector<float> render_mode(const public_entry_t& entry, small_scene_t& scene, std::int32_t mode,
                               std::size_t passes, std::uint64_t samples, sml::int2& size,
                               std::vector<api::i_renderer_t::stats_t>& stats)
{
    entry.root->begin_edit();
    set_render_mode(entry, scene.renderer, mode);
    entry.root->end_edit();
    const auto renderer = query<api::i_renderer_t>(scene.renderer);
    progress_recorder_t progress(renderer);
    renderer->resume();
    EXPECT_TRUE(progress.wait_for(passes));
    EXPECT_TRUE(progress.wait_for_samples(samples)) << "the render stopped short of " << samples << " samples";
    renderer->pause();
    stats = progress.passes();
    return read_output(scene.renderer, "beauty(rgba)", size);
}

TEST(PreviewModes, EachModeShowsTheSphereAsItShould)
{
    // the ball fills the middle of the 32 x 24 image; the corner shows the empty background
    struct {
        std::int32_t mode;
        float centre_min, centre_max; // red at the ball's middle
        float centre_alpha;
        bool noisy; // a few samples a pixel of a small lamp: the red is read as the mean of the middle 8 x 6
    } const cases[] = {
        {render_shaded, 0.66f, 0.71f, 1.0f, false},              // 0.7 |n.d|, the normal facing the ray
        {render_wireframe, 0.0f, 0.0f, 0.0f, false},             // inside the silhouette no wire: looked through
        {render_wireframe_on_shaded, 0.66f, 0.71f, 1.0f, false}, // no edge at the middle
        {render_ambient_occlusion, 0.85f, 1.0f, 1.0f, false},    // only the small lamp shades the open sky
        {render_direct_lighting, 1e-3f, 1e30f, 1.0f, true},      // lit by the lamp above and in front
    };
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry);
    // a one-pixel box filter, so that pixels do not borrow from their neighbours
    auto filter = entry.make(clsids::BoxFilter);
    attach(filter, "size", entry.make_value<api::i_float2_t>(api::clsids::Float2, sml::float2{{1.0f, 1.0f}}));
    attach(scene.renderer, "filter", filter);
    entry.root->end_edit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sml::int2 size{};
        std::vector<api::i_renderer_t::stats_t> stats;
        const std::vector<float> pixels = render_mode(entry, scene, c.mode, 1, samples_for_every_pixel, size, stats);
        ASSERT_EQ(size[0], 32);
        for (const float v : pixels)
            ASSERT_TRUE(std::isfinite(v));
        float centre = pixel(pixels, size, 16, 12, 0);
        if (c.noisy) {
            // one pixel of about four samples may see none of the lamp's light
            centre = 0.0f;
            for (int y = 9; y < 15; ++y)
                for (int x = 12; x < 20; ++x)
                    centre += pixel(pixels, size, x, y, 0) / 48.0f;
        }
        EXPECT_GE(centre, c.centre_min);
        EXPECT_LE(centre, c.centre_max);
        EXPECT_NEAR(pixel(pixels, size, 16, 12, 3), c.centre_alpha, 1e-3f);
        // the corner: black background, uncovered
        EXPECT_NEAR(pixel(pixels, size, 0, 23, 0), 0.0f, 1e-6f);
        EXPECT_NEAR(pixel(pixels, size, 0, 23, 3), 0.0f, 1e-6f);
        // the shaders' counts reach the statistics: the first pass after a mode change starts the totals,
        // which add up the passes
        ASSERT_FALSE(stats.empty());
        std::uint64_t sum = 0;
        for (const auto& pass : stats) {
            EXPECT_GT(pass.last_pass_samples, 0u);
            sum += pass.last_pass_samples;
            EXPECT_EQ(pass.total_samples, sum);
        }
        EXPECT_GT(stats.back().total_rays, 0);
        if (c.mode != render_direct_lighting) {
            // each of the 4 tiles alike, a power of two of 16 to 256 samples as the rate allows
            const std::uint64_t per_tile = stats[0].last_pass_samples / 4u;
            EXPECT_EQ(stats[0].last_pass_samples, 4u * per_tile);
            EXPECT_TRUE(per_tile >= 16u && per_tile <= 256u && (per_tile & (per_tile - 1u)) == 0u) << per_tile;
        }
    }
}

double image_mean(const std::vector<float>& pixels, const sml::int2& size)
{
    double sum = 0.0;
    for (int y = 0; y < size[1]; ++y)
        for (int x = 0; x < size[0]; ++x)
            sum += pixel(pixels, size, x, y, 0) + pixel(pixels, size, x, y, 1) + pixel(pixels, size, x, y, 2);
    return sum / (size[0] * size[1]);
}

TEST(PreviewModes, DirectLightingModeIsTheDirectIntegratorWhateverTheRendererHolds)
{
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry);
    entry.root->end_edit();
    sml::int2 size{};
    std::vector<api::i_renderer_t::stats_t> stats;
    // the renderer holds the path tracer: mode 5 still renders direct lighting
    const double shader = image_mean(render_mode(entry, scene, render_direct_lighting, 200, 0, size, stats), size);
    entry.root->begin_edit();
    attach(scene.renderer, "integrator", entry.make(clsids::DirectLightingIntegrator));
    entry.root->end_edit();
    const double integrator = image_mean(render_mode(entry, scene, render_standard, 200, 0, size, stats), size);
    ASSERT_GT(integrator, 0.0);
    EXPECT_NEAR(shader / integrator, 1.0, 0.08);
}

TEST(PreviewModes, WireframeShowsTheEdgesOfATriangleAndNothingElse)
{
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry);
    // one large triangle in place of the ball: its edges cross the image
    const sml::float3 corners[3] = {{{-3.0f, -0.5f, 0.0f}}, {{3.0f, -0.5f, 0.0f}}, {{0.0f, 5.0f, 0.0f}}};
    const std::uint32_t triangle[3] = {0, 1, 2};
    const std::int32_t group = 0;
    auto mesh = entry.make(api::clsids::TriangleMeshSurface);
    query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(3, corners, sizeof(sml::float3), nullptr, 0, nullptr, 0, 1,
                                                        triangle, sizeof(triangle), 1, &group, sizeof(group));
    attach(scene.ball, "geometry", mesh);
    entry.root->end_edit();
    sml::int2 size{};
    std::vector<api::i_renderer_t::stats_t> stats;
    const std::vector<float> pixels =
        render_mode(entry, scene, render_wireframe, 1, samples_for_every_pixel, size, stats);
    // every pixel is either background (black, alpha 0) or partly wire (grey as its alpha)
    int wire_pixels = 0;
    for (int y = 0; y < size[1]; ++y)
        for (int x = 0; x < size[0]; ++x) {
            const float r = pixel(pixels, size, x, y, 0);
            const float a = pixel(pixels, size, x, y, 3);
            EXPECT_NEAR(r, a, 0.05f) << x << " " << y;
            wire_pixels += a > 0.0f ? 1 : 0;
        }
    // the bottom edge at y = -0.5 crosses the whole image, the triangle's inside shows nothing
    EXPECT_GE(wire_pixels, size[0]);
    EXPECT_LT(wire_pixels, size[0] * size[1] / 4);
    EXPECT_NEAR(pixel(pixels, size, 16, 6, 3), 0.0f, 1e-6f);
}

// --- picking and the selection mask ---

// A quad of two triangles at z = 0 spanning [-2, 2]^2, face group 0 right of the diagonal x = y and face
// group 1 left of it, each with its own material, seen by the small scene's camera.
struct two_group_quad_t {
    two_group_quad_t(const public_entry_t& entry, small_scene_t& scene, const iface::guid_t& instance_class)
    {
        const sml::float3 corners[4] = {
            {{-2.0f, -2.0f, 0.0f}}, {{2.0f, -2.0f, 0.0f}}, {{2.0f, 2.0f, 0.0f}}, {{-2.0f, 2.0f, 0.0f}}};
        const std::uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        const std::int32_t groups[2] = {0, 1};
        auto mesh = entry.make(api::clsids::TriangleMeshSurface);
        query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(4, corners, sizeof(sml::float3), nullptr, 0, nullptr, 0, 2,
                                                            triangles, 3 * sizeof(std::uint32_t), 2, groups,
                                                            sizeof(std::int32_t));
        instance = entry.make(instance_class);
        attach(instance, "geometry", mesh);
        instance->update(nullptr, false); // one material plug per face group
        first = entry.make(api::clsids::GenericMaterial);
        second = entry.make(api::clsids::GenericMaterial);
        const std::int32_t base = instance->find_plug("medium precedence") ? 3 : 2;
        EXPECT_TRUE(instance->connect(plug_at(base), first));
        EXPECT_TRUE(instance->connect(plug_at(base + 1), second));
        // the quad in place of the ball
        scene.scene->disconnect(scene.scene->find_plug("instances"), scene.ball);
        attach(scene.scene, "instances", instance);
    }
    iptr<api::i_plug1_t> plug_at(std::int32_t index) const
    {
        const auto found = instance->plugs().find(index);
        if (found == instance->plugs().end())
            return nullptr;
        const iptr<api::i_plug1_t> plug = found->second;
        while (!plug->connections().empty())
            instance->disconnect(plug, *plug->connections().begin());
        return plug;
    }
    iptr<api::i_node1_t> instance, first, second;
};

TEST(Picking, PicksTheObjectAndMaterialPlugUnderAPoint)
{
    struct {
        iface::guid_t instance_class;
        std::int32_t first_plug;
    } const cases[] = {{api::clsids::SurfaceInstance, 2}, {api::clsids::SurfaceInstance_Deprecated, 3}};
    for (const auto& c : cases) {
        public_entry_t entry;
        entry.root->begin_edit();
        small_scene_t scene(entry);
        two_group_quad_t quad(entry, scene, c.instance_class);
        entry.root->end_edit();
        const auto picker = query<api::i_screen_interceptor_t>(scene.renderer);
        ASSERT_TRUE(picker);
        const auto renderer = query<api::i_renderer_t>(scene.renderer);

        api::screen_hit_t hit;
        // right of the middle: face group 0; left of it: face group 1
        ASSERT_TRUE(picker->pick(sml::float2{{19.5f, 12.0f}}, hit));
        EXPECT_EQ(hit.object.get(), quad.instance.get());
        EXPECT_EQ(hit.material_plug, c.first_plug);
        EXPECT_NEAR(hit.position[2], 0.0f, 1e-4f);
        const auto ray = renderer->get_camera_ray(sml::float2{{19.5f, 12.0f}});
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(hit.position[k], ray.origin[k] + hit.t * ray.direction[k], 1e-4f);
        ASSERT_TRUE(picker->pick(sml::float2{{12.5f, 12.0f}}, hit));
        EXPECT_EQ(hit.material_plug, c.first_plug + 1);

        // the background: nothing, and the record is reset
        EXPECT_FALSE(picker->pick(sml::float2{{0.5f, 0.5f}}, hit));
        EXPECT_FALSE(hit.object);
    }
}

TEST(Picking, InvisibleMaterialsAreLookedThroughAndTheWireframeSeesOnlyWires)
{
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry);
    entry.root->end_edit();
    const auto picker = query<api::i_screen_interceptor_t>(scene.renderer);
    api::screen_hit_t hit;
    ASSERT_TRUE(picker->pick(sml::float2{{16.0f, 12.0f}}, hit));
    EXPECT_EQ(hit.object.get(), scene.ball.get());
    EXPECT_NEAR(hit.t, 4.0f, 1e-3f); // the camera 5 from the unit ball's centre

    // the ball's material hidden: only the environment lies behind it
    entry.root->begin_edit();
    const auto hidden = entry.make(api::clsids::GenericMaterial);
    attach(hidden, "visible", entry.make_value<api::i_bool_t>(api::clsids::Bool, false));
    attach(scene.ball, "material", hidden);
    entry.root->end_edit();
    EXPECT_FALSE(picker->pick(sml::float2{{16.0f, 12.0f}}, hit));

    // visible again, in the wireframe mode: the middle passes through, the silhouette is a wire
    entry.root->begin_edit();
    attach(scene.ball, "material", entry.make(api::clsids::GenericMaterial));
    set_render_mode(entry, scene.renderer, render_wireframe);
    entry.root->end_edit();
    EXPECT_FALSE(picker->pick(sml::float2{{16.0f, 12.0f}}, hit));
    // the silhouette's edge band is a small fraction of a pixel wide: find the ball's right rim in the
    // standard mode, then pick just inside it in the wireframe mode
    entry.root->begin_edit();
    set_render_mode(entry, scene.renderer, render_standard);
    entry.root->end_edit();
    float inside = 16.0f;
    float outside = 31.5f;
    ASSERT_FALSE(picker->pick(sml::float2{{outside, 12.0f}}, hit));
    for (int i = 0; i < 40; ++i) {
        const float middle = 0.5f * (inside + outside);
        (picker->pick(sml::float2{{middle, 12.0f}}, hit) ? inside : outside) = middle;
    }
    entry.root->begin_edit();
    set_render_mode(entry, scene.renderer, render_wireframe);
    entry.root->end_edit();
    ASSERT_TRUE(picker->pick(sml::float2{{inside, 12.0f}}, hit));
    EXPECT_EQ(hit.object.get(), scene.ball.get());
    const float rim_inward = inside - 0.5f;
    EXPECT_FALSE(picker->pick(sml::float2{{rim_inward, 12.0f}}, hit));
}

TEST(SelectionMask, SelectedMaterialsAre255AndEverythingElse0)
{
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry);
    two_group_quad_t quad(entry, scene, api::clsids::SurfaceInstance);
    entry.root->end_edit();
    const auto masker = query<api::i_selection_mask_t>(scene.renderer);
    ASSERT_TRUE(masker);
    const sml::int2 full{{32, 24}};

    // mask pixels at image pixel centres; the second face group's material selected
    std::vector<std::uint8_t> mask(32 * 24, 7);
    masker->get_selection_mask({quad.second.get()}, sml::int2{{0, 0}}, full, full, 32, mask.data());
    const auto picker = query<api::i_screen_interceptor_t>(scene.renderer);
    int selected = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            api::screen_hit_t hit;
            const bool on_second = picker->pick(sml::float2{{x + 0.5f, y + 0.5f}}, hit) && hit.material_plug == 3;
            EXPECT_EQ(mask[std::size_t(y * 32 + x)], on_second ? 255 : 0) << x << " " << y;
            selected += on_second ? 1 : 0;
        }
    EXPECT_GT(selected, 0);

    // nodes that are not materials select nothing; 17 x 1 is two tiles, the second one pixel wide, and the
    // stride leaves the bytes between rows alone
    std::vector<std::uint8_t> strip(2 * 20, 7);
    masker->get_selection_mask({quad.instance.get(), scene.camera.get()}, sml::int2{{0, 0}}, full,
                               sml::int2{{17, 2}}, 20, strip.data());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 17; ++x)
            EXPECT_EQ(strip[std::size_t(y * 20 + x)], 0) << x;
        for (int x = 17; x < 20; ++x)
            EXPECT_EQ(strip[std::size_t(y * 20 + x)], 7) << x;
    }
    // the 17th pixel, alone in the second tile, samples image x = 12 + 16.5 x 8 / 17, which shows the quad
    std::vector<std::uint8_t> edge(17, 0);
    masker->get_selection_mask({quad.first.get(), quad.second.get()}, sml::int2{{12, 12}}, sml::int2{{20, 13}},
                               sml::int2{{17, 1}}, 17, edge.data());
    api::screen_hit_t hit;
    ASSERT_TRUE(picker->pick(sml::float2{{12.0f + 16.5f * 8.0f / 17.0f, 12.5f}}, hit));
    EXPECT_EQ(edge[16], 255);
}

} // namespace
} // namespace quorvel
