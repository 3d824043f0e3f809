// A host of the core's public entry alone that does at once what a user's session does while a renderer
// renders: one thread moves an object every 400 to 700 ms, and after every eighth move rests 3 to 4 s (the
// scene's background build then runs past its patience and takes its hierarchy in while the others wait for
// it); a second picks every 5 to 35 ms; a third asks for the thumbnail of the balls' material at a size not
// asked before and withdraws it, at once or once it is finished. It tells how long each call waited:
//     test_edit_load_host <core library> <seconds> [<report milliseconds> [<hang milliseconds>]]
// A call still waiting after the report time (2000 ms unless given) prints every thread's stack (three times
// a run at most) and goes on; one still waiting after the hang time (60000 ms unless given), far beyond what
// any load makes of these calls, is a hang: the host prints every thread's stack and ends at once with
// status 1, since its threads cannot be joined. After the run each kind of call prints its count, its longest
// and its 99th percentile wait in milliseconds, and the host ends with status 0 through exit, with every
// reference kept, as the application may (the core stops its engines and builds then).
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/api/image_preview.h"
#include "core/api/renderer.h"
#include "core/framework/testing/host_entry.h"
#include "core/framework/testing/thread_stacks.h"

namespace {

using iface::iptr;
using namespace quorvel;
using quorvel::testing::attach;
using quorvel::testing::attach_material;
using quorvel::testing::host_fail;
using clock_type = std::chrono::steady_clock;

enum kind_t { move_kind, pick_kind, thumbnail_kind, kinds };
const char* const kind_names[kinds] = {"move bracket", "pick", "thumbnail request"};

// When each thread's call in progress began (0 for none), for the watchdog, and every finished call's wait.
struct waits_t {
    std::array<std::atomic<clock_type::rep>, kinds> started{};
    std::mutex lock;
    std::array<std::vector<double>, kinds> taken;

    template <class Call>
    void time(kind_t kind, Call&& call)
    {
        const auto start = clock_type::now();
        started[kind].store(start.time_since_epoch().count());
        call();
        started[kind].store(0);
        const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
        const std::lock_guard<std::mutex> hold(lock);
        taken[kind].push_back(ms);
    }
    bool in_progress() const
    {
        return std::any_of(started.begin(), started.end(), [](const auto& since) { return since.load() != 0; });
    }
};

std::chrono::milliseconds milliseconds_argument(int argc, char** argv, int index, int otherwise)
{
    return std::chrono::milliseconds(argc > index ? std::atoi(argv[index]) : otherwise);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5)
        host_fail("usage: test_edit_load_host <core library> <seconds> [<report milliseconds> [<hang milliseconds>]]");
    const auto run_time = std::chrono::seconds(std::atoi(argv[2]));
    const auto report_after = milliseconds_argument(argc, argv, 3, 2000);
    const auto hang_after = milliseconds_argument(argc, argv, 4, 60000);

    quorvel::testing::host_entry_t entry(argv[1]);
    const iptr<api::i_quorvel_t>& root = entry.root;
    // three large grids and three balls of one material, each under a translation of its own
    root->begin_edit();
    const auto scene = entry.make(api::clsids::Scene);
    attach(scene, "environment", entry.make(api::clsids::SunSkyEnvironment));
    const auto material = entry.make(api::clsids::GenericMaterial);
    std::vector<iptr<api::i_node1_t>> places;
    constexpr int objects = 6;
    for (int i = 0; i < objects; ++i) {
        const auto object = entry.make(api::clsids::SurfaceInstance);
        if (i < objects / 2)
            attach(object, "geometry", quorvel::testing::make_grid(entry, 150, float(i) - 1.5f));
        else
            attach_material(object, material);
        const auto place = entry.make(api::clsids::SRTTransform);
        places.push_back(entry.float3(0.0f, 0.0f, 0.0f));
        attach(place, "translation", places.back());
        attach(object, "transform", place);
        attach(scene, "instances", object);
    }
    constexpr int width = 160, height = 120;
    const auto renderer = quorvel::testing::make_renderer(entry, scene, width, height);
    root->end_edit();
    iface::query<api::i_renderer_t>(renderer)->resume();

