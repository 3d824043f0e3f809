// Free functions over the application's double model (editor node and core node in one wrapper): make a
// node of a core class, find plugs and connected nodes, name items, and place selections. None is a
// command; missing things give empty results.
#pragma once

#include <set>
#include <string>

#include "app/GraphEditor/interfaces.h"
#include "core/api/node.h"

namespace dorevezuvi {

using GraphEditor::item_set;
using GraphEditor::vector2f;

// A new wrapper of `core_class` owned by the graph of `owner`, updated once, placed and named; not yet
// added to the graph. A class the registry cannot make throws std::runtime_error.
iface::iptr<GraphEditor::i_node_t> make_graph_node(const iface::iptr<iface::i_unknown_t>& owner,
                                                   const iface::iptr<iface::i_object_factory_t>& registry,
                                                   const iface::guid_t& core_class, const std::string& name,
                                                   const vector2f& position);

// Gives every plug of every wrapped node under `item` its input point where it has none (after loading).
void add_missing_plug_points(const iface::iptr<iface::i_unknown_t>& item);

iface::iptr<GraphEditor::i_connection_point_t> find_plug_by_name(const iface::iptr<GraphEditor::i_node_t>& node,
                                                                 const std::string& plug_name);
std::int32_t find_plug_index(const iface::iptr<GraphEditor::i_node_t>& node, const std::string& plug_name);

// The first node connected to the named plug, queried for `iid` (an iptr to i_unknown_t holding that interface).
iface::iptr<iface::i_unknown_t> get_connected_node_as(const iface::iptr<iface::i_unknown_t>& node,
                                                      const std::string& plug_name, const iface::guid_t& iid);

iface::iptr<GraphEditor::i_node_t> get_scene_node(const iface::iptr<GraphEditor::i_node_t>& renderer);
iface::iptr<GraphEditor::i_node_t> get_camera_node(const iface::iptr<GraphEditor::i_node_t>& renderer);
iface::iptr<GraphEditor::i_node_t> find_referencing_renderer(const iface::iptr<iface::i_unknown_t>& node);

std::string get_node_display_name(const iface::iptr<iface::i_unknown_t>& item);

// The one material under the selection (containers searched), or the selection itself.
item_set selection_focus_set(const item_set& items);
vector2f selection_centroid(const item_set& items);
GraphEditor::box2f items_bounding_rect(const item_set& items);

template <class T, class Order>
item_set node_set_to_item_set(const std::set<iface::iptr<T>, Order>& nodes)
{
    item_set items;
    for (const auto& node : nodes)
        if (auto item = iface::query<GraphEditor::i_item_t>(node))
            items.insert(item);
    return items;
}

template <class T>
void iptr_copy(iface::iptr<T>& out, const iface::iptr<T>& source)
{
    out = source;
}

inline vector2f& vec2_add_assign(vector2f& a, const vector2f& b)
{
    a[0] += b[0];
    a[1] += b[1];
    return a;
}

inline vector2f& vec2_scale_assign(vector2f& a, float s)
{
    a[0] *= s;
    a[1] *= s;
    return a;
}

// --- graph queries

using node_set = std::set<iface::iptr<GraphEditor::i_node_t>, GraphEditor::by_pointer<GraphEditor::i_node_t>>;
using point_set =
    std::set<iface::iptr<GraphEditor::i_connection_point_t>, GraphEditor::by_pointer<GraphEditor::i_connection_point_t>>;

// Every node under `item` (the item itself included) that answers `iid`; with `descend`, inside
// containers to any depth. A graph that holds itself is searched once.
void collect_nodes_by_interface(const iface::iptr<iface::i_unknown_t>& item, const iface::guid_t& iid, node_set& found,
                                bool descend);
// The output points of the nodes among `items` that feed nothing.
void collect_free_outputs(const item_set& items, point_set& found);
// The nodes at the other end of each outer edge of `point`.
void collect_linked_nodes(const iface::iptr<GraphEditor::i_connection_point_t>& point, item_set& found);

} // namespace dorevezuvi
