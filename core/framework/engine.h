// What the engine core asks of the engines it pauses and resumes: renderers and the preview manager.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/api/image_preview.h"
#include "core/framework/ids.h"
#include "object_model/unknown.h"

namespace quorvel {

struct i_engine_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_engine_t;
    // Returns once the engine no longer reads the node graph.
    virtual void pause() = 0;
    // The engine may read the graph again, as it now is.
    virtual void resume() = 0;
    // Ends the engine's work for good.
    virtual void stop() = 0;
    // After `stop`: returns once the engine's own threads have ended, so that nothing of it runs on while the
    // process's statics go. Never called under the engines' lock, which what a thread releases at its end
    // may take.
    virtual void join() = 0;
    // Whether the engine's renders read `scene` (a scene's `i_scene_t`, as a plain address).
    virtual bool reads_scene(const void* scene) = 0;
    // The process ends on the engine's own thread inside its pass (pass_scope_t), from a callback of the
    // pass, or on a thread inside a delivery of the engine's results (delivery_scope_t), from a callback of
    // it: the pass or the delivery never goes on, and whoever waits for it to end stops waiting. The engine
    // renders (or delivers) no more. Called on that thread, before the end stops anything.
    virtual void end_in_pass() {}
};

// Work on a thread of its own that reads the graph beside the engines (a scene's hierarchy built again in the
// background). The process's end stops it and waits for its thread, before the engines stop.
struct i_background_work_t {
    // Gives the work up for good and returns once its thread has ended; a second call returns at once.
    virtual void stop_and_join() = 0;

protected:
    ~i_background_work_t() = default;
};

// A finished thumbnail: width x height RGB float triples, as the preview callbacks receive them.
struct preview_image_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::shared_ptr<float> image;
};

// The engine core's thumbnail service. A node is known by its identity (the controlling object that the
// node base reports when it is destroyed); the manager holds no reference on it except through a queued task.
struct i_preview_manager_t : iface::i_unknown_t {
    // Work items a pass gets once no request or change is recent: n clamped to [1, 100].
    virtual void set_num_threads(std::uint64_t n) = 0;
    virtual std::uint64_t get_num_threads() = 0;
    // `size` points to (width, height). Returns the request's id; ids count up from 0 across all nodes.
    virtual std::uint32_t request_preview(iface::i_unknown_t* node, const std::int32_t* size,
                                          const preview_callback_t& callback) = 0;
    // Forgets a node that is being destroyed: its entries, its request ids and its tasks; calls nothing.
    virtual void remove_node(iface::i_unknown_t* node) = 0;
    virtual void cancel_preview(const std::uint32_t& id) = 0;
    // The engine core's outermost edit bracket; the same operations as i_engine_t's.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // A previewable node's invalidation: its thumbnails render again when the outermost edit ends.
    virtual void node_changed(iface::i_unknown_t* node) = 0;
    // Finished thumbnails read from a stored project; a size that has an entry keeps it.
    virtual void set_previews(iface::i_unknown_t* node, const std::vector<preview_image_t>& images) = 0;
    // Appends the node's finished thumbnails in ascending (width, height) order.
    virtual void get_previews(iface::i_unknown_t* node, std::vector<preview_image_t>& out) = 0;
};

} // namespace quorvel
