// The editor's events: each answers iface::i_event_t, GraphEditor::i_event_t and its own interface, and
// nothing else (not even i_unknown_t). The payload is fixed when the event is made.
#pragma once

#include <utility>

#include "app/GraphEditor/interfaces.h"
#include "object_model/object.h"

namespace GraphEditor {

// Turns the event interfaces into small objects that carry their data with them. The base alias
// fixes which interfaces an event answers, the class templates cover payload shapes that several
// events share, and the aliases further down pair a template with an event's own interface.
// Accessors return references or pointers held by the event, so a handler that needs a payload for
// longer must keep the event or copy the data. post_event makes an event, delivers it and drops
// its own reference.
template <class Own>
using event_base_t = iface::listed_object_t<iface::i_event_t, GraphEditor::i_event_t, Own>;

// Carries no data: which interface it answers is the whole message.
template <class Own>
class plain_event_t final : public event_base_t<Own> {};

// Item must be the type that Own's item() returns, or the override does not compile; the renamed
// event, for one, uses iface::i_unknown_map_t.
template <class Own, class Item>
class item_event_t final : public event_base_t<Own> {
public:
    explicit item_event_t(iface::iptr<Item> item) : item_(std::move(item)) {}
    const iface::iptr<Item>& item() const override { return item_; }

private:
    // A counted pointer, so the item of a removal event can still be read while the event exists.
    iface::iptr<Item> item_;
};

template <class Own>
class items_event_t final : public event_base_t<Own> {
public:
    // Taken by value and then moved: a caller's named set is copied once, a temporary is not
    // copied, and later changes to the caller's set do not show here.
    explicit items_event_t(item_set items) : items_(std::move(items)) {}
    const item_set& items() const override { return items_; }

private:
    item_set items_;
};

// Two connection ends, source side first.
template <class Own>
class points_event_t final : public event_base_t<Own> {
public:
    // Both parameters have the same type, so swapped arguments would compile and reverse the
    // connection.
    points_event_t(iface::iptr<i_connection_point_t> from, iface::iptr<i_connection_point_t> to)
        : from_(std::move(from)), to_(std::move(to))
    {
    }
    const iface::iptr<i_connection_point_t>& from_point() const override { return from_; }
    const iface::iptr<i_connection_point_t>& to_point() const override { return to_; }

private:
    iface::iptr<i_connection_point_t> from_, to_;
};

class move_nodes_event_t final : public event_base_t<i_move_nodes_event_t> {
public:
    // The offset arrives by reference but is stored by value, so the caller's vector may end
    // before the event does.
    move_nodes_event_t(item_set items, const vector2f& offset) : items_(std::move(items)), offset_(offset) {}
    const item_set& items() const override { return items_; }
    const vector2f& offset() const override { return offset_; }

private:
    item_set items_;
    vector2f offset_;
};

class drop_nodes_on_graph_event_t final : public event_base_t<i_drop_nodes_on_graph_event_t> {
public:
    drop_nodes_on_graph_event_t(item_set items, iface::iptr<i_graph_t> graph)
        : items_(std::move(items)), graph_(std::move(graph))
    {
    }
    const item_set& items() const override { return items_; }
    // Counted like the items, so the target graph stays alive as long as a handler keeps the
    // event.
    const iface::iptr<i_graph_t>& graph() const override { return graph_; }

private:
    item_set items_;
    iface::iptr<i_graph_t> graph_;
};

class drag_nodes_event_t final : public event_base_t<i_drag_nodes_event_t> {
public:
    // `text`: the library file the dragged nodes are read from, empty for nodes already made
    drag_nodes_event_t(wxWindow* source, iface::iptr<i_graph_t> graph, item_set items, std::string text = {})
        : source_(source), graph_(std::move(graph)), items_(std::move(items)), text_(std::move(text))
    {
    }
    // May be null, as for a drag that starts in the node browser, so handlers must test it before
    // use.
    const iface::iptr<i_graph_t>& graph() const override { return graph_; }
    const item_set& items() const override { return items_; }
    // May be null too. The event does not keep the window alive, so a handler that holds on to the
    // event cannot rely on this pointer later.
    wxWindow* source() const override { return source_; }
    const std::string& text() const override { return text_; }

private:
    wxWindow* source_; // not owned
    iface::iptr<i_graph_t> graph_;
    item_set items_;
    std::string text_;
};

// The requests of the canvas.
using begin_action_event_t = plain_event_t<i_begin_action_event_t>;
using end_action_event_t = plain_event_t<i_end_action_event_t>;
using cancel_action_event_t = plain_event_t<i_cancel_action_event_t>;
using selection_change_event_t = items_event_t<i_selection_change_event_t>;
using delete_event_t = items_event_t<i_delete_event_t>;
using connect_event_t = points_event_t<i_connect_event_t>;
using disconnect_event_t = points_event_t<i_disconnect_event_t>;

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
    // The new event goes straight into a counted pointer, which releases it on return even with a
    // null handler or when handle throws. The cast names the iface base because GraphEditor has an
    // i_event_t of its own.
    iface::iptr<iface::i_event_t> event(static_cast<iface::i_event_t*>(new Event(std::forward<Args>(args)...)));
    if (handler)
        handler->handle(event);
}

} // namespace GraphEditor
