// Checker and circle: which source each mapped point picks (cells half-open, the disc's boundary inside),
// at hits and 2D points; thumbnails; the kept step size and diameter; points the lattice cannot hold; a
// surface-only mapping on the circle; sources that lack what a plug reads.
#include <cfloat>
#include <limits>

#include "core/framework/node_class.h"
#include "core/textures/texture_testing.h"
#include "core/values/float.h"
#include "object_model/object_factory.h"

namespace quorvel {
namespace {

using namespace texture_testing;
using namespace iface::literals;

struct pick_case_t {
    float u, v;
    int source;
};

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

const pick_case_t checker_cases[] = {
    {0.5f, 0.5f, 0},  {1.5f, 0.5f, 1},   {1.0f, 0.0f, 1},  {-0.5f, 0.5f, 1},
    {-0.5f, -0.5f, 0}, {0.999f, 0.999f, 0}, {2.0f, 1.0f, 1}, {-3.0f, 2.5f, 1},
    // beyond int32: the parity of whole floats; from 2^24 on every float is even
    {2147483648.0f, 0.5f, 0}, {-2147483904.0f, 1.5f, 1}, {16777215.0f, 0.5f, 1}, {1e30f, 3.5f, 1},
    {-FLT_MAX, 0.25f, 0}, {-2147483648.0f, 1.5f, 1}, {33554432.0f, 1.5f, 1}, {-16777215.0f, 0.5f, 1},
    // not numbers: source 0, whatever the other coordinate's parity
    {nan, 0.5f, 0}, {0.5f, nan, 0}, {inf, 1.5f, 0}, {-inf, 0.5f, 0}, {1.5f, inf, 0}, {1.5f, nan, 0},
};

const pick_case_t circle_cases[] = {
    {0.5f, 0.5f, 0}, {0.75f, 0.5f, 0}, {0.76f, 0.5f, 1}, {1.5f, 2.5f, 0}, {-0.25f, 0.5f, 0},
    {0.0f, 0.0f, 1}, {0.9f, 0.9f, 1},  {nan, 0.5f, 0},   {inf, inf, 0},   {1e30f, 0.5f, 1},
};

using two_source_textures = texture_fixture;

// Source 0 is white (value 1), source 1 black (value 0): the value tells the pick.
void expect_picks(const iptr<api::i_node1_t>& node, const pick_case_t& c, surface_hit_t hit,
                  const render_context_t& context)
{
    SCOPED_TRACE(::testing::Message() << "(" << c.u << ", " << c.v << ")");
    const float expected = c.source == 0 ? 1.0f : 0.0f;
    hit.tex_u = c.u;
    hit.tex_v = c.v;
    EXPECT_EQ(as<i_surface_numeric_t>(node)->evaluate(hit, context), expected);
    EXPECT_EQ(as<i_surface_spectrum_t>(node)->evaluate_reflectance(hit, context)[0] > 0.5f, c.source == 0);
    EXPECT_EQ(as<i_2d_numeric_t>(node)->evaluate(point_2d_t{c.u, c.v}, context), expected);
    const gradient_t g = as<i_surface_numeric_t>(node)->gradient(hit, context);
    EXPECT_EQ(g[0], 0.0f);
}

TEST_F(two_source_textures, CheckerPicksByTheParityOfTheCell)
{
    auto node = made(api::clsids::Checker2DTexture);
    for (const pick_case_t& c : checker_cases)
        expect_picks(node, c, hit, context());
    // the step size changes no result
    set_source(node, "step size", float_node(-5.0f));
    for (const pick_case_t& c : checker_cases)
        expect_picks(node, c, hit, context());
}

TEST_F(two_source_textures, CirclePicksTheDiscCentredInEveryCell)
{
    auto node = made(clsids::CircleTexture);
    for (const pick_case_t& c : circle_cases)
        expect_picks(node, c, hit, context());
    // the sign of the diameter does not matter; 1.5 puts the whole cell inside; 0 only the centre
    struct diameter_case_t {
        float diameter;
        pick_case_t pick;
    };
    const diameter_case_t diameters[] = {
        {-1.0f, {0.99f, 0.5f, 0}}, {-1.0f, {0.0f, 0.0f, 1}}, {1.5f, {0.0f, 0.0f, 0}},
        {0.0f, {0.5f, 0.5f, 0}},   {0.0f, {0.51f, 0.5f, 1}},
    };
    for (const diameter_case_t& d : diameters) {
        SCOPED_TRACE(d.diameter);
        set_source(node, "diameter", float_node(d.diameter));
        expect_picks(node, d.pick, hit, context());
    }
}

TEST_F(two_source_textures, ThumbnailsShowTheBareChoice)
{
    const auto checker = as<i_2d_rgb_color_t>(made(api::clsids::Checker2DTexture));
    const auto circle = as<i_2d_rgb_color_t>(made(clsids::CircleTexture));
    struct color_case_t {
        float u, v, checker, circle;
    };
    const color_case_t cases[] = {{0.1f, 0.1f, 0, 0}, {0.5f, 0.5f, 0, 1}, {0.7f, 0.4f, 0, 1},
                                  {1.5f, 0.5f, 1, 1}, {1.1f, 0.9f, 1, 0}, {0.99f, 0.01f, 0, 0}};
    for (const color_case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.u << ", " << c.v << ")");
        const vector4_t a = checker->color(point_2d_t{c.u, c.v});
        const vector4_t b = circle->color(point_2d_t{c.u, c.v});
        EXPECT_TRUE(a.x == c.checker && a.y == c.checker && a.z == c.checker && a.w == c.checker);
        EXPECT_TRUE(b.x == c.circle && b.y == c.circle && b.z == c.circle && b.w == c.circle);
    }
}

// The thumbnail's choice is made at the mapped point: a checker repeated four times over the square shows
// four checks a side, a circle four discs.
TEST_F(two_source_textures, ThumbnailsFollowTheMapping)
{
    struct mapped_case_t {
        float u, v, checker, circle;
    };
    const mapped_case_t cases[] = {{0.1f, 0.1f, 0, 1},    {0.3f, 0.1f, 1, 0},    {0.3f, 0.3f, 0, 0},
                                   {0.125f, 0.125f, 0, 1}, {0.375f, 0.125f, 1, 1}, {0.9f, 0.6f, 1, 1}};
    iptr<api::i_node1_t> scale;
    ASSERT_TRUE(float2_t::create(nullptr, sml::float2{{4.0f, 4.0f}}, api::i_node1_t::iid, scale.slot()));
    for (const iface::guid_t& clsid : {api::clsids::Checker2DTexture, clsids::CircleTexture}) {
        auto mapping = made(api::clsids::UVMapping);
        set_source(mapping, "scale", scale);
        auto node = made(clsid);
        set_source(node, "mapping", mapping);
        const auto color = as<i_2d_rgb_color_t>(node);
        for (const mapped_case_t& c : cases) {
            SCOPED_TRACE(::testing::Message() << "(" << c.u << ", " << c.v << ")");
            const float expected = clsid == api::clsids::Checker2DTexture ? c.checker : c.circle;
            EXPECT_EQ(color->color(point_2d_t{c.u, c.v}).x, expected);
        }
    }
}

// Sources evaluate at the unmapped hit or point and apply their own mapping: a checker inside a checker.
TEST_F(two_source_textures, SourcesNestAndReceiveTheArgumentsUnchanged)
{
    auto outer = made(api::clsids::Checker2DTexture);
    auto inner = made(clsids::CircleTexture);
    set_source(outer, "source 1", inner);
    // (1.5, 0.5): the checker's odd cell, whose source is the circle at the same point: inside the disc
    EXPECT_EQ(as<i_2d_numeric_t>(outer)->evaluate(point_2d_t{1.5f, 0.5f}, context()), 1.0f);
    EXPECT_EQ(as<i_2d_numeric_t>(outer)->evaluate(point_2d_t{1.05f, 0.05f}, context()), 0.0f);
    hit.tex_u = 1.5f;
    hit.tex_v = 0.5f;
    EXPECT_EQ(as<i_surface_numeric_t>(outer)->evaluate(hit, context()), 1.0f);
}

// A mapping node that answers only the surface mapping: it may stand on the circle's "mapping" plug but
// not on the checker's; 2D points then stay as they are.
class surface_only_mapping_imp_t final : public node_t<surface_only_mapping_imp_t, i_surface_2d_mapping_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data({"{6A1E7C39-0F0D-4D55-8E33-3C2D7B95E001}"_guid,
                                             iface::make_class_info("TestSurfaceOnlyMapping", answered_interfaces())});
        return data;
    }
    // Doubles the texture coordinates.
    point_2d_t map_with_derivatives(const surface_hit_t& hit, point_2d_t& d_du, point_2d_t& d_dv) const override
    {
        d_du = point_2d_t{2.0f, 0.0f};
        d_dv = point_2d_t{0.0f, 2.0f};
        return map(hit);
    }
    point_2d_t map(const surface_hit_t& hit) const override { return point_2d_t{2.0f * hit.tex_u, 2.0f * hit.tex_v}; }
};
class surface_only_mapping_t final : public node_object_t<surface_only_mapping_imp_t> {
public:
    using core_object_t::core_object_t;
};

