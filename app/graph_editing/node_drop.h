// Dropping dragged nodes: into the graph a canvas shows, at the pointer, and onto a plug chosen from the
// plugs that accept them (the render view's attach menu).
#pragma once

#include <array>
#include <functional>
#include <set>
#include <vector>

#include "app/graph_editing/graph_menus.h"

namespace dorevezuvi {

// What a drag of nodes drops: the nodes of its library file, read through `registry`, or else the dragged
// nodes. Throws when the file cannot be read.
item_set dropped_items(const iface::iptr<iface::i_object_factory_t>& registry, const app_dragging_nodes_t& drag);

// Moves the dragged `items` into `shown` so that their mean position lands at `pointer` (graph
// coordinates), or as near as they overlap no node there, selects them, and records that as one undo step. Nothing happens when `shown` is the
// graph they were dragged out of; the answer says whether they moved.
bool drop_nodes_on_graph(graph_controller_t& controller, const app_dragging_nodes_t& drag, const item_set& items,
                         const iface::iptr<GraphEditor::i_graph_t>& shown, const vector2f& pointer);

// The plugs of `start` (and, in sub-menus, of the nodes upstream of it) that take every node of
// `node_list`: each offered plug point is added to `targets` and gets an entry that calls `attach` with
// it. Empty when nothing is offered. A loop of connections is followed once.
menu_entries_t build_plug_menu(const iface::iptr<iface::i_unknown_t>& start,
                               const std::vector<iface::iptr<quorvel::api::i_node1_t>>& node_list, point_set& targets,
                               menu_id_cursor_t& cursor, const std::function<void(const point_t&)>& attach);

// What a drop asks of the render view under the pointer.
struct render_pick_t {
    iface::iptr<iface::i_unknown_t> object; // empty when nothing was picked
    std::int32_t part = -1;
    std::array<float, 3> point{{0.0f, 0.0f, 0.0f}};
};
class render_drop_view_t {
public:
    virtual ~render_drop_view_t() = default;
    // The object under the pointer in the shown tab; nothing picked without a tab or outside the canvas.
    virtual render_pick_t pick_under_pointer() = 0;
    // The renderer the view shows, empty without one.
    virtual iface::iptr<GraphEditor::i_node_t> current_renderer() = 0;
    // Shows the menu at the pointer and returns when it closed; a chosen entry has run by then.
    virtual void popup(const menu_entries_t& menu) = 0;
    // Says in the view's status line why a drop did nothing.
    virtual void tell(const std::string& why) = 0;
};

// Drops `items` on a render view. Their one free output decides: a surface instance is added to the shown
// renderer's scene beside its instances, at the picked point when it has a transform; anything else is
// attached to a plug of the picked object's upstream node, of the object itself (a material straight to
// the picked part), of a value that the picked part's material made for itself (through a node made in its
// place, the scattering of a material without one of its own, say), of the environment or of the scene,
// never of the scene's objects but the picked one: chosen from a menu when several take it; when none
// does, the view's status line says why. Nothing happens without exactly one free output. Each drop that
// changes the project is one undo step.
void drop_on_render_view(graph_controller_t& controller, const app_dragging_nodes_t& drag, const item_set& items,
                         render_drop_view_t& view, bool control_down, menu_id_cursor_t& cursor);

} // namespace dorevezuvi
