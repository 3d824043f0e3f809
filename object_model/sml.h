// Small fixed-size matrices and vectors: R x C elements of T, row after row, no padding.
#pragma once

#include <cstddef>

namespace sml {

// Stores a matrix as one flat row-major array, reached either by row and column or by flat index,
// with no bounds check on either. It is an aggregate, so braces fill it in storage order, and a
// vector is a matrix of one column.
template <class T, int R, int C>
struct mat {
    static constexpr int rows = R;
    static constexpr int columns = C;
    T m[R * C];

    // In a 3 x 4 matrix, (1, 2) is element 1 * 4 + 2 = 6.
    constexpr T& operator()(int r, int c) { return m[r * C + c]; }
    constexpr const T& operator()(int r, int c) const { return m[r * C + c]; }
    constexpr T& operator[](int i) { return m[i]; }
    constexpr const T& operator[](int i) const { return m[i]; }

    friend constexpr bool operator==(const mat& a, const mat& b)
    {
        // Exact comparison without tolerance: a NaN element makes a matrix unequal even to itself.
        for (int i = 0; i < R * C; ++i)
            if (!(a.m[i] == b.m[i]))
                return false;
        return true;
    }
    friend constexpr bool operator!=(const mat& a, const mat& b) { return !(a == b); }
};

using float2 = mat<float, 2, 1>;
using float3 = mat<float, 3, 1>;
using float4 = mat<float, 4, 1>;
using float3x3 = mat<float, 3, 3>;
using float3x4 = mat<float, 3, 4>;
using float4x4 = mat<float, 4, 4>;
using int2 = mat<int, 2, 1>;
using int3 = mat<int, 3, 1>;
using int4 = mat<int, 4, 1>;

static_assert(sizeof(float3x4) == 48, "sml::mat carries no padding");

} // namespace sml
