// CompositeEnvironment: the summed power, records from every source, light samples from one source with
// the choice's probability in their densities, the mixed scattering function of its points, and draws
// that follow the sum of the sources' densities.
#include "core/lights/composite_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/framework/class_table.h"
#include "core/lights/hdri_environment.h"
#include "core/lights/lights_testing.h"
#include "core/scattering/mix_bsdf.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::light_context_t;
using scene_testing::near_value;

// Builds composites from small HDRI nodes and calls their render-time methods directly, comparing
// the results with values worked out by hand. The helpers make a labelled map, connect and update
// a composite, and reach the implementation behind a node. Labels tell which source answered, and
// one-cell maps keep radiance and density simple enough to predict. Each test sets up its own fake
// scene and light context, which supplies the memory for samples, records and scattering
// functions.
struct CompositeEnvironment : scene_testing::SceneTest {
    // an HDRI of the given cells, labelled
    iface::iptr<api::i_node1_t> hdri(std::int32_t w, std::vector<float> cells, const std::string& label)
    {
        // The cells are given as one flat list with width w, so 32 cells at width 8 make four
        // rows. Plug 0 takes the map and plug 2 the label.
        auto node = lights_testing::make_light<hdri_environment_t>();
        scene_testing::reconnect(node, 0, lights_testing::make_map_node(w, std::move(cells)));
        lights_testing::set_label(node, 2, label);
        return node;
    }
    iface::iptr<api::i_node1_t> composite(const std::vector<iface::iptr<api::i_node1_t>>& sources)
    {
        auto node = lights_testing::make_light<composite_environment_t>();
        for (const auto& source : sources)
            EXPECT_TRUE(node->connect(node->plugs().at(0), source));
        // The update has to follow the connections, because the power sum and the marks of lit
        // sources are computed from the finished list.
        node->update(nullptr, false);
        return node;
    }
    static composite_environment_imp_t& imp(const iface::iptr<api::i_node1_t>& node)
    {
        return lights_testing::imp_of<composite_environment_imp_t>(node);
    }
};

// Checks the totals over all sources: the power, the records of an escaping path, the density of a
// point and the limit of four sources.
TEST_F(CompositeEnvironment, PowerAndRecordsOfEverySource)
{
    auto a = hdri(1, {2.0f}, "a");
    auto b = hdri(1, {6.0f}, "b");
    // A source without power: it is connected like the others but must add neither power nor a
    // record.
    auto null = scene_testing::make_registered(clsids::NullEnvironment);
    auto node = composite({a, b, null});
    auto& c = imp(node);
    ASSERT_EQ(c.light_elements().size(), 1u);
    // The expected total is 2, not 2 + 6: the two maps count equally here whatever their radiance.
    EXPECT_FLOAT_EQ(c.light_elements()[0].power, 2.0f);
    EXPECT_EQ(composite({})->plugs().at(0)->connections().size(), 0u);
    // An empty composite must still offer one light element, with power 0.
    EXPECT_FLOAT_EQ(imp(composite({})).light_elements()[0].power, 0.0f);

    lights_testing::fake_scene_t scene({}, 1.0f);
    light_context_t lc(&scene);
    const surface_hit_t receiver = lights_testing::hit_with_normal({0, 1, 0, 0});
    surface_hit_t light_hit = lights_testing::hit_with_normal({0, 0, -1, 0}, {0.6f, 0.0f, 0.8f, 0.0f});
    emission_record_t* head = nullptr;
    // tail points at the link to be written next, so head becomes the first record without a
    // special case.
    emission_record_t** tail = &head;
    float weight_sum = 0.0f;
    c.emission_at_hit(receiver, light_hit, 1.0f, weight_sum, tail, lc.context);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->next, nullptr);
    // Exactly two records: the source without power is skipped.
    EXPECT_EQ(head->next->next, nullptr);
    // in source order (the plug's), each with its own label and radiance
    const auto& sources = c.sources();
    // Finds each node's place in the composite's own list, so the checks below hold whichever
    // order the plug keeps its connections in.
    const auto position = [&](const iface::iptr<api::i_node1_t>& n) {
        return std::find(sources.begin(), sources.end(), iface::query<quorvel::i_environment_emission_t>(n).get()) -
               sources.begin();
    };
    const bool a_first = position(a) < position(b);
    const emission_record_t* of_a = a_first ? head : head->next;
    const emission_record_t* of_b = a_first ? head->next : head;
    EXPECT_EQ(of_a->label, label_t::intern("a"));
    EXPECT_EQ(of_b->label, label_t::intern("b"));
    EXPECT_NEAR(of_a->value.lane[0], 2.0f, 1e-5f);
    EXPECT_NEAR(of_b->value.lane[0], 6.0f, 1e-5f);
    // the uniform map's density, times the probability 1/2 of choosing the source
    const float density = 0.5f / (19.73921f * std::sin(std::acos(0.0f)));
    // The direction has no y part, so it is 90 degrees from +y and the sine is 1, which leaves 0.5
    // / 19.73921, about 0.0253.
    EXPECT_TRUE(near_value(head->density, density, 1e-4f));
    // Holds only if the sum is built after the weights were multiplied by the number of lit
    // sources.
    EXPECT_NEAR(weight_sum, head->weight + head->next->weight, 1e-4f);
    // Both maps are uniform and have the same density p at this point, so the composite's (p + p)
    // / 2 must equal that of one map alone.
    EXPECT_TRUE(near_value(c.direct_position_pdf(receiver, light_hit, lc.context),
                           lights_testing::imp_of<hdri_environment_imp_t>(a).direct_position_pdf(receiver, light_hit,
                                                                                                lc.context)));

    // five sources: the first four take part
    auto five = composite({hdri(1, {1.0f}, "1"), hdri(1, {1.0f}, "2"), hdri(1, {1.0f}, "3"), hdri(1, {1.0f}, "4"),
                           hdri(1, {1.0f}, "5")});
    EXPECT_EQ(imp(five).sources().size(), 4u);
    // Four equal maps give 4; a fifth that slipped in would give 5.
    EXPECT_FLOAT_EQ(imp(five).light_elements()[0].power, 4.0f);
}

