// The matrices of the two scale-rotate-translate transforms: known frames, the rotation order that tells
// the current class from the deprecated one, parents, and a zero scale.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/values/srt_transform.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using namespace testing;
using columns_t = std::array<column3_t, 4>;
using normal_columns_t = std::array<column3_t, 3>;

// Checks both classes against the same kinds of input, since they share their matrix code and
// differ in the rotation order. Most tests build nodes with make_transform from scale, rotation
// and translation, in that order, and compare the record or the row-major matrices with worked
// values. The last test instead assembles a stored node byte by byte, reads it, updates it once
// and expects the matrix of a freshly made deprecated node.
const iface::guid_t current = api::clsids::SRTTransform;
const iface::guid_t deprecated = clsids::SRTTransform_Deprecated;

struct srt_case {
    const char* name;
    iface::guid_t clsid;
    vector4_t scale, rotation, translation;
    // Images of the x, y and z axes, then the origin.
    columns_t forward;
    // Left empty, the inverse and the normal matrix are not compared with worked values; the
    // consistency check at the end of the loop still runs for the case.
    std::optional<columns_t> inverse = std::nullopt;
    std::optional<normal_columns_t> normal = std::nullopt;
};

TEST(SrtTransform, KnownFramesInBothRotationOrders)
{
    const vector4_t unit{1, 1, 1, 0}, zero{0, 0, 0, 0};
    // In "scale, turn, move" the x axis is stretched to (2, 0, 0) and then turned to (0, 2, 0).
    // Its normal column shrinks instead, to (0, 0.5, 0), and the inverse takes the origin (10, 0,
    // 0) away again, which in the unturned frame is a move by (0, 10, 0). The order shows with
    // angles (90, 0, 90): x ends at (0, 1, 0) in the current class but at (0, 0, 1) in the
    // deprecated one.
    const srt_case cases[] = {
        {"defaults", current, unit, zero, zero, identity_columns, identity_columns,
         normal_columns_t{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {"scale alone", current, {2, 3, 4, 0}, zero, zero, {{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}}},
         columns_t{{{0.5f, 0, 0}, {0, 1 / 3.0f, 0}, {0, 0, 0.25f}, {0, 0, 0}}}},
        {"x by 90 takes y to z", current, unit, {90, 0, 0, 0}, zero, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}}}},
        {"y by 90 takes x to -z", current, unit, {0, 90, 0, 0}, zero, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}}}},
        {"z by 90 takes x to y", current, unit, {0, 0, 90, 0}, zero, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0}}}},
        // x is turned first
        {"x then y", current, unit, {90, 90, 0, 0}, zero, {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 0, 0}}}},
        {"x then z", current, unit, {90, 0, 90, 0}, zero, {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}}}},
        {"scale, turn, move", current, {2, 1, 1, 0}, {0, 0, 90, 0}, {10, 0, 0, 0},
         {{{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 0, 0}}}, columns_t{{{0, -1, 0}, {0.5f, 0, 0}, {0, 0, 1}, {0, 10, 0}}},
         normal_columns_t{{{0, 0.5f, 0}, {-1, 0, 0}, {0, 0, 1}}}},
        // Rz(60) Ry(45) Rx(30) diag(2, 3, 4), worked out in double precision
        {"all three", current, {2, 3, 4, 0}, {30, 45, 60, 0}, {1, 2, 3, 0},
         {{{0.7071f, 1.2247f, -1.4142f}, {-1.7197f, 2.2176f, 1.0607f}, {2.9568f, 1.1213f, 2.4495f}, {1, 2, 3}}}},

        {"deprecated defaults", deprecated, unit, zero, zero, identity_columns, identity_columns},
        {"deprecated x by 90", deprecated, unit, {90, 0, 0, 0}, zero, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}}}},
        {"deprecated y by 90", deprecated, unit, {0, 90, 0, 0}, zero, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}}}},
        {"deprecated z by 90", deprecated, unit, {0, 0, 90, 0}, zero, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0}}}},
        // z is turned first: x goes to y, and the turn about x takes that on to z
        {"deprecated z then x", deprecated, unit, {90, 0, 90, 0}, zero,
         {{{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}}}},
        {"deprecated z then y", deprecated, unit, {0, 90, 90, 0}, zero,
         {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}}}},
        {"deprecated scale, turn, move", deprecated, {2, 1, 1, 0}, {0, 0, 90, 0}, {5, 0, 0, 0},
         {{{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 0, 0}}}, columns_t{{{0, -1, 0}, {0.5f, 0, 0}, {0, 0, 1}, {0, 5, 0}}}},
        // Rx(30) Ry(45) Rz(60) diag(2, 3, 4)
        {"deprecated all three", deprecated, {2, 3, 4, 0}, {30, 45, 60, 0}, {1, 2, 3, 0},
         {{{0.7071f, 1.8536f, 0.2537f}, {-1.8371f, 0.3805f, 2.3410f}, {2.8284f, -1.4142f, 2.4495f}, {1, 2, 3}}},
         std::nullopt,
         normal_columns_t{{{0.1768f, 0.4634f, 0.0634f}, {-0.2041f, 0.0423f, 0.2601f}, {0.1768f, -0.0884f, 0.1531f}}}},
    };
    for (const srt_case& c : cases) {
        SCOPED_TRACE(c.name);
        const transform_data_t record = record_of(make_transform(c.clsid, {c.scale, c.rotation, c.translation}));
        // the worked-out values carry four decimals
        EXPECT_TRUE(near_matrix(record.matrix, c.forward, 1e-4f));
        if (c.inverse) {
            EXPECT_TRUE(near_matrix(record.inverse_matrix, *c.inverse, 1e-4f));
        }
        if (c.normal) {
            EXPECT_TRUE(near_linear(record.normal_matrix, *c.normal, 1e-4f));
        }
        EXPECT_TRUE(consistent_record(record));
    }
}

