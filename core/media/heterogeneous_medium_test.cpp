// HeterogeneousMedium over a test double of the grid interfaces: a box of constant density integrated
// exactly in steps of a quarter unit. Class and plugs, transmittance and its opaque cutoff, scattering where
// the integral reaches the target, the densities it reports against its distances (chi-square), and bad
// grid values.
#include "core/media/heterogeneous_medium.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/api/values.h"
#include "core/framework/node_class.h"
#include "core/framework/testing/chi2.h"
#include "core/framework/testing/node_body.h"
#include "core/values/float.h"
#include "core/values/rgb_color.h"
#include "core/values/wavelength_node_testing.h"

namespace quorvel {
namespace {

using iface::iptr;
using iface::query;

// Density `rho` inside the box [lo, hi]^3 of the ray's frame, 0 outside; sums taken in steps of `step`.
class box_grid_imp_t final : public node_t<box_grid_imp_t, i_line_integrable_3d_t, i_3d_numeric_t> {
public:
    explicit box_grid_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    // Declares no plugs, so a test changes the box by writing to its public fields.
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data([] {
            iface::any_map info;
            info["class_name"] = std::string("BoxGridDouble");
            info["supported_interfaces"] = answered_interfaces();
            return node_class_description_t{iface::guid_t::parse("{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}"), info};
        }());
        return data;
    }

    // The medium reads this through density_at for the densities at the ends of a segment.
    float value(const point_3d_t& p, const render_context_t&) const override
    {
        return inside(vector4_t{p[0], p[1], p[2], 0.0f}) ? rho : 0.0f;
    }
    // Constant density makes the integral the length inside the box times rho. Beyond the cutoff
    // it answers infinity, which the medium turns into a transmittance of exactly 0.
    float integrate(const ray_t& ray, float cutoff, const render_context_t&) const override
    {
        float t0, t1;
        if (!span(ray, t0, t1))
            return 0.0f;
        // With a NaN rho the comparison below is false and NaN itself is returned, which exercises
        // the medium's own NaN handling.
        const float sum = rho * (t1 - t0);
        return sum > cutoff ? INFINITY : sum;
    }
    // Returns the distance at which the integral reaches the target, or 0 when it does not.
    float integrate_to(const ray_t& ray, float target, float& sum, float& start_density, float& end_density,
                       const render_context_t& context) const override
    {
        sum = start_density = end_density = 0.0f;
        // Taken before the box is intersected, so it is reported even for a ray that misses; it is
        // 0 when the segment starts outside.
        const vector4_t start = ray.origin + ray.direction * ray.t_near;
        start_density = value(point_3d_t{start.x, start.y, start.z}, context);
        float t0, t1;
        if (!span(ray, t0, t1))
            return 0.0f;
        const float whole = rho * (t1 - t0);
        // Written as a negated >= so that a NaN integral counts as not reached and is handed on in
        // sum.
        if (!(whole >= target)) {
            sum = whole;
            return 0.0f;
        }
        // The distance itself is exact, not rounded to a step: entering at t0 = 1 with rho 1 and
        // target ln 2 gives 1.693.
        const float t = t0 + target / rho;
        // Only whole steps before the event count: 0.693 / 0.25 is 2.77, so two steps are kept and
        // the sum is 0.5.
        sum = rho * std::floor((t - t0) / step) * step;
        end_density = rho;
        return t;
    }

