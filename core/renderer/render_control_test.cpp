// The renderer's control through the public entry: a pause, an edit or a stop ends the running pass
// between tiles, a set-up that fails keeps the renderer paused until one succeeds, a stopped renderer
// reads as paused, and a renderer feeding an imaging chain updates from the chain's end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <shared_mutex>
#include <string>
#include <stdexcept>
#include <thread>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "core/api/text.h"
#include "core/framework/class_table.h"
#include "core/framework/testing/core_log_capture.h"
#include "core/imaging/imaging_testing.h"
#include "core/integrators/integrator_factory.h"
#include "core/integrators/integrator_node.h"
#include "core/renderer/integrator_renderer.h"
#include "core/renderer/renderer_testing.h"
#include "core/framework/core.h"
#include "core/framework/testing/test_engine.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {
namespace {

using namespace renderer_testing;
using iface::iptr;
using iface::query;
using ::testing::HasSubstr;

iptr<api::i_node1_t> source_of_plug(const iptr<api::i_node1_t>& node, const std::string& plug)
{
    return *node->find_plug(plug)->connections().begin();
}

integrator_renderer_imp_t& imp_of(const iptr<api::i_node1_t>& renderer)
{
    return *static_cast<integrator_renderer_imp_t*>(query<api::i_renderer_t>(renderer).get());
}

// Holds every sample of a pass until the test opens it, and counts the samples begun after that: the
// work a pass still does once it was asked to end.
struct sample_gate_t {
    std::atomic<bool> open{false};
    std::atomic<std::int64_t> waiting{0};
    std::atomic<std::int64_t> after_open{0};

    void reset()
    {
        open = false;
        waiting = 0;
        after_open = 0;
    }
    void pass()
    {
        if (open.load()) {
            after_open.fetch_add(1);
            return;
        }
        waiting.fetch_add(1);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!open.load() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
    }
    // Waits until a sample is held; false after a generous time-out.
    bool wait_for_a_held_sample() const
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waiting.load() == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        return waiting.load() > 0;
    }
};

sample_gate_t& gate()
{
    static sample_gate_t instance;
    return instance;
}

class gated_factory_t final : public integrator_factory_base_t {
public:
    using integrator_factory_base_t::integrator_factory_base_t;
    void request_sample_arrays() override
    {
        light_pick_array_1d_ = sampler_factory()->request_1d(1, 0);
        light_pick_array_2d_ = sampler_factory()->request_2d(1, 0);
    }
    i_integrator_instance_t* create_instance() override { return new instance_t(*this); }

private:
    struct instance_t final : integrator_instance_base_t {
        explicit instance_t(const integrator_factory_base_t& factory) : integrator_instance_base_t(factory, 2) {}
        void trace_sample(film_sample_list_t&, render_context_t&) override { gate().pass(); }
    };
    std::int32_t light_sample_count() const override { return 1; }
};

class gated_integrator_imp_t final : public node_t<gated_integrator_imp_t, i_integrator_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            iface::guid_t{},
            iface::any_map{{"class_name", std::string("GatedIntegrator")},
                           {"supported_interfaces",
                            iface::guid_set{iids::i_integrator_t, api::i_node1_t::iid, iface::i_serializable_t::iid}}}});
        return data;
    }
    iptr<i_integrator_factory_t> create_factory() override { return make_integrator_factory<gated_factory_t>(); }
};
using gated_integrator_t = node_object_t<gated_integrator_imp_t>;

// A small scene of `size` whose renderer draws through the gated integrator, made in one edit.
small_scene_t gated_scene(public_entry_t& entry, const sml::int2& size)
{
    entry.root->begin_edit();
    small_scene_t scene(entry, size);
    iptr<api::i_node1_t> integrator;
    if (!create_node<gated_integrator_t>(nullptr, api::i_node1_t::iid, integrator.slot()))
        throw std::runtime_error("the gated integrator could not be made");
    attach(scene.renderer, "integrator", integrator);
    entry.root->end_edit();
    return scene;
}

// A call that must end the running pass; what lets the renderer go on afterwards, if anything does.
struct cut_case {
    const char* label;
    std::function<void(public_entry_t&, const iptr<api::i_renderer_t>&)> call;
    std::function<void(public_entry_t&, const iptr<api::i_renderer_t>&)> go_on;
    bool paused;
};

