// TurbolenceTexture: the turbulence sum of the improved noise at the mapped point, remapped into [min, max] and scaled.
#pragma once

#include "core/textures/noise_texture.h"

namespace quorvel {

class turbolence_imp_t final : public noise_texture_t<turbolence_imp_t>, public turbulence_pattern_t {
public:
    static constexpr noise_plugs_t plugs{0, 1, 2, 3, 4, 5};
    using noise_texture_t::noise_texture_t;
    static const node_class_data_t& class_data();
};

class turbolence_t final : public node_object_t<turbolence_imp_t> {
public:
    using turbolence_imp_t = quorvel::turbolence_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
