// Edits of a scene of many objects as the render view makes them, through the core's public entry, over a
// rendering renderer (the scene that make_many_scene.py writes, given by QUORVEL_MANY_SCENE; its mesh files
// are read once, before any case):
//   - FirstBuild: the scene built from the meshes' arrays and resumed, to its first pass.
//   - MoveToNextPass/N: one object's translation moved by a millimetre inside an edit bracket, as the
//     manipulator writes it (the value of the Float3 node on its transform's "translation" plug), to the
//     first pass after the edit. N picks the object by its name in the description: 0 the placed rippled
//     sphere of 159,200 triangles, 1 a torus placed by a transform, 2 the ground of a million triangles
//     (which stands where its file puts it), 3 one of the instanced tori. The first move is reported apart
//     (first_move_ms): it may build what later moves reuse.
//   - EditAfterMoveToNextPass/N: the same object moved (untimed), then an edit that moves nothing (the
//     same value written again), to the first pass after it: the edit that follows a drag.
//     msamples_per_s: the render's speed over the eight passes after it (untimed), the object still moved.
//   - EditAfterQuietToNextPass/N: the same, with a wait of two seconds after the move (untimed), in which the
//     scene builds its first hierarchy again in the background: the edit after the program was idle, and
//     the render's speed after it.
//   - MoveDuringRebuildToNextPass/N: the object moved (untimed), and moved back once the scene's quiet time
//     is over and its background build has begun: the edit that comes while the scene builds.
// Passes are sized to take about 1/20 s each, so the time to the next pass hides what a pass costs; the
// render's speed in samples a second shows it. open_wait_max_ms: the longest wait for an edit to open.
// Render threads: QUORVEL_MOVE_THREADS, else 16.
#include <benchmark/benchmark.h>

#include <tbb/global_control.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/property_tree/json_parser.hpp>

#include "bench/cornell_box_scene.h"
#include "bench/mesh_file.h"
#include "core/api/edit_scope.h"
#include "core/api/values.h"

namespace {

using namespace quorvel;
using iface::iptr;
using iface::query;

struct loaded_t {
    boost::property_tree::ptree description;
    std::map<std::string, bench::mesh_arrays_t> meshes;
};

// The description and its meshes' arrays, read once; null without QUORVEL_MANY_SCENE.
const loaded_t* loaded()
{
    static const std::unique_ptr<loaded_t> held = []() -> std::unique_ptr<loaded_t> {
        const char* file = std::getenv("QUORVEL_MANY_SCENE");
        if (!file)
            return nullptr;
        auto l = std::make_unique<loaded_t>();
        boost::property_tree::read_json(file, l->description);
        const std::string folder = std::filesystem::path(file).parent_path().string();
        for (const auto& mesh : l->description.get_child("meshes")) {
            const std::string name = mesh.second.get<std::string>("file");
            l->meshes.emplace(name, bench::read_mesh_file(name, folder));
        }
        return l;
    }();
    return held.get();
}

// The objects the move cases pick, by their names in the description.
const char* const move_names[] = {"placed rippled sphere", "placed 1", "ground", "instanced torus 3"};

int threads()
{
    const char* given = std::getenv("QUORVEL_MOVE_THREADS");
    return given ? std::max(1, std::atoi(given)) : 16;
}

// Counts the renderer's announced passes, so that a caller can wait for the next one.
class pass_counter_t {
public:
    explicit pass_counter_t(const iptr<api::i_node1_t>& renderer) : control_(query<api::i_renderer_t>(renderer))
    {
        id_ = control_->add_progress_callback([this](const api::i_renderer_t::stats_t& stats) {
            std::lock_guard<std::mutex> hold(mutex_);
            ++passes_;
            samples_ += stats.last_pass_samples;
            seconds_ += static_cast<double>(stats.last_pass_duration.total_microseconds()) * 1e-6;
            announced_.notify_all();
        });
    }
    ~pass_counter_t() { control_->remove_progress_callback(id_); }
    std::uint64_t passes()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return passes_;
    }
    void wait_past(std::uint64_t count)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        announced_.wait(hold, [&] { return passes_ > count; });
    }
    // Millions of samples a second over the next `count` passes, each at the rate its pass took.
    double rate_over(std::uint64_t count)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        const std::uint64_t passes = passes_, samples = samples_;
        const double seconds = seconds_;
        announced_.wait(hold, [&] { return passes_ >= passes + count; });
        return static_cast<double>(samples_ - samples) * 1e-6 / (seconds_ - seconds);
    }

