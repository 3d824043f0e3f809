// The render set-up of a new scene: from the end_edit that closes its building (scene update, the
// renderer's set-up) to the first announced pass, and from handing over the mesh data to the first pass,
// for a grid of 32 triangles (the control, about the Cornell box's size) and of about a million. The
// ratio of the two sizes reads against the same machine at the same moment. Then the end_edit of a
// renderer whose light-path output lists many labelled rules, beside one without custom outputs. Last, how
// long pause() and begin_edit() wait while a pass runs, at an image size whose passes are short (the
// control) and at one whose passes sample many tiles.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/api/mesh.h"
#include "core/api/quorvel.h"
#include "core/api/renderer.h"
#include "core/api/text.h"
#include "core/api/values.h"
#include "core/framework/class_table.h"
#include "core/framework/core_log.h"

namespace quorvel {
namespace {

using iface::iptr;
using iface::query;

struct entry_t {
    entry_t()
    {
        quorvel_create(&root);
        registry = root->object_factory();
    }
    iptr<api::i_node1_t> make(const iface::guid_t& clsid) const
    {
        iptr<api::i_node1_t> node;
        registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot());
        return node;
    }
    iptr<api::i_node1_t> float3(float x, float y, float z) const
    {
        auto node = make(api::clsids::Float3);
        query<api::i_float3_t>(node)->set_value(sml::float3{{x, y, z}});
        return node;
    }
    iptr<api::i_quorvel_t> root;
    iptr<iface::i_object_factory_t> registry;
};

void attach(const iptr<api::i_node1_t>& node, const char* plug, const iptr<api::i_node1_t>& source)
{
    const auto p = node->find_plug(plug);
    if (!p->is_multiple())
        while (!p->connections().empty())
            node->disconnect(p, *p->connections().begin());
    node->connect(p, source);
}

// A square grid of 2 n^2 triangles in the plane z = 0 over [-1, 1]^2.
void grid(std::int32_t n, std::vector<sml::float3>& positions, std::vector<std::uint32_t>& triangles)
{
    positions.clear();
    triangles.clear();
    for (std::int32_t y = 0; y <= n; ++y)
        for (std::int32_t x = 0; x <= n; ++x)
            positions.push_back(sml::float3{{-1.0f + 2.0f * x / n, -1.0f + 2.0f * y / n, 0.0f}});
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x) {
            const std::uint32_t a = static_cast<std::uint32_t>(y * (n + 1) + x), b = a + 1,
                                c = a + static_cast<std::uint32_t>(n + 1), d = c + 1;
            triangles.insert(triangles.end(), {a, b, d, a, d, c});
        }
}

