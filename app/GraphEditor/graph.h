// The editor's graph: nodes and the edges between their points, itself a node of its parent graph
// with ports (its own top and bottom points) and a "name" attribute.
#pragma once

#include "app/GraphEditor/model_support.h"

namespace GraphEditor {

struct item_view_t;

class graph_imp_t : public iface::inner_t<i_shape_t, i_drawable_t, i_pickable_t, i_node_t, i_graph_t,
                                          iface::i_unknown_map_t, i_item_t, iface::i_serializable_t> {
public:
    graph_imp_t(iface::i_unknown_t* controller, const iface::iptr<i_item_t>& owner);
    ~graph_imp_t() override;

    // i_shape_t
    vector2f position() override { return sides_.position; }
    void set_position(const vector2f& position) override { sides_.position = position; }
    box2f bounds() override { return sides_.bounds(); }
    // i_drawable_t, i_pickable_t: drawn and picked by the canvas
    void draw(const iface::iptr<i_draw_context_t>& context) override;
    void pick(const iface::iptr<i_pick_context_t>& context) override;
    // i_node_t
    const point_map& top_connection_points() override { return sides_.top; }
    void add_top_connection_point(const iface::iptr<i_connection_point_t>& point) override;
    void remove_top_connection_point(const iface::iptr<i_connection_point_t>& point) override;
    bool has_top_connection_point(const iface::iptr<i_connection_point_t>& point) override;
    const point_map& bottom_connection_points() override { return sides_.bottom; }
    void add_bottom_connection_point(const iface::iptr<i_connection_point_t>& point) override;
    void remove_bottom_connection_point(const iface::iptr<i_connection_point_t>& point) override;
    bool has_bottom_connection_point(const iface::iptr<i_connection_point_t>& point) override;
    vector2f connection_point_position(const iface::iptr<i_traversal_context_t>& context,
                                       const iface::iptr<i_connection_point_t>& point) override;
    // i_graph_t
    const node_set& nodes() override { return nodes_; }
    void add_node(const iface::iptr<i_node_t>& node) override;
    void remove_node(const iface::iptr<i_node_t>& node) override;
    const edge_set& edges() override { return edges_; }
    void add_edge(const iface::iptr<i_edge_t>& edge) override;
    void remove_edge(const iface::iptr<i_edge_t>& edge) override;
    box2f nodes_bounds() override;
    // i_unknown_map_t: the aggregated attribute map, with the size rule after every set
    void set(const std::string& key, const iface::iptr<iface::i_unknown_t>& value) override;
    iface::iptr<iface::i_unknown_t> get(const std::string& key) override { return attributes_.map().get(key); }
    // i_item_t
    iface::iptr<i_item_t> owner() override { return owner_.get(); }
    void set_owner(const iface::iptr<i_item_t>& owner) override { owner_.set(owner); }
    // i_serializable_t
    iface::guid_t clsid() override { return clsids::graph_t; }
    void write_parts(const iface::iptr<iface::i_serializer_t>& serializer) override { attributes_.write_part(serializer); }
    void serialize(const iface::iptr<iface::i_serializer_t>& serializer) override;
    void deserialize(const iface::iptr<iface::i_serializer_t>& serializer) override;

    aggregated_map_t& attributes() { return attributes_; }
    const vector2f& size() const { return sides_.size; }

    // Where the shown graph's port of `index` among `count` sits: on the window's top or bottom edge.
    static vector2f window_port_position(const iface::iptr<i_viewport_context_t>& viewport, std::int32_t index,
                                         std::size_t count, bool top);

private:
    // The shown graph's own edges and ports as draw and pick visit them, each in a traversal step; `g` is
    // twice the view's larger scale.
    template <class Interface, class Visit>
    void visit_edges_and_ports(const item_view_t& view, float g, Visit&& visit);

    owner_link_t owner_;
    node_set nodes_;
    edge_set edges_;
    point_sides_t sides_;
    aggregated_map_t attributes_;
};

class graph_t final : public iface::outer_t<graph_imp_t> {
public:
    graph_t(iface::i_unknown_t* controller, bool make_map, const iface::iptr<i_item_t>& owner);

    // The registered create function: a graph without owner.
    static bool create_function(const iface::iptr<iface::i_unknown_t>& outer,
                                const iface::iptr<iface::i_unknown_map_t>& args, const iface::guid_t& iid, void* out);
    // A graph owned by `owner` (not counted): the root graph (no owner) and containers.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_item_t>& owner,
                       const iface::guid_t& iid, void* out);
    static bool deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                     const iface::iptr<iface::i_serializer_t>& serializer,
                                     iface::iptr<iface::i_unknown_t>& out);
    static const iface::any_map& class_info();
};

} // namespace GraphEditor
