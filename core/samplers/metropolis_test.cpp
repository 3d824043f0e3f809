// The Metropolis sampler: the factory's settings, value table and pass schedule (with segments that always
// end), chains that are made, carried and resumed, the mutation law, the acceptance and its weights, and an
// image whose brightness converges to the integral of the importance.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/testing/chi2.h"
#include "core/samplers/metropolis.h"
#include "core/samplers/metropolis_factory.h"
#include "core/samplers/metropolis_sampler.h"
#include "core/samplers/sampler_testing.h"

namespace quorvel {
namespace {

using namespace testing;

metropolis_factory_imp_t& mlt(const iface::iptr<i_sampler_factory_t>& factory)
{
    return imp_of<metropolis_factory_imp_t>(factory);
}

iface::iptr<i_sampler_factory_t> metropolis_factory(const metropolis_settings_t& settings,
                                                    sml::int2 resolution = {{512, 512}})
{
    auto node = make_node(clsids::MetropolisSampler);
    connect(node, metropolis_imp_t::samples_per_pixel_plug, float_node(settings.samples_per_pixel));
    connect(node, metropolis_imp_t::large_step_probability_plug, float_node(settings.large_step_probability));
    connect(node, metropolis_imp_t::mutation_range_plug, float_node(settings.mutation_range));
    connect(node, metropolis_imp_t::max_rejects_plug, int_node(settings.max_rejects));
    auto factory = factory_of(node);
    factory->setup(resolution, {{16, 16}}, nullptr, nullptr);
    return factory;
}

metropolis_settings_t with_probability(float large_step_probability)
{
    metropolis_settings_t settings;
    settings.large_step_probability = large_step_probability;
    return settings;
}

TEST(MetropolisFactory, SettingsAreHeldToTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct settings_case {
        metropolis_settings_t given, held;
    };
    const settings_case cases[] = {
        {{2.0f, 0.45f, 500, 0.025f}, {2.0f, 0.45f, 500, 0.025f}},
        {{0.0f, -1.0f, 5, 0.0f}, {0.001f, 0.0f, 10, 0.0001f}},
        {{1e6f, 7.0f, 5000, 3.0f}, {100.0f, 1.0f, 1000, 1.0f}},
        {{nan, nan, -2147483647 - 1, nan}, {100.0f, 1.0f, 10, 1.0f}},
    };
    for (const settings_case& c : cases) {
        auto factory = metropolis_factory(c.given);
        const metropolis_settings_t& held = mlt(factory).settings();
        EXPECT_EQ(held.samples_per_pixel, c.held.samples_per_pixel);
        EXPECT_EQ(held.large_step_probability, c.held.large_step_probability);
        EXPECT_EQ(held.max_rejects, c.held.max_rejects);
        EXPECT_EQ(held.mutation_range, c.held.mutation_range);
    }
}

TEST(MetropolisFactory, ValueTableHoldsEveryMultipleOfItsStepOnce)
{
    auto a = metropolis_factory({});
    auto b = metropolis_factory(with_probability(0.9f));
    const std::vector<float>& table = mlt(a).value_table();
    EXPECT_EQ(table, mlt(b).value_table());
    std::vector<float> sorted = table;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), 8191u);
    for (std::int32_t k = 0; k < 8191; ++k)
        ASSERT_EQ(sorted[static_cast<std::size_t>(k)], static_cast<float>(k) / 8191.0f) << k;
    EXPECT_NE(table, sorted);
}