private:
    iptr<api::i_renderer_t> control_;
    std::int32_t id_ = 0;
    std::mutex mutex_;
    std::condition_variable announced_;
    std::uint64_t passes_ = 0;
    std::uint64_t samples_ = 0;
    double seconds_ = 0.0;
};

// The scene built through `entry`, every node it made kept by its name in `named`.
bench::built_scene_t build(bench::public_entry_t& entry, const loaded_t& l,
                           std::map<std::string, iptr<api::i_node1_t>>* named = nullptr)
{
    if (named)
        entry.maker = [&entry, named](const iface::guid_t& clsid, const std::string& name) {
            iptr<api::i_node1_t> node;
            if (!entry.registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()))
                throw std::runtime_error("the registry made no node of a class the scene needs");
            (*named)[name] = node;
            return node;
        };
    return bench::build_quad_scene(entry, l.description,
                                   [&](const std::string& file) { return l.meshes.at(file); });
}

iptr<api::i_node1_t> first_source(const iptr<api::i_node1_t>& node, const char* plug)
{
    const auto found = node->find_plug(plug);
    if (!found || found->connections().empty())
        throw std::runtime_error(std::string("no source on the plug \"") + plug + "\"");
    return *found->connections().begin();
}

// The Float3 node on the "translation" plug of the transform of the surface instance named `name`.
iptr<api::i_float3_t> translation_of(const std::map<std::string, iptr<api::i_node1_t>>& named, const std::string& name)
{
    const auto found = named.find(name + " transform");
    if (found == named.end())
        throw std::runtime_error("no transform of an instance named " + name);
    return query<api::i_float3_t>(first_source(found->second, "translation"));
}

// The loaded scene, or null after marking `state` skipped.
const loaded_t* scene_or_skip(benchmark::State& state)
{
    const loaded_t* l = loaded();
    if (!l)
        state.SkipWithError("QUORVEL_MANY_SCENE names no scene");
    return l;
}

// The scene rendering from its first pass on, and the translation of one of its objects, written as the
// render view's manipulator writes it: inside an edit bracket. Pauses the renderer when it goes.
class moving_scene_t {
public:
    moving_scene_t(const loaded_t& l, const std::string& object)
        : scene_(build(entry_, l, &named_)), value_(translation_of(named_, object)), counter_(scene_.renderer),
          control_(query<api::i_renderer_t>(scene_.renderer))
    {
        control_->resume();
        counter_.wait_past(0);
        value_->get_value(at_);
    }
    ~moving_scene_t() { control_->pause(); }

    // Millions of samples a second over the next `count` passes.
    double rate_over(std::uint64_t count) { return counter_.rate_over(count); }
    // The object's place when the render began, `offset` along x.
    sml::float3 shifted(float offset) const { return sml::float3{{at_[0] + offset, at_[1], at_[2]}}; }
    // Writes the translation and returns after the first pass announced after the edit; the time the edit
    // waited to open, in ms.
    double write(const sml::float3& to)
    {
        std::uint64_t before = 0;
        double opened_ms = 0.0;
        {
            const auto asked = std::chrono::steady_clock::now();
            api::edit_scope_t edit(entry_.root);
            opened_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
            value_->set_value(to);
            before = counter_.passes();
        }
        counter_.wait_past(before);
        return opened_ms;
    }

private:
    bench::public_entry_t entry_;
    std::map<std::string, iptr<api::i_node1_t>> named_;
    bench::built_scene_t scene_;
    iptr<api::i_float3_t> value_;
    pass_counter_t counter_;
    iptr<api::i_renderer_t> control_;
    sml::float3 at_{};
};

