// The process-wide engine core: libraries, class registry, preview manager, engine set and edit depth.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "core/framework/engine.h"
#include "object_model/interfaces.h"

namespace quorvel {

class core_t {
public:
    // Counted: the first of several open initialisations sets up Embree, OpenVDB and the task scheduler's
    // thread count and makes the preview manager and the class registry; later ones share them. Runs at
    // every creation of an engine root. Throws once the process's end has begun.
    void init();
    // Closes one initialisation; the last releases the preview manager, empties the legacy block pool and
    // shuts Embree down, so that releasing one engine root leaves every other root working. The manager is
    // taken away first and released only once no `node_removed` is still handing it a node. Once the
    // process's end has begun it releases nothing: the libraries it would call may be gone.
    void exit();

    void add_engine(i_engine_t* engine) { engines_.insert(engine); }
    void remove_engine(i_engine_t* engine) { engines_.erase(engine); }
    void begin_edit();
    void end_edit();
    void stop_engines();

    // Called before the first of the core's static objects is destroyed (at the process's end, or when the
    // library is unloaded; process_end.cpp): stops every engine for good and waits for their running
    // passes, so that no engine thread reads what static destruction frees. Runs once; later calls return.
    void end_of_process();
    // Called by every node's teardown on whatever thread drops its last reference, the preview manager's
    // own among them (a finishing thumbnail task may hold the last reference to its node).
    void node_removed(iface::i_unknown_t* node);

    const iface::iptr<iface::i_object_factory_t>& object_factory() const { return object_factory_; }
    // Null before the first initialisation and after the last exit; for the thread that edits the graph.
    const iface::iptr<i_preview_manager_t>& preview_manager() const { return preview_manager_; }
    std::int64_t edit_depth() const { return edit_depth_.load(); }
    int default_thread_count() const { return default_threads_; }

private:
    // Takes the manager away, waits for the node_removed calls in progress, then releases it.
    void release_preview_manager();

    std::set<i_engine_t*> engines_;
    iface::iptr<i_preview_manager_t> preview_manager_;
    iface::iptr<iface::i_object_factory_t> object_factory_;
    std::atomic<std::int64_t> edit_depth_{0};
    int default_threads_ = 1;
    // open initialisations; roots are made and released on the thread that edits the graph
    std::int64_t initialisations_ = 0;
    std::atomic<bool> ending_{false};
    // Guards preview_manager_ against node_removed on other threads, and counts those calls in progress:
    // the manager is never released under one of them (its last reference would otherwise go, and its
    // thread be joined, from inside its own thread).
    std::mutex preview_manager_lock_;
    std::condition_variable preview_calls_ended_;
    int preview_calls_ = 0;
};

// The one engine core of the process. It is never destroyed: a root released by a static object after
// the core's own statics went still finds it.
core_t& core();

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
