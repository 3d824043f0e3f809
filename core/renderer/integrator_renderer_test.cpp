// IntegratorRenderer: pass sizing, pixel cap and callback ids as tables; the node's plugs, defaults,
// clamps and outputs; and the render driven end to end through the public entry: pause, resume, edits,
// stop, and a worker that throws.
#include "core/renderer/integrator_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api/film.h"
#include "core/api/text.h"
#include "core/cameras/pinhole_camera_instance.h"
#include "core/framework/core.h"
#include "core/framework/core_log.h"
#include "core/framework/testing/cache_lines.h"
#include "core/framework/testing/core_log_capture.h"
#include "core/framework/testing/heap_calls.h"
#include "core/framework/testing/white_through.h"
#include "core/imaging/imaging_testing.h"
#include "core/integrators/bidirectional_factory.h"
#include "core/integrators/bidirectional_integrator_deprecated.h"
#include "core/integrators/direct_lighting_integrator.h"
#include "core/integrators/integrator_factory.h"
#include "core/integrators/integrator_node.h"
#include "core/integrators/occlusion_integrator.h"
#include "core/integrators/path_trace_factory.h"
#include "core/integrators/path_trace_integrator_deprecated.h"
#include "core/renderer/direct_shader.h"
#include "core/renderer/quick_shader.h"
#include "core/renderer/integrator_renderer_deprecated.h"
#include "core/renderer/renderer_testing.h"
#include "core/renderer/worker_instances.h"
#include "core/samplers/low_discrepancy_sampler.h"
#include "core/samplers/metropolis_sampler.h"
#include "core/samplers/multi_jittered_sampler.h"
#include "core/scene/scene_interfaces.h"
#include "core/scene/scene_node.h"
#include "core/cameras/film_node.h"
#include "core/samplers/sampler_factory.h"
#include "core/scene/hit.h"
#include "core/values/color_space_record.h"
#include "core/values/int.h"
#include "core/values/rgb_color.h"

namespace quorvel {
namespace {

using namespace renderer_testing;
using iface::iptr;
using iface::query;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

integrator_renderer_imp_t& imp_of(const iptr<api::i_node1_t>& renderer)
{
    return *static_cast<integrator_renderer_imp_t*>(query<api::i_renderer_t>(renderer).get());
}

std::string class_name_of(const iptr<api::i_node1_t>& node)
{
    const iface::guid_t clsid = query<iface::i_serializable_t>(node)->clsid();
    return iface::any_map_get<std::string>(node_classes().at(clsid).class_info(), "class_name");
}

iptr<api::i_node1_t> source_of(const iptr<api::i_node1_t>& node, const std::string& plug)
{
    const auto connections = node->find_plug(plug)->connections();
    return connections.empty() ? nullptr : *connections.begin();
}

TEST(RenderPassSizing, FractionOfTheImageFromTheSmoothedRate)
{
    struct fraction_case {
        float rate;
        std::int32_t width, height;
        float fraction;
    };
    const fraction_case cases[] = {
        {0.1f, 512, 512, 0.05f},      // the initial rate: 0.019 held to the floor
        {25.0f, 1000, 1000, 1.0f},    // 1.25 capped at the whole image
        {4.0f, 1000, 1000, 0.2f},     // in between, exactly 1e6 rate / (w h 20)
        {0.0f, 1, 1, 0.05f},          // no rate yet
        {1e9f, 32000, 32000, 1.0f},   // pixel counts beyond 2^31 are multiplied as integers first
    };
    for (const fraction_case& c : cases)
        EXPECT_NEAR(pass_fraction(c.rate, c.width, c.height), c.fraction, 1e-6f) << c.rate << " " << c.width;
}

TEST(RenderPassSizing, RateFollowsAnnouncedPassesWithWeightNineTenths)
{
    using boost::posix_time::microseconds;
    // 2e6 samples in 0.5 s measure 4 million per second
    EXPECT_NEAR(smoothed_rate(0.1f, 2000000, microseconds(500000)), 4.0f * 0.9f + 0.1f * 0.100000024f, 1e-5f);
    // a pass that took no time measures nothing
    EXPECT_NEAR(smoothed_rate(2.0f, 1000, microseconds(0)), 2.0f * 0.100000024f, 1e-6f);
}

TEST(RenderSetUp, PixelCapKeepsTheAspectAndEvenSides)
{
    struct cap_case {
        sml::int2 size;
        std::int32_t cap;
        sml::int2 capped;
    };
    const cap_case cases[] = {
        {{{1920, 1080}}, 1000000, {{1332, 748}}},
        {{{512, 512}}, 512 * 512, {{512, 512}}},          // a product at the cap is not changed
        {{{512, 512}}, 2147483647, {{512, 512}}},
        {{{1000, 10}}, 1, {{1, 1}}},                       // a side that rounds to 0 still renders a pixel
        {{{32000, 1}}, 100, {{100, 1}}},
        {{{3, 3}}, 0, {{1, 1}}},
    };
    for (const cap_case& c : cases) {
        const sml::int2 capped = capped_resolution(c.size, c.cap);
        EXPECT_EQ(capped[0], c.capped[0]) << c.size[0] << "x" << c.size[1] << " under " << c.cap;
        EXPECT_EQ(capped[1], c.capped[1]) << c.size[0] << "x" << c.size[1] << " under " << c.cap;
        EXPECT_LE(static_cast<std::int64_t>(capped[0]) * capped[1], std::max(c.cap, 1));
    }
}

TEST(RenderProgress, CallbackIdsAreTheSmallestFreeAndRemovalsOfUnknownIdsChangeNothing)
{
    public_entry_t entry;
    const auto renderer = query<api::i_renderer_t>(entry.make(api::clsids::IntegratorRenderer));
    const auto callback = [](const api::i_renderer_t::stats_t&) {};
    EXPECT_EQ(renderer->add_progress_callback(callback), 0);
    EXPECT_EQ(renderer->add_progress_callback(callback), 1);
    EXPECT_EQ(renderer->add_progress_callback(callback), 2);
    renderer->remove_progress_callback(1);
    renderer->remove_progress_callback(-1);
    renderer->remove_progress_callback(7);
    EXPECT_EQ(renderer->add_progress_callback(callback), 1);
    EXPECT_EQ(renderer->add_progress_callback(callback), 3);
}

TEST(IntegratorRendererNode, ClassInfoAndInterfaces)
{
    public_entry_t entry;
    const iface::any_map& info = node_classes().at(api::clsids::IntegratorRenderer).class_info();
    EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), "IntegratorRenderer");
    EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), "Integrator Renderer");
    const auto& supported = iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces");
    EXPECT_EQ(supported.size(), 7u);
    EXPECT_EQ(supported.count(iids::i_renderer_t), 1u);

    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    iptr<iface::i_unknown_t> answer;
    for (const iface::guid_t& iid : {api::i_renderer_t::iid, api::i_output_list_t::iid, iids::i_renderer_t,
                                     api::i_framebuffer_debug_info_t::iid, iface::i_serializable_t::iid})
        EXPECT_TRUE(renderer->query_interface(iid, answer.slot()));
    // the film answers the debug interface; the renderer never hands out the film itself
    EXPECT_TRUE(renderer->query_interface(api::i_framebuffer_debug_info_t::iid, answer.slot()));
    EXPECT_TRUE(query<i_film_t>(answer));
    EXPECT_FALSE(renderer->query_interface(iids::i_film_t, answer.slot()));
    EXPECT_TRUE(query<api::i_renderer_t>(renderer)->is_paused());
}

TEST(IntegratorRendererNode, FirstUpdateConnectsTheDefaultSources)
{
    public_entry_t entry;
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    renderer->update(nullptr, false);
    struct default_case {
        const char* plug;
        const char* class_name;
    };
    const default_case cases[] = {
        {"scene", "Scene"},
        {"camera", "PinholeCamera"},
        {"resolution", "Int2"},
        {"integrator", "BidirectionalIntegrator"},
        {"sampler", "LowDiscrepancySampler"},
        {"filter", "MitchellFilter"},
        {"background opacity", "Float"},
        {"render mode", "Int"},
        {"num threads", "Int"},
    };
    for (const default_case& c : cases) {
        const auto source = source_of(renderer, c.plug);
        ASSERT_TRUE(source) << c.plug;
        EXPECT_EQ(class_name_of(source), c.class_name) << c.plug;
    }
    EXPECT_FALSE(source_of(renderer, "background image"));
    EXPECT_FALSE(source_of(renderer, "outputs"));
    EXPECT_EQ(query<i_int2_t>(source_of(renderer, "resolution"))->value()[0], 512);
    EXPECT_EQ(query<i_int_t>(source_of(renderer, "num threads"))->value(), -1);
    const integrator_renderer_imp_t& imp = imp_of(renderer);
    EXPECT_EQ(imp.width(), 512);
    EXPECT_EQ(imp.height(), 512);
    EXPECT_EQ(imp.render_mode(), 0);
    EXPECT_EQ(imp.thread_count(), core().default_thread_count());
    // a Float is a 2D numeric but no integer
    const auto a_float = entry.make_value<api::i_float_t>(api::clsids::Float, 0.5f);
    EXPECT_TRUE(renderer->can_connect(renderer->find_plug("background opacity"), a_float));
    EXPECT_FALSE(renderer->can_connect(renderer->find_plug("num threads"), a_float));
}

