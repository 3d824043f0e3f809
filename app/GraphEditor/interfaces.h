// The node-graph editor's vocabulary: the interfaces of its model objects, contexts, commands and
// events, and the value types they exchange. Operations follow i_unknown_t's in the order given.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/GraphEditor/ids.h"
#include "object_model/commands.h"
#include "object_model/interfaces.h"
#include "object_model/sml.h"

class wxMenu;
class wxWindow;

namespace glfont {
class font_t;
}

namespace GraphEditor {

class icon_list_t;

using vector2f = sml::mat<float, 2, 1>;
using pixel2i = sml::mat<int, 2, 1>;
using matrix3f = sml::mat<float, 3, 3>;

// An axis-aligned box: min x, min y, max x, max y. Touching boxes overlap.
struct box2f {
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;

    void extend(const box2f& other)
    {
        min_x = std::fmin(min_x, other.min_x);
        min_y = std::fmin(min_y, other.min_y);
        max_x = std::fmax(max_x, other.max_x);
        max_y = std::fmax(max_y, other.max_y);
    }
    bool overlaps(const box2f& other) const
    {
        return !(min_x > other.max_x || other.min_x > max_x || min_y > other.max_y || other.min_y > max_y);
    }
};

struct i_item_t;
struct i_node_t;
struct i_graph_t;
struct i_connection_point_t;
struct i_edge_t;
struct i_draw_context_t;
struct i_pick_context_t;
struct i_traversal_context_t;
struct i_pickable_t;

// Items compared and hashed by pointer.
using item_set = std::unordered_set<iface::iptr<i_item_t>>;

// Containers ordered by pointer value: iteration follows identity and carries no meaning.
template <class T>
struct by_pointer {
    bool operator()(const iface::iptr<T>& a, const iface::iptr<T>& b) const { return a.get() < b.get(); }
};
using node_set = std::set<iface::iptr<i_node_t>, by_pointer<i_node_t>>;
using edge_set = std::set<iface::iptr<i_edge_t>, by_pointer<i_edge_t>>;
using point_map = std::map<std::int32_t, iface::iptr<i_connection_point_t>>;

struct i_shape_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_shape_t;
    virtual vector2f position() = 0;
    virtual void set_position(const vector2f& position) = 0;
    virtual box2f bounds() = 0;
};

struct i_drawable_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_drawable_t;
    virtual void draw(const iface::iptr<i_draw_context_t>& context) = 0;
};

struct i_pickable_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_pickable_t;
    virtual void pick(const iface::iptr<i_pick_context_t>& context) = 0;
};

struct i_item_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_item_t;
    // The containing item, counted; the link itself holds no reference.
    virtual iface::iptr<i_item_t> owner() = 0;
    virtual void set_owner(const iface::iptr<i_item_t>& owner) = 0;
};

struct i_node_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_node_t;
    virtual const point_map& top_connection_points() = 0;
    virtual void add_top_connection_point(const iface::iptr<i_connection_point_t>& point) = 0;
    virtual void remove_top_connection_point(const iface::iptr<i_connection_point_t>& point) = 0;
    virtual bool has_top_connection_point(const iface::iptr<i_connection_point_t>& point) = 0;
    virtual const point_map& bottom_connection_points() = 0;
    virtual void add_bottom_connection_point(const iface::iptr<i_connection_point_t>& point) = 0;
    virtual void remove_bottom_connection_point(const iface::iptr<i_connection_point_t>& point) = 0;
    virtual bool has_bottom_connection_point(const iface::iptr<i_connection_point_t>& point) = 0;
    virtual vector2f connection_point_position(const iface::iptr<i_traversal_context_t>& context,
                                               const iface::iptr<i_connection_point_t>& point) = 0;
};

struct i_graph_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_graph_t;
    virtual const node_set& nodes() = 0;
    virtual void add_node(const iface::iptr<i_node_t>& node) = 0;
    virtual void remove_node(const iface::iptr<i_node_t>& node) = 0;
    virtual const edge_set& edges() = 0;
    virtual void add_edge(const iface::iptr<i_edge_t>& edge) = 0;
    virtual void remove_edge(const iface::iptr<i_edge_t>& edge) = 0;
    virtual box2f nodes_bounds() = 0;
};

struct i_connection_point_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_connection_point_t;
    virtual std::int32_t index() = 0;
    // Edges inside the graph that owns the point; two slots on one member.
    virtual edge_set& inner_edges() = 0;
    virtual const edge_set& inner_edges() const = 0;
    // The point's other edges, in the graph around its owner; two slots on one member.
    virtual edge_set& outer_edges() = 0;
    virtual const edge_set& outer_edges() const = 0;
};

struct i_edge_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_edge_t;
    virtual iface::iptr<i_connection_point_t> from_point() = 0;
    virtual iface::iptr<i_connection_point_t> to_point() = 0;
};

struct i_rgba_color_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_rgba_color_t;
    virtual std::array<float, 4> color() = 0;
    virtual void set_color(const std::array<float, 4>& rgba) = 0;
};

struct i_draw_context_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_draw_context_t;
    virtual const item_set& selection() = 0;
    virtual const item_set& highlighted() = 0;
    virtual std::shared_ptr<glfont::font_t> font() = 0;
    // connection point, node body, node side, highlight arrow
    virtual const std::array<unsigned, 4>& textures() = 0;
    virtual int icon_texture(const iface::iptr<i_item_t>& item) = 0;
};

