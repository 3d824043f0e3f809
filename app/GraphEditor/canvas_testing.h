// Stand-ins for the canvas's neighbours in tests: a graph manager with a selection of its own, a
// receiver that records each request by name (and, as the controller does, applies selection changes),
// and a port whose picking hits pixel rectangles given by the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/GraphEditor/canvas_view.h"
#include "app/GraphEditor/queries.h"
#include "object_model/object.h"

namespace GraphEditor::testing {

// Lets the canvas view run in a test without a window, by standing in for the manager, the
// receiver and the port it talks to. The recording receiver stores each request and, once its
// manager pointer is set, writes selection changes into the fake manager before it returns, so the
// view can read them back. Tests steer the rest through public fields: placed rectangles decide
// what is picked, and optional hooks run while a menu is filled or opened.
class fake_manager_imp_t : public iface::inner_t<i_graph_manager_t> {
public:
    using inner_t::inner_t;
    iface::iptr<i_graph_t> root_graph() override { return root; }
    void fill_context_menu(wxWindow*, wxMenu*, const iface::iptr<i_graph_t>&, const iface::iptr<i_pickable_t>&) override
    {
        ++menus_filled;
        if (on_fill_menu)
            on_fill_menu();
    }
    bool can_connect(const iface::iptr<i_graph_t>&, const iface::iptr<i_connection_point_t>& from,
                     const iface::iptr<i_connection_point_t>& to) override
    {
        // With no rule set, every pair may be joined. The view passes the end of the edge that
        // stays as from and the candidate as to.
        return connectable ? connectable(from, to) : true;
    }
    item_set& selection() override { return selected; }
    std::array<float, 4> item_colour(const iface::iptr<i_item_t>&) override { return {0.6f, 0.6f, 0.6f, 1}; }
    std::string item_caption(const iface::iptr<i_item_t>&) override { return "Caption"; }
    std::string item_name(const iface::iptr<i_item_t>&) override { return "Name"; }
    icon_list_t* icon_list() override { return nullptr; }
    int icon_index(icon_list_t*, const iface::iptr<i_item_t>&) override { return icon; }

    iface::iptr<i_graph_t> root;
    item_set selected;
    int icon = 0;
    int menus_filled = 0;
    std::function<void()> on_fill_menu;
    std::function<bool(const iface::iptr<i_connection_point_t>&, const iface::iptr<i_connection_point_t>&)> connectable;
};

// Held on the stack by tests; the object lives as long as references to it do.
class fake_manager_t {
public:
    fake_manager_t() : holder_(new iface::outer_t<fake_manager_imp_t>(nullptr)) {}
    fake_manager_imp_t* operator->() { return &imp(); }
    fake_manager_imp_t& imp() { return static_cast<iface::outer_t<fake_manager_imp_t>&>(*holder_).imp(); }
    iface::iptr<i_graph_manager_t> as_manager() { return iface::iptr<i_graph_manager_t>(&imp()); }

private:
    iface::iptr<iface::i_unknown_t> holder_;

public:
    // Initialised through imp(), which dereferences holder_, so this member has to stay declared
    // after holder_: members are initialised in declaration order.
    item_set& selected = imp().selected;
};

// Names the request events in the order they arrive; selection changes become the manager's selection.
class recording_receiver_imp_t : public iface::inner_t<iface::i_event_handler_t> {
public:
    using inner_t::inner_t;
    void handle(const iface::iptr<iface::i_event_t>& event) override
    {
        // Both lists grow together, so names[i] belongs to events[i] until clear() empties them.
        events.push_back(event);
        names.push_back(name_of(event));
        if (auto change = iface::query<i_selection_change_event_t>(event); change && manager)
            manager->selected = change->items();
    }
    // The first interface that answers gives the name, so an event with two of them is named by
    // the earlier test. Kinds not listed come out as other.
    static std::string name_of(const iface::iptr<iface::i_event_t>& event)
    {
        if (iface::query<i_begin_action_event_t>(event))
            return "begin";
        if (iface::query<i_end_action_event_t>(event))
            return "end";
        if (iface::query<i_cancel_action_event_t>(event))
            return "cancel";
        if (iface::query<i_selection_change_event_t>(event))
            return "select";
        if (iface::query<i_move_nodes_event_t>(event))
            return "move";
        if (iface::query<i_connect_event_t>(event))
            return "connect";
        if (iface::query<i_disconnect_event_t>(event))
            return "disconnect";
        if (iface::query<i_drop_nodes_on_graph_event_t>(event))
            return "drop";
        if (iface::query<i_delete_event_t>(event))
            return "delete";
        if (iface::query<i_drag_nodes_event_t>(event))
            return "drag";
        return "other";
    }
    template <class T>
    iface::iptr<T> last() const
    {
        // Searches from the newest event back: with move, select, move recorded, asking for the
        // move interface gives the second move. Null means none was recorded since the last
        // clear().
        for (auto at = events.rbegin(); at != events.rend(); ++at)
            if (auto found = iface::query<T>(*at))
                return found;
        return nullptr;
    }
    void clear()
    {
        events.clear();
        names.clear();
    }

