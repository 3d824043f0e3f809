// The process-wide engine core: libraries, class registry, preview manager, engine set and edit depth.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/framework/engine.h"
#include "core/framework/reentrant_lock.h"
#include "object_model/interfaces.h"

namespace quorvel {

// The process's end keeps one rule, and every wait of the core keeps it with it:
//
//   The end never waits for a thread, a set-up or a lock that the ending thread, or a thread that waits for
//   the ending thread, holds or runs; and every thread that waits in the core when the end begins, once let
//   go, returns to its caller with nothing more done.
//
// So the ending thread's own pass, thumbnail delivery and set-ups end with it (pass_scope_t, delivery_scope_t,
// set_up_scope_t: their engine's end_in_pass), and whoever waits for them stops waiting; no thread waits to
// join a thread of the core while it holds the engines' lock (the end lets that lock go whole for its joins,
// and the release of an engine whose destruction joins its thread, made under that lock, is put off until the
// lock is let go: release_outside_engines_lock); and a wait that returns once the end has begun (ending())
// does nothing more: a bracket's begin pauses no further engine and its end resumes none, a take-in changes
// no hierarchy, a renderer's resume or cap sets nothing up, and a thumbnail request takes no turn to deliver
// and builds no task. What the host's thread then does is the host's (quorvel.h).

// Thrown through the frames of a call whose wait the end let go, to its entry, which returns: the call does
// nothing more (a thumbnail request whose preview scene's bracket waited for the ending pass).
struct process_ends_t : std::exception {
    const char* what() const noexcept override { return "the process ends"; }
};

class core_t {
public:
    // Counted: the first of several open initialisations sets up Embree, OpenVDB and the task scheduler's
    // thread count and makes the preview manager and the class registry; later ones share them. Runs at
    // every creation of an engine root. The first in the process also registers the stop of every engine at
    // its end (end_of_process). Throws once the process's end has begun.
    void init();
    // Closes one initialisation; the last releases the preview manager and the class registry, empties the
    // legacy block pool and shuts Embree down, so that releasing one engine root leaves every other root
    // working. The manager is taken away first and released only once no `node_removed` is still handing it
    // a node. Once the process's end has begun it releases nothing: the libraries it would call may be gone.
    void exit();

    // Registers an engine and returns the edit depth it joins at, both under the lock of the edits' pauses
    // and resumes: an engine that joins inside a bracket is resumed by its end, never paused by its start.
    // Empty once the process's end has begun: nothing would stop the engine, which must not start.
    std::optional<std::int64_t> add_engine(i_engine_t* engine);
    // Waits while the process's end waits for the engine's threads, with the engines' lock let go whole.
    void remove_engine(i_engine_t* engine);

    // Registers work on a thread of its own that the process's end stops and waits for (see
    // i_background_work_t); false once the end has begun, when the work must not start. The removal waits
    // while the end stops that work.
    bool add_background_work(i_background_work_t* work);
    void remove_background_work(i_background_work_t* work);

    // The edit bracket (see api::i_quorvel_t). A bracket holds the edit gate from its begin to its end:
    // another thread's begin_edit (or hold) waits until every bracket and hold of this thread is closed,
    // so that only one thread changes or walks the graph at a time. Brackets nest on their thread; the
    // outermost pauses every engine and its end resumes them, while the depth still reads 1. An end_edit
    // on another thread than the begin_edit takes the bracket over; one without an open bracket is logged
    // and ignored.
    void begin_edit();
    void end_edit();
    void stop_engines();
    // For a change that only the renders of `scene` see (its hierarchy changing hands), made by the thread
    // that holds the edit gate: pauses the engines that read it, runs `change` and resumes them, all under the
    // engines' lock; the others render on. A resume's failure is logged.
    void change_scene_paused(const void* scene, const std::function<void()>& change);

    // Runs at the process's end (or the library's unload) ahead of every static object that existed when the
    // first root was made, the tables of the spectra and the samplers among them, Embree's and the task
    // scheduler's: stops every background work and every engine for good and waits for their threads, so
    // that nothing reads what static destruction frees. Runs once; later calls return.
    //
    // It may run on any thread that the core calls back on, holding what that call holds: a render thread
    // inside its pass (a progress or update callback), a thread inside a renderer's set-up (a node's
    // observer, at a bracket's end or in a resume or a cap outside any bracket), a thread that a thumbnail is
    // delivered on (the preview manager's, or one inside its request), a background build's thread. It keeps
    // the rule above: the pass, the delivery and the set-ups of the ending thread are over (their engines'
    // end_in_pass), a renderer whose set-up the ending thread ran is then stopped and joined as the others are
    // (a set-up runs with its renderer's lock let go, and its render thread waits in its loop), the engines'
    // lock is let go whole while a thread is joined, and no thread joins itself. See the lock order in
    // lock_order.h.
    void end_of_process();
    // Whether end_of_process has returned.
    bool ended() const { return ended_.load(); }
    // Whether end_of_process has begun: a wait that returns then does nothing more.
    bool ending() const { return ending_.load(); }

