// The core's locks in the one order a thread takes them, and the check of that order that tests turn on.
//
// Outermost first. A thread takes a lock only while it holds none of a later rank, and waits for another
// thread only while it holds nothing that the other thread may need:
//  0. a background build's turn (one build holds the edit gate at a time);
//  1. the edit gate (core_t): a bracket, a hold, a trace beside the renders off a pass (trace_hold_t), a
//     thumbnail's request or withdrawal. Its holder waits for the engines' passes and set-ups (a bracket's
//     pause, a take-in), so a thread inside a pass never asks for it: a progress callback opens no bracket and
//     asks for no thumbnail, and its picks, masks and camera rays go without the gate; a thumbnail's delivery
//     only polls it, for a pick's, and finds nothing when another thread holds it (a request that waits for
//     the delivery, say);
//  2. the engines' lock (core_t): held through every pause, resume and stop of the engines, and so through
//     their waits for passes and set-ups; a thread inside a pass or a delivery never takes it;
//  3. a pass: not a lock, but what a thread inside one holds for those that wait for it: a renderer's
//     (pass_scope_t) and a thumbnail's on the preview manager's thread (its run gate, which the manager's pause
//     and stop wait for);
//  4. a thumbnail's delivery: the preview manager's callbacks called, one thread at a time, on its thread
//     after a pass or on the asking thread inside a request, with no lock of the manager held;
//  5. an output's delivery: its update callbacks called on a render thread inside its pass;
//  6. a renderer's progress callbacks' lock: held through each delivery, inside the pass;
//  7. the preview manager's data lock: its queue and tables, held through no task's build (a build updates its
//     node, and so runs the host's observers of it, and builds the task's scene in brackets of its own);
//  8. a renderer's lock: its state, edit depth and whether a pass or a set-up runs, held through neither and
//     let go by every wait for them (a callback's pause or resume of its own renderer takes it, and its trace
//     through another renderer that renderer's); one renderer's at a time;
//  9. a scene's hierarchy lock: shared by a trace beside the renders, exclusive only for the exchange of a
//     take-in, which waits for nothing meanwhile;
// 10. a film's lock: held through a region fill (an update callback's among them) and through a splat;
// 11. the preview manager's state lock: its stop, pause depth, run gate and delivery turn, a leaf;
// 12. the background lock (core_t): the set of background builds, a leaf;
// 13. a core thread's join lock (joined_thread_t): whether it started and who joins it, a leaf;
// 14. a scene's background build's state (its wanted build, its changes, its stop): taken by the scene's update
//     (under the engines' lock at a bracket's end, under the preview manager's data lock in a thumbnail's
//     task) and by the build's thread, which waits under it, let go by the wait, only for work or its stop;
//     a leaf;
// 15. an output's update-callback table: its callbacks and who delivers, let go before each delivery's
//     callbacks run (a callback may change the table); a removal on another thread waits under it, let go
//     by the wait, for that delivery; a leaf but for the node that dropping a callback may drop (16);
// 16. the engine core's pointer to the preview manager and its count of node_removed calls under way, taken
//     by every node's removal whatever its thread holds; the last release of the core waits under it, let go
//     by the wait, for those calls, each of which takes the preview manager's data lock; a leaf;
// 17. the end's record of the member it stops and joins with its set's lock let go (core_t::ending_t): a
//     removal of that member waits under it, let go by the wait and the set's lock let go whole, until the end
//     is done with it; a leaf;
// 18. the core log's lock: held through the log's function, which takes nothing of the core's, and taken
//     under any other lock, so last.
// Not ranked: the task scheduler's waits for a group's tasks, which a thread makes under ranked locks (a
// region fill under a film's lock, a splat under it, a mask under a scene's hierarchy, a pass inside its
// scope). While it waits the thread may run any task of the scheduler, another renderer's among them; but the
// core's tasks take no ranked lock and wait for no thread (their only locks, the sampler factories' lent
// samplers and chains and the stream pools, are held for no wait and take nothing), so no task that the
// waiting thread runs needs what it holds, nor what a thread waiting for it holds.
// A bracket closed on another thread than its own hands the gate over with every level of it: the closing
// thread's record takes those levels, the opening thread's drops them (handed_over).
// The waits for another thread: for a renderer's pass or set-up, or a thumbnail's pass, to end (its pause,
// resume and stop), which may come while holding 0 to 2 and the lock of the renderer waited for, which the wait
// lets go; for another thread's thumbnail delivery, holding 0 to 2 (a delivery whose thread ends the process is
// over, as its pass is); for another thread's delivery of an output's updates, holding 0 or 1 (the end does
// not end that one); and the join of a thread of the core, holding 0 or 1 at most (the engines' lock is let go
// whole for it, since what a thread does at its end may take it). A set-up runs with its renderer's lock let go,
// as a pass does; it first waits, as for a pass, for the traces through its renderer from other passes, which
// wait for nothing but a scene's hierarchy.
#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace quorvel::lock_order {