TEST(RenderControl, PauseEditAndStopEndTheRunningPassBetweenTiles)
{
    const cut_case cases[] = {
        {"pause", [](public_entry_t&, const iptr<api::i_renderer_t>& r) { r->pause(); },
         [](public_entry_t&, const iptr<api::i_renderer_t>& r) { r->resume(); }, true},
        {"begin_edit", [](public_entry_t& e, const iptr<api::i_renderer_t>&) { e.root->begin_edit(); },
         [](public_entry_t& e, const iptr<api::i_renderer_t>&) { e.root->end_edit(); }, false},
        {"stop_engines", [](public_entry_t& e, const iptr<api::i_renderer_t>&) { e.root->stop_engines(); }, nullptr, true},
    };
    // samples of a whole first pass, from a case that renders one after the cut
    std::uint64_t whole_pass = 0;
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.label);
        gate().reset();
        std::int64_t after_the_call = 0;
        {
            public_entry_t entry;
            small_scene_t scene = gated_scene(entry, sml::int2{{512, 512}});
            const auto renderer = query<api::i_renderer_t>(scene.renderer);
            progress_recorder_t progress(renderer);

            renderer->resume();
            ASSERT_TRUE(gate().wait_for_a_held_sample());
            // the samples are let go once the call has asked the pass to end, so that what the pass does
            // after that is the same however the threads are scheduled
            std::thread caller([&] { c.call(entry, renderer); });
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!imp_of(scene.renderer).pass_cut_requested() && std::chrono::steady_clock::now() < give_up)
                std::this_thread::yield();
            const bool asked = imp_of(scene.renderer).pass_cut_requested();
            gate().open = true;
            caller.join();
            ASSERT_TRUE(asked);
            after_the_call = gate().after_open.load();
            // the first pass was cut short: nothing of it was announced
            EXPECT_EQ(progress.count(), 0u);
            const bool paused = renderer->is_paused();
            EXPECT_EQ(paused, c.paused) << (c.paused ? "the pause did not hold" : "the render stopped");

            if (c.go_on) {
                c.go_on(entry, renderer);
                ASSERT_TRUE(progress.wait_for(1));
                renderer->pause();
                // the pass ran again from its start: its samples alone make the totals
                const auto first = progress.passes().front();
                EXPECT_EQ(first.total_samples, first.last_pass_samples);
                whole_pass = first.last_pass_samples;
            }
            entry.root->stop_engines();
        }
        // stopped, the renderer is gone and its thread joined: no sample began after the stop returned
        if (!c.go_on) {
            EXPECT_EQ(gate().after_open.load(), after_the_call);
        }
        // what the cut pass still did after the gate opened is a tile or so per thread, not the pass
        ASSERT_GT(whole_pass, 0u);
        EXPECT_LT(static_cast<std::uint64_t>(after_the_call), whole_pass / 4) << "of " << whole_pass;
    }
}

TEST(RenderControl, StoppedRendererReadsAsPausedWhateverIsCalledAfter)
{
    struct after_stop_case {
        const char* label;
        std::function<void(const iptr<api::i_renderer_t>&)> call;
    };
    const after_stop_case cases[] = {
        {"nothing", [](const iptr<api::i_renderer_t>&) {}},
        {"pause", [](const iptr<api::i_renderer_t>& r) { r->pause(); }},
        {"resume", [](const iptr<api::i_renderer_t>& r) { r->resume(); }},
        {"pause, resume", [](const iptr<api::i_renderer_t>& r) { r->pause(); r->resume(); }},
        {"resume, pause", [](const iptr<api::i_renderer_t>& r) { r->resume(); r->pause(); }},
    };
    for (const bool running : {true, false})
        for (const after_stop_case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (running ? " (stopped while running)" : " (stopped while paused)"));
            public_entry_t entry;
            entry.root->begin_edit();
            small_scene_t scene(entry, sml::int2{{16, 16}});
            entry.root->end_edit();
            const auto renderer = query<api::i_renderer_t>(scene.renderer);
            progress_recorder_t progress(renderer);
            if (running) {
                renderer->resume();
                ASSERT_TRUE(progress.wait_for(1));
            }
            entry.root->stop_engines();
            c.call(renderer);
            // a caller waiting for "finished or paused" stops waiting
            EXPECT_TRUE(renderer->is_paused());
            EXPECT_EQ(imp_of(scene.renderer).state(), 2);
            const std::size_t announced = progress.count();
            renderer->pause();
            EXPECT_EQ(progress.count(), announced);
        }
}

