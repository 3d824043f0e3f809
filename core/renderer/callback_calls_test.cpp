// What a progress callback may ask of its renderer while the scene's background build takes its hierarchy
// in: the render view's camera ray, pick and selection mask, on the render thread inside its pass, which
// the take-in waits for while it holds the edit gate.
#include <gtest/gtest.h>

#include <algorithm>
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

// Two renderers, over one scene or over two: the first's progress callback picks, masks and asks for a camera
// ray through the second. While the second is set up (a cap set from the test's thread beside the first's
// render), an observer of its node holds the set-up until the first's callback has traced through it: those
// traces find nothing, rather than read the scene and camera that the set-up replaces, and none waits for the
// set-up; before and after it they find the second's ball. (A trace from another renderer's pass that takes
// neither the gate nor anything else, and so reads the second renderer's scene and camera while its set-up
// replaces them, fails it.)
TEST(CallbackCalls, ACallbackTracesThroughAnotherRendererOnlyBesideItsSetUps)
{
    for (const bool one_scene : {true, false}) {
        SCOPED_TRACE(one_scene ? "one scene" : "two scenes");
        public_entry_t entry;
        const sml::int2 size{{64, 48}};
        entry.root->begin_edit();
        small_scene_t first(entry, size);
        small_scene_t second_scene(entry, size);
        iptr<api::i_node1_t> second = second_scene.renderer;
        if (one_scene) {
            second = entry.make(api::clsids::IntegratorRenderer);
            attach(second, "scene", first.scene);
            attach(second, "camera", first.camera);
            attach(second, "resolution", entry.make_value<api::i_int2_t>(api::clsids::Int2, size));
            attach(second, "integrator", entry.make(api::clsids::PathTraceIntegrator));
        }
        const small_scene_t& seen_by_second = one_scene ? first : second_scene;
        for (const auto& renderer : {first.renderer, second})
            attach(renderer, "num threads", entry.make_value<api::i_int_t>(api::clsids::Int, 2));
        entry.root->end_edit();
        const auto first_renderer = query<api::i_renderer_t>(first.renderer);
        const auto second_renderer = query<api::i_renderer_t>(second);
        const auto picking = query<api::i_screen_interceptor_t>(second);
        const auto masking = query<api::i_selection_mask_t>(second);
        const api::selection_t selection{seen_by_second.lamp_material.get()};

        // what the traces through the second renderer found, during its set-up and outside it
        std::atomic<bool> second_setting_up{false};
        std::atomic<int> during{0}, found_during{0}, outside{0}, found_outside{0};
        scoped_progress_callback_t callback(first_renderer, [&](const api::i_renderer_t::stats_t&) {
            const bool in_set_up = second_setting_up.load();
            api::screen_hit_t hit;
            const bool ball = picking->pick(sml::float2{{32.0f, 24.0f}}, hit) && hit.object == seen_by_second.ball;
            const bool ray = second_renderer->get_camera_ray(sml::float2{{10.0f, 10.0f}}).direction[2] < 0.0f;
            std::uint8_t mask[64 * 48] = {};
            masking->get_selection_mask(selection, sml::int2{{0, 0}}, size, size, 64, mask);
            const bool lamp = std::any_of(std::begin(mask), std::end(mask), [](std::uint8_t byte) { return byte == 255; });
            if (in_set_up) {
                during.fetch_add(1);
                found_during.fetch_add(ball || ray || lamp ? 1 : 0);
            } else {
                outside.fetch_add(1);
                found_outside.fetch_add(ball && ray && lamp ? 1 : 0);
            }
        });
        std::atomic<bool> armed{false};
        const scoped_observer_t observer(second, [&] {
            if (!armed.exchange(false))
                return;
            second_setting_up.store(true);
            const int before = during.load();
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (during.load() < before + 2 && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            second_setting_up.store(false);
        });
        progress_recorder_t progress(first_renderer);
        second_renderer->resume();
        first_renderer->resume();
        ASSERT_TRUE(progress.wait_for(3));
        ASSERT_GT(found_outside.load(), 0) << "a trace through the other renderer found nothing before its set-up";

        // a cap that changes no size, set up all the same
        armed.store(true);
        second_renderer->set_max_pixels(64 * 48);
        EXPECT_FALSE(armed.load()) << "the second renderer's observer did not run";
        EXPECT_GE(during.load(), 2) << "the first renderer's callback did not run beside the second's set-up";
        EXPECT_EQ(found_during.load(), 0) << "a trace through the other renderer read it during its set-up";
        const int found_before = found_outside.load();
        ASSERT_TRUE(progress.wait_for(progress.count() + 3));
        EXPECT_GT(found_outside.load(), found_before) << "a trace through the other renderer found nothing after its set-up";

        callback.remove();
        entry.root->stop_engines();
    }
}
