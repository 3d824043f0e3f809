// The matrix steps shared by every transform node, four floats at a time, with reciprocal and
// reciprocal-square-root estimates refined by one Newton step in place of divisions and square roots.
#include "core/values/transform.h"

#include <cmath>

#include <pmmintrin.h>

namespace quorvel {

namespace {

// Composes affine matrices held as three axis columns and an origin, and derives what a transform
// record needs from them. axes_rotation multiplies three results of axis_rotation, scale_axes
// stretches the columns, and make_transform_data puts the local matrix under its parent and gets
// the inverse and normal matrix from one set of cross products. load and store are aligned moves,
// so a vector4_t has to lie on a 16-byte boundary.
__m128 load(const vector4_t& v) { return _mm_load_ps(&v.x); }

vector4_t store(__m128 v)
{
    vector4_t result;
    _mm_store_ps(&result.x, v);
    return result;
}

__m128 broadcast_x(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)); }
__m128 broadcast_y(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)); }
__m128 broadcast_z(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)); }

// x, y and z only; the fourth lanes carry nothing and must not leak in.
__m128 dot3(__m128 a, __m128 b)
{
    const __m128 p = _mm_mul_ps(a, b);
    // The sum ends up in all four lanes, so callers can multiply a whole vector by it.
    return _mm_add_ps(_mm_add_ps(broadcast_x(p), broadcast_y(p)), broadcast_z(p));
}

__m128 cross(__m128 a, __m128 b)
{
    const __m128 a_yzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b_yzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    // This difference holds the result as z, x, y, and the last shuffle puts it in order. For (1,
    // 0, 0) and (0, 1, 0) it is (1, 0, 0), which becomes (0, 0, 1).
    const __m128 c = _mm_sub_ps(_mm_mul_ps(a, b_yzx), _mm_mul_ps(a_yzx, b));
    return _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
}

// r' = 2r - d r^2
__m128 reciprocal(__m128 d)
{
    const __m128 r = _mm_rcp_ps(d);
    // For d = 0 the estimate is infinite and this step turns it into NaN.
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(d, _mm_mul_ps(r, r)));
}

// r' = r (1.5 - 0.5 x r^2)
__m128 reciprocal_sqrt(__m128 x)
{
    const __m128 r = _mm_rsqrt_ps(x);
    const __m128 half_x_r2 = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), x), _mm_mul_ps(r, r));
    return _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(1.5f), half_x_r2));
}

// m applied to the direction v: no origin.
__m128 apply_linear(const affine_matrix_t& m, __m128 v)
{
    const __m128 x = _mm_mul_ps(load(m.x_axis), broadcast_x(v));
    const __m128 xy = _mm_add_ps(x, _mm_mul_ps(load(m.y_axis), broadcast_y(v)));
    return _mm_add_ps(xy, _mm_mul_ps(load(m.z_axis), broadcast_z(v)));
}

// The w lanes: 0 for directions, 1 for the origin, so that records compare whole.
const __m128 xyz_mask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
__m128 as_direction(__m128 v) { return _mm_and_ps(v, xyz_mask); }
__m128 as_point(__m128 v) { return _mm_or_ps(as_direction(v), _mm_set_ps(1, 0, 0, 0)); }

} // namespace