    // Puts the release of `object` off while the calling thread holds the engines' lock: `release` is called
    // once the thread lets it go. False, with nothing done, when the thread does not hold it.
    bool release_later(iface::i_unknown_t* object, void (*release)(iface::i_unknown_t*));

    // Holds the edit gate without pausing the engines: for work that walks the graph off the thread that
    // edits it (a thumbnail request), so that no bracket of another thread is open meanwhile. Nests with
    // this thread's own brackets and holds. `try_hold_edits_for` gives up after `wait`.
    void hold_edits();
    bool try_hold_edits_for(std::chrono::milliseconds wait);
    void release_edits();
    // Whether another thread waits for the edit gate now: long work done under a hold (a scene's hierarchy
    // built again in the background) gives way to it.
    bool edits_waiting() const { return gate_waiters_.load() > 0; }

    // Called by every node's teardown on whatever thread drops its last reference, the preview manager's
    // own among them (a finishing thumbnail task may hold the last reference to its node).
    void node_removed(iface::i_unknown_t* node);

    const iface::iptr<iface::i_object_factory_t>& object_factory() const { return object_factory_; }
    // Null before the first initialisation and after the last exit; for the thread that edits the graph.
    const iface::iptr<i_preview_manager_t>& preview_manager() const { return preview_manager_; }
    // The open brackets, 1 while the outermost one's end resumes the engines.
    std::int64_t edit_depth() const { return edit_depth_.load() + (resuming_.load() ? 1 : 0); }
    int default_thread_count() const { return default_threads_; }

    // The member of a set that the process's end works on with the set's lock let go, which its removal waits
    // for. Of a mutex and a condition variable that allocate nothing: the core is never destroyed, and what its
    // members allocate would outlive a library unloaded with it.
    template <class Member>
    struct ending_t {
        Member* member = nullptr; // set under the set's lock and `lock` both, read under `lock`
        std::mutex lock;
        std::condition_variable ended;
    };

private:
    friend class engines_hold_t;
    // Takes the manager away, waits for the node_removed calls in progress, then releases it.
    void release_preview_manager();
    // Makes the releases put off under the engines' lock, once the calling thread holds it no more.
    void release_put_off();

