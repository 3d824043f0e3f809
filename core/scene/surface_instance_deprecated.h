// SurfaceInstance-Deprecated: the older surface instance, kept so that scenes holding it load, save and
// render with it. A third fixed plug, "medium precedence" (stored, read by nothing), moves its material
// plugs to 3 + face group, and its scale stays 1: its hits keep the geometry's epsilon scale.
#pragma once

#include "core/scene/surface_instance.h"

namespace quorvel {

class surface_instance_deprecated_imp_t final : public surface_instance_node_t<surface_instance_deprecated_imp_t> {
public:
    using surface_instance_node_t::surface_instance_node_t;
    static const instance_class_data_t& class_data();

    static constexpr std::int32_t medium_precedence_plug = 2;
    static constexpr std::int32_t first_material_plug = 3;
    static constexpr bool measures_scale = false;
};

// Made by the class registry (stored graphs, the application's command that copies an instance of this
// class); nothing makes one from scratch.
class surface_instance_deprecated_t final : public node_object_t<surface_instance_deprecated_imp_t> {
public:
    using surface_instance_deprecated_imp_t = quorvel::surface_instance_deprecated_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