TEST(MetropolisFactory, PassScheduleSpreadsPowerOfTwoLargeStepsOverEachSegment)
{
    struct schedule_case {
        float large_step_probability;
        float fraction;
        std::int32_t pass;
        std::int32_t large_steps, samples;
    };
    const schedule_case cases[] = {
        {0.45f, 0.05f, 0, 8, 16},     // e = 12, half of the samples large
        {0.45f, 0.05f, 9, 8, 16},     // still sized by the fraction, with one half
        {0.45f, 0.05f, 199, 8, 17},   // sized by the fraction, at the node's probability
        {0.45f, 0.05f, 200, 256, 568},
        {0.45f, 1.0f, 19, 128, 284},  // 256 wanted at probability 0.45
        {0.45f, 1.0f, 20, 256, 568},
        {1.0f, 0.05f, 200, 512, 512}, // every sample a large step
        {0.9f, 0.05f, 5, 8, 16},      // the first ten passes use one half
        // segments stay finite and hold a large step however small the probability
        {0.0f, 0.05f, 200, 1, 512},
        {1e-7f, 0.05f, 200, 1, 512},
        {0.0f, 0.05f, 10, 1, 16},
    };
    for (const schedule_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "probability " << c.large_step_probability << ", pass " << c.pass);
        auto factory = metropolis_factory(with_probability(c.large_step_probability));
        factory->prepare_pass(c.pass, c.fraction);
        const metropolis_factory_imp_t& f = mlt(factory);
        EXPECT_EQ(f.large_steps_per_segment(), c.large_steps);
        EXPECT_EQ(f.samples_per_segment(), c.samples);
        EXPECT_EQ(f.samples_per_large_step(), static_cast<float>(c.samples) / static_cast<float>(c.large_steps));
        EXPECT_EQ(f.large_step_probability(), static_cast<float>(c.large_steps) / static_cast<float>(c.samples));
        EXPECT_EQ(factory->total_samples(), 1024LL * c.samples);
        EXPECT_TRUE(factory->pass_samples().empty());
    }
    auto factory = metropolis_factory({});
    factory->prepare_pass(0, 0.05f);
    factory->prepare_pass(200, 0.05f);
    EXPECT_EQ(factory->total_samples(), 1024LL * 16 + 1024LL * 568);
    EXPECT_EQ(mlt(factory).samples_per_large_step(), 2.21875f);
}

// A single sampler driven by hand, with a film that records what it is handed.
struct chain_driver_t {
    explicit chain_driver_t(const iface::iptr<i_sampler_factory_t>& made) : factory(made)
    {
        sampler = dynamic_cast<metropolis_sampler_t*>(factory->take_sampler());
        EXPECT_TRUE(sampler->next_tile());
    }
    ~chain_driver_t()
    {
        if (sampler)
            factory->return_sampler(sampler);
    }
    // The next proposal, starting a new segment when one ends.
    const camera_sample_t& propose()
    {
        float position[2];
        if (!sampler->next_sample(position)) {
            EXPECT_TRUE(sampler->next_tile());
            EXPECT_TRUE(sampler->next_sample(position));
        }
        return sampler->sample;
    }
    void trace(float importance, std::int32_t contributions = 1)
    {
        camera_path_t path(sampler->sample.film_x, sampler->sample.film_y, importance, contributions);
        sampler->add_sample(film, path.list(), worker.context);
    }
    const metropolis_chain_t& chain() const { return sampler->chain(); }

    iface::iptr<i_sampler_factory_t> factory;
    metropolis_sampler_t* sampler = nullptr;
    recording_film_t film;
    worker_context_t worker{3};
};

iface::iptr<i_sampler_factory_t> steady_factory(metropolis_settings_t settings = with_probability(0.0f))
{
    // pass 200: 512 samples per segment, the first of them the segment's only large step
    auto factory = metropolis_factory(settings);
    factory->prepare_pass(200, 0.05f);
    return factory;
}