void BM_SetUpToFirstPass(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    // 1: the timing also holds handing over the mesh data and building the graph
    const bool from_mesh_data = state.range(1) != 0;
    std::vector<sml::float3> positions;
    std::vector<std::uint32_t> triangles;
    grid(n, positions, triangles);
    const std::uint64_t triangle_count = triangles.size() / 3;
    const std::vector<std::int32_t> groups(triangle_count, 0);

    for (auto _ : state) {
        state.PauseTiming();
        // everything of one round goes in the paused part at its end
        auto held = std::make_unique<entry_t>();
        entry_t& entry = *held;
        if (from_mesh_data)
            state.ResumeTiming();
        entry.root->begin_edit();
        auto mesh = entry.make(api::clsids::TriangleMeshSurface);
        query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(positions.size(), positions.data(), sizeof(sml::float3),
                                                            nullptr, 0, nullptr, 0, triangle_count, triangles.data(),
                                                            3 * sizeof(std::uint32_t), 1, groups.data(),
                                                            sizeof(std::int32_t));
        auto instance = entry.make(api::clsids::SurfaceInstance);
        attach(instance, "geometry", mesh);
        auto scene = entry.make(api::clsids::Scene);
        attach(scene, "instances", instance);
        auto camera = entry.make(api::clsids::PinholeCamera);
        auto look = entry.make(api::clsids::LookAtTransform);
        attach(look, "eye", entry.float3(0.0f, 0.0f, 3.0f));
        attach(look, "target", entry.float3(0.0f, 0.0f, 0.0f));
        attach(look, "up", entry.float3(0.0f, 1.0f, 0.0f));
        attach(camera, "transform", look);
        auto renderer = entry.make(api::clsids::IntegratorRenderer);
        attach(renderer, "scene", scene);
        attach(renderer, "camera", camera);
        auto resolution = entry.make(api::clsids::Int2);
        query<api::i_int2_t>(resolution)->set_value(sml::int2{{256, 256}});
        attach(renderer, "resolution", resolution);
        attach(renderer, "integrator", entry.make(api::clsids::PathTraceIntegrator));
        const auto control = query<api::i_renderer_t>(renderer);
        std::mutex mutex;
        std::condition_variable announced;
        bool first = false;
        const std::int32_t id = control->add_progress_callback([&](const api::i_renderer_t::stats_t&) {
            std::lock_guard<std::mutex> hold(mutex);
            first = true;
            announced.notify_all();
        });
        if (!from_mesh_data)
            state.ResumeTiming();

        entry.root->end_edit();
        control->resume();
        {
            std::unique_lock<std::mutex> hold(mutex);
            announced.wait(hold, [&] { return first; });
        }

        state.PauseTiming();
        control->pause();
        control->remove_progress_callback(id);
        renderer = nullptr;
        instance = nullptr;
        mesh = nullptr;
        scene = nullptr;
        held.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(triangle_count);
}
// 32 triangles, and 2 x 724^2 = 1048352; from end_edit, and from the mesh data
BENCHMARK(BM_SetUpToFirstPass)
    ->Args({4, 0})
    ->Args({724, 0})
    ->Args({4, 1})
    ->Args({724, 1})
    ->ArgNames({"grid", "from_mesh_data"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// end_edit of a renderer over an empty scene whose one gray light-path output lists n rules
// "C<R.'lblK'>*L" (K = 0 .. n-1); n = 0 is the control without custom outputs. The set-up compiles the
// rules into the integrator's automaton and the direct shader's, which adds the caustic discard rule.
void BM_EndEditWithLabelledRules(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::string list;
    for (std::int32_t k = 0; k < n; ++k)
        list += (k ? ", " : "") + ("C<R.'lbl" + std::to_string(k) + "'>*L");
    // a refused list is reported once per set-up; the report is not what is measured
    const core_log_function_t previous_log = set_core_log([](const std::string&) {});

    for (auto _ : state) {
        state.PauseTiming();
        auto held = std::make_unique<entry_t>();
        entry_t& entry = *held;
        entry.root->begin_edit();
        auto renderer = entry.make(api::clsids::IntegratorRenderer);
        auto resolution = entry.make(api::clsids::Int2);
        query<api::i_int2_t>(resolution)->set_value(sml::int2{{64, 64}});
        attach(renderer, "resolution", resolution);
        if (n > 0) {
            auto output = entry.make(api::clsids::LPE_Gray32F_Output);
            auto expressions = entry.make(api::clsids::String);
            query<api::i_string_t>(expressions)->set_value(list);
            attach(output, "expressions", expressions);
            attach(renderer, "outputs", output);
        }
        state.ResumeTiming();

        entry.root->end_edit();

        state.PauseTiming();
        renderer = nullptr;
        held.reset();
        state.ResumeTiming();
    }
    set_core_log(previous_log);
}
BENCHMARK(BM_EndEditWithLabelledRules)
    ->Arg(0)
    ->Arg(300)
    ->Arg(1000)
    ->ArgName("rules")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What pause() (0) or begin_edit() (1) waits while a pass of a `side` x `side` image runs: a grid of
// 32 triangles seen by the path tracer, resumed and let run for a moment before every timed call.
void BM_PauseDuringPass(benchmark::State& state)
{
    const auto side = static_cast<std::int32_t>(state.range(0));
    const bool edit = state.range(1) != 0;
    std::vector<sml::float3> positions;
    std::vector<std::uint32_t> triangles;
    grid(4, positions, triangles);
    const std::vector<std::int32_t> groups(triangles.size() / 3, 0);
    entry_t entry;
    entry.root->begin_edit();
    auto mesh = entry.make(api::clsids::TriangleMeshSurface);
    query<api::i_triangle_mesh_t>(mesh)->set_mesh_data(positions.size(), positions.data(), sizeof(sml::float3), nullptr,
                                                        0, nullptr, 0, groups.size(), triangles.data(),
                                                        3 * sizeof(std::uint32_t), 1, groups.data(),
                                                        sizeof(std::int32_t));
    auto instance = entry.make(api::clsids::SurfaceInstance);
    attach(instance, "geometry", mesh);
    auto scene = entry.make(api::clsids::Scene);
    attach(scene, "instances", instance);
    auto camera = entry.make(api::clsids::PinholeCamera);
    auto look = entry.make(api::clsids::LookAtTransform);
    attach(look, "eye", entry.float3(0.0f, 0.0f, 3.0f));
    attach(look, "target", entry.float3(0.0f, 0.0f, 0.0f));
    attach(look, "up", entry.float3(0.0f, 1.0f, 0.0f));
    attach(camera, "transform", look);
    auto renderer = entry.make(api::clsids::IntegratorRenderer);
    attach(renderer, "scene", scene);
    attach(renderer, "camera", camera);
    auto resolution = entry.make(api::clsids::Int2);
    query<api::i_int2_t>(resolution)->set_value(sml::int2{{side, side}});
    attach(renderer, "resolution", resolution);
    attach(renderer, "integrator", entry.make(api::clsids::PathTraceIntegrator));
    entry.root->end_edit();
    const auto control = query<api::i_renderer_t>(renderer);

    for (auto _ : state) {
        control->resume();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = std::chrono::steady_clock::now();
        if (edit)
            entry.root->begin_edit();
        else
            control->pause();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (edit) {
            entry.root->end_edit();
            control->pause();
        }
    }
    entry.root->stop_engines();
}
BENCHMARK(BM_PauseDuringPass)
    ->Args({256, 0})
    ->Args({3072, 0})
    ->Args({256, 1})
    ->Args({3072, 1})
    ->ArgNames({"side", "begin_edit"})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
} // namespace quorvel