// Lines of `lines` that hold `text`.
std::size_t count_holding(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

TEST(RenderControl, FailedSetUpKeepsThePreviousOutputsAndIsTriedAgainUntilItSucceeds)
{
    testing::core_log_capture_t log;
    public_entry_t entry;
    rendering_small_scene_t rendering(entry);
    ASSERT_TRUE(rendering.started);
    const small_scene_t& scene = rendering.scene;
    const auto& renderer = rendering.renderer;
    progress_recorder_t& progress = rendering.progress;
    renderer->pause();
    const std::size_t announced = progress.count();

    // a film of 24000 x 24000 is more than a film may take; the same edit adds a light-path output, whose
    // image would read a film slot that the old film does not have
    entry.root->begin_edit();
    const auto resolution = source_of_plug(scene.renderer, "resolution");
    query<api::i_int2_t>(resolution)->set_value(sml::int2{{24000, 24000}});
    const auto lpe = entry.make(api::clsids::LPE_Gray32F_Output);
    attach(lpe, "id", entry.make_value<api::i_string_t>(api::clsids::String, std::string("glossy")));
    attach(scene.renderer, "outputs", lpe);
    entry.root->end_edit();
    std::vector<std::string> lines = log.take();
    EXPECT_EQ(count_holding(lines, "the render set-up failed on the end of an edit"), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(count_holding(lines, "the renderer is paused"), 1u);
    EXPECT_EQ(count_holding(lines, "bytes, more than"), 1u);

    struct retry_case {
        const char* label;
        std::function<void()> call;
        const char* logged;
    };
    const retry_case retries[] = {
        {"resume", [&] { renderer->resume(); }, "the render set-up failed on resume"},
        {"an edit that changes nothing", [&] { entry.root->begin_edit(); entry.root->end_edit(); },
         "the render set-up failed on the end of an edit"},
        {"an update of the node",
         [&] { EXPECT_THROW(scene.renderer->update(nullptr, false), std::exception); }, nullptr},
        {"resume again", [&] { renderer->resume(); }, "the render set-up failed on resume"},
    };
    for (const retry_case& c : retries) {
        SCOPED_TRACE(c.label);
        c.call();
        lines = log.take();
        if (c.logged) {
            EXPECT_EQ(count_holding(lines, c.logged), 1u) << ::testing::PrintToString(lines);
        }
        EXPECT_TRUE(renderer->is_paused());
        EXPECT_FALSE(imp_of(scene.renderer).set_up_done());
        // the published outputs are still those of the film: the old size, no new output
        const auto outputs = query<api::i_output_list_t>(scene.renderer)->get_outputs();
        EXPECT_EQ(outputs.count("glossy(gray)"), 0u);
        sml::int2 size{};
        const std::vector<float> pixels = read_output(scene.renderer, "beauty(rgba)", size);
        EXPECT_EQ(size[0], 32);
        EXPECT_EQ(size[1], 24);
        EXPECT_EQ(pixels.size(), 32u * 24u * 4u);
    }
    EXPECT_EQ(progress.count(), announced);

    // a size the film can take: the set-up succeeds, and the renderer renders once resumed
    entry.root->begin_edit();
    query<api::i_int2_t>(resolution)->set_value(sml::int2{{40, 30}});
    entry.root->end_edit();
    EXPECT_EQ(count_holding(log.take(), "failed"), 0u);
    EXPECT_TRUE(imp_of(scene.renderer).set_up_done());
    renderer->resume();
    ASSERT_TRUE(progress.wait_for(announced + 1));
    renderer->pause();
    sml::int2 size{};
    read_output(scene.renderer, "beauty(rgba)", size);
    EXPECT_EQ(size[0], 40);
    EXPECT_EQ(size[1], 30);
    read_output(scene.renderer, "glossy(gray)", size);
    EXPECT_EQ(size[0], 40);
}

// An edit that changes nothing and comes while a later pass is splatted: the render goes on with that
// pass, which counts more samples than the one before from the same start. The splat is held at the film's
// lock until the edit has asked the pass to end. An edit that changes the scene starts the render over.
TEST(RenderControl, AnEditThatChangesNothingDuringASplatLetsTheRenderGoOn)
{
    gate().reset();
    gate().open = true;
    public_entry_t entry;
    small_scene_t scene = gated_scene(entry, sml::int2{{64, 48}});
    const auto renderer = query<api::i_renderer_t>(scene.renderer);
    progress_recorder_t progress(renderer);
    renderer->resume();
    ASSERT_TRUE(progress.wait_for(2));

    // the next pass's samples are held, then let go with the film locked: the pass draws them all and
    // waits for the lock at its splat
    gate().reset();
    ASSERT_TRUE(gate().wait_for_a_held_sample());
    const iptr<i_film_t> film = imp_of(scene.renderer).film();
    film->lock();
    gate().open = true;
    for (std::int64_t drawn = -1; drawn != gate().after_open.load();) {
        drawn = gate().after_open.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::size_t before = progress.count();
    std::thread editor([&] {
        entry.root->begin_edit();
        entry.root->end_edit();
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!imp_of(scene.renderer).pass_cut_requested() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    const bool asked = imp_of(scene.renderer).pass_cut_requested();
    film->unlock();
    editor.join();
    ASSERT_TRUE(asked);

    ASSERT_TRUE(progress.wait_for(before + 2));
    const auto passes = progress.passes();
    for (std::size_t n = 1; n < passes.size(); ++n) {
        EXPECT_GT(passes[n].total_samples, passes[n - 1].total_samples) << "pass " << n << ": the render started over";
        EXPECT_TRUE(passes[n].start_time == passes[0].start_time)
            << "pass " << n << " started at " << boost::posix_time::to_simple_string(passes[n].start_time) << ", not at "
            << boost::posix_time::to_simple_string(passes[0].start_time);
        if (passes[n].total_samples <= passes[n - 1].total_samples)
            break;
    }
    // the pass whose splat was cut short is the next announced, and counts its own samples once
    EXPECT_EQ(passes[before].total_samples, passes[before - 1].total_samples + passes[before].last_pass_samples);

    const std::size_t unchanged = progress.count();
    entry.root->begin_edit();
    query<api::i_float_t>(scene.lamp_power)->set_value(10.0f);
    entry.root->end_edit();
    ASSERT_TRUE(progress.wait_for(unchanged + 2));
    renderer->pause();
    // the first pass after the change, whichever pass the edit met, begins a new render
    const auto after = progress.passes();
    std::size_t restart = unchanged;
    while (restart < after.size() && after[restart].total_samples > after[restart - 1].total_samples)
        ++restart;
    ASSERT_LT(restart, after.size()) << "the render did not start over after the change";
    EXPECT_EQ(after[restart].total_samples, after[restart].last_pass_samples);
    EXPECT_TRUE(after[restart].start_time != passes[0].start_time) << "the new render kept the old start";
    entry.root->stop_engines();
}

TEST(RenderControl, RendererFeedingAnImagingChainUpdatesFromTheChainsEnd)
{
    for (const bool read_back : {false, true}) {
        SCOPED_TRACE(read_back ? "read back from a stream" : "made here");
        public_entry_t entry;
        auto renderer = entry.make(api::clsids::IntegratorRenderer);
        auto extract = entry.make(api::clsids::ExtractOutputImage);
        attach(extract, "output list", renderer);
        attach(extract, "output id", entry.make_value<api::i_string_t>(api::clsids::String, std::string("beauty(rgba)")));
        auto save = entry.make(clsids::ImageSave);
        attach(save, "input image", extract);
        if (read_back) {
            save = imaging_testing::round_trip(save);
            extract = *save->find_plug("input image")->connections().begin();
            renderer = *extract->find_plug("output list")->connections().begin();
        }
        EXPECT_NO_THROW(save->update(nullptr, false));
        // the extracted image is the renderer's own output
        EXPECT_EQ(query<api::i_output_image_t>(extract)->get_size()[0], 512);
        EXPECT_EQ(query<api::i_output_image_t>(extract)->get_size()[1], 512);
        EXPECT_TRUE(query<api::i_renderer_t>(renderer)->is_paused());
    }
}

TEST(RenderControl, ACycleThroughOutputListsIsRefusedAtConnection)
{
    public_entry_t entry;
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    const auto first = entry.make(api::clsids::ExtractOutputImage);
    const auto second = entry.make(api::clsids::ExtractOutputImage);
    attach(first, "output list", renderer);
    attach(second, "output list", first);
    const auto plug = first->find_plug("output list");
    ASSERT_TRUE(first->disconnect(plug, renderer));
    EXPECT_FALSE(first->can_connect(plug, second));
    EXPECT_FALSE(first->connect(plug, second));
    EXPECT_FALSE(first->connect(plug, first));
    EXPECT_TRUE(first->connect(plug, renderer));
    EXPECT_NO_THROW(second->update(nullptr, false));
}

// An integrator whose preparation fails while `refused` is set, and that otherwise adds nothing to the image.
std::atomic<bool> refused{false};

class refusing_factory_t final : public integrator_factory_base_t {
public:
    using integrator_factory_base_t::integrator_factory_base_t;
    void prepare(const sml::int2& resolution, const std::vector<lpe_rule_set_t>& rules,
                 i_sampler_factory_t* sampler_factory, i_camera_factory_t* camera_factory, i_scene_t* scene,
                 i_2d_spectrum_t* background_image, i_2d_numeric_t* background_opacity,
                 const emission_sampler_t* emission_sampler) override
    {
        if (refused.load())
            throw std::runtime_error("the integrator is refused");
        integrator_factory_base_t::prepare(resolution, rules, sampler_factory, camera_factory, scene, background_image,
                                           background_opacity, emission_sampler);
    }
    void request_sample_arrays() override
    {
        light_pick_array_1d_ = sampler_factory()->request_1d(1, 0);
        light_pick_array_2d_ = sampler_factory()->request_2d(1, 0);
    }
    i_integrator_instance_t* create_instance() override { return new instance_t(*this); }

private:
    struct instance_t final : integrator_instance_base_t {
        explicit instance_t(const integrator_factory_base_t& factory) : integrator_instance_base_t(factory, 2) {}
        void trace_sample(film_sample_list_t&, render_context_t&) override {}
    };
    std::int32_t light_sample_count() const override { return 1; }
};

class refusing_integrator_imp_t final : public node_t<refusing_integrator_imp_t, i_integrator_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            iface::guid_t{},
            iface::any_map{{"class_name", std::string("RefusingIntegrator")},
                           {"supported_interfaces",
                            iface::guid_set{iids::i_integrator_t, api::i_node1_t::iid, iface::i_serializable_t::iid}}}});
        return data;
    }
    iptr<i_integrator_factory_t> create_factory() override { return make_integrator_factory<refusing_factory_t>(); }
};
using refusing_integrator_t = node_object_t<refusing_integrator_imp_t>;

// An observer runs inside the renderer's set-up: one of the scene while the renderer's update walks its sources,
// one of the renderer node once the set-up's hook has read what it reads, at the end of a bracket or on a
// resume after a set-up that failed. Of its own renderer,
// a resume (or a pause then a resume) leaves the render going, a pause holds once the set-up ends, and a cap
// is applied by a set-up that runs again before the call returns; no cycle is reported. (It fails on a second
// set-up inside the first, whose update finds the node updating and fails with a cycle, leaving the renderer
// paused; on a cap whose own set-up calls the observer again without end; and on a resume whose set-up takes
// back an observer's pause.)
TEST(RenderControl, ItsOwnRendererCalledFromInsideItsSetUpGoesOnOrHoldsAsCalled)
{
    struct call_case {
        const char* label;
        std::function<void(api::i_renderer_t&)> call;
        bool paused;
        sml::int2 size;
    };
    const call_case calls[] = {
        {"resume", [](api::i_renderer_t& r) { r.resume(); }, false, {{32, 24}}},
        {"pause then resume",
         [](api::i_renderer_t& r) {
             r.pause();
             r.resume();
         },
         false,
         {{32, 24}}},
        {"pause", [](api::i_renderer_t& r) { r.pause(); }, true, {{32, 24}}},
        // 200 pixels of 32 x 24: sqrt(200 / 0.75) = 16.3, so 16 x 12
        {"a cap", [](api::i_renderer_t& r) { r.set_max_pixels(200); }, false, {{16, 12}}},
    };
    struct way_case {
        const char* label;
        bool on_scene;
        bool after_failure;
    };
    const way_case ways[] = {
        {"the scene's observer at the end of a bracket", true, false},
        {"the renderer's observer at the end of a bracket", false, false},
        {"the renderer's observer on a resume after a failed set-up", false, true},
    };
    for (const way_case& way : ways)
        for (const call_case& c : calls) {
            SCOPED_TRACE(std::string(c.label) + " by " + way.label);
            const bool after_failure = way.after_failure;
            testing::core_log_capture_t log;
            public_entry_t entry;
            entry.root->begin_edit();
            small_scene_t scene(entry);
            iptr<api::i_node1_t> integrator;
            ASSERT_TRUE(create_node<refusing_integrator_t>(nullptr, api::i_node1_t::iid, integrator.slot()));
            attach(scene.renderer, "integrator", integrator);
            entry.root->end_edit();
            const auto renderer = query<api::i_renderer_t>(scene.renderer);
            progress_recorder_t progress(renderer);
            renderer->resume();
            ASSERT_TRUE(progress.wait_for(1));

            std::atomic<int> observer_calls{0};
            std::atomic<bool> armed{true};
            const iptr<api::i_node1_t>& observed = way.on_scene ? scene.scene : scene.renderer;
            const std::int32_t observer = observed->add_observer([&] {
                if (!armed.exchange(false))
                    return;
                observer_calls.fetch_add(1);
                c.call(*renderer);
            });
            refused.store(after_failure);
            entry.root->begin_edit();
            query<api::i_float_t>(scene.lamp_power)->set_value(30.0f);
            entry.root->end_edit();
            if (after_failure) {
                ASSERT_EQ(count_holding(log.take(), "the render set-up failed on the end of an edit"), 1u);
                ASSERT_TRUE(renderer->is_paused());
                EXPECT_EQ(observer_calls.load(), 0) << "an observer ran after a failed set-up";
                refused.store(false);
                renderer->resume();
            }
            EXPECT_EQ(observer_calls.load(), 1);
            const std::vector<std::string> lines = log.take();
            EXPECT_EQ(count_holding(lines, "failed"), 0u) << ::testing::PrintToString(lines);
            EXPECT_EQ(count_holding(lines, "cycle"), 0u) << ::testing::PrintToString(lines);
            const bool paused = renderer->is_paused();
            EXPECT_EQ(paused, c.paused) << (c.paused ? "the pause did not hold" : "the render stopped");
            sml::int2 size{};
            read_output(scene.renderer, "beauty(rgba)", size);
            EXPECT_EQ(size[0], c.size[0]);
            EXPECT_EQ(size[1], c.size[1]);
            const std::size_t seen = progress.count();
            if (c.paused && paused) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                EXPECT_EQ(progress.count(), seen) << "a renderer paused by its observer announced passes";
                renderer->resume();
            }
            // a renderer left paused by mistake is not waited for
            if (paused == c.paused)
                EXPECT_TRUE(progress.wait_for(seen + 2)) << "the render did not go on";
            observed->remove_observer(observer);
            entry.root->stop_engines();
        }
}

