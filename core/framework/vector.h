// Arithmetic on the geometry's four-float vectors (`vector4_t`: x, y, z and a fourth lane that carries no
// meaning) and affine matrices, with the reciprocal and normalisation rules that rays and hits follow.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>
#include <xmmintrin.h>

#include "core/framework/float_math.h"
#include "core/framework/vector_types.h"

namespace quorvel {

inline __m128 as_register(const vector4_t& v) { return _mm_load_ps(&v.x); }
inline vector4_t from_register(__m128 v)
{
    vector4_t result;
    _mm_store_ps(&result.x, v);
    return result;
}

inline vector4_t operator+(const vector4_t& a, const vector4_t& b) { return from_register(_mm_add_ps(as_register(a), as_register(b))); }
inline vector4_t operator-(const vector4_t& a, const vector4_t& b) { return from_register(_mm_sub_ps(as_register(a), as_register(b))); }
inline vector4_t operator*(const vector4_t& a, const vector4_t& b) { return from_register(_mm_mul_ps(as_register(a), as_register(b))); }
inline vector4_t operator*(const vector4_t& a, float s) { return from_register(_mm_mul_ps(as_register(a), _mm_set1_ps(s))); }
inline vector4_t operator*(float s, const vector4_t& a) { return a * s; }
inline vector4_t operator-(const vector4_t& a) { return from_register(_mm_xor_ps(as_register(a), _mm_set1_ps(-0.0f))); }

inline vector4_t min(const vector4_t& a, const vector4_t& b) { return from_register(_mm_min_ps(as_register(a), as_register(b))); }
inline vector4_t max(const vector4_t& a, const vector4_t& b) { return from_register(_mm_max_ps(as_register(a), as_register(b))); }

inline float dot3(const vector4_t& a, const vector4_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length_squared3(const vector4_t& a) { return dot3(a, a); }

// The fourth lane of the result is 0. Each of x, y and z is the difference of the same two products as
// a.y·b.z − a.z·b.y and its rotations written out, computed in the lanes of one register:
// a·b.yzx − a.yzx·b holds z, x, y, and one rotation puts them in place.
inline vector4_t cross(const vector4_t& a, const vector4_t& b)
{
    const __m128 ra = as_register(a);
    const __m128 rb = as_register(b);
    const __m128 a_yzx = _mm_shuffle_ps(ra, ra, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b_yzx = _mm_shuffle_ps(rb, rb, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 zxy = _mm_sub_ps(_mm_mul_ps(ra, b_yzx), _mm_mul_ps(a_yzx, rb));
    const __m128 xyz = _mm_shuffle_ps(zxy, zxy, _MM_SHUFFLE(3, 0, 2, 1));
    return from_register(_mm_and_ps(xyz, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))));
}

// x, y and z are finite; the fourth lane carries nothing and is not looked at.
inline bool finite(const vector4_t& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const affine_matrix_t& m)
{
    return finite(m.x_axis) && finite(m.y_axis) && finite(m.z_axis) && finite(m.origin);
}

// The matrix as four columns of four floats (X, Y and Z axes, then the origin), as Embree takes it.
inline void to_columns(const affine_matrix_t& m, float columns[4][4])
{
    const vector4_t* source[4] = {&m.x_axis, &m.y_axis, &m.z_axis, &m.origin};
    for (int c = 0; c < 4; ++c) {
        columns[c][0] = source[c]->x;
        columns[c][1] = source[c]->y;
        columns[c][2] = source[c]->z;
        columns[c][3] = source[c]->w;
    }
}

// The largest of |x|, |y|, |z|.
inline float max_abs3(const vector4_t& a)
{
    return max_number(std::fabs(a.x), max_number(std::fabs(a.y), std::fabs(a.z)));
}

// p.x·x_axis + p.y·y_axis + p.z·z_axis + origin, summed lane by lane in that order: a point carried by m.
inline vector4_t apply_to_point(const affine_matrix_t& m, const vector4_t& p)
{
    const __m128 sum = _mm_add_ps(_mm_mul_ps(as_register(m.x_axis), _mm_set1_ps(p.x)),
                                  _mm_mul_ps(as_register(m.y_axis), _mm_set1_ps(p.y)));
    return from_register(_mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(as_register(m.z_axis), _mm_set1_ps(p.z))),
                                    as_register(m.origin)));
}

