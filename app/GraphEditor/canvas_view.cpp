// The graph canvas's view, gestures and requests, without the toolkit.
#include "app/GraphEditor/canvas_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "app/GraphEditor/contexts.h"
#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/GraphEditor/view_math.h"

namespace GraphEditor {

namespace {
// Turns mouse and key input into view changes and requests, reaching the window through a port.
// One state object stands for the current gesture: a press can replace it, motion feeds it, and
// the release puts an idle one back. Edits are posted to the receiver between a begin and an end
// request, and the selection is read back from the manager. Lists of interface ids say what a pick
// may hit. Free helpers walk the owners to find containers and the graph that can still be shown.
const pick_filter nodes_and_edges{i_node_t::iid, i_edge_t::iid};
const pick_filter nodes_edges_points{i_node_t::iid, i_edge_t::iid, i_connection_point_t::iid};
const pick_filter points_and_nodes{i_connection_point_t::iid, i_node_t::iid};
const pick_filter nodes_only{i_node_t::iid};
const pick_filter points_only{i_connection_point_t::iid};

// The values of WXK_BACK and WXK_DELETE, so a wx key code can be compared as it comes.
constexpr int key_back = 8;
constexpr int key_delete = 127;

// The position of a connection point as its owner places it for the traversal context.
std::optional<vector2f> point_position(const iface::iptr<i_traversal_context_t>& traversal,
                                       const iface::iptr<i_connection_point_t>& point)
{
    auto owner = owner_node_of(point);
    if (!owner)
        return std::nullopt;
    return owner->connection_point_position(traversal, point);
}

item_set toggled(item_set set, const iface::iptr<i_item_t>& item)
{
    if (!set.erase(item))
        set.insert(item);
    return set;
}
} // namespace

// One matching id is enough, so the order within a filter gives no priority. A null object and an
// empty filter pass nothing.
bool passes_filter(const iface::iptr<i_pickable_t>& object, const pick_filter& filter)
{
    for (const auto& iid : filter) {
        iface::iptr<iface::i_unknown_t> answer;
        if (object && object->query_interface(iid, answer.slot()))
            return true;
    }
    return false;
}

// Items without an owner are left out; if none has one, the returned owner is null, which
// focus_item tests. On equal sizes the first group in the map's pointer order stays, because a
// later one must be strictly larger.
focus_group_t largest_owner_group(const item_set& items)
{
    std::map<i_item_t*, item_set> groups;
    for (const auto& item : items)
        if (auto owner = owner_of(item))
            groups[owner.get()].insert(item);
    focus_group_t chosen;
    for (auto& [owner, group] : groups)
        if (!chosen.owner || group.size() > chosen.items.size()) {
            chosen.owner = iface::iptr<i_item_t>(owner);
            chosen.items = group;
        }
    return chosen;
}

// Finds the items directly inside the shown graph that hold deeper selected items. With N in B, B
// in A and A in the shown graph, the walk starts at B, moves to A, sees that A's owner is the
// shown graph and inserts A. Items directly in the shown graph add nothing.
item_set containers_in_graph(const item_set& selection, const iface::iptr<i_graph_t>& shown)
{
    item_set found;
    const auto shown_item = to_item(shown);
    for (const auto& item : selection) {
        auto owner = owner_of(item);
        if (!owner || owner == shown_item)
            continue;
        // A fresh visited set for each item ends the walk if the owners form a loop.
        std::unordered_set<i_item_t*> visited;
        for (auto ancestor = owner; ancestor && visited.insert(ancestor.get()).second; ancestor = owner_of(ancestor))
            if (owner_of(ancestor) == shown_item) {
                found.insert(ancestor);
                break;
            }
    }
    return found;
}

std::vector<iface::iptr<i_item_t>> owner_chain(const iface::iptr<i_graph_t>& graph)
{
    std::vector<iface::iptr<i_item_t>> chain;
    std::unordered_set<i_item_t*> visited;
    for (auto item = to_item(graph); item && visited.insert(item.get()).second; item = owner_of(item))
        chain.push_back(item);
    return std::vector<iface::iptr<i_item_t>>(chain.rbegin(), chain.rend());
}

iface::iptr<i_item_t> topmost_owner(const iface::iptr<i_graph_t>& graph)
{
    const auto chain = owner_chain(graph);
    return chain.empty() ? nullptr : chain.front();
}

// Climbs from the item towards top and checks at each step that the holding graph lists the node;
// an owner link alone is not enough. Reaching top itself is true. A missing holder, an item that
// is not a node, or an owner loop is false.
bool lies_within(const iface::iptr<i_graph_t>& top, const iface::iptr<i_item_t>& item)
{
    const auto top_item = to_item(top);
    std::unordered_set<i_item_t*> visited;
    for (auto at = item; at && visited.insert(at.get()).second;) {
        if (at == top_item)
            return true;
        const auto holder = owner_graph_of(at);
        const auto node = to_node(at);
        if (!holder || !node || !holder->nodes().count(node))
            return false;
        at = to_item(holder);
    }
    return false;
}

// Tries the graph itself, then each owner outwards, and returns the first that is a graph still
// reached from top. If none is, top is the answer, so the result is null only when top is.
iface::iptr<i_graph_t> nearest_graph_within(const iface::iptr<i_graph_t>& top, const iface::iptr<i_graph_t>& graph)
{
    std::unordered_set<i_item_t*> visited;
    for (auto at = to_item(graph); at && visited.insert(at.get()).second; at = owner_of(at))
        if (auto inner = to_graph(at); inner && lies_within(top, at))
            return inner;
    return top;
}

canvas_view_t::canvas_view_t(canvas_port_t& port, iface::iptr<i_graph_manager_t> graph_manager,
                             iface::iptr<iface::i_event_handler_t> event_receiver)
    : state(std::make_shared<idle_t>()), manager(std::move(graph_manager)), receiver(std::move(event_receiver)),
      port_(port)
{
    if (manager)
        graph = manager->root_graph();
}

template <class Event, class... Args>
void canvas_view_t::post(Args&&... args)
{
    post_event<Event>(receiver.get(), std::forward<Args>(args)...);
}

vector2f canvas_view_t::window_to_graph(const pixel2i& pixel)
{
    // Asked on each call and not stored, so a resize takes effect at the next conversion. The
    // qualified name below is needed because the member hides the free function of the same name.
    const auto size = port_.client_size();
    return GraphEditor::window_to_graph(view, size[0], size[1], pixel);
}

pixel2i canvas_view_t::graph_to_window(const vector2f& point)
{
    const auto size = port_.client_size();
    return GraphEditor::graph_to_window(view, size[0], size[1], point);
}

matrix3f canvas_view_t::pixel_to_view_matrix()
{
    const auto size = port_.client_size();
    return GraphEditor::pixel_to_view_matrix(size[0], size[1]);
}

std::array<float, 2> canvas_view_t::view_extent()
{
    const auto size = port_.client_size();
    return GraphEditor::view_extent(size[0], size[1]);
}

// Keeps the old view when no fitting view comes back. It does not repaint, so callers see to that
// themselves.
void canvas_view_t::fit_bounds(const box2f& box)
{
    const auto size = port_.client_size();
    if (auto fitted = fit_bounds_view(box, size[0], size[1]))
        view = *fitted;
}

void canvas_view_t::fit_content()
{
    if (graph)
        fit_bounds(graph->nodes_bounds());
}

void canvas_view_t::show_box(const box2f& box)
{
    const auto size = port_.client_size();
    view = view_showing(view, box, size[0], size[1]);
    port_.repaint();
}

void canvas_view_t::zoom_extents()
{
    fit_content();
    port_.repaint();
}

void canvas_view_t::zoom_in()
{
    view = zoom_view(view, 1.2f);
    port_.repaint();
}

void canvas_view_t::zoom_out()
{
    // 0.8333333 is 1 / 1.2, so zooming in and then out cancels to within rounding.
    view = zoom_view(view, 0.8333333f);
    port_.repaint();
}

// Shows the new manager's root graph and drops the current gesture, whose state may hold points
// and edges of the old graph. The view stays as it was; fitting is a separate call.
void canvas_view_t::set_graph(const iface::iptr<i_graph_manager_t>& graph_manager)
{
    manager = graph_manager;
    graph = manager ? manager->root_graph() : iface::iptr<i_graph_t>();
    state = std::make_shared<idle_t>();
}

void canvas_view_t::show_graph_fitted()
{
    auto picked = pick_item(mouse_position, nodes_edges_points);
    if (auto entered = to_graph(picked)) {
        graph = entered;
        fit_bounds(grow_box(entered->nodes_bounds(), 1.5f));
        port_.repaint();
    }
}

void canvas_view_t::leave_graph()
{
    auto owner = owner_of(graph);
    if (!owner)
        return;
    const auto left = graph;
    graph = to_graph(owner);
    // Fits around the graph just left, so that it is seen in its surroundings. If its box is empty
    // the view stays; without a shape, all nodes of the owner are fitted.
    if (auto shape = iface::query<i_shape_t>(left)) {
        const box2f bounds = shape->bounds();
        if (!is_empty_box(bounds))
            fit_bounds(grow_box(bounds, 5.0f));
    } else if (graph) {
        fit_bounds(graph->nodes_bounds());
    }
    port_.repaint();
}

void canvas_view_t::focus_item(const item_set& items)
{
    if (items.empty())
        return;
    const focus_group_t group = largest_owner_group(items);
    if (group.owner) {
        graph = to_graph(group.owner);
        box2f box;
        int shapes = 0;
        for (const auto& item : group.items)
            if (auto shape = iface::query<i_shape_t>(item)) {
                box.extend(shape->bounds());
                ++shapes;
            }
        // A lone shape gets the larger growth, so that some of its neighbourhood shows as well.
        fit_bounds(grow_box(box, shapes == 1 ? 5.0f : 1.5f));
    } else {
        graph = to_graph(topmost_owner(graph));
        if (graph)
            fit_bounds(graph->nodes_bounds());
    }
    port_.repaint();
}

void canvas_view_t::update_highlight(const item_set& selection, item_set& highlighted, item_set& captioned)
{
    // Replaces the whole set, so a gesture's own highlights have to be added after this call.
    highlighted = containers_in_graph(selection, graph);
    captioned.clear();
}

void canvas_view_t::refresh_highlight()
{
    static const item_set nothing;
    update_highlight(manager ? manager->selection() : nothing, state->highlighted, state->captioned);
}

iface::iptr<i_pick_context_t> canvas_view_t::make_pick_context()
{
    const auto size = port_.client_size();
    iface::iptr<i_pick_context_t> context;
    pick_context_t::create(nullptr, graph, {size[0], size[1]}, view_extent(), view, inverse(pixel_to_view_matrix()),
                           i_pick_context_t::iid, context.slot());
    return context;
}

iface::iptr<i_pickable_t> canvas_view_t::pick_item(const pixel2i& at, const pick_filter& filter)
{
    // A point is drawn over its node's edge and picked after the body. Where the filter takes points, a
    // point whose pick shape holds the pointer itself wins over the node (and the edge) it sits on; the
    // widened pick square alone, which on a small node reaches the points from the middle of the body, does
    // not make it win.
    const picked_list picked = port_.pick_items_in_rect(at, at);
    const bool takes_points = std::find(filter.begin(), filter.end(), i_connection_point_t::iid) != filter.end();
    // The exact pick is made only if the widened one found a point. If no point holds the pixel,
    // the last loop takes the first match in the port's order, which may still be a point.
    if (takes_points && std::any_of(picked.begin(), picked.end(), [](const auto& object) {
            return passes_filter(object, points_only);
        }))
        for (const auto& object : port_.pick_items_at(at))
            if (passes_filter(object, points_only))
                return object;
    for (const auto& object : picked)
        if (passes_filter(object, filter))
            return object;
    return nullptr;
}

// The first object that is not selected decides. Selected nodes are skipped because the dragged
// ones lie under the pointer, but a plain node picked ahead of a graph ends the search with null.
iface::iptr<i_graph_t> canvas_view_t::drop_target_at(const pixel2i& at)
{
    const item_set* selection = manager ? &manager->selection() : nullptr;
    for (const auto& object : port_.pick_items_in_rect(at, at)) {
        auto item = to_item(object);
        if (selection && item && selection->count(item))
            continue;
        return to_graph(object);
    }
    return nullptr;
}

void canvas_view_t::key_down(int key_code)
{
    if (key_code == key_delete || key_code == key_back) {
        post<begin_action_event_t>();
        post<delete_event_t>(manager ? manager->selection() : item_set());
        post<end_action_event_t>();
    }
}

// Covers the states entered with a begin request still open. A new gesture that opens an action
// has to be added here, or right_down will not cancel it.
bool canvas_view_t::in_left_gesture() const
{
    return dynamic_cast<moving_nodes_t*>(state.get()) || dynamic_cast<adding_edge_t*>(state.get()) ||
           dynamic_cast<moving_edge_t*>(state.get()) || dynamic_cast<marquee_selecting_t*>(state.get());
}

void canvas_view_t::left_down(const pixel2i& at, bool control)
{
    port_.take_focus();
    mouse_position = at;
    if (!dynamic_cast<idle_t*>(state.get())) {
        port_.capture_mouse();
        return;
    }
    const auto size = port_.client_size();
    // When zoomed out, points are not in the filter, so a press there takes the node or the edge.
    auto picked = pick_item(at, zoomed_out(view, size[0], size[1]) ? nodes_and_edges : nodes_edges_points);
    if (auto node = iface::query<i_node_t>(picked)) {
        press_on_node(to_item(node), control);
    } else if (auto point = iface::query<i_connection_point_t>(picked)) {
        post<begin_action_event_t>();
        state = std::make_shared<adding_edge_t>(point, window_to_graph(at));
        port_.capture_mouse();
    } else if (auto edge = iface::query<i_edge_t>(picked)) {
        press_on_edge(edge);
    } else {
        post<begin_action_event_t>();
        state = std::make_shared<marquee_selecting_t>(at);
        port_.capture_mouse();
    }
}

// A plain press keeps the whole selection if the node is in it, so a group can be moved: with {A,
// B} selected, A keeps both, while C selects C alone. Its action stays open until the gesture
// ends. A control press leaves the state idle and closes its action here.
void canvas_view_t::press_on_node(const iface::iptr<i_item_t>& node, bool control)
{
    post<begin_action_event_t>();
    item_set wanted;
    if (control) {
        // Worked out before the next request, which can replace the manager's selection. With {A,
        // B} selected and a control press on B, wanted is {A}; the receiver first gets {B}, and
        // the comparison below then sends {A}.
        wanted = toggled(manager->selection(), node);
        post<selection_change_event_t>(item_set{node});
    } else {
        wanted = manager->selection().count(node) ? manager->selection() : item_set{node};
        state = std::make_shared<moving_nodes_t>();
    }
    if (wanted != manager->selection())
        post<selection_change_event_t>(wanted);
    if (control)
        post<end_action_event_t>();
}

void canvas_view_t::press_on_edge(const iface::iptr<i_edge_t>& edge)
{
    auto context = make_pick_context();
    auto traversal = iface::query<i_traversal_context_t>(context);
    const vector2f q = window_to_graph(mouse_position);
    const auto from = edge->from_point(), to = edge->to_point();
    // A comparison with NAN is false, so if either position is unknown, from stays fixed and the
    // to end moves. With distances of 2 to from and 7 to to, to is fixed and the from end follows
    // the pointer.
    const auto from_at = point_position(traversal, from).value_or(vector2f{{NAN, NAN}});
    const auto to_at = point_position(traversal, to).value_or(vector2f{{NAN, NAN}});
    const float from_distance = std::hypot(q[0] - from_at[0], q[1] - from_at[1]);
    const float to_distance = std::hypot(q[0] - to_at[0], q[1] - to_at[1]);
    // the end nearer the pointer follows it; the other one stays
    auto fixed = from_distance < to_distance ? to : from;
    state = std::make_shared<moving_edge_t>(edge, fixed, q);
    // Opened before the disconnect, so that a cancel covers it and a connection made in
    // finish_edge falls in the same action.
    post<begin_action_event_t>();
    post<disconnect_event_t>(from, to);
    port_.capture_mouse();
}

void canvas_view_t::follow_loose_end(const pixel2i& at, const iface::iptr<i_connection_point_t>& anchor,
                                     vector2f& loose_end)
{
    loose_end = window_to_graph(at);
    refresh_highlight();
    const auto size = port_.client_size();
    auto picked = pick_item(at, zoomed_out(view, size[0], size[1]) ? nodes_only : points_and_nodes);
    if (auto point = iface::query<i_connection_point_t>(picked)) {
        if (manager->can_connect(graph, anchor, point))
            state->highlighted.insert(to_item(point));
    } else if (auto node = iface::query<i_node_t>(picked)) {
        std::vector<iface::iptr<i_connection_point_t>> joinable;
        for (const point_map* side : {&node->top_connection_points(), &node->bottom_connection_points()})
            for (const auto& [index, candidate] : *side)
                if (candidate && manager->can_connect(graph, anchor, candidate)) {
                    state->highlighted.insert(to_item(candidate));
                    joinable.push_back(candidate);
                }
        // With one joinable point on the node the end snaps to it, and a release there connects to
        // that point. With two or more, all are highlighted and the end stays at the pointer.
        if (joinable.size() == 1) {
            auto traversal = iface::query<i_traversal_context_t>(make_pick_context());
            loose_end = node->connection_point_position(traversal, joinable.front());
        }
    }
    port_.repaint();
}

void canvas_view_t::motion(const pixel2i& at)
{
    status_t* current = state.get();
    if (dynamic_cast<panning_t*>(current)) {
        const auto size = port_.client_size();
        view = pan_view(view, size[0], size[1], mouse_position, at);
        port_.repaint();
    } else if (dynamic_cast<moving_nodes_t*>(current)) {
        refresh_highlight();
        // Both positions go through the same view, and what is sent is the step since the last
        // motion, not the total since the press.
        const vector2f now = window_to_graph(at), before = window_to_graph(mouse_position);
        if (auto target = drop_target_at(at))
            state->highlighted.insert(to_item(target));
        post<move_nodes_event_t>(manager->selection(), vector2f{{now[0] - before[0], now[1] - before[1]}});
    } else if (auto* adding = dynamic_cast<adding_edge_t*>(current)) {
        follow_loose_end(at, adding->start_point, adding->loose_end);
    } else if (auto* moving = dynamic_cast<moving_edge_t*>(current)) {
        follow_loose_end(at, moving->fixed_point, moving->loose_end);
    } else if (dynamic_cast<idle_t*>(current)) {
        refresh_highlight();
        auto picked = pick_item(at, nodes_edges_points);
        if (auto point = iface::query<i_connection_point_t>(picked)) {
            state->highlighted.insert(to_item(point));
        } else if (auto edge = iface::query<i_edge_t>(picked)) {
            state->highlighted.insert(to_item(edge));
            state->highlighted.insert(to_item(edge->from_point()));
            state->highlighted.insert(to_item(edge->to_point()));
        } else if (auto node = iface::query<i_node_t>(picked)) {
            state->captioned.insert(to_item(node));
        }
        // Removes the null entry that is left when an edge end or another picked object gives no
        // item.
        state->highlighted.erase(iface::iptr<i_item_t>());
        port_.repaint();
    } else if (auto* marquee = dynamic_cast<marquee_selecting_t*>(current)) {
        refresh_highlight();
        marquee->current_corner = at;
        port_.repaint();
    } else if (auto* right = dynamic_cast<right_down_t*>(current)) {
        const double dx = at[0] - right->press_position[0], dy = at[1] - right->press_position[1];
        // The cast cuts the fraction, so panning starts at 3 pixels: an offset of (2, 2) is 2.83,
        // cut to 2, and still counts as a click, while (3, 0) pans.
        if (static_cast<long>(std::sqrt(dx * dx + dy * dy)) > 2) {
            state = make_state_copying<panning_t>(*current);
            port_.capture_mouse();
        }
    }
    // Set last, because panning and moving above need the previous position.
    mouse_position = at;
}

void canvas_view_t::finish_edge(const iface::iptr<i_connection_point_t>& anchor, const vector2f& loose_end)
{
    // Picks at the loose end and not at the pointer, so a snapped end finds its point. anchor and
    // loose_end refer to fields of the state, so they are used before the state is replaced.
    auto point = iface::query<i_connection_point_t>(pick_item(graph_to_window(loose_end), points_only));
    if (point && manager->can_connect(graph, anchor, point))
        post<connect_event_t>(anchor, point);
    state = make_state_copying<idle_t>(*state);
    post<end_action_event_t>();
    // the rubber band goes with the gesture; an end let go over nothing changes no edge that would repaint
    port_.repaint();
}

void canvas_view_t::left_up(const pixel2i& at, bool control)
{
    status_t* current = state.get();
    if (dynamic_cast<moving_nodes_t*>(current)) {
        // the nodes end where the button went up, also when the last motions before it were not delivered
        // (a busy program may get a release beyond the last motion it saw)
        if (at != mouse_position)
            motion(at);
        if (drop_target_at(at) && !current->highlighted.empty()) {
            if (auto target = to_graph(*current->highlighted.begin()))
                post<drop_nodes_on_graph_event_t>(manager->selection(), target);
        }
        state = make_state_copying<idle_t>(*state);
        post<end_action_event_t>();
    } else if (auto* adding = dynamic_cast<adding_edge_t*>(current)) {
        finish_edge(adding->start_point, adding->loose_end);
    } else if (auto* moving = dynamic_cast<moving_edge_t*>(current)) {
        finish_edge(moving->fixed_point, moving->loose_end);
    } else if (auto* marquee = dynamic_cast<marquee_selecting_t*>(current)) {
        item_set kept;
        for (const auto& object : port_.pick_items_in_rect(marquee->start_corner, marquee->current_corner))
            if (iface::query<i_node_t>(object))
                kept.insert(to_item(object));
        item_set wanted;
        if (control) {
            wanted = manager->selection();
            // Each framed node is toggled: with {A, B} selected and B and C in the frame, control
            // gives {A, C}. Without control the frame replaces the selection, and an empty frame
            // clears it.
            for (const auto& node : kept)
                wanted = toggled(std::move(wanted), node);
        } else {
            wanted = std::move(kept);
        }
        if (wanted != manager->selection())
            post<selection_change_event_t>(wanted);
        state = std::make_shared<idle_t>();
        post<end_action_event_t>();
        port_.repaint(); // the frame goes, also when the selection stays as it was
    }
    port_.release_mouse();
}

void canvas_view_t::right_down(const pixel2i& at)
{
    port_.take_focus();
    mouse_position = at;
    // a left gesture has an open action with its requests executed: give them back before it is dropped
    if (in_left_gesture())
        post<cancel_action_event_t>();
    state = make_state_copying<right_down_t>(*state, at);
}

void canvas_view_t::right_up(const pixel2i& at)
{
    mouse_position = at;
    if (dynamic_cast<right_down_t*>(state.get())) {
        // Idle is set before the menu opens, so input handled while it is up does not meet the
        // right press.
        state = make_state_copying<idle_t>(*state);
        show_context_menu(mouse_position);
    } else if (dynamic_cast<panning_t*>(state.get())) {
        state = make_state_copying<idle_t>(*state);
        port_.release_mouse();
    }
}

void canvas_view_t::middle_down(const pixel2i& at)
{
    port_.take_focus();
    mouse_position = at;
    // Panning starts only from idle, so a middle press during a left gesture does not replace the
    // state and lose its open action.
    if (dynamic_cast<idle_t*>(state.get()))
        state = make_state_copying<panning_t>(*state);
    port_.capture_mouse();
}

void canvas_view_t::middle_up(const pixel2i&)
{
    if (dynamic_cast<panning_t*>(state.get()))
        state = make_state_copying<idle_t>(*state);
    port_.release_mouse();
}

void canvas_view_t::leave_window()
{
    if (!dynamic_cast<moving_nodes_t*>(state.get()))
        return;
    // Copied before the cancel, which may change the selection. The cancel gives back the moves
    // made so far, since leaving the window turns the move into a drag.
    item_set dragged = manager->selection();
    post<cancel_action_event_t>();
    state = make_state_copying<idle_t>(*state);
    post<drag_nodes_event_t>(port_.drag_source(), graph, std::move(dragged));
}

void canvas_view_t::mouse_wheel(int rotation, int delta)
{
    mouse_position = port_.pointer_position();
    const auto size = port_.client_size();
    view = wheel_zoom_view(view, size[0], size[1], mouse_position, wheel_zoom_factor(rotation, delta));
    port_.repaint();
}

void canvas_view_t::left_dclick()
{
    port_.queue_enter_graph();
}

void canvas_view_t::show_context_menu(const pixel2i& at)
{
    post<begin_action_event_t>();
    auto picked = pick_item(at, nodes_edges_points);
    // Selected before the menu opens, so the menu works on the clicked item; a click on nothing
    // leaves the selection alone. The action stays open around the popup, so requests made while
    // it is up fall within it.
    if (auto item = to_item(picked))
        post<selection_change_event_t>(item_set{item});
    port_.popup_context_menu(at, picked);
    post<end_action_event_t>();
}

void canvas_view_t::keep_within_project()
{
    if (!manager || !graph)
        return;
    // The shown graph may have gone from the project together with a container. The nearest owner
    // still reached from the root then takes its place, or the root itself. If the graph is still
    // reached, nothing is refitted and the user's view stays.
    const auto nearest = nearest_graph_within(manager->root_graph(), graph);
    if (nearest == graph)
        return;
    graph = nearest;
    fit_content();
}

void canvas_view_t::handle(const iface::iptr<iface::i_event_t>& event)
{
    if (iface::query<i_refresh_event_t>(event)) {
        // every command ends with a refresh: by then an undo has also given a dropped container back its
        // old owner, or none
        keep_within_project();
        port_.repaint();
    } else if (iface::query<i_selection_changed_event_t>(event)) {
        refresh_highlight();
        port_.repaint();
    }
}

} // namespace GraphEditor
