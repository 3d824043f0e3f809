// HeterogeneousMedium over real VDBFloatGrid nodes whose grids are built in memory: the grid's samples at
// whole distances set the transmittance and the opaque cutoff, scattering happens where their running sum
// reaches the target, distances follow the densities the medium reports (chi-square), voxels shorter than a
// unit still attenuate short segments, the default grid node is read through the medium, and a stored
// medium brings its grid back.
#include "core/media/heterogeneous_medium.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/api/values.h"
#include "core/framework/testing/chi2.h"
#include "core/framework/testing/node_body.h"
#include "core/values/transform_testing.h"
#include "core/values/wavelength_node_testing.h"
#include "core/volumes/vdb_grid.h"

namespace quorvel {
namespace {

using iface::iptr;
using iface::query;
using P = heterogeneous_medium_imp_t;

// Voxels (0..31)^3 active: density 0.5 where x <= 15, 1.5 where x >= 16; background 0.
openvdb::FloatGrid::Ptr two_density_block()
{
    auto grid = openvdb::FloatGrid::create(0.0f);
    grid->setTransform(openvdb::math::Transform::createLinearTransform(1.0));
    grid->tree().fill(openvdb::CoordBBox(openvdb::Coord(0, 0, 0), openvdb::Coord(15, 31, 31)), 0.5f, true);
    grid->tree().fill(openvdb::CoordBBox(openvdb::Coord(16, 0, 0), openvdb::Coord(31, 31, 31)), 1.5f, true);
    grid->tree().voxelizeActiveTiles();
    return grid;
}

struct grid_medium_fixture_t {
    explicit grid_medium_fixture_t(const openvdb::FloatGrid::Ptr& voxels) : at(550.0f)
    {
        at.context.memory_pool = &pool;
        if (voxels)
            query<api::i_vdb_grid_float_t>(grid)->set_grid(voxels);
        grid->update(nullptr, false);
        EXPECT_TRUE(node->connect(node->plugs().at(P::density_plug), grid));
        node->update(nullptr, false);
    }
    void set_scale(float scale)
    {
        query<api::i_float_t>(*node->plugs().at(P::density_scale_plug)->connections().begin())->set_value(scale);
        node->update(nullptr, false);
    }
    const i_medium_t& medium() const { return *query<i_medium_t>(node); }
    float density_at(const vector4_t& p) const
    {
        return query<i_3d_numeric_t>(grid)->value(point_3d_t{p.x, p.y, p.z}, at.context);
    }

