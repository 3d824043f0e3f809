// The least of what the image-texture loader calls in subsystems that have not landed yet: the controller's
// class registry and the node model's node maker.
// Each goes when its owner brings the real one; the loader's calls stay as they are.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/api/ids.h"
#include "core/api/image_texture.h"
#include "object_model/interfaces.h"
#include "object_model/unknown.h"

namespace dorevezuvi {

// The application controller as the loader sees it: its class registry, or empty when it holds none.
struct app_manager_t {
    virtual ~app_manager_t() = default;
    virtual iface::iptr<iface::i_object_factory_t> get_object_factory() = 0;
};

// Makes a node of the class through the factory; until the node-graph items exist, the render-core node
// stands for its item (name and position are not kept). The factory's exception passes.
iface::iptr<iface::i_unknown_t> make_graph_node(const iface::iptr<iface::i_unknown_t>& parent,
                                                const iface::iptr<iface::i_object_factory_t>& factory,
                                                const iface::guid_t& clsid, const std::string& name,
                                                std::pair<float, float>& position);

}  // namespace dorevezuvi
