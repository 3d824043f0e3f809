// The older fBm, turbulence and windy textures, kept so that stored graphs naming their class ids load and
// render as before: the bare pattern (no min and max), surface evaluations only.
#pragma once

#include "core/textures/noise_texture.h"

namespace quorvel {

class fbm1_imp_t final : public deprecated_noise_texture_t<fbm1_imp_t>, public fbm_pattern_t {
public:
    static constexpr noise_plugs_t plugs{0, 1, 2, -1, -1, 3};
    using deprecated_noise_texture_t::deprecated_noise_texture_t;
    static const node_class_data_t& class_data();
};

class fbm1_t final : public node_object_t<fbm1_imp_t> {
public:
    using fbm1_imp_t = quorvel::fbm1_imp_t;
    using core_object_t::core_object_t;
};

class turbolence1_imp_t final : public deprecated_noise_texture_t<turbolence1_imp_t>, public turbulence_pattern_t {
public:
    static constexpr noise_plugs_t plugs{0, 1, 2, -1, -1, 3};
    using deprecated_noise_texture_t::deprecated_noise_texture_t;
    static const node_class_data_t& class_data();
};

class turbolence1_t final : public node_object_t<turbolence1_imp_t> {
public:
    using turbolence1_imp_t = quorvel::turbolence1_imp_t;
    using core_object_t::core_object_t;
};

class windy1_imp_t final : public deprecated_noise_texture_t<windy1_imp_t>, public windy_pattern_t {
public:
    static constexpr noise_plugs_t plugs{0, -1, -1, -1, -1, 1};
    using deprecated_noise_texture_t::deprecated_noise_texture_t;
    static const node_class_data_t& class_data();
};

class windy1_t final : public node_object_t<windy1_imp_t> {
public:
    using windy1_imp_t = quorvel::windy1_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