void BM_FirstBuild(benchmark::State& state)
{
    const loaded_t* l = scene_or_skip(state);
    if (!l)
        return;
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads()));
    for (auto _ : state) {
        bench::public_entry_t entry;
        const auto start = std::chrono::steady_clock::now();
        const bench::built_scene_t scene = build(entry, *l);
        const auto built = std::chrono::steady_clock::now();
        {
            pass_counter_t counter(scene.renderer);
            query<api::i_renderer_t>(scene.renderer)->resume();
            counter.wait_past(0);
        }
        const auto first_pass = std::chrono::steady_clock::now();
        query<api::i_renderer_t>(scene.renderer)->pause();
        state.SetIterationTime(std::chrono::duration<double>(first_pass - start).count());
        state.counters["build_ms"] = std::chrono::duration<double, std::milli>(built - start).count();
        state.counters["resume_to_pass_ms"] = std::chrono::duration<double, std::milli>(first_pass - built).count();
    }
}
BENCHMARK(BM_FirstBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MoveToNextPass(benchmark::State& state)
{
    const loaded_t* l = scene_or_skip(state);
    if (!l)
        return;
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads()));
    moving_scene_t scene(*l, move_names[state.range(0)]);
    bool out = false;
    std::optional<double> first_ms;
    double waited_ms = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        out = !out;
        waited_ms = std::max(waited_ms, scene.write(scene.shifted(out ? 1.0f : 0.0f)));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!first_ms)
            first_ms = seconds * 1e3;
    }
    state.counters["first_move_ms"] = first_ms.value_or(0.0);
    state.counters["open_wait_max_ms"] = waited_ms;
}
BENCHMARK(BM_MoveToNextPass)->UseManualTime()->Unit(benchmark::kMillisecond)->DenseRange(0, 3)->Iterations(40);

// The object moved (untimed), `wait` (untimed), then an edit that moves nothing, timed to the first pass
// after it; the render's speed over the eight passes after that.
void edit_after_move(benchmark::State& state, std::chrono::milliseconds wait)
{
    const loaded_t* l = scene_or_skip(state);
    if (!l)
        return;
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads()));
    moving_scene_t scene(*l, move_names[state.range(0)]);
    bool out = false;
    double rate = 0.0;
    for (auto _ : state) {
        out = !out;
        const sml::float3 to = scene.shifted(out ? 1.0f : 0.0f);
        scene.write(to);
        std::this_thread::sleep_for(wait);
        const auto start = std::chrono::steady_clock::now();
        scene.write(to);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        rate += scene.rate_over(8);
    }
    state.counters["msamples_per_s"] = rate / static_cast<double>(state.iterations());
}

// the update moves nothing: the object stays where the move placed it, and nothing is built
void BM_EditAfterMoveToNextPass(benchmark::State& state) { edit_after_move(state, std::chrono::milliseconds(0)); }
BENCHMARK(BM_EditAfterMoveToNextPass)->UseManualTime()->Unit(benchmark::kMillisecond)->DenseRange(0, 3)->Iterations(10);

// the scene builds its first hierarchy again in the two seconds
void BM_EditAfterQuietToNextPass(benchmark::State& state) { edit_after_move(state, std::chrono::seconds(2)); }
BENCHMARK(BM_EditAfterQuietToNextPass)->UseManualTime()->Unit(benchmark::kMillisecond)->DenseRange(0, 3)->Iterations(5);

void BM_MoveDuringRebuildToNextPass(benchmark::State& state)
{
    const loaded_t* l = scene_or_skip(state);
    if (!l)
        return;
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads()));
    moving_scene_t scene(*l, move_names[state.range(0)]);
    double waited_ms = 0.0;
    for (auto _ : state) {
        scene.write(scene.shifted(1.0f));
        // the quiet time is half a second; the build follows at once
        std::this_thread::sleep_for(std::chrono::milliseconds(530));
        const auto start = std::chrono::steady_clock::now();
        waited_ms = std::max(waited_ms, scene.write(scene.shifted(0.0f)));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    // the longest wait for the edit to open: the build giving way
    state.counters["open_wait_max_ms"] = waited_ms;
}
BENCHMARK(BM_MoveDuringRebuildToNextPass)->UseManualTime()->Unit(benchmark::kMillisecond)->DenseRange(0, 3)->Iterations(5);

} // namespace
