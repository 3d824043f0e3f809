// The graph view's breadcrumb.
#include "app/graph_editing/graph_path.h"

#include <set>
#include <vector>

#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

namespace {

// `shown` and the graphs that hold it, innermost first, each once.
std::vector<iface::iptr<GraphEditor::i_item_t>> graphs_on_path(const iface::iptr<GraphEditor::i_graph_t>& shown)
{
    std::vector<iface::iptr<GraphEditor::i_item_t>> graphs;
    // Remembers the items already visited. The loop stops when an item cannot be inserted a second
    // time, so a chain A, B, A yields A and B instead of running forever.
    std::set<const GraphEditor::i_item_t*> seen;
    for (auto item = iface::query<GraphEditor::i_item_t>(shown); item && seen.insert(item.get()).second;
         item = item->owner())
        graphs.push_back(item);
    return graphs;
}

} // namespace

bool on_graph_path(const iface::iptr<GraphEditor::i_graph_t>& shown, const iface::iptr<iface::i_unknown_t>& item)
{
    // Queried to the interface the path's items are held by, so the comparison below is between
    // like pointers. An item without that interface, or a null one, is on no path.
    const auto wanted = iface::query<GraphEditor::i_item_t>(item);
    if (!wanted)
        return false;
    for (const auto& graph : graphs_on_path(shown))
        if (graph == wanted)
            return true;
    return false;
}

std::string graph_path(const iface::iptr<GraphEditor::i_graph_t>& shown)
{
    std::vector<std::string> names;
    for (const auto& item : graphs_on_path(shown)) {
        auto map = iface::query<iface::i_unknown_map_t>(item);
        if (!map)
            continue;
        auto name = iface::query<iface::i_string_t>(map->get("name"));
        names.push_back(name ? name->str() : std::string("Project"));
    }
    std::string path = "/";
    // The names were gathered from the inside out, so they are joined backwards: "Lights" then
    // "Project" gives "/Project/Lights/". With no names the path stays "/".
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += *name + "/";
    return path;
}

} // namespace dorevezuvi