    // Guards the engine set, and is held through each pause, resume and stop of the engines, so that an
    // engine joins or leaves between two of them. Re-entrant: an engine's set-up may make or drop others.
    reentrant_lock_t engines_lock_{lock_order::engines};
    // each member with the serial of its registration, by which the process's end tells a member it ended
    // from one registered later at the same address
    std::map<i_engine_t*, std::uint64_t> engines_;
    std::atomic<std::uint64_t> next_serial_{0};
    // The engine whose threads the process's end waits for now, outside the lock; its removal waits.
    ending_t<i_engine_t> joining_engine_;
    lock_order::ranked_mutex_t background_lock_{lock_order::background};
    std::map<i_background_work_t*, std::uint64_t> background_;
    ending_t<i_background_work_t> stopping_background_;
    iface::iptr<i_preview_manager_t> preview_manager_;
    iface::iptr<iface::i_object_factory_t> object_factory_;
    // open brackets; changed only by the thread that holds the edit gate
    std::atomic<std::int64_t> edit_depth_{0};
    // set by the gate's holder while the outermost end resumes the engines: brackets that their set-ups
    // open nest in it
    std::atomic<bool> resuming_{false};
    int default_threads_ = 1;
    // open initialisations; roots are made and released on the thread that edits the graph
    std::int64_t initialisations_ = 0;
    std::atomic<bool> ending_{false};
    std::atomic<bool> ended_{false};
    // The edit gate: a re-entrant lock that passes from thread to thread with its brackets (a bracket may
    // be closed on another thread than its own), hence a state under a mutex, not a mutex held through.
    std::mutex gate_lock_;
    std::condition_variable gate_free_;
    std::thread::id gate_owner_;
    std::int64_t gate_holds_ = 0;
    // threads in hold_edits or try_hold_edits_for while another thread holds the gate
    std::atomic<int> gate_waiters_{0};
    // When each thread in hold_edits or try_hold_edits_for began to wait (under gate_lock_).
    std::vector<std::chrono::steady_clock::time_point> gate_wait_starts_;
    // The gate is handed on: a release while a thread has waited longer than gate_hand_over_after reserves
    // the gate for the threads waiting then (the count of them not yet gone), so that a thread that lets it
    // go and at once asks again (an editor's next bracket) cannot keep taking it back before them. Shorter
    // waits compete as they come, which keeps a busy gate from switching threads at every release. Each
    // such release starts a new round.
    static constexpr std::chrono::milliseconds gate_hand_over_after{1};
    std::uint64_t gate_round_ = 0;
    int gate_reserved_ = 0;
    // Takes the gate under `lock`, waiting until `deadline` at most; false when the wait ran out.
    bool take_gate(std::unique_lock<std::mutex>& lock, const std::chrono::steady_clock::time_point* deadline);
    // Guards preview_manager_ against node_removed on other threads, and counts those calls in progress:
    // the manager is never released under one of them (its last reference would otherwise go, and its
    // thread be joined, from inside its own thread).
    std::mutex preview_manager_lock_;
    std::condition_variable preview_calls_ended_;
    int preview_calls_ = 0;
};

// The one engine core of the process. It is never destroyed, so that a root or a node that a static object
// of the host releases after the library's own statics went still finds it; after the last exit it owns no
// memory.
core_t& core();

// Marks the calling thread, for a scope, as inside a pass of `engine`: a render thread from the start of its
// pass to the end of the pass's notifications, its progress callbacks among them. Every edit, and every
// take-in of a scene that the engine renders, waits for that pass to end: what the thread calls meanwhile
// must wait for neither (see trace_hold_t), and a process that ends on it ends the pass with it.
class pass_scope_t {
public:
    explicit pass_scope_t(i_engine_t& engine);
    ~pass_scope_t();
    pass_scope_t(const pass_scope_t&) = delete;
    pass_scope_t& operator=(const pass_scope_t&) = delete;
    // The engine whose pass the calling thread is inside; null outside any.
    static i_engine_t* current();

private:
    i_engine_t* outer_;
};

// Marks the calling thread, for a scope, as handing `engine`'s results to the host's callbacks outside a pass
// (a thumbnail's pictures, on the preview manager's thread or inside a request): a process that ends on it ends
// the delivery with it (the engine's end_in_pass), so that whoever waits for the delivery stops waiting.
class delivery_scope_t {
public:
    delivery_scope_t(i_engine_t& engine, lock_order::rank_t rank);
    ~delivery_scope_t();
    delivery_scope_t(const delivery_scope_t&) = delete;
    delivery_scope_t& operator=(const delivery_scope_t&) = delete;
    // The engine whose delivery the calling thread is inside; null outside any.
    static i_engine_t* current();

private:
    i_engine_t* outer_;
    lock_order::rank_t rank_;
};

// Marks the calling thread, for a scope, as running `engine`'s set-up: a process that ends on it (from an
// observer of a node the set-up updates) ends the set-up with it (the engine's end_in_pass), so that whoever
// waits for the set-up (a take-in's pause, a cap) stops waiting. Scopes nest: a set-up's observer may resume
// or cap another renderer.
class set_up_scope_t {
public:
    explicit set_up_scope_t(i_engine_t& engine);
    ~set_up_scope_t();
    set_up_scope_t(const set_up_scope_t&) = delete;
    set_up_scope_t& operator=(const set_up_scope_t&) = delete;
    // Calls end_in_pass of every engine whose set-up the calling thread runs, the innermost first.
    static void end_all();
    // Whether the calling thread runs a set-up now (an observer's call inside it).
    static bool any();

private:
    i_engine_t& engine_;
    set_up_scope_t* outer_;
};

// The release of an object whose destruction joins a thread of the core (a renderer's, whose callback may be
// ending the process and need the engines' lock to do so): made at once, or, on a thread that holds the
// engines' lock (an observer inside a set-up at a bracket's end), once that thread lets the lock go. `Base` is
// the object's class whose release frees it.
template <class Base, class Object>
std::int32_t release_outside_engines_lock(Object& object)
{
    if (core().release_later(&object, [](iface::i_unknown_t* put_off) { static_cast<Object*>(put_off)->Base::release(); }))
        return 1;
    return object.Base::release();
}

// Holds the edit gate (core_t::hold_edits) for a scope, or lets go at the scope's end of a hold already taken
// (a try_hold_edits_for that succeeded, a bracket's own).
class edit_hold_t {
public:
    struct adopt_t {};
    static constexpr adopt_t adopt{};
    edit_hold_t() { core().hold_edits(); }
    explicit edit_hold_t(adopt_t) {}
    ~edit_hold_t() { core().release_edits(); }
    edit_hold_t(const edit_hold_t&) = delete;
    edit_hold_t& operator=(const edit_hold_t&) = delete;
};

// Opens an edit on construction and closes it on destruction, so that an exception cannot leave
// the edit depth raised.
class edit_bracket_t {
public:
    edit_bracket_t() { core().begin_edit(); }
    ~edit_bracket_t() { core().end_edit(); }
    edit_bracket_t(const edit_bracket_t&) = delete;
    edit_bracket_t& operator=(const edit_bracket_t&) = delete;
};

} // namespace quorvel