    // At density 1 an integral equals the length travelled inside the box, which keeps the
    // expected values easy to work out.
    float rho = 1.0f;
    // Affects only the sum that integrate_to reports for a reached target.
    float step = 0.25f;
    float lo = 0.0f, hi = 4.0f;

private:
    // The faces belong to the box, and a NaN coordinate fails the comparisons and so lies outside.
    bool inside(const vector4_t& p) const
    {
        return p.x >= lo && p.x <= hi && p.y >= lo && p.y <= hi && p.z >= lo && p.z <= hi;
    }
    // The part of [t_near, t_far] inside the box.
    bool span(const ray_t& ray, float& t0, float& t1) const
    {
        // Starts from the whole segment and narrows it by the entry and exit distances of each
        // axis in turn.
        t0 = ray.t_near;
        t1 = ray.t_far;
        const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
        const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
        for (int k = 0; k < 3; ++k) {
            // A ray parallel to these two faces would divide by zero. It either stays between
            // them, and this axis sets no limit, or never enters the box.
            if (d[k] == 0.0f) {
                if (o[k] < lo || o[k] > hi)
                    return false;
                continue;
            }
            // For along_x the x axis gives a = (0 + 1) / 1 = 1 and b = (4 + 1) / 1 = 5.
            float a = (lo - o[k]) / d[k], b = (hi - o[k]) / d[k];
            // A negative direction meets the high face first, so the two distances trade places.
            if (a > b)
                std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        }
        // Strict, so a ray that only touches the box, or a segment that ends before it, has no
        // part inside.
        return t0 < t1;
    }
};

class box_grid_t final : public node_object_t<box_grid_imp_t> {
public:
    using node_object_t<box_grid_imp_t>::node_object_t;
};

using P = heterogeneous_medium_imp_t;

// A medium whose density plug reads the box double, updated and ready to query, with a render
// context for the calls.
struct hetero_fixture_t {
    hetero_fixture_t() : at(550.0f)
    {
        at.context.memory_pool = &pool;
        EXPECT_TRUE(create_node<box_grid_t>(nullptr, api::i_node1_t::iid, grid.slot()));
        EXPECT_TRUE(node->connect(node->plugs().at(P::density_plug), grid));
        // The medium caches the grid's interfaces during this update; before it the connected box
        // is not seen.
        node->update(nullptr, false);
    }
    // The downcast holds because the constructor made this grid as a box_grid_t. The queried
    // pointer is temporary, but the grid member keeps the node alive behind the returned
    // reference.
    box_grid_imp_t& box() { return *static_cast<box_grid_imp_t*>(query<i_3d_numeric_t>(grid).get()); }
    // Writes to the source already connected to the plug. The medium holds a copy of the scale, so
    // the update is what makes the new value count.
    void set_scale(float scale)
    {
        query<api::i_float_t>(*node->plugs().at(P::density_scale_plug)->connections().begin())->set_value(scale);
        node->update(nullptr, false);
    }
    const i_medium_t& medium() const { return *query<i_medium_t>(node); }

    // Declared first and therefore destroyed last, after the context that points to it.
    memory_pool_t pool;
    spectrum_testing::context_at_t at;
    iptr<api::i_node1_t> node = testing::make_node(api::clsids::HeterogeneousMedium);
    iptr<api::i_node1_t> grid;
};

// Along +x at height 2 through the box [0, 4]^3, entering at x = 0.
ray_t along_x(float t_near, float t_far) { return make_ray({-1, 2, 2, 0}, {1, 0, 0, 0}, t_near, t_far); }

TEST(HeterogeneousMedium, ClassPlugsAndDefaults)
{
    const iface::any_map& info = node_classes().at(api::clsids::HeterogeneousMedium).class_info();
    EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), "HeterogeneousMedium");
    EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), "Heterogeneous Medium");
    auto node = testing::make_node(api::clsids::HeterogeneousMedium);
    const std::vector<testing::stored_plug_t> plugs{
        {"density", {iids::i_line_integrable_3d_t, iids::i_3d_numeric_t}},
        {"albedo", {iids::i_3d_spectrum_t}},
        {"density scale", {iids::i_float_t}},
        {"eta", {iids::i_spectrum_t}},
        {"phase function", {iids::i_phase_function_t}},
        {"precedence", {iids::i_int_t}},
    };
    EXPECT_TRUE(testing::declares_plugs(node, plugs));
    EXPECT_EQ(node->metadata()->count("refs"), 0u);
    EXPECT_EQ(any_map_get<const std::string&>(node->plug_info("density"), "desc"),
              "The spacially varying desity of the medium.");
    EXPECT_EQ(any_map_get<float>(node->plug_info("density scale"), "min"), 1e-6f);
    EXPECT_TRUE(testing::aggregates_only_through_unknown(testing::registered_create(api::clsids::HeterogeneousMedium),
                                                         node, i_medium_t::iid, iids::i_phase_function_t));

    // the defaults: the empty grid, through which everything passes, precedence 10, index 1
    node->update(nullptr, false);
    // Read after the update, with nothing connected by the test, so this is the plug's own default
    // source.
    const auto grid = *node->plugs().at(P::density_plug)->connections().begin();
    EXPECT_EQ(query<iface::i_serializable_t>(grid)->clsid(), api::clsids::VDBFloatGrid);
    const i_medium_t& medium = *query<i_medium_t>(node);
    // Shows that the plug's default has replaced the member's initial 1.
    EXPECT_EQ(medium.get_precedence(), 10);
    spectrum_testing::context_at_t at(550.0f);
    EXPECT_EQ(medium.index_of_refraction(at.context)[0], 1.0f);
    // The ray runs at y = z = 2 from x = -1 to x = 9 and meets no density on the way.
    EXPECT_EQ(medium.transmittance(along_x(0, 10), at.context)[0], 1.0f);
    auto again = testing::read_stream(testing::write_stream(node));
    ASSERT_TRUE(again);
    again->update(nullptr, false);
    EXPECT_EQ(query<i_medium_t>(again)->get_precedence(), 10);
}

