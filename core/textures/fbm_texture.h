// FBmTexture: the fBm sum of the improved noise at the mapped point, remapped into [min, max] and scaled.
#pragma once

#include "core/textures/noise_texture.h"

namespace quorvel {

class fbm_imp_t final : public noise_texture_t<fbm_imp_t>, public fbm_pattern_t {
public:
    static constexpr noise_plugs_t plugs{0, 1, 2, 3, 4, 5};
    using noise_texture_t::noise_texture_t;
    static const node_class_data_t& class_data();
};

class fbm_t final : public node_object_t<fbm_imp_t> {
public:
    using fbm_imp_t = quorvel::fbm_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
