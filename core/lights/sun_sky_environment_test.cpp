// The sun-sky environments: the table and the light power, draws against their density (turned by a
// transform), the sky's cut-off and scales, suns no model can have, light points and their scattering,
// and the deprecated class under the all-zero id.
#include "core/lights/sun_sky_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/framework/class_table.h"
#include "core/lights/emission_sampler.h"
#include "core/lights/lights_testing.h"
#include "core/lights/sun_sky_environment_deprecated.h"
#include "core/values/rgb_color.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::light_context_t;
using light = sun_sky_light_t;

// Drives a sun-sky node through its plugs and compares what the light inside it reports with
// values worked out separately. The fixture creates one node with default inputs; `imp` and
// `sky()` refer into that node, so `node` has to be declared before `imp` and outlive it. Each
// setter connects a new source and then updates the node, and the tests read radiance, table and
// power only after that update. The tests cover the power and table, the draws and their
// densities, the cut-off and scales, extreme inputs, and the deprecated class.
struct SunSkyEnvironment : scene_testing::SceneTest {
    iface::iptr<api::i_node1_t> node = lights_testing::make_light<sun_sky_environment_t>();
    sun_sky_environment_imp_t& imp = lights_testing::imp_of<sun_sky_environment_imp_t>(node);
    const sun_sky_light_t& sky() const { return imp.light(); }

    // The vector is passed on as given: callers that want a unit direction normalise it first, and
    // the test of impossible suns can send zero or NaN. A failed ASSERT returns from this helper
    // only, so the calling test would carry on with the previous sun.
    void set_direction(const vector4_t& d)
    {
        iface::iptr<api::i_node1_t> value;
        ASSERT_TRUE(float3_t::create(nullptr, d, api::i_node1_t::iid, value.slot()));
        scene_testing::reconnect(node, light::sun_direction_plug_index, value);
        node->update(nullptr, false);
    }
    // Connects a grey spectrum, (1, 1, 1) times `level`, to one of the scale plugs; a level of 0
    // turns off what that plug scales.
    void set_scale(std::int32_t plug, float level)
    {
        iface::iptr<api::i_node1_t> value;
        ASSERT_TRUE(rgb_spectrum_t::create_scaled(nullptr, level, sml::float3{1, 1, 1}, api::i_node1_t::iid,
                                                  value.slot()));
        scene_testing::reconnect(node, plug, value);
        node->update(nullptr, false);
    }
};

TEST_F(SunSkyEnvironment, DefaultsBuildTheTableAndThePower)
{
    EXPECT_EQ(node->plugs().size(), 9u);
    EXPECT_EQ(sky().distribution().width, 1024);
    EXPECT_EQ(sky().distribution().height, 512);
    ASSERT_EQ(imp.light_elements().size(), 1u);
    // The expected power is rebuilt from the light's own sky and sun luminances. The sun is
    // weighted lane by lane with the product of the two white spectra, because the default scales
    // are white.
    wavelength_quadrature_t q;
    spectral_table_eval(q);
    float w[16];
    const spectral_value16_t white = rgb_to_spectrum_table_b(q, 1, 1, 1);
    const spectral_value16_t reflect = rgb_to_spectrum_table_a(q, 1, 1, 1);
    for (int k = 0; k < 16; ++k)
        w[k] = white.lane[k] * reflect.lane[k];
    // The cone is 0.3 degrees, about 0.005236 radians, so the sun's luminance enters with a factor
    // of about 0.005236 * 19.73921 = 0.1034. The sky's mean needs no weights here, since it
    // already contains the scale.
    const float sin_alpha = std::sin(0.3f * 0.017453292f);
    const float expected = 78.95684f * sky().mean_sky_luminance() + sin_alpha * 19.73921f * sky().sun_luminance(w, q);
    EXPECT_GT(sky().mean_sky_luminance(), 0.0f);
    EXPECT_NEAR(imp.light_elements()[0].power, expected, 1e-3f * expected);

    // the poles cannot be drawn and have no density
    EXPECT_EQ(sky().direction_pdf(vector4_t{0, 1, 0, 0}), 0.0f);
    EXPECT_EQ(sky().direction_pdf(vector4_t{0, -1, 0, 0}), 0.0f);
    vector4_t l;
    float pdf;
    EXPECT_FALSE(sky().draw_direction(0.3f, 0.0f, l, pdf));
    // the sun near the zenith makes the top rows the likeliest
    EXPECT_GT(sky().direction_pdf(normalize(vector4_t{0.002f, 1, 0, 0})), 50.0f * sky().direction_pdf(vector4_t{1, 0, 0, 0}));

    // one thread or many: the same table
    sun_sky_light_t& shared = imp.light();
    // Taken by value on purpose: `rebuild` refills the light's own table, and a reference would
    // end up comparing that table with itself.
    const regular_distribution_2d many = shared.distribution();
    shared.rebuild(1);
    // Samples the first and last rows and columns of the 512 by 1024 table and some between. The
    // comparison is exact, so the split of work among threads may not change even the rounding.
    for (int i : {0, 100, 300, 511})
        for (int j : {0, 511, 1023})
            EXPECT_EQ(shared.distribution().rows[i].cdf[j], many.rows[i].cdf[j]);
}

