// A project's graph as sorted lines of text.
#include "app/application/project_listing.h"

#include <algorithm>
#include <cstdio>

#include "app/GraphEditor/queries.h"
#include "core/api/ids.h"
#include "core/api/node.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi {

namespace {

// Walks a graph depth first and writes what each node and edge shows as one line of text or more.
// list carries the path so far down into nested graphs and appends to one shared vector, with
// name_of and point_text spelling the ends. The lines are sorted only once the whole walk is over,
// so the order in which a graph hands out its nodes and edges leaves no trace. A node without a
// readable name is written as "?", and siblings of one name share a path.
std::string name_of(const iface::iptr<iface::i_unknown_t>& item)
{
    auto map = iface::query<iface::i_unknown_map_t>(item);
    auto text = map ? iface::query<iface::i_string_t>(map->get("name")) : nullptr;
    return text ? text->str() : std::string("?");
}

// With the prefix "a/", the owner "b" and the index 2 this gives "a/b:2"; a null point gets the
// index -1.
std::string point_text(const std::string& prefix, const iface::iptr<GraphEditor::i_connection_point_t>& point)
{
    auto item = iface::query<GraphEditor::i_item_t>(point);
    auto owner = item ? item->owner() : nullptr;
    return prefix + name_of(iface::query<iface::i_unknown_t>(owner)) + ":" + std::to_string(point ? point->index() : -1);
}

namespace iids = quorvel::api::iids;
// A node that answers to several of these gets a line for each.
const std::pair<iface::guid_t, const char*> kinds[] = {{iids::i_surface_instance_t, "instance"},
                                                       {iids::i_surface_geometry_t, "geometry"},
                                                       {iids::i_transform_t, "transform"},
                                                       {iids::i_material_t, "material"}};

// The null check ends the walk below nodes that hold no graph. The root has depth 0, so graphs
// down to depth 32 are listed and deeper ones are left out without a word.
void list(const iface::iptr<GraphEditor::i_graph_t>& graph, const std::string& prefix, std::vector<std::string>& lines,
          int depth)
{
    if (!graph || depth > 32)
        return;
    char buffer[64];
    for (const auto& node : graph->nodes()) {
        const auto item = iface::query<iface::i_unknown_t>(node);
        const std::string path = prefix + name_of(item);
        const GraphEditor::vector2f at = GraphEditor::shape_position(item);
        std::snprintf(buffer, sizeof buffer, " %.3f %.3f", at[0], at[1]);
        lines.push_back("node " + path + buffer);
        for (const auto& [iid, kind] : kinds) {
            iface::iptr<iface::i_unknown_t> answer;
            if (item->query_interface(iid, answer.slot()))
                lines.push_back("kind " + path + " " + kind);
        }
        if (auto core = iface::query<quorvel::api::i_node1_t>(node))
            for (const auto& [index, plug] : core->plugs())
                for (const auto& source : plug->connections()) {
                    // A source that is no node of a graph has no name to look up there.
                    const bool own = !iface::query<GraphEditor::i_node_t>(source);
                    lines.push_back("plug " + path + ":" + plug->name() + " <- " +
                                    (own ? std::string("(own)") : name_of(iface::query<iface::i_unknown_t>(source))));
                    // A boolean that is itself a node gets its plug line but no flag line.
                    if (const auto flag = iface::query<quorvel::api::i_bool_t>(source); own && flag) {
                        bool on = false;
                        flag->get_value(on);
                        lines.push_back("flag " + path + ":" + plug->name() + (on ? " on" : " off"));
                    }
                }
        if (auto value = iface::query<quorvel::api::i_float_t>(node)) {
            float stored = 0.0f;
            value->get_value(stored);
            // Four decimals decide what counts as equal: 0.12341 and 0.12344 both read 0.1234.
            std::snprintf(buffer, sizeof buffer, " %.4f", double(stored));
            lines.push_back("value " + path + buffer);
        }
        if (auto spectrum = iface::query<quorvel::api::i_rgb_spectrum_t>(node)) {
            float intensity = 0.0f;
            sml::float3 colour{};
            spectrum->get_value(intensity, colour);
            std::snprintf(buffer, sizeof buffer, " %.4f %.4f %.4f %.4f", double(intensity), double(colour[0]),
                          double(colour[1]), double(colour[2]));
            lines.push_back("value " + path + buffer);
        }
        list(iface::query<GraphEditor::i_graph_t>(node), path + "/", lines, depth + 1);
    }
    // Both ends get this graph's prefix, as an edge joins nodes of the graph that holds it.
    for (const auto& edge : graph->edges())
        lines.push_back("edge " + point_text(prefix, edge->from_point()) + " " + point_text(prefix, edge->to_point()));
}

} // namespace

std::vector<std::string> project_listing(const iface::iptr<GraphEditor::i_graph_t>& root)
{
    std::vector<std::string> lines;
    list(root, "", lines, 0);
    // Bytewise order groups the lines by their first word: edge, flag, kind, node, plug, value.
    // Duplicates stay.
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace dorevezuvi