TEST(HeterogeneousMedium, TransmittanceAndItsOpaqueCutoff)
{
    // The rays start at x = -1, so the box covers distances 1 to 5 and the sum is the length of
    // the segment within them: [0, 3] gives 2 and [1.2, 1.5] gives 0.3. For [0, 12] the sum is 4,
    // which at scale 2.5 is a depth of 10, past the limit of about 9.21.
    struct case_t {
        const char* name;
        float scale;
        float t_near, t_far;
        float expected;
    } cases[] = {
        {"sum 2 at scale 1", 1.0f, 0.0f, 3.0f, std::exp(-2.0f)},
        {"sum 2 at scale 1.5", 1.5f, 0.0f, 3.0f, std::exp(-3.0f)},
        {"thinner than a unit still attenuates", 1.0f, 1.2f, 1.5f, std::exp(-0.3f)},
        {"missing the box", 1.0f, 0.0f, 0.9f, 1.0f},
        {"beyond the cutoff: exactly opaque", 2.5f, 0.0f, 12.0f, 0.0f},
        {"scale brings it past the cutoff", 4.0f, 0.0f, 3.5f, 0.0f},
    };
    for (const case_t& c : cases) {
        // A new fixture for each case, so no scale carries over from the one before.
        hetero_fixture_t f;
        f.set_scale(c.scale);
        const ray_t segment = along_x(c.t_near, c.t_far);
        const spectral_value_t T = f.medium().transmittance(segment, f.at.context);
        float end = 0, end_reverse = 0, pass = 0;
        const spectral_value_t through = f.medium().evaluate_segment(segment, end, end_reverse, pass, f.at.context);
        for (int i = 0; i < lanes; ++i) {
            EXPECT_NEAR(T[i], c.expected, 1e-6f) << c.name;
            EXPECT_EQ(through[i], T[i]) << c.name;
        }
        EXPECT_EQ(pass, T[0]) << c.name;
        // the densities at the segment's ends: inside the box both ends count, outside neither
        const float rho_end = c.t_far >= 1.0f && c.t_far <= 5.0f ? 1.0f : 0.0f;
        // The lower bound is enough, since no case starts beyond the box.
        const float rho_start = c.t_near >= 1.0f ? 1.0f : 0.0f;
        // In the opaque cases T is 0, so the expected density is 0 even where the end lies inside
        // the box.
        EXPECT_NEAR(end, T[0] * c.scale * rho_end, 1e-6f) << c.name;
        EXPECT_NEAR(end_reverse, T[0] * c.scale * rho_start, 1e-6f) << c.name;
    }
    hetero_fixture_t f;
    // end starts at 1 so that the 0 expected below must have been written by the call.
    float end = 1, end_reverse = 0, pass = 0;
    f.medium().evaluate_segment(along_x(0.0f, INFINITY), end, end_reverse, pass, f.at.context);
    EXPECT_EQ(end, 0.0f);
}

TEST(HeterogeneousMedium, ScattersWhereTheIntegralReachesItsTarget)
{
    hetero_fixture_t f;
    iptr<api::i_node1_t> albedo;
    // The three channels differ, so a weight that ignored the albedo's colour would not match.
    ASSERT_TRUE(rgb_spectrum_t::create_scaled(nullptr, 0.6f, sml::float3{1.0f, 0.5f, 0.25f}, api::i_node1_t::iid,
                                              albedo.slot()));
    // The fixture has already updated the node and the plug holds a source, which is taken off
    // before the new one goes on.
    const auto plug = f.node->plugs().at(P::albedo_plug);
    ASSERT_TRUE(f.node->disconnect(plug, *plug->connections().begin()));
    ASSERT_TRUE(f.node->connect(plug, albedo));
    f.node->update(nullptr, false);
    const ray_t segment = along_x(0.0f, 4.0f);
    float t = 0, pdf_scatter = 0, pdf_reverse = 0, pdf_pass = 0;
    bsdf_t* phase = nullptr;
    const spectral_value_t w =
        f.medium().sample_distance(segment, 0.5f, t, phase, pdf_scatter, pdf_reverse, pdf_pass, f.at.context);
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->flags, 12u);
    // The box is entered at 1, and at density 1 the integral then needs a further ln 2.
    EXPECT_NEAR(t, 1.0f + std::log(2.0f), 1e-5f);
    EXPECT_NEAR(pdf_scatter, 0.5f, 1e-5f); // e^-ln2 times density 1
    EXPECT_EQ(pdf_reverse, 0.0f);          // the segment starts outside the box
    EXPECT_NEAR(pdf_pass, std::exp(-0.5f), 1e-5f); // the sum before the step that reached the target
    // The event lies at x = t - 1 because the ray starts at x = -1; the albedo is evaluated at
    // that same point.
    const spectral_value_t a = query<i_3d_spectrum_t>(albedo)->evaluate_reflectance(point_3d_t{t - 1, 2, 2}, f.at.context);
    for (int i = 0; i < lanes; ++i)
        EXPECT_FLOAT_EQ(w[i], a[i]);

    // a segment whose whole integral stays below the target passes with weight 1
    const ray_t short_one = along_x(0.0f, 1.5f);
    // u = 0.9 asks for a depth of about 2.30, but only 0.5 of the segment lies in the box.
    const spectral_value_t passed =
        f.medium().sample_distance(short_one, 0.9f, t, phase, pdf_scatter, pdf_reverse, pdf_pass, f.at.context);
    EXPECT_EQ(phase, nullptr);
    EXPECT_EQ(t, 1.5f);
    EXPECT_EQ(passed[0], 1.0f);
    EXPECT_EQ(pdf_scatter, 0.0f);
    EXPECT_NEAR(pdf_pass, std::exp(-0.5f), 1e-6f);
}

