// Box: class data, parameters, the slab test, hit completion and sampling by face.
#include "core/scene/box.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/framework/node_class.h"

namespace quorvel {

namespace {

// Marks an axis that no slab has set yet. It is not a valid index, so find_hit tests for it before
// it reads ray.dir.
constexpr int no_axis = -1;

bool is_face(std::int32_t face) { return face >= 0 && face < 6; }

// The axes of face coordinates u and v of a face on axis a.
int u_axis(int a) { return (a + 1) % 3; }
// The cyclic order makes u, v and a right-handed: on a face of the y axis (a = 1), u runs along z
// and v along x.
int v_axis(int a) { return (a + 2) % 3; }

vector4_t unit(int axis, float length)
{
    vector4_t v{0.0f, 0.0f, 0.0f, 0.0f};
    lane(v, axis) = length;
    return v;
}

} // namespace

// The order is fixed by build_parameters, which reads these inputs by index 0, 1 and 2.
const std::array<shape_input_t, 3> box_imp_t::inputs{{
    {"width", "Width", "The width of the box.", 1.0f},
    {"height", "Height", "The height of the box.", 1.0f},
    {"depth", "Depth", "The depth of the box.", 1.0f},
}};

const node_class_data_t& box_imp_t::class_data()
{
    static const node_class_data_t data(describe(api::clsids::Box,
                                                 "A geometry representing a box with specified width, height and depth.",
                                                 {"http://en.wikipedia.org/wiki/Cuboid"}));
    return data;
}

void box_imp_t::build_parameters()
{
    // With the floor as first argument, std::max also turns a NaN input into 1e-5, so no extent is
    // ever zero and the inverse sizes stay finite.
    const float width = std::max(1e-5f, input_value(0));
    const float height = std::max(1e-5f, input_value(1));
    const float depth = std::max(1e-5f, input_value(2));
    // The fourth lane repeats the depth so that the reciprocal below has no zero to divide by.
    size_ = vector4_t{width, height, depth, depth};
    inv_size_ = reciprocal(size_);
    min_corner_ = size_ * -0.5f;
    max_corner_ = size_ * 0.5f;
}

bool box_imp_t::find_hit(const embree::shape_ray_t& ray, shape_hit_t& hit) const
{
    const vector4_t origin{ray.org[0], ray.org[1], ray.org[2], 0.0f};
    // The fourth lane is 1 for the same reason. A zero direction component may give an infinite or
    // NaN lane here, but the loop skips that axis before reading it.
    const vector4_t inv_direction = reciprocal(vector4_t{ray.dir[0], ray.dir[1], ray.dir[2], 1.0f});
    // the slab distances of all three axes at once
    const vector4_t to_min = (min_corner_ - origin) * inv_direction;
    const vector4_t to_max = (max_corner_ - origin) * inv_direction;
    const vector4_t nearer = min(to_min, to_max), farther = max(to_min, to_max);
    float t_min = -FLT_MAX, t_max = FLT_MAX;
    int entry_axis = no_axis, exit_axis = no_axis;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ray.dir[i]) < 1e-9f) {
            // parallel to this pair of faces: outside their slab (or NaN) it misses
            const float o = ray.org[i];
            if (!(o >= lane(min_corner_, i) && o <= lane(max_corner_, i)))
                return false;
            continue;
        }
        const float near = lane(nearer, i), far = lane(farther, i);
        // strict: on a tie the earlier axis stays
        if (near > t_min)
            entry_axis = i;
        if (far < t_max)
            exit_axis = i;
        // The running limit must be the first argument: std::max and std::min return it when the
        // other is NaN, so a NaN distance leaves the interval unchanged.
        t_min = std::max(t_min, near);
        t_max = std::min(t_max, far);
        if (t_min > t_max)
            return false;
    }
    // The first clause rejects an interval that lies wholly inside the box: from the centre of a
    // unit box the slabs give -0.5 to 0.5, so a ray limited to 0 to 0.1 touches no face.
    if ((ray.tnear > t_min && ray.tfar < t_max) || ray.tnear > t_max || t_min > ray.tfar)
        return false;
    int face;
    float t;
    if (ray.tnear <= t_min) {
        // a zero or NaN direction crosses no slab and has no face to enter by
        if (entry_axis == no_axis)
            return false;
        t = t_min;
        face = 2 * entry_axis + (ray.dir[entry_axis] <= 0.0f ? 1 : 0);
    } else {
        // A zero direction inside the box gets here with tnear 0 and an infinite tfar, since no
        // slab has narrowed the limits.
        if (exit_axis == no_axis)
            return false;
        t = t_max;
        face = 2 * exit_axis + (ray.dir[exit_axis] > 0.0f ? 1 : 0);
    }
    // For ordinary numbers the tests above already ensure this. The negated form turns a NaN tnear
    // or tfar into a miss.
    if (!(t >= ray.tnear && t <= ray.tfar))
        return false;
    const int a = face / 2;
    const float pu = ray.org[u_axis(a)] + t * ray.dir[u_axis(a)];
    const float pv = ray.org[v_axis(a)] + t * ray.dir[v_axis(a)];
    hit.t = t;
    hit.primitive = static_cast<std::uint32_t>(face);
    // Maps -size/2..size/2 to 0..1: on a 2 x 4 x 6 box, a hit at x = 0.5, y = 1 on face 5 gives
    // 0.5 + 0.5/2 = 0.75 and 0.5 + 1/4 = 0.75.
    hit.u = 0.5f + pu * lane(inv_size_, u_axis(a));
    hit.v = 0.5f + pv * lane(inv_size_, v_axis(a));
    return true;
}

