// Hits: reset records, the default shading record, frames and the move of a geometry hit into world space;
// boxes and bounding spheres.
#include "core/scene/hit.h"

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "core/framework/bounds.h"
#include "core/values/transform.h"

namespace quorvel {
namespace {

// Compares x, y and z and leaves w out, so points and directions can share it. A tolerance of 0
// asks for exact equality; `what` names the vector in a failure message.
void expect_vector_near(const vector4_t& actual, const vector4_t& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(shading_record, default_record_has_one_all_null_face_group)
{
    const shading_record_t& record = default_shading_record();
    // Two calls must give the same object, since other tests here recognise the default record by
    // its address.
    EXPECT_EQ(&record, &default_shading_record());
    EXPECT_EQ(record.owner, nullptr);
    EXPECT_EQ(record.emitter, nullptr);
    EXPECT_EQ(record.flags, 0u);
    // ASSERT rather than EXPECT: with an empty list the test has to stop before element 0 is read.
    ASSERT_EQ(record.face_groups.size(), 1u);
    const face_group_t& group = record.face_groups[0];
    EXPECT_EQ(group.material_flags, 0);
    EXPECT_EQ(group.material, nullptr);
    EXPECT_EQ(group.scattering, nullptr);
    EXPECT_EQ(group.displacement, nullptr);
    EXPECT_EQ(group.area_emission, nullptr);
    EXPECT_EQ(group.directional_emission, nullptr);
    EXPECT_EQ(group.medium, nullptr);
}

// Gives the listed fields values that differ from their reset values, so a reset that skips a
// field, or clears one too many, shows up in the comparisons.
surface_hit_t filled_hit()
{
    surface_hit_t hit;
    hit.instance_id = 3;
    hit.primitive_id = 9;
    hit.u = 0.25f;
    hit.v = 0.5f;
    hit.t = 2.0f;
    hit.epsilon_scale = 4.0f;
    hit.face_group = 1;
    hit.tex_u = 0.75f;
    hit.shading = &default_shading_record();
    // Any non-null address will do as a marker: the tests compare this pointer with null and do
    // not follow it.
    hit.instance = reinterpret_cast<i_instance_t*>(&hit);
    return hit;
}

TEST(surface_hit, reset_hit_gives_the_reset_record_of_intersect)
{
    surface_hit_t hit = filled_hit();
    reset_hit(hit);
    EXPECT_EQ(hit.instance_id, -1);
    EXPECT_EQ(hit.primitive_id, -1);
    EXPECT_EQ(hit.u, 0.0f);
    EXPECT_EQ(hit.v, 0.0f);
    EXPECT_EQ(hit.t, INFINITY);
    EXPECT_EQ(hit.epsilon_scale, 0.0f);
    EXPECT_EQ(hit.face_group, -1);
    EXPECT_EQ(hit.shading, nullptr);
    EXPECT_EQ(hit.instance, nullptr);

    // a new record is a reset one
    surface_hit_t fresh;
    EXPECT_EQ(fresh.instance_id, -1);
    EXPECT_EQ(fresh.primitive_id, -1);
    EXPECT_EQ(fresh.t, INFINITY);
    EXPECT_EQ(fresh.face_group, -1);
    EXPECT_EQ(fresh.shading, nullptr);
}

TEST(surface_hit, reset_hit_ids_touches_only_ids_parameters_and_distance)
{
    surface_hit_t hit = filled_hit();
    // The ids, u, v and t go back to their reset values, while the last five checks expect what
    // filled_hit() wrote, such as epsilon_scale 4 and face group 1.
    reset_hit_ids(hit);
    EXPECT_EQ(hit.instance_id, -1);
    EXPECT_EQ(hit.primitive_id, -1);
    EXPECT_EQ(hit.u, 0.0f);
    EXPECT_EQ(hit.v, 0.0f);
    EXPECT_EQ(hit.t, INFINITY);
    EXPECT_EQ(hit.epsilon_scale, 4.0f);
    EXPECT_EQ(hit.face_group, 1);
    EXPECT_EQ(hit.tex_u, 0.75f);
    EXPECT_EQ(hit.shading, &default_shading_record());
    EXPECT_NE(hit.instance, nullptr);
}

TEST(surface_hit, frame_from_a_normal_is_orthonormal_and_right_handed)
{
    // Both directions of each axis, where a cross product with that axis vanishes, and two oblique
    // normals with mixed signs. All have unit length, which the checks below rely on.
    const vector4_t normals[] = {
        {1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0},
        {0, 0, -1, 0}, normalize({1, 1, 1, 0}), normalize({-0.2f, 0.9f, -0.4f, 0}),
    };
    for (const vector4_t& N : normals) {
        surface_hit_t hit;
        // With both normals equal to N, the checks can use N for the geometric and the shading
        // side alike.
        hit.Ng = hit.Ns = N;
        set_frame_from_normal(hit, N);
        // These are squared lengths, so a tolerance of 1e-5 allows an error of about 5e-6 in the
        // length itself.
        EXPECT_NEAR(length_squared3(hit.dPdu), 1.0f, 1e-5f);
        EXPECT_NEAR(length_squared3(hit.dPdv), 1.0f, 1e-5f);
        EXPECT_NEAR(dot3(hit.dPdu, N), 0.0f, 1e-6f);
        EXPECT_NEAR(dot3(hit.dPdv, N), 0.0f, 1e-6f);
        EXPECT_NEAR(dot3(hit.dPdu, hit.dPdv), 0.0f, 1e-6f);
        // The sign decides the handedness: a left-handed frame would give -N. For N = x, (0, 0,
        // -1) x (0, 1, 0) = (1, 0, 0).
        expect_vector_near(cross(hit.dPdu, hit.dPdv), N, 1e-5f, "dPdu x dPdv = N");
        // S and T follow from dPdv and Ns
        expect_vector_near(hit.S, normalize(cross(hit.dPdv, N)), 1e-6f, "S");
        // For N = x, S is (0, 1, 0) x (1, 0, 0) = (0, 0, -1) and T is N x S = (0, 1, 0), so S and
        // T coincide with dPdu and dPdv there.
        expect_vector_near(hit.T, cross(N, hit.S), 1e-6f, "T");
        EXPECT_NEAR(length_squared3(hit.S), 1.0f, 1e-5f);
    }
}

TEST(surface_hit, frame_from_a_normal_prefers_the_longer_cross_product)
{
    // N = x: cross(x, N) vanishes, so dPdu comes from cross(y, N) = (0, 0, -1)
    surface_hit_t hit;
    hit.Ns = {1, 0, 0, 0};
    set_frame_from_normal(hit, hit.Ns);
    expect_vector_near(hit.dPdu, {0, 0, -1, 0}, 1e-6f, "dPdu");
    // This is N x dPdu = (1, 0, 0) x (0, 0, -1), which completes the right-handed frame.
    expect_vector_near(hit.dPdv, {0, 1, 0, 0}, 1e-6f, "dPdv");
}

TEST(surface_hit, hit_to_world_moves_every_field_and_scales_the_epsilon)
{
    // object to world: uniform scale 2 and a quarter turn about z (x to y), then translate by (10, 0, 0)
    transform_data_t record{};
    // Each braced group is the image of one axis and the last is the origin: x goes to (0, 2, 0),
    // y to (-2, 0, 0).
    record.matrix = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {10, 0, 0, 1}};
    // Takes the expected world point back: (6, 2, -6) gives (1, -3, -3) + (0, 5, 0) = (1, 2, -3).
    record.inverse_matrix = {{0, -0.5f, 0, 0}, {0.5f, 0, 0, 0}, {0, 0, 0.5f, 0}, {0, 5, 0, 1}};
    // The inverse transpose of the 3x3 part. It shrinks normals to half length here, so Ng arrives
    // as (0, 0.5, 0) and shows whether it is normalised again.
    record.normal_matrix = {{0, 0.5f, 0, 0}, {-0.5f, 0, 0, 0}, {0, 0, 0.5f, 0}};

    surface_hit_t hit;
    // w is 0, yet P must move as a point: (-4, 2, -6) from the axes plus the translation (10, 0,
    // 0) gives (6, 2, -6).
    hit.P = {1, 2, -3, 0};
    hit.Ng = {1, 0, 0, 0};
    hit.Ns = normalize({1, 0, 1, 0});
    hit.dPdu = {0, 0, 1, 0};
    hit.dPdv = {0, 1, 0, 0};
    hit.t = 3.0f;
    // The largest magnitude is 3, from z = -3; times the scale of 2 it becomes the 6 expected
    // below.
    hit.epsilon_scale = max_abs3(hit.P);
    hit_to_world(hit, record);

    expect_vector_near(hit.P, {6, 2, -6, 0}, 1e-6f, "P");
    expect_vector_near(hit.Ng, {0, 1, 0, 0}, 1e-6f, "Ng renormalised");
    expect_vector_near(hit.Ns, normalize({0, 1, 1, 0}), 1e-6f, "Ns renormalised");
    // The tangents keep the factor 2 because they are derivatives of the position, not directions.
    expect_vector_near(hit.dPdu, {0, 0, 2, 0}, 1e-6f, "dPdu not renormalised");
    expect_vector_near(hit.dPdv, {-2, 0, 0, 0}, 1e-6f, "dPdv not renormalised");
    // Computed from the moved dPdv and Ns: (-2, 0, 0) x (0, 1, 1) points along (0, 1, -1), which
    // is then normalised.
    expect_vector_near(hit.S, normalize(cross(hit.dPdv, hit.Ns)), 1e-6f, "S");
    expect_vector_near(hit.T, cross(hit.Ns, hit.S), 1e-6f, "T");
    // at least the largest object-space coordinate times the instance's scale
    EXPECT_FLOAT_EQ(hit.epsilon_scale, 6.0f);
    EXPECT_EQ(hit.t, 3.0f);
}

TEST(surface_hit, spawned_rays_start_past_the_offset_that_the_hit_scales)
{
    surface_hit_t hit;
    hit.P = {100, -2, 3, 0};
    hit.epsilon_scale = 100.0f;
    const ray_t ray = spawn_ray(hit, {0, 0, -1, 0}, 1e-4f);
    // Zero tolerance: the offset goes into t_near, and the origin itself stays on the hit point.
    expect_vector_near(ray.origin, hit.P, 0.0f, "origin");
    // 1e-4 times the hit's epsilon_scale of 100.
    EXPECT_FLOAT_EQ(ray.t_near, 0.01f);
    EXPECT_EQ(ray.t_far, INFINITY);
    EXPECT_EQ(ray.reserved, 0);
    EXPECT_EQ(spawn_ray(hit, {1, 0, 0, 0}, 1e-4f, 5.0f).t_far, 5.0f);
}

struct sphere_case_t {
    const char* name;
    bounding_box_t box;
    vector4_t centre;
    float radius;
};

TEST(bounds, sphere_around_a_box)
{
    // Extending an empty box by one point makes that point both corners, which gives a sphere of
    // radius 0 that still has a centre.
    bounding_box_t one_point;
    one_point.extend(vector4_t{1, 2, 3, 0});
    bounding_box_t two_points = one_point;
    // The box now runs from (-1, 2, 3) to (1, 2, 5): centre (0, 2, 4), half diagonal (1, 0, 1),
    // radius sqrt(2).
    two_points.extend(vector4_t{-1, 2, 5, 0});
    // A box inverted on a single axis, here z from 1 to 0, counts as empty and gives the zero
    // sphere. The cube has half sides of 1, hence radius sqrt(3).
    const sphere_case_t cases[] = {
        {"empty", bounding_box_t{}, {0, 0, 0, 0}, 0.0f},
        {"inverted on one axis only", {{0, 0, 1, 0}, {1, 1, 0, 0}}, {0, 0, 0, 0}, 0.0f},
        {"unit cube about the origin", {{-1, -1, -1, 0}, {1, 1, 1, 0}}, {0, 0, 0, 0}, std::sqrt(3.0f)},
        {"one point", one_point, {1, 2, 3, 0}, 0.0f},
        {"two points", two_points, {0, 2, 4, 0}, std::sqrt(2.0f)},
    };
    for (const auto& c : cases) {
        const bounding_sphere_t sphere = sphere_around(c.box);
        expect_vector_near(sphere.centre, c.centre, 1e-6f, c.name);
        EXPECT_NEAR(sphere.radius, c.radius, 1e-6f) << c.name;
    }
}

TEST(bounds, empty_boxes_and_unions)
{
    bounding_box_t box;
    EXPECT_TRUE(box.empty());
    // Starting from +infinity and -infinity lets the first extend() replace both corners without a
    // special case.
    EXPECT_EQ(box.minimum.x, INFINITY);
    EXPECT_EQ(box.maximum.z, -INFINITY);

    bounding_box_t other;
    // A box around a single point has no volume but is not empty.
    other.extend(vector4_t{0, 0, 0, 0});
    box.extend(other);
    box.extend(bounding_box_t{}); // an empty box adds nothing
    EXPECT_FALSE(box.empty());
    expect_vector_near(box.minimum, {0, 0, 0, 0}, 0.0f, "minimum");
    expect_vector_near(box.maximum, {0, 0, 0, 0}, 0.0f, "maximum");
}

} // namespace
} // namespace quorvel
