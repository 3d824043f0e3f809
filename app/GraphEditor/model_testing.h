// Helpers for the editor's model tests: making items, writing and reading object graphs.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "app/GraphEditor/connection_point.h"
#include "app/GraphEditor/edge.h"
#include "app/GraphEditor/graph.h"
#include "app/GraphEditor/node.h"
#include "app/GraphEditor/registry.h"
#include "object_model/basic_serializer.h"

namespace GraphEditor::testing {

// Makes graphs, nodes, points and edges for the tests, and turns an object with all it refers to
// into bytes and back. The make_ helpers wrap the classes' create functions and ignore their
// result, so a failed creation shows as an empty pointer. They pass the owner on but add the new
// item to nothing; the test does that itself. write_graph and read_graph work on byte strings, so
// a test can compare or change what was stored.
inline iface::iptr<i_graph_t> make_graph(const iface::iptr<i_item_t>& owner = nullptr)
{
    iface::iptr<i_graph_t> graph;
    graph_t::create(nullptr, owner, i_graph_t::iid, graph.slot());
    return graph;
}

inline iface::iptr<i_node_t> make_node(const iface::iptr<i_item_t>& owner = nullptr)
{
    iface::iptr<i_node_t> node;
    node_t::create(nullptr, owner, i_node_t::iid, node.slot());
    return node;
}

template <class Owner>
iface::iptr<i_connection_point_t> make_point(const iface::iptr<Owner>& owner, std::int32_t index)
{
    iface::iptr<i_connection_point_t> point;
    // The owner may be a graph or a node pointer, since the query turns either into the i_item_t
    // that create takes.
    connection_point_t::create(nullptr, iface::query<i_item_t>(owner), index, i_connection_point_t::iid, point.slot());
    return point;
}

template <class Owner>
iface::iptr<i_edge_t> make_edge(const iface::iptr<Owner>& owner, const iface::iptr<i_connection_point_t>& from,
                                const iface::iptr<i_connection_point_t>& to)
{
    iface::iptr<i_edge_t> edge;
    edge_t::create(nullptr, iface::query<i_item_t>(owner), from, to, i_edge_t::iid, edge.slot());
    return edge;
}

template <class T>
std::string write_graph(const iface::iptr<T>& root)
{
    auto bytes = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    auto writer = iface::make_writer(bytes, 0x00010204);
    writer->write_object(iface::query<iface::i_serializable_t>(root));
    return bytes->str();
}

template <class T>
iface::iptr<T> read_graph(const std::string& bytes)
{
    auto stream = std::make_shared<std::stringstream>(bytes, std::ios::in | std::ios::out | std::ios::binary);
    // The number must match the one given to make_writer. The new registry supplies the classes
    // for the ids found in the stream.
    auto reader = iface::make_reader(stream, create_graph_editor_factory(), 0x00010204);
    iface::iptr<iface::i_serializable_t> object;
    reader->read_object(object);
    // The result is empty when the object read does not answer T.
    return iface::query<T>(object);
}

inline void set_name(const iface::iptr<iface::i_unknown_t>& item, const std::string& name)
{
    iface::set_string_value(iface::query<iface::i_unknown_map_t>(item), "name", name);
}

inline std::string name_of(const iface::iptr<iface::i_unknown_t>& item)
{
    auto text = iface::query<iface::i_string_t>(iface::query<iface::i_unknown_map_t>(item)->get("name"));
    // A missing name and an empty one both give an empty string here.
    return text ? text->str() : std::string();
}

} // namespace GraphEditor::testing
