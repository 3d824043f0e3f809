// The editor's events: each answers iface::i_event_t, GraphEditor::i_event_t and its own interface, and
// nothing else (not even i_unknown_t). The payload is fixed when the event is made.
#pragma once

#include <utility>

#include "app/GraphEditor/interfaces.h"
#include "object_model/object.h"

namespace GraphEditor {

template <class Own>
using event_base_t = iface::listed_object_t<iface::i_event_t, GraphEditor::i_event_t, Own>;

template <class Own>
class plain_event_t final : public event_base_t<Own> {};

template <class Own, class Item>
class item_event_t final : public event_base_t<Own> {
public:
    explicit item_event_t(iface::iptr<Item> item) : item_(std::move(item)) {}
    const iface::iptr<Item>& item() const override { return item_; }

private:
    iface::iptr<Item> item_;
};

template <class Own>
class items_event_t final : public event_base_t<Own> {
public:
    explicit items_event_t(item_set items) : items_(std::move(items)) {}
    const item_set& items() const override { return items_; }

private:
    item_set items_;
};

using refresh_event_t = plain_event_t<i_refresh_event_t>;
using node_added_event_t = item_event_t<i_node_added_event_t, i_node_t>;
using node_removed_event_t = item_event_t<i_node_removed_event_t, i_node_t>;
using connection_point_added_event_t = item_event_t<i_connection_point_added_event_t, i_connection_point_t>;
using connection_point_removed_event_t = item_event_t<i_connection_point_removed_event_t, i_connection_point_t>;
using edge_added_event_t = item_event_t<i_edge_added_event_t, i_edge_t>;
using edge_removed_event_t = item_event_t<i_edge_removed_event_t, i_edge_t>;
using renamed_event_t = item_event_t<i_renamed_event_t, iface::i_unknown_map_t>;
using focus_event_t = items_event_t<i_focus_event_t>;
using selection_changed_event_t = items_event_t<i_selection_changed_event_t>;

// Makes an event, hands it to `handler` and lets it go: it lives on only where a handler kept it.
template <class Event, class... Args>
void post_event(iface::i_event_handler_t* handler, Args&&... args)
{
    iface::iptr<iface::i_event_t> event(static_cast<iface::i_event_t*>(new Event(std::forward<Args>(args)...)));
    if (handler)
        handler->handle(event);
}

} // namespace GraphEditor
