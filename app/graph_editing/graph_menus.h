// The node context menu and the add-node menu as plain data: labels, menu ids from the controller's pool,
// sub-menus, and for each entry the operation it runs with the values taken when the menu was built. A
// thin toolkit layer turns the entries into a menu and binds them on the graph view.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/connections.h"
#include "app/graph_editing/graph_controller.h"
#include "app/graph_editing/menu_ids.h"

namespace dorevezuvi {

using GraphEditor::vector2f;

// The controller's operations as the menus call them, for one graph view. The application's target
// opens the dialogs these need and passes the view on.
class graph_menu_target_t {
public:
    virtual ~graph_menu_target_t() = default;
    virtual void node_documentation(const iface::iptr<quorvel::api::i_node1_t>& node) = 0;
    virtual void delete_connection_point(const point_t& point) = 0;
    virtual void connect_to_new_node(const iface::guid_t& core_class, const point_t& point) = 0;
    virtual void add_output_preset(const std::string& label, const std::string& expression, const point_t& point) = 0;
    virtual void add_light_channel(const point_t& point) = 0;
    virtual void extract_output(const iface::iptr<GraphEditor::i_node_t>& node, const std::string& output_name) = 0;
    virtual void smooth_mesh(const iface::iptr<GraphEditor::i_node_t>& node, float angle) = 0;
    virtual void delete_nodes(const node_set& nodes) = 0;
    virtual void create_instances(const iface::iptr<GraphEditor::i_node_t>& node) = 0;
    virtual void rename_node(const iface::iptr<iface::i_unknown_map_t>& node) = 0;
    virtual void duplicate_nodes(const iface::iptr<GraphEditor::i_graph_t>& graph, const item_set& items) = 0;
    virtual void add_container(const vector2f& position) = 0;
    virtual void add_input_point() = 0;
    virtual void add_output_point() = 0;
    virtual void add_node(const iface::guid_t& core_class, const vector2f& position) = 0;
    virtual void add_models_from_file(const vector2f& position) = 0;
    virtual void add_image_texture_from_file(const vector2f& position) = 0;
    virtual void add_volume_from_file(const vector2f& position, bool boxed) = 0;
    virtual void add_spectrum_from_file(const vector2f& position) = 0;
    virtual void add_nk_from_file(const vector2f& position) = 0;
};

// One menu entry: an item with an id from the pool and its bound operation, a sub-menu (id -1), or a
// separator.
struct menu_entry_t {
    enum kind_t { item, submenu, separator } kind = item;
    std::wstring label;
    int id = -1;
    std::function<void()> run;
    std::vector<menu_entry_t> children;
};
using menu_entries_t = std::vector<menu_entry_t>;

struct output_preset_t {
    const char* label;
    const char* expression;
};
extern const std::array<output_preset_t, 13> output_presets;

// The add-node menu for placing new things at `position`.
menu_entries_t add_node_menu(graph_controller_t& controller, const std::shared_ptr<graph_menu_target_t>& target,
                             const vector2f& position, menu_id_cursor_t& cursor);

// The entries of the node context menu for `item` (empty on empty canvas, where `mouse` places added
// things) in the view that shows `graph`.
menu_entries_t node_context_menu(graph_controller_t& controller, const std::shared_ptr<graph_menu_target_t>& target,
                                 const iface::iptr<GraphEditor::i_graph_t>& graph,
                                 const iface::iptr<iface::i_unknown_t>& item, const vector2f& mouse,
                                 menu_id_cursor_t& cursor);

} // namespace dorevezuvi
