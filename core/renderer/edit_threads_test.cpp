// Edits and thumbnail requests from more than one thread while a renderer renders: brackets of two threads
// never overlap, each outermost one pauses and resumes the engines once, and a thumbnail request of one
// thread never walks the graph while another thread edits it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/api/edit_scope.h"
#include "core/api/image_preview.h"
#include "core/api/wavelength_values.h"
#include "core/framework/class_table.h"
#include "core/framework/core.h"
#include "core/framework/testing/thread_stacks.h"
#include "core/renderer/renderer_testing.h"
#include "core/scene/scene_node.h"

using namespace quorvel;
using namespace quorvel::renderer_testing;
using iface::iptr;
using iface::query;

namespace {

// What a body of run_side_by_side calls after each of its rounds.
using round_ended_t = std::function<void()>;

// Runs each body on a thread of its own and waits for all of them. A thread still running that has ended no
// round for `limit` is a hang (a resume waiting for ever for a pass to end, a bracket waiting for a gate never
// given back), however long the rounds take in all on a busy machine or under a sanitizer: the case fails
// with every thread's stack, and the program ends there, since the threads cannot be joined.
void run_side_by_side(const std::vector<std::function<void(const round_ended_t&)>>& bodies, std::chrono::seconds limit)
{
    using clock = std::chrono::steady_clock;
    struct progress_t {
        std::atomic<clock::rep> last_round{clock::now().time_since_epoch().count()};
        std::atomic<bool> ended{false};
    };
    const std::unique_ptr<progress_t[]> progress(new progress_t[bodies.size()]);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        threads.emplace_back([i, &body = bodies[i], &mine = progress[i]] {
            try {
                body([&mine] { mine.last_round.store(clock::now().time_since_epoch().count()); });
            } catch (const std::exception& e) {
                ADD_FAILURE() << "thread " << i << " failed: " << e.what();
            }
            mine.ended.store(true);
        });
    for (;;) {
        std::size_t ended = 0;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (progress[i].ended.load()) {
                ++ended;
                continue;
            }
            const clock::time_point last{clock::duration(progress[i].last_round.load())};
            if (clock::now() - last > limit) {
                ADD_FAILURE() << "thread " << i << " ended no round within " << limit.count() << " s (" << ended
                              << " of " << bodies.size() << " threads ended so far): it hangs";
                quorvel::testing::print_thread_stacks();
                std::_Exit(1);
            }
        }
        if (ended == bodies.size())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::thread& thread : threads)
        thread.join();
}

// A scene made in one bracket, its renderer rendering, and a diffuse material that no object renders with.
struct rendering_scene_t {
    rendering_scene_t()
    {
        entry.root->begin_edit();
        scene = std::make_unique<small_scene_t>(entry);
        material = entry.make(api::clsids::GenericMaterial);
        diffuse = entry.make(clsids::DiffuseScattering);
        attach(diffuse, "reflectance", entry.make(api::clsids::RGBSpectrum));
        attach(material, "scattering", diffuse);
        extra = entry.make(api::clsids::SurfaceInstance);
        entry.root->end_edit();
        renderer = query<api::i_renderer_t>(scene->renderer);
        progress = std::make_unique<progress_recorder_t>(renderer);
        renderer->resume();
    }
    ~rendering_scene_t() { entry.root->stop_engines(); }

    // The renderer was left rendering: it announces two more passes.
    void expect_rendering() const
    {
        EXPECT_EQ(core().edit_depth(), 0);
        EXPECT_FALSE(renderer->is_paused());
        const std::size_t seen = progress->count();
        EXPECT_TRUE(progress->wait_for(seen + 2)) << "the renderer announced no pass after the edits";
    }

    // One edit of the scene's instance list, the lamp's power and the material's colour, each thread its own
    // values. The colour is a new node each time: the one it replaces goes with its last reference.
    void edit(int thread, int round) const
    {
        const iptr<api::i_plug1_t> instances = scene->scene->find_plug("instances");
        if (round % 2 == 0)
            scene->scene->connect(instances, extra);
        else
            // a copy: the list changes with each disconnection
            for (const auto& source : api::i_plug1_t::connections_t(instances->connections()))
                if (source == extra)
                    scene->scene->disconnect(instances, source);
        query<api::i_float_t>(scene->lamp_power)->set_value(10.0f + static_cast<float>(thread * 100 + round % 7));
        // twice, the value set after the connection: what an update reads changes after the edit's first mark
        for (int step = 0; step < 2; ++step) {
            const iptr<api::i_node1_t> colour = entry.make(api::clsids::RGBSpectrum);
            attach(diffuse, "reflectance", colour);
            query<api::i_rgb_spectrum_t>(colour)->set_value(
                0.5f, sml::float3{{0.2f * static_cast<float>(thread + 1), static_cast<float>(round % 5) * 0.2f,
                                   0.2f * static_cast<float>(step + 1)}});
        }
    }

    public_entry_t entry;
    std::unique_ptr<small_scene_t> scene;
    iptr<api::i_node1_t> material, diffuse, extra;
    iptr<api::i_renderer_t> renderer;
    std::unique_ptr<progress_recorder_t> progress;
};

} // namespace