TEST(IntegratorRendererNode, PlugValuesAreClampedNeverRefused)
{
    public_entry_t entry;
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    const std::int32_t d = core().default_thread_count();
    // a resolution that is held says so in the core log
    testing::core_log_capture_t log;
    struct int2_case {
        sml::int2 resolution;
        sml::int2 size;
        const char* logged;
    };
    const int min = std::numeric_limits<std::int32_t>::min();
    const int2_case resolutions[] = {
        {{{0, 50000}}, {{1, 32000}}, "the resolution 0 x 50000 is held to 1 x 32000 (each side 1 to 32000)"},
        {{{-5, 40000}}, {{1, 32000}}, "the resolution -5 x 40000 is held to 1 x 32000 (each side 1 to 32000)"},
        {{{0, 0}}, {{1, 1}}, "the resolution 0 x 0 is held to 1 x 1 (each side 1 to 32000)"},
        {{{min, 7}}, {{1, 7}}, "the resolution -2147483648 x 7 is held to 1 x 7 (each side 1 to 32000)"},
        {{{640, 480}}, {{640, 480}}, nullptr},
        {{{1, 32000}}, {{1, 32000}}, nullptr},
    };
    for (const int2_case& c : resolutions) {
        attach(renderer, "resolution", entry.make_value<api::i_int2_t>(api::clsids::Int2, c.resolution));
        renderer->update(nullptr, false);
        EXPECT_EQ(imp_of(renderer).width(), c.size[0]);
        EXPECT_EQ(imp_of(renderer).height(), c.size[1]);
        const std::vector<std::string> lines = log.take();
        if (c.logged)
            EXPECT_THAT(lines, ElementsAre(std::string("IntegratorRenderer: ") + c.logged));
        else
            EXPECT_THAT(lines, IsEmpty()) << c.resolution[0] << " x " << c.resolution[1];
    }
    struct int_case {
        const char* plug;
        std::int32_t value;
        std::int32_t read;
    };
    const int_case cases[] = {
        {"render mode", 7, 5}, {"render mode", -3, 0}, {"render mode", 2, 2},
        {"num threads", -1, d}, {"num threads", 0, d}, {"num threads", 64 * d, d},
        {"num threads", 1, d > 1 ? 1 : d},
    };
    for (const int_case& c : cases) {
        attach(renderer, c.plug, entry.make_value<api::i_int_t>(api::clsids::Int, c.value));
        renderer->update(nullptr, false);
        const integrator_renderer_imp_t& imp = imp_of(renderer);
        EXPECT_EQ(std::string(c.plug) == "render mode" ? imp.render_mode() : imp.thread_count(), c.read)
            << c.plug << " " << c.value;
    }
}

TEST(RenderControl, APassTracesOnNoMoreThreadsThanTheRendererIsGiven)
{
    // A host beside other work gives its renderer a few threads; the rest of the machine stays its own. Each
    // task of a pass traces with a pool of its own, whose first record takes its first block: the pools of
    // tasks past the thread count are made for a renderer given more and take nothing.
    public_entry_t started; // the core counts the machine's threads once it starts
    const std::int32_t d = core().default_thread_count();
    for (const std::int32_t threads : {1, 2, d > 3 ? d / 2 : 1, -1}) {
        const std::size_t given = static_cast<std::size_t>(threads > 0 && threads < d ? threads : d);
        SCOPED_TRACE("num threads " + std::to_string(threads) + " of " + std::to_string(d));
        public_entry_t entry;
        entry.root->begin_edit();
        small_scene_t scene(entry, sml::int2{{256, 192}});
        attach(scene.renderer, "num threads", entry.make_value<api::i_int_t>(api::clsids::Int, threads));
        entry.root->end_edit();
        const auto renderer = query<api::i_renderer_t>(scene.renderer);
        progress_recorder_t progress(renderer);
        renderer->resume();
        ASSERT_TRUE(progress.wait_for(6));
        renderer->pause();
        const std::vector<std::shared_ptr<memory_pool_t>>& pools = imp_of(scene.renderer).memory_pools();
        ASSERT_GE(pools.size(), given);
        std::size_t used = 0;
        for (std::size_t task = 0; task < pools.size(); ++task)
            if (pools[task]->block_count() > 0) {
                ++used;
                EXPECT_LT(task, given) << "task " << task << " traced";
            }
        EXPECT_GE(used, 1u) << "no task traced";
    }
}

TEST(IntegratorRendererNode, PlugChangesRestartAndRebuildAsTheyShould)
{
    public_entry_t entry;
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    renderer->update(nullptr, false);
    const integrator_renderer_imp_t& imp = imp_of(renderer);
    ASSERT_FALSE(imp.rebuild_pending());
    struct change_case {
        const char* plug;
        iptr<api::i_node1_t> source;
        bool rebuilds;
    };
    const change_case cases[] = {
        {"resolution", entry.make_value<api::i_int2_t>(api::clsids::Int2, sml::int2{{64, 32}}), true},
        {"integrator", entry.make(api::clsids::PathTraceIntegrator), true},
        {"filter", entry.make(clsids::MitchellFilter), true},
        {"camera", entry.make(api::clsids::PinholeCamera), false},
        {"render mode", entry.make_value<api::i_int_t>(api::clsids::Int, 1), false},
        {"num threads", entry.make_value<api::i_int_t>(api::clsids::Int, 2), false},
    };
    for (const change_case& c : cases) {
        const auto before = query<api::i_output_list_t>(renderer)->get_outputs();
        attach(renderer, c.plug, c.source);
        EXPECT_EQ(imp.rebuild_pending(), c.rebuilds) << c.plug;
        renderer->update(nullptr, false);
        const auto after = query<api::i_output_list_t>(renderer)->get_outputs();
        EXPECT_EQ(before.at("beauty(rgba)") != after.at("beauty(rgba)"), c.rebuilds) << c.plug;
    }
}

TEST(RenderSetUp, DefaultOutputsOverTheLastTwoSlots)
{
    public_entry_t entry;
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    renderer->update(nullptr, false);
    const integrator_renderer_imp_t& imp = imp_of(renderer);
    EXPECT_EQ(imp.rule_sets(), (std::vector<lpe_rule_set_t>{{"C<.>*L"}, {"C<Ts>*B"}}));
    EXPECT_EQ(imp.beauty_color_slot(), 0);
    EXPECT_EQ(imp.beauty_alpha_slot(), 1);
    const auto outputs = query<api::i_output_list_t>(renderer)->get_outputs();
    struct output_case {
        const char* name;
        std::int32_t layout, slot;
        bool invert;
        std::int32_t alpha_slot;
        bool alpha_invert;
    };
    const output_case cases[] = {
        {"beauty(rgba)", api::layout_rgba, 0, false, 1, true},
        {"beauty(rgb)", api::layout_rgb, 0, false, -1, false},
        {"beauty(alpha)", api::layout_rgb, 1, true, -1, false},
    };
    EXPECT_EQ(outputs.size(), 3u);
    for (const output_case& c : cases) {
        ASSERT_EQ(outputs.count(c.name), 1u) << c.name;
        auto* image = static_cast<renderer_output_image_t*>(query<api::i_output_image_t>(outputs.at(c.name)).get());
        EXPECT_EQ(image->get_pixel_layout(), c.layout) << c.name;
        EXPECT_EQ(image->slot(), c.slot) << c.name;
        EXPECT_EQ(image->invert(), c.invert) << c.name;
        EXPECT_EQ(image->alpha_slot(), c.alpha_slot) << c.name;
        EXPECT_EQ(image->alpha_invert(), c.alpha_invert) << c.name;
        EXPECT_EQ(image->get_size()[0], 512) << c.name;
    }
}

