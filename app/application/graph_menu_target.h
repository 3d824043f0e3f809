// The controller's graph operations as one graph view's menus call them: the dialogs the operations need
// (rename, light channel, instances, files) open over the view, and the work goes to the graph editing
// operations on the graph the view shows.
#pragma once

#include "app/graph_editing/graph_menus.h"

class wxWindow;

namespace dorevezuvi {

class app_manager_t;

class app_menu_target_t final : public graph_menu_target_t {
public:
    app_menu_target_t(app_manager_t& controller, wxWindow* panel, iface::iptr<GraphEditor::i_graph_t> graph)
        : controller_(controller), panel_(panel), graph_(std::move(graph))
    {
    }

    void node_documentation(const iface::iptr<quorvel::api::i_node1_t>& node) override;
    void delete_connection_point(const point_t& point) override;
    void connect_to_new_node(const iface::guid_t& core_class, const point_t& point) override;
    void add_output_preset(const std::string& label, const std::string& expression, const point_t& point) override;
    void add_light_channel(const point_t& point) override;
    void extract_output(const iface::iptr<GraphEditor::i_node_t>& node, const std::string& output_name) override;
    void smooth_mesh(const iface::iptr<GraphEditor::i_node_t>& node, float angle) override;
    void delete_nodes(const node_set& nodes) override;
    void create_instances(const iface::iptr<GraphEditor::i_node_t>& node) override;
    void rename_node(const iface::iptr<iface::i_unknown_map_t>& node) override;
    void duplicate_nodes(const iface::iptr<GraphEditor::i_graph_t>& graph, const item_set& items) override;
    void add_container(const vector2f& position) override;
    void add_input_point() override;
    void add_output_point() override;
    void add_node(const iface::guid_t& core_class, const vector2f& position) override;
    void add_models_from_file(const vector2f& position) override;
    void add_image_texture_from_file(const vector2f& position) override;
    void add_volume_from_file(const vector2f& position, bool boxed) override;
    void add_spectrum_from_file(const vector2f& position) override;
    void add_nk_from_file(const vector2f& position) override;

private:
    void show_new_output(const iface::iptr<GraphEditor::i_node_t>& renderer, const std::string& name);

    app_manager_t& controller_;
    wxWindow* panel_; // the graph view; it outlives its menus' bindings
    iface::iptr<GraphEditor::i_graph_t> graph_;
};

// The text of a label typed for a light channel when it cannot be used.
inline constexpr const char* channel_label_message = "A channel label cannot contain a quote (') or a backslash (\\).";

} // namespace dorevezuvi
