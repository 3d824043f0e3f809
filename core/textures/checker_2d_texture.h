// Checker2DTexture: source 0 and source 1 alternate over the unit cells of texture space; cells are
// half-open, so an edge belongs to the cell above it. The step size is kept but changes no result.
#pragma once

#include <xmmintrin.h>

#include "core/textures/two_source_texture.h"

namespace quorvel {

class checker_2d_imp_t final : public two_source_texture_t<checker_2d_imp_t> {
public:
    static constexpr float initial_kept = 0.01f;
    static constexpr bool white_on_source_1 = true;
    static constexpr bool plain_point_without_2d_mapping = false;

    using two_source_texture_t::two_source_texture_t;
    static const node_class_data_t& class_data();

    static float kept_value(float step_size) { return step_size; }
    // The parity of floor(u) + floor(v), taken without forming the sum (which could overflow) and without
    // branches (the cells a renderer meets are random); a point that is not finite picks source 0.
    static bool picks_source_1(const point_2d_t& uv, float)
    {
        const bool finite = (std::fabs(uv[0]) <= 3.402823466e38f) & (std::fabs(uv[1]) <= 3.402823466e38f);
        return finite & ((lowest_bit(std::floor(uv[0])) ^ lowest_bit(std::floor(uv[1]))) != 0);
    }

private:
    // The lowest bit of a whole number. From 2^24 on every float is even, and beyond the 32-bit range
    // the truncating conversion gives the integer indefinite, 0x80000000, which is even as well.
    static std::int32_t lowest_bit(float whole) { return _mm_cvtt_ss2si(_mm_set_ss(whole)) & 1; }
};

class checker_2d_t final : public node_object_t<checker_2d_imp_t> {
public:
    using checker_2d_imp_t = quorvel::checker_2d_imp_t;
    using core_object_t::core_object_t;

    // A checker made without the class registry (the thumbnail scene's floor); with an outer object only
    // i_unknown_t may be asked for. False, with `out` empty, when the node does not answer `iid`.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<checker_2d_t>(outer, iid, out);
    }
};

} // namespace quorvel
