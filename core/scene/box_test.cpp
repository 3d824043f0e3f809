// Box: faces, normals and face coordinates of a table of rays (entering, leaving, parallel, edges,
// intervals), the frame of each face, sampling by face and its densities, faces that do not exist, and
// a chi-square check of the whole surface drawn face by face as the emitting instance draws it.
#include <cmath>

#include <gtest/gtest.h>

#include "core/scene/box.h"
#include "core/scene/shape_testing.h"

namespace quorvel {
namespace {

using namespace shape_testing;
using iface::iptr;

using size_t3 = std::array<float, 3>;

iptr<api::i_node1_t> make_box(const size_t3& size)
{
    return make_shape(api::clsids::Box, {size[0], size[1], size[2]});
}

constexpr size_t3 unit{1, 1, 1};

using BoxShape = ShapeTest;

// One ray and what it should meet. A row that expects a miss leaves the last four fields at zero,
// and the test does not read them.
struct ray_case_t {
    const char* name;
    size_t3 size;
    vector4_t origin, direction;
    float t_near, t_far;
    bool hit;
    float t = 0;
    int face = 0;
    float u = 0, v = 0;
};

// Expected values follow from the slabs. In the oblique row the plane z = 0.5 is reached at t =
// 2.5 - 0.5 = 2, where x = -0.25 + 2 * 0.125 = 0 and y = 2 * 0.0625 = 0.125, hence u = 0.5 and v =
// 0.625. In the edge row x and y both enter at 4.5 and the tie keeps x, so the face is 0 and u,
// taken from y = -0.5, is 0.
const ray_case_t ray_cases[] = {
    {"from -z along +z", unit, {0, 0, -5, 0}, {0, 0, 1, 0}, 0, INFINITY, true, 4.5f, 4, 0.5f, 0.5f},
    {"from the centre along +x: the inside of +x", unit, {0, 0, 0, 0}, {1, 0, 0, 0}, 0, INFINITY, true, 0.5f, 1, 0.5f,
     0.5f},
    {"from the centre along -z: the inside of -z", unit, {0, 0, 0, 0}, {0, 0, -1, 0}, 0, INFINITY, true, 0.5f, 4,
     0.5f, 0.5f},
    {"interval wholly inside the box", unit, {0, 0, 0, 0}, {1, 0, 0, 0}, 0, 0.1f, false},
    {"along +x outside the y slab", unit, {-5, 0.7f, 0, 0}, {1, 0, 0, 0}, 0, INFINITY, false},
    {"along +x inside the slab", unit, {-5, 0.4f, 0, 0}, {1, 0, 0, 0}, 0, INFINITY, true, 4.5f, 0, 0.9f, 0.5f},
    {"from -y: u from z, v from x", unit, {0.2f, -5, 0.1f, 0}, {0, 1, 0, 0}, 0, INFINITY, true, 4.5f, 2, 0.6f, 0.7f},
    {"from +y along -y", unit, {0, 5, 0, 0}, {0, -1, 0, 0}, 0, INFINITY, true, 4.5f, 3, 0.5f, 0.5f},
    {"through an edge: the lower axis", unit, {-5, -5, 0, 0}, {1, 1, 0, 0}, 0, INFINITY, true, 4.5f, 0, 0, 0.5f},
    {"oblique through +z", unit, {-0.25f, 0, 2.5f, 0}, {0.125f, 0.0625f, -1, 0}, 0, INFINITY, true, 2, 5, 0.5f, 0.625f},
    {"2 x 4 x 6 from +z", {2, 4, 6}, {0.5f, 1, 10, 0}, {0, 0, -1, 0}, 0, INFINITY, true, 7, 5, 0.75f, 0.75f},
    {"t_near past the exit", unit, {-5, 0, 0, 0}, {1, 0, 0, 0}, 6, INFINITY, false},
    {"t_far short of the entry", unit, {-5, 0, 0, 0}, {1, 0, 0, 0}, 0, 4, false},
    {"t_near inside: the exit face", unit, {-5, 0, 0, 0}, {1, 0, 0, 0}, 5, INFINITY, true, 5.5f, 1, 0.5f, 0.5f},
    {"direction below 1e-9 counts as parallel", unit, {-5, 0.7f, 0, 0}, {1, 1e-10f, 0, 0}, 0, INFINITY, false},
    {"zero width is 1e-5 wide", {0, 1, 1}, {-5, 0, 0, 0}, {1, 0, 0, 0}, 0, INFINITY, true, 5 - 0.5e-5f, 0, 0.5f, 0.5f},
    {"negative width is 1e-5 wide", {-3, 1, 1}, {5, 0, 0, 0}, {-1, 0, 0, 0}, 0, INFINITY, true, 5 - 0.5e-5f, 1, 0.5f,
     0.5f},
};

// Indexed by face number: even faces point down their axis, odd faces up.
const xyz_t face_normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

TEST_F(BoxShape, FacesNormalsAndFaceCoordinates)
{
    for (const ray_case_t& c : ray_cases) {
        SCOPED_TRACE(c.name);
        auto node = make_box(c.size);
        const ray_t ray = make_ray(c.origin, c.direction, c.t_near, c.t_far);
        const traced_t traced = trace<box_imp_t>(node, ray);
        ASSERT_EQ(traced.hit, c.hit);
        // The occlusion query has to agree with the full trace on every row, misses included.
        EXPECT_EQ(occluded<box_imp_t>(node, ray), c.hit);
        if (!c.hit)
            continue;
        const surface_hit_t& hit = traced.surface;
        EXPECT_EQ(hit.primitive_id, c.face);
        EXPECT_TRUE(near_value(hit.t, c.t, 1e-6f));
        EXPECT_TRUE(near_value(hit.u, c.u));
        EXPECT_TRUE(near_value(hit.v, c.v));
        // the outward normal, also from inside
        EXPECT_TRUE(near_xyz(hit.Ng, face_normals[c.face], 0));
        EXPECT_EQ(hit.tex_u, hit.u);
        EXPECT_EQ(hit.tex_v, hit.v);
        // Built from the expected distance and not from hit.t, so a wrong distance cannot hide a
        // wrong point.
        const vector4_t P = c.origin + c.direction * c.t;
        EXPECT_TRUE(near_xyz(hit.P, {P.x, P.y, P.z}));
        // Exact equality is possible because fill_hit takes the same maximum of the same two
        // values.
        EXPECT_EQ(hit.epsilon_scale, std::fmax(max_abs3(hit.P), std::fabs(hit.t)));
        EXPECT_TRUE(consistent_frame(hit));
    }
}

TEST_F(BoxShape, EachFaceHasItsFrameAndDensity)
{
    // Three different sizes, so that a mix-up of two axes changes the expected numbers.
    auto node = make_box({2, 4, 6});
    // S is the normalised cross product of dPdv and the normal, so it flips between the two faces
    // of an axis while T stays the same. The density is one over the product of the two sides that
    // span the face: 1 / (4 * 6) for faces 0 and 1.
    const struct {
        xyz_t S, T, dPdu, dPdv;
        float density;
    } faces[6] = {
        {{0, -1, 0}, {0, 0, 1}, {0, 0.25f, 0}, {0, 0, 1.0f / 6}, 1.0f / 24},
        {{0, 1, 0}, {0, 0, 1}, {0, 0.25f, 0}, {0, 0, 1.0f / 6}, 1.0f / 24},
        {{0, 0, -1}, {1, 0, 0}, {0, 0, 1.0f / 6}, {0.5f, 0, 0}, 1.0f / 12},
        {{0, 0, 1}, {1, 0, 0}, {0, 0, 1.0f / 6}, {0.5f, 0, 0}, 1.0f / 12},
        {{-1, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0, 0.25f, 0}, 1.0f / 8},
        {{1, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0, 0.25f, 0}, 1.0f / 8},
    };
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        surface_hit_t hit;
        // A density is never negative, so a call that leaves this untouched fails the comparison
        // below.
        float density = -1;
        samplable_of(node)->sample(hit, 0.5f, 0.5f, f, density);
        EXPECT_TRUE(near_xyz(hit.Ng, face_normals[f], 0));
        EXPECT_TRUE(near_xyz(hit.S, faces[f].S));
        EXPECT_TRUE(near_xyz(hit.T, faces[f].T));
        EXPECT_TRUE(near_xyz(hit.dPdu, faces[f].dPdu));
        EXPECT_TRUE(near_xyz(hit.dPdv, faces[f].dPdv));
        EXPECT_TRUE(near_value(density, faces[f].density));
        EXPECT_EQ(samplable_of(node)->pdf(hit), density);
        // Ties the area to the density: under the identity transform the two are reciprocals, for
        // example 8 and 1/8 on faces 4 and 5.
        EXPECT_TRUE(near_value(geometry_of(node)->primitive_area(f, identity_affine_matrix), 1 / faces[f].density));
    }
}

TEST_F(BoxShape, SamplesLieOnTheirFaceAtTheirFaceCoordinates)
{
    // The third row shows the cyclic order: on face 3, s0 = 0 puts z at -3 and s1 = 1 puts x at 1,
    // while y is fixed at 2. That point is a corner of the box.
    const struct {
        const char* name;
        size_t3 size;
        int face;
        float s0, s1;
        xyz_t P;
    } cases[] = {
        {"face 5 of 2 x 4 x 6", {2, 4, 6}, 5, 0.25f, 0.75f, {-0.5f, 1, 3}},
        {"face 0 of 2 x 4 x 6", {2, 4, 6}, 0, 0.5f, 0.5f, {-1, 0, 0}},
        {"face 3: u along z, v along x", {2, 4, 6}, 3, 0, 1, {1, 2, -3}},
        {"face 2 of a unit box", unit, 2, 0.9f, 0.1f, {-0.4f, -0.5f, 0.4f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = make_box(c.size);
        surface_hit_t sample;
        float density = 0;
        samplable_of(node)->sample(sample, c.s0, c.s1, c.face, density);
        EXPECT_TRUE(near_xyz(sample.P, c.P));
        EXPECT_EQ(sample.instance_id, 0);
        EXPECT_EQ(sample.primitive_id, c.face);
        // The draws are the face coordinates themselves, so they are compared without a tolerance.
        EXPECT_EQ(sample.u, c.s0);
        EXPECT_EQ(sample.v, c.s1);
        EXPECT_EQ(sample.tex_u, c.s0);
        EXPECT_EQ(sample.tex_v, c.s1);
        EXPECT_EQ(sample.epsilon_scale, max_abs3(sample.P));
        EXPECT_TRUE(consistent_frame(sample));

        // a ray that comes back to the drawn point along its normal meets that face at the same coordinates
        const vector4_t from = sample.P + sample.Ng * 3.0f;
        const traced_t traced = trace<box_imp_t>(node, make_ray(from, -sample.Ng));
        ASSERT_TRUE(traced.hit);
        EXPECT_EQ(traced.surface.primitive_id, c.face);
        EXPECT_TRUE(near_value(traced.surface.u, c.s0));
        EXPECT_TRUE(near_value(traced.surface.v, c.s1));
    }
}

TEST_F(BoxShape, IndicesThatAreNoFace)
{
    auto node = make_box({2, 4, 6});
    auto samplable = samplable_of(node);
    auto geometry = geometry_of(node);
    // The first index below the range, the first above it, and one far outside.
    for (std::int32_t face : {-1, 6, 1000}) {
        SCOPED_TRACE(face);
        surface_hit_t hit;
        // A valid face to begin with, because a new hit already holds -1 and could not show that
        // sample resets it.
        hit.primitive_id = 3;
        float density = -1;
        samplable->sample(hit, 0.5f, 0.5f, face, density);
        EXPECT_EQ(density, 0.0f);
        EXPECT_EQ(hit.primitive_id, -1);
        EXPECT_EQ(hit.shading, nullptr);
        // The reset has overwritten the index, so it is put back before pdf reads it.
        hit.primitive_id = face;
        EXPECT_EQ(samplable->pdf(hit), 0.0f);
        EXPECT_EQ(geometry->primitive_area(face, identity_affine_matrix), 0.0f);
    }
    // a hit that names no face is completed on the face its point lies on
    const ray_t ray = make_ray({0.3f, 5, 0, 0}, {0, -1, 0, 0});
    for (std::int32_t face : {-1, 9}) {
        surface_hit_t hit;
        hit.primitive_id = face;
        hit.t = 3;
        geometry->fill_hit(ray, hit);
        EXPECT_TRUE(near_xyz(hit.Ng, face_normals[3], 0));
        // The face that was found serves only the frame; the index in the hit stays as the caller
        // left it.
        EXPECT_EQ(hit.primitive_id, face);
        EXPECT_TRUE(consistent_frame(hit));
    }
}

TEST_F(BoxShape, BoundsAreaAndClampedSizes)
{
    // The bounds reach 0.501 of each size from the centre, so a width of 2 gives 1.002. In the
    // last row 0 and -3 both become 1e-5, and the area is 2 * ((1e-5 + 1) * 1e-5 + 1e-5) =
    // 4.00002e-5.
    const struct {
        const char* name;
        size_t3 size;
        xyz_t upper;
        float area;
    } cases[] = {
        {"unit", unit, {0.501f, 0.501f, 0.501f}, 6},
        {"2 x 4 x 6", {2, 4, 6}, {1.002f, 2.004f, 3.006f}, 88},
        {"zero and negative sizes", {0, -3, 1}, {0.501e-5f, 0.501e-5f, 0.501f}, 4.00002e-5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto geometry = geometry_of(make_box(c.size));
        const bounding_box_t box = geometry->bounds();
        EXPECT_TRUE(near_xyz(box.maximum, c.upper, 1e-6f));
        EXPECT_TRUE(near_xyz(box.minimum, {-c.upper[0], -c.upper[1], -c.upper[2]}, 1e-6f));
        // The tolerance scales with the area, since a fixed one of 1e-5 would be a quarter of the
        // smallest expected value.
        EXPECT_NEAR(geometry->area(), c.area, 1e-5 * c.area);
    }
}

TEST_F(BoxShape, NearEdgeReadsTheFaceCoordinates)
{
    auto geometry = geometry_of(make_box(unit));
    // With a width of 0.1 the inner region runs from 0.1 to 0.9 in both coordinates, so the last
    // row lies just inside it at two opposite ends.
    const struct {
        float u, v;
        bool near;
    } cases[] = {{0.05f, 0.5f, true}, {0.5f, 0.5f, false}, {0.95f, 0.5f, true}, {0.5f, 0.05f, true},
                 {0.5f, 0.96f, true}, {0.11f, 0.89f, false}};
    const ray_t ray = make_ray({0, 0, -5, 0}, {0, 0, 1, 0});
    for (const auto& c : cases) {
        surface_hit_t hit;
        hit.u = c.u;
        hit.v = c.v;
        EXPECT_EQ(geometry->near_edge(ray, hit, 0.1f), c.near) << c.u << ", " << c.v;
    }
}

TEST_F(BoxShape, SurfaceDrawnFaceByFaceIsUniform)
{
    // The three pairs of faces have areas 6, 3 and 2, together 22, so choosing faces with equal
    // probability would not pass as uniform.
    const size_t3 size{1, 2, 3};
    auto node = make_box(size);
    auto geometry = geometry_of(node);
    auto samplable = samplable_of(node);
    const float total = geometry->area();
    constexpr int bins = 4;

    surface_cells_t cells;
    // The order of these entries must match the index that cell_of returns: face first, then the u
    // cell, then the v cell.
    for (int f = 0; f < 6; ++f)
        for (int cell = 0; cell < bins * bins; ++cell)
            cells.areas.push_back(geometry->primitive_area(f, identity_affine_matrix) / (bins * bins));
    // the face is the axis on which P lies on the box's side; the cell comes from the other two coordinates
    cells.cell_of = [&](const surface_hit_t& hit) {
        for (int a = 0; a < 3; ++a) {
            const float half = 0.5f * size[a];
            const float p = lane(hit.P, a);
            // A point close to an edge can satisfy this for two axes; the lower axis then claims
            // it.
            if (std::fabs(std::fabs(p) - half) > 1e-6f)
                continue;
            const int face = 2 * a + (p > 0 ? 1 : 0);
            const int a1 = (a + 1) % 3, a2 = (a + 2) % 3;
            const int i = bin_of(lane(hit.P, a1), -0.5 * size[a1], 0.5 * size[a1], bins);
            const int j = bin_of(lane(hit.P, a2), -0.5 * size[a2], 0.5 * size[a2], bins);
            // For example face 5 with i = 2 and j = 1 gives (5 * 4 + 2) * 4 + 1 = 89 of 96 cells.
            return i < 0 || j < 0 ? -1 : (face * bins + i) * bins + j;
        }
        return -1;
    };
    // as an emitting instance draws: a face in proportion to its area, then a point on it
    const auto draw = [&](float s0, float s1, surface_hit_t& hit) {
        float start = 0;
        int face = 0;
        float face_share = 0;
        for (; face < 6; ++face) {
            face_share = geometry->primitive_area(face, identity_affine_matrix) / total;
            // The last face takes whatever is left, so rounding in the summed shares cannot carry
            // the loop past face 5 when s0 is close to 1.
            if (s0 < start + face_share || face == 5)
                break;
            start += face_share;
        }
        // Stretches the part of s0 inside the chosen share back to 0..1, so one number picks both
        // the face and u. With s0 = 0.5 the first share ends at 6/22, face 1 is chosen, and the
        // reused value is (0.5 - 0.2727) / 0.2727, about 0.833. The cap is the largest float below
        // 1.
        const float reused = std::min((s0 - start) / face_share, 0.99999994f);
        float density = 0;
        samplable->sample(hit, reused, s1, face, density);
        // The density over the whole surface: a face's share times one over its area is 1 / total,
        // here 1/22 on every face.
        return static_cast<double>(face_share) * density;
    };
    const auto result = chi2_surface(cells, draw, 100000, 5);
    // A uniform sampler would fall below this p-value about once in a thousand independent runs.
    EXPECT_GT(result.p_value, 1e-3) << "statistic " << result.statistic;
}

} // namespace
} // namespace quorvel