TEST(MetropolisChain, ANewChainDrawsItsOffsetsAtItsFirstSample)
{
    struct walk_case {
        std::int32_t values_1d;
        std::int32_t step;
    };
    const walk_case cases[] = {
        {13 - lanes, 20},   // D = 20
        {8184 - lanes, 2},  // D = 8191
        {8185 - lanes, 3},  // D = 8192: 8192 mod 8190 + 1
        {0, 7 + lanes},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.values_1d);
        auto factory = metropolis_factory({});
        factory->request_1d(c.values_1d, 0);
        factory->prepare_pass(0, 0.05f);
        chain_driver_t driver(factory);
        EXPECT_EQ(driver.chain().step, c.step);
        EXPECT_EQ(driver.chain().table_index, 8191 - c.step);
        driver.propose();
        EXPECT_EQ(driver.chain().table_index, 0);
        rng_t reference;
        reference.seed(5897);
        for (float offset : driver.chain().offsets)
            ASSERT_EQ(offset, reference.next_float());
        driver.propose();
        EXPECT_EQ(driver.chain().table_index, c.step);
        driver.propose();
        EXPECT_EQ(driver.chain().table_index, 2 * c.step);
        EXPECT_EQ(driver.sampler->sample.sample_index, -1);
        ASSERT_EQ(driver.sampler->sample.arrays_1d.size(), 1u);
        EXPECT_EQ(driver.sampler->sample.arrays_1d[0], driver.chain().proposal->values_1d.data());
    }
}

TEST(MetropolisChain, SegmentsTakeTheirScheduleStartingWithALargeStep)
{
    auto factory = metropolis_factory({});
    factory->prepare_pass(200, 0.05f);
    chain_driver_t driver(factory);
    float position[2];
    for (int segment = 0; segment < 2; ++segment) {
        if (segment > 0) {
            ASSERT_TRUE(driver.sampler->next_tile());
        }
        std::int32_t samples = 0, large = 0;
        while (driver.sampler->next_sample(position)) {
            if (samples == 0) {
                EXPECT_TRUE(driver.chain().proposal_is_large);
            }
            large += driver.chain().proposal_is_large ? 1 : 0;
            ++samples;
            driver.trace(1.0f);
            ASSERT_LT(position[0], 512.0f);
            ASSERT_LT(position[1], 512.0f);
            EXPECT_EQ(driver.sampler->sample.pixel_x, static_cast<std::int32_t>(position[0]));
        }
        EXPECT_EQ(samples, 568);
        EXPECT_EQ(large, 256);
    }
    // the chain ran on: its walk continued over both segments
    EXPECT_EQ(driver.chain().large_steps, 512);
}

TEST(MetropolisChain, AReturnedChainResumesWhereItStopped)
{
    auto factory = metropolis_factory({});
    factory->prepare_pass(0, 0.05f);
    std::int32_t index;
    line_vector<float> offsets;
    rng_t generator;
    float current_x;
    {
        chain_driver_t driver(factory);
        for (int i = 0; i < 5; ++i) {
            driver.propose();
            driver.trace(1.0f + i);
        }
        index = driver.chain().table_index;
        offsets = driver.chain().offsets;
        generator = driver.sampler->rng;
        current_x = driver.chain().current->image_u;
    }
    EXPECT_EQ(mlt(factory).saved_chains(), 1u);
    factory->prepare_pass(1, 0.05f);
    chain_driver_t driver(factory);
    EXPECT_EQ(mlt(factory).chains_made(), 1);
    EXPECT_EQ(driver.chain().table_index, index);
    EXPECT_EQ(driver.chain().offsets, offsets);
    EXPECT_EQ(driver.sampler->rng.next_uint(), generator.next_uint());
    EXPECT_EQ(driver.chain().current->image_u, current_x);
    EXPECT_EQ(driver.chain().current_importance, 5.0f);
    driver.propose();
    EXPECT_EQ(driver.chain().table_index, index + driver.chain().step);
}

