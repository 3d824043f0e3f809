// LookAtTransform's matrix: known eye frames, parents, and the finite frames it keeps for degenerate input.
#include <gtest/gtest.h>

#include "core/values/look_at_transform.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using namespace testing;

const iface::guid_t look_at = api::clsids::LookAtTransform;

TEST(LookAtTransform, EyeFrameFromKnownInput)
{
    // eye (1, 2, 3) looking at the origin, +y up: z = (1, 2, 3) / sqrt 14
    const rows_t forward{{{0.94868f, 0, -0.31623f, 0}, {-0.16903f, 0.84515f, -0.50709f, 0},
                          {0.26726f, 0.53452f, 0.80178f, -3.74166f}}};
    const rows_t inverse{{{0.94868f, -0.16903f, 0.26726f, 1}, {0, 0.84515f, 0.53452f, 2},
                          {-0.31623f, -0.50709f, 0.80178f, 3}}};
    // only the up vector's direction across the view matters: (1, 3, 3) is +y plus the view direction
    for (const vector4_t up : {vector4_t{0, 1, 0, 0}, vector4_t{0, 5, 0, 0}, vector4_t{1, 3, 3, 0}}) {
        SCOPED_TRACE(up.x + up.y + up.z);
        auto node = make_transform(look_at, {{1, 2, 3, 0}, {0, 0, 0, 0}, up});
        const matrix_rows_t rows = rows_of(node);
        EXPECT_TRUE(near_rows(rows.forward, forward));
        EXPECT_TRUE(near_rows(rows.inverse, inverse));
        EXPECT_TRUE(consistent_record(record_of(node)));
    }
}

TEST(LookAtTransform, DefaultsLookFromBehindTheOriginAlongZ)
{
    auto node = make_transform(look_at, {});
    const transform_data_t& record = record_of(node);
    EXPECT_TRUE(near_matrix(record.matrix, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, -2}}}));
    // a camera inverts it: it sits at the eye and looks along +z
    EXPECT_TRUE(near_column(apply_point(record.inverse_matrix, {0, 0, 0}), {0, 0, -2}));
    EXPECT_TRUE(near_column(xyz(record.inverse_matrix.z_axis), {0, 0, -1}));
}

TEST(LookAtTransform, ParentAppliesAfterTheEyeFrame)
{
    const std::vector<vector4_t> inputs{{1, 2, 3, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}};
    const matrix_rows_t own = rows_of(make_transform(look_at, inputs));

    auto moved = make_transform(look_at, inputs,
                                make_transform(api::clsids::SRTTransform, {{1, 1, 1, 0}, {0, 0, 0, 0}, {10, 0, 0, 0}}));
    const matrix_rows_t moved_rows = rows_of(moved);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(moved_rows.forward[i], own.forward[i] + (i == 3 ? 10.0f : 0.0f), 1e-5f) << "element " << i;

    auto stretch_x = make_transform(api::clsids::SRTTransform, {{2, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    auto stretched = make_transform(look_at, inputs, stretch_x);
    const matrix_rows_t stretched_rows = rows_of(stretched);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(stretched_rows.forward[i], own.forward[i] * (i < 4 ? 2.0f : 1.0f), 1e-5f) << "element " << i;
    EXPECT_TRUE(consistent_record(record_of(stretched)));
}

TEST(LookAtTransform, DegenerateInputKeepsAFiniteFrame)
{
    struct degenerate_case {
        const char* name;
        vector4_t eye, target, up;
        std::array<column3_t, 4> forward;
    };
    const degenerate_case cases[] = {
        // the eye on the target keeps the default view direction, +z
        {"eye on the target", {3, 3, 3, 0}, {3, 3, 3, 0}, {0, 1, 0, 0},
         {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {3, -3, 3}}}},
        // an up along the view gives way to +y, and +y along the view to +z
        {"up along the view", {1, 2, 3, 0}, {0, 0, 0, 0}, {2, 4, 6, 0},
         {{{0.94868f, -0.16903f, 0.26726f}, {0, 0.84515f, 0.53452f}, {-0.31623f, -0.50709f, 0.80178f},
           {0, 0, -3.74166f}}}},
        {"zero up", {1, 2, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
         {{{0.94868f, -0.16903f, 0.26726f}, {0, 0.84515f, 0.53452f}, {-0.31623f, -0.50709f, 0.80178f},
           {0, 0, -3.74166f}}}},
        {"view along +y with +y up", {0, 5, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0},
         {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, -5}}}},
        // lengths whose squares leave the float range still normalise
        {"eye a hair from the target", {1e-25f, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0},
         {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}}}},
        {"eye far away", {1e30f, 0, 0, 0}, {0, 0, 0, 0}, {0, 1e30f, 0, 0},
         {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1e30f}}}},
    };
    for (const degenerate_case& c : cases) {
        SCOPED_TRACE(c.name);
        const transform_data_t record = record_of(make_transform(look_at, {c.eye, c.target, c.up}));
        EXPECT_TRUE(all_finite(record));
        EXPECT_TRUE(near_matrix(record.matrix, c.forward, 1e-4f));
    }
}

} // namespace
} // namespace quorvel