TEST(SrtTransform, RowMajorMatricesForTheApplication)
{
    struct rows_case {
        const char* name;
        iface::guid_t clsid;
        vector4_t scale, rotation, translation;
        // Three rows of four, with the translation last in each row. The x axis (0, 2, 0) is
        // therefore read down the first column: 0 in row one, 2 in row two, 0 in row three.
        rows_t forward, inverse;
    };
    const rows_case cases[] = {
        {"deprecated", deprecated, {2, 1, 1, 0}, {0, 0, 90, 0}, {5, 0, 0, 0},
         {{{0, -1, 0, 5}, {2, 0, 0, 0}, {0, 0, 1, 0}}}, {{{0, 0.5f, 0, 0}, {-1, 0, 0, 5}, {0, 0, 1, 0}}}},
        {"current", current, {2, 1, 1, 0}, {0, 0, 90, 0}, {10, 0, 0, 0},
         {{{0, -1, 0, 10}, {2, 0, 0, 0}, {0, 0, 1, 0}}}, {{{0, 0.5f, 0, 0}, {-1, 0, 0, 10}, {0, 0, 1, 0}}}},
    };
    for (const rows_case& c : cases) {
        SCOPED_TRACE(c.name);
        const matrix_rows_t rows = rows_of(make_transform(c.clsid, {c.scale, c.rotation, c.translation}));
        EXPECT_TRUE(near_rows(rows.forward, c.forward));
        EXPECT_TRUE(near_rows(rows.inverse, c.inverse));
    }
}

TEST(SrtTransform, ParentAppliesAfterTheChild)
{
    // the parent turns 90 degrees about z and moves by (0, 5, 0); the child moves by (1, 0, 0)
    for (const iface::guid_t& clsid : {current, deprecated}) {
        // The child's origin (1, 0, 0) is turned to (0, 1, 0) and then moved to (0, 6, 0). Applied
        // the other way round, the parent first, it would land on (1, 5, 0), so the expected point
        // tells the two orders apart.
        auto parent = make_transform(current, {{1, 1, 1, 0}, {0, 0, 90, 0}, {0, 5, 0, 0}});
        auto child = make_transform(clsid, {{1, 1, 1, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}, parent);
        const transform_data_t& record = record_of(child);
        EXPECT_TRUE(near_column(apply_point(record.matrix, {0, 0, 0}), {0, 6, 0}));
        EXPECT_TRUE(near_column(xyz(record.matrix.x_axis), {0, 1, 0}));
        EXPECT_TRUE(near_rows(rows_of(child).forward, {{{0, -1, 0, 0}, {1, 0, 0, 6}, {0, 0, 1, 0}}}));
        EXPECT_TRUE(consistent_record(record));
    }

    // any parent: the record is the parent's matrix times the child's own
    auto parent = make_transform(current, {{1, 1, 1, 0}, {90, 0, 0, 0}, {5, 6, 7, 0}});
    const std::vector<vector4_t> inputs{{2, 3, 4, 0}, {30, 45, 60, 0}, {1, 2, 3, 0}};
    for (const iface::guid_t& clsid : {current, deprecated}) {
        // Without a parent the record's matrix is the node's own local matrix, the right-hand
        // factor of the product expected below.
        const transform_data_t own = record_of(make_transform(clsid, inputs));
        const transform_data_t record = record_of(make_transform(clsid, inputs, parent));
        EXPECT_TRUE(near_matrix(record.matrix, product_columns(record_of(parent).matrix, own.matrix)));
        EXPECT_TRUE(consistent_record(record));
    }
}

TEST(SrtTransform, ZeroScaleKeepsTheMatrixExactWithoutAnInverse)
{
    for (const iface::guid_t& clsid : {current, deprecated}) {
        const transform_data_t record =
            record_of(make_transform(clsid, {{0, 1, 1, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}}));
        // The comparison can be exact because the angles are zero: sine and one minus cosine are
        // both 0, so they cancel the estimated axis length in the rotations and leave only ones
        // and zeros to scale.
        EXPECT_TRUE(near_matrix(record.matrix, {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 0, 0}}}, 0));
        // The determinant is 0, its reciprocal comes out as NaN, and that spreads into the inverse
        // and the normal matrix while the forward matrix is untouched.
        EXPECT_FALSE(std::isfinite(record.inverse_matrix.x_axis.x));
        EXPECT_FALSE(std::isfinite(record.normal_matrix.x_axis.x));
    }
}

