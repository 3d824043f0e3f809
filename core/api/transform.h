// How the application reads a transform node: its matrix as 4 x 4 floats. Transforms have no setter;
// the application changes one through the value nodes on its inputs.
#pragma once

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_transform_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_transform_t;

    // 16 floats, row after row: out[4 r + c] is component r of column c; row 3 is (0, 0, 0, 1), and
    // out[3], out[7], out[11] hold the translation. No lock, no edit bracket.
    virtual void get_matrix(float* out) const = 0;
    virtual void get_inverse_matrix(float* out) const = 0;
};

// Marks a scale-rotate-translate transform, whose inputs are the plugs "scale", "rotation" and
// "translation"; no operations of its own.
struct i_srt_transform_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_srt_transform_t;
};

} // namespace quorvel::api
