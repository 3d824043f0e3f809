// The check of the core's lock order, which is on for every case of this program: a lock taken out of order,
// or a wait for another thread while holding what that thread may need, fails the running case with the
// stacks where each lock concerned was taken.
#include "core/framework/lock_order.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/framework/core_log.h"
#include "core/framework/reentrant_lock.h"
#include "core/framework/testing/core_log_capture.h"
#include "core/framework/testing/watchdog.h"
#include "core/renderer/renderer_testing.h"
#include "core/scene/scene_interfaces.h"

using namespace quorvel;
namespace order = quorvel::lock_order;

// Every dladdr of the program comes here first, counted: a report once the end has begun must call none.
std::atomic<int> dladdr_calls{0};
// It has external linkage and C naming so that the dynamic linker can resolve calls from the
// shared libraries to this definition instead of the system's own. Inside the unnamed namespace
// below it would intercept nothing.
extern "C" int dladdr(const void* address, Dl_info* info) noexcept
{
    // Calls from any thread are counted, so a user of the counter compares its value before and
    // after a stretch of code instead of expecting an absolute number.
    dladdr_calls.fetch_add(1);
    using dladdr_t = int (*)(const void*, Dl_info*);
    // RTLD_NEXT looks past this object in the search order; a plain call to dladdr here would come
    // back to this function and recurse without end. The static keeps the result, so the lookup is
    // made once.
    static const auto next = reinterpret_cast<dladdr_t>(::dlsym(RTLD_NEXT, "dladdr"));
    return next(address, info);
}

namespace {

// ADD_FAILURE records a nonfatal failure and returns, so the reporting thread goes on with
// whatever it was doing.
void fail_the_case(const std::string& report) { ADD_FAILURE() << report; }

// on from the program's start
const bool checking = [] {
    // Runs while the program's static objects are initialised, before main, so the check is
    // already on when the first case starts. Cases that expect reports swap in another sink and
    // put this one back.
    order::check_with(&fail_the_case);
    return true;
}();

// A local static is built on first use, whatever order the static objects are initialised in. The
// vector has no lock of its own: reports must not come from two threads at the same time.
std::vector<std::string>& caught()
{
    static std::vector<std::string> reports;
    return reports;
}
// whether another thread holds the lock that the calling one takes (take_while_held_elsewhere), and whether a
// report came meanwhile
std::atomic<bool> held_elsewhere{false}, told_while_held_elsewhere{false};
// The report is stored before the flag is raised, so a thread that sees the flag knows the report
// is in the list. A report that comes while no other thread holds the lock leaves the flag as it
// was.
void catch_report(const std::string& report)
{
    caught().push_back(report);
    if (held_elsewhere.load())
        told_while_held_elsewhere.store(true);
}
// A report that keeps the reporting thread from taking the lock: a lock of one level taken again by its
// holder would otherwise wait for itself.
struct reported_t {};
// The report is recorded first, then the exception leaves through the take itself. The steps of a
// case run with this sink must catch reported_t, since nothing in the loop over the cases does.
void catch_report_and_throw(const std::string& report)
{
    catch_report(report);
    throw reported_t{};
}

// Another thread takes a lock (`hold_there`) and keeps it until this one has been told of a report or two
// seconds have gone by (`let_go_there`); meanwhile this thread, holding a film's lock, takes the same lock
// out of order (`take_here`), which it lets go at once (`let_go_here`). A take told to the check only once
// the lock is taken is told after the other thread let go: a deadlock there hangs with no report.
void take_while_held_elsewhere(const std::function<void()>& hold_there, const std::function<void()>& let_go_there,
                               const std::function<void()>& take_here, const std::function<void()>& let_go_here)
{
    // Cleared for each use; a flag left from an earlier case would let the other thread go at once
    // and satisfy the expectation at the end.
    told_while_held_elsewhere.store(false);
    std::atomic<bool> holding{false};
    // The thread uses this function's locals by reference, which holds because it is joined before
    // the return. Nothing up to that join may throw: destroying a std::thread that is still
    // joinable terminates the program, so cases using this helper run with the sink that returns.
    std::thread other([&] {
        // The order matters: the lock is taken, then held_elsewhere is set, then holding. This
        // thread starts its own take after seeing holding, so a report made before that take
        // blocks finds held_elsewhere true.
        hold_there();
        held_elsewhere.store(true);
        holding.store(true);
        // The limit stays well under the ten seconds of the watchdog around each case, so a report
        // that comes too late ends in a failed expectation and not in the end of the program.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!told_while_held_elsewhere.load() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Lowered before the lock is let go. If the check were told only after the take succeeded,
        // the sink would then read false, leave the told flag down, and the expectation below
        // would fail.
        held_elsewhere.store(false);
        let_go_there();
    });
    while (!holding.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        // The block ends the film's hold before the join, so this thread waits for the other one
        // with nothing of its own left in the check's record.
        const int film = 0;
        const order::held_t a(order::film, &film);
        // This blocks on the real lock until the other thread gives it up, which normally happens
        // within about a millisecond of the report.
        take_here();
        let_go_here();
    }
    other.join();
    EXPECT_TRUE(told_while_held_elsewhere.load())
        << "the take was told to the check only once the other thread had let go of the lock";
}

} // namespace