TEST(RenderSetUp, SetMaxPixelsAppliesTheCapBeforeItReturns)
{
    public_entry_t entry;
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    attach(renderer, "resolution", entry.make_value<api::i_int2_t>(api::clsids::Int2, sml::int2{{1920, 1080}}));
    renderer->update(nullptr, false);
    query<api::i_renderer_t>(renderer)->set_max_pixels(1000000);
    EXPECT_EQ(imp_of(renderer).width(), 1332);
    EXPECT_EQ(imp_of(renderer).height(), 748);
    EXPECT_EQ(imp_of(renderer).film()->resolution()[0], 1332);
    EXPECT_EQ(imp_of(renderer).pass_index(), 0);
    // inside an edit the cap waits for the edit's end
    entry.root->begin_edit();
    query<api::i_renderer_t>(renderer)->set_max_pixels(1000);
    EXPECT_EQ(imp_of(renderer).width(), 1332);
    entry.root->end_edit();
    EXPECT_LE(imp_of(renderer).width() * imp_of(renderer).height(), 1000);

    // a cap below one pixel renders one pixel and says so
    testing::core_log_capture_t log;
    struct cap_case {
        std::int32_t cap;
        const char* logged;
    };
    for (const cap_case& c : {cap_case{0, "IntegratorRenderer: a pixel cap of 0 is held to 1 pixel"},
                              cap_case{-1, "IntegratorRenderer: a pixel cap of -1 is held to 1 pixel"},
                              cap_case{1, nullptr}}) {
        query<api::i_renderer_t>(renderer)->set_max_pixels(c.cap);
        EXPECT_EQ(imp_of(renderer).width(), 1) << c.cap;
        EXPECT_EQ(imp_of(renderer).height(), 1) << c.cap;
        const std::vector<std::string> lines = log.take();
        if (c.logged)
            EXPECT_THAT(lines, ElementsAre(c.logged));
        else
            EXPECT_THAT(lines, IsEmpty()) << c.cap;
    }
}

// --- end to end ---

bool all_finite(const std::vector<float>& pixels)
{
    return std::all_of(pixels.begin(), pixels.end(), [](float v) { return std::isfinite(v); });
}

// A host holds an output and its update callback across caps, as the render view does: it binds again from the
// renderer node's observer, which runs at the end of each set-up, only when the list holds another output of
// the name. A cap that leaves the image's size as it is keeps the outputs, so their callbacks go on; one that
// changes the size makes new outputs, which the host's binding again reaches.
TEST(RenderSetUp, ACapThatChangesNoSizeKeepsTheOutputsAndTheirUpdateCallbacks)
{
    struct cap_case {
        const char* label;
        std::int32_t cap;
        int calls;
        bool replaced;
        sml::int2 size;
    };
    const cap_case cases[] = {
        {"a cap above the image's pixels", 32 * 24 * 4, 1, false, {{32, 24}}},
        {"a cap of exactly the image's pixels", 32 * 24, 1, false, {{32, 24}}},
        {"the same cap twice", 32 * 24 * 2, 2, false, {{32, 24}}},
        // sqrt(192 / 0.75) = 16, so 16 x 12
        {"a cap of a quarter of the image", 32 * 24 / 4, 1, true, {{16, 12}}},
    };
    for (const cap_case& c : cases) {
        SCOPED_TRACE(c.label);
        public_entry_t entry;
        rendering_small_scene_t rendering(entry);
        ASSERT_TRUE(rendering.started);
        const small_scene_t& scene = rendering.scene;
        const auto& renderer = rendering.renderer;
        progress_recorder_t& progress = rendering.progress;

        // what the host holds, changed by its binding and read by the test
        struct binding_t {
            std::mutex lock;
            iptr<api::i_output_t> output;
            std::int32_t id = -1;
            int bound_again = 0;
        } binding;
        std::atomic<int> deliveries{0};
        const auto deliver = [&](api::i_output_t::UpdateType, const boost::posix_time::ptime&) { deliveries.fetch_add(1); };
        const auto bind = [&] {
            const iptr<api::i_output_t> listed = query<api::i_output_list_t>(scene.renderer)->get_outputs().at("beauty(rgba)");
            const std::lock_guard<std::mutex> hold(binding.lock);
            if (listed == binding.output)
                return;
            if (binding.output) {
                binding.output->remove_update_callback(binding.id);
                ++binding.bound_again;
            }
            binding.output = listed;
            binding.id = listed->add_update_callback(deliver);
        };
        bind();
        // and a callback on the first output that is never bound again
        const iptr<api::i_output_t> first = binding.output;
        std::atomic<int> kept_deliveries{0};
        const std::int32_t kept = first->add_update_callback(
            [&](api::i_output_t::UpdateType, const boost::posix_time::ptime&) { kept_deliveries.fetch_add(1); });
        struct unbind_t {
            binding_t& binding;
            const iptr<api::i_output_t>& first;
            std::int32_t kept;
            ~unbind_t()
            {
                first->remove_update_callback(kept);
                const std::lock_guard<std::mutex> hold(binding.lock);
                binding.output->remove_update_callback(binding.id);
            }
        } unbind{binding, first, kept};
        const scoped_observer_t rebinding(scene.renderer, bind);

        for (int call = 0; call < c.calls; ++call)
            renderer->set_max_pixels(c.cap);
        const int before = deliveries.load(), kept_before = kept_deliveries.load();
        ASSERT_TRUE(progress.wait_for(progress.count() + 3));
        EXPECT_GE(deliveries.load(), before + 2) << "the host's update callback is no longer called after the cap";
        if (c.replaced)
            EXPECT_EQ(kept_deliveries.load(), kept_before) << "an output that the cap replaced is still called";
        else
            EXPECT_GE(kept_deliveries.load(), kept_before + 2)
                << "the update callback of the output held before the cap is no longer called";
        {
            const std::lock_guard<std::mutex> hold(binding.lock);
            EXPECT_EQ(binding.output != first, c.replaced)
                << (c.replaced ? "the outputs of the old size were kept" : "the cap made new outputs");
            EXPECT_EQ(binding.bound_again, c.replaced ? 1 : 0);
        }
        sml::int2 size{};
        read_output(scene.renderer, "beauty(rgba)", size);
        EXPECT_EQ(size[0], c.size[0]);
        EXPECT_EQ(size[1], c.size[1]);
        EXPECT_EQ(imp_of(scene.renderer).film()->resolution()[0], c.size[0]);
    }
}

TEST(IntegratorRendererEndToEnd, RendersPausesResumesIsEditedAndStops)
{
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry);
    entry.root->end_edit();
    const auto renderer = query<api::i_renderer_t>(scene.renderer);
    ASSERT_TRUE(renderer->is_paused());
    progress_recorder_t progress(renderer);

    renderer->resume();
    EXPECT_FALSE(renderer->is_paused());
    ASSERT_TRUE(progress.wait_for(3));
    renderer->pause();
    EXPECT_TRUE(renderer->is_paused());
    const std::size_t announced = progress.count();

    const auto passes = progress.passes();
    EXPECT_EQ(passes[0].total_samples, passes[0].last_pass_samples);
    for (std::size_t i = 1; i < passes.size(); ++i)
        EXPECT_EQ(passes[i].total_samples, passes[i - 1].total_samples + passes[i].last_pass_samples);
    EXPECT_GT(passes.back().total_rays, 0);

    sml::int2 size{};
    const std::vector<float> pixels = read_output(scene.renderer, "beauty(rgba)", size);
    ASSERT_EQ(size[0], 32);
    ASSERT_EQ(size[1], 24);
    EXPECT_TRUE(all_finite(pixels));
    // the ball's middle faces the lamp and the camera; a corner shows the black background with alpha 0
    const auto at = [&](int x, int y, int c) { return pixels[static_cast<std::size_t>((y * size[0] + x) * 4 + c)]; };
    const float lit = at(16, 9, 0) + at(16, 9, 1) + at(16, 9, 2);
    EXPECT_GT(lit, 0.0f);
    EXPECT_NEAR(at(16, 9, 3), 1.0f, 1e-3f);
    EXPECT_NEAR(at(0, 23, 0), 0.0f, 1e-6f);
    EXPECT_EQ(at(0, 23, 3), 0.0f);

    // an edit while rendering restarts the passes: the first pass after it starts the totals afresh
    renderer->resume();
    ASSERT_TRUE(progress.wait_for(announced + 1));
    // counted before the edit: the first pass after it may be announced before this thread looks again
    const std::size_t before_edit_passes = progress.count();
    entry.root->begin_edit();
    query<api::i_float_t>(scene.lamp_power)->set_value(0.0f);
    entry.root->end_edit();
    ASSERT_TRUE(progress.wait_for(before_edit_passes + 2));
    renderer->pause();
    const auto after = progress.passes();
    bool restarted = false;
    for (std::size_t i = before_edit_passes; i < after.size(); ++i)
        restarted = restarted || after[i].total_samples == after[i].last_pass_samples;
    EXPECT_TRUE(restarted);
    const std::vector<float> dark = read_output(scene.renderer, "beauty(rgba)", size);
    EXPECT_TRUE(all_finite(dark));
    EXPECT_NEAR(dark[static_cast<std::size_t>((9 * size[0] + 16) * 4)], 0.0f, 1e-6f);

    // stopped for good: resuming changes nothing, and the renderer reads as paused
    entry.root->stop_engines();
    renderer->resume();
    EXPECT_TRUE(renderer->is_paused());
    EXPECT_EQ(imp_of(scene.renderer).state(), 2);
}

