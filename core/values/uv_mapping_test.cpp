// UVMapping: known points and derivatives for scale, rotation and translation, the hit's texture
// coordinates as input, non-finite values, and values that change after the first update.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/values/transform_testing.h"
#include "core/values/uv_mapping.h"

namespace quorvel {
namespace {

using iface::iptr;
using namespace testing;
using iface::guid_t;

// Used for the scale and translation plugs, which both take a two-component value.
iptr<api::i_node1_t> make_float2(float u, float v)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(float2_t::create(nullptr, sml::float2{{u, v}}, api::i_node1_t::iid, node.slot()));
    return node;
}

// Used for the rotation plug, so the value is in degrees there.
iptr<api::i_node1_t> make_float(float value)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

// The members stand in plug order: scale is plug 0, rotation 1, translation 2.
struct uv_parameters_t {
    sml::float2 scale;
    float rotation; // degrees
    sml::float2 translation;
};

// A UV mapping whose plugs take new value nodes holding the parameters; updated once.
iptr<api::i_node1_t> make_uv_mapping(const uv_parameters_t& p)
{
    auto node = make_node(api::clsids::UVMapping);
    // The indices repeat the plug enumeration of uv_mapping.cpp, which is local to that file;
    // reordering the plugs there means changing them here too.
    connect(node, 0, make_float2(p.scale[0], p.scale[1]));
    connect(node, 1, make_float(p.rotation));
    connect(node, 2, make_float2(p.translation[0], p.translation[1]));
    // Without this update the mapping would still be the identity, whatever its plugs hold.
    node->update(nullptr, false);
    return node;
}

// A hit whose texture coordinates are (u, v); its own parameters and position are decoys.
surface_hit_t hit_at(float tex_u, float tex_v)
{
    surface_hit_t hit;
    hit.tex_u = tex_u;
    hit.tex_v = tex_v;
    // These differ from the texture coordinates the tests pass, so a mapping that read u and v
    // instead of tex_u and tex_v would give wrong points.
    hit.u = 0.125f;
    hit.v = 0.875f;
    hit.P = {7, 8, 9, 0};
    return hit;
}

::testing::AssertionResult near_2d(const point_2d_t& actual, const point_2d_t& expected, float tolerance = 2e-6f)
{
    // The tolerance is absolute, unlike in `near_column`, so 0 demands equal values. A NaN on
    // either side makes the condition false and fails.
    if (std::fabs(actual[0] - expected[0]) <= tolerance && std::fabs(actual[1] - expected[1]) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ") is not (" << expected[0]
                                         << ", " << expected[1] << ")";
}

// `d_du` and `d_dv` are the expected derivatives; they depend on the parameters but not on
// `point`, because the map is affine.
struct uv_case_t {
    const char* name;
    uv_parameters_t parameters;
    point_2d_t point;
    point_2d_t expected;
    point_2d_t d_du;
    point_2d_t d_dv;
};

// The order of steps shows in "scale, turn, translate": (1, 0) is scaled to (2, 0), turned to (0,
// 2) and moved to (0.25, 2.5). Translating before the turn would give (-0.5, 2.25) instead.
const uv_case_t uv_cases[] = {
    {"defaults map a point to itself", {{{1, 1}}, 0, {{0, 0}}}, {{0.3f, 0.7f}}, {{0.3f, 0.7f}}, {{1, 0}}, {{0, 1}}},
    {"scale then translate", {{{2, 3}}, 0, {{0.5f, 0}}}, {{1, 1}}, {{2.5f, 3}}, {{2, 0}}, {{0, 3}}},
    {"quarter turn takes u to v", {{{1, 1}}, 90, {{0, 0}}}, {{1, 0}}, {{0, 1}}, {{0, 1}}, {{-1, 0}}},
    {"quarter turn takes v to -u", {{{1, 1}}, 90, {{0, 0}}}, {{0, 1}}, {{-1, 0}}, {{0, 1}}, {{-1, 0}}},
    {"scale, turn, translate", {{{2, 1}}, 90, {{0.25f, 0.5f}}}, {{1, 0}}, {{0.25f, 2.5f}}, {{0, 2}}, {{-1, 0}}},
    {"results outside the unit square stay", {{{1, 1}}, 0, {{0, 0}}}, {{5.5f, -3}}, {{5.5f, -3}}, {{1, 0}}, {{0, 1}}},
    {"negative scale mirrors", {{{-1, 1}}, 0, {{0, 0}}}, {{0.25f, 0.5f}}, {{-0.25f, 0.5f}}, {{-1, 0}}, {{0, 1}}},
    {"zero scale collapses", {{{0, 1}}, 0, {{0, 0}}}, {{0.9f, 0.4f}}, {{0, 0.4f}}, {{0, 0}}, {{0, 1}}},
    {"turn by more than a full circle", {{{1, 1}}, 450, {{0, 0}}}, {{1, 0}}, {{0, 1}}, {{0, 1}}, {{-1, 0}}},
    {"eighth turn clockwise",
     {{{1, 1}}, -45, {{1, 0}}},
     {{1, 0}},
     {{1.70710678f, -0.70710678f}},
     {{0.70710678f, -0.70710678f}},
     {{0.70710678f, 0.70710678f}}},
};

TEST(UvMapping, KnownPointsAndDerivatives)
{
    for (const uv_case_t& c : uv_cases) {
        // Adds the case name to any failure below, since all cases share the same lines.
        SCOPED_TRACE(c.name);
        auto node = make_uv_mapping(c.parameters);
        auto planar = iface::query<i_2d_mapping_t>(node);
        auto surface = iface::query<i_surface_2d_mapping_t>(node);
        // Fatal, unlike the EXPECT checks, because both interfaces are dereferenced from here on.
        ASSERT_TRUE(planar && surface);

        // the rotated results carry the single-precision sine and cosine of the converted angle
        const float tolerance = 1e-5f;
        EXPECT_TRUE(near_2d(planar->map(c.point), c.expected, tolerance));
        const surface_hit_t hit = hit_at(c.point[0], c.point[1]);
        EXPECT_TRUE(near_2d(surface->map(hit), c.expected, tolerance));
        // No case expects -9, so a derivative that is never written fails the checks below.
        point_2d_t d_du{{-9, -9}}, d_dv{{-9, -9}};
        EXPECT_TRUE(near_2d(surface->map_with_derivatives(hit, d_du, d_dv), c.expected, tolerance));
        EXPECT_TRUE(near_2d(d_du, c.d_du, tolerance));
        EXPECT_TRUE(near_2d(d_dv, c.d_dv, tolerance));

        // the derivatives are those of the map itself
        const float h = 1.0f / 64.0f;
        // The map is affine, so a forward difference is exact apart from rounding: with a u scale
        // of 2, a step of 1/64 moves the result by 1/32, and the quotient is 2. Dividing by h
        // multiplies rounding errors by 64, hence the wider tolerance of 1e-3.
        const point_2d_t at = planar->map(c.point);
        const point_2d_t along_u = planar->map(point_2d_t{{c.point[0] + h, c.point[1]}});
        const point_2d_t along_v = planar->map(point_2d_t{{c.point[0], c.point[1] + h}});
        EXPECT_TRUE(near_2d(point_2d_t{{(along_u[0] - at[0]) / h, (along_u[1] - at[1]) / h}}, d_du, 1e-3f));
        EXPECT_TRUE(near_2d(point_2d_t{{(along_v[0] - at[0]) / h, (along_v[1] - at[1]) / h}}, d_dv, 1e-3f));
    }
}

TEST(UvMapping, SurfaceMappingReadsOnlyTheTextureCoordinates)
{
    // Unequal scales and a 30 degree turn make both coordinates contribute to both results, so a
    // change in either would show.
    auto node = make_uv_mapping({{{2, 3}}, 30, {{0.1f, 0.2f}}});
    auto surface = iface::query<i_surface_2d_mapping_t>(node);
    surface_hit_t a = hit_at(0.4f, 0.6f);
    surface_hit_t b = a;
    b.u = 0.9f;
    b.v = 0.05f;
    b.P = {-1, -2, -3, 0};
    // Tolerance 0 is right here: both calls run the same arithmetic on the same numbers.
    EXPECT_TRUE(near_2d(surface->map(a), surface->map(b), 0));
    // The planar and the surface overloads share one computation, so they agree exactly as well.
    EXPECT_TRUE(near_2d(surface->map(a), iface::query<i_2d_mapping_t>(node)->map(point_2d_t{{0.4f, 0.6f}}), 0));
}

TEST(UvMapping, NonFiniteValuesReadAsThePlugDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The fallback works per component: a scale of (NaN, 2) reads as (1, 2) and takes (0.5, 0.5)
    // to (0.5, 1). The finite component beside a bad one is kept.
    const uv_case_t cases[] = {
        {"NaN scale component", {{{nan, 2}}, 0, {{0, 0}}}, {{0.5f, 0.5f}}, {{0.5f, 1}}, {{1, 0}}, {{0, 2}}},
        {"infinite scale component", {{{3, -inf}}, 0, {{0, 0}}}, {{0.5f, 0.5f}}, {{1.5f, 0.5f}}, {{3, 0}}, {{0, 1}}},
        {"NaN rotation", {{{1, 1}}, nan, {{0, 0}}}, {{0.5f, 0.25f}}, {{0.5f, 0.25f}}, {{1, 0}}, {{0, 1}}},
        {"infinite rotation", {{{1, 1}}, inf, {{0, 0}}}, {{0.5f, 0.25f}}, {{0.5f, 0.25f}}, {{1, 0}}, {{0, 1}}},
        {"non-finite translation", {{{1, 1}}, 0, {{inf, nan}}}, {{0.5f, 0.25f}}, {{0.5f, 0.25f}}, {{1, 0}}, {{0, 1}}},
    };
    for (const uv_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = make_uv_mapping(c.parameters);
        point_2d_t d_du, d_dv;
        const point_2d_t mapped =
            iface::query<i_surface_2d_mapping_t>(node)->map_with_derivatives(hit_at(c.point[0], c.point[1]), d_du, d_dv);
        // Every case ends up with an angle of 0, whose sine and cosine are exactly 0 and 1, so the
        // tight default tolerance suffices.
        EXPECT_TRUE(near_2d(mapped, c.expected));
        EXPECT_TRUE(near_2d(d_du, c.d_du));
        EXPECT_TRUE(near_2d(d_dv, c.d_dv));
    }
}

TEST(UvMapping, ChangedValuesApplyAtTheNextUpdate)
{
    auto node = make_uv_mapping({{{1, 1}}, 0, {{0, 0}}});
    auto planar = iface::query<i_2d_mapping_t>(node);
    // The only source of plug 1 is the float node made by `make_uv_mapping`; setting its value
    // changes the mapping's input without touching the connection.
    auto rotation = *node->plugs().at(1)->connections().begin();

    // the application's setter invalidates the mapping through its dependents
    iface::query<api::i_float_t>(rotation)->set_value(90.0f);
    EXPECT_TRUE(static_cast<node_imp_t*>(node.get())->is_dirty());
    // `map` works from the sine and cosine stored by the last update, so it still gives the
    // unturned point.
    EXPECT_TRUE(near_2d(planar->map(point_2d_t{{1, 0}}), point_2d_t{{1, 0}})); // not before its update
    node->update(nullptr, false);
    EXPECT_TRUE(near_2d(planar->map(point_2d_t{{1, 0}}), point_2d_t{{0, 1}}, 1e-6f));

    // a disconnected input gets a fresh default at the next update
    auto scale_plug = node->plugs().at(0);
    // The rotation is still 90 degrees, so (1, 0) is scaled to (4, 0) and turned to (0, 4).
    connect(node, 0, make_float2(4, 4));
    node->update(nullptr, false);
    EXPECT_TRUE(near_2d(planar->map(point_2d_t{{1, 0}}), point_2d_t{{0, 4}}, 1e-5f));
    // Fetched from the plug because the disconnect needs the source itself, and the test kept no
    // handle to it.
    auto scale = *scale_plug->connections().begin();
    ASSERT_TRUE(node->disconnect(scale_plug, scale));
    scale = nullptr; // the mapping kept no reference of its own
    node->update(nullptr, false);
    // The one connection is the default source the update has put in.
    ASSERT_EQ(scale_plug->connections().size(), 1u);
    // The default scale of 1 gives (0, 1); had the old scale of 4 been kept, the result would
    // still be (0, 4).
    EXPECT_TRUE(near_2d(planar->map(point_2d_t{{1, 0}}), point_2d_t{{0, 1}}, 1e-6f));
}

} // namespace
} // namespace quorvel
