// Reads arbitrary bytes as a project through the chained registry over the AVX build, then runs the graph
// view's logic over every graph found: bounds and framing, the edge test, highlight, focus grouping and the
// path above each graph. Loops, self-nesting and points without owner must neither hang nor crash.
#include <cstdint>
#include <sstream>
#include <unordered_set>

#include "app/GraphEditor/canvas_view.h"
#include "app/GraphEditor/contexts.h"
#include "app/GraphEditor/item_drawing.h"
#include "app/GraphEditor/queries.h"
#include "app/GraphEditor/view_math.h"
#include "app/application/core_binding.h"
#include "app/application/project_file.h"

namespace {

using namespace GraphEditor;

const iface::iptr<iface::i_object_factory_t>& registry()
{
    static auto* chain = [] {
        iface::iptr<quorvel::api::i_quorvel_t> root;
        quorvel_create(&root);
        auto* made = new iface::iptr<iface::i_object_factory_t>(dorevezuvi::make_chained_registry(root->object_factory()));
        root.detach(); // the core outlives every run
        return made;
    }();
    return *chain;
}

void check_graph(const iface::iptr<i_graph_t>& graph, const item_set& everything)
{
    const box2f content = graph->nodes_bounds();
    // a frame, when there is one, is always a view that can be inverted
    if (auto view = fit_bounds_view(grow_box(content, 1.5f), 800, 600); view && !invertible(*view))
        __builtin_trap();
    iface::iptr<i_pick_context_t> pick;
    pick_context_t::create(nullptr, graph, {800, 600}, view_extent(800, 600), identity_matrix(),
                           inverse(pixel_to_view_matrix(800, 600)), i_pick_context_t::iid, pick.slot());
    auto traversal = iface::query<i_traversal_context_t>(pick);
    const box2f visible = iface::query<i_viewport_context_t>(traversal)->visible_box();
    for (const auto& edge : graph->edges())
        if (edge)
            edge_in_view(traversal, visible, edge);
    containers_in_graph(everything, graph);
    owner_chain(graph);
    topmost_owner(graph);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto stream = std::make_shared<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    iface::iptr<i_graph_t> root;
    try {
        dorevezuvi::read_project_stream(registry(), stream, root);
    } catch (const std::exception&) {
        return 0;
    }
    if (!root)
        return 0;
    // every graph reachable through nodes, each once
    std::vector<iface::iptr<i_graph_t>> graphs{root};
    std::unordered_set<i_graph_t*> seen{root.get()};
    item_set everything;
    for (std::size_t i = 0; i < graphs.size(); ++i)
        for (const auto& node : graphs[i]->nodes()) {
            everything.insert(to_item(node));
            if (auto inner = to_graph(node); inner && seen.insert(inner.get()).second)
                graphs.push_back(inner);
        }
    everything.erase(iface::iptr<i_item_t>());
    for (const auto& graph : graphs)
        check_graph(graph, everything);
    largest_owner_group(everything);
    return 0;
}
