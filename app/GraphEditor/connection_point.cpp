// A connection point.
#include "app/GraphEditor/connection_point.h"

#include <GL/gl.h>

#include "app/GraphEditor/item_drawing.h"

namespace GraphEditor {

namespace {

// The layout is a 32-bit count, then one reference per edge in the set's own order; read_edges
// relies on it. Two edges give 2 and two references, and an empty set gives a lone 0.
void write_edges(const iface::iptr<iface::i_serializer_t>& serializer, const edge_set& edges)
{
    iface::write_value(serializer, static_cast<std::uint32_t>(edges.size()));
    for (const auto& edge : edges)
        write_reference(serializer, edge);
}

// Replaces the contents: edges held before the call are dropped first, so the set ends up with
// what the stream names and nothing else.
void read_edges(const iface::iptr<iface::i_serializer_t>& serializer, edge_set& edges)
{
    edges.clear();
    // The count is read once, in the loop's initialiser, because it stands in the stream ahead of
    // the first reference.
    for (std::uint32_t i = 0, count = iface::read_value<std::uint32_t>(serializer); i < count; ++i)
        edges.insert(read_reference<i_edge_t>(serializer));
}

} // namespace

// The owner may be null: create_function and deserialize_function both pass null with index 0, and
// a real owner then comes from set_owner or deserialize.
connection_point_imp_t::connection_point_imp_t(iface::i_unknown_t* controller, const iface::iptr<i_item_t>& owner,
                                               std::int32_t index)
    : inner_t(controller), index_(index)
{
    owner_.set(owner);
}

void connection_point_imp_t::draw(const iface::iptr<i_draw_context_t>& context)
{
    // The set is keyed by i_item_t pointers. With several interface bases the address of each base
    // can differ, so the lookup has to go through the i_item_t one.
    const bool highlighted = context->highlighted().count(iface::iptr<i_item_t>(static_cast<i_item_t*>(this))) > 0;
    const float brightness = highlighted ? 1.0f : 0.5f;
    glColor4f(brightness, brightness, brightness, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, context->textures()[0]);
    // The quad is centred on the local origin and position_ is not applied, so the matrix in force
    // at the call decides where the point appears.
    textured_quad(-0.15f, -0.15f, 0.15f, 0.15f);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

// The pick square is 0.4 wide against 0.3 drawn, a margin of 0.05 on each side. If the quad in
// draw changes size, this one has to follow to keep that margin.
void connection_point_imp_t::pick(const iface::iptr<i_pick_context_t>& context)
{
    // the pick square is larger than the drawn one: a point is easier to hit than it looks
    pick_named(context, iface::iptr<i_pickable_t>(static_cast<i_pickable_t*>(this)),
               [] { plain_quad(-0.2f, -0.2f, 0.2f, 0.2f); });
}

// The order of these writes is the format: deserialize reads the same sequence back, so a field
// added here needs its read at the same place there.
void connection_point_imp_t::serialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::write_value(serializer, model_body_version);
    write_reference(serializer, owner_.get());
    write_edges(serializer, inner_edges_);
    write_edges(serializer, outer_edges_);
    attributes_.serializable().serialize(serializer);
    iface::write_value(serializer, index_);
    iface::write_value(serializer, position_);
    iface::write_value(serializer, bounds_);
}

void connection_point_imp_t::deserialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::read_value<std::int32_t>(serializer);
    owner_.set(read_reference<i_item_t>(serializer));
    read_edges(serializer, inner_edges_);
    read_edges(serializer, outer_edges_);
    attributes_.serializable().deserialize(serializer);
    index_ = iface::read_value<std::int32_t>(serializer);
    position_ = iface::read_value<vector2f>(serializer);
    bounds_ = iface::read_value<box2f>(serializer);
}

bool connection_point_t::create_function(const iface::iptr<iface::i_unknown_t>& outer,
                                         const iface::iptr<iface::i_unknown_map_t>&, const iface::guid_t& iid, void* out)
{
    return create(outer, nullptr, 0, iid, out);
}

bool connection_point_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_item_t>& owner,
                                std::int32_t index, const iface::guid_t& iid, void* out)
{
    return iface::create_object<connection_point_t>(outer, iid, out, true, owner, index);
}

bool connection_point_t::deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                              const iface::iptr<iface::i_serializer_t>& serializer,
                                              iface::iptr<iface::i_unknown_t>& out)
{
    auto* made = new connection_point_t(outer.get(), false, nullptr, 0);
    // Holds the object before anything can fail, so the early return releases it and leaves out as
    // it was.
    iface::iptr<iface::i_unknown_t> hold(made);
    if (!made->imp().attributes().read_part(made->imp().controller(), serializer))
        return false;
    out = std::move(hold);
    return true;
}

const iface::any_map& connection_point_t::class_info()
{
    static const iface::any_map info = iface::make_class_info(
        "connection_point", iface::interface_ids<iface::i_unknown_map_t, i_shape_t, i_drawable_t, i_pickable_t,
                                                 i_connection_point_t, i_item_t, iface::i_serializable_t>());
    return info;
}

} // namespace GraphEditor
