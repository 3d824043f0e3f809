// The noise textures (fBm, turbulence, windy and their deprecated forms) through the class table: the
// pattern times the scale at hits and 2D points, the range from min and max, the octave count, the
// product-rule derivatives against finite differences, thumbnails without the scale, and sources that a
// stored body left on a plug although they lack what it reads.
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "core/textures/improved_noise.h"
#include "core/textures/texture_testing.h"

namespace quorvel {
namespace {

using namespace texture_testing;

float windy(const vector4_t& p)
{
    const vector4_t q{p.x * 0.1f, p.y * 0.1f, p.z * 0.1f, 0.0f};
    return smoothed_abs(fbm_sum(q, 0.5f, 3), 1e-5f).value * fbm_sum(p, 0.5f, 6);
}

float fbm(const vector4_t& p, std::int32_t octaves, float roughness) { return fbm_sum(p, roughness, octaves); }
float turbulence(const vector4_t& p, std::int32_t octaves, float roughness)
{
    return turbulence_sum(p, roughness, octaves);
}

struct noise_class_t {
    const char* name;
    iface::guid_t clsid;
    bool current;
    bool has_octaves;
    // the bare pattern at p for an octave count and roughness
    std::function<float(const vector4_t&, std::int32_t, float)> pattern;
};

const noise_class_t noise_classes[] = {
    {"FBmTexture", api::clsids::FBmTexture, true, true, fbm},
    {"TurbolenceTexture", api::clsids::TurbolenceTexture, true, true, turbulence},
    {"WindyTexture", api::clsids::WindyTexture, true, false, [](const vector4_t& p, std::int32_t, float) { return windy(p); }},
    {"FBmTexture-Deprecated", clsids::FBmTexture_Deprecated, false, true, fbm},
    {"TurbolenceTexture-Deprecated", clsids::TurbolenceTexture_Deprecated, false, true, turbulence},
    {"WindyTexture-Deprecated", clsids::WindyTexture_Deprecated, false, false,
     [](const vector4_t& p, std::int32_t, float) { return windy(p); }},
};

using noise_textures = texture_fixture;

TEST_F(noise_textures, DefaultsGiveThePatternTimesTheWhiteScaleAtHitsAndPoints)
{
    const auto white = as<i_surface_spectrum_t>(rgb_node(1, 1, 1));
    for (const noise_class_t& c : noise_classes) {
        SCOPED_TRACE(c.name);
        auto node = made(c.clsid);
        const float n = c.pattern(hit.P, 8, 0.5f);
        EXPECT_NEAR(as<i_surface_numeric_t>(node)->evaluate(hit, context()), n, 1e-6f);
        EXPECT_TRUE(near_spectrum(as<i_surface_spectrum_t>(node)->evaluate_illuminant(hit, context()),
                                  white->evaluate_illuminant(hit, context()) * n));
        EXPECT_TRUE(near_spectrum(as<i_surface_spectrum_t>(node)->evaluate_reflectance(hit, context()),
                                  white->evaluate_reflectance(hit, context()) * n));
        // the thumbnail: the pattern at (u, v, 0), all four lanes
        const vector4_t color = as<i_2d_rgb_color_t>(node)->color(point_2d_t{0.35f, 0.8f});
        const float at_point = c.pattern(vector4_t{0.35f, 0.8f, 0.0f, 0.0f}, 8, 0.5f);
        EXPECT_NEAR(color.x, at_point, 1e-6f);
        EXPECT_EQ(color.x, color.w);
        if (!c.current) {
            EXPECT_FALSE(iface::query<i_2d_numeric_t>(node));
            EXPECT_FALSE(iface::query<i_2d_spectrum_t>(node));
            continue;
        }
        const point_2d_t point{1.35f, -0.8f};
        const point_2d_t planar_white_point = point;
        EXPECT_NEAR(as<i_2d_numeric_t>(node)->evaluate(point, context()),
                    c.pattern(vector4_t{1.35f, -0.8f, 0.0f, 0.0f}, 8, 0.5f), 1e-6f);
        EXPECT_TRUE(near_spectrum(
            as<i_2d_spectrum_t>(node)->evaluate_reflectance(point, context()),
            as<i_2d_spectrum_t>(rgb_node(1, 1, 1))->evaluate_reflectance(planar_white_point, context()) *
                c.pattern(vector4_t{1.35f, -0.8f, 0.0f, 0.0f}, 8, 0.5f)));
    }
}

TEST_F(noise_textures, MinAndMaxRemapInEitherOrderWithoutClamping)
{
    struct range_case_t {
        float min, max, low, span;
    };
    const range_case_t cases[] = {
        {0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.3f, 0.3f, 0.3f, 0.0f},
        {-1.0f, 2.0f, -1.0f, 3.0f}, {2.0f, -1.0f, -1.0f, 3.0f},
    };
    for (const noise_class_t& c : noise_classes) {
        if (!c.current)
            continue;
        for (const range_case_t& r : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " min " << r.min << " max " << r.max);
            auto node = made(c.clsid);
            set_source(node, "min", float_node(r.min));
            set_source(node, "max", float_node(r.max));
            set_source(node, "scale", rgb_node(0.5f, 0.5f, 0.5f)); // luminance 0.5^2.2
            const float scale = std::pow(0.5f, 2.2f);
            const float expected = (c.pattern(hit.P, 8, 0.5f) * r.span + r.low) * scale;
            EXPECT_NEAR(as<i_surface_numeric_t>(node)->evaluate(hit, context()), expected, 2e-5f);
            // the thumbnail shows the remapped pattern without the scale
            EXPECT_NEAR(as<i_2d_rgb_color_t>(node)->color(point_2d_t{0.3f, 0.6f}).y,
                        c.pattern(vector4_t{0.3f, 0.6f, 0.0f, 0.0f}, 8, 0.5f) * r.span + r.low, 2e-5f);
        }
    }
}

// Below one octave the current classes give the lower end of the range, the deprecated ones 0; a count
// far beyond the last finite frequency gives what 129 octaves give.
TEST_F(noise_textures, OctaveCountsFromIntNodes)
{
    for (const noise_class_t& c : noise_classes) {
        if (!c.has_octaves)
            continue;
        SCOPED_TRACE(c.name);
        auto node = made(c.clsid);
        if (c.current) {
            set_source(node, "min", float_node(0.25f));
            set_source(node, "max", float_node(0.75f));
        }
        const float low = c.current ? 0.25f : 0.0f;
        const float span = c.current ? 0.5f : 1.0f;
        for (std::int32_t count : {0, -3}) {
            set_source(node, "octaves", int_node(count));
            EXPECT_EQ(as<i_surface_numeric_t>(node)->evaluate(hit, context()), low);
            EXPECT_EQ(as<i_2d_rgb_color_t>(node)->color(point_2d_t{0.3f, 0.6f}).x, low);
            const gradient_t g = as<i_surface_numeric_t>(node)->gradient(hit, context());
            EXPECT_EQ(g[0], 0.0f);
            EXPECT_EQ(g[1], 0.0f);
        }
        set_source(node, "octaves", int_node(INT_MAX));
        set_source(node, "roughness", float_node(1.0f));
        const float value = as<i_surface_numeric_t>(node)->evaluate(hit, context());
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_NEAR(value, c.pattern(hit.P, max_octave_count, 1.0f) * span + low, 1e-5f);
    }
}

// The pattern's gradient as the octave sums with derivatives give it (the corner values held fixed, so
// it is not the exact derivative of the noise).
vector4_t pattern_gradient(const noise_class_t& c, const vector4_t& p, std::int32_t octaves)
{
    vector4_t g;
    if (std::string(c.name).rfind("Windy", 0) == 0) {
        vector4_t w, h;
        fbm_sum_with_derivatives(w, vector4_t{p.x * 0.1f, p.y * 0.1f, p.z * 0.1f, 0.0f}, 0.5f, 3);
        fbm_sum_with_derivatives(h, p, 0.5f, 6);
        const smoothed_abs_t m = smoothed_abs(w.x, 1e-5f);
        return {m.value * h.x, h.x * m.slope * 0.1f * w.y + m.value * h.y, h.x * m.slope * 0.1f * w.z + m.value * h.z,
                h.x * m.slope * 0.1f * w.w + m.value * h.w};
    }
    if (std::string(c.name).rfind("Turbolence", 0) == 0)
        return turbulence_sum_with_derivatives(g, p, 0.5f, octaves);
    return fbm_sum_with_derivatives(g, p, 0.5f, octaves);
}

// d/du of scale x (pattern x span + low): x span (g . dP/du) + (n span + low) dx/du, with the scale
// another fBm texture, so that its own derivatives and the lower end of the range take part.
TEST_F(noise_textures, DerivativesFollowTheProductRule)
{
    auto scale = made(api::clsids::FBmTexture);
    set_source(scale, "octaves", int_node(2));
    set_source(scale, "min", float_node(1.0f));
    set_source(scale, "max", float_node(2.0f));
    const auto scale_numeric = as<i_surface_numeric_t>(scale);
    for (const noise_class_t& c : noise_classes) {
        SCOPED_TRACE(c.name);
        auto node = made(c.clsid);
        if (c.has_octaves)
            set_source(node, "octaves", int_node(3));
        float low = 0.0f, span = 1.0f, x = 1.0f;
        gradient_t dx{0.0f, 0.0f};
        if (c.current) {
            set_source(node, "min", float_node(0.9f));
            set_source(node, "max", float_node(0.2f));
            set_source(node, "scale", scale);
            low = 0.2f;
            span = 0.7f;
            x = scale_numeric->evaluate(hit, context());
            dx = scale_numeric->gradient(hit, context());
            EXPECT_NE(dx[0], 0.0f);
        }
        const vector4_t n = pattern_gradient(c, hit.P, 3);
        const gradient_t g = as<i_surface_numeric_t>(node)->gradient(hit, context());
        const vector4_t* directions[2] = {&hit.dPdu, &hit.dPdv};
        for (int axis = 0; axis < 2; ++axis) {
            const vector4_t& d = *directions[axis];
            const float along = n.y * d.x + n.z * d.y + n.w * d.z;
            const float expected = x * span * along + (n.x * span + low) * dx[axis];
            EXPECT_NEAR(g[axis], expected, 1e-5f * (1.0f + std::fabs(expected))) << "axis " << axis;
        }
        EXPECT_NEAR(as<i_surface_numeric_t>(node)->evaluate(hit, context()), x * (n.x * span + low), 1e-5f);
    }
}

TEST_F(noise_textures, MinEqualToMaxGivesThatValueTimesTheScaleAndItsDerivatives)
{
    auto scale = made(api::clsids::TurbolenceTexture);
    for (const noise_class_t& c : noise_classes) {
        if (!c.current)
            continue;
        SCOPED_TRACE(c.name);
        auto node = made(c.clsid);
        set_source(node, "min", float_node(0.3f));
        set_source(node, "max", float_node(0.3f));
        set_source(node, "scale", scale);
        const auto scale_numeric = as<i_surface_numeric_t>(scale);
        EXPECT_NEAR(as<i_surface_numeric_t>(node)->evaluate(hit, context()),
                    0.3f * scale_numeric->evaluate(hit, context()), 1e-6f);
        const gradient_t g = as<i_surface_numeric_t>(node)->gradient(hit, context());
        const gradient_t expected = scale_numeric->gradient(hit, context());
        EXPECT_NEAR(g[0], 0.3f * expected[0], 1e-5f);
        EXPECT_NEAR(g[1], 0.3f * expected[1], 1e-5f);
    }
}

TEST_F(noise_textures, ThumbnailIgnoresABlackScale)
{
    for (const noise_class_t& c : noise_classes) {
        SCOPED_TRACE(c.name);
        auto node = made(c.clsid);
        const vector4_t before = as<i_2d_rgb_color_t>(node)->color(point_2d_t{0.6f, 0.2f});
        set_source(node, "scale", rgb_node(0, 0, 0));
        EXPECT_EQ(as<i_surface_numeric_t>(node)->evaluate(hit, context()), 0.0f);
        EXPECT_EQ(as<i_2d_rgb_color_t>(node)->color(point_2d_t{0.6f, 0.2f}).z, before.z);
        EXPECT_NE(before.z, 0.0f);
    }
}

// A deprecated fBm node with its defaults paints what a current one with min 0 and max 1 paints.
TEST_F(noise_textures, DeprecatedFormsMatchTheCurrentOnesUnderTheirDefaults)
{
    const std::pair<iface::guid_t, iface::guid_t> pairs[] = {
        {clsids::FBmTexture_Deprecated, api::clsids::FBmTexture},
        {clsids::TurbolenceTexture_Deprecated, api::clsids::TurbolenceTexture},
        {clsids::WindyTexture_Deprecated, api::clsids::WindyTexture},
    };
    for (const auto& [old_id, new_id] : pairs) {
        auto old_node = made(old_id);
        auto new_node = made(new_id);
        EXPECT_TRUE(near_spectrum(as<i_surface_spectrum_t>(old_node)->evaluate_illuminant(hit, context()),
                                  as<i_surface_spectrum_t>(new_node)->evaluate_illuminant(hit, context()), 0.0f));
        const gradient_t a = as<i_surface_numeric_t>(old_node)->gradient(hit, context());
        const gradient_t b = as<i_surface_numeric_t>(new_node)->gradient(hit, context());
        EXPECT_NEAR(a[0], b[0], 1e-6f);
        EXPECT_NEAR(a[1], b[1], 1e-6f);
    }
}

// A stored body may leave a Float on "scale" or "mapping" (neither offers what the plug reads): the plug
// then reads as its default, and a later proper source is read again.
TEST_F(noise_textures, SourcesLackingAnInterfaceReadAsThePlugDefault)
{
    for (const noise_class_t& c : noise_classes) {
        SCOPED_TRACE(c.name);
        auto node = made(c.clsid);
        const float expected = as<i_surface_numeric_t>(node)->evaluate(hit, context());
        force_source(node, "scale", float_node(7.0f));
        force_source(node, "mapping", float_node(2.0f));
        if (c.has_octaves)
            force_source(node, "octaves", rgb_node(1, 0, 0));
        EXPECT_EQ(as<i_surface_numeric_t>(node)->evaluate(hit, context()), expected);
        as<i_surface_numeric_t>(node)->gradient(hit, context());
        if (c.current) {
            EXPECT_EQ(as<i_2d_numeric_t>(node)->evaluate(point_2d_t{0.5f, 0.25f}, context()),
                      c.pattern(vector4_t{0.5f, 0.25f, 0.0f, 0.0f}, 8, 0.5f));
        }
        set_source(node, "scale", rgb_node(0, 0, 0));
        EXPECT_EQ(as<i_surface_numeric_t>(node)->evaluate(hit, context()), 0.0f);
    }
}

} // namespace
} // namespace quorvel
