// The emission sampler: element order, environment balance, pick probabilities that sum to 1 and match
// the frequencies drawn, and lights with powers that are not numbers.
#include "core/lights/emission_sampler.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/framework/testing/chi2.h"
#include "core/lights/lights_testing.h"

namespace quorvel {
namespace {

using lights_testing::element;
using lights_testing::fake_emitter_t;
using lights_testing::fake_scene_t;

// Builds samplers over fake scenes and compares their probabilities, element order and picks with
// weights worked out by hand as power times area. An environment's weight is also multiplied by
// the squared scene radius, and its share is held between 1/3 and 2/3 when surface lights have
// weight too. The sampler stores plain pointers to the emitters, so each test creates them before
// it and keeps them alive longer. The last test draws many numbers and checks the counts against
// element_probability.
struct balance_case_t {
    const char* name;
    float radius;
    float environment_power; // one environment element of this power, or none when negative
    std::vector<float> surface_powers;
    float environment_probability;
};

TEST(EmissionSampler, BalancesEnvironmentsAgainstSurfaceLights)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the first row the ratio 100 / 10 = 10 is limited to 2, so the environment weighs 20
    // against 10 and gets 2/3. In the second, 0.1 is raised to 0.5, giving 5 against 10. Radius 2
    // turns power 2.5 into 2.5 x 4 = 10. The sampler sums in double, so several powers of 3e38 do
    // not overflow.
    const balance_case_t cases[] = {
        {"environment 100, surfaces 10", 1.0f, 100.0f, {4.0f, 6.0f}, 2.0f / 3.0f},
        {"environment 1, surfaces 10", 1.0f, 1.0f, {10.0f}, 1.0f / 3.0f},
        {"environment 10, surfaces 10", 1.0f, 10.0f, {10.0f}, 0.5f},
        {"the radius squared weighs the environment", 2.0f, 2.5f, {5.0f, 5.0f}, 0.5f},
        {"radius 0 weighs it 1", 0.0f, 3.0f, {}, 1.0f},
        {"only an environment", 5.0f, 0.5f, {}, 1.0f},
        {"a NaN environment leaves the surfaces lit", 1.0f, nan, {1.0f, 3.0f}, 0.0f},
        {"an infinite environment power weighs nothing", 1.0f, INFINITY, {1.0f}, 0.0f},
        {"huge powers stay finite", 1.0f, 3e38f, {3e38f, 3e38f}, 1.0f / 3.0f},
    };
    for (const balance_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns the emitters on the heap, where they stay put when the vector grows, so the raw
        // pointers gathered in instances remain valid as more are added.
        std::vector<std::unique_ptr<fake_emitter_t>> emitters;
        std::vector<i_instance_t*> instances;
        for (float p : c.surface_powers) {
            emitters.push_back(std::make_unique<fake_emitter_t>(false, std::vector<light_element_t>{element(0, 1.0f, p)}));
            instances.push_back(emitters.back().get());
        }
        emitters.push_back(std::make_unique<fake_emitter_t>(true, std::vector<light_element_t>{element(0, 1.0f, c.environment_power)}));
        instances.push_back(emitters.back().get());
        const fake_scene_t scene(instances, c.radius);
        const emission_sampler_t sampler(scene);

        // The environment is added after the surfaces, so the last index is its own.
        const auto last = static_cast<std::int32_t>(instances.size() - 1);
        EXPECT_NEAR(sampler.element_probability(last, 0), c.environment_probability, 1e-5f);
        float sum = 0.0f;
        for (std::int32_t k = 0; k <= last; ++k) {
            const float p = sampler.element_probability(k, 0);
            // A NaN fails both comparisons, so it is caught here too.
            EXPECT_TRUE(p >= 0.0f && p <= 1.0f) << p;
            sum += p;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
}

TEST(EmissionSampler, ListsElementsInInstanceOrder)
{
    fake_emitter_t first(false, {element(7, 1.0f, 1.0f)});
    fake_emitter_t dark(false, {}, false);
    fake_emitter_t second(false, {element(3, 2.0f, 1.0f), element(5, 1.0f, 4.0f)});
    fake_emitter_t mute(false, {element(0, 1.0f, 1.0f)});
    mute.answers_emission = false; // reports itself emissive without answering i_emission_t
    const fake_scene_t scene({&first, &dark, &second, &mute}, 1.0f);
    const emission_sampler_t sampler(scene);

    ASSERT_EQ(sampler.elements().size(), 3u);
    // dark and mute list nothing but keep their instance indices, so second stays at instance 2
    // although it is the emitter at position 1.
    const std::int32_t expected[3][2] = {{0, 7}, {2, 3}, {2, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sampler.elements()[i].instance, expected[i][0]);
        EXPECT_EQ(sampler.elements()[i].element, expected[i][1]);
    }
    EXPECT_EQ(sampler.emitters().size(), 2u);
    EXPECT_EQ(sampler.emitter_instances(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(sampler.emitter_of_instance(0), static_cast<i_emission_t*>(&first));
    EXPECT_EQ(sampler.emitter_of_instance(1), nullptr);
    EXPECT_EQ(sampler.emitter_of_instance(2), static_cast<i_emission_t*>(&second));
    EXPECT_EQ(sampler.emitter_of_instance(3), nullptr);
    EXPECT_EQ(sampler.emitter_of_instance(4), nullptr);
    EXPECT_EQ(sampler.emitter_of(2), static_cast<i_emission_t*>(&second));

    // weights 1, 2 and 4
    EXPECT_NEAR(sampler.element_probability(0, 7), 1.0f / 7.0f, 1e-6f);
    EXPECT_NEAR(sampler.element_probability(2, 3), 2.0f / 7.0f, 1e-6f);
    EXPECT_NEAR(sampler.element_probability(2, 5), 4.0f / 7.0f, 1e-6f);
    EXPECT_EQ(sampler.element_probability(2, 4), 0.0f);  // a primitive that does not emit
    EXPECT_EQ(sampler.element_probability(1, 0), 0.0f);  // an instance that does not emit
    EXPECT_EQ(sampler.element_probability(-1, 0), 0.0f);
    EXPECT_EQ(sampler.element_probability(9, 0), 0.0f);

    const emission_sampler_t::pick_t picked = sampler.pick(0.99f);
    EXPECT_EQ(picked.position, 2);
    EXPECT_NEAR(picked.probability, sampler.element_probability(2, 5), 1e-7f);
    // The running sums are 0, 1/7, 3/7 and 1, so 0.99 lies in the last share, about 0.9825 of the
    // way through it.
    EXPECT_NEAR(picked.remapped, (0.99f - 3.0f / 7.0f) / (4.0f / 7.0f), 1e-5f);
    // just below 1: still the last element, with a number inside [0, 1)
    const emission_sampler_t::pick_t top = sampler.pick(0x1.fffffep-1f);
    EXPECT_EQ(top.position, 2);
    EXPECT_LT(top.remapped, 1.0f);
}

TEST(EmissionSampler, WithoutLightNothingIsPicked)
{
    fake_emitter_t dark(false, {}, false);
    fake_emitter_t black(false, {element(0, 1.0f, 0.0f), element(1, 1.0f, 0.0f)});
    // The first two scenes give no elements, so pick returns before it reads the table. The third
    // lists two elements of weight 0: its table is all zero, and pick gives position 0 with
    // probability 0.
    for (const fake_scene_t& scene : {fake_scene_t({}, 1.0f), fake_scene_t({&dark}, 1.0f), fake_scene_t({&black}, 1.0f)}) {
        const emission_sampler_t sampler(scene);
        for (float u : {0.0f, 0.5f, 0.999f})
            EXPECT_EQ(sampler.pick(u).probability, 0.0f);
        EXPECT_EQ(sampler.element_probability(0, 0), 0.0f);
    }
}

TEST(EmissionSampler, PickFrequenciesMatchProbabilities)
{
    fake_emitter_t a(false, {element(0, 1.0f, 1.0f), element(1, 0.5f, 3.0f), element(2, 1.0f, 0.0f)});
    fake_emitter_t b(false, {element(0, 2.0f, 2.0f)});
    fake_emitter_t sky(true, {element(0, 1.0f, 0.2f)});
    // With radius 3 the sky weighs 0.2 x 9 = 1.8 against 1 + 1.5 + 0 + 4 = 6.5. That is below
    // half, so it is raised to 3.25 and its share is 3.25 / 9.75 = 1/3.
    const fake_scene_t scene({&a, &b, &sky}, 3.0f);
    const emission_sampler_t sampler(scene);

    const std::size_t n = 100000;
    std::vector<double> observed(sampler.elements().size(), 0.0), expected(observed.size(), 0.0);
    for (double u : sampling_test::uniform_numbers(n, 7)) {
        const emission_sampler_t::pick_t p = sampler.pick(static_cast<float>(u));
        ASSERT_GT(p.probability, 0.0f);
        const emission_sampler_t::element_t& e = sampler.elements()[static_cast<std::size_t>(p.position)];
        // Exact equality holds because both sides read the same cell's mass from the same table.
        ASSERT_EQ(p.probability, sampler.element_probability(e.instance, e.element));
        ASSERT_TRUE(p.remapped >= 0.0f && p.remapped < 1.0f);
        observed[static_cast<std::size_t>(p.position)] += 1.0;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& e = sampler.elements()[i];
        expected[i] = sampler.element_probability(e.instance, e.element) * n;
        sum += expected[i];
    }
    EXPECT_NEAR(sum, static_cast<double>(n), 1e-3 * n);
    // The running sums on both sides of this element are equal, so the search steps past it.
    EXPECT_EQ(observed[2], 0.0); // the element of power 0
    EXPECT_GT(sampling_test::chi2_test(observed, expected).p_value, 1e-3);
}

} // namespace
} // namespace quorvel