float box_imp_t::object_primitive_area(std::int32_t face) const
{
    if (!is_face(face))
        return 0.0f;
    const int a = face / 2;
    return lane(size_, u_axis(a)) * lane(size_, v_axis(a));
}

void box_imp_t::fill_face(surface_hit_t& hit, int face, const vector4_t& P, float epsilon_scale) const
{
    const int a = face / 2;
    hit.P = P;
    // The sign follows the face's parity and not the ray, so a hit from inside gets the outward
    // normal too.
    hit.Ng = unit(a, face % 2 ? 1.0f : -1.0f);
    hit.dPdu = unit(u_axis(a), lane(inv_size_, u_axis(a)));
    hit.dPdv = unit(v_axis(a), lane(inv_size_, v_axis(a)));
    complete_shape_hit(hit, epsilon_scale);
}

void box_imp_t::fill_hit(const ray_t& object_ray, surface_hit_t& hit) const
{
    const vector4_t P = object_ray.origin + object_ray.direction * hit.t;
    int face = hit.primitive_id;
    if (!is_face(face)) {
        // the axis on which P lies farthest out, relative to the box
        int a = 0;
        // Dividing by the size matters for uneven boxes: on 2 x 4 x 6, P = (1, 0, 2) lies on an x
        // face because 1/2 exceeds 2/6, although z is larger.
        for (int i = 1; i < 3; ++i)
            if (std::fabs(lane(P, i) * lane(inv_size_, i)) > std::fabs(lane(P, a) * lane(inv_size_, a)))
                a = i;
        face = 2 * a + (lane(P, a) > 0.0f ? 1 : 0);
    }
    fill_face(hit, face, P, max_number(max_abs3(P), std::fabs(hit.t)));
    hit.tex_u = hit.u;
    hit.tex_v = hit.v;
}

bool box_imp_t::near_edge(const ray_t&, const surface_hit_t& hit, float width) const
{
    // The width is a share of the face, not a length: 0.1 on face 5 of a 2 x 4 x 6 box is 0.2
    // along x but 0.4 along y.
    return hit.u < width || hit.u > 1.0f - width || hit.v < width || hit.v > 1.0f - width;
}

bounding_box_t box_imp_t::bounds() const
{
    bounding_box_t box;
    box.minimum = size_ * -0.501f;
    box.maximum = size_ * 0.501f;
    return box;
}

float box_imp_t::area() const
{
    const float width = size_.x, height = size_.y, depth = size_.z;
    return ((height + depth) * width + height * depth) * 2.0f;
}

void box_imp_t::sample(surface_hit_t& hit, float s0, float s1, std::int32_t face, float& density) const
{
    if (!is_face(face)) {
        reset_hit(hit);
        density = 0.0f;
        return;
    }
    const int a = face / 2, a1 = u_axis(a), a2 = v_axis(a);
    vector4_t P{0.0f, 0.0f, 0.0f, 0.0f};
    // The coordinate on the face's own axis is fixed at half the size; the two draws place the
    // other two, so s0 = 0.25 on a width of 2 gives x = -0.5.
    lane(P, a) = (face % 2 ? 0.5f : -0.5f) * lane(size_, a);
    lane(P, a1) = (s0 - 0.5f) * lane(size_, a1);
    lane(P, a2) = (s1 - 0.5f) * lane(size_, a2);
    start_shape_sample(hit, face, s0, s1);
    // A drawn point has no ray behind it, so only its coordinates set the epsilon scale, where
    // fill_hit also counts the distance.
    fill_face(hit, face, P, max_abs3(P));
    density = lane(inv_size_, a1) * lane(inv_size_, a2);
}

float box_imp_t::pdf(const surface_hit_t& hit) const
{
    if (!is_face(hit.primitive_id))
        return 0.0f;
    const int a = hit.primitive_id / 2;
    // The same product in the same order as in sample, so both return exactly the same density for
    // a face.
    return lane(inv_size_, u_axis(a)) * lane(inv_size_, v_axis(a));
}

QUORVEL_NODE_CLASS(node_class_of<box_t>());

} // namespace quorvel
