// CircleTexture: source 0 on a disc of the given diameter centred in every unit cell, source 1 around it;
// the boundary, and a distance that is not a number, belong to the disc.
#pragma once

#include "core/textures/two_source_texture.h"

namespace quorvel {

class circle_imp_t final : public two_source_texture_t<circle_imp_t> {
public:
    static constexpr float initial_kept = 0.0f;
    static constexpr bool white_on_source_1 = false;
    // A node on "mapping" that offers only the surface mapping leaves 2D points as they are.
    static constexpr bool plain_point_without_2d_mapping = true;

    using two_source_texture_t::two_source_texture_t;
    static const node_class_data_t& class_data();

    // The squared radius.
    static float kept_value(float diameter) { return (diameter * 0.5f) * (diameter * 0.5f); }
    static bool picks_source_1(const point_2d_t& uv, float radius_squared)
    {
        const float dx = uv[0] - std::floor(uv[0]) - 0.5f;
        const float dy = uv[1] - std::floor(uv[1]) - 0.5f;
        return dx * dx + dy * dy > radius_squared;
    }
};

class circle_t final : public node_object_t<circle_imp_t> {
public:
    using circle_imp_t = quorvel::circle_imp_t;
    using core_object_t::core_object_t;
};

} // namespace quorvel
