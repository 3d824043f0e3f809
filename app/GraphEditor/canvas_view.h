// The graph canvas without the toolkit: the shown graph, the view, the gesture state and every handler
// of the mouse and the keys, turned into requests to the controller. What needs the window or OpenGL
// (picking, mouse capture, repaint, the menu, queued commands) goes through `canvas_port_t`.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/GraphEditor/interfaces.h"
#include "app/GraphEditor/states.h"
#include "object_model/interfaces.h"

namespace GraphEditor {

using pick_filter = std::vector<iface::guid_t>;
using picked_list = std::vector<iface::iptr<i_pickable_t>>;

class canvas_port_t {
public:
    virtual ~canvas_port_t() = default;
    virtual std::array<int, 2> client_size() = 0;
    // Every object whose pick shapes meet the rectangle of the two corners, widened to 6 pixels.
    virtual picked_list pick_items_in_rect(const pixel2i& a, const pixel2i& b) = 0;
    // Every object whose pick shapes hold the pixel itself, not widened.
    virtual picked_list pick_items_at(const pixel2i& at) = 0;
    virtual void capture_mouse() = 0;
    virtual void release_mouse() = 0;
    virtual void repaint() = 0;
    virtual void take_focus() = 0;
    // The pointer's place in window pixels, now.
    virtual pixel2i pointer_position() = 0;
    // Shows the context menu (the manager's entries, then the zoom entries) and returns when it closed.
    virtual void popup_context_menu(const pixel2i& at, const iface::iptr<i_pickable_t>& picked) = 0;
    virtual void queue_enter_graph() = 0;
    // The window that a drag of nodes starts from.
    virtual wxWindow* drag_source() = 0;
};

bool passes_filter(const iface::iptr<i_pickable_t>& object, const pick_filter& filter);

// The group of items sharing the owner that holds most of them (the first in owner-pointer order on a
// tie); items without owner are left out. Empty owner when none has one.
struct focus_group_t {
    iface::iptr<i_item_t> owner;
    item_set items;
};
focus_group_t largest_owner_group(const item_set& items);

// For every selected item lying deeper than `shown`, the item of `shown` that contains it. Climbs stop at
// the first repeat.
item_set containers_in_graph(const item_set& selection, const iface::iptr<i_graph_t>& shown);

// The items from the topmost owner down to `graph` itself, climbing through owners and stopping at the
// first repeat: the path a view shows above its graph.
std::vector<iface::iptr<i_item_t>> owner_chain(const iface::iptr<i_graph_t>& graph);

// The topmost item above `graph` through its owners, stopping at the first repeat.
iface::iptr<i_item_t> topmost_owner(const iface::iptr<i_graph_t>& graph);

// Whether `item` is `top` or lies in it: every graph from the item's owner up to `top` holds the item
// below it among its nodes. A container that a delete or an undo took out keeps its owner, or has none.
bool lies_within(const iface::iptr<i_graph_t>& top, const iface::iptr<i_item_t>& item);
// The innermost graph of `graph`'s owner chain that lies within `top`, `top` when none does.
iface::iptr<i_graph_t> nearest_graph_within(const iface::iptr<i_graph_t>& top, const iface::iptr<i_graph_t>& graph);

class canvas_view_t {
public:
    canvas_view_t(canvas_port_t& port, iface::iptr<i_graph_manager_t> manager,
                  iface::iptr<iface::i_event_handler_t> receiver);

    // the view
    vector2f window_to_graph(const pixel2i& pixel);
    pixel2i graph_to_window(const vector2f& point);
    matrix3f pixel_to_view_matrix();
    std::array<float, 2> view_extent();
    void fit_bounds(const box2f& box);
    void fit_content();
    // Brings the box into view (`view_showing`) and repaints.
    void show_box(const box2f& box);
    void zoom_extents();
    void zoom_in();
    void zoom_out();
    void set_graph(const iface::iptr<i_graph_manager_t>& manager);
    void show_graph_fitted();
    void leave_graph();
    void focus_item(const item_set& items);
    void update_highlight(const item_set& selection, item_set& highlighted, item_set& captioned);
    // A pick context over the shown graph and the current view.
    iface::iptr<i_pick_context_t> make_pick_context();

    // picking
    iface::iptr<i_pickable_t> pick_item(const pixel2i& at, const pick_filter& filter);
    iface::iptr<i_graph_t> drop_target_at(const pixel2i& at);

    // the handlers
    // Delete and Back ask to delete the selection. Escape is left to the panel's accelerator, which leaves
    // the graph: the toolkit runs that accelerator for the focused canvas too, so the canvas must not as well.
    void key_down(int key_code);
    void left_down(const pixel2i& at, bool control);
    void left_up(const pixel2i& at, bool control);
    void motion(const pixel2i& at);
    void right_down(const pixel2i& at);
    void right_up(const pixel2i& at);
    void middle_down(const pixel2i& at);
    void middle_up(const pixel2i& at);
    void leave_window();
    void mouse_wheel(int rotation, int delta);
    void left_dclick();
    void show_context_menu(const pixel2i& at);
    // The canvas's own handler of the application's events: repaint, follow the selection, and after each
    // command stay within the project (`keep_within_project`).
    void handle(const iface::iptr<iface::i_event_t>& event);
    // A shown graph that is no longer in the manager's project gives way to the nearest graph that is,
    // fitted: what a view added to a graph outside the project would never be saved.
    void keep_within_project();

    matrix3f view = identity_matrix_value();
    pixel2i mouse_position{{0, 0}};
    std::shared_ptr<status_t> state;
    iface::iptr<i_graph_manager_t> manager;
    iface::iptr<i_graph_t> graph;
    iface::iptr<iface::i_event_handler_t> receiver;

private:
    static matrix3f identity_matrix_value() { return matrix3f{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }
    template <class Event, class... Args>
    void post(Args&&... args);
    void refresh_highlight();
    void follow_loose_end(const pixel2i& at, const iface::iptr<i_connection_point_t>& anchor, vector2f& loose_end);
    void finish_edge(const iface::iptr<i_connection_point_t>& anchor, const vector2f& loose_end);
    void press_on_node(const iface::iptr<i_item_t>& node, bool control);
    void press_on_edge(const iface::iptr<i_edge_t>& edge);
    bool in_left_gesture() const;

    canvas_port_t& port_;
};

} // namespace GraphEditor