    memory_pool_t pool;
    spectrum_testing::context_at_t at;
    iptr<api::i_node1_t> grid = testing::make_node(api::clsids::VDBFloatGrid);
    iptr<api::i_node1_t> node = testing::make_node(api::clsids::HeterogeneousMedium);
};

// Along +x through the block's middle from x = 2.25: the samples at whole distances k lie at x = 2.25 + k,
// density 0.5 for k = 1..12, 0.75 at k = 13 (between the two densities), 1.5 for k = 14..28.
const vector4_t block_origin{2.25f, 16.0f, 16.0f, 1.0f};
ray_t through_block(float t_near, float t_far) { return make_ray(block_origin, {1, 0, 0, 0}, t_near, t_far); }

TEST(HeterogeneousMediumOnAGrid, TransmittanceIsTheScaledSumOfTheGridsSamples)
{
    struct case_t {
        const char* name;
        ray_t segment;
        float scale;
        float expected;
    } const cases[] = {
        {"samples summing to 2 at scale 1", through_block(0.0f, 4.5f), 1.0f, std::exp(-2.0f)},
        {"the same samples at scale 1.5", through_block(0.0f, 4.5f), 1.5f, std::exp(-3.0f)},
        {"across the change of density", through_block(0.0f, 14.5f), 1.0f, std::exp(-(6.0f + 0.75f + 1.5f))},
        {"starting past the first samples", through_block(3.5f, 14.5f), 0.5f, std::exp(-0.5f * (4.5f + 0.75f + 1.5f))},
        {"beyond the cutoff: exactly opaque", through_block(0.0f, 20.0f), 1.0f, 0.0f},
        {"the scale brings it past the cutoff", through_block(0.0f, 4.5f), 5.0f, 0.0f},
        {"missing the grid", make_ray({2.25f, 40.0f, 16.0f, 1.0f}, {1, 0, 0, 0}, 0.0f, INFINITY), 1.0f, 1.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        grid_medium_fixture_t f(two_density_block());
        f.set_scale(c.scale);
        const spectral_value_t T = f.medium().transmittance(c.segment, f.at.context);
        float end = 0, end_reverse = 0, pass = 0;
        const spectral_value_t through = f.medium().evaluate_segment(c.segment, end, end_reverse, pass, f.at.context);
        for (int i = 0; i < lanes; ++i) {
            EXPECT_NEAR(T[i], c.expected, 1e-6f);
            EXPECT_EQ(through[i], T[i]);
        }
        EXPECT_EQ(pass, T[0]);
        // the end densities are the grid's values where the segment ends and starts
        const vector4_t far = c.segment.origin + c.segment.direction * c.segment.t_far;
        const vector4_t near = c.segment.origin + c.segment.direction * c.segment.t_near;
        EXPECT_NEAR(end, std::isfinite(c.segment.t_far) ? T[0] * c.scale * f.density_at(far) : 0.0f, 1e-6f);
        EXPECT_NEAR(end_reverse, T[0] * c.scale * f.density_at(near), 1e-6f);
    }
}

TEST(HeterogeneousMediumOnAGrid, ScattersWhereTheRunningSumReachesItsTarget)
{
    grid_medium_fixture_t f(two_density_block());
    // u = 0.5, scale 1: the target ln 2 falls in the second step (sums 0.5, then 1.0), at 2 - (1 - ln 2) / 0.5
    float t = 0, pdf_scatter = 0, pdf_reverse = 0, pdf_pass = 0;
    bsdf_t* phase = nullptr;
    const spectral_value_t w = f.medium().sample_distance(through_block(0.0f, 10.0f), 0.5f, t, phase, pdf_scatter,
                                                          pdf_reverse, pdf_pass, f.at.context);
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->flags, 12u);
    EXPECT_NEAR(t, 2.0f * std::log(2.0f), 1e-5f);
    EXPECT_NEAR(pdf_scatter, 0.5f * 0.5f, 1e-5f); // e^-ln2 times the step's density 0.5
    EXPECT_NEAR(pdf_reverse, 0.5f * 0.5f, 1e-5f); // the segment starts inside, at density 0.5
    EXPECT_NEAR(pdf_pass, std::exp(-0.5f), 1e-6f); // the sum before the step that reached the target
    for (int i = 0; i < lanes; ++i)
        EXPECT_NEAR(w[i], 1.0f, 1e-3f); // the default white albedo

    // in the denser half the event carries that step's sample, not the density where it lands
    f.set_scale(0.25f);
    const float u = 1.0f - std::exp(-0.25f * (6.0f + 0.75f + 0.75f)); // half-way into the step ending at 14
    f.medium().sample_distance(through_block(0.0f, 20.0f), u, t, phase, pdf_scatter, pdf_reverse, pdf_pass,
                               f.at.context);
    ASSERT_NE(phase, nullptr);
    EXPECT_NEAR(t, 13.5f, 1e-4f);
    EXPECT_NEAR(pdf_scatter, (1.0f - u) * 0.25f * 1.5f, 1e-5f);
    EXPECT_NEAR(pdf_pass, std::exp(-0.25f * 6.75f), 1e-5f);

    // a segment whose samples stay below the target passes with weight 1
    const spectral_value_t passed = f.medium().sample_distance(through_block(0.0f, 3.5f), 0.9f, t, phase, pdf_scatter,
                                                               pdf_reverse, pdf_pass, f.at.context);
    EXPECT_EQ(phase, nullptr);
    EXPECT_EQ(t, 3.5f);
    EXPECT_EQ(passed[0], 1.0f);
    EXPECT_EQ(pdf_scatter, 0.0f);
    EXPECT_NEAR(pdf_pass, std::exp(-0.25f * 1.5f), 1e-6f);
}

TEST(HeterogeneousMediumOnAGrid, DistancesFollowTheDensitiesItReports)
{
    const float t_far = 18.5f;
    for (const float scale : {0.3f, 1.0f}) {
        SCOPED_TRACE(scale);
        grid_medium_fixture_t f(two_density_block());
        f.set_scale(scale);
        // the density of the step model: the sample at k holds over (k - 1, k]; no sample past 18
        std::vector<double> before(20, 0.0), sample(20, 0.0);
        for (int k = 1; k < 20; ++k) {
            sample[k] = f.density_at(block_origin + vector4_t{static_cast<float>(k), 0, 0, 0});
            before[k] = k == 1 ? 0.0 : before[k - 1] + sample[k - 1];
        }
        const auto density = [&](double t) {
            // the first step starts at the segment's start, t = 0 included
            const int k = std::max(1, static_cast<int>(std::ceil(t)));
            if (t < 0.0 || k > 18)
                return 0.0;
            return scale * sample[k] * std::exp(-scale * (before[k] + sample[k] * (t - (k - 1))));
        };
        int checked = 0;
        const auto draw = [&](double u) {
            float t = 0, pdf_scatter = 0, pdf_reverse = 0, pdf_pass = 0;
            bsdf_t* phase = nullptr;
            f.medium().sample_distance(through_block(0.0f, t_far), static_cast<float>(u), t, phase, pdf_scatter,
                                       pdf_reverse, pdf_pass, f.at.context);
            if (!phase)
                return t_far + 1.0;
            // every event reports the density it was drawn with
            if (checked++ < 300) {
                EXPECT_NEAR(pdf_scatter, density(t), 1e-4 * std::fmax(1.0, density(t))) << t;
            }
            return static_cast<double>(t);
        };
        const sampling_test::chi2_result_t r =
            sampling_test::chi2_test_1d(draw, density, 0.0, t_far, 37, sampling_test::uniform_numbers(100000, 5));
        EXPECT_GT(r.p_value, 1e-4) << "chi-square " << r.statistic << " with " << r.degrees_of_freedom;
    }
}

TEST(HeterogeneousMediumOnAGrid, VoxelsShorterThanAUnitAttenuateShortSegments)
{
    // the mapping scales by 4: voxels a quarter unit long; density 2 in the leaf (0..7)^3 of index space
    auto voxels = openvdb::FloatGrid::create(0.0f);
    voxels->tree().fill(openvdb::CoordBBox(openvdb::Coord(0), openvdb::Coord(7)), 2.0f, true);
    voxels->tree().voxelizeActiveTiles();
    grid_medium_fixture_t f(voxels);
    testing::connect(f.grid, vdb_grid<openvdb::FloatGrid>::mapping_plug, [] {
        iptr<api::i_node1_t> mapping = testing::make_node(api::clsids::Mapping3D);
        testing::connect(mapping, 0,
                         testing::make_transform(api::clsids::SRTTransform, {{4, 4, 4, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
        return mapping;
    }());
    f.grid->update(nullptr, false);
    f.node->update(nullptr, false);
    // [0.3, 0.6] of a ray from x = 0 holds the quarter-unit samples at 0.5 only: depth 2 * 0.25
    const ray_t thin = make_ray({0.0f, 1.0f, 1.0f, 1.0f}, {1, 0, 0, 0}, 0.3f, 0.6f);
    EXPECT_NEAR(f.medium().transmittance(thin, f.at.context)[0], std::exp(-0.5f), 1e-6f);
    // the whole leaf, x in (0, 1.75]: seven quarter steps
    const ray_t whole = make_ray({0.0f, 1.0f, 1.0f, 1.0f}, {1, 0, 0, 0}, 0.0f, 1.8f);
    EXPECT_NEAR(f.medium().transmittance(whole, f.at.context)[0], std::exp(-3.5f), 1e-5f);
}

TEST(HeterogeneousMediumOnAGrid, TheDefaultGridIsReadThroughTheMedium)
{
    grid_medium_fixture_t f(nullptr);
    // its two voxels of 100 at (-10, -10, -10) and (10, 10, 10): opaque through either, clear elsewhere
    const ray_t through_voxel = make_ray({5.0f, 10.0f, 10.0f, 1.0f}, {1, 0, 0, 0}, 0.0f, INFINITY);
    const ray_t beside = make_ray({5.0f, 0.0f, 0.0f, 1.0f}, {1, 0, 0, 0}, 0.0f, INFINITY);
    EXPECT_EQ(f.medium().transmittance(through_voxel, f.at.context)[0], 0.0f);
    EXPECT_EQ(f.medium().transmittance(beside, f.at.context)[0], 1.0f);
    float t = 0, pdf_scatter = 0, pdf_reverse = 0, pdf_pass = 0;
    bsdf_t* phase = nullptr;
    f.medium().sample_distance(through_voxel, 0.5f, t, phase, pdf_scatter, pdf_reverse, pdf_pass, f.at.context);
    ASSERT_NE(phase, nullptr);
    EXPECT_NEAR(t, 5.0f - 1.0f + std::log(2.0f) / 100.0f, 1e-4f);

    // and the medium's own default density is such a grid node
    auto fresh = testing::make_node(api::clsids::HeterogeneousMedium);
    fresh->update(nullptr, false);
    EXPECT_EQ(query<i_medium_t>(fresh)->transmittance(through_voxel, f.at.context)[0], 0.0f);
}

TEST(HeterogeneousMediumOnAGrid, AStoredMediumBringsItsGridBack)
{
    grid_medium_fixture_t f(two_density_block());
    f.set_scale(0.5f);
    auto again = testing::read_stream(testing::write_stream(f.node));
    ASSERT_TRUE(again);
    again->update(nullptr, false);
    const ray_t segment = through_block(0.0f, 14.5f);
    EXPECT_NEAR(query<i_medium_t>(again)->transmittance(segment, f.at.context)[0],
                f.medium().transmittance(segment, f.at.context)[0], 1e-7f);
    EXPECT_NEAR(query<i_medium_t>(again)->transmittance(segment, f.at.context)[0], std::exp(-0.5f * 8.25f), 1e-6f);
}

} // namespace
} // namespace quorvel
