// The editor's class registry.
#include "app/GraphEditor/registry.h"

#include "app/GraphEditor/connection_point.h"
#include "app/GraphEditor/edge.h"
#include "app/GraphEditor/graph.h"
#include "app/GraphEditor/node.h"
#include "app/GraphEditor/queries.h"
#include "app/GraphEditor/rgba_color.h"
#include "object_model/object_factory.h"

namespace GraphEditor {

// Moves groups of shapes and builds the registry through which the editor's objects are created
// and read back. Each class is registered under its id with a creating function, its class_info
// and a function that makes the object when a stream is read. A class id absent from the registry
// cannot be read back through it.
void move_shapes_by(const item_set& items, const vector2f& offset)
{
    for (const auto& item : items)
        if (auto shape = iface::query<i_shape_t>(item)) {
            const vector2f at = shape->position();
            // The offset is added to each shape's own position, so the items keep their places
            // relative to one another.
            shape->set_position(vector2f{{at[0] + offset[0], at[1] + offset[1]}});
        }
}

iface::iptr<iface::i_object_factory_t> create_graph_editor_factory()
{
    iface::iptr<iface::i_object_factory_t> registry;
    iface::basic_object_factory_t::create(nullptr, iface::i_object_factory_t::iid, registry.slot());
    registry->register_class(clsids::graph_t, graph_t::create_function, graph_t::class_info(),
                             graph_t::deserialize_function, {});
    registry->register_class(clsids::node_t, node_t::create_function, node_t::class_info(), node_t::deserialize_function,
                             {});
    registry->register_class(clsids::connection_point_t, connection_point_t::create_function,
                             connection_point_t::class_info(), connection_point_t::deserialize_function, {});
    registry->register_class(clsids::edge_t, edge_t::create_registered, edge_t::class_info(), edge_t::deserialize, {});
    // Creating a colour directly gives nothing; reading uses the object model's general function
    // instead.
    registry->register_class(clsids::rgba_color_t, rgba_color_t::create_function, rgba_color_t::class_info(),
                             iface::deserialize_object<rgba_color_t>, {});
    return registry;
}

} // namespace GraphEditor
