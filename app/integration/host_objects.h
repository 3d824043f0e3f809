// The host objects that tie a host's scene to the project: materials keyed by content with their numbers,
// cameras keyed by content with their camera nodes.
#pragma once

#include <cstdint>
#include <map>

#include "app/GraphEditor/interfaces.h"
#include "integration/interfaces.h"

namespace dorevezuvi {

// Host objects are matched by content: the plug-in builds new objects for every send, and an object sent
// again with equal content finds what was made for the earlier one. Objects that do not both compare by
// content are ordered by address; an empty reference comes first.
bool host_object_less(const iface::iptr<iface::i_unknown_t>& a, const iface::iptr<iface::i_unknown_t>& b);

struct host_object_order {
    template <class T>
    bool operator()(const iface::iptr<T>& a, const iface::iptr<T>& b) const
    {
        return host_object_less(iface::iptr<iface::i_unknown_t>(a), iface::iptr<iface::i_unknown_t>(b));
    }
};

// The material numbers as they travel in project data and project events, ordered by identity.
using material_number_map_t = std::map<iface::iptr<QuorvelIntegration::i_material_t>, std::int32_t>;
// The camera node made for each host camera.
using camera_node_map_t =
    std::map<iface::iptr<QuorvelIntegration::i_camera_t>, iface::iptr<GraphEditor::i_node_t>, host_object_order>;

} // namespace dorevezuvi