// Two threads edit the same nodes at once, each in brackets of its own (nested, as a command's are), while a
// renderer renders: the brackets of the two never overlap, no edit waits for ever, and the renderer renders
// again after the last.
TEST(EditThreads, TwoThreadsEditingWhileARendererRendersLeaveItRendering)
{
    rendering_scene_t rendering;
    ASSERT_TRUE(rendering.progress->wait_for(1));
    // a pass announced while a bracket is open was rendered beside an edit that did not pause the renderer
    std::atomic<int> open{0}, announced_inside{0};
    const std::int32_t watch = rendering.renderer->add_progress_callback([&](const api::i_renderer_t::stats_t&) {
        if (open.load() > 0)
            announced_inside.fetch_add(1);
    });
    // the thread whose bracket is open (-1 for none), and how often another's was found open beside it
    std::atomic<int> editing{-1}, overlaps{0};
    constexpr int rounds = 3000;
    const auto editor = [&](int thread) {
        return [&, thread](const round_ended_t& round_ended) {
            for (int round = 0; round < rounds; ++round) {
                rendering.entry.root->begin_edit();
                if (editing.exchange(thread) != -1)
                    overlaps.fetch_add(1);
                open.fetch_add(1);
                // now and then a bracket is held a while, as a long command holds it: the other thread comes
                // to its own meanwhile
                if (round % 8 == thread)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                rendering.entry.root->begin_edit();
                rendering.edit(thread, round);
                rendering.entry.root->end_edit();
                open.fetch_sub(1);
                if (editing.exchange(-1) != thread)
                    overlaps.fetch_add(1);
                rendering.entry.root->end_edit();
                round_ended();
            }
        };
    };
    run_side_by_side({editor(0), editor(1)}, std::chrono::seconds(60));
    rendering.renderer->remove_progress_callback(watch);
    EXPECT_EQ(overlaps.load(), 0) << "brackets of the two threads were open at once";
    EXPECT_EQ(announced_inside.load(), 0) << "passes were announced while an edit was open";
    rendering.expect_rendering();
}

// One thread edits the graph the material belongs to (its colour, the scene's instances) while a second
// asks for the material's thumbnail and withdraws it, over and over, and a renderer renders.
TEST(EditThreads, ThumbnailRequestsFromASecondThreadBesideEditsRunBetweenThem)
{
    std::atomic<int> deliveries{0};
    // declared before the engine core, whose preview manager calls it until the core is closed
    const preview_callback_t count = [&deliveries](const std::int32_t*, const float*) { deliveries.fetch_add(1); };
    rendering_scene_t rendering;
    ASSERT_TRUE(rendering.progress->wait_for(1));
    const iptr<api::i_image_preview_t> preview = query<api::i_image_preview_t>(rendering.material);
    ASSERT_TRUE(preview);

    constexpr int rounds = 300;
    std::atomic<bool> requesting{true};
    const auto editor = [&](const round_ended_t& round_ended) {
        for (int round = 0; requesting.load() || round < rounds; ++round) {
            {
                const api::edit_scope_t edit(rendering.entry.root);
                rendering.edit(0, round);
            }
            round_ended();
        }
    };
    const auto requester = [&](const round_ended_t& round_ended) {
        for (int round = 0; round < rounds; ++round) {
            // a size not asked for before: the request updates the node and builds its preview scene
            const std::int32_t size[2] = {4 + round % 61, 4 + round / 61};
            const std::uint32_t id = preview->request_preview(size, count);
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 5)));
            preview->cancel_preview(id);
            round_ended();
        }
        requesting.store(false);
    };
    run_side_by_side({editor, requester}, std::chrono::seconds(60));
    rendering.expect_rendering();

    // the thumbnails still render after the rounds
    const std::int32_t size[2] = {8, 8};
    const int before = deliveries.load();
    const std::uint32_t id = preview->request_preview(size, count);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (deliveries.load() < before + 2 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(deliveries.load(), before + 2) << "no thumbnail pass was delivered after the edits";
    preview->cancel_preview(id);
}

// A move leaves the moved ball outside the scene's first hierarchy; once the scene is quiet, the hierarchy
// is built again beside the rendering renderer and taken in between two of its passes: the render goes on
// from where it was (every pass adds to the samples), and nothing waits outside the hierarchy any more.
TEST(EditThreads, AfterAMoveTheSceneBuildsItsHierarchyAgainWhileTheRenderGoesOn)
{
    rendering_scene_t s;
    const iptr<api::i_node1_t> place = s.entry.make(api::clsids::SRTTransform);
    const iptr<api::i_node1_t> translation = s.entry.float3(0.0f, 0.0f, 0.0f);
    {
        const api::edit_scope_t edit(s.entry.root);
        attach(place, "translation", translation);
        attach(s.scene->ball, "transform", place);
    }
    ASSERT_TRUE(s.progress->wait_for(s.progress->count() + 2));
    const auto& scene = dynamic_cast<const scene_imp_t&>(*query<i_scene_t>(s.scene->scene));
    {
        const api::edit_scope_t edit(s.entry.root);
        query<api::i_float3_t>(translation)->set_value(sml::float3{{0.3f, 0.0f, 0.0f}});
    }
    const std::size_t after_move = s.progress->count();
    {
        const edit_hold_t hold;
        ASSERT_TRUE(scene.holds_moves());
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool waiting = true;
    while (waiting && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const edit_hold_t hold;
        waiting = scene.holds_moves();
    }
    EXPECT_FALSE(waiting) << "the hierarchy was not built again";
    ASSERT_TRUE(s.progress->wait_for(s.progress->count() + 3));
    s.expect_rendering();
    const auto passes = s.progress->passes();
    for (std::size_t i = after_move + 1; i < passes.size(); ++i)
        EXPECT_GT(passes[i].total_samples, passes[i - 1].total_samples) << "pass " << i << " began the render again";
}

