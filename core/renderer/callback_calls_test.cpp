// What a progress callback may ask of its renderer while the scene's background build takes its hierarchy
// in: the render view's camera ray, pick and selection mask, on the render thread inside its pass, which
// the take-in waits for while it holds the edit gate.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "core/framework/core.h"
#include "core/framework/testing/host_entry.h"
#include "core/framework/testing/watchdog.h"
#include "core/renderer/renderer_testing.h"
#include "core/scene/scene_node.h"

using namespace quorvel;
using namespace quorvel::renderer_testing;
using iface::iptr;
using iface::query;

namespace {

// The small lit scene with three grids of 400 x 400 cells behind its ball, one of them on a transform that
// the test moves, rendered at 64 x 48 on two threads.
struct three_grids_t {
    three_grids_t()
    {
        entry.root->begin_edit();
        for (const float x : {-1.5f, -0.5f, 0.5f}) {
            const auto grid = entry.make(api::clsids::SurfaceInstance);
            attach(grid, "geometry", quorvel::testing::make_grid(entry, 400, x));
            if (x > 0.0f) {
                const auto place = entry.make(api::clsids::SRTTransform);
                attach(place, "translation", translation);
                attach(grid, "transform", place);
            }
            attach(scene.scene, "instances", grid);
        }
        attach(scene.renderer, "num threads", entry.make_value<api::i_int_t>(api::clsids::Int, 2));
        entry.root->end_edit();
        renderer = query<api::i_renderer_t>(scene.renderer);
    }
    ~three_grids_t() { entry.root->stop_engines(); }

    // Whether moved geometry waits outside the scene's first hierarchy; empty while another thread holds the
    // edit gate (the background build), which the test does not wait for: a wait would make the build give way.
    std::optional<bool> holds_moves() const
    {
        if (!core().try_hold_edits_for(std::chrono::milliseconds(0)))
            return std::nullopt;
        const edit_hold_t hold(edit_hold_t::adopt);
        return dynamic_cast<const scene_imp_t&>(*query<i_scene_t>(scene.scene)).holds_moves();
    }

    public_entry_t entry;
    small_scene_t scene{entry, sml::int2{{64, 48}}};
    iptr<api::i_node1_t> translation = entry.float3(0.0f, 0.0f, 0.0f);
    iptr<api::i_renderer_t> renderer;
};

} // namespace

// Each pass's callback asks for a camera ray, a pick and a selection mask. Three moves, each one's hierarchy
// built again once the scene is quiet and taken in while the renderer pauses between two tiles: the render
// goes on after each, and every call of the callback returned. (A call that waited for the edit gate held the
// pass, which the take-in waits for holding the gate: no pass came again, and every later bracket waited.)
TEST(CallbackCalls, ACallbackAsksItsRendererForRaysPicksAndMasksWhileTheSceneTakesItsHierarchyIn)
{
    three_grids_t grids;
    const auto picking = query<api::i_screen_interceptor_t>(grids.scene.renderer);
    const auto masking = query<api::i_selection_mask_t>(grids.scene.renderer);
    const api::selection_t selection{grids.scene.lamp_material.get()};
    std::atomic<int> asked{0}, picked{0}, lamp_pixels{0};
    scoped_progress_callback_t callback(grids.renderer, [&](const api::i_renderer_t::stats_t&) {
        const api::i_renderer_t::camera_ray_t ray = grids.renderer->get_camera_ray(sml::float2{{10.0f, 10.0f}});
        api::screen_hit_t hit;
        if (picking->pick(sml::float2{{32.0f, 24.0f}}, hit) && hit.object == grids.scene.ball)
            picked.fetch_add(1);
        std::uint8_t mask[64 * 48] = {};
        masking->get_selection_mask(selection, sml::int2{{0, 0}}, sml::int2{{64, 48}}, sml::int2{{64, 48}}, 64, mask);
        for (const std::uint8_t byte : mask)
            lamp_pixels.fetch_add(byte == 255 ? 1 : 0);
        if (ray.direction[2] < 0.0f)
            asked.fetch_add(1);
    });
    progress_recorder_t progress(grids.renderer);
    grids.renderer->resume();
    ASSERT_TRUE(progress.wait_for(1));

    quorvel::testing::progress_watchdog_t watchdog(std::chrono::seconds(60),
                                                   "no pass was announced and no hierarchy taken in");
    for (int move = 1; move <= 3; ++move) {
        SCOPED_TRACE("move " + std::to_string(move));
        grids.entry.root->begin_edit();
        query<api::i_float3_t>(grids.translation)->set_value(sml::float3{{0.0f, 0.05f * static_cast<float>(move), 0.0f}});
        grids.entry.root->end_edit();
        watchdog.progressed();
        ASSERT_EQ(grids.holds_moves(), std::optional<bool>(true));
        // the take-in, then two passes after it
        for (std::optional<bool> holds = true; holds != std::optional<bool>(false); holds = grids.holds_moves())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        watchdog.progressed();
        const std::size_t seen = progress.count();
        ASSERT_TRUE(progress.wait_for(seen + 2)) << "the render did not go on after the take-in";
        watchdog.progressed();
    }
    callback.remove();
    const int calls = asked.load();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(picked.load(), calls) << "a pick at the image's centre found something else than the ball";
    EXPECT_GT(lamp_pixels.load(), 0) << "no mask showed the selected lamp";
}