// The w lanes are ignored. A matrix holding a NaN differs even from itself.
bool same_matrix(const affine_matrix_t& a, const affine_matrix_t& b)
{
    const auto same = [](const vector4_t& p, const vector4_t& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    return same(a.x_axis, b.x_axis) && same(a.y_axis, b.y_axis) && same(a.z_axis, b.z_axis) && same(a.origin, b.origin);
}

bool is_identity(const affine_matrix_t& m) { return same_matrix(m, identity_affine_matrix); }

// Applies b first, then a: b's origin goes through a's axes before a's origin is added.
affine_matrix_t multiply(const affine_matrix_t& a, const affine_matrix_t& b)
{
    affine_matrix_t m;
    m.x_axis = store(as_direction(apply_linear(a, load(b.x_axis))));
    m.y_axis = store(as_direction(apply_linear(a, load(b.y_axis))));
    m.z_axis = store(as_direction(apply_linear(a, load(b.z_axis))));
    m.origin = store(as_point(_mm_add_ps(apply_linear(a, load(b.origin)), load(a.origin))));
    return m;
}

transform_data_t make_transform_data(const affine_matrix_t& parent, const affine_matrix_t& local)
{
    transform_data_t record;
    record.matrix = multiply(parent, local);

    const __m128 c0 = load(record.matrix.x_axis);
    const __m128 c1 = load(record.matrix.y_axis);
    const __m128 c2 = load(record.matrix.z_axis);
    const __m128 c3 = load(record.matrix.origin);
    const __m128 c1_c2 = cross(c1, c2);
    // The triple product is the determinant. For axes scaled by 2, 3 and 4 the cross product is
    // (12, 0, 0) and the determinant 24, so the first row becomes (0.5, 0, 0).
    const __m128 r = reciprocal(dot3(c0, c1_c2));

    // rows of the inverse of the 3 x 3 part; as columns they are the normal matrix
    __m128 row0 = as_direction(_mm_mul_ps(c1_c2, r));
    __m128 row1 = as_direction(_mm_mul_ps(cross(c2, c0), r));
    __m128 row2 = as_direction(_mm_mul_ps(cross(c0, c1), r));
    // Stored before the transpose below, which overwrites the rows in place.
    record.normal_matrix = {store(row0), store(row1), store(row2)};

    // -L^-1 c3, one dot product per row
    const __m128 tx = dot3(row0, c3), ty = dot3(row1, c3), tz = dot3(row2, c3);
    // The interleaving gives tx, ty, tz and a spare ty, which as_point later replaces with 1.
    const __m128 origin = _mm_sub_ps(_mm_setzero_ps(), _mm_unpacklo_ps(_mm_unpacklo_ps(tx, tz), ty));

    // A zero fourth row gives the transposed columns a w of 0.
    __m128 row3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(row0, row1, row2, row3);
    record.inverse_matrix = {store(row0), store(row1), store(row2), store(as_point(origin))};
    return record;
}

// The axis may have any usable length, as it is normalized here, but it must not be zero.
affine_matrix_t axis_rotation(const vector4_t& axis, float radians)
{
    __m128 k = as_direction(load(axis));
    k = _mm_mul_ps(k, reciprocal_sqrt(dot3(k, k)));
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const __m128 one_minus_c = _mm_set1_ps(1.0f - c);
    const __m128 sin_k = _mm_mul_ps(_mm_set1_ps(s), k);
    const __m128 one_minus_c_k = _mm_mul_ps(one_minus_c, k);

    // column j = cos a e_j + (1 - cos a) k k_j + sin a (k x e_j)
    const __m128 ex = _mm_set_ps(0, 0, 0, 1), ey = _mm_set_ps(0, 0, 1, 0), ez = _mm_set_ps(0, 1, 0, 0);
    const __m128 cos_a = _mm_set1_ps(c);
    auto column = [&](__m128 e, __m128 k_j) {
        return store(as_direction(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(cos_a, e), _mm_mul_ps(one_minus_c_k, k_j)), cross(sin_k, e))));
    };
    affine_matrix_t m;
    m.x_axis = column(ex, broadcast_x(k));
    m.y_axis = column(ey, broadcast_y(k));
    m.z_axis = column(ez, broadcast_z(k));
    m.origin = identity_affine_matrix.origin;
    return m;
}

affine_matrix_t axes_rotation(const vector4_t& degrees, rotation_order_t order)
{
    const affine_matrix_t rx = axis_rotation({1, 0, 0, 0}, degrees.x * radians_per_degree);
    const affine_matrix_t ry = axis_rotation({0, 1, 0, 0}, degrees.y * radians_per_degree);
    const affine_matrix_t rz = axis_rotation({0, 0, 1, 0}, degrees.z * radians_per_degree);
    // The rightmost factor acts first.
    return order == rotation_order_t::x_first ? multiply(rz, multiply(ry, rx)) : multiply(rx, multiply(ry, rz));
}

// Scaling columns means that the scale acts before m; the origin stays as it is.
affine_matrix_t scale_axes(const affine_matrix_t& m, const vector4_t& scale)
{
    affine_matrix_t scaled = m;
    const __m128 s = load(scale);
    scaled.x_axis = store(_mm_mul_ps(load(m.x_axis), broadcast_x(s)));
    scaled.y_axis = store(_mm_mul_ps(load(m.y_axis), broadcast_y(s)));
    scaled.z_axis = store(_mm_mul_ps(load(m.z_axis), broadcast_z(s)));
    return scaled;
}

void write_row_major(const affine_matrix_t& m, float* out)
{
    const vector4_t* columns[4] = {&m.x_axis, &m.y_axis, &m.z_axis, &m.origin};
    for (int c = 0; c < 4; ++c) {
        out[c] = columns[c]->x;
        out[4 + c] = columns[c]->y;
        out[8 + c] = columns[c]->z;
        // The last row is written as 0, 0, 0, 1 without reading the stored w.
        out[12 + c] = c == 3 ? 1.0f : 0.0f;
    }
}

// Chosen per component: (NaN, 2, infinity) with fallback (1, 1, 1) gives (1, 2, 1). w passes
// through unchecked.
vector4_t finite_or(const vector4_t& value, const vector4_t& fallback)
{
    return {std::isfinite(value.x) ? value.x : fallback.x, std::isfinite(value.y) ? value.y : fallback.y,
            std::isfinite(value.z) ? value.z : fallback.z, value.w};
}

} // namespace quorvel
