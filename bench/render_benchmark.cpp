// The path tracer on the Cornell box of cornell_box.json at path length 8, through the core's public entry,
// measured side by side in one run with what it cannot do without:
//   - PathTracer/threads:1: samples per second on one thread, and "embree_share", the time the same rays
//     take in a plain rtcIntersect1 / rtcOccluded1 loop (EmbreeReplay) over the render's time. The rays are
//     those the render cast: this program is linked with the two calls wrapped, so a first render records
//     every ray and the replay casts them again, without our layers, on the same Embree scene.
//   - PathTracer/threads:N and ControlLoop/threads:N (N = 2, 4, 8, 16): the render's samples per second and
//     a loop of pure arithmetic on N threads, so that the render's scaling can be read against the
//     machine's own.
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>

#include "bench/cornell_box_scene.h"

namespace {

struct recorded_ray_t {
    RTCScene scene;
    RTCRay ray;
    bool occlusion;
};

std::atomic<bool> recording{false};
std::mutex recorded_mutex;
std::vector<recorded_ray_t> recorded;

void record(RTCScene scene, const RTCRay& ray, bool occlusion)
{
    if (!recording.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> hold(recorded_mutex);
    recorded.push_back(recorded_ray_t{scene, ray, occlusion});
}

} // namespace

extern "C" {
void __real_rtcIntersect1(RTCScene scene, RTCIntersectContext* context, RTCRayHit* rayhit);
void __real_rtcOccluded1(RTCScene scene, RTCIntersectContext* context, RTCRay* ray);

void __wrap_rtcIntersect1(RTCScene scene, RTCIntersectContext* context, RTCRayHit* rayhit)
{
    record(scene, rayhit->ray, false);
    __real_rtcIntersect1(scene, context, rayhit);
}

void __wrap_rtcOccluded1(RTCScene scene, RTCIntersectContext* context, RTCRay* ray)
{
    record(scene, *ray, true);
    __real_rtcOccluded1(scene, context, ray);
}
}

namespace {

using namespace quorvel;

constexpr int image_size = 64;
constexpr int samples_per_pixel = 32;

boost::property_tree::ptree description()
{
    boost::property_tree::ptree d;
    boost::property_tree::read_json(QUORVEL_SOURCE_DIR "/bench/cornell_box.json", d);
    d.put("image.width", image_size);
    d.put("image.height", image_size);
    d.put("render.samples_per_pixel", samples_per_pixel);
    d.put("render.max_path_length", 8);
    d.put("render.integrator", "path");
    return d;
}

const bench::public_entry_t& entry()
{
    static const bench::public_entry_t made;
    return made;
}

struct timed_render_t {
    double seconds = 0.0;
    double samples = 0.0;
    double rays = 0.0;
};

timed_render_t render_once(const bench::built_scene_t& scene)
{
    const bench::render_result_t result = bench::render_to(scene, scene.samples_per_pixel);
    return timed_render_t{result.seconds, static_cast<double>(result.stats.total_samples),
                          static_cast<double>(result.stats.total_rays)};
}

// Seconds that the plain loop takes for the recorded rays.
double replay_seconds()
{
    RTCIntersectContext context;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t hits = 0;
    for (const recorded_ray_t& r : recorded) {
        rtcInitIntersectContext(&context);
        if (r.occlusion) {
            RTCRay ray = r.ray;
            __real_rtcOccluded1(r.scene, &context, &ray);
            hits += ray.tfar < 0.0f;
        } else {
            RTCRayHit rayhit;
            rayhit.ray = r.ray;
            rayhit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rayhit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            __real_rtcIntersect1(r.scene, &context, &rayhit);
            hits += rayhit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        }
    }
    benchmark::DoNotOptimize(hits);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PathTracer(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    double seconds = 0.0, samples = 0.0, rays = 0.0, replayed = 0.0, replay = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const bench::built_scene_t scene = bench::build_quad_scene(entry(), description());
        state.ResumeTiming();
        const timed_render_t timed = render_once(scene);
        seconds += timed.seconds;
        samples += timed.samples;
        rays += timed.rays;
        if (threads == 1) {
            // the same scene again, every ray recorded, then replayed by the plain loop
            state.PauseTiming();
            const bench::built_scene_t again = bench::build_quad_scene(entry(), description());
            recorded.clear();
            recording = true;
            render_once(again);
            recording = false;
            replay += replay_seconds();
            replayed += static_cast<double>(recorded.size());
            state.ResumeTiming();
        }
    }
    state.counters["samples_per_s"] = samples / seconds;
    state.counters["rays_per_s"] = rays / seconds;
    if (threads == 1 && replayed > 0.0) {
        // the plain loop's time per ray, times the rays of the timed renders, over their time
        state.counters["embree_share"] = replay / replayed * rays / seconds;
        state.counters["replayed_rays_per_s"] = replayed / replay;
    }
}
BENCHMARK(PathTracer)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Pure arithmetic on `threads` threads: how far this machine scales at the moment of the measurement.
void ControlLoop(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    constexpr int chunks = 256;
    constexpr int steps = 200000;
    double total = 0.0;
    for (auto _ : state) {
        std::vector<double> out(chunks);
        tbb::parallel_for(0, chunks, [&](int chunk) {
            double x = 1.0 + chunk * 1e-9;
            for (int i = 0; i < steps; ++i)
                x = x * 1.0000001 + 1e-9;
            out[static_cast<std::size_t>(chunk)] = x;
        });
        benchmark::DoNotOptimize(out.data());
        total += static_cast<double>(chunks) * steps;
    }
    state.counters["steps_per_s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
}
BENCHMARK(ControlLoop)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