// "SRTTransform - Deprecated" as the oldest files store it: node and plug bodies of version 1.0.0 (no dirty
// flag, no plug type id, no changed flag), each vector plug with a Float3 source of the same age.
std::string oldest_deprecated_stream(const std::vector<vector4_t>& values)
{
    using test_bytes::hex;
    const char* const names[] = {"scale", "rotation", "translation", "parent"};
    std::string s = hex("02 00 00 00  00 00 00 00 {1EF46251-8263-4c53-A915-FC2E57EC521C}  00 00 01 00  04 00 00 00");
    // Object numbers are handed out in the order the objects appear in the stream: plug 1 with
    // source 2, plug 3 with source 4, plug 5 with source 6, and the parent plug as 7. The plug
    // numbers are kept because the sources and the closing table refer back to them.
    std::uint32_t next_object = 1, plug_object[4];
    for (std::uint32_t i = 0; i < 4; ++i) {
        plug_object[i] = next_object++;
        s += le32(i) + hex("02 00 00 00") + le32(plug_object[i]) + hex("{57DFF57D-ED05-4f3b-8745-13A26F5E0F68}");
        // The name is stored as a byte count and its characters, without a terminating zero.
        s += hex("00 00 01 00  01 00 00 00  00 00 00 00") + le32(i) + le32(std::strlen(names[i])) + names[i];
        s += hex("01 00 00 00") +
             hex(i < 3 ? "{27BD8DDE-33AB-426D-9FA1-57D09BCE2890}" : "{7EC45240-04A2-49ad-AE7D-06202F2C09FC}");
        if (i < 3) {
            // one source: a Float3 whose only dependent is this plug, then its three numbers
            s += hex("01 00 00 00  02 00 00 00") + le32(next_object++) + hex("{35959D30-9F43-46d8-977C-6D8B0C9DD0DC}");
            s += hex("00 00 01 00  00 00 00 00  00 00 00 00  01 00 00 00  01 00 00 00") + le32(plug_object[i]);
            // Twelve bytes are x, y and z, which lie next to each other in vector4_t; w is not
            // stored.
            s += std::string(reinterpret_cast<const char*>(&values[i].x), 12);
        } else {
            // A source count of zero: the parent plug is stored unconnected, which is what the
            // test later relies on to see a parent appear.
            s += hex("00 00 00 00");
        }
        s += hex("00 00 00 00"); // not multiple
    }
    s += hex("04 00 00 00");
    // The closing table lists each plug once more by index and object number, so it has to use the
    // numbers recorded in the loop above.
    for (std::uint32_t i = 0; i < 4; ++i)
        s += le32(i) + hex("01 00 00 00") + le32(plug_object[i]);
    return s + hex("00 00 00 00");
}

TEST(SrtTransform, DeprecatedNodeFromTheOldestBodiesKeepsItsClassSourcesAndMatrix)
{
    const std::vector<vector4_t> inputs{{2, 3, 4, 0}, {30, 45, 60, 0}, {1, 2, 3, 0}};
    auto node = read_stream(oldest_deprecated_stream(inputs));
    ASSERT_TRUE(node);
    // The node must not turn into the current class on loading: with x turned first, the same
    // three angles would give a different matrix.
    EXPECT_EQ(iface::query<iface::i_serializable_t>(node)->clsid(), deprecated);
    ASSERT_EQ(node->plugs().size(), 4u);
    for (std::int32_t i = 0; i < 3; ++i) {
        const auto& plug = node->plugs().at(i);
        ASSERT_EQ(plug->connections().size(), 1u);
        // The values are read from the connected sources, not from the matrix, and compared
        // exactly, since loading copies the bytes without any arithmetic.
        sml::float3 value{};
        iface::query<api::i_float3_t>(*plug->connections().begin())->get_value(value);
        EXPECT_TRUE(near_column({value[0], value[1], value[2]}, xyz(inputs[static_cast<std::size_t>(i)]), 0));
    }
    EXPECT_TRUE(near_matrix(record_of(node).matrix, identity_columns, 0)); // until its first update

    // Reading alone leaves the matrix at identity and the parent plug empty; the checks that
    // follow depend on this update.
    node->update(nullptr, false);
    EXPECT_EQ(node->plugs().at(3)->connections().size(), 1u); // the parent it lacked
    const transform_data_t made = record_of(make_transform(deprecated, inputs));
    // Zero tolerance holds because the loaded node and the new one run the same arithmetic on the
    // same inputs.
    EXPECT_TRUE(near_matrix(record_of(node).matrix, columns_of(made.matrix), 0));
    // These are the columns of "deprecated all three" written as rows: the first row gathers the x
    // parts 0.7071, -1.8371 and 2.8284 and the translation 1.
    EXPECT_TRUE(near_rows(rows_of(node).forward, {{{0.7071f, -1.8371f, 2.8284f, 1},
                                                   {1.8536f, 0.3805f, -1.4142f, 2},
                                                   {0.2537f, 2.3410f, 2.4495f, 3}}}));
}

} // namespace
} // namespace quorvel