TEST(IntegratorRendererEndToEnd, RendererMadeInsideNestedEditsStartsWhenTheyEnd)
{
    public_entry_t entry;
    entry.root->begin_edit();
    entry.root->begin_edit();
    small_scene_t scene(entry, sml::int2{{8, 8}});
    const auto renderer = query<api::i_renderer_t>(scene.renderer);
    progress_recorder_t progress(renderer);
    renderer->resume(); // state running, held back by the edits
    entry.root->end_edit();
    entry.root->end_edit();
    EXPECT_TRUE(progress.wait_for(1));
    renderer->pause();
}

// Alpha is the coverage of what the camera sees: a sample that meets only the sky adds none of it and one
// that meets the closed ball all of it, exactly, whatever wavelengths the sample drew, under every integrator
// and sampler and in the Direct Lighting render mode, whose sky is black. The ball (radius 1, seen from 5
// away under the sun and sky) fills a circle of 7.8 pixels' radius in the middle of a square image; the
// pixels that the default filter's footprint keeps clear of its rim are all sky or all ball. A medium
// elsewhere in the scene (a null-scattering sphere filled with fog, behind the camera) leaves the camera in
// the scene's vacuum, which is no medium: the sky stays uncovered.
// An integrator under a render mode, for the cases that hold for every one.
struct integrator_in_mode_t {
    const char* label;
    iface::guid_t integrator;
    std::int32_t render_mode;
};

// Every integrator under the Standard render mode, then the modes of `more`.
std::vector<integrator_in_mode_t> every_integrator_and(std::initializer_list<integrator_in_mode_t> more)
{
    std::vector<integrator_in_mode_t> cases = {
        {"path tracer", api::clsids::PathTraceIntegrator, render_standard},
        {"bidirectional", clsids::BidirectionalIntegrator, render_standard},
        {"older path tracer", clsids::PathTraceIntegrator1_Deprecated, render_standard},
        {"older bidirectional", clsids::BidirectionalIntegrator_Deprecated, render_standard},
        {"direct lighting", clsids::DirectLightingIntegrator, render_standard},
        {"occlusion", clsids::OcclusionIntegrator, render_standard},
    };
    cases.insert(cases.end(), more);
    return cases;
}

// The size of an object as its factory made it: that of the kind among `Kinds` it is, 0 for none.
template <class... Kinds, class Base>
std::size_t size_as_made(const Base* object)
{
    std::size_t size = 0;
    ((size = size != 0 ? size : dynamic_cast<const Kinds*>(object) ? sizeof(Kinds) : 0), ...);
    return size;
}

template <class Subpaths>
void add_subpaths(std::vector<testing::line_block_t>& blocks, const i_integrator_instance_t* instance)
{
    if (const auto* paths = dynamic_cast<const Subpaths*>(instance))
        for (const subpath_t* path : {&paths->eye_path(), &paths->light_path()}) {
            testing::add_elements(blocks, "a subpath's vertices", path->vertices);
            testing::add_elements(blocks, "a subpath's events", path->events);
            testing::add_elements(blocks, "a subpath's labels", path->labels);
        }
}

// What a pass's task draws from, for each integrator with each sampler and the direct lighting mode with
// the first (the direct shader draws from a sampler of its own), the small scene set up: `body` gets the
// renderer, the sampler and integrator factories of the mode and its tasks' pools.
template <class Body>
void for_each_pass_task_source(const Body& body)
{
    const struct {
        const char* label;
        iface::guid_t clsid;
    } samplers[] = {
        {"low-discrepancy", clsids::LowDiscrepancySampler},
        {"multi-jittered", clsids::MultiJitteredSampler},
        {"Metropolis", clsids::MetropolisSampler},
    };
    for (const auto& integrator :
         every_integrator_and({{"Direct Lighting mode", api::clsids::PathTraceIntegrator, render_direct_lighting}}))
        for (const auto& sampler : samplers) {
            const bool direct = integrator.render_mode == render_direct_lighting;
            if (direct && &sampler != samplers)
                continue;
            SCOPED_TRACE(std::string(integrator.label) + ", " + sampler.label + " sampler");
            public_entry_t entry;
            small_scene_t scene(entry);
            attach(scene.renderer, "integrator", entry.make(integrator.integrator));
            attach(scene.renderer, "sampler", entry.make(sampler.clsid));
            scene.renderer->update(nullptr, false);
            const integrator_renderer_imp_t& imp = imp_of(scene.renderer);
            ASSERT_TRUE(imp.set_up_done());
            const std::vector<std::shared_ptr<memory_pool_t>>& pools =
                direct ? imp.direct_shader()->memory_pools() : imp.memory_pools();
            ASSERT_FALSE(pools.empty());
            body(imp, direct ? *imp.direct_shader()->sampler_factory() : *imp.sampler_factory(),
                 direct ? *imp.direct_shader()->integrator_factory() : *imp.integrator_factory(), pools);
        }
}

TEST(RenderSetUp, WhatAPassWorkerWritesLiesOnCacheLinesOfItsOwn)
{
    // What one task of a pass takes and writes sample after sample. Beside another thread's record or the
    // scene's face groups on one cache line, each of its writes makes the other threads' next read miss.
    for_each_pass_task_source([](const integrator_renderer_imp_t& imp, i_sampler_factory_t& sampler_factory,
                                 i_integrator_factory_t& integrator_factory,
                                 const std::vector<std::shared_ptr<memory_pool_t>>& pools) {
        // as the render thread begins a pass and a task takes its share
        sampler_factory.clear_requests();
        integrator_factory.request_sample_arrays();
        sampler_factory.prepare_pass(0, 0.05f);
        integrator_factory.begin_pass(0);
        worker_instances_t held(sampler_factory, *imp.camera_factory(), integrator_factory);
        held.take();
        memory_pool_t& pool = *pools[0];
        pool.reset();
        render_context_t context(0, imp.scene(), nullptr, &pool, held.camera, held.sampler);

        std::vector<testing::line_block_t> blocks;
        for (std::size_t i = 0; i < pools.size(); ++i)
            blocks.push_back({"the memory pool of task " + std::to_string(i), pools[i].get(), sizeof(memory_pool_t)});
        blocks.push_back({"the sampler", held.sampler,
                          size_as_made<low_discrepancy_sampler_t, multi_jittered_sampler_t, metropolis_sampler_t>(
                              held.sampler)});
        testing::add_elements(blocks, "the sample's arrays", held.sampler->sample.arrays_1d);
        testing::add_elements(blocks, "the sample's arrays of pairs", held.sampler->sample.arrays_2d);
        if (const auto* low_discrepancy = dynamic_cast<const low_discrepancy_sampler_t*>(held.sampler))
            testing::add_elements(blocks, "the tile's order", low_discrepancy->order());
        if (const auto* metropolis = dynamic_cast<const metropolis_sampler_t*>(held.sampler)) {
            const metropolis_chain_t& chain = metropolis->chain();
            for (const pixel_sample_t* state : {chain.current.get(), chain.proposal.get()}) {
                blocks.push_back({"a state of the chain", state, sizeof(pixel_sample_t)});
                testing::add_elements(blocks, "a state's values", state->values_1d);
                testing::add_elements(blocks, "a state's pairs", state->values_2d);
            }
            testing::add_elements(blocks, "the chain's offsets", chain.offsets);
        }
        blocks.push_back({"the camera instance", held.camera, size_as_made<pinhole_camera_instance_t>(held.camera)});
        blocks.push_back({"the integrator instance", held.integrator,
                          size_as_made<path_trace_integrator_instance_t, bidirectional_integrator_instance_t,
                                       path_trace_integrator_deprecated_instance_t,
                                       bidirectional_integrator1_instance_t, direct_integrator_instance_t,
                                       occlusion_integrator_instance_t>(held.integrator)});
        add_subpaths<bidirectional_integrator_instance_t>(blocks, held.integrator);
        add_subpaths<bidirectional_integrator1_instance_t>(blocks, held.integrator);
        testing::add_elements(blocks, "the path's medium stack", context.medium_stack.entries);
        // the first piece of a fresh pool starts its first block
        blocks.push_back({"the pool's first block", pool.allocate(1), 65536});
        for (const testing::line_block_t& block : blocks)
            ASSERT_NE(block.bytes, 0u) << block.what << " is of a kind this test does not know";
        testing::expect_own_lines(blocks);
    });
}