// Checks that the third number selects a source, that value and density carry the choice's
// probability, and that a composite without sources still gives defined results.
TEST_F(CompositeEnvironment, LightSamplesChooseOneSource)
{
    auto a = hdri(1, {2.0f}, "a");
    auto b = hdri(1, {6.0f}, "b");
    // The source without power sits between the other two, so a choice that used positions in the
    // full list would land on it.
    auto node = composite({a, scene_testing::make_registered(clsids::NullEnvironment), b});
    auto& c = imp(node);
    lights_testing::fake_scene_t scene({}, 1.0f);
    light_context_t lc(&scene);
    const surface_hit_t receiver = lights_testing::hit_with_normal({0, 1, 0, 0});
    label_t chosen[2];
    int k = 0;
    // With two lit sources 0.2 scales to 0.4 and picks the first, while 0.7 scales to 1.4 and
    // picks the second.
    for (const float u3 : {0.2f, 0.7f}) {
        const float uv[2] = {0.3f, 0.6f};
        const light_sample_t* sample = c.prepare_light_sample(uv, u3, 0, lc.context);
        surface_hit_t light_hit;
        light_ray_t ray{};
        std::uint32_t flags = 0;
        label_t label;
        float emission_density = 0, distance = 0;
        spectral_value_t out;
        c.sample_toward(out, receiver, light_hit, ray, flags, label, emission_density, distance, sample, lc.context);
        chosen[k++] = label;
        const float radiance = label == label_t::intern("a") ? 2.0f : 6.0f;
        float u, v, s;
        // Both maps are a single cell, so the mapping of a serves for either source. Only s is
        // used, as the sine in the expected density.
        lights_testing::imp_of<hdri_environment_imp_t>(a).map_coordinates(ray.direction, u, v, s);
        EXPECT_TRUE(near_value(ray.density, 0.5f / (19.73921f * s), 1e-4f));
        // Value times density gives back the plain radiance, because the factor 2 on the value
        // cancels the 1/2 on the density.
        EXPECT_NEAR(out.lane[0] * ray.density, radiance, 1e-3f * radiance);
        EXPECT_GT(distance, 0.0f);
    }
    // the third number's halves choose the two sources that have power (the null one is never chosen)
    EXPECT_NE(chosen[0], chosen[1]);
    EXPECT_TRUE(chosen[0] == label_t::intern("a") || chosen[0] == label_t::intern("b"));
    EXPECT_TRUE(chosen[1] == label_t::intern("a") || chosen[1] == label_t::intern("b"));

    // no source: nothing anywhere, yet its points are still points of the sphere
    auto empty = composite({});
    const float uv[2] = {0.0f, 0.5f};
    surface_hit_t light_hit;
    bsdf_t* bsdf = nullptr;
    float area_density = 0.0f;
    spectral_value_t out;
    imp(empty).sample_emission(out, light_hit, bsdf, area_density, uv, 0, lc.context);
    // The fake scene's sphere has radius 1 and so area 4 pi, which makes the density about 0.0796.
    EXPECT_TRUE(near_value(area_density, 1.0f / 12.566371f));
    // The value is pi over that density, or pi times 4 pi.
    EXPECT_TRUE(all_lanes(out, 3.1415927f * 12.566371f, 1e-5f));
    ASSERT_NE(bsdf, nullptr);
    // A mix without children is still an object, but no lobe of it matches.
    EXPECT_EQ(bsdf->matches(127), 0);
    // Starts away from 0, so that the check after the call proves eval wrote it.
    float pdf = 1.0f;
    std::uint32_t flags;
    label_t label;
    EXPECT_TRUE(all_lanes(bsdf->eval(light_hit.Ng, light_hit.Ng, 0.5f, 127, flags, label, pdf, lc.context), 0.0f));
    EXPECT_EQ(pdf, 0.0f);
    // Starts as a non-null address that is never followed: the null found afterwards shows that
    // eval_lobes ended the list itself even with nothing to add.
    lobe_record_t* lobes = reinterpret_cast<lobe_record_t*>(&lc);
    lobe_record_t** tail = &lobes;
    float total = 0.0f;
    bsdf->eval_lobes(light_hit.Ng, light_hit.Ng, 127, 1.0f, total, tail, lc.context);
    EXPECT_EQ(lobes, nullptr);
    // No slot of this sample is filled, so sample_toward must return its zeroed outputs.
    const light_sample_t* sample = imp(empty).prepare_light_sample(uv, 0.5f, 0, lc.context);
    light_ray_t ray{};
    float emission_density, distance;
    imp(empty).sample_toward(out, light_hit, light_hit, ray, flags, label, emission_density, distance, sample,
                             lc.context);
    EXPECT_TRUE(all_lanes(out, 0.0f));
    EXPECT_EQ(ray.density, 0.0f);
}

