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
//
// The table of cells, one run each:
//     test_exit_host <core library> cell <place> <activity>
// ends the process from one place while another thread does one thing in the core (the tables `places` and
// `activities` below); a cell that cannot occur ends at once with status 77, saying why (`cannot_occur`).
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
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/api/image_preview.h"
#include "core/api/output.h"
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
// watch uses nothing that the statics' destruction frees; watch_the_end starts it alone, for an end by main's
// return.
void watch_the_end(const char* where)
{
    std::thread([where] {
        std::this_thread::sleep_for(end_limit);
        std::fprintf(stderr, "test_exit_host: the process had not ended %lld s after the exit from %s\n",
                     static_cast<long long>(end_limit.count()), where);
        std::fflush(stderr);
        quorvel::testing::print_thread_stacks(std::chrono::seconds(30));
        std::_Exit(4);
    }).detach();
}
[[noreturn]] void exit_from(const char* where)
{
    watch_the_end(where);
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

// --- the table of cells: a place the process ends from, beside one thing another thread does in the core ---

// Where the process ends. `pass_of` is the renderer whose pass the end comes in (0 for A, 1 for B), -1 for none.
struct place_t {
    const char* name;
    const char* what;
    int pass_of;
};
const place_t places[] = {
    {"progress-a", "a progress callback of renderer A", 0},
    {"progress-b", "a progress callback of renderer B", 1},
    {"update-a", "an update callback of renderer A's beauty output", 0},
    {"update-b", "an update callback of renderer B's beauty output", 1},
    {"thumbnail-asking", "a thumbnail's first picture, handed over inside its request on the asking thread", -1},
    {"thumbnail-manager", "a thumbnail's delivery on the preview manager's thread", -1},
    {"observer-bracket-end", "an observer of A's scene, inside A's set-up at the end of a bracket", -1},
    {"observer-set-up", "an observer of renderer A, inside A's set-up for a cap outside any bracket", -1},
    {"host-thread", "a thread of the host's own", -1},
    {"main-exit", "main's exit", -1},
    {"main-return", "main's return", -1},
    {"static-root", "main's return, with the engine root held by a static object", -1},
};

// What another thread does meanwhile. Renderer B, made first, renders a scene of its own; A renders the scene
// that the brackets change, with a large mesh that a change moves, so that its hierarchy is built again in the
// background after the scene's quiet time.
struct activity_t {
    const char* name;
    const char* what;
};
const activity_t activities[] = {
    {"pass", "nothing but the renderers' passes"},
    {"set-up-in-bracket", "ends a bracket that moved a mesh of A's scene, held in A's set-up by an observer"},
    {"set-up-outside-bracket", "caps renderer B outside any bracket, held in B's set-up by an observer"},
    {"take-in", "has moved a mesh of A's scene, whose hierarchy is built again and taken in"},
    {"build", "has moved a mesh of A's scene, whose hierarchy is being built again in the background"},
    {"thumbnail-turn", "asks for a thumbnail of a new size while a delivery of another size runs"},
    {"bracket-waits-for-pass", "begins a bracket, whose pause waits for the pass or delivery the process ends in"},
    {"thumbnail-scene-waits-for-pass",
     "asks for a thumbnail of a new size, whose preview scene's bracket waits for the pass the process ends in"},
    {"cap-waits-for-pass", "caps a renderer whose pass is under way, and waits for it"},
    {"drop-in-bracket", "drops its last reference to renderer B inside a bracket"},
    {"drop-outside-bracket", "drops its last reference to renderer B outside any bracket"},
    {"drop-in-observer", "drops its last reference to renderer B from an observer in A's set-up at a bracket's end"},
};

// Why a cell cannot occur; null for one that can.
const char* cannot_occur(const place_t& place, const std::string& activity)
{
    const std::string at = place.name;
    const bool brackets =
        activity == "set-up-in-bracket" || activity == "drop-in-bracket" || activity == "drop-in-observer";
    if (activity == "bracket-waits-for-pass" && place.pass_of < 0 && at != "thumbnail-manager")
        return "the process does not end inside a pass or a delivery there, so no bracket waits for it";
    if (activity == "thumbnail-scene-waits-for-pass" && place.pass_of < 0)
        return "the process does not end inside a renderer's pass there, so no preview scene's bracket waits for it";
    if (at == "observer-bracket-end" && brackets)
        return "two threads' brackets never overlap: the place's bracket waits for the end of the activity's";
    if (at == "observer-bracket-end" && (activity == "set-up-outside-bracket" || activity == "cap-waits-for-pass"))
        return "a renderer's calls run only while no other thread edits (quorvel.h): the activity's cap does";
    if (at == "observer-set-up" && brackets)
        return "a renderer's calls run only while no other thread edits (quorvel.h): the place's cap does";
    if (at == "thumbnail-asking" && brackets)
        return "a thumbnail request waits for the edit gate that the activity's bracket holds";
    if (at == "thumbnail-asking" && activity == "thumbnail-turn")
        return "the request that delivers holds the edit gate: another thread's request waits for the gate, not "
               "for the delivery's turn";
    if (at == "observer-bracket-end" && activity == "thumbnail-turn")
        return "the waiting request holds the edit gate: the place's bracket waits for the request to end";
    if ((activity == "set-up-in-bracket" || activity == "drop-in-observer") && place.pass_of == 0)
        return "renderer A renders no pass during its own set-up, which the activity holds";
    if (activity == "set-up-outside-bracket" && place.pass_of == 1)
        return "renderer B renders no pass during its own set-up, which the activity holds";
    return nullptr;
}

namespace cell {

const place_t* place = nullptr;
std::string activity;
// how long a place holds once the activity is under way, and how long a set-up or a delivery is held
std::atomic<int> settle_ms{150};
constexpr std::chrono::milliseconds hold{1000};

// the place may end the process from now on; the place's thread is there; the activity is under way
std::atomic<bool> armed{false}, place_held{false}, under_way{false}, fired{false};
std::atomic<std::thread::id> main_id{}, activity_id{};

quorvel::testing::host_entry_t* entry = nullptr;
api::i_quorvel_t* root = nullptr;
// What the host made, kept to the end as a host that never releases may: never destroyed, since a reference
// released by the statics' destruction would come after the core's end.
struct made_t {
    iptr<api::i_node1_t> scene_a, scene_b, moved_translation, material, renderer_a, renderer_b;
    iptr<api::i_renderer_t> rendering_a, rendering_b;
    iptr<api::i_output_t> output_a, output_b;
};
made_t& made = *new made_t;
iptr<api::i_node1_t>&scene_a = made.scene_a, &scene_b = made.scene_b, &moved_translation = made.moved_translation,
                     &material = made.material, &renderer_a = made.renderer_a, &renderer_b = made.renderer_b;
iptr<api::i_renderer_t>&rendering_a = made.rendering_a, &rendering_b = made.rendering_b;
iptr<api::i_output_t>&output_a = made.output_a, &output_b = made.output_b;
std::atomic<int> passes_of[2] = {0, 0};

// the renderer whose pass the cap of a cell away from a pass waits for, and whether that pass is held now
std::atomic<int> slow_renderer{-1};
std::atomic<bool> slow_pass_held{false}, slow_delivery_held{false};

bool on(const std::atomic<std::thread::id>& id) { return id.load() == std::this_thread::get_id(); }

void arm()
{
    under_way.store(true);
    armed.store(true);
}

// The place's thread is at the place: it waits for the activity, lets it reach its wait, and ends the process.
// False when this is not the cell's place or it is not yet time.
bool hold_place(const char* name)
{
    if (!armed.load() || place->name != std::string(name) || fired.exchange(true))
        return false;
    place_held.store(true);
    wait_for(under_way, "activity under way");
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms.load()));
    return true;
}
void at_place(const char* name)
{
    if (hold_place(name))
        exit_from(place->what);
}

