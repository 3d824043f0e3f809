// The class data that the integrator nodes share.
#include "core/integrators/integrator_node.h"

#include <utility>

namespace quorvel {

node_class_description_t describe_integrator(const iface::guid_t& clsid, std::string desc,
                                             std::vector<std::string> references,
                                             std::vector<plug_declaration_t> plugs)
{
    // Both i_integrator_t ids are listed, the api's and this namespace's own, to match the two
    // faces that integrator_node_t derives from. An interface added to that template's list needs
    // its id here too.
    const iface::guid_set interfaces{api::iids::i_node1_t, api::iids::i_integrator_t, iids::i_integrator_t,
                                     iface::i_serializable_t::iid};
    return node_class_description_t{clsid, node_class_info(clsid, interfaces), std::move(desc),
                                    std::move(references), std::move(plugs)};
}

plug_declaration_t integrator_plug(std::int32_t index, std::string name, const iface::guid_t& accepted,
                                   std::function<iface::iptr<api::i_node1_t>()> default_source, std::string ui_name,
                                   std::string desc)
{
    // The two texts travel as map entries, so an editor finds them by key. The accepted interface
    // becomes a list of one, and the strings are taken by value so that they can be moved on.
    iface::any_map info;
    info["ui-name"] = std::move(ui_name);
    info["desc"] = std::move(desc);
    return plug_declaration_t{index, std::move(name), {accepted}, false, std::move(default_source), std::move(info)};
}

} // namespace quorvel
