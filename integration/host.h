// The host adapter: what the host-link client asks of the plug-in that owns it.
#pragma once

#include <string>
#include <vector>

#include "object_model/unknown.h"

namespace QuorvelIntegration {

struct i_model_object_t;

// Implemented once per plug-in. The client keeps a pointer to it (not owned) and calls every operation but
// release; only release destroys an adapter.
class i_host_t {
public:
    virtual std::string get_name() = 0;
    virtual std::string get_version() = 0;
    // The owner of the client's message boxes, or null.
    virtual void* get_window() = 0;
    // Fills the data block from the host document behind `context`; the block arrives as the empty header.
    virtual bool load_data(void* context, std::vector<unsigned char>& data) = 0;
    // Stores the whole block in the host document behind `context`.
    virtual bool save_data(void* context, const std::vector<unsigned char>& data) = 0;
    // A new scene tree for the document behind `document`, holding one reference for the caller.
    virtual iface::iptr<i_model_object_t> create_scene(void* document) = 0;
    virtual void release() = 0;

protected:
    virtual ~i_host_t() = default;
};

} // namespace QuorvelIntegration
