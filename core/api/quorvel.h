// The engine root that the application receives from `quorvel_create`.
#pragma once

#include "core/api/ids.h"
#include "object_model/interfaces.h"

namespace quorvel::api {

struct i_quorvel_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_quorvel_t;
    // The core's class registry, with one reference for the caller.
    virtual iface::iptr<iface::i_object_factory_t> object_factory() = 0;
    // Every change of the node graph is bracketed by these; the outermost pair pauses and resumes the engines.
    // begin_edit returns once every engine's running pass has ended (a pass is cut short between tiles) and
    // throws nothing. end_edit runs each renderer's set-up: a set-up that fails is written to the core log
    // and leaves that renderer paused (it throws nothing for it); it passes on what the preview manager's
    // rebuilding of its preview scenes throws (std::exception), after every engine has resumed.
    //
    // Threads. The graph is edited by one thread at a time, and any thread may be that thread:
    // - Brackets may be opened on any thread and nest on their thread. A begin_edit waits until every bracket
    //   that another thread holds is closed, so two threads' edits never overlap: each thread's outermost
    //   pair pauses and resumes the engines once. Close a bracket on the thread that opened it.
    // - Whatever changes or walks the graph runs inside a bracket: making, connecting and disconnecting
    //   nodes, setting values (a value's setter opens a bracket of its own), reading or writing a project,
    //   updating a node, releasing the last reference of a node that is connected to others. Reading a value
    //   outside a bracket is safe only on a thread while no other thread edits.
    // - A thumbnail request or withdrawal (api::i_image_preview_t) may come from any thread: it waits, as a
    //   begin_edit does, until no other thread's bracket is open.
    // - The renderers' calls (renderer.h), the outputs' (output.h) and the cameras' views (camera.h) run on
    //   the thread that edits, or while no other thread edits: they read, and a resume updates, what an
    //   edit changes.
    // - Never open a bracket in a callback (a renderer's progress, an output's update, a thumbnail's
    //   delivery), nor ask for or withdraw a thumbnail there: a callback runs on an engine's thread inside its
    //   pass, which a bracket of another thread (and the take-in of a scene's rebuilt hierarchy) waits for
    //   holding the edit gate, while the callback would wait for the gate. What a progress callback may call
    //   instead is listed in renderer.h.
    // - begin_edit, end_edit, a thumbnail request or withdrawal, get_camera_ray, pick and get_selection_mask
    //   (off a render thread, and but for a thumbnail's delivery, image_preview.h) take the edit gate; begin_edit and end_edit also take the engines' lock, under
    //   which they pause or resume every engine, waiting for its running pass. An observer of a node that an
    //   end_edit updates runs inside that end, on its thread, while every engine is paused.
    // - stop_engines may come from any thread. Roots are made and released on the thread that edits; the
    //   last release may also come at the process's end, from a static object destroyed after the core's
    //   own (the engines have stopped by then and it releases nothing). A process may end with renderers
    //   rendering: the engines stop before the core's static objects go.
    // - The process may end (std::exit) on any thread, a callback's included: a progress or update callback
    //   on a render thread inside its pass, an observer inside the end of a bracket, a thumbnail's delivery.
    //   The core's end stops and joins every thread of its own but the one that ends, and waits for none that
    //   waits for that one. It does not stop the host's other threads: a call of theirs still at work in the
    //   core when the core's static objects go (a thumbnail request building its scene, a renderer's first
    //   set-up, a pick) reads the class tables and the scenes' registry that they freed, and crashes. So a
    //   host that may end while its other threads call the core (from a callback, say) first brings those
    //   threads out of the core and keeps them out (each ends its call and makes no other), and only then
    //   calls std::exit; a thread that only waits in the core meanwhile (a begin_edit waiting for the pass of
    //   the callback that ends, a thumbnail request waiting for a delivery's turn, a set_max_pixels waiting for
    //   a pass) may stay there: it either waits on, or, let go by the end, returns with nothing more done in its
    //   call (no further engine paused, nothing set up, no thumbnail scene built), and makes no other call.
    virtual void begin_edit() = 0;
    virtual void end_edit() = 0;
    // Stops every engine for good; returns once their running passes have ended. Throws nothing.
    virtual void stop_engines() = 0;
};

} // namespace quorvel::api

// The render core's only export.
extern "C" void quorvel_create(iface::iptr<quorvel::api::i_quorvel_t>* out);
