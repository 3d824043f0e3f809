// The core's locks in the one order a thread takes them, and the check of that order that tests turn on.
//
// Outermost first. A thread takes a lock only while it holds none of a later rank, and waits for another
// thread only while it holds nothing that the other thread may need:
//  0. a background build's turn (one build holds the edit gate at a time);
//  1. the edit gate (core_t): a bracket, a hold, a trace beside the renders off a pass (trace_hold_t). Its holder
//     waits for the engines' passes and set-ups (a bracket's pause, a take-in), so a thread inside a pass never
//     asks for it: a progress callback opens no bracket and asks for no thumbnail, and its picks, masks and
//     camera rays go without the gate;
//  2. the engines' lock (core_t): held through every pause, resume and stop of the engines, and so through
//     their waits for passes and set-ups; a thread inside a pass never takes it;
//  3. a pass (pass_scope_t): not a lock, but what a thread inside one holds for those that wait for it;
//  4. a renderer's progress callbacks' lock: held through each delivery, inside the pass;
//  5. a renderer's lock: its state, edit depth and whether a pass or a set-up runs, held through neither and
//     let go by every wait for them (a callback's pause or resume of its own renderer takes it, and its trace
//     through another renderer that renderer's); one renderer's at a time;
//  6. a scene's hierarchy lock: shared by a trace beside the renders, exclusive only for the exchange of a
//     take-in, which waits for nothing meanwhile;
//  7. a film's lock: held through a region fill (an update callback's among them) and through a splat;
//  8. the background lock (core_t): the set of background builds, a leaf.
// The waits for another thread: for a renderer's pass or set-up to end (its pause, resume and stop), which may
// come while holding 0 to 2 and the lock of the renderer waited for, which the wait lets go; and the join of a
// thread of the core, while holding 0 and 1 at most (the engines' lock is let go whole for it, since what a
// thread releases at its end may take it). A set-up runs with its renderer's lock let go, as a pass does; it
// first waits, as for a pass, for the traces through its renderer from other passes, which wait for nothing
// but a scene's hierarchy.
#pragma once

#include <mutex>
#include <string>

namespace quorvel::lock_order {

enum rank_t : int {
    build_turn = 0,
    edit_gate = 1,
    engines = 2,
    pass = 3,
    callbacks = 4,
    renderer = 5,
    hierarchy = 6,
    film = 7,
    background = 8,
};

// The calling thread took `lock` (of `rank`), or lets it go; a re-entrant lock is told of each level. Out of
// the order above, the check reports it.
void taken(rank_t rank, const void* lock);
void released(rank_t rank, const void* lock);
// The calling thread is about to wait for a renderer's pass or set-up to end, holding `waited_lock`, the
// renderer's lock that the wait lets go; or to join another thread. Either may come while holding locks of the
// ranks before a pass's, and nothing from a pass's on.
void waiting_for_pass(const void* waited_lock);
void joining();

// The calling thread ends the process from frames that will never go on (a callback's, an observer's): what
// they hold is no longer followed.
void forget_held();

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

// The check is off unless a report is installed, or the environment sets QUORVEL_LOCK_ORDER_CHECK (then a
// report is written to the standard error stream and the process aborts). A report names the rule broken and
// gives the stack where each lock concerned was taken and the calling one. Null turns the check off again.
using report_t = void (*)(const std::string& report);
void check_with(report_t report);

// A mutex whose holders the check follows.
class ranked_mutex_t {
public:
    explicit ranked_mutex_t(rank_t rank) : rank_(rank) {}
    ranked_mutex_t(const ranked_mutex_t&) = delete;
    ranked_mutex_t& operator=(const ranked_mutex_t&) = delete;
    // told before the wait, so that a take out of order is reported rather than only hanging
    void lock()
    {
        taken(rank_, this);
        mutex_.lock();
    }
    bool try_lock()
    {
        if (!mutex_.try_lock())
            return false;
        taken(rank_, this);
        return true;
    }
    void unlock()
    {
        released(rank_, this);
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
    const rank_t rank_;
};

} // namespace quorvel::lock_order