TEST_F(two_source_textures, CircleWithASurfaceOnlyMappingLeaves2DPointsUnmapped)
{
    iptr<api::i_node1_t> mapping;
    ASSERT_TRUE(create_node<surface_only_mapping_t>(nullptr, api::i_node1_t::iid, mapping.slot()));
    auto checker = made(api::clsids::Checker2DTexture);
    EXPECT_FALSE(checker->connect(checker->find_plug("mapping"), mapping));

    auto circle = made(clsids::CircleTexture);
    set_source(circle, "mapping", mapping);
    // (0.25, 0.25) is outside the disc; doubled, (0.5, 0.5) is its centre
    EXPECT_EQ(as<i_2d_numeric_t>(circle)->evaluate(point_2d_t{0.25f, 0.25f}, context()), 0.0f);
    hit.tex_u = 0.25f;
    hit.tex_v = 0.25f;
    EXPECT_EQ(as<i_surface_numeric_t>(circle)->evaluate(hit, context()), 1.0f);
}

TEST_F(two_source_textures, SourcesLackingAnInterfaceReadAsThePlugDefault)
{
    for (const iface::guid_t& clsid : {api::clsids::Checker2DTexture, clsids::CircleTexture}) {
        auto node = made(clsid);
        force_source(node, "source 0", float_node(0.25f)); // no surface spectrum: the white default
        force_source(node, "mapping", float_node(3.0f));   // no mapping at all: the default UV mapping
        hit.tex_u = 0.5f;
        hit.tex_v = 0.5f;
        EXPECT_EQ(as<i_surface_numeric_t>(node)->evaluate(hit, context()), 1.0f);
        EXPECT_EQ(as<i_2d_numeric_t>(node)->evaluate(point_2d_t{0.5f, 0.5f}, context()), 1.0f);
        // a disconnected source gets a fresh default at the next update
        auto plug = node->find_plug("source 1");
        node->disconnect(plug, *plug->connections().begin());
        node->update(nullptr, false);
        EXPECT_EQ(plug->connections().size(), 1u);
    }
}

} // namespace
} // namespace quorvel