    waits_t waits;
    const auto end = clock_type::now() + run_time;
    // sleeps a random time in [low, high] ms; false once the run is over
    const auto pause_between = [&](std::mt19937& random, int low, int high) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(low, high)(random)));
        return clock_type::now() < end;
    };
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    std::fflush(stdout);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> offset(-0.3f, 0.3f);
        for (int move = 1; pause_between(random, 400, 700); ++move) {
            const std::size_t which = random() % places.size();
            waits.time(move_kind, [&] {
                root->begin_edit();
                iface::query<api::i_float3_t>(places[which])->set_value(sml::float3{{offset(random), offset(random), 0.0f}});
                root->end_edit();
            });
            if (move % 8 == 0 && !pause_between(random, 3000, 4000))
                break;
        }
    });
    threads.emplace_back([&] {
        std::mt19937 random(seed + 1);
        const auto picking = iface::query<api::i_screen_interceptor_t>(renderer);
        while (pause_between(random, 5, 35)) {
            const sml::float2 point{{float(random() % width), float(random() % height)}};
            api::screen_hit_t hit;
            waits.time(pick_kind, [&] { picking->pick(point, hit); });
        }
    });
    threads.emplace_back([&] {
        std::mt19937 random(seed + 2);
        const auto preview = iface::query<api::i_image_preview_t>(material);
        const auto progress = iface::query<api::i_preview_finished_t>(material);
        for (int round = 0; pause_between(random, 20, 200); ++round) {
            // a size not asked for before builds the thumbnail's scene anew; every other request is kept until
            // its thumbnail has had its last pass, as the library's browser keeps it
            const std::int32_t size[2] = {8 + round % 57, 8 + (round / 57) % 57};
            std::uint32_t id = 0;
            waits.time(thumbnail_kind, [&] { id = preview->request_preview(size, [](const std::int32_t*, const float*) {}); });
            if (round % 2 == 0)
                pause_between(random, 20, 300);
            else
                for (const auto give_up = clock_type::now() + std::chrono::seconds(10);
                     !progress->preview_finished(size) && clock_type::now() < give_up;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            waits.time(thumbnail_kind, [&] { preview->cancel_preview(id); });
        }
    });

    // The watchdog, to the end of the run and then while a call is still in progress.
    int reports = 0;
    std::array<clock_type::rep, kinds> reported{};
    while (clock_type::now() < end || waits.in_progress()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int kind = 0; kind < kinds; ++kind) {
            const clock_type::rep started = waits.started[kind].load();
            if (started == 0)
                continue;
            const auto waited = clock_type::now() - clock_type::time_point(clock_type::duration(started));
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
            if (waited >= hang_after) {
                std::printf("a %s has waited %lld ms: it hangs\n", kind_names[kind], ms);
                quorvel::testing::print_thread_stacks();
                std::fflush(stdout);
                std::_Exit(1);
            }
            if (waited >= report_after && started != reported[kind]) {
                reported[kind] = started;
                std::printf("a %s has waited %lld ms\n", kind_names[kind], ms);
                if (++reports <= 3)
                    quorvel::testing::print_thread_stacks();
                std::fflush(stdout);
            }
        }
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int kind = 0; kind < kinds; ++kind) {
        std::vector<double>& taken = waits.taken[kind];
        std::sort(taken.begin(), taken.end());
        const double longest = taken.empty() ? 0.0 : taken.back();
        const double p99 = taken.empty() ? 0.0 : taken[std::min(taken.size() - 1, taken.size() * 99 / 100)];
        std::printf("%s: %zu calls, longest %.1f ms, 99th percentile %.1f ms\n", kind_names[kind], taken.size(),
                    longest, p99);
    }
    std::printf("%d calls waited %lld ms or more\n", reports, static_cast<long long>(report_after.count()));
    std::fflush(stdout);
    // every reference above stays: exit runs no destructor of this frame
    std::exit(0);
}
