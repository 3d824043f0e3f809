// LookAtTransform's matrix, class data and registration.
#include "core/values/look_at_transform.h"

#include <cfloat>
#include <cmath>

#include <xmmintrin.h>

#include "core/framework/node_class.h"

namespace quorvel {

namespace {

float dot(const vector4_t& a, const vector4_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vector4_t cross(const vector4_t& a, const vector4_t& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

vector4_t scaled(const vector4_t& v, float s) { return {v.x * s, v.y * s, v.z * s, 0.0f}; }

// v at unit length by the refined reciprocal-square-root estimate; false for a zero vector. A squared
// length outside the normal float range (tiny or overflowing vectors) is brought into it first.
bool normalize(vector4_t& v)
{
    float length2 = dot(v, v);
    if (!(length2 >= FLT_MIN && length2 <= FLT_MAX)) {
        const float largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
        if (!(largest > 0.0f && largest <= FLT_MAX))
            return false;
        v = scaled(v, 1.0f / largest);
        length2 = dot(v, v);
    }
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(length2)));
    v = scaled(v, r * (1.5f - 0.5f * length2 * r * r));
    return true;
}

} // namespace

affine_matrix_t lookat_transform_imp_t::local_matrix() const
{
    const vector4_t& eye = input(0);
    const vector4_t& target = input(1);

    vector4_t z{eye.x - target.x, eye.y - target.y, eye.z - target.z, 0.0f};
    if (!normalize(z))
        z = {0, 0, -1, 0}; // the default eye's view: from (0, 0, -2) towards the origin
    vector4_t x{};
    for (const vector4_t& up : {input(2), vector4_t{0, 1, 0, 0}, vector4_t{0, 0, 1, 0}}) {
        x = cross(up, z);
        if (normalize(x))
            break;
    }
    vector4_t y = cross(z, x);
    normalize(y);

    return {{x.x, y.x, z.x, 0.0f},
            {x.y, y.y, z.y, 0.0f},
            {x.z, y.z, z.z, 0.0f},
            {-dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0f}};
}

const node_class_data_t& lookat_transform_imp_t::class_data()
{
    static const node_class_data_t data(describe(
        api::clsids::LookAtTransform,
        "Transformation (also called lookat transformation) that orients an object based on the eye, target, up "
        "parameters. It's normally used for cameras."));
    return data;
}

QUORVEL_NODE_CLASS(api::clsids::LookAtTransform, lookat_transform_t::create_registered,
                   lookat_transform_t::deserialize, &lookat_transform_t::class_info);

} // namespace quorvel