TEST(MetropolisChain, PassZeroAndNewRequestTotalsStartNewChains)
{
    auto factory = metropolis_factory({});
    factory->prepare_pass(0, 0.05f);
    line_vector<float> first_offsets;
    {
        chain_driver_t a(factory);
        chain_driver_t b(factory);
        a.propose();
        first_offsets = a.chain().offsets;
    }
    EXPECT_EQ(mlt(factory).saved_chains(), 2u);
    EXPECT_EQ(mlt(factory).chains_made(), 2);
    factory->prepare_pass(0, 0.05f);
    EXPECT_EQ(mlt(factory).saved_chains(), 0u);
    {
        chain_driver_t again(factory);
        again.propose();
        EXPECT_EQ(again.chain().offsets, first_offsets);
    }
    // a chain made for other request totals would not match the arrays
    factory->request_1d(3, 0);
    factory->prepare_pass(1, 0.05f);
    EXPECT_EQ(mlt(factory).saved_chains(), 0u);
    chain_driver_t fresh(factory);
    EXPECT_EQ(fresh.chain().values_1d, 3);
    EXPECT_EQ(fresh.chain().current->values_1d.size(), 3u);
    EXPECT_EQ(mlt(factory).chains_made(), 2);
}

TEST(MetropolisMutation, StepsFollowTheirLaw)
{
    struct step_case {
        float h;
        float image, lens, value; // with a mutation range of 0.025
    };
    const step_case cases[] = {
        {0.5f, 0.025f, 0.5f, 2.0f / 33.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
        {0.99999994f, 0.0f, 0.0f, 0.0f},
        {0.25f, 0.025f / 32.0f * (33.0f / 17.0f - 1.0f), 0.5f / 32.0f * (33.0f / 17.0f - 1.0f),
         2.0f / 33.0f / 32.0f * (33.0f / 17.0f - 1.0f)},
    };
    for (const step_case& c : cases) {
        EXPECT_NEAR(image_mutation_step(0.025f, c.h), c.image, 1e-6f) << c.h;
        EXPECT_NEAR(lens_mutation_step(c.h), c.lens, 1e-5f) << c.h;
        EXPECT_NEAR(value_mutation_step(c.h), c.value, 1e-5f) << c.h;
    }
    struct perturb_case {
        float x, dv, h, y;
    };
    const perturb_case perturbs[] = {
        {0.5f, 0.1f, 0.2f, 0.6f},          // forwards below one half
        {0.5f, 0.1f, 0.5f, 0.4f},          // backwards from one half on
        {0.99f, 0.02f, 0.1f, 0.99f + 0.02f - 1.0f}, // wraps to about 0.01
        {0.01f, 0.02f, 0.7f, 0.01f - 0.02f + 1.0f},
        {0.0f, 0.0f, 0.9f, 0.0f},
        {0.99999994f, 5.9604645e-08f, 0.1f, 0.0f}, // rounds to exactly 1, wraps to 0
        {0.0f, -1e-9f, 0.1f, 0.0f},         // a step rounding below 0 is held at 0
    };
    for (const perturb_case& c : perturbs) {
        const float y = perturb(c.x, c.dv, c.h);
        EXPECT_FLOAT_EQ(y, c.y) << c.x << " " << c.dv << " " << c.h;
        EXPECT_GE(y, 0.0f);
        EXPECT_LT(y, 1.0f);
    }
}

TEST(MetropolisMutation, MutationsStayNearTheCurrentSampleAndDrawFreshWavelengths)
{
    metropolis_settings_t settings = with_probability(0.0f);
    settings.mutation_range = 0.01f;
    auto factory = steady_factory(settings);
    factory->request_2d(1, 0);
    factory->prepare_pass(201, 0.05f);
    chain_driver_t driver(factory);
    driver.propose();
    driver.trace(1.0f);
    for (int i = 0; i < 200; ++i) {
        const pixel_sample_t current = *driver.chain().current;
        driver.propose();
        ASSERT_FALSE(driver.chain().proposal_is_large);
        const pixel_sample_t& proposal = *driver.chain().proposal;
        const auto wrapped = [](float a, float b) {
            const float d = std::fabs(a - b);
            return std::min(d, 1.0f - d);
        };
        EXPECT_LE(wrapped(proposal.image_u, current.image_u), 0.0100001f);
        EXPECT_LE(wrapped(proposal.lens_u, current.lens_u), 0.5f);
        EXPECT_LE(wrapped(proposal.values_2d[0][1], current.values_2d[0][1]), 2.0f / 33.0f + 1e-6f);
        EXPECT_LE(wrapped(proposal.hero_u, current.hero_u), 2.0f / 33.0f + 1e-6f);
        EXPECT_EQ(driver.sampler->sample.film_x, 512.0f * proposal.image_u);
        driver.trace(1.0f); // equal importance: always accepted
        EXPECT_EQ(driver.chain().current->image_u, proposal.image_u);
    }
}

TEST(MetropolisAcceptance, FirstSampleOfANewChainIsAcceptedWithoutASplat)
{
    chain_driver_t driver(steady_factory());
    driver.propose();
    ASSERT_TRUE(driver.chain().proposal_is_large);
    driver.trace(3.0f);
    EXPECT_TRUE(driver.film.calls.empty());
    EXPECT_EQ(driver.chain().current_weight, 2.0f);
    EXPECT_EQ(driver.chain().current_importance, 3.0f);
    EXPECT_EQ(driver.chain().large_steps, 1);
    EXPECT_EQ(driver.chain().importance_sum, 3.0);
}

TEST(MetropolisAcceptance, DarkMutationsAreRejectedUntilTheCapForcesAnAcceptance)
{
    metropolis_settings_t settings = with_probability(0.0f);
    settings.max_rejects = 10;
    chain_driver_t driver(steady_factory(settings));
    const float p_l = mlt(driver.factory).large_step_probability();
    driver.propose();
    driver.trace(1.0f);
    for (int i = 0; i < 10; ++i) {
        driver.propose();
        ASSERT_FALSE(driver.chain().proposal_is_large);
        driver.trace(0.0f);
        // weight 0: not splatted; the current sample gathers 1 each time
        EXPECT_TRUE(driver.film.calls.empty());
        EXPECT_EQ(driver.chain().consecutive_rejects, i + 1);
        EXPECT_EQ(driver.chain().current_weight, 3.0f + i);
    }
    driver.propose();
    const rng_t before = driver.sampler->rng;
    driver.trace(0.0f);
    // accepted whatever its importance, without a random number
    EXPECT_EQ(driver.sampler->rng.seed_word, before.seed_word);
    ASSERT_EQ(driver.film.calls.size(), 1u);
    EXPECT_FLOAT_EQ(driver.film.calls[0].weight_scale, 12.0f / (1.0f / 1.0f + p_l));
    EXPECT_EQ(driver.film.calls[0].thread_index, 3u);
    EXPECT_EQ(driver.film.calls[0].contributions[0][0].y, 1.0f);
    EXPECT_EQ(driver.chain().consecutive_rejects, 0);
    EXPECT_EQ(driver.chain().current_weight, 1.0f);
    EXPECT_EQ(driver.chain().current_importance, 0.0f);
}

TEST(MetropolisAcceptance, WeightsFollowTheAcceptanceDrawn)
{
    chain_driver_t driver(steady_factory(with_probability(0.3f)));
    const float p_l = mlt(driver.factory).large_step_probability();
    float mean = 0.0f;
    std::int64_t large = 0;
    double sum = 0.0;
    int accepted = 0, rejected = 0;
    for (int i = 0; i < 400; ++i) {
        driver.propose();
        const bool is_large = driver.chain().proposal_is_large;
        const float importance = 0.5f + static_cast<float>((i * 37) % 11);
        const float current = driver.chain().current_importance;
        const float pending = driver.chain().current_weight;
        if (is_large)
            ++large, sum += importance;
        mean = static_cast<float>(sum / static_cast<double>(large));
        const float a = current > 0.0f ? std::min(1.0f, importance / current) : 1.0f;
        rng_t draw = driver.sampler->rng;
        const bool accept = a == 1.0f || a > draw.next_float();
        const std::size_t calls = driver.film.calls.size();
        driver.trace(importance);
        const float proposal_weight = is_large ? a + 1.0f : a;
        if (accept) {
            ++accepted;
            const float w = (pending + 1.0f - a) / (current / mean + p_l);
            if (w > 0.0f && current > 0.0f) {
                ASSERT_EQ(driver.film.calls.size(), calls + 1);
                EXPECT_FLOAT_EQ(driver.film.calls.back().weight_scale, w);
                EXPECT_EQ(driver.film.calls.back().contributions[0][0].y, current);
            }
            EXPECT_EQ(driver.chain().current_weight, proposal_weight);
            EXPECT_EQ(driver.chain().current_importance, importance);
        } else {
            ++rejected;
            ASSERT_EQ(driver.film.calls.size(), calls + 1);
            EXPECT_FLOAT_EQ(driver.film.calls.back().weight_scale, proposal_weight / (importance / mean + p_l));
            EXPECT_EQ(driver.film.calls.back().contributions[0][0].y, importance);
            EXPECT_FLOAT_EQ(driver.chain().current_weight, pending + 1.0f - a);
        }
    }
    EXPECT_GT(accepted, 50);
    EXPECT_GT(rejected, 50);
}

TEST(MetropolisAcceptance, PathsWithManyContributionsAreKeptWhole)
{
    chain_driver_t driver(steady_factory());
    driver.propose();
    driver.trace(4.0f, 40);
    driver.propose();
    driver.trace(8.0f); // brighter: accepted, and the 40-contribution path is splatted from the chain's copy
    ASSERT_EQ(driver.film.calls.size(), 1u);
    const film_call_t& call = driver.film.calls[0];
    ASSERT_EQ(call.records.size(), 1u);
    ASSERT_EQ(call.records[0].contribution_count, 40);
    camera_path_t original(0.0f, 0.0f, 4.0f, 40);
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(call.contributions[0][i].x, original.contributions()[i].x);
        EXPECT_EQ(call.contributions[0][i].y, original.contributions()[i].y);
        EXPECT_EQ(call.contributions[0][i].output, original.contributions()[i].output);
    }
}

