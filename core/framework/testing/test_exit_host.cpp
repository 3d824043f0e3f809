// A host of the core's public entry alone that ends the process while a renderer renders, as a host that
// never releases what it made may:
//     test_exit_host <core library> <milliseconds> keep|static-root|move
// It loads the library, renders a small lit scene and calls exit(0) the given time after the renderer announced
// its first pass, keeping every reference it made. With "static-root" the engine root is held by a static object made
// before the library was loaded, so that the root goes at exit after every static object of the core and of
// its libraries. With "move" the scene holds two large meshes as well, one of which the host moves after the
// first pass: the time counts from the move, and from its quiet time on the scene builds its hierarchy again
// in the background. Any end but exit status 0 is the fault (a crash in static destruction, an abort, or a
// report of the thread checker).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/api/renderer.h"
#include "core/framework/testing/host_entry.h"

namespace {

using iface::iptr;
using namespace quorvel;
using quorvel::testing::attach;
using quorvel::testing::host_fail;

// Made before main, so destroyed after everything the library made after its load.
struct root_holder_t {
    iptr<api::i_quorvel_t> root;
} static_root;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        host_fail("usage: test_exit_host <core library> <milliseconds> keep|static-root|move");
    const std::string mode = argv[3];
    if (mode != "keep" && mode != "static-root" && mode != "move")
        host_fail("unknown mode " + mode);
    const int milliseconds = std::atoi(argv[2]);

    quorvel::testing::host_entry_t entry(argv[1]);
    iptr<api::i_quorvel_t>& root = entry.root;

    root->begin_edit();
    const auto scene = entry.make(api::clsids::Scene);
    const auto ball = entry.make(api::clsids::SurfaceInstance);
    attach(scene, "instances", ball);
    attach(scene, "environment", entry.make(api::clsids::SunSkyEnvironment));
    // the grids: one where it stands, one placed by a transform that the host moves
    const auto moved_translation = entry.float3(0.0f, 0.0f, 0.0f);
    if (mode == "move") {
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
    const auto renderer = quorvel::testing::make_renderer(entry, scene, 64, 48);
    root->end_edit();

    if (mode == "static-root") {
        static_root.root = root;
        root = nullptr;
    }
    const auto rendering = iface::query<api::i_renderer_t>(renderer);
    // the callback stays registered to the end, as the renderer does
    static std::atomic<int> passes{0};
    rendering->add_progress_callback([](const api::i_renderer_t::stats_t&) { passes.fetch_add(1); });
    rendering->resume();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (passes.load() == 0)
        if (std::chrono::steady_clock::now() > give_up)
            host_fail("the renderer announced no pass");
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (mode == "move") {
        root->begin_edit();
        iface::query<api::i_float3_t>(moved_translation)->set_value(sml::float3{{0.0f, 0.2f, 0.0f}});
        root->end_edit();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    // every reference above stays: exit runs no destructor of this frame
    std::exit(0);
}
