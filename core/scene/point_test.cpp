// Point: never hit nor occluding, always sampled at its origin, boxes at the matrix's translation.
#include <gtest/gtest.h>

#include "core/scene/point.h"
#include "core/scene/shape_testing.h"

namespace quorvel {
namespace {

using namespace shape_testing;

using PointShape = ShapeTest;

// Both queries are asked because find_hit answers false whatever the ray: a point must neither
// show up as a closest hit nor block light.
TEST_F(PointShape, NoRayHitsIt)
{
    auto node = make_shape(api::clsids::Point);
    const struct {
        const char* name;
        vector4_t origin, direction;
    } rays[] = {
        {"aimed at the point", {0, 0, -5, 0}, {0, 0, 1, 0}},
        {"starting at the point", {0, 0, 0, 0}, {0, 1, 0, 0}},
        {"passing beside it", {0.1f, 0, -5, 0}, {0, 0, 1, 0}},
    };
    for (const auto& r : rays) {
        SCOPED_TRACE(r.name);
        const ray_t ray = make_ray(r.origin, r.direction);
        EXPECT_FALSE(trace<point_imp_t>(node, ray).hit);
        EXPECT_FALSE(occluded<point_imp_t>(node, ray));
    }
}

TEST_F(PointShape, GeometryWithoutArea)
{
    auto node = make_shape(api::clsids::Point);
    auto geometry = geometry_of(node);
    EXPECT_TRUE(geometry->is_point());
    EXPECT_EQ(geometry->area(), 0.0f);
    // Scale 2, then a move by (1, 2, 3): both box corners are the origin, so the scale has nothing
    // to stretch and each lands exactly on (1, 2, 3), hence the zero tolerance.
    const affine_matrix_t moved{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
    EXPECT_EQ(geometry->primitive_area(0, moved), 0.0f);
    const bounding_box_t box = geometry->primitive_bounds(0, moved);
    EXPECT_TRUE(near_xyz(box.minimum, {1, 2, 3}, 0));
    EXPECT_TRUE(near_xyz(box.maximum, {1, 2, 3}, 0));

    // fill_hit and near_edge have nothing to do
    surface_hit_t hit;
    // Marker values: the empty fill_hit must leave face_group at 7 and must not set shading.
    hit.t = 2;
    hit.face_group = 7;
    geometry->fill_hit(make_ray({0, 0, -2, 0}, {0, 0, 1, 0}), hit);
    EXPECT_EQ(hit.face_group, 7);
    EXPECT_EQ(hit.shading, nullptr);
    // Even a width of a million finds no edge.
    EXPECT_FALSE(geometry->near_edge(make_ray({0, 0, -2, 0}, {0, 0, 1, 0}), hit, 1e6f));
}

TEST_F(PointShape, EverySampleIsTheOrigin)
{
    auto samplable = samplable_of(make_shape(api::clsids::Point));
    const float pairs[][2] = {{0, 0}, {0.3f, 0.9f}, {0.99f, 0.01f}};
    for (const auto& s : pairs) {
        surface_hit_t hit;
        // Another marker; sampling must not write t, so 42 is expected back below.
        hit.t = 42;
        float density = 0;
        // Primitive 4 is beyond the single primitive; sample ignores the argument and reports
        // primitive 0.
        samplable->sample(hit, s[0], s[1], 4, density);
        EXPECT_TRUE(near_xyz(hit.P, {0, 0, 0}, 0));
        EXPECT_EQ(density, 1.0f);
        // the density of a point is no density over an area
        EXPECT_EQ(samplable->pdf(hit), 0.0f);
        // The frame is right-handed: dPdu × dPdv = (0, 0, 1) × (1, 0, 0) = (0, 1, 0), which is Ng.
        EXPECT_TRUE(near_xyz(hit.Ng, {0, 1, 0}, 0));
        EXPECT_TRUE(near_xyz(hit.dPdu, {0, 0, 1}, 0));
        EXPECT_TRUE(near_xyz(hit.dPdv, {1, 0, 0}, 0));
        EXPECT_TRUE(near_xyz(hit.S, {0, 0, 1}, 1e-6f));
        EXPECT_TRUE(near_xyz(hit.T, {1, 0, 0}, 1e-6f));
        EXPECT_EQ(hit.instance_id, 0);
        EXPECT_EQ(hit.primitive_id, 0);
        EXPECT_EQ(hit.u, s[0]);
        EXPECT_EQ(hit.v, s[1]);
        EXPECT_EQ(hit.tex_u, s[0]);
        EXPECT_EQ(hit.tex_v, s[1]);
        // The largest coordinate of P, here 0; the 42 in t does not enter, though fill_hit's rule
        // for other shapes counts |t|.
        EXPECT_EQ(hit.epsilon_scale, 0.0f);
        EXPECT_EQ(hit.t, 42.0f);
        EXPECT_TRUE(consistent_frame(hit));
    }
}

} // namespace
} // namespace quorvel