// Moves the mesh of A's scene in a bracket: A is set up at its end, and the hierarchy built again later.
void move_a()
{
    static std::atomic<int> moves{0};
    const float y = moves.fetch_add(1) % 2 == 0 ? 0.2f : 0.0f;
    root->begin_edit();
    iface::query<api::i_float3_t>(moved_translation)->set_value(sml::float3{{0.0f, y, 0.0f}});
    root->end_edit();
}

void drop_b()
{
    output_b = nullptr;
    rendering_b = nullptr;
    renderer_b = nullptr;
}

// Holds a set-up (in an observer) or a delivery under way for `hold`, once.
void hold_activity()
{
    static std::atomic<bool> once{false};
    if (once.exchange(true))
        return;
    arm();
    std::this_thread::sleep_for(hold);
}

void in_pass(int renderer, const char* progress_place)
{
    passes_of[renderer].fetch_add(1);
    if (slow_renderer.load() == renderer && !slow_pass_held.exchange(true))
        std::this_thread::sleep_for(hold);
    at_place(progress_place);
}

iptr<api::i_renderer_t> rendering(int renderer) { return renderer == 0 ? rendering_a : rendering_b; }

// What the activity's thread does; a call that the end lets go returns here, and the thread does no more.
void run_activity()
{
    activity_id.store(std::this_thread::get_id());
    const int pass_of = place->pass_of;
    if (activity == "pass") {
        arm();
    } else if (activity == "set-up-in-bracket" || activity == "drop-in-observer") {
        // the observer of A's scene holds the set-up, or drops B in it
        move_a();
    } else if (activity == "set-up-outside-bracket") {
        rendering_b->set_max_pixels(64 * 48);
    } else if (activity == "take-in" || activity == "build") {
        move_a();
        if (activity == "build") {
            // past the quiet time, into the build
            std::this_thread::sleep_for(std::chrono::milliseconds(520));
            settle_ms.store(20);
        } else {
            // the place holds through the quiet time, the build and the take-in that waits for it
            settle_ms.store(1500);
        }
        arm();
    } else if (activity == "thumbnail-turn") {
        const auto preview = iface::query<api::i_image_preview_t>(material);
        if (std::string(place->name) != "thumbnail-manager") {
            const std::int32_t slow_size[2] = {64, 64};
            preview->request_preview(slow_size, [](const std::int32_t*, const float*) {
                if (on(activity_id) || slow_delivery_held.exchange(true))
                    return;
                arm();
                std::this_thread::sleep_for(hold);
            });
            wait_for(under_way, "slow delivery");
        } else {
            armed.store(true);
            wait_for(place_held, "place");
            under_way.store(true);
        }
        const std::int32_t new_size[2] = {80, 80};
        preview->request_preview(new_size, [](const std::int32_t*, const float*) {});
    } else if (activity == "bracket-waits-for-pass") {
        armed.store(true);
        wait_for(place_held, "place");
        under_way.store(true);
        root->begin_edit();
    } else if (activity == "thumbnail-scene-waits-for-pass") {
        armed.store(true);
        wait_for(place_held, "place");
        under_way.store(true);
        const std::int32_t new_size[2] = {72, 72};
        iface::query<api::i_image_preview_t>(material)->request_preview(new_size,
                                                                        [](const std::int32_t*, const float*) {});
    } else if (activity == "cap-waits-for-pass") {
        if (pass_of >= 0) {
            armed.store(true);
            wait_for(place_held, "place");
            under_way.store(true);
            rendering(pass_of)->set_max_pixels(64 * 48);
        } else {
            // the place's own cap is A's
            const int slow = std::string(place->name) == "observer-set-up" ? 1 : 0;
            slow_renderer.store(slow);
            wait_for(slow_pass_held, "slow pass");
            arm();
            rendering(slow)->set_max_pixels(64 * 48);
        }
    } else if (activity == "drop-in-bracket" || activity == "drop-outside-bracket") {
        const bool bracket = activity == "drop-in-bracket";
        if (pass_of == 1) {
            // B's callback is the place: the drop joins the thread the process ends on
            armed.store(true);
            wait_for(place_held, "place");
            under_way.store(true);
        } else {
            arm();
            wait_for(place_held, "place");
        }
        if (bracket)
            root->begin_edit();
        drop_b();
        if (bracket)
            root->end_edit();
    }
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

void scene_a_observer()
{
    if (on(main_id)) {
        at_place("observer-bracket-end");
        return;
    }
    if (!on(activity_id))
        return;
    if (activity == "set-up-in-bracket") {
        hold_activity();
    } else if (activity == "drop-in-observer") {
        static std::atomic<bool> once{false};
        if (once.exchange(true))
            return;
        arm();
        // B renders beside A's set-up: its pass, when that is the place, is held now
        const auto give_up = std::chrono::steady_clock::now() + hold;
        while (!place_held.load() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!place_held.load())
            std::fprintf(stderr, "test_exit_host: the place was not reached while the observer held A's set-up\n");
        drop_b();
    }
}

iptr<api::i_output_t> beauty(const iptr<api::i_node1_t>& renderer)
{
    const auto outputs = iface::query<api::i_output_list_t>(renderer)->get_outputs();
    const auto found = outputs.find("beauty(rgba)");
    if (found == outputs.end())
        host_fail("a renderer lists no beauty(rgba)");
    return found->second;
}

int run(const char* library, const std::string& place_name, const std::string& activity_name)
{
    for (const place_t& candidate : places)
        if (place_name == candidate.name)
            place = &candidate;
    if (!place || std::none_of(std::begin(activities), std::end(activities),
                               [&](const activity_t& a) { return activity_name == a.name; }))
        host_fail("unknown cell " + place_name + " x " + activity_name);
    activity = activity_name;
    if (const char* why = cannot_occur(*place, activity)) {
        std::printf("the cell cannot occur: %s\n", why);
        return 77;
    }
    main_id.store(std::this_thread::get_id());
    if (std::atexit(&check_after_the_end) != 0)
        host_fail("the check after the end could not be registered");

    entry = new quorvel::testing::host_entry_t(library);
    root = entry->root.get();
    root->begin_edit();
    // B first, over a scene of its own
    scene_b = entry->make(api::clsids::Scene);
    attach(scene_b, "instances", entry->make(api::clsids::SurfaceInstance));
    attach(scene_b, "environment", entry->make(api::clsids::SunSkyEnvironment));
    renderer_b = quorvel::testing::make_renderer(*entry, scene_b, 64, 48);
    scene_a = entry->make(api::clsids::Scene);
    attach(scene_a, "instances", entry->make(api::clsids::SurfaceInstance));
    attach(scene_a, "environment", entry->make(api::clsids::SunSkyEnvironment));
    const auto still = entry->make(api::clsids::SurfaceInstance);
    attach(still, "geometry", quorvel::testing::make_grid(*entry, 300, -1.5f));
    attach(scene_a, "instances", still);
    const auto moving = entry->make(api::clsids::SurfaceInstance);
    attach(moving, "geometry", quorvel::testing::make_grid(*entry, 300, 0.5f));
    const auto placement = entry->make(api::clsids::SRTTransform);
    moved_translation = entry->float3(0.0f, 0.0f, 0.0f);
    attach(placement, "translation", moved_translation);
    attach(moving, "transform", placement);
    attach(scene_a, "instances", moving);
    renderer_a = quorvel::testing::make_renderer(*entry, scene_a, 64, 48);
    material = entry->make(api::clsids::GenericMaterial);
    root->end_edit();

    rendering_a = iface::query<api::i_renderer_t>(renderer_a);
    rendering_b = iface::query<api::i_renderer_t>(renderer_b);
    rendering_a->add_progress_callback([](const api::i_renderer_t::stats_t&) { in_pass(0, "progress-a"); });
    rendering_b->add_progress_callback([](const api::i_renderer_t::stats_t&) { in_pass(1, "progress-b"); });
    scene_a->add_observer(&scene_a_observer);
    renderer_a->add_observer([] {
        if (on(main_id))
            at_place("observer-set-up");
    });
    renderer_b->add_observer([] {
        if (on(activity_id) && activity == "set-up-outside-bracket")
            hold_activity();
    });
    rendering_b->resume();
    rendering_a->resume();
    // the outputs are made by the first set-up
    output_a = beauty(renderer_a);
    output_b = beauty(renderer_b);
    using update_t = api::i_output_t::UpdateType;
    output_a->add_update_callback([](update_t, const boost::posix_time::ptime&) { at_place("update-a"); });
    output_b->add_update_callback([](update_t, const boost::posix_time::ptime&) { at_place("update-b"); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (passes_of[0].load() == 0 || passes_of[1].load() == 0)
        if (std::chrono::steady_clock::now() > give_up)
            host_fail("the renderers announced no pass");
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

    if (place_name == "static-root") {
        static_root.root = entry->root;
        entry->root = nullptr;
    }
    const std::string at = place->name;
    const auto preview = iface::query<api::i_image_preview_t>(material);
    const std::int32_t size[2] = {96, 96};
    // the first request for the size asked again at the place, made and under way before the activity begins
    if (at == "thumbnail-asking") {
        preview->request_preview(size, [](const std::int32_t*, const float*) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::thread(&run_activity).detach();

    if (at == "thumbnail-manager" || at == "thumbnail-asking") {
        if (at == "thumbnail-manager") {
            wait_for(armed, "the cell's cue");
            preview->request_preview(size, [](const std::int32_t*, const float*) {
                if (!on(main_id) && !on(activity_id))
                    at_place("thumbnail-manager");
            });
        } else {
            wait_for(armed, "the cell's cue");
            preview->request_preview(size, [](const std::int32_t*, const float*) { at_place("thumbnail-asking"); });
            host_fail("the second request for the thumbnail had no picture at once");
        }
    } else if (at == "observer-bracket-end") {
        wait_for(armed, "the cell's cue");
        move_a();
        host_fail("the scene's observer did not end the process at the end of the bracket");
    } else if (at == "observer-set-up") {
        wait_for(armed, "the cell's cue");
        // a cap of no new size: the set-up runs all the same
        rendering_a->set_max_pixels(2147483647);
        host_fail("the renderer's observer did not end the process in the set-up for the cap");
    } else if (at == "host-thread") {
        wait_for(armed, "the cell's cue");
        std::thread([] { at_place("host-thread"); }).detach();
    } else if (at == "main-exit") {
        wait_for(armed, "the cell's cue");
        at_place("main-exit");
    } else if (at == "main-return" || at == "static-root") {
        wait_for(armed, "the cell's cue");
        if (hold_place(at.c_str())) {
            watch_the_end(place->what);
            return 0;
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(60));
    host_fail(std::string("the process did not end from ") + place->what + " within a minute");
}

} // namespace cell

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[2]) == "cell")
        return cell::run(argv[1], argv[3], argv[4]);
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
