// Volume-grid lookups and line sums: trilinear values of both grid types, spectra through the scale and
// both basis sets, sums and searches along rays (clipping, limits, targets, direction lengths, voxels shorter
// than a unit), and threads reading one node at once.
#include "core/volumes/vdb_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/values/transform_testing.h"
#include "core/values/wavelength_node_testing.h"
#include "core/volumes/vdb_grid_testing.h"

namespace {

using namespace vdb_grid_testing;
using iface::query;

render_context_t& plain_context()
{
    static render_context_t context(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    return context;
}

// A float node holding `grid`, updated (identity mapping, white scale).
iptr<api::i_node1_t> float_node(const openvdb::FloatGrid::Ptr& grid)
{
    auto node = quorvel::testing::make_node(api::clsids::VDBFloatGrid);
    query<api::i_vdb_grid_float_t>(node)->set_grid(grid);
    node->update(nullptr, false);
    return node;
}

TEST(GridLookup, ValueIsTrilinearInIndexSpace)
{
    auto node = float_node(grid_with<openvdb::FloatGrid>({openvdb::Coord(0, 0, 0)}, 2.0f));
    struct point_case_t {
        point_3d_t point;
        float expected;
    } const cases[] = {
        {{{0, 0, 0}}, 2.0f}, {{{0.5f, 0, 0}}, 1.0f}, {{{1, 0, 0}}, 0.0f},
        {{{0.5f, 0.5f, 0.5f}}, 0.25f}, {{{-0.25f, 0, 0}}, 1.5f}, {{{40, 40, 40}}, 0.0f},
    };
    const auto* numeric = query<i_3d_numeric_t>(node).get();
    for (const point_case_t& c : cases)
        EXPECT_FLOAT_EQ(numeric->value(c.point, plain_context()), c.expected)
            << c.point[0] << " " << c.point[1] << " " << c.point[2];
    // before the first update the mapping is the identity too
    auto fresh = quorvel::testing::make_node(api::clsids::VDBFloatGrid);
    EXPECT_FLOAT_EQ(query<i_3d_numeric_t>(fresh)->value({{10, 10, 10}}, plain_context()), 100.0f);
}

TEST(GridLookup, VectorValueIsItsLuminance)
{
    struct vector_case_t {
        openvdb::Vec3s voxel;
        float expected;
    } const cases[] = {{{1, 0, 0}, 0.3f}, {{0, 1, 0}, 0.59f}, {{0, 0, 1}, 0.11f}, {{2, 2, 2}, 2.0f}};
    for (const vector_case_t& c : cases) {
        auto node = quorvel::testing::make_node(api::clsids::VDBVec3fGrid);
        query<api::i_vdb_grid_vec3f_t>(node)->set_grid(grid_with<openvdb::Vec3SGrid>({openvdb::Coord(3, 3, 3)}, c.voxel));
        node->update(nullptr, false);
        EXPECT_FLOAT_EQ(query<i_3d_numeric_t>(node)->value({{3, 3, 3}}, plain_context()), c.expected);
    }
}

TEST(GridLookup, SpectraAreTheScaledWhiteOfEachBasis)
{
    using namespace spectrum_testing;
    const context_at_t at(spread(400.0f, 700.0f));
    const auto& set = at.sample.wavelengths;
    auto node = float_node(grid_with<openvdb::FloatGrid>({openvdb::Coord(0, 0, 0)}, 2.0f));
    const auto* spectrum = query<i_3d_spectrum_t>(node).get();
    const spectral_value_t illuminant = spectrum->evaluate_illuminant({{0, 0, 0}}, at.context);
    const spectral_value_t reflectance = spectrum->evaluate_reflectance({{0, 0, 0}}, at.context);
    // the scale (white 1) reads as the reflectance white in both
    for (int i = 0; i < lanes; ++i) {
        const float scale = set.reflectance_basis()[basis_white][i];
        EXPECT_NEAR(illuminant[i], scale * 2.0f * set.illuminant_basis()[basis_white][i], 1e-5f) << i;
        EXPECT_NEAR(reflectance[i], scale * 2.0f * set.reflectance_basis()[basis_white][i], 1e-5f) << i;
    }
    // a hit is mapped by the mapping node: the same point gives the same reflectance
    surface_hit_t hit{};
    hit.P = vector4_t{0, 0, 0, 1};
    const spectral_value_t at_hit = query<i_surface_spectrum_t>(node)->evaluate_reflectance(hit, at.context);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(at_hit[i], reflectance[i]);
}

// The leaf (0..7)^3 filled with 1; rays along +x through y = z = 4.
struct line_case_t {
    const char* name;
    vector4_t origin, direction;
    float t_near, t_far;
    float limit;
    float sum; // of integrate
    float target;
    float distance, partial, start, end; // of integrate_to
};

const line_case_t line_cases[] = {
    // samples at 3, 4, 5, 6
    {"span [2.5, 6.2]", {0, 4, 4, 1}, {1, 0, 0, 0}, 2.5f, 6.2f, 100, 4, 2.5f, 4.5f, 2, 1, 1},
    {"limit passed", {0, 4, 4, 1}, {1, 0, 0, 0}, 2.5f, 6.2f, 3.5f, INFINITY, 10, 0, 4, 1, 0},
    {"limit met exactly", {0, 4, 4, 1}, {1, 0, 0, 0}, 2.5f, 6.2f, 4, 4, 4, 6, 3, 1, 1},
    // t doubled before clipping, the distance halved after
    {"direction of length 2", {0, 4, 4, 1}, {2, 0, 0, 0}, 1.25f, 3.1f, 100, 4, 2.5f, 2.25f, 2, 1, 1},
    {"miss", {0, 40, 4, 1}, {1, 0, 0, 0}, 0, INFINITY, 100, 0, 1, 0, 0, 0, 0},
    // t_near 0 starts at 1e-9: the first sample is at 1, the last at 7, then the leaf's box ends at 8
    {"from the origin on", {0, 4, 4, 1}, {1, 0, 0, 0}, 0, INFINITY, 100, 7, 1.5f, 1.5f, 1, 1, 1},
    {"no whole parameter", {0, 4, 4, 1}, {1, 0, 0, 0}, 2.2f, 2.8f, 100, 0, 0.5f, 0, 0, 1, 0},
    // met in the step of the sample at 3, which reaches back to 2: the distance stays at the segment's start
    {"target before the segment's start", {0, 4, 4, 1}, {1, 0, 0, 0}, 2.5f, 6.2f, 100, 4, 0.3f, 2.5f, 0, 1, 1},
    // a zero target is met where the segment starts
    {"zero target", {0, 4, 4, 1}, {1, 0, 0, 0}, 2.5f, 6.2f, 100, 4, 0, 2.5f, 0, 1, 1},
    // the start value is read where the segment starts, outside the grid
    {"start outside", {-5, 4, 4, 1}, {1, 0, 0, 0}, 0, INFINITY, 100, 8, 3, 7, 2, 0, 1},
    {"zero direction", {0, 4, 4, 1}, {0, 0, 0, 0}, 0, INFINITY, 100, 0, 1, 0, 0, 0, 0},
};

TEST(GridLookup, LineSumsFollowTheTable)
{
    auto node = float_node(filled_leaf(1.0f));
    const auto* line = query<i_line_integrable_3d_t>(node).get();
    for (const line_case_t& c : line_cases) {
        SCOPED_TRACE(c.name);
        const ray_t ray = make_ray(c.origin, c.direction, c.t_near, c.t_far);
        EXPECT_FLOAT_EQ(line->integrate(ray, c.limit, plain_context()), c.sum);
        float partial = -1, start = -1, end = -1;
        EXPECT_NEAR(line->integrate_to(ray, c.target, partial, start, end, plain_context()), c.distance, 1e-5f);
        EXPECT_FLOAT_EQ(partial, c.partial);
        EXPECT_FLOAT_EQ(start, c.start);
        EXPECT_FLOAT_EQ(end, c.end);
    }
}

TEST(GridLookup, EndValueIsTheSampleOfTheStepNotTheTarget)
{
    // densities 1, 2, 3, ... along x: the step that reaches the target carries its own sample
    auto grid = openvdb::FloatGrid::create(0.0f);
    auto accessor = grid->getAccessor();
    for (int x = 0; x < 8; ++x)
        for (int y = 3; y <= 5; ++y)
            for (int z = 3; z <= 5; ++z)
                accessor.setValueOn(openvdb::Coord(x, y, z), static_cast<float>(x));
    auto node = float_node(grid);
    float partial = 0, start = 0, end = 0;
    // samples 1 (at 1), 2 (at 2), 3 (at 3): the running sum 6 reaches 4.5 at 3 - 1.5/3
    const float t = query<i_line_integrable_3d_t>(node)->integrate_to(make_ray({0, 4, 4, 1}, {1, 0, 0, 0}, 0, INFINITY),
                                                                       4.5f, partial, start, end, plain_context());
    EXPECT_FLOAT_EQ(t, 2.5f);
    EXPECT_FLOAT_EQ(partial, 3.0f);
    EXPECT_FLOAT_EQ(end, 3.0f);
    EXPECT_NEAR(start, 0.0f, 1e-6f);
}

TEST(GridLookup, VoxelsShorterThanAUnitAreSampledEachAndWeightedByTheirLength)
{
    // the mapping scales by 4: a voxel is a quarter unit long along the ray
    auto node = float_node(filled_leaf(1.0f));
    quorvel::testing::connect(node, 1, [] {
        iptr<api::i_node1_t> mapping = quorvel::testing::make_node(api::clsids::Mapping3D);
        quorvel::testing::connect(mapping, 0,
                                   quorvel::testing::make_transform(api::clsids::SRTTransform,
                                                                     {{4, 4, 4, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
        return mapping;
    }());
    node->update(nullptr, false);
    const auto* line = query<i_line_integrable_3d_t>(node).get();
    // index x from 2.5 to 7.2: samples at index 3, 4, 5, 6, 7, each a quarter unit
    const ray_t ray = make_ray({0, 1, 1, 1}, {1, 0, 0, 0}, 0.625f, 1.8f);
    EXPECT_FLOAT_EQ(line->integrate(ray, 100, plain_context()), 1.25f);
    float partial = 0, start = 0, end = 0;
    // 0.6 is reached in the third quarter step, which ends at 1.25 with 0.75: 1.25 - 0.25 * 0.15 / 0.25
    EXPECT_NEAR(line->integrate_to(ray, 0.6f, partial, start, end, plain_context()), 1.1f, 1e-5f);
    EXPECT_FLOAT_EQ(partial, 0.5f);
    EXPECT_FLOAT_EQ(end, 1.0f);
    // from near the origin: a sample every quarter unit (index 1 to 6), not one per unit (index 4 only)
    EXPECT_FLOAT_EQ(line->integrate(make_ray({0, 1, 1, 1}, {1, 0, 0, 0}, 0.01f, 1.74f), 100, plain_context()), 1.5f);
}

TEST(GridLookup, ThreadsOfTwoPoolsReadOneNodeAtOnce)
{
    auto node = float_node(filled_leaf(1.0f));
    const auto* line = query<i_line_integrable_3d_t>(node).get();
    const auto* numeric = query<i_3d_numeric_t>(node).get();
    const unsigned count = 2 * std::max(2u, std::thread::hardware_concurrency());
    std::vector<int> wrong(count, 0);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            // two pools: indices repeat, and some lie beyond the table
            render_context_t context(i % (count / 2) + (i % 3 == 0 ? 1000 : 0), nullptr, nullptr, nullptr, nullptr,
                                     nullptr);
            for (int n = 0; n < 2000; ++n) {
                const float y = 3.0f + 0.001f * static_cast<float>(n % 1000);
                if (line->integrate(make_ray({0, y, 4, 1}, {1, 0, 0, 0}, 2.5f, 6.2f), 100, context) != 4.0f)
                    ++wrong[i];
                if (numeric->value({{4, y, 4}}, context) != 1.0f)
                    ++wrong[i];
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (unsigned i = 0; i < count; ++i)
        EXPECT_EQ(wrong[i], 0) << i;
}

} // namespace
