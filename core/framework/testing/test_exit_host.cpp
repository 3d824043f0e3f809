// A host of the core's public entry alone that ends the process while a renderer renders, as a host that
// never releases what it made may:
//     test_exit_host <core library> <milliseconds> <mode>
// It loads the library, renders a small lit scene and calls exit(0) the given time after the renderer announced
// its first pass, keeping every reference it made. The modes:
// - "keep": as above.
// - "static-root": the engine root is held by a static object made before the library was loaded, so that the
//   root goes at exit after every static object of the core and of its libraries.
// - "move": the scene holds two large meshes as well, one of which the host moves after the first pass: the
//   time counts from the move, and from its quiet time on the scene builds its hierarchy again in the
//   background.
// - "callback-exit": moves as "move" does, and the exit comes from the renderer's progress callback, on the
//   render thread inside its pass, at its first pass once the time has gone by since the move; the callback
//   sleeps 100 to 200 ms a pass, as a host that writes a large image does, so that the take-in of the moved
//   scene's hierarchy most likely waits for a pass that is inside the callback.
// - "observer-exit": exit(0) from an observer of the scene node when the end of the move's bracket updates the
//   scene, inside the renderer's set-up (the time is not used).
// - "bracket-exit": the progress callback ends the process while the main thread begins a bracket, whose pause
//   waits for the pass that the callback is part of, holding the engines' lock that the end takes.
// - "drop-exit": the progress callback ends the process while the main thread drops its last reference to the
//   renderer, whose destruction joins the render thread that the callback runs on.
// - "thumbnail-again-exit": the main thread asks for a material's thumbnail, and the given time later asks again
//   for the same size; the second request's first picture, handed over at once on the main thread, ends the
//   process while the preview manager's thread most likely renders the next pass.
// - "thumbnail-bracket-exit": the first delivery of a material's thumbnail, on the preview manager's thread,
//   ends the process while another thread begins a bracket, which pauses the preview manager.
//
// Any end but exit status 0 is the fault (a crash in static destruction, an abort, a report of the thread
// checker or of the lock-order check, a hang that the test kills), and so is what the core logs of its own
// threads running on after its end. So is a progress callback that the host sees run once the core's end has
// returned (an exit handler registered before the library was loaded runs after the core's own): the host says
// so on the standard error stream and ends with status 3. A process still there some time after its exit was
// called hangs in the end: the host says from where the exit came, prints every thread's stack and ends with
// status 4.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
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
using quorvel::testing::host_fail;

// Made before main, so destroyed after everything the library made after its load.
struct root_holder_t {
    iptr<api::i_quorvel_t> root;
} static_root;

// the passes the renderer announced, counted by its progress callback
std::atomic<int> passes{0};

// Runs once the core's end has returned: no progress callback runs any more.
void check_after_the_end()
{
    const int passes_at_the_end = passes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (passes.load() != passes_at_the_end) {
        std::fprintf(stderr, "test_exit_host: a progress callback ran after the core's end had returned\n");
        std::fflush(stderr);
        std::_Exit(3);
    }
}

// The core's end joins a render pass and a build that each stop between two tiles: seconds at most, on a loaded
// machine and under a sanitizer.
constexpr std::chrono::seconds end_limit{15};

// Ends the process from `where`; a process still there after end_limit says so with every thread's stack. The
// watch uses nothing that the statics' destruction frees.
[[noreturn]] void exit_from(const char* where)
{
    std::thread([where] {
        std::this_thread::sleep_for(end_limit);
        std::fprintf(stderr, "test_exit_host: the process had not ended %lld s after the exit from %s\n",
                     static_cast<long long>(end_limit.count()), where);
        std::fflush(stderr);
        quorvel::testing::print_thread_stacks(std::chrono::seconds(30));
        std::_Exit(4);
    }).detach();
    std::exit(0);
}