// The counters and locks that every task of a pass writes lie on lines of their own inside their objects, for
// every sampler: beside a field that every sample reads, each task's write makes the others' next read miss.
TEST(RenderSetUp, TheCountersAndLocksThatEveryTaskWritesLieOnLinesOfTheirOwn)
{
    const struct {
        const char* label;
        iface::guid_t clsid;
        // its tile index, and what the kind adds: the stream pool, the lent samplers' lock, the chains' lock
        std::size_t factory_places;
    } samplers[] = {
        {"low-discrepancy", clsids::LowDiscrepancySampler, 3},
        {"multi-jittered", clsids::MultiJitteredSampler, 2},
        {"Metropolis", clsids::MetropolisSampler, 2},
    };
    for (const auto& sampler : samplers) {
        SCOPED_TRACE(std::string(sampler.label) + " sampler");
        public_entry_t entry;
        small_scene_t scene(entry);
        attach(scene.renderer, "sampler", entry.make(sampler.clsid));
        scene.renderer->update(nullptr, false);
        const integrator_renderer_imp_t& imp = imp_of(scene.renderer);
        ASSERT_TRUE(imp.set_up_done());
        std::vector<member_place_t> places = imp.own_line_members();
        const auto add = [&](const std::vector<member_place_t>& more) { places.insert(places.end(), more.begin(), more.end()); };
        add(imp.quick_shader()->own_line_members());
        add(imp.direct_shader()->own_line_members());
        const auto* film = dynamic_cast<const image_film_imp_t*>(imp.film().get());
        const auto* scene_imp = dynamic_cast<const scene_imp_t*>(imp.scene());
        const auto* factory = dynamic_cast<const sampler_factory_base_t*>(imp.sampler_factory());
        const auto* direct_factory = dynamic_cast<const sampler_factory_base_t*>(imp.direct_shader()->sampler_factory());
        ASSERT_TRUE(film && scene_imp && factory && direct_factory);
        add(film->own_line_members());
        add(scene_imp->own_line_members());
        add(factory->own_line_members());
        add(direct_factory->own_line_members());
        EXPECT_EQ(factory->own_line_members().size(), sampler.factory_places);
        places.push_back(place_of("the default shading record", detail::default_shading_record));
        testing::expect_members_on_own_lines(places);
    }
}

TEST(RenderSetUp, ALaterPassesWorkerTakesItsBlocksFromItsThreadNotTheHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every block goes back to the heap";
#endif
    // Every task of every pass makes its sampler, camera and integrator instances and its context, traces,
    // and drops them all. Asked of the heap, each of those blocks takes its arena's lock: with one arena
    // for all threads, every worker queues on that lock at each pass's start and end. A later pass's task
    // on the same thread finds them among the blocks the earlier ones gave back.
    for_each_pass_task_source([](const integrator_renderer_imp_t& imp, i_sampler_factory_t& sampler_factory,
                                 i_integrator_factory_t& integrator_factory,
                                 const std::vector<std::shared_ptr<memory_pool_t>>& pools) {
        // The aligned blocks that one task of pass `pass` asked the heap for, on this thread: what it
        // takes, what it makes tracing a tile's first samples, and what it drops. The render thread
        // prepares the pass, on a thread of its own here as it is in a render.
        const auto heap_calls_of_a_task = [&](std::int32_t pass) {
            std::thread([&] {
                sampler_factory.clear_requests();
                integrator_factory.request_sample_arrays();
                sampler_factory.prepare_pass(pass, 0.05f);
                integrator_factory.begin_pass(pass);
            }).join();
            const std::int64_t before = testing::aligned_heap_calls_on_this_thread();
            {
                worker_instances_t held(sampler_factory, *imp.camera_factory(), integrator_factory);
                held.take();
                memory_pool_t& pool = *pools[0];
                pool.reset();
                render_context_t context(0, imp.scene(), nullptr, &pool, held.camera, held.sampler);
                float position[2];
                int traced = 0;
                if (held.sampler->next_tile())
                    while (traced < 64 && held.sampler->next_sample(position)) {
                        context.lane_weight = spectral_value_t(1.0f);
                        context.pixel_sample = &held.sampler->sample;
                        film_sample_list_t samples;
                        held.integrator->trace_sample(samples, context);
                        pool.reset();
                        ++traced;
                    }
                EXPECT_GT(traced, 0) << "pass " << pass << " traced nothing";
            }
            return testing::aligned_heap_calls_on_this_thread() - before;
        };
        // a render worker's thread, whose blocks given back are all its own tasks'
        std::thread([&] {
            const std::int64_t first = heap_calls_of_a_task(1);
            EXPECT_GT(first, 0) << "the first pass made its blocks elsewhere: this test sees nothing";
            // the second may still ask for a block or two that the first did not make (its tile's
            // samples need other scratch), none after that
            heap_calls_of_a_task(2);
            EXPECT_EQ(heap_calls_of_a_task(3), 0) << "of " << first << " blocks of the first pass";
        }).join();
    });
}

TEST(IntegratorRendererEndToEnd, AlphaIsExactlyNoneOverTheSkyAndAllOverTheBall)
{
    // the direct shader draws from a sampler of its own
    const std::vector<integrator_in_mode_t> integrators =
        every_integrator_and({{"Direct Lighting mode", api::clsids::PathTraceIntegrator, render_direct_lighting}});
    const struct {
        const char* label;
        iface::guid_t clsid;
    } samplers[] = {
        {"low-discrepancy", clsids::LowDiscrepancySampler},
        {"multi-jittered", clsids::MultiJitteredSampler},
        {"Metropolis", clsids::MetropolisSampler},
    };
    constexpr int side = 48;
    // the rim's distance from the image's centre in pixels, under the camera's default 64 degrees
    const float rim = std::tan(std::asin(0.2f)) / (2.0f * std::tan(32.0f * 3.14159265f / 180.0f)) * side;
    constexpr float reach = 3.0f; // the default filter's half width and a pixel more
    for (const bool fog : {false, true}) {
        public_entry_t entry;
        entry.root->begin_edit();
        const auto scene = entry.make(api::clsids::Scene);
        attach(scene, "environment", entry.make(api::clsids::SunSkyEnvironment));
        attach(scene, "instances", entry.make(api::clsids::SurfaceInstance));
        if (fog) {
            const auto sphere = entry.make(api::clsids::SurfaceInstance);
            const auto place = entry.make(api::clsids::SRTTransform);
            attach(place, "translation", entry.float3(0.0f, 0.0f, 8.0f));
            attach(sphere, "transform", place);
            const auto material = entry.make(api::clsids::GenericMaterial);
            attach(material, "scattering", entry.make(api::clsids::NullScattering));
            attach(material, "medium", entry.make(clsids::HomogeneousMedium));
            attach_material(sphere, material);
            attach(scene, "instances", sphere);
        }
        const auto camera = pinhole_camera(entry, sml::float3{{0.0f, 0.0f, 5.0f}}, sml::float3{{0.0f, 0.0f, 0.0f}});
        const auto renderer = entry.make(api::clsids::IntegratorRenderer);
        attach(renderer, "scene", scene);
        attach(renderer, "camera", camera);
        attach(renderer, "resolution", entry.make_value<api::i_int2_t>(api::clsids::Int2, sml::int2{{side, side}}));
        entry.root->end_edit();
        for (const auto& c : integrators)
            for (const auto& sampler : samplers) {
                if (c.render_mode == render_direct_lighting && &sampler != samplers)
                    continue;
                SCOPED_TRACE(std::string(c.label) + ", " + sampler.label + " sampler" +
                             (fog ? ", a fog behind the camera" : ""));
                entry.root->begin_edit();
                attach(renderer, "integrator", entry.make(c.integrator));
                attach(renderer, "sampler", entry.make(sampler.clsid));
                attach(renderer, "render mode", entry.make_value<api::i_int_t>(api::clsids::Int, c.render_mode));
                entry.root->end_edit();
                const auto control = query<api::i_renderer_t>(renderer);
                progress_recorder_t progress(control);
                control->resume();
                // every pixel reached by some samples: one that none reached would read as covered
                for (std::size_t n = 1;
                     progress.passes().empty() || progress.passes().back().total_samples < 16u * side * side; ++n)
                    ASSERT_TRUE(progress.wait_for(n));
                control->pause();
                sml::int2 size{};
                const std::vector<float> pixels = read_output(renderer, "beauty(rgba)", size);
                ASSERT_EQ(size[0], side);
                int sky = 0, sky_zero = 0, ball = 0, ball_one = 0;
                float sky_largest = 0.0f, ball_least = 1.0f;
                double sky_sum = 0.0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        const float a = pixels[static_cast<std::size_t>((y * side + x) * 4 + 3)];
                        const float d = std::hypot(x + 0.5f - 0.5f * side, y + 0.5f - 0.5f * side);
                        if (d > rim + reach) {
                            ++sky;
                            sky_zero += a == 0.0f;
                            sky_largest = std::max(sky_largest, a);
                            sky_sum += a;
                        } else if (d < rim - reach) {
                            ++ball;
                            ball_one += a == 1.0f;
                            ball_least = std::min(ball_least, a);
                        }
                    }
                ASSERT_GT(sky, side * side / 2);
                ASSERT_GT(ball, 50);
                EXPECT_EQ(sky_zero, sky) << "over the sky alpha reaches " << sky_largest << ", mean " << sky_sum / sky
                                         << "; " << sky_zero << " of " << sky << " pixels read 0";
                EXPECT_EQ(ball_one, ball) << "over the ball alpha falls to " << ball_least;
            }
    }
}