enum rank_t : int {
    build_turn = 0,
    edit_gate = 1,
    engines = 2,
    pass = 3,
    thumbnail_delivery = 4,
    output_delivery = 5,
    callbacks = 6,
    previews = 7,
    renderer = 8,
    hierarchy = 9,
    film = 10,
    preview_state = 11,
    background = 12,
    thread_join = 13,
    scene_build = 14,
    output_callbacks = 15,
    preview_pointer = 16,
    end_member = 17,
    log = 18,
};

// Whether the lock's holder may take it again.
enum class levels_t { many, one };

// The calling thread took `lock` (of `rank`), or lets it go; a re-entrant lock is told of each level. A lock
// of one level taken again by its holder, or a lock out of the order above, is reported. Told before the
// wait, so that a take out of order is reported rather than only hanging. While the check is off neither
// changes what the check knows of the thread.
void taken(rank_t rank, const void* lock, levels_t levels = levels_t::many);
void released(rank_t rank, const void* lock);
// The calling thread took `lock` (of `rank`) by a try that did not wait (a poll): recorded as held, so that what
// it takes next is checked against it, but not itself checked against the order, since a take that never
// waits closes no cycle of waits.
void polled(rank_t rank, const void* lock);
// The calling thread is about to wait for a renderer's pass or set-up, or a thumbnail's pass, to end; for
// another thread's delivery of `delivery` (thumbnail_delivery or output_delivery); or to join another thread
// (or for another party that starts or joins it). Each holding no more than the rules above allow, and
// `waited_lock`, the lock that the wait lets go (a renderer's, the condition's), if any.
void waiting_for_pass(const void* waited_lock);
void waiting_for_delivery(rank_t delivery, const void* waited_lock);
void joining(const void* waited_lock = nullptr);
// The calling thread is about to wait while the end stops and joins a member it removes (an engine, a
// background build), or for other threads' node_removed calls to end: waits for what those threads do at
// their end, holding what a join may, and `waited_lock`.
void waiting_for_end(const void* waited_lock);
void waiting_for_node_removals(const void* waited_lock);

// The calling thread takes over `levels` levels of `lock` (of `rank`) that thread `from` took: they go from
// that thread's record into this one's, and `from` finds them gone at its next call of the check. A bracket
// closed on another thread than its own hands the edit gate over so.
void handed_over(rank_t rank, const void* lock, std::thread::id from, std::int64_t levels);

// The calling thread ends the process from frames that will never go on (a callback's, an observer's): what
// they hold is no longer followed.
void forget_held();
// The process's end (or the library's unload) has begun: a report from here on names its frames without the
// dynamic loader, whose lock the unload may hold while it waits for the reporting thread.
void end_begins();

// Marks a lock taken for a scope.
class held_t {
public:
    held_t(rank_t rank, const void* lock) : rank_(rank), lock_(lock) { taken(rank, lock); }
    ~held_t() { released(rank_, lock_); }
    held_t(const held_t&) = delete;
    held_t& operator=(const held_t&) = delete;

private:
    rank_t rank_;
    const void* lock_;
};

// The shared side of a mutex held for a scope, told to the check before the wait.
class shared_hold_t {
public:
    shared_hold_t(rank_t rank, std::shared_mutex& mutex) : order_(rank, &mutex), lock_(mutex) {}

private:
    const held_t order_;
    const std::shared_lock<std::shared_mutex> lock_;
};

// The check is off unless a report is installed, or the environment sets QUORVEL_LOCK_ORDER_CHECK (then a
// report is written to the standard error stream and the process aborts). A report names the rule broken and
// gives the stack where each lock concerned was taken and the calling one. Null turns the check off again.
using report_t = void (*)(const std::string& report);
void check_with(report_t report);

// A mutex whose holders the check follows: std::mutex, taken once, or std::recursive_mutex.
template <class Mutex>
class basic_ranked_mutex_t {
public:
    explicit basic_ranked_mutex_t(rank_t rank) : rank_(rank) {}
    basic_ranked_mutex_t(const basic_ranked_mutex_t&) = delete;
    basic_ranked_mutex_t& operator=(const basic_ranked_mutex_t&) = delete;
    void lock()
    {
        taken(rank_, this, levels);
        mutex_.lock();
    }
    bool try_lock()
    {
        if (!mutex_.try_lock())
            return false;
        taken(rank_, this, levels);
        return true;
    }
    void unlock()
    {
        released(rank_, this);
        mutex_.unlock();
    }

private:
    static constexpr levels_t levels = std::is_same_v<Mutex, std::recursive_mutex> ? levels_t::many : levels_t::one;
    Mutex mutex_;
    const rank_t rank_;
};
using ranked_mutex_t = basic_ranked_mutex_t<std::mutex>;
using ranked_recursive_mutex_t = basic_ranked_mutex_t<std::recursive_mutex>;

} // namespace quorvel::lock_order