// Waits until `flag` is set; the host fails when it is not within a minute.
void wait_for(const std::atomic<bool>& flag, const char* what)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!flag.load())
        if (std::chrono::steady_clock::now() > give_up)
            host_fail(std::string("no ") + what + " within a minute");
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const std::vector<std::string> modes = {"keep",          "static-root",  "move",      "callback-exit",
                                        "observer-exit", "bracket-exit", "drop-exit", "thumbnail-again-exit",
                                        "thumbnail-bracket-exit"};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        host_fail("usage: test_exit_host <core library> <milliseconds> <mode>");
    const std::string mode = argv[3];
    if (std::find(modes.begin(), modes.end(), mode) == modes.end())
        host_fail("unknown mode " + mode);
    const int milliseconds = std::atoi(argv[2]);
    const bool moves = mode == "move" || mode == "callback-exit" || mode == "observer-exit";
    // before the library registers its end, so run after it
    if (std::atexit(&check_after_the_end) != 0)
        host_fail("the check after the end could not be registered");

    quorvel::testing::host_entry_t entry(argv[1]);
    iptr<api::i_quorvel_t>& root = entry.root;

    root->begin_edit();
    const auto scene = entry.make(api::clsids::Scene);
    const auto ball = entry.make(api::clsids::SurfaceInstance);
    attach(scene, "instances", ball);
    attach(scene, "environment", entry.make(api::clsids::SunSkyEnvironment));
    // the grids: one where it stands, one placed by a transform that the host moves
    const auto moved_translation = entry.float3(0.0f, 0.0f, 0.0f);
    if (moves) {
        const auto still = entry.make(api::clsids::SurfaceInstance);
        attach(still, "geometry", quorvel::testing::make_grid(entry, 300, -1.5f));
        attach(scene, "instances", still);
        const auto moving = entry.make(api::clsids::SurfaceInstance);
        attach(moving, "geometry", quorvel::testing::make_grid(entry, 300, 0.5f));
        const auto placement = entry.make(api::clsids::SRTTransform);
        attach(placement, "translation", moved_translation);
        attach(moving, "transform", placement);
        attach(scene, "instances", moving);
    }
    const auto material = entry.make(api::clsids::GenericMaterial);
    iptr<api::i_node1_t> renderer = quorvel::testing::make_renderer(entry, scene, 64, 48);
    root->end_edit();

    if (mode == "static-root") {
        static_root.root = root;
        root = nullptr;
    }
    iptr<api::i_renderer_t> rendering = iface::query<api::i_renderer_t>(renderer);
    // what the main thread does now, which the progress callback waits for in some modes
    static std::atomic<bool> main_goes_on{false}, in_callback{false};
    // the callback stays registered to the end, as the renderer does
    static std::atomic<std::int64_t> moved_at{0};
    rendering->add_progress_callback([mode, milliseconds](const api::i_renderer_t::stats_t&) {
        passes.fetch_add(1);
        if (mode == "bracket-exit" || mode == "drop-exit") {
            in_callback.store(true);
            wait_for(main_goes_on, "move of the main thread");
            // the main thread's bracket waits for this pass, or its destruction of the renderer for this thread
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            exit_from(mode == "bracket-exit" ? "a progress callback whose pass a bracket waits for"
                                             : "a progress callback whose renderer the main thread destroys");
        }
        if (mode != "callback-exit")
            return;
        thread_local std::minstd_rand random(std::random_device{}());
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 200)(random)));
        const std::int64_t moved = moved_at.load();
        const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
        if (moved != 0 && now - moved >= std::chrono::nanoseconds(std::chrono::milliseconds(milliseconds)).count())
            exit_from("a progress callback during the take-in of the scene's hierarchy");
    });
    rendering->resume();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (passes.load() == 0)
        if (std::chrono::steady_clock::now() > give_up)
            host_fail("the renderer announced no pass");
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

    if (mode == "bracket-exit" || mode == "drop-exit") {
        wait_for(in_callback, "progress callback");
        main_goes_on.store(true);
        if (mode == "bracket-exit") {
            root->begin_edit();
        } else {
            // outside a bracket, as a host that drops its renderer on the thread that renders its view may
            rendering = nullptr;
            renderer = nullptr;
        }
        std::this_thread::sleep_for(std::chrono::seconds(60));
        host_fail("the progress callback did not end the process within a minute");
    }
    if (mode == "thumbnail-again-exit" || mode == "thumbnail-bracket-exit") {
        const auto preview = iface::query<api::i_image_preview_t>(material);
        const std::int32_t size[2] = {96, 96};
        static std::atomic<bool> delivered{false};
        const bool on_worker = mode == "thumbnail-bracket-exit";
        preview->request_preview(size, [on_worker](const std::int32_t*, const float*) {
            if (!on_worker || delivered.exchange(true))
                return;
            wait_for(main_goes_on, "bracket begun");
            // the other thread's bracket pauses the preview manager meanwhile
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            exit_from("a thumbnail's delivery on the preview manager's thread while another thread begins a bracket");
        });
        if (on_worker) {
            std::thread([&root] {
                wait_for(delivered, "thumbnail's delivery");
                main_goes_on.store(true);
                root->begin_edit();
                std::this_thread::sleep_for(std::chrono::seconds(60));
            }).detach();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            preview->request_preview(size, [](const std::int32_t*, const float*) {
                exit_from("the first picture of a second request for a thumbnail, inside the request");
            });
            host_fail("the second request for the thumbnail had no picture at once");
        }
        std::this_thread::sleep_for(std::chrono::seconds(60));
        host_fail("the thumbnail's delivery did not end the process within a minute");
    }

    if (mode == "observer-exit")
        scene->add_observer([] { exit_from("an observer inside a renderer's set-up"); });
    if (moves) {
        root->begin_edit();
        iface::query<api::i_float3_t>(moved_translation)->set_value(sml::float3{{0.0f, 0.2f, 0.0f}});
        root->end_edit();
        moved_at.store(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    if (mode == "observer-exit")
        host_fail("the scene's observer did not run at the end of the bracket");
    if (mode == "callback-exit") {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        host_fail("the progress callback did not end the process within a minute");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    // every reference above stays: exit runs no destructor of this frame
    exit_from("the main thread");
}
