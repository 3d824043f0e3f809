// The end of a process that still renders: hosts that call exit(0) with a renderer rendering and every
// reference kept, the engine root held by them or by a static object that goes after the core's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/framework/core.h"
#include "core/framework/joined_thread.h"
#include "core/framework/testing/core_log_capture.h"
#include "core/framework/testing/test_engine.h"
#include "core/renderer/renderer_testing.h"

extern char** environ;

namespace {

// How one run of a program ended: its exit status, or the signal that ended it, and what it wrote to stderr.
struct run_end_t {
    bool exited = false;
    int status = -1;
    int signal = 0;
    bool timed_out = false;
    std::string errors;

    // what the core logs of anything of its own that goes on after its end is a fault as well
    bool clean() const { return exited && status == 0 && errors.find("after the process's end") == std::string::npos; }
    std::string describe() const
    {
        std::string text = timed_out ? "did not end within its time and was killed"
                           : exited  ? "exited with status " + std::to_string(status)
                                     : "was ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
        if (!errors.empty())
            text += "; it wrote: " + errors.substr(0, 600);
        return text;
    }
};

// Runs `arguments` (the program first) with its stderr in `error_file` and waits at most `limit`. The
// programs keep their references through the exit on purpose: a leak check would report what they kept.
run_end_t run_program(const std::vector<std::string>& arguments, const std::string& error_file,
                      std::chrono::seconds limit)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) != 0)
            environment.emplace_back(*variable);
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<char*> env;
    for (std::string& variable : environment)
        env.push_back(variable.data());
    env.push_back(nullptr);
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    run_end_t end;
    if (spawned != 0) {
        end.errors = std::string("could not start: ") + std::strerror(spawned);
        return end;
    }
    const auto give_up = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (std::chrono::steady_clock::now() > give_up) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            end.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end.exited = !end.timed_out && WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::ifstream errors(error_file);
    std::ostringstream text;
    text << errors.rdbuf();
    end.errors = text.str();
    return end;
}

// Runs the exit host `runs` times in `mode`, the exit from `first` to `last` milliseconds after its cue, each
// run given `limit`: every run must end with status 0.
void expect_clean_ends(const char* mode, int runs, int first, int last, std::chrono::seconds limit)
{
    const std::string error_file = ::testing::TempDir() + "process_end_errors_" + mode + ".txt";
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        const int milliseconds = first + ((last - first) * run) / (runs - 1);
        const run_end_t end =
            run_program({QUORVEL_EXIT_HOST, QUORVEL_CORE_LIBRARY, std::to_string(milliseconds), mode}, error_file, limit);
        if (!end.clean()) {
            ++failed;
            ADD_FAILURE() << "run " << run << " (exit " << milliseconds << " ms after the cue) " << end.describe();
        }
    }
    EXPECT_EQ(failed, 0) << "of " << runs << " runs";
    std::remove(error_file.c_str());
}

} // namespace

// Fifty runs each way, the exit 20 to 400 ms after the first pass: a render thread that reads the core's
// tables after static destruction freed them crashes now and then; a root released after the core's statics
// (and Embree's) reaches a destroyed lock in every run.
TEST(ProcessEnd, AHostThatExitsWhileARendererRendersEndsWithStatusZero)
{
    for (const auto& [mode, label] : {std::pair{"keep", "every reference kept by the host"},
                                      {"static-root", "the root in a static object made before the core was loaded"}}) {
        SCOPED_TRACE(label);
        expect_clean_ends(mode, 50, 20, 400, std::chrono::seconds(60));
    }
}

// The exit from just before the moved scene's quiet time ends to well into the background build of its
// hierarchy, which reads Embree, the task scheduler and the core's registry of Embree scenes: a build that goes
// on through static destruction races the statics it reads (the thread checker reports it, and the process
// ends with its status) or crashes.
TEST(ProcessEnd, AHostThatExitsWhileASceneBuildsItsHierarchyAgainEndsWithStatusZero)
{
    expect_clean_ends("move", 24, 450, 1600, std::chrono::seconds(120));
}

// The exit from the renderer's progress callback, from just before the moved scene's quiet time ends to well
// into the take-in of its hierarchy, which waits for the pass that the callback is part of: an end that waits
// for the build, while the build waits for that pass, never ends (a run killed after its time).
TEST(ProcessEnd, AHostThatExitsFromAProgressCallbackDuringTheTakeInEndsWithStatusZero)
{
    expect_clean_ends("callback-exit", 30, 450, 1600, std::chrono::seconds(120));
}

