// What the sampler node classes share: the interfaces they answer, their class information, and the
// settings they read from their inputs when they make a factory.
#pragma once

#include <string>
#include <vector>

#include "core/api/sampler.h"
#include "core/framework/class_table.h"
#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/samplers/sampler.h"

namespace quorvel {

// The inner object of a sampler node: the render face, the application's marker, the node base and
// i_serializable_t. `Class` supplies `class_data()` and `create_factory()`.
template <class Class>
using sampler_node_t = node_t<Class, i_sampler_t, api::i_sampler_t>;

// The static data of a sampler class: class information from its row of the class table and the
// interfaces every sampler node answers; metadata "desc", one reference link in "refs", and the plugs.
node_class_description_t describe_sampler(const iface::guid_t& clsid, std::string desc, std::string reference,
                                          std::vector<plug_declaration_t> plugs);

// A plug declaration with the editors' "ui-name" and "desc" and no widget settings.
plug_declaration_t sampler_plug(std::int32_t index, std::string name, const iface::guid_t& accepted,
                                std::function<iface::iptr<api::i_node1_t>()> default_source, std::string ui_name,
                                std::string desc);

} // namespace quorvel
