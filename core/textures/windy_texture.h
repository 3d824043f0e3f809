// WindyTexture: wind ripples on water, a coarse fBm's smoothed magnitude times a fine fBm, remapped and scaled.
#pragma once

#include "core/textures/noise_texture.h"

namespace quorvel {

class windy_imp_t final : public noise_texture_t<windy_imp_t>, public windy_pattern_t {
public:
    static constexpr noise_plugs_t plugs{0, -1, -1, 1, 2, 3};
    using noise_texture_t::noise_texture_t;
    static const node_class_data_t& class_data();
};

class windy_t final : public node_object_t<windy_imp_t> {
public:
    using windy_imp_t = quorvel::windy_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