// One table drives the test: each entry's steps run on this thread with a catching sink in place,
// then the reports are compared with the entry's rule. The check's record of held locks carries
// over from one entry to the next, so each entry must release what it took, or later ones would be
// judged against leftovers.
TEST(LockOrder, ALockOutOfOrderOrAWaitHoldingWhatThePassMayNeedIsReportedWithBothStacks)
{
    ASSERT_TRUE(checking);
    // stand-ins for the locks: only their addresses count
    const int gate = 0, engines = 0, renderer = 0, other_renderer = 0, pass = 0, callbacks = 0, film = 0,
              other_film = 0, previews = 0, delivery = 0, join = 0, turn = 0, build_state = 0, table = 0, pointer = 0,
              end_record = 0, log = 0;
    // a scene whose hierarchy lock a take-in holds, for a trace beside the renders
    const renderer_testing::public_entry_t entry;
    const iface::iptr<api::i_node1_t> scene_node = entry.make(api::clsids::Scene);
    // The reference owns nothing; scene_node keeps the scene alive and has to outlast the cases
    // that use its hierarchy lock.
    const i_scene_t& scene = *iface::query<i_scene_t>(scene_node);
    struct case_t {
        const char* name;
        std::function<void()> steps;
        // what the report says; empty where none is due
        std::string rule;
        // whether the report keeps the reporting thread from going on (a take that would wait for itself)
        bool report_throws = false;
    };
    const std::vector<case_t> cases = {
        {"a bracket's pause: the gate, the engines, a renderer, then a wait for its pass",
         [&] {
             // Declarators are initialised from left to right and destroyed in reverse, so the
             // order written here is the order in which the locks are taken: gate, engines,
             // renderer.
             const order::held_t a(order::edit_gate, &gate), b(order::engines, &engines), c(order::renderer, &renderer);
             // The address tells the check which renderer is waited for. It is the one whose lock
             // is held here, and that lock is no cause for a report.
             order::waiting_for_pass(&renderer);
         },
         ""},
        {"a level more of the gate and of the engines' lock, which waits for nobody, inside a set-up's film",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::engines, &engines), c(order::film, &film);
             // The addresses are those of a and b, which makes these further levels of locks
             // already held. With a film's lock in between, a first take of either would be out of
             // order, as the next case shows for the engines.
             const order::held_t d(order::edit_gate, &gate), e(order::engines, &engines);
         },
         ""},
        {"the engines' lock taken first by a thread that holds a film's",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::film, &film);
             const order::held_t c(order::engines, &engines);
         },
         "a thread takes the engines' lock while it holds a film's lock, which comes after it"},
        {"a callback's region fill, which reads another renderer's film too",
         [&] {
             const order::held_t a(order::pass, &pass), b(order::callbacks, &callbacks), c(order::film, &film);
             // Two films' locks at different addresses may be held together, unlike two renderers'
             // locks, which a later case expects to be reported.
             const order::held_t d(order::film, &other_film);
         },
         ""},
        {"a callback that asks for the edit gate",
         [&] {
             const order::held_t a(order::pass, &pass), b(order::callbacks, &callbacks);
             // Two locks that come after the gate are held here, and the report due names the
             // pass, the one taken first.
             const order::held_t c(order::edit_gate, &gate);
         },
         "a thread takes the edit gate while it holds a pass, which comes after it"},
        {"a callback that pauses its own renderer",
         [&] {
             const order::held_t a(order::pass, &pass), b(order::callbacks, &callbacks), c(order::renderer, &renderer);
         },
         ""},
        {"two renderers' locks at once",
         [&] { const order::held_t a(order::renderer, &renderer), b(order::renderer, &other_renderer); },
         "a thread takes a renderer's lock while it holds a renderer's lock of another"},
        {"a wait for another renderer's pass from a callback",
         [&] {
             // The renderer's lock held is that of the renderer waited for, so the pass alone is
             // to blame: this thread is inside one pass while waiting for another.
             const order::held_t a(order::pass, &pass), b(order::renderer, &other_renderer);
             order::waiting_for_pass(&other_renderer);
         },
         "a thread waits for a renderer's pass or set-up while it holds a pass, which that pass may need"},
        {"a join while holding a film's lock",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::film, &film);
             // The gate is held too, but the film's lock is what the report names; a later join
             // under the gate shows that the gate by itself is no obstacle.
             order::joining();
         },
         "a thread joins another while it holds a film's lock, which the other may need to end"},
        {"a join under the engines' lock, which the joined thread's end takes",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::engines, &engines);
             order::joining();
         },
         "a thread joins another while it holds the engines' lock, which the other may need to end"},
        {"a join that waits for another party under the thread's join lock, which the wait lets go",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::thread_join, &join);
             // The argument names the held lock that the wait gives up, so it is left out of the
             // judgement. The remaining one, the gate, may be held across a join.
             order::joining(&join);
         },
         ""},
        {"a thumbnail delivered under the preview manager's data lock, as its worker and a request did",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::previews, &previews);
             // This case and the next take the same two locks in opposite orders: the delivery
             // comes first and the data lock inside it.
             const order::held_t c(order::thumbnail_delivery, &delivery);
         },
         "a thread takes a thumbnail's delivery while it holds the preview manager's data lock, which comes after it"},
        {"a thumbnail's callbacks read under the data lock inside the delivery",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::thumbnail_delivery, &delivery);
             const order::held_t c(order::previews, &previews);
         },
         ""},
        {"a pick's poll of the edit gate inside a thumbnail's delivery, which waits for nobody",
         [&] {
             const order::held_t a(order::thumbnail_delivery, &delivery);
             // A poll cannot block, so it cannot close a cycle of waiting threads and may come out
             // of order. No object ends it: polled has to be paired with released by hand, or the
             // gate would stay in this thread's record.
             order::polled(order::edit_gate, &gate);
             order::released(order::edit_gate, &gate);
         },
         ""},
        {"the engines' lock taken while a poll holds a film's lock",
         [&] {
             // The poll itself is not reported, but the lock it got counts against later takes.
             // The film is released before the engines' hold ends, so the releases do not mirror
             // the takes either.
             order::polled(order::film, &film);
             const order::held_t a(order::engines, &engines);
             order::released(order::film, &film);
         },
         "a thread takes the engines' lock while it holds a film's lock, which comes after it"},
        {"a bracket's wait for another thread's thumbnail delivery, which ends when the end comes from it",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::engines, &engines);
             // Null means that the wait lets go of none of the held locks. The gate and the
             // engines' lock are accepted for this kind of delivery, while the same two locks
             // bring a report for an output's delivery below.
             order::waiting_for_delivery(order::thumbnail_delivery, nullptr);
         },
         ""},
        {"a wait for another thread's thumbnail delivery inside a pass",
         [&] {
             const order::held_t a(order::pass, &pass);
             order::waiting_for_delivery(order::thumbnail_delivery, nullptr);
         },
         "a thread waits for another thread's thumbnail delivery while it holds a pass"},
        {"a wait for an output's delivery under the engines' lock, which an end from that delivery takes",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::engines, &engines);
             order::waiting_for_delivery(order::output_delivery, nullptr);
         },
         "a thread waits for another thread's delivery of an output's updates while it holds the engines' lock"},
        {"a re-entrant lock taken again by its holder",
         [&] {
             order::ranked_recursive_mutex_t lock(order::callbacks);
             const std::lock_guard<order::ranked_recursive_mutex_t> first(lock), again(lock);
         },
         ""},
        {"the progress callbacks' lock taken out of order while another thread holds it",
         [&] {
             order::ranked_recursive_mutex_t lock(order::callbacks);
             take_while_held_elsewhere([&] { lock.lock(); }, [&] { lock.unlock(); }, [&] { lock.lock(); },
                                       [&] { lock.unlock(); });
         },
         "a thread takes a renderer's progress callbacks' lock while it holds a film's lock"},
        {"a re-entrant lock taken back to its depth out of order while another thread holds it",
         [&] {
             reentrant_lock_t lock(order::engines);
             // One lock() followed by release_all yields a genuine depth to restore, and leaves
             // the lock free for the other thread to take.
             lock.lock();
             const std::int64_t depth = lock.release_all();
             // Here restore is the blocking take under test. Its let-go step is empty because the
             // lock stays held after the helper returns; the unlock below gives back the single
             // level restored.
             take_while_held_elsewhere([&] { lock.lock(); }, [&] { lock.unlock(); }, [&] { lock.restore(depth); },
                                       [] {});
             lock.unlock();
         },
         "a thread takes the engines' lock while it holds a film's lock"},
        {"a trace's hold of a scene's hierarchy out of order while a take-in holds it",
         [&] {
             std::shared_mutex& hierarchy = *scene.hierarchy_lock();
             // The optional lets one lambda begin the shared hold and another end it. The other
             // thread locks the mutex exclusively, so the shared take really has to wait.
             std::optional<order::shared_hold_t> trace;
             take_while_held_elsewhere([&] { hierarchy.lock(); }, [&] { hierarchy.unlock(); },
                                       [&] { trace.emplace(order::hierarchy, hierarchy); }, [&] { trace.reset(); });
         },
         "a thread takes a scene's hierarchy lock while it holds a film's lock"},
        {"a release among more locks than the check records",
         [&] {
             // one more than it records, each a film's of its own, the fifth let go first
             std::deque<int> films(33);
             // A deque grows without moving its elements, so each hold is built in place and stays
             // there. The optionals allow one from the middle to be released while its slot
             // remains.
             std::deque<std::optional<order::held_t>> held;
             for (const int& lock : films)
                 held.emplace_back().emplace(order::film, &lock);
             // Index 4 is the fifth lock, from the middle of the record. The loop then starts with
             // the 33rd, which the check has no room for, and passes the emptied fifth slot
             // without a second release.
             held[4].reset();
             while (!held.empty())
                 held.pop_back();
             // nothing is held any more: the gate comes first
             const order::held_t a(order::edit_gate, &gate);
         },
         ""},
        {"a release while the check is off, which changes nothing it knows",
         [&] {
             std::optional<order::held_t> held(std::in_place, order::film, &film);
             // With the sink null, the released call below must leave the record alone. The film
             // therefore still counts as held when the gate is taken, which gives the one report
             // due.
             order::check_with(nullptr);
             order::released(order::film, &film);
             order::check_with(&catch_report);
             // still held, as far as the check knows
             { const order::held_t a(order::edit_gate, &gate); }
             // Done with the sink back in place, so this release does reach the record and the
             // next case starts with nothing held.
             held.reset();
         },
         "a thread takes the edit gate while it holds a film's lock"},
        {"a scene's update at a bracket's end tells its background build of a move",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::engines, &engines);
             const order::held_t c(order::scene_build, &build_state);
         },
         ""},
        {"a background build's state taken under an output's update-callback table",
         [&] {
             const order::held_t a(order::output_callbacks, &table);
             // The previous case takes the build's state under the gate and the engines; under an
             // output's table it is too late, since the table comes after it.
             const order::held_t b(order::scene_build, &build_state);
         },
         "a thread takes a scene's background build's state while it holds an output's update-callback table, which "
         "comes after it"},
        {"a removal of an update callback that waits for another thread's delivery under the table's lock, which the "
         "wait lets go",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::output_callbacks, &table);
             // Passing the table's address marks it as let go during the wait. The gate is then
             // the one lock still held, and it is allowed.
             order::waiting_for_delivery(order::output_delivery, &table);
         },
         ""},
        {"a node dropped with an update callback, under its table, tells the preview manager",
         [&] {
             const order::held_t a(order::pass, &pass), b(order::output_delivery, &delivery);
             // Together with the line above this walks four ranks in their order: pass, output
             // delivery, callback table, preview pointer.
             const order::held_t c(order::output_callbacks, &table), d(order::preview_pointer, &pointer);
         },
         ""},
        {"the preview manager released under a film's lock, waiting for the removals of nodes",
         [&] {
             const order::held_t a(order::film, &film), b(order::preview_pointer, &pointer);
             // The pointer's lock is excused as the one the wait gives up, which leaves the film's
             // lock as the cause of the report.
             order::waiting_for_node_removals(&pointer);
         },
         "a thread waits for other threads' removals of nodes while it holds a film's lock"},
        {"a removal that waits while the end joins what it removes, the engines' lock let go",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::end_member, &end_record);
             // This case and the next wait in the same way, with the end's record let go; they
             // differ in what else is held: the gate is accepted, a renderer's lock is not.
             order::waiting_for_end(&end_record);
         },
         ""},
        {"a removal that waits while the end joins what it removes, holding a renderer's lock",
         [&] {
             const order::held_t a(order::renderer, &renderer), b(order::end_member, &end_record);
             order::waiting_for_end(&end_record);
         },
         "a thread waits while the end stops and joins what it removes while it holds a renderer's lock"},
        {"a failure logged under the core's other locks",
         [&] {
             const quorvel::testing::core_log_capture_t capture;
             // Six ranks are held in order when the line is logged, so the log's own lock must
             // come after each of them.
             const order::held_t a(order::edit_gate, &gate), b(order::engines, &engines), c(order::renderer, &renderer),
                 d(order::film, &film), e(order::thread_join, &join), f(order::end_member, &end_record);
             core_log("a line logged under every rank");
         },
         ""},
        {"a lock taken under the core log's lock",
         [&] {
             const order::held_t a(order::log, &log);
             const order::held_t b(order::film, &film);
         },
         "a thread takes a film's lock while it holds the core log's lock, which comes after it"},
        {"a bracket closed on another thread than its own leaves nothing in the opening thread's record",
         [&] {
             std::atomic<bool> opened{false}, closed{false};
             std::thread opener([&] {
                 entry.root->begin_edit();
                 opened.store(true);
                 while (!closed.load())
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 // A probe of this thread's record: the gate comes after a build's turn, so a gate
                 // left over from begin_edit would be reported here. The thread has to stay alive
                 // until the bracket is closed, as the record is its own.
                 const order::held_t a(order::build_turn, &turn);
             });
             while (!opened.load())
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             entry.root->end_edit();
             closed.store(true);
             opener.join();
         },
         ""},
        {"a bracket taken over by another thread is in that thread's record until it ends",
         [&] {
             std::thread opener([&] {
                 entry.root->begin_edit();
                 entry.root->begin_edit();
             });
             opener.join();
             // Two levels were opened on a thread that has ended. This first end_edit closes one
             // of them and brings the bracket into the calling thread's record with one level
             // left.
             entry.root->end_edit();
             { const order::held_t a(order::build_turn, &turn); }
             entry.root->end_edit();
         },
         "a thread takes a background build's turn while it holds the edit gate"},
        // last: unreported, it waits for itself, and the watchdog ends the program
        {"a lock of one level taken again by its holder",
         [&] {
             order::ranked_mutex_t lock(order::film);
             const std::lock_guard<order::ranked_mutex_t> first(lock);
             try {
                 // The sink throws out of this constructor, so the guard never comes to exist and
                 // unlocks nothing; the mutex is unlocked once, by the first guard.
                 const std::lock_guard<order::ranked_mutex_t> again(lock);
             } catch (const reported_t&) {
             }
         },
         "a thread takes a film's lock again while it holds it, which has one level", true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // a lock that waits for itself, unreported, never returns
        const quorvel::testing::progress_watchdog_t watchdog(std::chrono::seconds(10),
                                                             std::string("the case '") + c.name + "' did not end");
        caught().clear();
        order::check_with(c.report_throws ? &catch_report_and_throw : &catch_report);
        c.steps();
        // Put back before the judging, so that a lock out of order between two cases fails the
        // test instead of being collected unseen.
        order::check_with(&fail_the_case);
        if (c.rule.empty()) {
            // Comparing the whole list, not its size, prints the text of an unexpected report when
            // this fails.
            EXPECT_EQ(caught(), std::vector<std::string>{});
            continue;
        }
        // each case judged, whatever became of the others
        EXPECT_EQ(caught().size(), 1u) << "reports where one was due: " << c.rule;
        // The expectation above does not stop the test, and front() on an empty list is undefined,
        // so the rest is skipped unless there is exactly one report.
        if (caught().size() != 1)
            continue;
        const std::string& report = caught().front();
        EXPECT_NE(report.find(c.rule), std::string::npos) << report;
        // the held lock's stack and the calling one, each with this case's frames
        for (const char* where : {"where this thread took", "where it is now"}) {
            // The search for frame #0 starts at the heading found here, so a frame printed ahead
            // of that heading does not count for it.
            const std::size_t at = report.find(where);
            EXPECT_NE(at, std::string::npos) << report;
            if (at != std::string::npos)
                EXPECT_NE(report.find("#0", at), std::string::npos) << report;
        }
    }
}