// Over an object's silhouette the coverage falls off with the colour, as the film filters both: a pixel that
// the object's samples reach has colour and coverage both, and the pixels along its edges hold a coverage
// between 0 and 1, in every render mode and under every integrator. The object is a cube of side 2 turned to
// show three faces (and so edges inside its outline for the wireframe), some 25 pixels across in a 48-pixel
// square, lit from behind the camera by the small scene's lamp, over the black background.
TEST(IntegratorRendererEndToEnd, CoverageFallsOffWithTheColourOverTheSilhouette)
{
    const std::vector<integrator_in_mode_t> modes = every_integrator_and({
        {"Shaded mode", api::clsids::PathTraceIntegrator, render_shaded},
        {"Wireframe mode", api::clsids::PathTraceIntegrator, render_wireframe},
        {"Wireframe on Shaded mode", api::clsids::PathTraceIntegrator, render_wireframe_on_shaded},
        {"Ambient Occlusion mode", api::clsids::PathTraceIntegrator, render_ambient_occlusion},
        {"Direct Lighting mode", api::clsids::PathTraceIntegrator, render_direct_lighting},
    });
    constexpr int side = 48;
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry, sml::int2{{side, side}});
    const auto cube = entry.make(api::clsids::Box);
    for (const char* extent : {"width", "height", "depth"})
        attach(cube, extent, entry.make_value<api::i_float_t>(api::clsids::Float, 2.0f));
    attach(scene.ball, "geometry", cube);
    const auto turn = entry.make(api::clsids::SRTTransform);
    attach(turn, "rotation", entry.float3(30.0f, 45.0f, 0.0f));
    attach(scene.ball, "transform", turn);
    attach(scene.lamp_place, "translation", entry.float3(1.0f, 1.0f, 8.0f));
    entry.root->end_edit();
    for (const auto& c : modes) {
        SCOPED_TRACE(c.label);
        entry.root->begin_edit();
        attach(scene.renderer, "integrator", entry.make(c.integrator));
        attach(scene.renderer, "render mode", entry.make_value<api::i_int_t>(api::clsids::Int, c.render_mode));
        entry.root->end_edit();
        const auto control = query<api::i_renderer_t>(scene.renderer);
        progress_recorder_t progress(control);
        control->resume();
        // The bidirectional integrator's light paths reach the film at places of their own, and beside a
        // corner of the outline, where the camera samples' filtered coverage nets out at 0 or less, they
        // leave a trace of colour that is noise: up to 3.4 % of the mean in one pixel after 16 samples a
        // pixel, 0.37 % after 128.
        const bool light_paths = c.integrator == clsids::BidirectionalIntegrator;
        ASSERT_TRUE(progress.wait_for_samples((light_paths ? 128u : 16u) * side * side));
        control->pause();
        sml::int2 size{};
        const std::vector<float> pixels = read_output(scene.renderer, "beauty(rgba)", size);
        ASSERT_EQ(size[0], side);
        const auto colour = [&](int i) {
            const float* p = &pixels[static_cast<std::size_t>(i) * 4];
            return std::max({p[0], p[1], p[2]});
        };
        const auto coverage = [&](int i) { return pixels[static_cast<std::size_t>(i) * 4 + 3]; };
        double mean_colour = 0.0;
        int coloured = 0;
        for (int i = 0; i < side * side; ++i)
            if (colour(i) > 0.0f) {
                mean_colour += colour(i);
                ++coloured;
            }
        ASSERT_GT(coloured, side) << "the cube shows";
        mean_colour /= coloured;
        int coloured_bare = 0, partial = 0;
        float brightest_bare = 0.0f;
        for (int i = 0; i < side * side; ++i) {
            // a trace of colour may come from the filter's negative lobes alone
            if (coverage(i) == 0.0f && colour(i) > 0.01 * mean_colour) {
                ++coloured_bare;
                brightest_bare = std::max(brightest_bare, colour(i));
            }
            partial += coverage(i) > 0.0f && coverage(i) < 1.0f;
        }
        EXPECT_EQ(coloured_bare, 0) << "pixels with colour (up to " << brightest_bare << ", the mean of the "
                                    << coloured << " coloured pixels " << mean_colour << ") and coverage 0";
        // the outline's pixels at the least, once round
        EXPECT_GE(partial, 2 * side) << "pixels of coverage between 0 and 1";
    }
    entry.root->stop_engines();
}