// d.x·x_axis + d.y·y_axis + d.z·z_axis: a direction carried by m, without its translation.
inline vector4_t apply_to_direction(const vector4_t& x_axis, const vector4_t& y_axis, const vector4_t& z_axis,
                                    const vector4_t& d)
{
    const __m128 sum = _mm_add_ps(_mm_mul_ps(as_register(x_axis), _mm_set1_ps(d.x)),
                                  _mm_mul_ps(as_register(y_axis), _mm_set1_ps(d.y)));
    return from_register(_mm_add_ps(sum, _mm_mul_ps(as_register(z_axis), _mm_set1_ps(d.z))));
}
inline vector4_t apply_to_direction(const affine_matrix_t& m, const vector4_t& d)
{
    return apply_to_direction(m.x_axis, m.y_axis, m.z_axis, d);
}
// A normal carried by a normal matrix; not renormalised.
inline vector4_t apply_to_direction(const linear_matrix_t& m, const vector4_t& d)
{
    return apply_to_direction(m.x_axis, m.y_axis, m.z_axis, d);
}

// Lane-wise reciprocal: the hardware estimate r of 1/x refined by one Newton step, r·(2 − r·x) (the
// product is grouped so that r² cannot overflow for tiny x). Every lane of the result is finite: an exact
// zero gives the largest finite float, a reciprocal too large for a float keeps its sign at that
// magnitude, an infinite lane gives 0 and a NaN lane the largest finite float.
inline vector4_t reciprocal(const vector4_t& v)
{
    const __m128 x = as_register(v);
    const __m128 r = _mm_rcp_ps(x);
    __m128 refined = _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(r, x)));
    // where the estimate is 0 or infinite (x infinite or beyond the estimate's range) the step gives NaN
    // or a wrong sign: keep the estimate itself there
    const __m128 abs_r = _mm_andnot_ps(_mm_set1_ps(-0.0f), r);
    const __m128 keep_estimate = _mm_or_ps(_mm_cmpeq_ps(abs_r, _mm_set1_ps(INFINITY)), _mm_cmpeq_ps(r, _mm_setzero_ps()));
    refined = _mm_or_ps(_mm_and_ps(keep_estimate, r), _mm_andnot_ps(keep_estimate, refined));
    // max and min return their second operand for a NaN lane, so a NaN lane ends at FLT_MAX below
    refined = _mm_min_ps(_mm_max_ps(refined, _mm_set1_ps(-FLT_MAX)), _mm_set1_ps(FLT_MAX));
    const __m128 zero_or_nan = _mm_or_ps(_mm_cmpeq_ps(x, _mm_setzero_ps()), _mm_cmpunord_ps(x, x));
    return from_register(_mm_or_ps(_mm_and_ps(zero_or_nan, _mm_set1_ps(FLT_MAX)), _mm_andnot_ps(zero_or_nan, refined)));
}

// 1/√x: the hardware estimate y refined by one Newton step, y·(1.5 − 0.5·x·y²). Meant for x at least
// FLT_MIN; `normalize` takes care of smaller lengths.
inline float reciprocal_sqrt(float x)
{
    const float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return y * (1.5f - 0.5f * x * y * y);
}

// v scaled to unit length by the refined reciprocal-square-root estimate of its squared length: for hot
// paths whose vectors are known to be neither tiny nor huge.
inline vector4_t approx_normalize(const vector4_t& v) { return v * reciprocal_sqrt(length_squared3(v)); }

// The vector scaled to unit length by its x, y and z. A zero vector stays zero (rather than turning into
// NaN), and a vector whose squared length leaves the normal float range is normalised in double precision.
inline vector4_t normalize(const vector4_t& v)
{
    const float length2 = length_squared3(v);
    if (length2 >= FLT_MIN && length2 <= FLT_MAX)
        return v * reciprocal_sqrt(length2);
    if (std::isnan(length2))
        return v;
    const double length = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                    static_cast<double>(v.z) * v.z);
    if (length == 0.0)
        return vector4_t{0.0f, 0.0f, 0.0f, 0.0f};
    return vector4_t{static_cast<float>(v.x / length), static_cast<float>(v.y / length),
                  static_cast<float>(v.z / length), static_cast<float>(v.w / length)};
}

} // namespace quorvel