// An edit's end, or the take-in of a scene's hierarchy, that leaves a renderer with nothing to set up runs no
// set-up: a set-up waits for the traces through its renderer from another engine's pass and keeps new ones
// off, and one that does nothing would hold those traces, and the end, for nothing. A trace from a pass of
// another engine (a pick from a progress callback) is held inside its count while the scene's hierarchy is
// taken exclusively; the end must not wait for it.
TEST(RenderControl, AnEndThatLeavesTheRendererNothingToSetUpWaitsForNoTraceThroughIt)
{
    struct end_case {
        const char* label;
        std::function<void(const iptr<api::i_quorvel_t>& root, const i_scene_t* scene)> end;
    };
    const end_case cases[] = {
        {"a bracket that changes nothing",
         [](const iptr<api::i_quorvel_t>& root, const i_scene_t*) {
             root->begin_edit();
             root->end_edit();
         }},
        {"a take-in of the renderer's scene, as the background build makes it",
         [](const iptr<api::i_quorvel_t>&, const i_scene_t* scene) {
             const edit_hold_t gate;
             core().change_scene_paused(scene, [] {});
         }},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.label);
        public_entry_t entry;
        rendering_small_scene_t rendering(entry);
        ASSERT_TRUE(rendering.started);
        const small_scene_t& scene = rendering.scene;
        const auto& renderer = rendering.renderer;
        renderer->pause();
        integrator_renderer_imp_t& imp = imp_of(scene.renderer);
        const auto* scene_imp = query<i_scene_t>(scene.scene).get();
        std::shared_mutex& hierarchy = *scene_imp->hierarchy_lock();

        // the other engine's pass, whose pick waits for the hierarchy inside its count
        testing::test_engine_t other([](const std::string&) {});
        hierarchy.lock();
        std::atomic<bool> found{false};
        std::thread pass([&] {
            const pass_scope_t scope(*other.engine());
            api::screen_hit_t hit;
            found.store(query<api::i_screen_interceptor_t>(scene.renderer)->pick(sml::float2{{16.0f, 12.0f}}, hit));
        });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (imp.traces_from_other_passes() == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(imp.traces_from_other_passes(), 1) << "the pick through the renderer was not counted";

        std::atomic<bool> ended{false};
        std::thread ending([&] {
            c.end(entry.root, scene_imp);
            ended.store(true);
        });
        const auto wait_until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!ended.load() && std::chrono::steady_clock::now() < wait_until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(ended.load()) << "the end waited for a trace through a renderer that had nothing to set up: it "
                                     "ran that renderer's set-up";
        hierarchy.unlock();
        ending.join();
        pass.join();
        EXPECT_TRUE(found.load()) << "the pick held beside the end found no ball";
    }
}