TEST_F(SunSkyEnvironment, DrawsFollowTheTableUnderATransform)
{
    set_direction(normalize(vector4_t{0.6f, 0.5f, 0.2f, 0}));
    // The rotation is about a tilted axis, so the table's pole no longer lies on the world's y
    // axis and a mix-up of local and world directions would show in the counts and densities.
    const transform_data_t rotation =
        make_transform_data(identity_affine_matrix, axis_rotation(vector4_t{0.3f, 1, -0.2f, 0}, 1.1f));
    scene_testing::reconnect(node, light::transform_plug, scene_testing::make_test_transform(rotation));
    node->update(nullptr, false);
    lights_testing::fake_scene_t scene({}, 1.0f);
    light_context_t lc(&scene);
    const surface_hit_t receiver = lights_testing::hit_with_normal({0, 1, 0, 0});
    // The draws, binned by the table's own cells (grouped 32 rows by 64 columns) in the local frame, against
    // the cells' exact shares; each drawn density against the density of the drawn direction. Near the
    // sun neighbouring cells differ by orders of magnitude, so a draw on a cell's edge may round into its
    // neighbour: a few of those are allowed.
    const regular_distribution_2d& table = sky().distribution();
    const int groups_v = 16, groups_u = 16;
    // The 256 groups are followed by one extra bin for draws that come back without a density. Its
    // expected count stays 0, as the loop that fills `expected` reaches index 15 * 16 + 15 = 255
    // at most.
    std::vector<double> observed(groups_v * groups_u + 1, 0.0), expected(observed.size(), 0.0);
    const std::size_t n = 150000;
    // Two different seeds keep the coordinates independent; the same seed for both would place
    // every draw on the diagonal of the unit square.
    const std::vector<double> u0 = sampling_test::uniform_numbers(n, 81), u1 = sampling_test::uniform_numbers(n, 82);
    std::size_t mismatches = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const float uv[2] = {static_cast<float>(u0[k]), static_cast<float>(u1[k])};
        const light_sample_t* sample = imp.prepare_light_sample(uv, 0.0f, 0, lc.context);
        surface_hit_t light_hit;
        light_ray_t ray{};
        std::uint32_t f;
        label_t l;
        float e, d;
        spectral_value_t out;
        imp.sample_toward(out, receiver, light_hit, ray, f, l, e, d, sample, lc.context);
        // Reset only after `sample_toward`, the last reader of `sample` in this pass, so that
        // 150000 draws do not pile up in the pool.
        lc.pool.reset();
        ASSERT_TRUE(std::isfinite(out.lane[0]));
        // Written as a negated comparison so that a NaN density is counted here too, instead of
        // reaching the binning.
        if (!(ray.density > 0.0f)) {
            observed.back() += 1.0;
            continue;
        }
        // The ray is in world space while the table and `direction_pdf` work in the sky's local
        // frame, so the direction is turned back first.
        const vector4_t local = sky().orientation().to_local(ray.direction);
        if (std::fabs(sky().direction_pdf(local) - ray.density) > 2e-3f * ray.density)
            ++mismatches;
        // Theta is the angle from +y, in [0, pi]. Using atan2 keeps it accurate near the pole,
        // where an arc cosine loses digits. The direction (1, 0, 0) gives pi / 2 and so row group
        // 8.
        const double theta = std::atan2(std::sqrt(local.x * local.x + local.z * local.z), local.y);
        // Phi runs from +x toward +z. atan2 returns negative angles for half of the circle, and
        // these are moved up by a full turn: -pi / 2 becomes 3 pi / 2, which is column group 12.
        double phi = std::atan2(local.z, local.x);
        if (phi < 0.0)
            phi += 2.0 * 3.141592653589793;
        // Theta equal to pi gives 16, one past the last group, hence the clamp. Phi needs the
        // same, since a tiny negative angle plus 2 pi can round to a full turn.
        const int gv = std::min(static_cast<int>(theta / 3.141592653589793 * groups_v), groups_v - 1);
        const int gu = std::min(static_cast<int>(phi / (2.0 * 3.141592653589793) * groups_u), groups_u - 1);
        observed[gv * groups_u + gu] += 1.0;
    }
    // With 150000 draws this allows 15 mismatches.
    EXPECT_LE(mismatches, n / 10000);
    // A cell's share is its row's marginal mass times its mass within the row. The integer
    // products come before the divisions: row 511 gives 511 * 16 / 512 = 15, while dividing first
    // would put every row in group 0.
    for (int i = 0; i < table.height; ++i)
        for (int j = 0; j < table.width; ++j)
            expected[(i * groups_v / table.height) * groups_u + j * groups_u / table.width] +=
                static_cast<double>(table.marginal.cell_mass(i)) * table.rows[i].cell_mass(j) * n;
    const sampling_test::chi2_result_t result = sampling_test::chi2_test(observed, expected);
    EXPECT_GT(result.p_value, 1e-3) << result.statistic;

    // an escaped path toward a drawn direction reports the density it was drawn with
    const float uv[2] = {0.37f, 0.61f};
    // The pool is not reset after this draw, so the sample and the records made from it stay
    // usable to the end of the test.
    const light_sample_t* sample = imp.prepare_light_sample(uv, 0.0f, 0, lc.context);
    surface_hit_t light_hit;
    light_ray_t ray{};
    std::uint32_t f;
    label_t l;
    float e, d;
    spectral_value_t out;
    imp.sample_toward(out, receiver, light_hit, ray, f, l, e, d, sample, lc.context);
    // `tail` points at the link to be filled next, at first `head` itself, so the first record
    // appended makes `head` non-null.
    emission_record_t* head = nullptr;
    emission_record_t** tail = &head;
    float weight_sum = 0.0f;
    imp.emission_at_hit(receiver, light_hit, 1.0f, weight_sum, tail, lc.context);
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(head->density, ray.density, 1e-3f * ray.density);
    // Turns a density over solid angle into one over area by the factor cos / d^2; a cosine of 0.5
    // at distance 2 gives 1/8. The absolute value makes the side the normal faces irrelevant.
    EXPECT_NEAR(imp.direct_position_pdf(receiver, light_hit, lc.context), ray.density * std::fabs(dot3(ray.direction, light_hit.Ng)) / (d * d),
                1e-3f * ray.density / (d * d));
    // the point's scattering function gives back the radiance with pi
    bsdf_t* bsdf = nullptr;
    float area_density = 0.0f;
    spectral_value_t scale;
    imp.eval_light_vertex(scale, light_hit, bsdf, area_density, lc.context);
    ASSERT_NE(bsdf, nullptr);
    float pdf = 0.0f;
    // Evaluated from the light's side, so the outgoing direction is the reversed ray. Neither
    // `scale` nor the function value is the radiance alone; only their product is compared.
    const spectral_value_t f_value = bsdf->eval_pdf(light_hit.Ng, -ray.direction, 127, pdf, lc.context);
    EXPECT_NEAR(scale.lane[0] * f_value.lane[0], head->value.lane[0], 1e-3f * head->value.lane[0]);
    EXPECT_NEAR(pdf, ray.density, 1e-3f * ray.density);
}

