// The graph manager's answers.
#include "app/graph_editing/graph_answers.h"

#include <algorithm>
#include <vector>

#include <wx/intl.h>
#include <wx/string.h>

#include "app/GraphEditor/queries.h"
#include "app/commands/quorvel_node.h"

namespace dorevezuvi {
namespace {

using iface::iptr;

// The address that stands for the object whichever interface the caller holds. It carries no
// reference and serves for comparison only.
const iface::i_unknown_t* identity(const iptr<GraphEditor::i_connection_point_t>& point)
{
    return iface::query<iface::i_unknown_t>(point).get();
}

// One step along the flow of data. A plain node's input leads to that node's outputs; an output or
// a container's point leads along the edges that start there.
template <class Visit>
void for_each_successor(const point_t& point, Visit&& visit)
{
    auto owner = GraphEditor::owner_node_of(point);
    // Containers are left out of this shortcut because their input reaches their output only if
    // something inside joins them. Treating them as nodes would report loops that do not exist.
    if (owner && !iface::query<GraphEditor::i_graph_t>(owner) && owner->has_top_connection_point(point)) {
        for (const auto& [index, output] : owner->bottom_connection_points())
            visit(output);
        return;
    }
    for (auto* edges : {&point->inner_edges(), &point->outer_edges()})
        for (const auto& edge : *edges)
            if (identity(edge->from_point()) == identity(point))
                visit(edge->to_point());
}

bool plug_takes(const iptr<quorvel::api::i_plug1_t>& plug, const iptr<quorvel::api::i_node1_t>& node)
{
    if (!node)
        return false;
    // These tests come before the core is asked: a node already in the plug and a node feeding
    // itself are refused here.
    if (plug->connections().count(node) || plug->owner() == node)
        return false;
    const auto& accepted = plug->accepted_interfaces();
    const auto& supported = node->supported_interfaces();
    // Both ranges must be sorted in the same order for std::includes. The node has to support all
    // accepted interfaces, so a plug that lists none accepts any node at this test.
    if (!std::includes(supported.begin(), supported.end(), accepted.begin(), accepted.end()))
        return false;
    auto owner = plug->owner();
    return owner && owner->can_connect(plug, node); // the core refuses a source downstream of the plug's node
}

} // namespace

bool point_reaches(const point_t& from, const point_t& to)
{
    if (!from || !to)
        return false;
    std::vector<point_t> pending{from};
    // Points are marked when they are queued, not when they are visited, so one reached by two
    // paths is queued once and a loop in the graph cannot keep the search going.
    std::set<const iface::i_unknown_t*> seen{identity(from)};
    while (!pending.empty()) {
        // Copied, because pop_back destroys the element and the reference it holds.
        const point_t point = pending.back();
        pending.pop_back();
        if (identity(point) == identity(to))
            return true;
        for_each_successor(point, [&](const point_t& next) {
            if (next && seen.insert(identity(next)).second)
                pending.push_back(next);
        });
    }
    return false;
}

bool can_connect_points(const point_t& first, const point_t& second)
{
    point_t source, destination;
    // Puts the pair in order, source first, whichever way the caller gave it; kind 0 means the two
    // cannot be joined.
    const connection_kind kind = classify_connection(first, second, source, destination);
    // the pair must meet in one graph: the points a canvas offers always do
    if (kind == 0 || !connection_graph(source, destination))
        return false;
    if (find_connection_edge(kind, source, destination))
        return false;
    // One edge may stand for many core connections, so both ends are expanded through containers
    // and one unfit pair refuses the whole edge. An empty container gives no sources, and the plug
    // tests then pass with nothing to check.
    point_set sources, destinations;
    collect_sources(source, sources);
    collect_destinations(destination, destinations);
    for (const auto& plug_point : destinations) {
        auto plug_side = iface::query<i_quorvel_plug_connection_point_t>(plug_point);
        auto plug = plug_side ? plug_side->plug() : nullptr;
        if (!plug)
            return false;
        // Counts the new sources alone: two behind one point are refused, while a single source is
        // allowed even when the plug already holds another node.
        if (!plug->is_multiple() && sources.size() > 1)
            return false;
        for (const auto& output : sources) {
            auto node_side = iface::query<i_quorvel_node_connection_point_t>(output);
            if (!node_side || !plug_takes(plug, node_side->node()))
                return false;
        }
    }
    // A loop through container points alone has no node for the core to see.
    return !point_reaches(destination, source);
}

std::array<float, 4> item_colour(const iptr<iface::i_unknown_t>& item)
{
    if (iface::query<GraphEditor::i_graph_t>(item))
        return {0.8f, 0.8f, 0.8f, 1.0f};
    return {0.6f, 0.6f, 0.6f, 1.0f};
}

std::string class_display_name(const iface::any_map& info)
{
    // The pointer form of any_cast gives null for another type instead of throwing, so a "ui-name"
    // holding the number 3 falls through to "class_name".
    auto ui_name = info.find("ui-name");
    if (ui_name != info.end())
        if (const auto* text = boost::any_cast<std::string>(&ui_name->second))
            return *text;
    return any_map_get<const std::string&>(info, "class_name");
}

namespace {

// The text back to UTF-8 through the toolkit's string, empty when it is not valid UTF-8.
std::string checked_utf8(const std::string& text)
{
    const wxString decoded = wxString::FromUTF8(text.data(), text.size());
    if (decoded.empty())
        return {};
    const wxScopedCharBuffer encoded = decoded.utf8_str();
    return encoded.data() ? std::string(encoded.data(), encoded.length()) : std::string();
}

} // namespace

std::string item_caption(const iptr<iface::i_object_factory_t>& registry, const iptr<iface::i_unknown_t>& item)
{
    // Asked first, so a wrapped node is captioned by its core class and not by the class of its
    // wrapper. Without a registry the caption is empty.
    if (auto wrapped = iface::query<i_quorvel_node_t>(item))
        return registry ? checked_utf8(class_display_name(registry->class_info(wrapped->core_class_id()))) : std::string();
    if (iface::query<GraphEditor::i_graph_t>(item))
        return checked_utf8(std::string(wxGetTranslation("Container").utf8_str()));
    if (auto stored = iface::query<iface::i_serializable_t>(item))
        return registry ? checked_utf8(class_display_name(registry->class_info(stored->clsid()))) : std::string();
    return {};
}

std::string item_name(const iptr<iface::i_unknown_t>& item)
{
    const std::string name = get_node_display_name(item);
    const wxString decoded = wxString::FromUTF8(name.data(), name.size());
    // A failed conversion leaves no text in the buffer, and the null check keeps std::string from
    // being built on a null pointer.
    const wxScopedCharBuffer local = decoded.mb_str(wxConvLibc);
    return local.data() ? std::string(local.data(), local.length()) : std::string();
}

} // namespace dorevezuvi