// The map from pick names to the objects registered under them. Names are handed out 0, 1, 2 ..., so the map
// is a table indexed by name: a pass over a large graph registers tens of thousands of them.
using pick_name_map = std::vector<iface::iptr<i_pickable_t>>;

struct i_pick_context_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_pick_context_t;
    virtual unsigned next_name() = 0;
    virtual void register_name(unsigned name, const iface::iptr<i_pickable_t>& object) = 0;
    virtual const pick_name_map& name_map() = 0;
};

struct i_traversal_context_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_traversal_context_t;
    virtual iface::iptr<i_graph_t>& graph() = 0;
    virtual int depth() = 0;
    virtual void enter() = 0;
    virtual void leave() = 0;
};

struct i_viewport_context_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_viewport_context_t;
    virtual std::array<std::int32_t, 2> size() = 0;
    virtual vector2f window_to_graph(const pixel2i& pixel) = 0;
    virtual matrix3f transform() = 0;
    virtual std::array<float, 2> scale() = 0;
    virtual box2f visible_box() = 0;
};

struct i_graph_manager_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_graph_manager_t;
    virtual iface::iptr<i_graph_t> root_graph() = 0;
    virtual void fill_context_menu(wxWindow* parent, wxMenu* menu, const iface::iptr<i_graph_t>& graph,
                                   const iface::iptr<i_pickable_t>& picked) = 0;
    virtual bool can_connect(const iface::iptr<i_graph_t>& graph, const iface::iptr<i_connection_point_t>& from,
                             const iface::iptr<i_connection_point_t>& to) = 0;
    virtual item_set& selection() = 0;
    virtual std::array<float, 4> item_colour(const iface::iptr<i_item_t>& item) = 0;
    virtual std::string item_caption(const iface::iptr<i_item_t>& item) = 0;
    virtual std::string item_name(const iface::iptr<i_item_t>& item) = 0;
    virtual icon_list_t* icon_list() = 0;
    virtual int icon_index(icon_list_t* icons, const iface::iptr<i_item_t>& item) = 0;
};

// Every editor command is also an iface::i_command_t, which carries its work.
struct i_command_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_command_t;
    virtual const std::set<iface::iptr<i_item_t>, by_pointer<i_item_t>>& items() = 0;
};

// Every editor event is also an iface::i_event_t and exactly one of the specific interfaces below.
struct i_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_event_t;
};

template <const iface::guid_t& Id>
struct i_plain_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = Id;
};

template <const iface::guid_t& Id, class Item>
struct i_item_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = Id;
    virtual const iface::iptr<Item>& item() const = 0;
};

template <const iface::guid_t& Id>
struct i_items_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = Id;
    virtual const item_set& items() const = 0;
};

using i_refresh_event_t = i_plain_event_t<iids::i_refresh_event_t>;
using i_begin_action_event_t = i_plain_event_t<iids::i_begin_action_event_t>;
using i_end_action_event_t = i_plain_event_t<iids::i_end_action_event_t>;
using i_cancel_action_event_t = i_plain_event_t<iids::i_cancel_action_event_t>;
using i_node_added_event_t = i_item_event_t<iids::i_node_added_event_t, i_node_t>;
using i_node_removed_event_t = i_item_event_t<iids::i_node_removed_event_t, i_node_t>;
using i_connection_point_added_event_t =
    i_item_event_t<iids::i_connection_point_added_event_t, i_connection_point_t>;
using i_connection_point_removed_event_t =
    i_item_event_t<iids::i_connection_point_removed_event_t, i_connection_point_t>;
using i_edge_added_event_t = i_item_event_t<iids::i_edge_added_event_t, i_edge_t>;
using i_edge_removed_event_t = i_item_event_t<iids::i_edge_removed_event_t, i_edge_t>;
using i_renamed_event_t = i_item_event_t<iids::i_renamed_event_t, iface::i_unknown_map_t>;
using i_focus_event_t = i_items_event_t<iids::i_focus_event_t>;
using i_selection_changed_event_t = i_items_event_t<iids::i_selection_changed_event_t>;
using i_selection_change_event_t = i_items_event_t<iids::i_selection_change_event_t>;
using i_delete_event_t = i_items_event_t<iids::i_delete_event_t>;

struct i_connect_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_connect_event_t;
    virtual const iface::iptr<i_connection_point_t>& from_point() const = 0;
    virtual const iface::iptr<i_connection_point_t>& to_point() const = 0;
};

struct i_disconnect_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_disconnect_event_t;
    virtual const iface::iptr<i_connection_point_t>& from_point() const = 0;
    virtual const iface::iptr<i_connection_point_t>& to_point() const = 0;
};

struct i_move_nodes_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_move_nodes_event_t;
    virtual const item_set& items() const = 0;
    virtual const vector2f& offset() const = 0;
};

struct i_drop_nodes_on_graph_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_drop_nodes_on_graph_event_t;
    virtual const item_set& items() const = 0;
    virtual const iface::iptr<i_graph_t>& graph() const = 0;
};

struct i_drag_nodes_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_drag_nodes_event_t;
    virtual const iface::iptr<i_graph_t>& graph() const = 0;
    virtual const item_set& items() const = 0;
    virtual wxWindow* source() const = 0;
    virtual const std::string& text() const = 0;
};

} // namespace GraphEditor