// The sky seen through a tinted clear glass, from a camera inside a glass ball under the sun and sky: every
// camera ray passes the glass once and meets the background, so "C<Ts>*B" reads the background's white
// through the glass's transmittance in every pixel, for the path tracers, the bidirectional integrator and
// the direct-lighting one (whose sky is black, but covered as the others' is) alike and under every
// sampler. The expected colour is that white through the glass, integrated over the sampled wavelengths;
// the image's mean is compared in X, Y and Z.
TEST(IntegratorRendererEndToEnd, BackgroundThroughTintedGlassReadsTheWhiteThroughTheGlass)
{
    const struct {
        const char* label;
        iface::guid_t clsid;
    } integrators[] = {
        {"path tracer", api::clsids::PathTraceIntegrator},
        {"bidirectional", clsids::BidirectionalIntegrator},
        {"older path tracer", clsids::PathTraceIntegrator1_Deprecated},
        {"direct lighting", clsids::DirectLightingIntegrator},
    };
    // A multi-jittered pass gives each pixel one of 64 patterns at random, so over 64 passes the image's mean
    // spreads by 0.45 % from render to render (one standard deviation, Z, four lanes), and under the Metropolis
    // sampler by 0.3 %. These two render four times as many samples, which halves the spread and leaves the
    // tolerance at six standard deviations or more; the low-discrepancy mean spreads by 0.02 %.
    const struct {
        const char* label;
        iface::guid_t clsid;
        std::uint32_t samples_per_pixel;
    } samplers[] = {
        {"low-discrepancy", clsids::LowDiscrepancySampler, 64},
        {"multi-jittered", clsids::MultiJitteredSampler, 256},
        {"Metropolis", clsids::MetropolisSampler, 256},
    };
    // gamma-encoded, as the spectrum node takes it: a pink glass
    const sml::float3 tint{{1.0f, 0.55f, 0.8f}};
    constexpr float strength = 0.9f;
    constexpr int side = 24;

    // the glass's transmittance is its colour on the reflectance basis
    const std::array<double, 3> expected = testing::white_through([&](float lambda) {
        path_wavelength_set_t set{};
        basis_tables_eval(set, spectral_value_t(lambda));
        return static_cast<double>(
            rgb_to_spectrum(set.reflectance_basis(), strength * std::pow(tint[0], rgb_gamma),
                            strength * std::pow(tint[1], rgb_gamma), strength * std::pow(tint[2], rgb_gamma))[0]);
    });
    color_space_record_t srgb;
    srgb_color_space_init(srgb);

    public_entry_t entry;
    entry.root->begin_edit();
    const auto scene = entry.make(api::clsids::Scene);
    attach(scene, "environment", entry.make(api::clsids::SunSkyEnvironment));
    const auto ball = entry.make(api::clsids::SurfaceInstance);
    const auto glass = entry.make(api::clsids::ObjScattering);
    attach(glass, "opaqueness", entry.make_value<api::i_float_t>(api::clsids::Float, 0.0f));
    const auto colour = entry.make(api::clsids::RGBSpectrum);
    query<api::i_rgb_spectrum_t>(colour)->set_value(strength, tint);
    attach(glass, "transparent color", colour);
    const auto material = entry.make(api::clsids::GenericMaterial);
    attach(material, "scattering", glass);
    attach_material(ball, material);
    attach(scene, "instances", ball);
    const auto camera = pinhole_camera(entry, sml::float3{{0.0f, 0.0f, 0.0f}}, sml::float3{{0.0f, 0.0f, -1.0f}});
    const auto output = entry.make(api::clsids::LPE_RGB32F_Output);
    attach(output, "id", entry.make_value<api::i_string_t>(api::clsids::String, "through"));
    attach(output, "expressions", entry.make_value<api::i_string_t>(api::clsids::String, "C<Ts>*B"));
    const auto renderer = entry.make(api::clsids::IntegratorRenderer);
    attach(renderer, "scene", scene);
    attach(renderer, "camera", camera);
    attach(renderer, "outputs", output);
    attach(renderer, "resolution", entry.make_value<api::i_int2_t>(api::clsids::Int2, sml::int2{{side, side}}));
    entry.root->end_edit();

    for (const auto& integrator : integrators)
        for (const auto& sampler : samplers) {
            SCOPED_TRACE(std::string(integrator.label) + ", " + sampler.label + " sampler");
            entry.root->begin_edit();
            attach(renderer, "integrator", entry.make(integrator.clsid));
            attach(renderer, "sampler", entry.make(sampler.clsid));
            entry.root->end_edit();
            const auto control = query<api::i_renderer_t>(renderer);
            progress_recorder_t progress(control);
            control->resume();
            for (std::size_t n = 1; progress.passes().empty() ||
                                    progress.passes().back().total_samples < sampler.samples_per_pixel * side * side;
                 ++n)
                ASSERT_TRUE(progress.wait_for(n));
            control->pause();
            sml::int2 size{};
            const std::vector<float> pixels = read_output(renderer, "through(rgb)", size);
            ASSERT_EQ(size[0], side);
            // the film's RGB back to X, Y, Z: the colour stays inside the gamut, so nothing was clipped
            std::array<double, 3> mean{};
            for (std::size_t p = 0; p < pixels.size(); p += 4)
                for (int c = 0; c < 3; ++c)
                    for (int row = 0; row < 3; ++row)
                        mean[static_cast<std::size_t>(row)] +=
                            pixels[p + static_cast<std::size_t>(c)] * srgb.rgb_to_xyz(c, row) / (side * side);
            for (std::size_t row = 0; row < 3; ++row)
                EXPECT_NEAR(mean[row], expected[row], 0.015 * expected[row])
                    << "XYZ"[row] << ": the mean is " << mean[row] / expected[row]
                    << " times the white's through the glass";
        }
}

// The small scene's lamp inside a shell: a clear shell lets the lamp light the ball as if it were not there,
// through the shadow rays that pass it as through the paths that meet the lamp, while a shell of any opaque
// scattering shuts all the light in, under both integrators. The bidirectional one's light subpaths run on
// the shell's inside, where a join or a walk that leaves a point close to the tangent slips out between
// the point's rounding and the shell unless it starts on the side it leaves by.
TEST(IntegratorRendererEndToEnd, ALampInsideAShellLightsTheBallOnlyThroughAClearShell)
{
    const struct {
        const char* label;
        iface::guid_t clsid;
    } integrators[] = {
        {"path tracer", api::clsids::PathTraceIntegrator},
        {"bidirectional", clsids::BidirectionalIntegrator},
    };
    const struct {
        const char* label;
        iface::guid_t scattering; // the null id: no shell
        float opaqueness;         // of an Obj shell
        bool lit;
    } shells[] = {
        {"no shell", iface::guid_t{}, 0.0f, true},
        {"clear Obj shell", api::clsids::ObjScattering, 0.0f, true},
        {"opaque Obj shell", api::clsids::ObjScattering, 1.0f, false},
        {"matte shell", clsids::DiffuseScattering, 0.0f, false},
    };
    constexpr std::uint64_t samples = 512u * 32u * 24u;
    for (const auto& integrator : integrators) {
        double unshelled = 0.0;
        for (const auto& shell : shells) {
            SCOPED_TRACE(std::string(integrator.label) + ", " + shell.label);
            public_entry_t entry;
            entry.root->begin_edit();
            small_scene_t scene(entry);
            attach(scene.renderer, "integrator", entry.make(integrator.clsid));
            if (shell.scattering != iface::guid_t{}) {
                const auto around = entry.make(api::clsids::SurfaceInstance);
                const auto place = entry.make(api::clsids::SRTTransform);
                attach(place, "translation", entry.float3(0.0f, 2.0f, 2.0f));
                attach(place, "scale", entry.float3(0.6f, 0.6f, 0.6f));
                attach(around, "transform", place);
                const auto scattering = entry.make(shell.scattering);
                if (shell.scattering == api::clsids::ObjScattering)
                    attach(scattering, "opaqueness",
                           entry.make_value<api::i_float_t>(api::clsids::Float, shell.opaqueness));
                const auto material = entry.make(api::clsids::GenericMaterial);
                attach(material, "scattering", scattering);
                attach_material(around, material);
                attach(scene.scene, "instances", around);
            }
            entry.root->end_edit();
            const auto renderer = query<api::i_renderer_t>(scene.renderer);
            progress_recorder_t progress(renderer);
            renderer->resume();
            ASSERT_TRUE(progress.wait_for_samples(samples));
            renderer->pause();
            sml::int2 size{};
            const std::vector<float> pixels = read_output(scene.renderer, "beauty(rgba)", size);
            ASSERT_EQ(size[0], 32);
            // the middle of the ball, which faces the lamp and the camera
            double ball = 0.0;
            for (int y = 7; y <= 11; ++y)
                for (int x = 12; x <= 20; ++x)
                    for (int c = 0; c < 3; ++c)
                        ball += pixels[static_cast<std::size_t>((y * size[0] + x) * 4 + c)];
            entry.root->stop_engines();
            if (!shell.lit) {
                // rounding lets a rare path by the shell (in 64 renders of each the path tracer read up to
                // 3e-8 of the unshelled ball, the bidirectional one 0); rays that left the shell's inside
                // from its outer side let 6e-7 to 3e-6 through
                EXPECT_LT(ball, 2e-7 * unshelled)
                    << "the ball is " << ball / unshelled << " of its unshelled light";
                continue;
            }
            ASSERT_GT(ball, 0.0);
            if (unshelled == 0.0)
                unshelled = ball;
            EXPECT_NEAR(ball / unshelled, 1.0, 0.1) << "the ball is " << ball;
        }
    }
}

// An integrator whose every sample throws, standing in for a fault deep in a pass.
class throwing_factory_t final : public integrator_factory_base_t {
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
        void trace_sample(film_sample_list_t&, render_context_t&) override
        {
            throw std::runtime_error("injected fault");
        }
    };
    std::int32_t light_sample_count() const override { return 1; }
};

class throwing_integrator_imp_t final : public node_t<throwing_integrator_imp_t, i_integrator_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(node_class_description_t{
            iface::guid_t{},
            iface::any_map{{"class_name", std::string("ThrowingIntegrator")},
                           {"supported_interfaces",
                            iface::guid_set{iids::i_integrator_t, api::i_node1_t::iid, iface::i_serializable_t::iid}}}});
        return data;
    }
    iptr<i_integrator_factory_t> create_factory() override { return make_integrator_factory<throwing_factory_t>(); }
};
using throwing_integrator_t = node_object_t<throwing_integrator_imp_t>;

TEST(IntegratorRendererEndToEnd, WorkerExceptionPausesTheRendererAndIsReported)
{
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry, sml::int2{{16, 16}});
    iptr<api::i_node1_t> throwing;
    ASSERT_TRUE(create_node<throwing_integrator_t>(nullptr, api::i_node1_t::iid, throwing.slot()));
    attach(scene.renderer, "integrator", throwing);
    entry.root->end_edit();

    const auto renderer = query<api::i_renderer_t>(scene.renderer);
    {
        // the log goes back however the block ends: the render thread may log after a wait that timed out
        testing::core_log_capture_t log;
        renderer->resume();
        std::vector<std::string> messages;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (messages.empty() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            messages = log.take();
        }
        ASSERT_FALSE(messages.empty()) << "the failure was not logged";
        EXPECT_NE(messages.front().find("injected fault"), std::string::npos) << messages.front();
    }
    EXPECT_TRUE(renderer->is_paused());

    // the process lives on: with a sound integrator the same renderer renders again
    progress_recorder_t progress(renderer);
    entry.root->begin_edit();
    attach(scene.renderer, "integrator", entry.make(api::clsids::PathTraceIntegrator));
    entry.root->end_edit();
    renderer->resume();
    EXPECT_TRUE(progress.wait_for(1));
    renderer->pause();
}

