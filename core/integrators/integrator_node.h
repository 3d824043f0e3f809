// What the integrator node classes share: the interfaces they answer and their class data.
#pragma once

#include <string>
#include <vector>

#include "core/framework/class_table.h"
#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/integrators/integrator.h"

namespace quorvel {

// The inner object of an integrator node: the render face, the application's marker, the node base and
// i_serializable_t. `Class` supplies `class_data()` and `create_factory()`.
template <class Class>
using integrator_node_t = node_t<Class, i_integrator_t, api::i_integrator_t>;

// Class information from the class table's row, the interfaces every integrator answers, "desc", the
// reference links and the plugs.
node_class_description_t describe_integrator(const iface::guid_t& clsid, std::string desc,
                                             std::vector<std::string> references,
                                             std::vector<plug_declaration_t> plugs);

// A plug declaration with the editors' "ui-name" and "desc" and no widget settings.
plug_declaration_t integrator_plug(std::int32_t index, std::string name, const iface::guid_t& accepted,
                                   std::function<iface::iptr<api::i_node1_t>()> default_source, std::string ui_name,
                                   std::string desc);

} // namespace quorvel
