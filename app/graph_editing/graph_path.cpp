// The graph view's breadcrumb.
#include "app/graph_editing/graph_path.h"

#include <set>
#include <vector>

#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

std::string graph_path(const iface::iptr<GraphEditor::i_graph_t>& shown)
{
    std::vector<std::string> names;
    std::set<const GraphEditor::i_item_t*> seen;
    for (auto item = iface::query<GraphEditor::i_item_t>(shown); item && seen.insert(item.get()).second;
         item = item->owner()) {
        auto map = iface::query<iface::i_unknown_map_t>(item);
        if (!map)
            continue;
        auto name = iface::query<iface::i_string_t>(map->get("name"));
        names.push_back(name ? name->str() : std::string("Project"));
    }
    std::string path = "/";
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += *name + "/";
    return path;
}

} // namespace dorevezuvi