// --- the older renderer classes ---

struct older_class_case {
    const char* label;
    iface::guid_t clsid;
    const char* class_name;
    // both older classes list the deprecated marker, which keeps them out of the node menus
    bool marked;
    std::vector<const char*> plugs;
};

const older_class_case older_classes[] = {
    {"first",
     clsids::IntegratorRenderer_Deprecated,
     "IntegratorRenderer - Deprecated",
     true,
     {"scene", "camera", "resolution", "integrator", "sampler", "filter", "render mode", "num threads", "outputs"}},
    {"second",
     clsids::IntegratorRenderer2_Deprecated,
     "IntegratorRenderer",
     true,
     {"scene", "camera", "resolution", "integrator", "sampler", "filter", "background image", "render mode",
      "num threads", "outputs"}},
};

TEST(OlderIntegratorRenderers, ClassDataPlugsAndInterfaces)
{
    public_entry_t entry;
    const iface::guid_set current =
        iface::any_map_get<const iface::guid_set&>(node_classes().at(api::clsids::IntegratorRenderer).class_info(),
                                                   "supported_interfaces");
    for (const older_class_case& c : older_classes) {
        const iface::any_map& info = node_classes().at(c.clsid).class_info();
        EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), c.class_name) << c.label;
        EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), "Integrator Renderer - Deprecated") << c.label;
        iface::guid_set expected = current;
        if (c.marked)
            expected.insert(api::iids::i_deprecated_t);
        EXPECT_EQ(iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces"), expected) << c.label;

        const auto renderer = entry.make(c.clsid);
        ASSERT_TRUE(renderer) << c.label;
        EXPECT_EQ(renderer->supported_interfaces(), expected) << c.label;
        EXPECT_EQ(query<iface::i_serializable_t>(renderer)->clsid(), c.clsid) << c.label;
        iptr<iface::i_unknown_t> answer;
        EXPECT_FALSE(renderer->query_interface(api::iids::i_deprecated_t, answer.slot())) << c.label;
        for (const iface::guid_t& iid : {api::i_renderer_t::iid, api::i_output_list_t::iid, iids::i_renderer_t,
                                         api::i_framebuffer_debug_info_t::iid, api::i_selection_mask_t::iid})
            EXPECT_TRUE(renderer->query_interface(iid, answer.slot())) << c.label;

        std::vector<std::string> plugs;
        for (const auto& plug : renderer->plugs())
            plugs.push_back(plug.second->name());
        EXPECT_EQ(plugs, std::vector<std::string>(c.plugs.begin(), c.plugs.end())) << c.label;
        EXPECT_EQ(iface::any_map_get<std::string>(*renderer->metadata(), "desc"),
                  "Render engine based on Monte Carlo ray tracing.");
        EXPECT_EQ(iface::any_map_get<const iface::any_map&>(*renderer->metadata(), "plug_info").size(),
                  c.plugs.size())
            << c.label;
        EXPECT_EQ(iface::any_map_get<std::string>(renderer->plug_info("num threads"), "ui-name"), "Num Threads");
        EXPECT_THROW(renderer->plug_info("background opacity"), iface::key_not_found) << c.label;
    }
    EXPECT_EQ(iface::any_map_get<std::string>(
                  entry.make(clsids::IntegratorRenderer2_Deprecated)->plug_info("background image"), "slider_scale"),
              "log");
}

TEST(OlderIntegratorRenderers, PlugsAreReadByTheirNamesWithAFixedOpacity)
{
    public_entry_t entry;
    const std::int32_t d = core().default_thread_count();
    for (const older_class_case& c : older_classes) {
        const auto renderer = entry.make(c.clsid);
        renderer->update(nullptr, false);
        const integrator_renderer_imp_t& imp = imp_of(renderer);
        EXPECT_EQ(class_name_of(source_of(renderer, "sampler")), "LowDiscrepancySampler") << c.label;
        EXPECT_EQ(class_name_of(source_of(renderer, "integrator")), "BidirectionalIntegrator") << c.label;
        EXPECT_EQ(imp.filter(), query<i_filter_t>(source_of(renderer, "filter")).get()) << c.label;
        ASSERT_TRUE(imp.background_opacity()) << c.label;
        EXPECT_EQ(query<i_float_t>(imp.background_opacity())->value(), 1.0f) << c.label;
        EXPECT_FALSE(imp.background_image()) << c.label;

        attach(renderer, "resolution", entry.make_value<api::i_int2_t>(api::clsids::Int2, sml::int2{{0, 40000}}));
        attach(renderer, "render mode", entry.make_value<api::i_int_t>(api::clsids::Int, 9));
        attach(renderer, "num threads", entry.make_value<api::i_int_t>(api::clsids::Int, 64 * d));
        renderer->update(nullptr, false);
        EXPECT_EQ(imp.width(), 1) << c.label;
        EXPECT_EQ(imp.height(), 32000) << c.label;
        EXPECT_EQ(imp.render_mode(), 5) << c.label;
        EXPECT_EQ(imp.thread_count(), d) << c.label;

        struct change_case {
            const char* plug;
            iptr<api::i_node1_t> source;
            bool restarts, rebuilds;
        };
        const change_case changes[] = {
            {"num threads", entry.make_value<api::i_int_t>(api::clsids::Int, 1), false, false},
            {"render mode", entry.make_value<api::i_int_t>(api::clsids::Int, -3), true, false},
            {"camera", entry.make(api::clsids::PinholeCamera), true, false},
            {"outputs", entry.make(api::clsids::LPE_RGB32F_Output), true, true},
        };
        for (const change_case& change : changes) {
            renderer->update(nullptr, false);
            ASSERT_FALSE(imp.rebuild_pending());
            attach(renderer, change.plug, change.source);
            EXPECT_EQ(imp.rebuild_pending(), change.rebuilds) << c.label << ' ' << change.plug;
        }
        // a disconnected sampler gets a new default at the next update
        const auto sampler = source_of(renderer, "sampler");
        renderer->disconnect(renderer->find_plug("sampler"), sampler);
        renderer->update(nullptr, false);
        ASSERT_TRUE(source_of(renderer, "sampler")) << c.label;
        EXPECT_NE(source_of(renderer, "sampler"), sampler) << c.label;
        EXPECT_EQ(imp.render_mode(), 0) << c.label;
        EXPECT_EQ(query<api::i_output_list_t>(renderer)->get_outputs().count("output(rgb)"), 1u) << c.label;
    }
}

TEST(OlderIntegratorRenderers, StoredNodeKeepsItsClassAndRendersLikeTheCurrentOne)
{
    public_entry_t entry;
    for (const older_class_case& c : older_classes) {
        const auto stored = imaging_testing::round_trip(entry.make(c.clsid));
        ASSERT_TRUE(stored) << c.label;
        EXPECT_EQ(query<iface::i_serializable_t>(stored)->clsid(), c.clsid) << c.label;
        EXPECT_EQ(stored->plugs().size(), c.plugs.size()) << c.label;

        entry.root->begin_edit();
        small_scene_t scene(entry);
        for (const char* plug : {"scene", "camera", "resolution", "integrator"})
            attach(stored, plug, source_of(scene.renderer, plug));
        entry.root->end_edit();
        const auto renderer = query<api::i_renderer_t>(stored);
        progress_recorder_t progress(renderer);
        renderer->resume();
        ASSERT_TRUE(progress.wait_for(2)) << c.label;
        renderer->pause();
        sml::int2 size{};
        const std::vector<float> pixels = read_output(stored, "beauty(rgba)", size);
        ASSERT_EQ(size[0], 32) << c.label;
        EXPECT_TRUE(all_finite(pixels)) << c.label;
        const auto at = [&](int x, int y, int ch) { return pixels[static_cast<std::size_t>((y * size[0] + x) * 4 + ch)]; };
        EXPECT_GT(at(16, 9, 0) + at(16, 9, 1) + at(16, 9, 2), 0.0f) << c.label;
        EXPECT_NEAR(at(16, 9, 3), 1.0f, 1e-3f) << c.label;
    }
}

} // namespace
} // namespace quorvel
