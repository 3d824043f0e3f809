// PlaneSurface: hits from both sides, borders and intervals (a table of rays), texture coordinates of hits
// against those of samples, clamped sizes, edges, and a chi-square check of its draws.
#include <cmath>

#include <gtest/gtest.h>

#include "core/scene/plane.h"
#include "core/scene/shape_testing.h"

namespace quorvel {
namespace {

using namespace shape_testing;
using iface::iptr;

// Builds planes as nodes and checks them by tracing rays, drawing samples and querying geometry
// directly. Tables of cases drive the ray, size and edge tests, while a single point that is first
// sampled and then hit by a ray ties the two paths together. The last test bins many draws by
// position to compare their distribution with the reported density.
iptr<api::i_node1_t> make_plane(float width, float height)
{
    return make_shape(api::clsids::PlaneSurface, {width, height});
}

using PlaneSurface = ShapeTest;

// One ray against one plane. Rows that miss end at `hit`, leaving t, u and v at zero, and these
// are then not compared. u is the face coordinate along x and v the one along z.
struct ray_case_t {
    const char* name;
    float width, height;
    vector4_t origin, direction;
    float t_near, t_far;
    bool hit;
    float t = 0;
    float u = 0, v = 0;
};

// Expected values follow find_hit. For "oblique in x and z", t = -1 / -1 = 1 gives x = -3 + 2 = -1
// and z = 1.5 - 1 = 0.5, so u = 0.5 - 1/4 = 0.25 and v = 0.5 + 0.5/2 = 0.75.
const ray_case_t ray_cases[] = {
    {"from above", 1, 1, {0, 1, 0, 0}, {0, -1, 0, 0}, 0, INFINITY, true, 1, 0.5f, 0.5f},
    {"from below", 1, 1, {0, -1, 0, 0}, {0, 1, 0, 0}, 0, INFINITY, true, 1, 0.5f, 0.5f},
    {"parallel above the plane", 1, 1, {-5, 1, 0, 0}, {1, 0, 0, 0}, 0, INFINITY, false},
    {"parallel in the plane", 1, 1, {-5, 0, 0, 0}, {1, 0, 0, 0}, 0, INFINITY, false},
    {"away from the plane", 1, 1, {0, 1, 0, 0}, {0, 1, 0, 0}, 0, INFINITY, false},
    {"on the border of a 2 x 1 plane", 2, 1, {1, 1, 0, 0}, {0, -1, 0, 0}, 0, INFINITY, true, 1, 1, 0.5f},
    {"just outside a 2 x 1 plane", 2, 1, {1.001f, 1, 0, 0}, {0, -1, 0, 0}, 0, INFINITY, false},
    {"on the border in z", 2, 1, {0, 1, -0.5f, 0}, {0, -1, 0, 0}, 0, INFINITY, true, 1, 0.5f, 0},
    {"just outside in z", 2, 1, {0, 1, -0.5001f, 0}, {0, -1, 0, 0}, 0, INFINITY, false},
    {"t equal to t_near counts", 1, 1, {0, 1, 0, 0}, {0, -1, 0, 0}, 1, INFINITY, true, 1, 0.5f, 0.5f},
    {"t equal to t_far counts", 1, 1, {0, 1, 0, 0}, {0, -1, 0, 0}, 0, 1, true, 1, 0.5f, 0.5f},
    {"t_far short of the plane", 1, 1, {0, 1, 0, 0}, {0, -1, 0, 0}, 0, 0.999f, false},
    {"oblique, unnormalised", 1, 1, {0.25f, 2, -0.3f, 0}, {0, -2, 0, 0}, 0, INFINITY, true, 1, 0.75f, 0.2f},
    {"oblique in x and z", 4, 2, {-3, 1, 1.5f, 0}, {2, -1, -1, 0}, 0, INFINITY, true, 1, 0.25f, 0.75f},
    {"zero width is 1e-5 wide", 0, 1, {0, 1, 0, 0}, {0, -1, 0, 0}, 0, INFINITY, true, 1, 0.5f, 0.5f},
};

TEST_F(PlaneSurface, HitsFromBothSidesAndBorders)
{
    for (const ray_case_t& c : ray_cases) {
        SCOPED_TRACE(c.name);
        auto node = make_plane(c.width, c.height);
        const ray_t ray = make_ray(c.origin, c.direction, c.t_near, c.t_far);
        const traced_t traced = trace<plane_imp_t>(node, ray);
        // A failed ASSERT leaves the whole test, so later rows do not run; the trace above names
        // the row at fault.
        ASSERT_EQ(traced.hit, c.hit);
        // Checked before the early continue, so that misses are compared as well.
        EXPECT_EQ(occluded<plane_imp_t>(node, ray), c.hit);
        if (!c.hit)
            continue;
        const surface_hit_t& hit = traced.surface;
        EXPECT_EQ(hit.primitive_id, 0);
        EXPECT_TRUE(near_value(hit.t, c.t));
        EXPECT_TRUE(near_value(hit.u, c.u));
        EXPECT_TRUE(near_value(hit.v, c.v));
        // t counts lengths of the direction as given, not units of distance: from height 2 with
        // direction -2 the plane lies at t = 1.
        const vector4_t P = c.origin + c.direction * c.t;
        EXPECT_TRUE(near_xyz(hit.P, {P.x, P.y, P.z}));
        // the same side whichever way the ray came
        EXPECT_TRUE(near_xyz(hit.Ng, {0, 1, 0}, 0));
        EXPECT_TRUE(near_xyz(hit.S, {0, 0, 1}, 1e-6f));
        EXPECT_TRUE(near_xyz(hit.T, {1, 0, 0}, 1e-6f));
        // texture coordinates from P: the first along z, the second along x
        EXPECT_TRUE(near_value(hit.tex_u, hit.v));
        EXPECT_TRUE(near_value(hit.tex_v, hit.u));
        // fill_hit takes the same maximum of the same values, so exact equality holds.
        EXPECT_EQ(hit.epsilon_scale, std::fmax(max_abs3(hit.P), std::fabs(hit.t)));
        EXPECT_TRUE(consistent_frame(hit));
    }
}

TEST_F(PlaneSurface, SampleAndHitOfOnePointSwapTheirTextureCoordinates)
{
    auto node = make_plane(2, 3);
    surface_hit_t sample;
    float density = 0;
    // s0 = 0.2 gives x = (0.2 - 0.5) * 2 = -0.6 and s1 = 0.7 gives z = (0.7 - 0.5) * 3 = 0.6. The
    // primitive 5 is deliberately out of range: it is ignored and the hit reports primitive 0.
    samplable_of(node)->sample(sample, 0.2f, 0.7f, 5, density);
    EXPECT_TRUE(near_xyz(sample.P, {-0.6f, 0, 0.6f}));
    EXPECT_EQ(sample.tex_u, 0.2f);
    EXPECT_EQ(sample.tex_v, 0.7f);
    EXPECT_EQ(sample.u, 0.2f);
    EXPECT_EQ(sample.v, 0.7f);
    EXPECT_EQ(sample.instance_id, 0);
    EXPECT_EQ(sample.primitive_id, 0);
    EXPECT_EQ(sample.epsilon_scale, max_abs3(sample.P));
    EXPECT_TRUE(near_value(density, 1.0f / 6));
    EXPECT_TRUE(consistent_frame(sample));

    // Starts two units above the sample and goes straight down, so the ray meets the same point.
    // fill_hit then derives tex_u from z, 0.5 + 0.6/3 = 0.7, where the sample had kept s0 = 0.2.
    const traced_t traced = trace<plane_imp_t>(node, make_ray(sample.P + vector4_t{0, 2, 0, 0}, {0, -1, 0, 0}));
    ASSERT_TRUE(traced.hit);
    EXPECT_TRUE(near_value(traced.surface.u, 0.2f));
    EXPECT_TRUE(near_value(traced.surface.v, 0.7f));
    EXPECT_TRUE(near_value(traced.surface.tex_u, 0.7f));
    EXPECT_TRUE(near_value(traced.surface.tex_v, 0.2f));
}

TEST_F(PlaneSurface, SizesBoundsAreaAndDensity)
{
    // Sizes below 1e-5 are raised to it, negative ones included: height -7 becomes 1e-5, so the
    // area is 4 * 1e-5 = 4e-5 and the upper z is 0.5e-5. The y of `upper` is the padding of the
    // box and does not depend on the size.
    const struct {
        const char* name;
        float width, height;
        xyz_t upper;
        float area, inv_width;
    } cases[] = {
        {"unit", 1, 1, {0.5f, 1e-5f, 0.5f}, 1, 1},
        {"2 x 1", 2, 1, {1, 1e-5f, 0.5f}, 2, 0.5f},
        {"zero width", 0, 1, {0.5e-5f, 1e-5f, 0.5f}, 1e-5f, 100000},
        {"negative height", 4, -7, {2, 1e-5f, 0.5e-5f}, 4e-5f, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = make_plane(c.width, c.height);
        auto geometry = geometry_of(node);
        const bounding_box_t box = geometry->bounds();
        EXPECT_TRUE(near_xyz(box.maximum, c.upper, 1e-6f));
        EXPECT_TRUE(near_xyz(box.minimum, {-c.upper[0], -c.upper[1], -c.upper[2]}, 1e-6f));
        // The tolerance scales with the area, as a fixed 1e-5 would accept even zero for the
        // thinnest planes.
        EXPECT_NEAR(geometry->area(), c.area, 1e-5 * c.area);
        // the density does not depend on the hit, not even one off the plane
        surface_hit_t elsewhere;
        elsewhere.P = {100, 100, 100, 0};
        EXPECT_NEAR(samplable_of(node)->pdf(elsewhere), 1 / c.area, 1e-4 / c.area);
        surface_hit_t sample;
        float density = 0;
        samplable_of(node)->sample(sample, 0.5f, 0.5f, 0, density);
        EXPECT_NEAR(sample.dPdu.z, c.inv_width, 1e-5 * c.inv_width);
        // sample and pdf both hand out the stored inverse area, so they agree to the last bit.
        EXPECT_EQ(density, samplable_of(node)->pdf(sample));
    }
}

TEST_F(PlaneSurface, NearEdgeReadsTheFaceCoordinates)
{
    auto geometry = geometry_of(make_plane(1, 1));
    const struct {
        float u, v;
        // With a width of 0.1 the limits are 0.1 and 0.9, which puts 0.95 inside the border band
        // and 0.89 just outside it.
        bool near;
    } cases[] = {{0.05f, 0.5f, true}, {0.5f, 0.5f, false}, {0.5f, 0.95f, true}, {0.89f, 0.5f, false}};
    for (const auto& c : cases) {
        // Setting u and v is enough, because near_edge reads nothing else from the hit and ignores
        // the ray.
        surface_hit_t hit;
        hit.u = c.u;
        hit.v = c.v;
        EXPECT_EQ(geometry->near_edge(make_ray({0, 1, 0, 0}, {0, -1, 0, 0}), hit, 0.1f), c.near) << c.u << ", " << c.v;
    }
}

TEST_F(PlaneSurface, DrawsAreUniformOverTheRectangle)
{
    // Unequal sides, so that mixing up width and height would show as unevenly filled cells.
    const float width = 3, height = 0.5f;
    auto samplable = samplable_of(make_plane(width, height));
    constexpr int bins = 8;
    surface_cells_t cells;
    // Equal cells: 1.5 / 64 = 0.0234375 each.
    cells.areas.assign(bins * bins, width * height / (bins * bins));
    // Maps a point to its cell, with x choosing the row and z the column, or to -1 when it is off
    // the plane or has no bin. Row 4, column 0 gives 4 * 8 + 0 = 32, which must stay within the 64
    // areas assigned above.
    cells.cell_of = [&](const surface_hit_t& hit) {
        if (hit.P.y != 0)
            return -1;
        const int i = bin_of(hit.P.x, -0.5 * width, 0.5 * width, bins);
        const int j = bin_of(hit.P.z, -0.5 * height, 0.5 * height, bins);
        return i < 0 || j < 0 ? -1 : i * bins + j;
    };
    const auto result = chi2_surface(
        cells,
        [&](float s0, float s1, surface_hit_t& hit) {
            // The density returned is the plane's own claim, 1 / 1.5 here, which is tested against
            // where the points really fall.
            float density = 0;
            samplable->sample(hit, s0, s1, 0, density);
            return static_cast<double>(density);
        },
        100000, 11);
    // A tiny p-value means the draws do not fit the density; the low threshold leaves room for
    // ordinary random scatter.
    EXPECT_GT(result.p_value, 1e-3) << "statistic " << result.statistic;
}

} // namespace
} // namespace quorvel