// The exit from an observer of the scene, which the end of a bracket updates inside the renderer's set-up on
// the thread that ends the bracket: an end that stops that renderer under the lock its set-up holds, or
// waits for its render thread while that thread waits for the lock, never ends.
TEST(ProcessEnd, AHostThatExitsFromAnObserverDuringARenderersSetUpEndsWithStatusZero)
{
    expect_clean_ends("observer-exit", 8, 0, 0, std::chrono::seconds(60));
}

// The exit from a progress callback while the main thread waits for the callback's thread: a bracket's pause,
// which waits for the callback's pass holding the engines' lock that the end takes, and the renderer's
// destruction by the host's last reference, which joins the render thread that the end runs on (a join that
// waited for the lock of the destruction's own join never ended).
TEST(ProcessEnd, AHostThatExitsFromAProgressCallbackThatTheMainThreadWaitsForEndsWithStatusZero)
{
    for (const auto& [mode, label] :
         {std::pair{"bracket-exit", "the main thread begins a bracket, whose pause waits for the callback's pass"},
          {"drop-exit", "the main thread drops its last reference to the renderer, whose end joins the render thread"}}) {
        SCOPED_TRACE(label);
        expect_clean_ends(mode, 6, 0, 0, std::chrono::seconds(60));
    }
}

// The exit from a thumbnail's delivery: the first picture of a second request for a size already asked for,
// handed over inside the request on the asking thread while the preview manager's thread renders the next pass,
// and a delivery on the manager's thread while another thread begins a bracket, which pauses the manager. A
// delivery made under a lock of the manager would leave the end waiting for the manager's thread, and that
// thread (or the bracket's pause) for the lock; the lock-order check, on in the host, reports such a delivery
// in every run.
TEST(ProcessEnd, AHostThatExitsFromAThumbnailsDeliveryEndsWithStatusZero)
{
    for (const auto& [mode, label] :
         {std::pair{"thumbnail-again-exit", "the first picture of a second request, inside the request"},
          {"thumbnail-bracket-exit", "a delivery on the preview manager's thread while a bracket begins"}}) {
        SCOPED_TRACE(label);
        expect_clean_ends(mode, 12, 0, 600, std::chrono::seconds(60));
    }
}

// Once the end has begun, an engine that registers is refused (the engines' stop no longer reaches it), and a
// renderer made then (a host's thread that makes one while another ends the process) is stopped from the start:
// resumed, it does not render, and it has no thread that the end would have had to join. In a child process,
// whose core the end leaves ended.
TEST(ProcessEnd, AnEngineMadeOnceTheEndHasBegunIsRefusedAndARendererNeverStarts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const quorvel::renderer_testing::public_entry_t entry;
            quorvel::core().end_of_process();
            int stops = 0;
            const quorvel::testing::test_engine_t late([&](const std::string& call) { stops += call == "stop"; });
            quorvel::core().stop_engines();
            const int unjoined = quorvel::unjoined_core_threads().load();
            entry.root->begin_edit();
            const quorvel::renderer_testing::small_scene_t scene(entry);
            entry.root->end_edit();
            const auto rendering = iface::query<quorvel::api::i_renderer_t>(scene.renderer);
            rendering->resume();
            const int started = quorvel::unjoined_core_threads().load() - unjoined;
            std::fprintf(stderr, "late engine stopped: %d, renderer paused: %d, threads started: %d\n", stops,
                         rendering->is_paused() ? 1 : 0, started);
            std::_Exit(stops == 0 && rendering->is_paused() && started == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "late engine stopped: 0, renderer paused: 1, threads started: 0");
}

