// The editor's undoable commands.
#include "app/GraphEditor/commands.h"

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "object_model/basic_unknown_map.h"

namespace GraphEditor {

rename_command_t::rename_command_t(iface::i_event_handler_t* handler, iface::iptr<iface::i_unknown_map_t> item,
                                   std::string new_name)
    : command_t(handler), item_(std::move(item)), new_name_(std::move(new_name))
{
    if (auto text = iface::query<iface::i_string_t>(item_->get("name")))
        old_name_ = text->str();
}

void rename_command_t::apply(const std::string& name)
{
    iface::set_string_value(item_, "name", name);
    post_event<renamed_event_t>(handler(), item_);
}

move_nodes_command_t::move_nodes_command_t(iface::i_event_handler_t* handler, item_set items, const vector2f& offset)
    : command_t(handler), items_(std::move(items)), offset_(offset)
{
}

void move_nodes_command_t::move(float sign)
{
    for (const auto& item : items_) {
        if (!iface::query<i_node_t>(item))
            continue;
        if (auto shape = iface::query<i_shape_t>(item)) {
            const vector2f at = shape->position();
            shape->set_position(vector2f{{at[0] + sign * offset_[0], at[1] + sign * offset_[1]}});
        }
    }
}

add_edge_command_t::add_edge_command_t(iface::i_event_handler_t* handler, iface::iptr<i_edge_t> edge)
    : command_t(handler), edge_(std::move(edge))
{
}

namespace {

// The set of `point` that holds edges of `graph`: inner when the point is the graph's own port.
edge_set& edge_set_in(const iface::iptr<i_connection_point_t>& point, const iface::iptr<i_graph_t>& graph)
{
    auto owner = iface::query<i_graph_t>(owner_of(point));
    return owner && owner == graph ? point->inner_edges() : point->outer_edges();
}

} // namespace

// Both throw before they change anything.
void add_edge_command_t::attach()
{
    auto graph = owner_graph_of(edge_);
    if (!graph)
        throw std::runtime_error("Adding null edge");
    graph->add_edge(edge_);
    for (const auto& point : {edge_->from_point(), edge_->to_point()})
        if (point)
            edge_set_in(point, graph).insert(edge_);
    post_event<edge_added_event_t>(handler(), edge_);
}

void add_edge_command_t::detach()
{
    auto graph = owner_graph_of(edge_);
    if (!graph || !graph->edges().count(edge_))
        throw std::runtime_error("Edge not found");
    graph->remove_edge(edge_);
    for (const auto& point : {edge_->from_point(), edge_->to_point()})
        if (point)
            edge_set_in(point, graph).erase(edge_);
    post_event<edge_removed_event_t>(handler(), edge_);
}

add_node_command_t::add_node_command_t(iface::i_event_handler_t* handler, iface::iptr<i_node_t> node)
    : command_t(handler), node_(std::move(node))
{
}

void add_node_command_t::execute()
{
    auto graph = owner_graph_of(node_);
    if (!graph)
        throw std::runtime_error("Adding null node");
    graph->add_node(node_);
    post_event<node_added_event_t>(handler(), node_);
}

void add_node_command_t::undo()
{
    auto graph = owner_graph_of(node_);
    if (!graph)
        throw std::runtime_error("Node not found");
    graph->remove_node(node_);
    post_event<node_removed_event_t>(handler(), node_);
}

add_cp_command_t::add_cp_command_t(iface::i_event_handler_t* handler, iface::iptr<i_connection_point_t> point, bool top)
    : command_t(handler), point_(std::move(point)), top_(top)
{
}

void add_cp_command_t::execute()
{
    auto node = owner_node_of(point_);
    if (!node)
        throw std::runtime_error(top_ ? "Adding null top connection point" : "Adding null bottom connection point");
    if (top_)
        node->add_top_connection_point(point_);
    else
        node->add_bottom_connection_point(point_);
    post_event<connection_point_added_event_t>(handler(), point_);
}

void add_cp_command_t::undo()
{
    auto node = owner_node_of(point_);
    if (!node)
        throw std::runtime_error(top_ ? "Top connection point not found" : "Bottom connection point not found");
    if (top_)
        node->remove_top_connection_point(point_);
    else
        node->remove_bottom_connection_point(point_);
    post_event<connection_point_removed_event_t>(handler(), point_);
}

change_owner_command_t::change_owner_command_t(iface::i_event_handler_t* handler, iface::iptr<i_item_t> item,
                                               iface::iptr<i_item_t> old_owner, iface::iptr<i_item_t> new_owner)
    : command_t(handler), item_(std::move(item)), old_owner_(std::move(old_owner)), new_owner_(std::move(new_owner))
{
}

add_to_graph_command_t::add_to_graph_command_t(iface::i_event_handler_t* handler, iface::iptr<i_item_t> item)
    : command_t(handler), item_(std::move(item))
{
}

void add_to_graph_command_t::insert()
{
    auto graph = owner_graph_of(item_);
    if (auto node = iface::query<i_node_t>(item_)) {
        if (!graph)
            throw std::runtime_error("Adding null node");
        graph->add_node(node);
        post_event<node_added_event_t>(handler(), node);
    } else if (auto edge = iface::query<i_edge_t>(item_)) {
        if (!graph)
            throw std::runtime_error("Adding null edge");
        graph->add_edge(edge);
        post_event<edge_added_event_t>(handler(), edge);
    }
}

void add_to_graph_command_t::take_out()
{
    auto graph = owner_graph_of(item_);
    if (auto node = iface::query<i_node_t>(item_)) {
        if (!graph)
            throw std::runtime_error("Node not found");
        graph->remove_node(node);
        post_event<node_removed_event_t>(handler(), node);
    } else if (auto edge = iface::query<i_edge_t>(item_)) {
        if (!graph)
            throw std::runtime_error("Edge not found");
        graph->remove_edge(edge);
        post_event<edge_removed_event_t>(handler(), edge);
    }
}

} // namespace GraphEditor
