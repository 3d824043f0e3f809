// The matrix mappings, Mapping3D and UVWMapping: points through the connected transform's matrix, hits
// (position and derivatives, or texture coordinates), the forwarded record, and transforms that change,
// go away or overflow.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/object_factory.h"
#include "core/values/mapping_3d.h"
#include "core/values/transform_testing.h"
#include "core/values/uvw_mapping.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"

namespace quorvel {
namespace {

using iface::iptr;
using namespace testing;
using iface::guid_t;

const guid_t matrix_mappings[] = {api::clsids::Mapping3D, api::clsids::UVWMapping};

const char* name_of(const guid_t& clsid) { return clsid == api::clsids::Mapping3D ? "Mapping3D" : "UVWMapping"; }

// A mapping of class `clsid` connected to `transform` (its default when null); updated once.
iptr<api::i_node1_t> make_mapping(const guid_t& clsid, const iptr<api::i_node1_t>& transform = nullptr)
{
    auto node = make_node(clsid);
    if (transform)
        connect(node, 0, transform);
    node->update(nullptr, false);
    return node;
}

// An SRTTransform holding scale, rotation (degrees) and translation; updated once.
iptr<api::i_node1_t> make_srt(const vector4_t& scale, const vector4_t& rotation, const vector4_t& translation)
{
    return make_transform(api::clsids::SRTTransform, {scale, rotation, translation});
}

column3_t mapped(const iptr<api::i_node1_t>& mapping, const column3_t& p)
{
    return xyz(iface::query<i_3d_mapping_t>(mapping)->map(point_3d_t{{p[0], p[1], p[2]}}));
}

struct point_case_t {
    const char* name;
    vector4_t scale, rotation, translation;
    column3_t point;
    column3_t expected;
};

TEST(MatrixMappings, PointsGoThroughTheTransformsMatrix)
{
    const point_case_t cases[] = {
        {"default transform", {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {"scale 2 and move along x", {2, 2, 2, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, {3, 2, 2}},
        {"quarter turn about z", {1, 1, 1, 0}, {0, 0, 90, 0}, {0, 0, 0, 0}, {1, 0, 5}, {0, 1, 5}},
        {"per-axis scale, turn and move", {1, 2, 3, 0}, {90, 0, 0, 0}, {0, 0, 10, 0}, {1, 1, 1}, {1, -3, 12}},
    };
    for (const guid_t& clsid : matrix_mappings) {
        for (const point_case_t& c : cases) {
            SCOPED_TRACE(std::string(name_of(clsid)) + ": " + c.name);
            auto mapping = make_mapping(clsid, make_srt(c.scale, c.rotation, c.translation));
            EXPECT_TRUE(near_column(mapped(mapping, c.point), c.expected));
        }
        // a fresh mapping updated once is connected to a new SRTTransform and maps every point to itself
        EXPECT_TRUE(near_column(mapped(make_mapping(clsid), {1, 2, 3}), {1, 2, 3}, 0));
    }
}

TEST(MatrixMappings, LookAtTransformMapsByItsMatrixNotItsInverse)
{
    // the default look-at carries its eye (0, 0, -2) to the origin
    auto look_at = make_transform(api::clsids::LookAtTransform, {});
    for (const guid_t& clsid : matrix_mappings) {
        SCOPED_TRACE(name_of(clsid));
        auto mapping = make_mapping(clsid, look_at);
        EXPECT_TRUE(near_column(mapped(mapping, {0, 0, -2}), {0, 0, 0}));
        EXPECT_TRUE(near_column(mapped(mapping, {1, 0, 0}), {-1, 0, -2}));
    }
}

struct hit_case_t {
    const char* name;
    vector4_t scale, rotation, translation;
    column3_t point, d_du, d_dv;
};

TEST(Mapping3D, HitPositionIsAPointAndItsDerivativesAreDirections)
{
    surface_hit_t hit;
    hit.P = {1, 1, 1, 0};
    hit.dPdu = {1, 0, 0, 0};
    hit.dPdv = {0, 0.5f, 0.5f, 0};
    hit.u = 0.25f;
    hit.v = 0.75f;
    hit.tex_u = 0.5f;
    const hit_case_t cases[] = {
        {"identity", {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0.5f, 0.5f}},
        {"scale 2 and move: no translation in the derivatives", {2, 2, 2, 0}, {0, 0, 0, 0}, {1, 0, 0, 0},
         {3, 2, 2}, {2, 0, 0}, {0, 1, 1}},
        {"quarter turn about z", {1, 1, 1, 0}, {0, 0, 90, 0}, {0, 0, 4, 0}, {-1, 1, 5}, {0, 1, 0}, {-0.5f, 0, 0.5f}},
    };
    for (const hit_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto mapping = iface::query<i_surface_3d_mapping_t>(
            make_mapping(api::clsids::Mapping3D, make_srt(c.scale, c.rotation, c.translation)));
        vector4_t d_du, d_dv;
        const column3_t point = xyz(mapping->map_with_derivatives(hit, d_du, d_dv));
        EXPECT_TRUE(near_column(point, c.point));
        EXPECT_TRUE(near_column(xyz(d_du), c.d_du));
        EXPECT_TRUE(near_column(xyz(d_dv), c.d_dv));
        EXPECT_TRUE(near_column(xyz(mapping->map(hit)), point, 0));
    }
}

TEST(UvwMapping, TextureCoordinatesArePointsOfTheUvwPlane)
{
    surface_hit_t hit;
    hit.tex_u = 0.25f;
    hit.tex_v = 0.5f;
    hit.u = 0.9f; // the primitive's own parameters and position are not read
    hit.v = 0.1f;
    hit.P = {10, 20, 30, 0};
    hit.dPdu = {5, 5, 5, 0};
    const hit_case_t cases[] = {
        {"identity", {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.25f, 0.5f, 0}, {1, 0, 0}, {0, 1, 0}},
        {"scale 2 and move", {2, 2, 2, 0}, {0, 0, 0, 0}, {1, 2, 3, 0}, {1.5f, 3, 3}, {2, 0, 0}, {0, 2, 0}},
        {"move only: derivatives stay the unit axes", {1, 1, 1, 0}, {0, 0, 0, 0}, {-4, 0, 7, 0}, {-3.75f, 0.5f, 7},
         {1, 0, 0}, {0, 1, 0}},
        {"quarter turn about x lifts v into z", {1, 1, 1, 0}, {90, 0, 0, 0}, {0, 0, 0, 0}, {0.25f, 0, 0.5f},
         {1, 0, 0}, {0, 0, 1}},
    };
    for (const hit_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto mapping = iface::query<i_surface_3d_mapping_t>(
            make_mapping(api::clsids::UVWMapping, make_srt(c.scale, c.rotation, c.translation)));
        vector4_t d_du, d_dv;
        const column3_t point = xyz(mapping->map_with_derivatives(hit, d_du, d_dv));
        EXPECT_TRUE(near_column(point, c.point));
        EXPECT_TRUE(near_column(xyz(d_du), c.d_du));
        EXPECT_TRUE(near_column(xyz(d_dv), c.d_dv));
        EXPECT_TRUE(near_column(xyz(mapping->map(hit)), point, 0));
    }

    // on a mesh every triangle has its own barycentric u and v: hits with the same texture coordinates
    // but different primitive parameters map to the same point, and different texture coordinates do not
    auto mapping = iface::query<i_surface_3d_mapping_t>(make_mapping(api::clsids::UVWMapping));
    surface_hit_t other = hit;
    other.u = 0.0f;
    other.v = 0.5f;
    EXPECT_TRUE(near_column(xyz(mapping->map(other)), xyz(mapping->map(hit)), 0));
    other.tex_u = 0.75f;
    EXPECT_FALSE(near_column(xyz(mapping->map(other)), xyz(mapping->map(hit)), 0));
}

TEST(MatrixMappings, MatricesForwardTheLiveRecordWhileMappingUsesTheCopy)
{
    for (const guid_t& clsid : matrix_mappings) {
        SCOPED_TRACE(name_of(clsid));
        // before its first update a mapping has no transform: it answers the identity, not null
        auto fresh = iface::query<i_transform_t>(make_node(clsid));
        ASSERT_TRUE(fresh->matrices());
        EXPECT_TRUE(near_matrix(fresh->matrices()->matrix, identity_columns, 0));

        auto transform = make_srt({1, 1, 1, 0}, {0, 0, 0, 0}, {1, 0, 0, 0});
        auto mapping = make_mapping(clsid, transform);
        EXPECT_EQ(iface::query<i_transform_t>(mapping)->matrices(), &record_of(transform));

        // the transform changes and is updated alone: its record shows it at once, the mapping's points
        // only after the mapping's own update
        auto translation = *transform->plugs().at(2)->connections().begin();
        iface::query<api::i_float3_t>(translation)->set_value(sml::float3{{5, 0, 0}});
        transform->update(nullptr, false);
        EXPECT_TRUE(near_column(xyz(iface::query<i_transform_t>(mapping)->matrices()->matrix.origin), {5, 0, 0}));
        EXPECT_TRUE(near_column(mapped(mapping, {0, 0, 0}), {1, 0, 0}));
        mapping->update(nullptr, false);
        EXPECT_TRUE(near_column(mapped(mapping, {0, 0, 0}), {5, 0, 0}));
    }
}

TEST(MatrixMappings, ADisconnectedTransformIsNeverReadAgain)
{
    for (const guid_t& clsid : matrix_mappings) {
        SCOPED_TRACE(name_of(clsid));
        auto transform = make_srt({3, 3, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
        auto mapping = make_mapping(clsid, transform);
        const auto& plug = mapping->plugs().at(0);
        ASSERT_TRUE(mapping->disconnect(plug, transform));
        transform = nullptr; // the last reference: the transform is gone

        // until the next update: the identity record, and points through the last copy
        EXPECT_TRUE(near_matrix(iface::query<i_transform_t>(mapping)->matrices()->matrix, identity_columns, 0));
        EXPECT_TRUE(near_column(mapped(mapping, {1, 1, 1}), {3, 3, 3}));
        // the next update connects a fresh default
        mapping->update(nullptr, false);
        ASSERT_EQ(plug->connections().size(), 1u);
        EXPECT_TRUE(near_column(mapped(mapping, {1, 1, 1}), {1, 1, 1}, 0));
    }
}

TEST(MatrixMappings, ATransformThatOverflowsMapsAsTheIdentity)
{
    // each scale is finite, their product is not
    auto parent = make_srt({1e30f, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    auto transform = make_transform(api::clsids::SRTTransform, {{1e30f, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, parent);
    ASSERT_FALSE(std::isfinite(record_of(transform).matrix.x_axis.x));
    for (const guid_t& clsid : matrix_mappings) {
        SCOPED_TRACE(name_of(clsid));
        auto mapping = make_mapping(clsid, transform);
        EXPECT_TRUE(near_column(mapped(mapping, {1, 2, 3}), {1, 2, 3}, 0));
        surface_hit_t hit;
        hit.P = {1, 2, 3, 0};
        hit.dPdu = {1, 0, 0, 0};
        hit.dPdv = {0, 1, 0, 0};
        hit.tex_u = 0.5f;
        hit.tex_v = 0.5f;
        vector4_t d_du, d_dv;
        const vector4_t point = iface::query<i_surface_3d_mapping_t>(mapping)->map_with_derivatives(hit, d_du, d_dv);
        for (float lane : {point.x, point.y, point.z, d_du.x, d_du.y, d_du.z, d_dv.x, d_dv.y, d_dv.z})
            EXPECT_TRUE(std::isfinite(lane));
        // the forwarded record is still the transform's own
        EXPECT_EQ(iface::query<i_transform_t>(mapping)->matrices(), &record_of(transform));
    }
}

TEST(MatrixMappings, WrittenAndReadBackMapsAsBefore)
{
    for (const guid_t& clsid : matrix_mappings) {
        SCOPED_TRACE(name_of(clsid));
        auto mapping = make_mapping(clsid, make_srt({2, 1, 1, 0}, {0, 0, 30, 0}, {1, 2, 3, 0}));
        const column3_t before = mapped(mapping, {0.5f, -1, 2});

        auto stream = std::make_shared<std::stringstream>();
        iface::make_writer(stream, 0x00010204)->write_object(iface::query<iface::i_serializable_t>(mapping));
        auto factory = iface::make_basic_factory();
        register_node_classes(*factory, node_classes());
        auto reader = iface::make_reader(stream, factory, 0x00010204);
        iptr<iface::i_serializable_t> object;
        ASSERT_TRUE(reader->read_object(object));
        auto read = iface::query<api::i_node1_t>(object);
        ASSERT_TRUE(read);
        read->update(nullptr, false);
        auto transform = *read->plugs().at(0)->connections().begin();
        EXPECT_EQ(iface::query<iface::i_serializable_t>(transform)->clsid(), api::clsids::SRTTransform);
        EXPECT_TRUE(near_column(mapped(read, {0.5f, -1, 2}), before, 0));
    }
}

} // namespace
} // namespace quorvel
