// Small queries on the editor's model objects; each gives an empty result for an empty input or one
// that lacks the interface asked for.
#pragma once

#include "app/GraphEditor/interfaces.h"

namespace GraphEditor {

template <class T>
iface::iptr<i_item_t> to_item(const iface::iptr<T>& object)
{
    return iface::query<i_item_t>(object);
}

template <class T>
iface::iptr<i_node_t> to_node(const iface::iptr<T>& object)
{
    return iface::query<i_node_t>(object);
}

template <class T>
iface::iptr<i_graph_t> to_graph(const iface::iptr<T>& object)
{
    return iface::query<i_graph_t>(object);
}

// The item's owner, counted; empty when it has none.
template <class T>
iface::iptr<i_item_t> owner_of(const iface::iptr<T>& object)
{
    auto item = to_item(object);
    return item ? item->owner() : iface::iptr<i_item_t>();
}

template <class T>
iface::iptr<i_graph_t> owner_graph_of(const iface::iptr<T>& object)
{
    return to_graph(owner_of(object));
}

template <class T>
iface::iptr<i_node_t> owner_node_of(const iface::iptr<T>& object)
{
    return to_node(owner_of(object));
}

template <class T>
vector2f shape_position(const iface::iptr<T>& object)
{
    auto shape = iface::query<i_shape_t>(object);
    return shape ? shape->position() : vector2f{{0.0f, 0.0f}};
}

// Moves every item of `items` that has a place by `offset`; others are skipped.
void move_shapes_by(const item_set& items, const vector2f& offset);

} // namespace GraphEditor