TEST_F(SunSkyEnvironment, CutOffAndScales)
{
    set_direction(normalize(vector4_t{0.5f, 0.7f, 0.0f, 0}));
    light_context_t lc;
    const vector4_t below = normalize(vector4_t{0.2f, -0.5f, 0.4f, 0});
    const vector4_t toward_sun = sky().sun_direction;
    // Read before the cut-off changes: it shows that the default lights directions below the
    // horizon, so the zero that follows comes from the 90 degrees.
    EXPECT_GT(sky().radiance(below, lc.context).lane[0], 0.0f);
    lights_testing::set_float(node, light::theta_max_plug, 90.0f);
    EXPECT_TRUE(all_lanes(sky().radiance(below, lc.context), 0.0f));
    const float with_sun = sky().radiance(toward_sun, lc.context).lane[2];
    // Turning off the sun alone leaves the sky in the same direction, which separates the two
    // contributions. The general scale set to 0 afterwards removes the sky as well.
    set_scale(light::sun_scale_plug, 0.0f);
    const float sky_only = sky().radiance(toward_sun, lc.context).lane[2];
    EXPECT_GT(sky_only, 0.0f);
    EXPECT_GT(with_sun, 1000.0f * sky_only);
    set_scale(light::scale_plug, 0.0f);
    EXPECT_EQ(imp.light_elements()[0].power, 0.0f);
    EXPECT_EQ(sky().mean_sky_luminance(), 0.0f);
    EXPECT_TRUE(all_lanes(sky().radiance(toward_sun, lc.context), 0.0f));
    // a table of the floor alone: uniform in the angles
    EXPECT_NEAR(sky().direction_pdf(vector4_t{1, 0, 0, 0}), 1.0f / 19.73921f, 1e-3f);
}

