// SphereSurface: hits, normals and texture coordinates of whole and cut spheres (tables of rays), the
// clamped parameters, grazing edges, and draws that stay on the surface a cut leaves, checked against
// the sampler's density by chi-square.
#include <cmath>

#include <gtest/gtest.h>

#include "core/scene/shape_testing.h"
#include "core/scene/sphere.h"

namespace quorvel {
namespace {

using namespace shape_testing;
using iface::iptr;

constexpr float pi = 3.14159265f;

struct sphere_parameters_t {
    float radius, phi_max, z0, z1; // phi_max in degrees
};

iptr<api::i_node1_t> make_sphere(const sphere_parameters_t& p)
{
    // The values reach the plugs by position, so this list must keep the plug order; two swapped
    // floats would still compile and build another sphere. They go in unclamped, which lets the
    // tables exercise build_parameters.
    return make_shape(api::clsids::SphereSurface, {p.radius, p.phi_max, p.z0, p.z1});
}

constexpr sphere_parameters_t whole{1, 360, -1, 1};
// Keeps phi from 0 to 180 degrees, the side where y is not negative.
constexpr sphere_parameters_t half_slice{1, 180, -1, 1};
constexpr sphere_parameters_t upper_half{1, 360, 0, 1};

using SphereSurface = ShapeTest;

// One ray and what it should find. The fields from t on are compared for hits only, so rows that
// miss leave them at their defaults.
struct ray_case_t {
    const char* name;
    sphere_parameters_t sphere;
    vector4_t origin, direction;
    // Both limits, like t, count in lengths of the direction: from x = -5 with direction (2, 0, 0)
    // the surface at x = -1 is at t = 2.
    float t_near, t_far;
    bool hit;
    float t = 0;
    xyz_t P = {}, Ng = {};
    float tex_u = 0, tex_v = 0;
};

// Expected values follow from the geometry. The band row at z = 0.5 meets the sphere at x = sqrt(1
// - 0.25) = 0.866 and has tex_v = 1/3, since the upper half spans polar angles pi/2 to 0 and the
// hit is at pi/3. The quarter slice's ray at y = -0.5 crosses at 210 and 330 degrees, both beyond
// 90, so neither root remains. With phi_max 720 clamped to 360, the hit at (0, -1, 0) has tex_u =
// 270 / 360.
const ray_case_t ray_cases[] = {
    // the pole's P.x moves to 1e-5 r, so that its angle is defined
    {"south pole from below", whole, {0, 0, -5, 0}, {0, 0, 1, 0}, 0, INFINITY, true, 4, {1e-5f, 0, -1}, {0, 0, -1}, 0, 0},
    {"north pole from above", whole, {0, 0, 5, 0}, {0, 0, -1, 0}, 0, INFINITY, true, 4, {1e-5f, 0, 1}, {0, 0, 1}, 0, 1},
    {"from the centre: the inside at t = r", {2, 360, -2, 2}, {0, 0, 0, 0}, {1, 0, 0, 0}, 0, INFINITY, true, 2,
     {2, 0, 0}, {1, 0, 0}, 0, 0.5f},
    {"unnormalised direction: t in its units", whole, {-5, 0, 0, 0}, {2, 0, 0, 0}, 0, INFINITY, true, 2, {-1, 0, 0},
     {-1, 0, 0}, 0.5f, 0.5f},
    {"grazing ray misses", whole, {1, 0, -5, 0}, {0, 0, 1, 0}, 0, INFINITY, false},
    {"ray away from the sphere misses", whole, {0, 0, -5, 0}, {0, 0, -1, 0}, 0, INFINITY, false},
    {"half slice from +y", half_slice, {0, 5, 0, 0}, {0, -1, 0, 0}, 0, INFINITY, true, 4, {0, 1, 0}, {0, 1, 0}, 0.5f,
     0.5f},
    {"half slice through the cut half to the far inside", half_slice, {0, -5, 0, 0}, {0, 1, 0, 0}, 0, INFINITY, true, 6,
     {0, 1, 0}, {0, 1, 0}, 0.5f, 0.5f},
    {"point on the slice's cut stays", half_slice, {-5, 0, 0, 0}, {1, 0, 0, 0}, 0, INFINITY, true, 4, {-1, 0, 0},
     {-1, 0, 0}, 1, 0.5f},
    {"quarter slice cut at both crossings", {1, 90, -1, 1}, {-5, -0.5f, 0, 0}, {1, 0, 0, 0}, 0, INFINITY, false},
    {"upper half through the cut south pole", upper_half, {0, 0, -5, 0}, {0, 0, 1, 0}, 0, INFINITY, true, 6,
     {1e-5f, 0, 1}, {0, 0, 1}, 0, 1},
    {"upper half: far side beyond t_far", upper_half, {0, 0, -5, 0}, {0, 0, 1, 0}, 0, 5.5f, false},
    {"band hit a third of the way up", upper_half, {5, 0, 0.5f, 0}, {-1, 0, 0, 0}, 0, INFINITY, true, 5 - 0.8660254f,
     {0.8660254f, 0, 0.5f}, {0.8660254f, 0, 0.5f}, 0, 1.0f / 3},
    {"band given upside down and beyond r", {1, 360, 5, 0}, {0, 0, -5, 0}, {0, 0, 1, 0}, 0, INFINITY, true, 6,
     {1e-5f, 0, 1}, {0, 0, 1}, 0, 1},
    {"t_near beyond both roots", whole, {0, 0, -5, 0}, {0, 0, 1, 0}, 6.5f, INFINITY, false},
    {"t_far short of the near root", whole, {0, 0, -5, 0}, {0, 0, 1, 0}, 0, 3.9f, false},
    {"t_near between the roots: the far side", whole, {0, 0, -5, 0}, {0, 0, 1, 0}, 5, INFINITY, true, 6,
     {1e-5f, 0, 1}, {0, 0, 1}, 0, 1},
    {"phi_max above 360 is a whole sphere", {1, 720, -1, 1}, {0, -5, 0, 0}, {0, 1, 0, 0}, 0, INFINITY, true, 4,
     {0, -1, 0}, {0, -1, 0}, 0.75f, 0.5f},
    {"negative phi_max keeps phi 0", {1, -30, -1, 1}, {5, 0, 0, 0}, {-1, 0, 0, 0}, 0, INFINITY, true, 4, {1, 0, 0},
     {1, 0, 0}, 0, 0.5f},
    {"negative phi_max: everything else cut", {1, -30, -1, 1}, {0, 5, 0, 0}, {0, -1, 0, 0}, 0, INFINITY, false},
    {"radius 0 is never hit", {0, 360, -1, 1}, {0, 0, -5, 0}, {0, 0, 1, 0}, 0, INFINITY, false},
    {"negative radius acts as 0", {-2, 360, -1, 1}, {0, 0, -5, 0}, {0, 0, 1, 0}, 0, INFINITY, false},
};

TEST_F(SphereSurface, HitsNormalsAndTextureCoordinates)
{
    for (const ray_case_t& c : ray_cases) {
        SCOPED_TRACE(c.name);
        auto node = make_sphere(c.sphere);
        const ray_t ray = make_ray(c.origin, c.direction, c.t_near, c.t_far);
        const traced_t traced = trace<sphere_imp_t>(node, ray);
        // A wrong hit flag ends the test here, because on an unexpected miss the surface was never
        // filled and the comparisons below would mean nothing.
        ASSERT_EQ(traced.hit, c.hit);
        // The occlusion query must agree with the closest-hit query on the cuts and on both ray
        // limits.
        EXPECT_EQ(occluded<sphere_imp_t>(node, ray), c.hit);
        if (!c.hit)
            continue;
        const surface_hit_t& hit = traced.surface;
        EXPECT_EQ(hit.primitive_id, 0);
        EXPECT_TRUE(near_value(hit.t, c.t));
        EXPECT_TRUE(near_xyz(hit.P, c.P));
        // At a pole the shifted P.x leaves about 1e-5 in Ng.x where the table has 0, right at the
        // default tolerance, so this one is wider.
        EXPECT_TRUE(near_xyz(hit.Ng, c.Ng, 1e-4f));
        EXPECT_TRUE(near_value(hit.tex_u, c.tex_u));
        EXPECT_TRUE(near_value(hit.tex_v, c.tex_v));
        EXPECT_TRUE(consistent_frame(hit));
        // The scale covers the ray's length as well as the position: the first row has coordinates
        // up to 1 but t = 4, so 4 is expected.
        EXPECT_EQ(hit.epsilon_scale, std::fmax(max_abs3(hit.P), std::fabs(hit.t)));
        // the sphere reports no face coordinates: u and v stay as the query left them
        EXPECT_EQ(hit.u, 0.0f);
        EXPECT_EQ(hit.v, 0.0f);
    }
}

TEST_F(SphereSurface, DerivativesFollowTheSliceAndBand)
{
    auto node = make_sphere(half_slice);
    // The ray meets (0, 1, 0) at t = 4, where phi is 90 degrees and theta is pi/2, so cos phi and
    // P.z vanish and only one component of each derivative remains.
    const surface_hit_t hit = trace<sphere_imp_t>(node, make_ray({0, 5, 0, 0}, {0, -1, 0, 0})).surface;
    // at (0, 1, 0): dPdu = phi_max (P.y, -P.x, 0), dPdv = (P.z cos phi, P.z sin phi, -r sin theta) / (theta
    // range), the theta range being -pi
    EXPECT_TRUE(near_xyz(hit.dPdu, {pi, 0, 0}));
    // -r sin theta is -1, and divided by the range of -pi it gives +1 / pi: dPdv points up, the
    // way tex_v grows.
    EXPECT_TRUE(near_xyz(hit.dPdv, {0, 0, 1 / pi}));
    // S is dPdv x Ns normalised: (0, 0, 1 / pi) x (0, 1, 0) = (-1 / pi, 0, 0).
    EXPECT_TRUE(near_xyz(hit.S, {-1, 0, 0}));
    EXPECT_TRUE(near_xyz(hit.T, {0, 0, 1}));
}

TEST_F(SphereSurface, PoleHitHasFiniteCoordinates)
{
    auto node = make_sphere({3, 360, -3, 3});
    const surface_hit_t hit = trace<sphere_imp_t>(node, make_ray({0, 0, -5, 0}, {0, 0, 1, 0})).surface;
    // The shift is 1e-5 times the radius. Radius 3 tells this from a fixed offset, which radius 1
    // could not.
    EXPECT_EQ(hit.P.x, 3e-5f);
    EXPECT_EQ(hit.P.y, 0.0f);
    // Without the shift, dPdv would be NaN from 0 / 0 and would carry that into S and T.
    for (float f : {hit.tex_u, hit.tex_v, hit.dPdu.x, hit.dPdv.x, hit.dPdv.z, hit.S.x, hit.S.y, hit.T.z})
        EXPECT_TRUE(std::isfinite(f));
}

TEST_F(SphereSurface, ClampedParametersGiveBoundsAndArea)
{
    const struct {
        const char* name;
        sphere_parameters_t sphere;
        xyz_t lower, upper;
        // The area left after the cuts: radius 2 with a band 1 high out of a diameter of 4 keeps a
        // quarter of 16 pi, which is 12.566.
        float area;
    } cases[] = {
        {"whole", whole, {-1, -1, -1}, {1, 1, 1}, 12.566371f},
        {"radius 2", {2, 360, -2, 2}, {-2, -2, -2}, {2, 2, 2}, 4 * 12.566371f},
        {"band beyond r clamps to the sphere", {1, 360, 5, -5}, {-1, -1, -1}, {1, 1, 1}, 12.566371f},
        {"band of a quarter of the diameter", {2, 360, 0.5f, -0.5f}, {-2, -2, -0.5f}, {2, 2, 0.5f}, 12.566371f},
        // the slice does not narrow the box, but only the slice remains to emit
        {"quarter slice", {1, 90, -1, 1}, {-1, -1, -1}, {1, 1, 1}, pi},
        {"upper half", upper_half, {-1, -1, 0}, {1, 1, 1}, 2 * pi},
        {"phi_max above 360", {1, 400, -1, 1}, {-1, -1, -1}, {1, 1, 1}, 12.566371f},
        {"band without height", {1, 360, 0.3f, 0.3f}, {-1, -1, 0.3f}, {1, 1, 0.3f}, 0},
        {"negative radius", {-2, 360, -1, 1}, {0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto geometry = geometry_of(make_sphere(c.sphere));
        const bounding_box_t box = geometry->bounds();
        // Tolerance 0 asks for equal values; this holds because the box takes the radius and the
        // clamped heights without further arithmetic.
        EXPECT_TRUE(near_xyz(box.minimum, c.lower, 0));
        EXPECT_TRUE(near_xyz(box.maximum, c.upper, 0));
        EXPECT_TRUE(near_value(geometry->area(), c.area));
        // A surface without area has no finite 1 / area to compare with.
        if (c.area > 0) {
            // The density is the same at every point and pdf ignores its argument, so an empty hit
            // will do.
            EXPECT_TRUE(near_value(iface::query<i_surface_samplable_t>(geometry)->pdf(surface_hit_t{}), 1 / c.area));
        }
    }
}

TEST_F(SphereSurface, WholeSphereAreaIsTheFixedProduct)
{
    // Heights of exactly -r and r make the slice and band shares exactly 1, so they cannot disturb
    // the product.
    for (float r : {1.0f, 0.3f, 7.0f}) {
        auto geometry = geometry_of(make_sphere({r, 360, -r, r}));
        // Equality is exact, so the factors must be multiplied in the same order as in
        // build_parameters; another grouping may round differently.
        EXPECT_EQ(geometry->area(), r * 12.566371f * r);
    }
}

TEST_F(SphereSurface, NearEdgeIsTheGrazingCosine)
{
    auto geometry = geometry_of(make_sphere(whole));
    surface_hit_t hit;
    // Only the normal is set, as near_edge reads nothing else from the hit. With Ng along x, the
    // dot product is simply the direction's x.
    hit.Ng = {1, 0, 0, 0};
    const struct {
        vector4_t direction;
        float width;
        // Expected to be |direction.x| < width: 0.005 is near at width 0.01 with either sign,
        // while 0.02 is near only at width 0.03.
        bool near;
    } cases[] = {
        {{-1, 0, 0, 0}, 0.01f, false},
        {{0.005f, 1, 0, 0}, 0.01f, true},
        {{-0.005f, 1, 0, 0}, 0.01f, true},
        {{0.02f, 1, 0, 0}, 0.01f, false},
        {{0.02f, 1, 0, 0}, 0.03f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry->near_edge(make_ray({0, 0, 0, 0}, c.direction), hit, c.width), c.near);
}

// --- sampling ---

struct sample_case_t {
    const char* name;
    sphere_parameters_t sphere;
    float s0, s1;
    xyz_t P;
    // One over the area that remains, not over that of the whole sphere.
    float density;
};

// For radius 2 with s0 = 0.5 and s1 = 0.25, z = 1 - 2 x 0.25 = 0.5 and the sine is 2 sqrt(0.25 x
// 0.75) = 0.866. Scaled by 2 and turned by phi = pi, this is (-1.732, 0, 1).
const sample_case_t sample_cases[] = {
    {"equator of the whole sphere", whole, 0.25f, 0.5f, {0, 1, 0}, 1 / (4 * pi)},
    {"first number 0: the north pole", whole, 0, 0, {0, 0, 1}, 1 / (4 * pi)},
    {"radius 2", {2, 360, -2, 2}, 0.5f, 0.25f, {-1.7320508f, 0, 1}, 1 / (16 * pi)},
    {"upper half: s1 = 1 is its rim", upper_half, 0.25f, 1, {0, 1, 0}, 1 / (2 * pi)},
    {"upper half: s1 = 0 is its pole", upper_half, 0.25f, 0, {0, 0, 1}, 1 / (2 * pi)},
    {"quarter slice: s0 = 1 is its end", {1, 90, -1, 1}, 1, 0.5f, {0, 1, 0}, 1 / pi},
    {"band of radius 2 between z -1 and 1", {2, 360, -1, 1}, 0, 0, {1.7320508f, 0, 1}, 1 / (8 * pi)},
};

TEST_F(SphereSurface, SamplesAndDensities)
{
    for (const sample_case_t& c : sample_cases) {
        SCOPED_TRACE(c.name);
        auto node = make_sphere(c.sphere);
        surface_hit_t hit;
        // No density is negative, so a sample call that failed to write it would show up.
        float density = -1;
        // The primitive index 3 is deliberately not 0: the sphere has a single primitive, and the
        // hit must report 0 whatever is passed.
        samplable_of(node)->sample(hit, c.s0, c.s1, 3, density);
        EXPECT_TRUE(near_xyz(hit.P, c.P, 2e-5f));
        EXPECT_TRUE(near_xyz(hit.Ng, {c.P[0] / c.sphere.radius, c.P[1] / c.sphere.radius, c.P[2] / c.sphere.radius},
                             2e-5f));
        EXPECT_TRUE(near_value(density, c.density));
        // Equal to the last bit, since sample and pdf both hand out the stored inverse area.
        EXPECT_EQ(samplable_of(node)->pdf(hit), density);
        EXPECT_EQ(hit.instance_id, 0);
        EXPECT_EQ(hit.primitive_id, 0);
        EXPECT_EQ(hit.u, c.s0);
        EXPECT_EQ(hit.v, c.s1);
        // A sample takes its two numbers as texture coordinates, not the angles that fill_hit
        // uses. At the north pole a sample with s1 = 0 has tex_v 0, where a traced hit has 1.
        EXPECT_EQ(hit.tex_u, c.s0);
        EXPECT_EQ(hit.tex_v, c.s1);
        // A sample has no ray, so only the position counts here, unlike the scale of a traced hit.
        EXPECT_EQ(hit.epsilon_scale, max_abs3(hit.P));
        EXPECT_TRUE(consistent_frame(hit));
    }
}

TEST_F(SphereSurface, DrawsCoverTheRemainingSurfaceUniformly)
{
    // The third sphere is cut by slice, bottom and top at once; the fourth gives its heights
    // upside down.
    const sphere_parameters_t spheres[] = {whole, upper_half, {1.5f, 120, -0.3f, 0.9f}, {2, 300, 1.5f, -2}};
    for (const sphere_parameters_t& s : spheres) {
        SCOPED_TRACE(::testing::Message() << "r " << s.radius << ", phi_max " << s.phi_max << ", z " << s.z0 << " to "
                                          << s.z1);
        auto node = make_sphere(s);
        auto samplable = samplable_of(node);
        const bounding_box_t box = geometry_of(node)->bounds();
        // The heights come from the box, already sorted and clamped, so the cells fit the band
        // even for z0 = 1.5, z1 = -2.
        const double r = s.radius, z_min = box.minimum.z, z_max = box.maximum.z;
        // The slice comes from the raw parameter, so the spheres above must keep phi_max within 0
        // to 360.
        const double phi_max = s.phi_max * 3.14159265358979 / 180;
        // 64 cells share 100000 draws, about 1560 in each, ample for a chi-square test.
        constexpr int phi_bins = 8, z_bins = 8;
        // on a sphere, area is uniform in z: a cell covers r dphi dz
        surface_cells_t cells;
        // For the whole unit sphere a cell is (2 pi / 8) x (2 / 8) = 0.196, and 64 of them make up
        // 4 pi.
        cells.areas.assign(phi_bins * z_bins, r * (phi_max / phi_bins) * ((z_max - z_min) / z_bins));
        cells.cell_of = [&](const surface_hit_t& hit) {
            // A point off the sphere belongs to no cell. It lands in the extra cell, where next to
            // nothing is expected because the cells cover the whole remaining surface.
            if (std::fabs(std::sqrt(length_squared3(hit.P)) - r) > 1e-4 * r)
                return -1;
            // The angle is brought into the range the slice is measured in, from 0 upwards, as the
            // sphere's own code does.
            double phi = std::atan2(hit.P.y, hit.P.x);
            if (phi < 0)
                phi += 2 * 3.14159265358979;
            const int a = bin_of(phi, 0, phi_max, phi_bins), b = bin_of(hit.P.z, z_min, z_max, z_bins);
            // A draw on a cut-away part fails one of the two bins and counts as outside. The
            // others are numbered slice by slice, with the heights running fastest.
            return a < 0 || b < 0 ? -1 : a * z_bins + b;
        };
        const auto result = chi2_surface(
            cells,
            [&](float s0, float s1, surface_hit_t& hit) {
                // The expected counts use the density of the first draw only, which suffices
                // because it is constant over the surface.
                float density = 0;
                samplable->sample(hit, s0, s1, 0, density);
                return static_cast<double>(density);
            },
            100000, 17);
        // The seed is fixed, so the threshold judges the same draws on each run rather than
        // failing now and then by chance.
        EXPECT_GT(result.p_value, 1e-3) << "statistic " << result.statistic;
    }
}

} // namespace
} // namespace quorvel