// The end joins the engines with the engines' lock let go at every depth its thread holds it, not one level
// only: what a joined thread does before it ends (a host's thread that makes or drops a renderer) may take that
// lock. Here the end comes inside an engine's pause, which a bracket's begin makes with the engines' lock held,
// so that the end holds it twice; the engine's join waits for a thread that registers an engine. In a child
// process, whose core the end leaves ended.
TEST(ProcessEnd, AnEndInsideAnEnginesPauseLetsItsJoinsTakeTheEnginesLock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto end_inside_a_pause = [] {
        const quorvel::renderer_testing::public_entry_t entry;
        const quorvel::testing::test_engine_t engine([](const std::string& call) {
            if (call == "pause") {
                quorvel::core().end_of_process();
                std::fprintf(stderr, "the end joined its engines beside a thread that took the engines' lock\n");
                std::_Exit(0);
            }
            if (call != "join")
                return;
            std::atomic<bool> registered{false};
            std::thread other([&] {
                const quorvel::testing::test_engine_t late([](const std::string&) {});
                registered.store(true);
            });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!registered.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!registered.load()) {
                std::fprintf(stderr, "a thread that an engine's join waits for waited 5 s for the engines' lock: "
                                     "the end holds it while it joins\n");
                std::_Exit(1);
            }
            other.join();
        });
        quorvel::core().begin_edit();
        std::fprintf(stderr, "the engine was not paused\n");
        std::_Exit(1);
    };
    EXPECT_EXIT(end_inside_a_pause(), ::testing::ExitedWithCode(0),
                "the end joined its engines beside a thread that took the engines' lock");
}

// A thread of the core that the end could not join (one that no engine owns, here) is told to whoever reads the
// log, since it may run on into the statics' destruction. In a child process, whose core the end leaves ended.
TEST(ProcessEnd, AThreadOfTheCoreLeftUnjoinedAtTheEndIsLogged)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto end_beside_an_unjoined_thread = [] {
        const quorvel::renderer_testing::public_entry_t entry;
        quorvel::testing::core_log_capture_t log;
        static std::atomic<bool> go_on{false};
        static quorvel::joined_thread_t left;
        left.start_if([] { return true; }, [] {
            while (!go_on.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        quorvel::core().end_of_process();
        int told = 0;
        for (const std::string& line : log.take())
            told += line.find("1 not joined") != std::string::npos;
        std::fprintf(stderr, "lines that tell of the unjoined thread: %d\n", told);
        std::_Exit(told == 1 ? 0 : 1);
    };
    EXPECT_EXIT(end_beside_an_unjoined_thread(), ::testing::ExitedWithCode(0),
                "lines that tell of the unjoined thread: 1");
}

// The end from a thumbnail's delivery on the preview manager's thread ends that delivery with it: a withdrawal
// on another thread, which waits for a delivery running elsewhere, and a request for a new size, which waits for
// the delivery's turn, both return at once. An end that left the delivery running kept both waiting for good. In
// a child process, whose core the end leaves ended.
TEST(ProcessEnd, AnEndInsideAThumbnailsDeliveryEndsThatDelivery)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto end_inside_a_delivery = [] {
        const quorvel::renderer_testing::public_entry_t entry;
        const auto material = entry.make(quorvel::api::clsids::GenericMaterial);
        const auto preview = iface::query<quorvel::api::i_image_preview_t>(material);
        static std::atomic<std::uint32_t> id{0};
        // the deliveries of the manager's thread from the request's return on
        static std::atomic<bool> asked{false};
        static iface::iptr<quorvel::api::i_image_preview_t> asking;
        asking = preview;
        static const std::thread::id test_thread = std::this_thread::get_id();
        const std::int32_t size[2] = {32, 32};
        id.store(preview->request_preview(size, [](const std::int32_t*, const float*) {
            // the first picture comes inside the request; the manager's thread delivers the passes
            if (std::this_thread::get_id() == test_thread || !asked.load())
                return;
            quorvel::core().end_of_process();
            for (const auto& [what, call] :
                 {std::pair<const char*, void (*)()>{"a withdrawal", [] { asking->cancel_preview(id.load()); }},
                  {"a request for a new size", [] {
                       const std::int32_t other[2] = {48, 48};
                       asking->request_preview(other, [](const std::int32_t*, const float*) {});
                   }}}) {
                std::atomic<bool> returned{false};
                std::thread([&returned, call = call] {
                    call();
                    returned.store(true);
                }).detach();
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!returned.load() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!returned.load()) {
                    std::fprintf(stderr, "%s waited 5 s for the thumbnail's delivery that the process's end ended\n",
                                 what);
                    std::_Exit(1);
                }
            }
            std::fprintf(stderr, "what waited for the delivery returned\n");
            std::_Exit(0);
        }));
        // the passes' deliveries from here on, once the request's id is known
        asked.store(true);
        std::this_thread::sleep_for(std::chrono::seconds(30));
        std::fprintf(stderr, "no pass of the thumbnail was delivered on the preview manager's thread\n");
        std::_Exit(1);
    };
    EXPECT_EXIT(end_inside_a_delivery(), ::testing::ExitedWithCode(0), "what waited for the delivery returned");
}