// Checks sample_distance against evaluate_segment: the distances drawn by the first must be spread
// as the second reports.
TEST(HeterogeneousMedium, DistancesFollowTheReportedDensities)
{
    // At scale 0.3 about 30% of the draws pass through the box (e^-1.2), at scale 1 about 2%
    // (e^-4), so both frequent and rare passing are covered.
    for (const float scale : {0.3f, 1.0f}) {
        hetero_fixture_t f;
        f.set_scale(scale);
        const float t_far = 6.0f;
        const auto sample = [&](double u) {
            float t = 0, pdf_scatter = 0, pdf_reverse = 0, pdf_pass = 0;
            bsdf_t* phase = nullptr;
            f.medium().sample_distance(along_x(0.0f, t_far), static_cast<float>(u), t, phase, pdf_scatter,
                                       pdf_reverse, pdf_pass, f.at.context);
            // A passing draw becomes 7, outside the tested range [1, 5], so it cannot be mistaken
            // for an event.
            return phase ? static_cast<double>(t) : t_far + 1.0; // the box spans [1, 5] of the ray
        };
        // The segment ends at t, so its end density is the transmittance up to t times the scaled
        // density there.
        const auto density = [&](double t) {
            float end = 0, end_reverse = 0, pass = 0;
            f.medium().evaluate_segment(along_x(0.0f, static_cast<float>(t)), end, end_reverse, pass, f.at.context);
            return static_cast<double>(end);
        };
        const sampling_test::chi2_result_t r =
            sampling_test::chi2_test_1d(sample, density, 1.0, 5.0, 32, sampling_test::uniform_numbers(100000, 3));
        EXPECT_GT(r.p_value, 1e-4) << scale << ": chi-square " << r.statistic;
    }
}

TEST(HeterogeneousMedium, BadGridValuesAndInputsGiveDefinedResults)
{
    // Each value takes another path: -2 gives a negative sum that is raised to 0, NaN a sum read
    // as opaque, and infinity a sum beyond any cutoff.
    for (const float rho : {-2.0f, NAN, INFINITY}) {
        // NaN and -1 reach the medium through its scale plug, where held_value has to make a
        // usable divisor of them.
        for (const float scale : {1.0f, NAN, -1.0f}) {
            hetero_fixture_t f;
            f.box().rho = rho;
            f.set_scale(scale);
            for (const float t_far : {2.0f, INFINITY}) {
                const ray_t segment = along_x(0.0f, t_far);
                const float T = f.medium().transmittance(segment, f.at.context)[0];
                EXPECT_TRUE(T >= 0.0f && T <= 1.0f) << rho << " " << scale;
                // u = 0 makes the target 0, so with an infinite density the event falls right at
                // the box's entry, t = 1, and the reported density must still be finite. A NaN u
                // asks for an infinite depth.
                for (const float u : {0.0f, 0.5f, NAN}) {
                    float t = 0, pdf_scatter = 0, pdf_reverse = 0, pdf_pass = 0;
                    bsdf_t* phase = nullptr;
                    const spectral_value_t w = f.medium().sample_distance(segment, u, t, phase, pdf_scatter,
                                                                          pdf_reverse, pdf_pass, f.at.context);
                    EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(pdf_scatter) && std::isfinite(pdf_pass))
                        << rho << " " << scale << " " << u;
                }
                float end = 0, end_reverse = 0, pass = 0;
                f.medium().evaluate_segment(segment, end, end_reverse, pass, f.at.context);
                // With an infinite density inside the box these stay finite through the held
                // density and the cap in evaluate_segment.
                EXPECT_TRUE(std::isfinite(end) && std::isfinite(end_reverse) && pass >= 0.0f && pass <= 1.0f);
            }
        }
    }
}

} // namespace
} // namespace quorvel