// Once the process's end (or the library's unload) has begun, a report names its frames from the process's
// mappings: the loader's lock, which dladdr takes, may be held for good by an unload that waits for the
// reporting thread. Frames go on being named by library and offset. In a child process, since the end is
// for good.
TEST(LockOrder, AReportOnceTheEndHasBegunAsksTheLoaderNothing)
{
    // In this style the child runs the program anew up to the death test instead of going on from
    // a bare fork, so it has its own start-up and an empty list of reports.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto report_once_the_end_began = [] {
        const int gate = 0, film = 0;
        order::check_with(&catch_report);
        order::end_begins();
        // Taken after the end has begun, so that lookups made during start-up do not count.
        const int before = dladdr_calls.load();
        {
            const order::held_t a(order::film, &film);
            // The gate under a film's lock is out of order and gives the single report that is
            // examined below.
            const order::held_t b(order::edit_gate, &gate);
        }
        const int calls = dladdr_calls.load() - before;
        // The size is tested first, so front() is not reached on an empty list. The text sought is
        // the offset part of a frame named by its library.
        const bool named = caught().size() == 1 && caught().front().find(" +0x") != std::string::npos;
        // EXPECT_EXIT matches the child's standard error, so these three values are how the parent
        // learns what went wrong when the exit code is not 0.
        std::fprintf(stderr, "reports: %zu, dladdr calls: %d, frames named by library and offset: %d\n",
                     caught().size(), calls, named ? 1 : 0);
        // _Exit runs no static destructors and no atexit handlers, so nothing after the end has
        // begun can add to the result.
        std::_Exit(caught().size() == 1 && calls == 0 && named ? 0 : 1);
    };
    EXPECT_EXIT(report_once_the_end_began(), ::testing::ExitedWithCode(0),
                "reports: 1, dladdr calls: 0, frames named by library and offset: 1");
}
