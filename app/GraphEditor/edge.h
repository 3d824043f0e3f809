// An edge: one connection of the graph, from one connection point to another, drawn as an S-shaped curve.
#pragma once

#include <vector>

#include "app/GraphEditor/key_curve.h"
#include "app/GraphEditor/model_support.h"

namespace GraphEditor {

class edge_imp_t
    : public iface::inner_t<i_edge_t, i_shape_t, i_drawable_t, i_pickable_t, i_item_t, iface::i_serializable_t> {
public:
    edge_imp_t(iface::i_unknown_t* controller, const iface::iptr<i_item_t>& owner,
               const iface::iptr<i_connection_point_t>& from, const iface::iptr<i_connection_point_t>& to);

    // i_edge_t
    iface::iptr<i_connection_point_t> from_point() override { return iface::iptr<i_connection_point_t>(from_); }
    iface::iptr<i_connection_point_t> to_point() override { return iface::iptr<i_connection_point_t>(to_); }
    // i_shape_t
    vector2f position() override { return position_; }
    void set_position(const vector2f& position) override { position_ = position; }
    box2f bounds() override { return bounds_; }
    // i_drawable_t, i_pickable_t: the line strip of `trace`, emitted by the canvas
    void draw(const iface::iptr<i_draw_context_t>& context) override;
    void pick(const iface::iptr<i_pick_context_t>& context) override;
    // i_item_t
    iface::iptr<i_item_t> owner() override { return owner_.get(); }
    void set_owner(const iface::iptr<i_item_t>& owner) override { owner_.set(owner); }
    // i_serializable_t
    iface::guid_t clsid() override { return clsids::edge_t; }
    void write_parts(const iface::iptr<iface::i_serializer_t>& serializer) override { attributes_.write_part(serializer); }
    void serialize(const iface::iptr<iface::i_serializer_t>& serializer) override;
    void deserialize(const iface::iptr<iface::i_serializer_t>& serializer) override;

    aggregated_map_t& attributes() { return attributes_; }

    // The vertices of the line strip between the two ends as the traversal context places them, for a
    // viewport of `scale` pixels per unit; empty when an end has no place or the ends' box is out of view.
    // Rebuilds the curve when an end moved.
    // The strip is kept until an end moves or the number of samples changes.
    const std::vector<vector2f>& trace(const iface::iptr<i_traversal_context_t>& traversal,
                                       const std::array<float, 2>& scale, const box2f& visible);
    // The strip for ends S and T (the curve built for them).
    const std::vector<vector2f>& trace_between(const vector2f& from, const vector2f& to,
                                               const std::array<float, 2>& scale);
    int curve_builds() const { return curve_builds_; }

private:
    bool end_positions(const iface::iptr<i_traversal_context_t>& traversal, vector2f& from, vector2f& to);
    void build_curve(const vector2f& from, const vector2f& to);

    box2f bounds_;
    owner_link_t owner_;
    i_connection_point_t* from_ = nullptr;
    i_connection_point_t* to_ = nullptr;
    aggregated_map_t attributes_;
    vector2f position_{{0.0f, 0.0f}};
    float built_for_[4] = {0, 0, 0, 0};
    bool built_ = false;
    key_curve_t curve_;
    int curve_builds_ = 0;
    std::vector<vector2f> strip_;
    int strip_samples_ = 0; // 0 when `strip_` is not the current curve's
    std::vector<vector2f> no_strip_;
};

class edge_t final : public outer_with_part_t<edge_imp_t> {
public:
    using outer_with_part_t::outer_with_part_t;

    // The registered create function: an edge with no owner and no ends.
    static bool create_registered(const iface::iptr<iface::i_unknown_t>& outer,
                                  const iface::iptr<iface::i_unknown_map_t>& args, const iface::guid_t& iid, void* out);
    // An edge of `owner` from `from` to `to`, none of them counted. It is attached by the add-edge command.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_item_t>& owner,
                       const iface::iptr<i_connection_point_t>& from, const iface::iptr<i_connection_point_t>& to,
                       const iface::guid_t& iid, void* out);
    static bool deserialize(const iface::iptr<iface::i_unknown_t>& outer,
                            const iface::iptr<iface::i_serializer_t>& serializer, iface::iptr<iface::i_unknown_t>& out);
    static const iface::any_map& class_info();
};

} // namespace GraphEditor