    // Not owned: the test keeps the fake manager alive for as long as requests can arrive.
    fake_manager_imp_t* manager = nullptr;
    std::vector<iface::iptr<iface::i_event_t>> events;
    std::vector<std::string> names;
};

class recording_receiver_t {
public:
    recording_receiver_t() : holder_(new iface::outer_t<recording_receiver_imp_t>(nullptr)) {}
    recording_receiver_imp_t* operator->() { return &imp(); }
    recording_receiver_imp_t& imp() { return static_cast<iface::outer_t<recording_receiver_imp_t>&>(*holder_).imp(); }
    iface::iptr<iface::i_event_handler_t> as_handler() { return iface::iptr<iface::i_event_handler_t>(&imp()); }

private:
    iface::iptr<iface::i_unknown_t> holder_;
};

// A port over an 800 x 600 client whose objects occupy pixel rectangles; a pick returns, in the order they
// were placed, the objects whose rectangle meets the query rectangle widened to 6 pixels (or, at one
// pixel, holds it).
class fake_port_t : public canvas_port_t {
public:
    // Client pixels with both edges included. x0 must not exceed x1, nor y0 exceed y1, or the
    // one-pixel pick cannot hit the object.
    struct placed_t {
        int x0, y0, x1, y1;
        iface::iptr<i_pickable_t> object;
    };
    template <class T>
    void place(const iface::iptr<T>& object, int x0, int y0, int x1, int y1)
    {
        placed.push_back({x0, y0, x1, y1, iface::query<i_pickable_t>(object)});
    }

    std::array<int, 2> client_size() override { return size; }
    picked_list pick_items_in_rect(const pixel2i& a, const pixel2i& b) override
    {
        // Centre and half sizes make the order of the corners irrelevant. A click at (100, 50)
        // gets half sizes of 3 and covers x 97 to 103 and y 47 to 53. Integer division can trim a
        // wide query: x 10 to 31 gives centre 20 and half width 10, so 10 to 30.
        const int cx = (a[0] + b[0]) / 2, cy = (a[1] + b[1]) / 2;
        const int hw = std::max(std::abs(a[0] - b[0]), 6) / 2, hh = std::max(std::abs(a[1] - b[1]), 6) / 2;
        picked_list found;
        for (const auto& p : placed)
            if (p.x0 <= cx + hw && cx - hw <= p.x1 && p.y0 <= cy + hh && cy - hh <= p.y1)
                found.push_back(p.object);
        return found;
    }
    picked_list pick_items_at(const pixel2i& at) override
    {
        picked_list found;
        for (const auto& p : placed)
            if (p.x0 <= at[0] && at[0] <= p.x1 && p.y0 <= at[1] && at[1] <= p.y1)
                found.push_back(p.object);
        return found;
    }
    void capture_mouse() override { captured = true; }
    void release_mouse() override { captured = false; }
    void repaint() override { ++repaints; }
    void take_focus() override {}
    pixel2i pointer_position() override { return pointer; }
    void popup_context_menu(const pixel2i& at, const iface::iptr<i_pickable_t>& picked) override
    {
        // Recorded before the hook runs, so on_menu can look at the position and the object. The
        // hook runs between the begin and end requests of show_context_menu.
        menus.push_back(at);
        menu_picked = picked;
        if (on_menu)
            on_menu();
    }
    void queue_enter_graph() override { ++enter_commands; }
    wxWindow* drag_source() override { return nullptr; }

    std::array<int, 2> size{800, 600};
    std::vector<placed_t> placed;
    bool captured = false;
    int repaints = 0;
    // Read by mouse_wheel() in place of an event position, so a test sets it before turning the
    // wheel.
    pixel2i pointer{{0, 0}};
    std::vector<pixel2i> menus;
    iface::iptr<i_pickable_t> menu_picked;
    std::function<void()> on_menu;
    int enter_commands = 0;
};

} // namespace GraphEditor::testing
