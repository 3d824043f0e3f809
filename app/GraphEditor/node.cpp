// The editor's node.
#include "app/GraphEditor/node.h"

#include <GL/gl.h>

#include "app/GraphEditor/item_drawing.h"

namespace GraphEditor {

// Draws, picks, changes and stores a node, whose box and points are kept in sides_ and whose named
// values are in attributes_. Changes to the points or values end by running the size rule, so the
// box fits them before the next draw, pick or position query. Drawing and picking share one
// visibility test, one transform and one zoom limit. serialize and deserialize must go through the
// same fields in the same order. node_t adds the functions that make a node, directly or for the
// registry.
node_imp_t::node_imp_t(iface::i_unknown_t* controller, const iface::iptr<i_item_t>& owner) : inner_t(controller)
{
    owner_.set(owner);
    if (!iface::basic_unknown_map_t::create(nullptr, iface::i_unknown_map_t::iid, attributes_.slot()))
        throw std::runtime_error("");
}

void node_imp_t::draw(const iface::iptr<i_draw_context_t>& context)
{
    const item_view_t view = item_view_of(context);
    // The box is tested before the translation, since its bounds already include the node's
    // position. Leaving here, ahead of glPushMatrix, keeps the push and pop paired.
    if (!view.valid() || !sides_.bounds().overlaps(view.viewport->visible_box()))
        return;
    const float w = sides_.size[0], h = sides_.size[1];
    glPushMatrix();
    glTranslatef(sides_.position[0], sides_.position[1], 0);
    auto item = iface::iptr<i_item_t>(static_cast<i_item_t*>(this));
    // A selected node is lighter: 120 / 255 is about 0.47, against 0.27 for 70 / 255.
    const float grey = (context->selection().count(item) ? 120 : 70) / 255.0f;
    glColor4f(grey, grey, grey, 1);
    draw_bar(context, item, w, h);
    if (larger_scale(view.viewport) > 5) {
        draw_side(context, *view.traversal, sides_.top, w, h / 2);
        draw_side(context, *view.traversal, sides_.bottom, w, -h / 2);
    }
    std::string name;
    if (item_name(*attributes_, name))
        draw_caption(context, name);
    glPopMatrix();
}

void node_imp_t::pick(const iface::iptr<i_pick_context_t>& context)
{
    const item_view_t view = item_view_of(context);
    if (!view.valid() || !sides_.bounds().overlaps(view.viewport->visible_box()))
        return;
    const float w = sides_.size[0], h = sides_.size[1];
    glPushMatrix();
    glTranslatef(sides_.position[0], sides_.position[1], 0);
    pick_named(context, iface::iptr<i_pickable_t>(static_cast<i_pickable_t*>(this)),
               [&] { plain_quad(-w / 2, -h / 2, w / 2, h / 2); });
    // This is the same limit as in draw, so points too small to be drawn cannot be picked either.
    if (larger_scale(view.viewport) > 5) {
        pick_side(context, *view.traversal, sides_.top, w, h / 2);
        pick_side(context, *view.traversal, sides_.bottom, w, -h / 2);
    }
    glPopMatrix();
}

void node_imp_t::add_top_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    // A null point throws here, before the size rule runs, so the box keeps its size.
    point_sides_t::add(sides_.top, point, "Adding null top connection point");
    sides_.apply_size_rule(*attributes_);
}

void node_imp_t::remove_top_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    // a node's missing top point is no error (its bottom side differs)
    point_sides_t::remove(sides_.top, point, nullptr);
    sides_.apply_size_rule(*attributes_);
}

bool node_imp_t::has_top_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    return point_sides_t::holds(sides_.top, point);
}

void node_imp_t::add_bottom_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    point_sides_t::add(sides_.bottom, point, "Adding null bottom connection point");
    sides_.apply_size_rule(*attributes_);
}

void node_imp_t::remove_bottom_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    point_sides_t::remove(sides_.bottom, point, "Bottom connection point not found");
    sides_.apply_size_rule(*attributes_);
}

bool node_imp_t::has_bottom_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    return point_sides_t::holds(sides_.bottom, point);
}

// The traversal context is not used: the place follows from the node's own box and points.
vector2f node_imp_t::connection_point_position(const iface::iptr<i_traversal_context_t>&,
                                               const iface::iptr<i_connection_point_t>& point)
{
    return sides_.box_point_position(point);
}

void node_imp_t::set(const std::string& key, const iface::iptr<iface::i_unknown_t>& value)
{
    // The key may be the name, so the rule runs after each set. Naming a node without points "In"
    // widens it from 1 to 2.9.
    attributes_->set(key, value);
    sides_.apply_size_rule(*attributes_);
}

void node_imp_t::serialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::write_value(serializer, model_body_version);
    write_reference(serializer, owner_.get());
    sides_.write_side(serializer, sides_.top);
    sides_.write_side(serializer, sides_.bottom);
    // The attributes are written in place as part of this body, not as a reference to another
    // object.
    iface::query<iface::i_serializable_t>(attributes_)->serialize(serializer);
    iface::write_value(serializer, sides_.position);
    iface::write_value(serializer, sides_.size);
}

void node_imp_t::deserialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    // The version is read only to move past it; its value is not compared.
    iface::read_value<std::int32_t>(serializer);
    owner_.set(read_reference<i_item_t>(serializer));
    point_sides_t::read_side(serializer, sides_.top);
    point_sides_t::read_side(serializer, sides_.bottom);
    iface::query<iface::i_serializable_t>(attributes_)->deserialize(serializer);
    sides_.position = iface::read_value<vector2f>(serializer);
    sides_.size = iface::read_value<vector2f>(serializer);
    // An entry is null when the stored object is not a connection point. Refusing it here keeps
    // null out of the sides, as the add methods do.
    for (const auto& entry : sides_.top)
        if (!entry.second)
            throw std::runtime_error("Node has null top connection points");
    for (const auto& entry : sides_.bottom)
        if (!entry.second)
            throw std::runtime_error("Node has null bottom connection points");
    // This replaces the size just read, and must follow the sides and attributes because it is
    // worked out from them.
    sides_.apply_size_rule(*attributes_);
}

// The registry's form of creation: the map argument is not used and the node starts without an
// owner.
bool node_t::create_function(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_unknown_map_t>&,
                             const iface::guid_t& iid, void* out)
{
    return iface::create_object<node_t>(outer, iid, out, iface::iptr<i_item_t>());
}

bool node_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_item_t>& owner,
                    const iface::guid_t& iid, void* out)
{
    return iface::create_object<node_t>(outer, iid, out, owner);
}

bool node_t::deserialize_function(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_serializer_t>&,
                                  iface::iptr<iface::i_unknown_t>& out)
{
    // Nothing is read from the serializer here. The node starts empty, and its body, owner
    // included, comes in through node_imp_t::deserialize.
    out = iface::iptr<iface::i_unknown_t>(new node_t(outer.get(), iface::iptr<i_item_t>()));
    return true;
}

const iface::any_map& node_t::class_info()
{
    // Built on the first call and then kept, so the returned reference stays valid.
    static const iface::any_map info = iface::make_class_info(
        "node", iface::interface_ids<iface::i_unknown_map_t, i_shape_t, i_drawable_t, i_pickable_t, i_node_t, i_item_t,
                                     iface::i_serializable_t>());
    return info;
}

} // namespace GraphEditor