// Checks the mixed scattering function in its three forms: the plain evaluation, the random choice
// of one child, and the list of lobes.
TEST_F(CompositeEnvironment, PointsMixTheSourcesScattering)
{
    auto node = composite({hdri(1, {2.0f}, "a"), hdri(1, {6.0f}, "b")});
    lights_testing::fake_scene_t scene({}, 1.0f);
    light_context_t lc(&scene);
    // The point lies at -z with its normal along +z, toward the centre of the sphere.
    const surface_hit_t point = lights_testing::hit_with_normal({0, 0, 1, 0}, {0, 0, -1, 0});
    bsdf_t* bsdf = nullptr;
    float area_density = 0.0f;
    spectral_value_t out;
    imp(node).eval_light_vertex(out, point, bsdf, area_density, lc.context);
    ASSERT_NE(bsdf, nullptr);
    EXPECT_EQ(bsdf->matches(127), 2);
    // The direction equals the normal, so the cosine is 1 and drops out of the expected values.
    const vector4_t wi{0, 0, 1, 0};
    float pdf = 0.0f;
    // the mean of the two, each L / pi
    EXPECT_NEAR(bsdf->eval_pdf(wi, wi, 127, pdf, lc.context).lane[0], 4.0f * 0.31830987f, 1e-5f);
    // Each child has density 1 / pi along the normal, so their mean is 1 / pi as well.
    EXPECT_NEAR(pdf, 0.31830987f, 1e-6f);
    // u = 0 chooses the first source, u = 0.99 the second, each at its weight over the sum (1/2) and divided
    // by its share of 2 + 6: the choice estimates the mean that the plain evaluation returns
    const auto& mix = static_cast<const mix_bsdf<4>&>(*bsdf);
    ASSERT_EQ(mix.count, 2);
    std::uint32_t flags;
    label_t label, picked[2];
    for (const float u : {0.0f, 0.99f}) {
        const spectral_value_t v = bsdf->eval(wi, wi, u, 127, flags, label, pdf, lc.context);
        const float radiance = label == label_t::intern("a") ? 2.0f : 6.0f;
        const float share = radiance / 8.0f;
        // Both choices give the same value: 0.5 * 2 / 0.25 and 0.5 * 6 / 0.75 are each 4, over pi
        // about 1.273.
        EXPECT_NEAR(v.lane[0], 0.5f * radiance * 0.31830987f / share, 1e-4f);
        // The density includes the chance of the choice, so it is 0.25 / pi for the first map and
        // 0.75 / pi for the second.
        EXPECT_NEAR(pdf, share * 0.31830987f, 1e-6f);
        picked[u == 0.0f ? 0 : 1] = label;
    }
    EXPECT_NE(picked[0], picked[1]);
    lobe_record_t* lobes = nullptr;
    lobe_record_t** tail = &lobes;
    float total = 0.0f;
    bsdf->eval_lobes(wi, wi, 127, 1.0f, total, tail, lc.context);
    ASSERT_NE(lobes, nullptr);
    ASSERT_NE(lobes->next, nullptr);
    EXPECT_EQ(lobes->next->next, nullptr);
    // each source's lobe at half weight
    EXPECT_NEAR(lobes->value.lane[0] + lobes->next->value.lane[0], 0.5f * 8.0f * 0.31830987f, 1e-5f);
    EXPECT_NE(lobes->label, lobes->next->label);
}

