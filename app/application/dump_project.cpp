// Prints what a project file holds, for the end-to-end tests to compare: one line per node of every graph,
// "node <path> <x> <y>" (the names of the containers above it and its own, joined by "/"), and one per
// edge, "edge <path>:<point index> <path>:<point index>" from source to target, and one per number or
// colour value node, "value <path> <value>" (a colour: its intensity, then red, green, blue); for a node
// of a kind the selection keys pick, "kind <path> instance|geometry|transform|material"; and one per source
// node of the project feeding a plug, "plug <path>:<plug name> <- <source's name>" (the render core's own
// connections, which the graph's edges need not show), all sorted.
// Usage: dump_project project.qvt
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/GraphEditor/queries.h"
#include "app/application/core_binding.h"
#include "app/application/project_file.h"
#include "bench/cornell_box_scene.h"
#include "core/api/ids.h"
#include "core/api/node.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace {

std::string name_of(const iface::iptr<iface::i_unknown_t>& item)
{
    auto map = iface::query<iface::i_unknown_map_t>(item);
    auto text = map ? iface::query<iface::i_string_t>(map->get("name")) : nullptr;
    return text ? text->str() : std::string("?");
}

std::string point_text(const std::string& prefix, const iface::iptr<GraphEditor::i_connection_point_t>& point)
{
    auto item = iface::query<GraphEditor::i_item_t>(point);
    auto owner = item ? item->owner() : nullptr;
    return prefix + name_of(iface::query<iface::i_unknown_t>(owner)) + ":" + std::to_string(point ? point->index() : -1);
}

namespace iids = quorvel::api::iids;
const std::pair<iface::guid_t, const char*> kinds[] = {{iids::i_surface_instance_t, "instance"},
                                                       {iids::i_surface_geometry_t, "geometry"},
                                                       {iids::i_transform_t, "transform"},
                                                       {iids::i_material_t, "material"}};

void dump(const iface::iptr<GraphEditor::i_graph_t>& graph, const std::string& prefix, std::vector<std::string>& lines,
          int depth)
{
    if (!graph || depth > 32)
        return;
    char buffer[64];
    for (const auto& node : graph->nodes()) {
        const auto item = iface::query<iface::i_unknown_t>(node);
        const GraphEditor::vector2f at = GraphEditor::shape_position(item);
        std::snprintf(buffer, sizeof buffer, " %.3f %.3f", at[0], at[1]);
        lines.push_back("node " + prefix + name_of(item) + buffer);
        for (const auto& [iid, kind] : kinds) {
            iface::iptr<iface::i_unknown_t> answer;
            if (item->query_interface(iid, answer.slot()))
                lines.push_back("kind " + prefix + name_of(item) + " " + kind);
        }
        if (auto core = iface::query<quorvel::api::i_node1_t>(node))
            for (const auto& [index, plug] : core->plugs())
                for (const auto& source : plug->connections())
                    if (iface::query<GraphEditor::i_node_t>(source)) // not a default value
                            lines.push_back("plug " + prefix + name_of(item) + ":" + plug->name() + " <- " +
                                        name_of(iface::query<iface::i_unknown_t>(source)));
        if (auto value = iface::query<quorvel::api::i_float_t>(node)) {
            float stored = 0.0f;
            value->get_value(stored);
            std::snprintf(buffer, sizeof buffer, " %.4f", double(stored));
            lines.push_back("value " + prefix + name_of(item) + buffer);
        }
        if (auto spectrum = iface::query<quorvel::api::i_rgb_spectrum_t>(node)) {
            float intensity = 0.0f;
            sml::float3 colour{};
            spectrum->get_value(intensity, colour);
            std::snprintf(buffer, sizeof buffer, " %.4f %.4f %.4f %.4f", double(intensity), double(colour[0]),
                          double(colour[1]), double(colour[2]));
            lines.push_back("value " + prefix + name_of(item) + buffer);
        }
        dump(iface::query<GraphEditor::i_graph_t>(node), prefix + name_of(item) + "/", lines, depth + 1);
    }
    for (const auto& edge : graph->edges())
        lines.push_back("edge " + point_text(prefix, edge->from_point()) + " " + point_text(prefix, edge->to_point()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: dump_project project.qvt\n";
        return 2;
    }
    try {
        quorvel::bench::public_entry_t entry;
        const auto chain = dorevezuvi::make_chained_registry(entry.registry);
        iface::iptr<GraphEditor::i_graph_t> root;
        dorevezuvi::read_project_file(chain, argv[1], root);
        std::vector<std::string> lines;
        dump(root, "", lines, 0);
        std::sort(lines.begin(), lines.end());
        for (const auto& line : lines)
            std::cout << line << '\n';
    } catch (const std::exception& error) {
        std::cerr << "dump_project: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
