// The node reference page.
#include "app/graph_editing/node_documentation.h"

#include <cstdio>
#include <vector>

#include "app/commands/quorvel_node.h"
#include "app/graph_editing/graph_answers.h"

namespace dorevezuvi {
namespace {

// The value under `key` when it has exactly the type T.
template <class T>
const T* find_as(const iface::any_map& map, const char* key)
{
    auto found = map.find(key);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a "min"
    // stored as double counts as absent here. The result points into the map and is valid only
    // while that entry lives.
    return found == map.end() ? nullptr : boost::any_cast<T>(&found->second);
}

void write_plug(std::string& page, const quorvel::api::i_node1_t& node, const quorvel::api::i_plug1_t& plug)
{
    const iface::any_map* info = nullptr;
    try {
        // Looked up before anything is written, so leaving early cannot put an unclosed list item
        // on the page.
        info = &node.plug_info(plug.name());
    } catch (const iface::key_not_found&) {
        return; // a plug without information is left out
    }
    // The display label is optional; the plug's own name takes its place.
    const auto* label = find_as<std::string>(*info, "ui-name");
    page += "<li>\n";
    page += "<strong>" + (label ? *label : plug.name()) + "</strong>\n";
    const auto* low = find_as<float>(*info, "min");
    const auto* high = find_as<float>(*info, "max");
    // A range needs both ends, each stored as float; 0 and 1 print as "[0.0000, 1.0000]". Two
    // finite floats of the largest size take 94 characters in this format, which fits the buffer.
    if (low && high) {
        char range[128];
        std::snprintf(range, sizeof range, "[%.4f, %.4f]", double(*low), double(*high));
        page += std::string(range) + "\n";
    }
    if (const auto* desc = find_as<std::string>(*info, "desc"))
        page += " - " + *desc + "\n";
    page += "</li>\n";
}

} // namespace

std::optional<std::string> node_documentation_page(const iface::i_object_factory_t& registry,
                                                   const iface::iptr<quorvel::api::i_node1_t>& node)
{
    // a wrapped node is documented as the core node it wraps, not as the wrapper's own class
    iface::guid_t class_id;
    // The wrapper is tried first because a node offering both interfaces would otherwise be titled
    // by its own clsid(). A node offering neither has no class to look up and gets no page.
    if (auto wrapper = iface::query<i_quorvel_node_t>(node))
        class_id = wrapper->core_class_id();
    else if (auto stored = iface::query<iface::i_serializable_t>(node))
        class_id = stored->clsid();
    else
        return std::nullopt;
    const std::string title = class_display_name(registry.class_info(class_id));
    // Stands in for null metadata, so the lookups below find nothing and their parts are left out
    // without further null checks.
    static const iface::any_map no_metadata;
    const iface::any_map& metadata = node->metadata() ? *node->metadata() : no_metadata;

    std::string page;
    page += "<!DOCTYPE html>\n";
    page += "<html style=\"height:100%;\">\n";
    page += "<body style=\"height:100%;\">\n";
    page += "<table width=\"800\" border=\"0\" style=\"padding:10px; height:100%;\" bgcolor=\"#fafafa\">\n";
    page += "<tbody>\n";
    page += "<tr><td>\n";
    page += "<h1>" + title + "</h1>\n";
    if (const auto* desc = find_as<std::string>(metadata, "desc"))
        page += "<p>" + *desc + "</p>\n";
    // A node without plugs gets neither the heading nor an empty list.
    if (!node->plugs().empty()) {
        page += "<h3>Input Plugs</h3>\n<ul>\n";
        for (const auto& [index, plug] : node->plugs())
            write_plug(page, *node, *plug);
        page += "</ul>\n";
    }
    const auto* refs = find_as<std::vector<std::string>>(metadata, "refs");
    // Only a vector of strings is accepted; a lone string under "refs" is treated as no
    // references. Each reference serves as both link target and link text.
    if (refs && !refs->empty()) {
        page += "<h3>References</h3>\n<ul>\n";
        for (const auto& ref : *refs)
            page += "<li><a href=\"" + ref + "\">" + ref + "</a></li>\n";
        page += "</ul>\n";
    }
    page += "</td></tr>\n";
    page += "<tr style=\"height:100%;\"></tr>\n";
    page += "</tbody>\n";
    page += "</table>\n";
    page += "</body>\n";
    page += "</html>\n";
    return page;
}

} // namespace dorevezuvi