TEST_F(SunSkyEnvironment, SunsNoSkyCanHaveKeepEveryLightFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every case sets all four inputs, so nothing carries over from the case before. They are set
    // one at a time with the node kept alive, so the light also passes through mixtures of old and
    // new values.
    struct { const char* name; vector4_t direction; float turbidity, cone, cut_off; } cases[] = {
        {"at night", {0.1f, -0.95f, 0.2f, 0}, 2.0f, 0.3f, 180.0f},
        {"no direction", {0, 0, 0, 0}, 2.0f, 0.3f, 180.0f},
        {"NaN everywhere", {nan, nan, nan, 0}, nan, nan, nan},
        {"huge values", {1e30f, 1e30f, 0, 0}, 1e30f, 1e30f, 1e30f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_direction(c.direction);
        lights_testing::set_float(node, light::turbidity_plug_index, c.turbidity);
        lights_testing::set_float(node, light::cone_plug, c.cone);
        lights_testing::set_float(node, light::theta_max_plug, c.cut_off);
        const float power = imp.light_elements()[0].power;
        EXPECT_TRUE(std::isfinite(power) && power >= 0.0f) << power;
        // The total must be strictly positive even when the sky is black, because cell masses are
        // shares of it and a total of 0 would leave nothing to divide by.
        EXPECT_TRUE(std::isfinite(sky().distribution().marginal.total) && sky().distribution().marginal.total > 0.0f);
        light_context_t lc;
        for (const vector4_t& w : {vector4_t{0, 1, 0, 0}, vector4_t{0.6f, -0.8f, 0, 0}, vector4_t{0.1f, 0.2f, 0.97f, 0}}) {
            const spectral_value_t L = sky().radiance(w, lc.context);
            for (int i = 0; i < lanes; ++i)
                EXPECT_TRUE(std::isfinite(L.lane[i]) && L.lane[i] >= 0.0f);
        }
        // An ordinary lamp at index 0 shares the sampler with the environment at index 1. A NaN or
        // infinite environment power would spoil the normalisation and with it the lamp's
        // probability.
        lights_testing::fake_emitter_t lamp(false, {lights_testing::element(0, 1.0f, 1.0f)});
        lights_testing::fake_scene_t scene({&lamp, imp.instance()}, 1.0f);
        const emission_sampler_t sampler(scene);
        EXPECT_GT(sampler.element_probability(0, 0), 0.0f);
        EXPECT_NEAR(sampler.element_probability(0, 0) + sampler.element_probability(1, 0), 1.0f, 1e-5f);
    }
}

TEST_F(SunSkyEnvironment, DeprecatedClassRendersAlikeAndGetsItsLabel)
{
    auto old = scene_testing::make_registered(clsids::SunSkyEnvironment_Deprecated);
    old->update(nullptr, false);
    EXPECT_EQ(scene_testing::clsid_of(old), iface::guid_t{});
    const auto& old_light = lights_testing::imp_of<sun_sky_environment_deprecated_imp_t>(old).light();
    // Both nodes still have their default inputs, so the two classes can be compared directly.
    EXPECT_NEAR(lights_testing::imp_of<sun_sky_environment_deprecated_imp_t>(old).light_elements()[0].power,
                imp.light_elements()[0].power, 1e-4f * imp.light_elements()[0].power);
    light_context_t lc;
    const vector4_t w = normalize(vector4_t{0.3f, 0.4f, 0.5f, 0});
    EXPECT_NEAR(old_light.radiance(w, lc.context).lane[0], sky().radiance(w, lc.context).lane[0], 1e-5f);
    // The classes differ in the cone range they declare: up to 2 for the deprecated one, 30 for
    // the current one.
    EXPECT_EQ(iface::any_map_get<float>(old->plug_info("sun_cone_angle"), "max"), 2.0f);
    EXPECT_EQ(iface::any_map_get<float>(node->plug_info("sun_cone_angle"), "max"), 30.0f);
    EXPECT_EQ(iface::any_map_get<std::string>(node_classes().at(clsids::SunSkyEnvironment_Deprecated).class_info(), "class_name"),
              "SunSkyEnvironment");

    // a body from before the label: eight plugs in, nine out, and nine written again
    auto bare = lights_testing::make_without_plugs<sun_sky_environment_deprecated_t>();
    const auto read = scene_testing::read_stream(scene_testing::write_stream(bare));
    ASSERT_EQ(read->plugs().size(), 9u);
    EXPECT_EQ(read->plugs().at(8)->name(), "label");
    // The second round trip starts from nine plugs and must stay at nine: the label is added only
    // where it is absent.
    const auto again = scene_testing::read_stream(scene_testing::write_stream(read));
    EXPECT_EQ(again->plugs().size(), 9u);
}

} // namespace
} // namespace quorvel