// Draws many directions through both sampling steps and compares their distribution with the mean
// of the two maps' densities by a chi-squared test.
TEST_F(CompositeEnvironment, DrawsFollowTheSumOfTheSourcesDensities)
{
    std::vector<float> bright(8 * 4, 0.1f);
    // Index 9 is the second cell of the second row. At 40 against 0.1 elsewhere it draws most of
    // this map's samples, so an error in mixing it with the uniform map would show clearly.
    bright[9] = 40.0f;
    auto a = hdri(8, bright, "a");
    auto b = hdri(1, {1.0f}, "b");
    auto node = composite({a, b});
    lights_testing::fake_scene_t scene({}, 1.0f);
    light_context_t lc(&scene);
    const surface_hit_t receiver = lights_testing::hit_with_normal({0, 1, 0, 0});
    const auto& ha = lights_testing::imp_of<hdri_environment_imp_t>(a);
    const auto& hb = lights_testing::imp_of<hdri_environment_imp_t>(b);
    // One third number for each of the 200000 draws. The callback advances k on each call, so it
    // may run no more often than that.
    std::vector<double> thirds = sampling_test::uniform_numbers(200000, 99);
    // cells of the test that are the maps' own: about +y, sectors from -x toward -z
    const tangent_frame_t map_sectors{vector4_t{-1, 0, 0, 0}, vector4_t{0, 0, -1, 0}};
    std::size_t k = 0;
    const auto result = lights_testing::direction_chi2(
        [&](float u0, float u1) {
            const float uv[2] = {u0, u1};
            const light_sample_t* sample = imp(node).prepare_light_sample(uv, static_cast<float>(thirds[k++]), 0, lc.context);
            surface_hit_t light_hit;
            light_ray_t ray{};
            std::uint32_t f;
            label_t l;
            float e, d;
            spectral_value_t out;
            imp(node).sample_toward(out, receiver, light_hit, ray, f, l, e, d, sample, lc.context);
            // Returns the memory of this draw, so the pool does not grow over the run. Nothing
            // from the context may be used after it; direction and density live in the local ray.
            lc.pool.reset();
            return lights_testing::direction_draw_t{ray.direction, ray.density};
        },
        [&](const vector4_t& w) { return 0.5f * (ha.direction_pdf(w) + hb.direction_pdf(w)); },
        vector4_t{0, 1, 0, 0}, -1.0f, 4, 8, 200000, 61, -1.0f,
        &map_sectors);
    // Fails only when so large a deviation would have a chance of at most 1 in 1000 under the
    // expected density.
    EXPECT_GT(result.p_value, 1e-3) << result.statistic;
}

} // namespace
} // namespace quorvel
