// A connection point: one end an edge can attach to, on a node's top or bottom edge or a graph's port.
#pragma once

#include "app/GraphEditor/model_support.h"

namespace GraphEditor {

class connection_point_imp_t : public iface::inner_t<i_connection_point_t, i_shape_t, i_drawable_t, i_pickable_t,
                                                     i_item_t, iface::i_serializable_t> {
public:
    connection_point_imp_t(iface::i_unknown_t* controller, const iface::iptr<i_item_t>& owner, std::int32_t index);

    // i_connection_point_t
    std::int32_t index() override { return index_; }
    edge_set& inner_edges() override { return inner_edges_; }
    const edge_set& inner_edges() const override { return inner_edges_; }
    edge_set& outer_edges() override { return outer_edges_; }
    const edge_set& outer_edges() const override { return outer_edges_; }
    // i_shape_t: a stored place and box that nothing in the editor updates
    vector2f position() override { return position_; }
    void set_position(const vector2f& position) override { position_ = position; }
    box2f bounds() override { return bounds_; }
    // i_drawable_t, i_pickable_t: drawn and picked by the canvas
    void draw(const iface::iptr<i_draw_context_t>& context) override;
    void pick(const iface::iptr<i_pick_context_t>& context) override;
    // i_item_t
    iface::iptr<i_item_t> owner() override { return owner_.get(); }
    void set_owner(const iface::iptr<i_item_t>& owner) override { owner_.set(owner); }
    // i_serializable_t
    iface::guid_t clsid() override { return clsids::connection_point_t; }
    void write_parts(const iface::iptr<iface::i_serializer_t>& serializer) override { attributes_.write_part(serializer); }
    void serialize(const iface::iptr<iface::i_serializer_t>& serializer) override;
    void deserialize(const iface::iptr<iface::i_serializer_t>& serializer) override;

    aggregated_map_t& attributes() { return attributes_; }

private:
    owner_link_t owner_;
    edge_set inner_edges_;
    edge_set outer_edges_;
    aggregated_map_t attributes_;
    std::int32_t index_;
    vector2f position_{{0.0f, 0.0f}};
    box2f bounds_;
};

class connection_point_t final : public outer_with_part_t<connection_point_imp_t> {
public:
    using outer_with_part_t::outer_with_part_t;

    static bool create_function(const iface::iptr<iface::i_unknown_t>& outer,
                                const iface::iptr<iface::i_unknown_map_t>& args, const iface::guid_t& iid, void* out);
    // A point of `owner` (not counted) at `index` on its side.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_item_t>& owner,
                       std::int32_t index, const iface::guid_t& iid, void* out);
    static bool deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                     const iface::iptr<iface::i_serializer_t>& serializer,
                                     iface::iptr<iface::i_unknown_t>& out);
    static const iface::any_map& class_info();
};

} // namespace GraphEditor