// A cap from a host's thread while the take-in of the scene's hierarchy holds the renderer paused is taken in
// by the take-in's resume: the call returns once the cap is applied, as it does without the take-in, with the
// outputs of the capped size (a host reads them right after the call, as the render view does).
TEST(RenderControl, ACapMadeWhileATakeInHoldsTheRendererPausedIsAppliedWhenTheCallReturns)
{
    public_entry_t entry;
    rendering_small_scene_t rendering(entry);
    ASSERT_TRUE(rendering.started);
    const small_scene_t& scene = rendering.scene;
    const auto& renderer = rendering.renderer;
    progress_recorder_t& progress = rendering.progress;
    integrator_renderer_imp_t& imp = imp_of(scene.renderer);
    sml::int2 before{};
    read_output(scene.renderer, "beauty(rgba)", before);
    ASSERT_EQ(before[0], 32);

    std::atomic<bool> returned{false};
    bool returned_during_take_in = true;
    sml::int2 at_return{};
    std::thread capper;
    {
        const edit_hold_t gate;
        core().change_scene_paused(query<i_scene_t>(scene.scene).get(), [&] {
            capper = std::thread([&] {
                renderer->set_max_pixels(16 * 12);
                read_output(scene.renderer, "beauty(rgba)", at_return);
                returned.store(true);
            });
            // the cap's own pause and resume come and go while the take-in holds the renderer paused
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            while (!returned.load() && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            returned_during_take_in = returned.load();
        });
    }
    capper.join();
    EXPECT_FALSE(returned_during_take_in) << "the cap returned before the take-in's resume applied it";
    EXPECT_EQ(at_return[0], 16);
    EXPECT_EQ(at_return[1], 12);
    EXPECT_EQ(imp.width(), 16);
    EXPECT_FALSE(renderer->is_paused());
    EXPECT_TRUE(progress.wait_for(progress.count() + 2)) << "the render did not go on";
    entry.root->stop_engines();
}

} // namespace
} // namespace quorvel
