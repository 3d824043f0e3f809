// What the engine core asks of the engines it pauses and resumes: renderers and the preview manager.
#pragma once

#include "object_model/unknown.h"

namespace quorvel {

struct i_engine_t : iface::i_unknown_t {
    // Returns once the engine no longer reads the node graph.
    virtual void pause() = 0;
    // The engine may read the graph again, as it now is.
    virtual void resume() = 0;
    // Ends the engine's work for good.
    virtual void stop() = 0;
};

struct i_preview_manager_t : iface::i_unknown_t {
    // Drops the work held for a node that is being destroyed.
    virtual void node_removed(iface::i_unknown_t* node) = 0;
};

} // namespace quorvel