TEST(MetropolisAcceptance, APathThatIsNotANumberDoesNotPoisonTheChain)
{
    chain_driver_t driver(steady_factory(with_probability(1.0f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float importances[] = {2.0f, nan, inf, -3.0f, 2.0f, 2.0f};
    for (float importance : importances) {
        driver.propose();
        driver.trace(importance);
    }
    EXPECT_EQ(driver.chain().importance_sum, 6.0);
    ASSERT_FALSE(driver.film.calls.empty());
    for (const film_call_t& call : driver.film.calls) {
        EXPECT_TRUE(std::isfinite(call.weight_scale));
        EXPECT_GT(call.weight_scale, 0.0f);
    }
}

TEST(MetropolisAcceptance, MalformedPathsAreReadSafely)
{
    chain_driver_t driver(steady_factory());
    // a record claiming contributions without an array, and one with a negative count
    film_sample_t second{1.0f, 1.0f, 0.0f, 1.0f, 0, -4, nullptr, nullptr};
    film_sample_t first{1.0f, 1.0f, 0.0f, 1.0f, 0, 3, nullptr, &second};
    film_sample_t* head = &first;
    driver.propose();
    driver.sampler->add_sample(driver.film, &head, driver.worker.context);
    EXPECT_EQ(driver.chain().current_importance, 0.0f);
    EXPECT_EQ(driver.chain().current_list.size(), 2u);
    // no list at all: nothing to splat, nothing read
    driver.propose();
    driver.sampler->add_sample(driver.film, nullptr, driver.worker.context);
    driver.propose();
    driver.trace(2.0f);
    // the two-record list left behind reaches the film without contributions
    ASSERT_FALSE(driver.film.calls.empty());
    for (const film_call_t& call : driver.film.calls)
        for (const film_sample_t& record : call.records)
            EXPECT_GE(record.contribution_count, 0);
}

TEST(MetropolisSampler, LargeStepsAreUniformAndWavelengthsFollowTheirDensity)
{
    chain_driver_t driver(steady_factory(with_probability(1.0f)));
    std::vector<double> x, lambda;
    for (int i = 0; i < 3 * 8191; ++i) {
        const camera_sample_t& s = driver.propose();
        ASSERT_TRUE(driver.chain().proposal_is_large);
        x.push_back(s.film_x / 512.0);
        for (int k = 0; k < lanes; ++k)
            lambda.push_back(s.wavelengths.lambda[k]);
        driver.trace(1.0f);
    }
    const auto uniform = sampling_test::chi2_test(
        sampling_test::histogram_1d(x, 0.0, 1.0, 64),
        sampling_test::expected_counts_1d([](double) { return 1.0; }, 0.0, 1.0, 64, static_cast<double>(x.size())));
    EXPECT_GT(uniform.p_value, 1e-4) << uniform.statistic;
    const auto spectral = sampling_test::chi2_test(
        sampling_test::histogram_1d(lambda, 380.0, 720.0, 40),
        sampling_test::expected_counts_1d([](double l) { return wavelength_pdf(static_cast<float>(l)); }, 380.0,
                                          720.0, 40, static_cast<double>(lambda.size())));
    EXPECT_GT(spectral.p_value, 1e-4) << spectral.statistic;
}

TEST(MetropolisSampler, APassTakesEverySegmentOfTheSchedule)
{
    auto factory = metropolis_factory({}, {{100, 50}});
    for (std::int32_t pass = 0; pass < 3; ++pass) {
        factory->prepare_pass(pass, 0.5f);
        const std::int64_t pass_samples = 28LL * mlt(factory).samples_per_segment();
        const std::int64_t before = pass == 0 ? 0 : factory->total_samples() - pass_samples;
        recording_film_t film;
        const auto samples = run_pass(*factory, 4, &film);
        EXPECT_EQ(static_cast<std::int64_t>(samples.size()), factory->total_samples() - before);
        for (const drawn_sample_t& s : samples) {
            ASSERT_LT(s.pixel_x, 100);
            ASSERT_LT(s.pixel_y, 50);
            ASSERT_EQ(s.sample_index, -1);
        }
        for (const film_call_t& call : film.calls)
            EXPECT_LT(call.thread_index, 4u);
    }
    EXPECT_LE(mlt(factory).chains_made(), 4);
}

// Splatted brightness along x over many samples: sum of weight x Y, which converges to N times the
// integral of the importance over each column band, N the number of samples.
TEST(MetropolisSampler, BrightnessConvergesToTheImportanceIntegral)
{
    const auto importance = [](float u) { return 0.2f + 2.0f * u * u; };
    auto factory = metropolis_factory({}, {{64, 64}});
    recording_film_t film;
    const int bands = 8;
    std::vector<double> splatted(bands, 0.0);
    film.on_sample = [&](const film_sample_t& s, float scale) {
        splatted[static_cast<std::size_t>(s.raster_x / 64.0f * bands)] +=
            static_cast<double>(scale) * s.weight * s.contributions[0].y;
    };
    worker_context_t worker(0);
    std::int64_t total = 0;
    for (std::int32_t pass = 0; pass < 80; ++pass) {
        factory->prepare_pass(pass, 1.0f);
        sampler_t* sampler = factory->take_sampler();
        float position[2];
        while (sampler->next_tile())
            while (sampler->next_sample(position)) {
                camera_path_t path(position[0], position[1], importance(position[0] / 64.0f));
                sampler->add_sample(film, path.list(), worker.context);
                ++total;
            }
        factory->return_sampler(sampler);
    }
    ASSERT_EQ(total, factory->total_samples());
    for (int b = 0; b < bands; ++b) {
        const double lo = static_cast<double>(b) / bands, hi = static_cast<double>(b + 1) / bands;
        const double integral = 0.2 * (hi - lo) + 2.0 / 3.0 * (hi * hi * hi - lo * lo * lo);
        EXPECT_NEAR(splatted[static_cast<std::size_t>(b)] / (static_cast<double>(total) * integral), 1.0, 0.03)
            << "band " << b;
    }
}

} // namespace
} // namespace quorvel
