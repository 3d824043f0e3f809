// The integrators' shared life cycle and records: the medium stack, emitter-distribution sampling, film
// samples from output sets, and a factory's prepare and begin_pass against recording stand-ins.
#include "core/integrators/integrator_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "core/framework/memory_pool.h"
#include "core/framework/testing/core_log_capture.h"
#include "core/framework/testing/white_through.h"
#include "core/integrators/film_samples.h"
#include "core/integrators/integrator_testing.h"
#include "core/integrators/kernel_helpers.h"
#include "core/lights/emission_sampler.h"
#include "core/lights/lights_testing.h"
#include "core/media/medium.h"
#include "core/media/medium_stack.h"
#include "core/samplers/sampler.h"

namespace {

using namespace quorvel;
using integrator_testing::recording_sampler_factory_t;

// A medium of a given precedence; only the precedence is read.
class precedence_medium_t final : public i_medium_t {
public:
    explicit precedence_medium_t(std::int32_t precedence) : precedence_(precedence) {}
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    // The media live on the tests' stacks, so the count is constant and a release can never delete
    // them.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    // Index 1 and the empty results below only satisfy the interface; the stack tests compare
    // media by address and precedence.
    spectral_value_t index_of_refraction(const render_context_t&) const override { return spectral_value_t(1.0f); }
    std::int32_t get_precedence() const override { return precedence_; }
    spectral_value_t transmittance(const ray_t&, const render_context_t&) const override { return {}; }
    spectral_value_t sample_distance(const ray_t&, float, float&, bsdf_t*&, float&, float&, float&,
                                     const render_context_t&) const override
    {
        return {};
    }
    spectral_value_t evaluate_segment(const ray_t&, float&, float&, float&, const render_context_t&) const override
    {
        return {};
    }

private:
    std::int32_t precedence_;
};

// Gives each instance index an address of its own, the same one on every call because the storage
// is static. Eight bytes cover the indices -1 to 6: -1, the scene medium's, maps to byte 0, and 5,
// the largest used below, to byte 6.
const i_instance_t* instance_at(int index)
{
    // only compared, never called
    static char storage[8];
    return reinterpret_cast<const i_instance_t*>(&storage[index + 1]);
}

// Replays a list of crossings on the bare scene medium and checks what is current at the end. A
// crossing is a toggle: the first one of an instance enters its volume, the second leaves it, so
// the same pair twice cancels out.
TEST(MediumStack, CrossingsDecideTheCurrentMedium)
{
    precedence_medium_t air(0), water(1), glass_a(2), glass_b(2);
    // Both glasses have precedence 2, so between them only the instance index can decide.
    std::map<char, precedence_medium_t*> media{{'w', &water}, {'a', &glass_a}, {'b', &glass_b}};
    // crossings as (medium letter, instance index); then the medium and instance expected
    struct case_t {
        const char* name;
        std::vector<std::pair<char, int>> crossings;
        i_medium_t* medium;
        int instance;
    };
    // The tie rows enter glass_b at instance 4 before glass_a at instance 3, so a rule that kept
    // the first entered would fail there. The last row has two water volumes: toggling instance 1
    // again must leave instance 5 current, which only the instance check can show, as the medium
    // is water either way.
    const case_t cases[] = {
        {"nothing crossed: the scene medium", {}, &air, -1},
        {"into water", {{'w', 1}}, &water, 1},
        {"into and out of water", {{'w', 1}, {'w', 1}}, &air, -1},
        {"glass inside water wins by precedence", {{'w', 1}, {'a', 2}}, &glass_a, 2},
        {"water entered inside glass does not win", {{'a', 2}, {'w', 1}}, &glass_a, 2},
        {"leaving the glass returns to water", {{'w', 1}, {'a', 2}, {'a', 2}}, &water, 1},
        {"equal precedence: the lower instance index decides", {{'b', 4}, {'a', 3}}, &glass_a, 3},
        {"equal precedence, the decider left", {{'b', 4}, {'a', 3}, {'a', 3}}, &glass_b, 4},
        {"two volumes of one medium, one left", {{'w', 1}, {'w', 5}, {'w', 1}}, &water, 5},
    };
    memory_pool_t pool;
    render_context_t context(0, nullptr, nullptr, &pool, nullptr, nullptr);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        pool.reset();
        // One context serves every case, so the stack has to go back to the scene medium, with
        // index -1, before the next crossings are replayed.
        medium_stack_reset(context.medium_stack, 0, -1, instance_at(-1), &air);
        for (const auto& crossing : c.crossings)
            medium_stack_toggle(context.medium_stack, crossing.second, instance_at(crossing.second),
                                media.at(crossing.first));
        EXPECT_EQ(current_medium(context.medium_stack), c.medium);
        // The medium alone does not tell which volume decided; with nothing left on the stack the
        // scene's own instance, index -1, is expected.
        EXPECT_EQ(current_medium_instance(context.medium_stack), instance_at(c.instance));
    }
}

// Crossings made between a push and its pop touch the pushed copy alone, so a shadow ray can pass
// through volumes without changing the medium of the path that sent it.
TEST(MediumStack, ShadowRayCrossingsStayOnTheirLevel)
{
    precedence_medium_t air(0), water(1);
    memory_pool_t pool;
    render_context_t context(0, nullptr, nullptr, &pool, nullptr, nullptr);
    medium_stack_t& stack = context.medium_stack;
    medium_stack_reset(stack, 0, -1, instance_at(-1), &air);
    medium_stack_toggle(stack, 1, instance_at(1), &water);
    medium_stack_push(stack);
    EXPECT_EQ(current_medium(stack), &water) << "the pushed level starts as a copy";
    // Instance 1 is already in the copied level, so this toggle leaves the water there and the
    // scene's air shows; the level below still holds the water.
    medium_stack_toggle(stack, 1, instance_at(1), &water);
    EXPECT_EQ(current_medium(stack), &air);
    medium_stack_pop(stack);
    EXPECT_EQ(current_medium(stack), &water);
    // a reset starts from level 0 again, whatever was pushed
    medium_stack_push(stack);
    medium_stack_reset(stack, 0, -1, instance_at(-1), &air);
    EXPECT_EQ(stack.depth, 0);
    EXPECT_EQ(current_medium(stack), &air);
    // The reset left level 0 in use, so medium_stack_levels - 1 pushes fill the stack exactly and
    // the next one must throw rather than write past the last level.
    for (int i = 1; i < medium_stack_levels; ++i)
        medium_stack_push(stack);
    EXPECT_THROW(medium_stack_push(stack), std::length_error);
}

// A pixel sample whose colour matching is chosen by hand: lane i has 1/p = 1 and x, y, z weights
// 1, 2, 3 (lane 0) and 0 elsewhere, so X, Y, Z of a value are its lane 0 times 1, 2, 3.
pixel_sample_head_t hand_made_sample()
{
    // Value-initialised, so every weight not set below is 0 and lanes other than lane 0 add
    // nothing to X, Y or Z.
    pixel_sample_head_t sample{};
    for (int i = 0; i < spectral_value_t::size; ++i)
        sample.wavelengths.inv_pdf[i] = 1.0f;
    sample.wavelengths.cmf_weight[cie_row_x][0] = 1.0f;
    sample.wavelengths.cmf_weight[cie_row_y][0] = 2.0f;
    sample.wavelengths.cmf_weight[cie_row_z][0] = 3.0f;
    return sample;
}

// Every output gets the same rule, so the outputs differ only by index. With 0 outputs no rule is
// added and the automaton compiles with no output at all, which NoOutputsNoSample relies on.
std::unique_ptr<AccumAutomata> automaton_of_outputs(int outputs)
{
    auto automaton = std::make_unique<AccumAutomata>();
    for (int i = 0; i < outputs; ++i)
        automaton->add_rule("C<.>*L", i);
    automaton->compile();
    return automaton;
}

// Fills an output set by hand instead of walking a path, then checks the film sample made from it:
// where it is linked, what it copies from the arguments, and which outputs it drops. Set 1 of two
// is used, so code that ignored the set argument would not find these values.
TEST(FilmSamples, OutputSetsBecomeFilmSamples)
{
    const auto automaton = automaton_of_outputs(4);
    path_accumulator_t accumulator(*automaton, 2);
    accumulator.clear_set(1);
    accumulator.set(1)[0] = spectral_value_t(1.0f);
    accumulator.set(1)[1] = spectral_value_t(std::numeric_limits<float>::quiet_NaN());
    // Finite, but its luminance is -1 x 0.5 x 2 = -1, so the output is dropped for its sign and
    // not for being no number.
    accumulator.set(1)[2] = spectral_value_t(-1.0f);
    accumulator.set(1)[3] = spectral_value_t(std::numeric_limits<float>::infinity());
    memory_pool_t pool;
    render_context_t context(0, nullptr, nullptr, &pool, nullptr, nullptr);
    const pixel_sample_head_t sample = hand_made_sample();
    context.pixel_sample = &sample;
    context.lane_weight = spectral_value_t(0.5f);

    film_sample_t earlier{};
    // Head and tail both point at an existing sample, so the append has to link behind it and move
    // the tail while the head stays.
    film_sample_list_t list{&earlier, &earlier};
    const std::int32_t dropped = append_film_sample(accumulator, 1, 3.5f, 4.25f, 0.0f, 1.0f, light_layer, list, context);
    EXPECT_EQ(dropped, 3) << "NaN, negative luminance and infinity";
    ASSERT_EQ(earlier.next, list.tail) << "appended at the tail of a list handed over non-empty";
    const film_sample_t& s = *list.tail;
    EXPECT_EQ(list.head, &earlier);
    EXPECT_EQ(s.next, nullptr);
    EXPECT_EQ(s.raster_x, 3.5f);
    EXPECT_EQ(s.raster_y, 4.25f);
    EXPECT_EQ(s.layer, light_layer);
    // A dropped output keeps its entry: four outputs give four contributions even though three of
    // them are dropped.
    ASSERT_EQ(s.contribution_count, 4);
    // output 0: lane 0 is 1 x path weight 0.5
    EXPECT_FLOAT_EQ(s.contributions[0].x, 0.5f);
    // The lane value 1 times the lane weight 0.5 is 0.5; the Y weight 2 makes it 1.0 and the Z
    // weight 3 makes it 1.5.
    EXPECT_FLOAT_EQ(s.contributions[0].y, 1.0f);
    EXPECT_FLOAT_EQ(s.contributions[0].z, 1.5f);
    // Entry k must belong to output k, and the dropped outputs 1 to 3 must read zero in all three
    // channels, so that neither a NaN nor a partial value reaches the film.
    for (std::int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(s.contributions[k].output, k);
        if (k > 0) {
            EXPECT_TRUE(s.contributions[k].x == 0.0f && s.contributions[k].y == 0.0f && s.contributions[k].z == 0.0f);
        }
    }
}

// Puts each value into one lane at a time and leaves 0.25 in the rest, so a test that skipped a
// lane, or looked at the first one only, would fail. The largest finite values and the smallest
// denormal mark the edge: they still count as finite.
TEST(FilmSamples, EveryLaneIsTestedForNumbers)
{
    struct case_t {
        float value;
        bool finite;
    };
    const case_t cases[] = {
        {0.0f, true},
        {-0.0f, true},
        {std::numeric_limits<float>::max(), true},
        {-std::numeric_limits<float>::max(), true},
        {std::numeric_limits<float>::denorm_min(), true},
        {std::numeric_limits<float>::infinity(), false},
        {-std::numeric_limits<float>::infinity(), false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const case_t& c : cases)
        for (int lane = 0; lane < spectral_value_t::size; ++lane) {
            spectral_value_t value(0.25f);
            value[lane] = c.value;
            EXPECT_EQ(all_lanes_finite(value), c.finite) << c.value << " in lane " << lane;
        }
}

// Wavelength sets as the samplers draw them: the low-discrepancy and multi-jittered samplers give each lane
// of a sample a stratum of its own, the Metropolis sampler draws every lane afresh and on its own.
enum class lane_draw_t { stratified, independent };

struct wavelength_draws_t {
    // A new object restarts the same sequence, so runs are repeatable and every course measured
    // with one kind of draw sees the same wavelength sets.
    explicit wavelength_draws_t(lane_draw_t draw) : draw_(draw) {}

    // Fills the sample's wavelengths from one number per lane and one more for the whole set. In
    // the stratified case lane i draws from the i-th of `lanes` equal parts of the unit range, so
    // the lanes of one sample spread over it; independent lanes may crowd together.
    void next(pixel_sample_t& sample)
    {
        spectral_value_t u;
        for (int i = 0; i < lanes; ++i)
            u[i] = draw_ == lane_draw_t::stratified ? (static_cast<float>(i) + uniform_(generator_)) / lanes
                                                    : uniform_(generator_);
        fill_wavelength_set(sample.wavelengths, u, uniform_(generator_));
    }

private:
    lane_draw_t draw_;
    std::mt19937 generator_{5};
    // The bound is the largest float below 1, so even a draw that rounds up to it does not reach
    // 1.
    std::uniform_real_distribution<float> uniform_{0.0f, 0.99999994f};
};

TEST(FilmSamples, TheBackgroundsWhiteIsTheTablesWhiteAtLuminanceOne)
{
    // A filter of 1 everywhere lets all of the white through, which gives the reference values the
    // kernel's constant is held to.
    const std::array<double, 3> white = quorvel::testing::white_through([](float) { return 1.0; });
    EXPECT_NEAR(white[1], 1.0, 1e-5) << "the tables' white has luminance 1";
    const std::array<float, 3>& xyz = background_white_xyz();
    EXPECT_EQ(xyz[1], 1.0f);
    // Dividing by the reference's own Y takes out what its luminance misses of 1, so X and Z are
    // compared at the same luminance as the constant, whose Y is exactly 1.
    EXPECT_NEAR(xyz[0], white[0] / white[1], 1e-5);
    EXPECT_NEAR(xyz[2], white[2] / white[1], 1e-5);
}

// Walks `accumulator` as a kernel walks a path that meets the background with `throughput`: from the
// camera, through one glass unless the camera's own ray meets it (`seen_directly`), into the background, for an
// output of every path that ends there.
void meet_background(path_accumulator_t& accumulator, bool seen_directly, const spectral_value_t& throughput,
                     const render_context_t& context)
{
    // Wipes what the set held, so one accumulator can serve many paths; a caller that wants other
    // light in the same output has to add it after this call.
    accumulator.clear_set(0);
    accumulator.push_state();
    accumulator.move(lpe_camera, lpe_none, lpe_symbol_t());
    // A singular transmission still matches C<.>*B, since <.>* takes any number of vertices, none
    // included. Both kinds of path therefore reach output 0 and differ only in how the background
    // is added.
    if (!seen_directly)
        accumulator.move(lpe_transmit, lpe_singular, lpe_symbol_t());
    // A second level for the background vertex alone. The light has to be added while the state
    // stands at that vertex, before the two pops; afterwards the state no longer stands for a path
    // that ends in the background.
    accumulator.push_state();
    accumulator.move(lpe_background, lpe_none, lpe_symbol_t());
    accumulate_background(accumulator, seen_directly, throughput, 0, context);
    accumulator.pop_state();
    accumulator.pop_state();
}

// One output that takes every path ending at the background, with or without vertices between it
// and the camera.
std::unique_ptr<AccumAutomata> background_automaton()
{
    auto automaton = std::make_unique<AccumAutomata>();
    automaton->add_rule("C<.>*B", 0);
    automaton->compile();
    return automaton;
}

// The camera's own ray that meets the background adds exactly the white's X, Y and Z beside the light of its
// output, whatever wavelengths the sample drew; light that is not usable, or a path through glass of a
// throughput that is not a number, drops the output whole.
TEST(FilmSamples, TheOpenBackgroundAddsExactlyTheWhite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct case_t {
        const char* name;
        bool seen_directly;
        float throughput;
        float light; // the same in every lane of the output's light
        // The result expected of append_film_sample: there is a single output, so 0 or 1.
        std::int32_t dropped;
    };
    // With light of -1 in every lane the output is dropped whole: the white it would have added is
    // lost too, and the entry reads 0 and not the white alone. In the glass rows the light is 0,
    // so the throughput alone causes the drop.
    const case_t cases[] = {
        {"seen directly", true, 1.0f, 0.0f, 0},
        {"beside light", true, 1.0f, 2.0f, 0},
        {"beside light of negative luminance", true, 1.0f, -1.0f, 1},
        {"through glass of a throughput not a number", false, nan, 0.0f, 1},
        {"through glass of an infinite throughput", false, infinity, 0.0f, 1},
    };
    const auto automaton = background_automaton();
    path_accumulator_t accumulator(*automaton, 1);
    memory_pool_t pool;
    render_context_t context(0, nullptr, nullptr, &pool, nullptr, nullptr);
    const std::array<float, 3>& white = background_white_xyz();
    for (const lane_draw_t draw : {lane_draw_t::stratified, lane_draw_t::independent}) {
        wavelength_draws_t draws(draw);
        for (const case_t& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (draw == lane_draw_t::stratified ? ", stratified" : ", independent"));
            // The equality has to hold for every single draw and not just on average, hence an
            // exact comparison for each of 200 wavelength sets.
            for (int n = 0; n < 200; ++n) {
                pixel_sample_t sample{};
                draws.next(sample);
                // Points at a sample that lives for one turn of the loop, so it has to be set anew
                // before anything reads the context.
                context.pixel_sample = &sample;
                meet_background(accumulator, c.seen_directly, spectral_value_t(c.throughput), context);
                // Added after the walk, because meet_background clears the set first and would
                // wipe it.
                accumulator.set(0)[0] += spectral_value_t(c.light);
                film_sample_list_t list;
                // Runs once per turn, before the film sample is made; the entry below is read
                // before the next reset.
                pool.reset();
                ASSERT_EQ(append_film_sample(accumulator, 0, 0.0f, 0.0f, 0.0f, 1.0f, eye_layer, list, context),
                          c.dropped);
                // The light's own X, Y and Z are worked out from the same wavelengths as the film
                // sample's. Their noise is then equal on both sides, and what remains to be
                // matched is the constant white.
                const std::array<float, 3> light = spectral_xyz(spectral_value_t(c.light), context);
                const film_contribution_t& entry = list.head->contributions[0];
                const std::array<float, 3> read{entry.x, entry.y, entry.z};
                for (int i = 0; i < 3; ++i)
                    ASSERT_EQ(read[static_cast<std::size_t>(i)], c.dropped ? 0.0f : light[i] + white[i])
                        << "XYZ"[i] << " at wavelengths " << sample.wavelengths.lambda[0] << "..."
                        << sample.wavelengths.lambda[lanes - 1];
            }
        }
    }
}

// Paths that meet the background through glass, whose course may depend on the wavelengths they carry, as
// the kernels leave them: their lane weights, and whether and with what throughput they meet it. The mean
// of what their film samples read is the white through the filter that the course amounts to, in X, Y and
// Z, however the sampler draws its lanes; no sample reads below 0, and none spreads further than the
// white's values through the throughput would, the plain estimate (a dark glass covers as little noise as
// it lets light through).
TEST(FilmSamples, TheBackgroundsMeanIsTheWhiteSeenThroughItsCourse)
{
    // what a lane that a dispersing path left behind holds: the throughput of a course it did not take
    constexpr float left_behind = 4.0f;
    struct course_t {
        const char* name;
        // The share of the light at a wavelength that the course lets through on average. The
        // expected white is computed through it, while `walk` makes one random path whose mean has
        // to agree with it.
        double (*filter)(float lambda);
        // one path: false when it never meets the background
        bool (*walk)(const path_wavelength_set_t& wavelengths, float u, spectral_value_t& lane_weight,
                     spectral_value_t& throughput);
    };
    // Rises in a straight line from 0.05 at wavelength_min to 0.95 at 340 nm above it, passing 0.5
    // halfway. It is static so that the lambdas below can use it without a capture; a capturing
    // lambda would not convert to the function pointers of course_t.
    static float (*const red)(float) = [](float lambda) { return 0.05f + 0.9f * (lambda - wavelength_min) / 340.0f; };
    const course_t courses[] = {
        {"half grey glass", [](float) { return 0.5; },
         [](const path_wavelength_set_t&, float, spectral_value_t&, spectral_value_t& t) {
             // Grey in every lane, so the expected white is merely halved and the wavelengths
             // drawn do not matter to the filter.
             t = spectral_value_t(0.5f);
             return true;
         }},
        {"dark grey glass", [](float) { return 0.05; },
         [](const path_wavelength_set_t&, float, spectral_value_t&, spectral_value_t& t) {
             t = spectral_value_t(0.05f);
             return true;
         }},
        {"red glass", [](float lambda) { return static_cast<double>(red(lambda)); },
         [](const path_wavelength_set_t& w, float, spectral_value_t&, spectral_value_t& t) {
             // Each lane is filtered at its own wavelength, so one sample carries different
             // throughputs.
             for (int i = 0; i < lanes; ++i)
                 t[i] = red(w.lambda[i]);
             return true;
         }},
        {"green band glass", [](float lambda) { return std::fabs(lambda - 540.0f) < 40.0f ? 0.8 : 0.1; },
         [](const path_wavelength_set_t& w, float, spectral_value_t&, spectral_value_t& t) {
             // The band runs from 500 to 580 nm: a lane at 570 is 30 nm from the centre and keeps
             // 0.8, one at 590 is 50 nm away and keeps 0.1. The edges are sharp, so neighbouring
             // lanes can differ eightfold.
             for (int i = 0; i < lanes; ++i)
                 t[i] = std::fabs(w.lambda[i] - 540.0f) < 40.0f ? 0.8f : 0.1f;
             return true;
         }},
        // a smooth dielectric that disperses carries its primary lane alone, of weight N, the others 0
        {"dispersing glass, primary lane alone", [](float) { return 1.0; },
         [](const path_wavelength_set_t& w, float, spectral_value_t& lane_weight, spectral_value_t& t) {
             // Every lane first gets the stale value 4 and weight 0, then the selected lane gets
             // throughput 1 and the weight of all lanes together. Code that read the throughput
             // without the lane weight would take in the 4s and come out too bright.
             t = spectral_value_t(left_behind);
             lane_weight = spectral_value_t(0.0f);
             t[w.selected_lane] = 1.0f;
             lane_weight[w.selected_lane] = static_cast<float>(lanes);
             return true;
         }},
        {"dispersing glass whose course meets the background where the primary lane is above 600 nm",
         [](float lambda) { return lambda > 600.0f ? 1.0 : 0.0; },
         [](const path_wavelength_set_t& w, float, spectral_value_t& lane_weight, spectral_value_t& t) {
             t = spectral_value_t(left_behind);
             lane_weight = spectral_value_t(0.0f);
             t[w.selected_lane] = 1.0f;
             lane_weight[w.selected_lane] = static_cast<float>(lanes);
             // The one lane that is left decides whether the path arrives at all: with the
             // selected lane at 620 nm it meets the background, at 580 nm it adds nothing. On
             // average that is a filter which steps from 0 to 1 at 600 nm.
             return w.lambda[w.selected_lane] > 600.0f;
         }},
        {"red glass, then a roulette whose survival follows the largest lane",
         [](float lambda) { return static_cast<double>(red(lambda)); },
         [](const path_wavelength_set_t& w, float u, spectral_value_t& lane_weight, spectral_value_t& t) {
             for (int i = 0; i < lanes; ++i)
                 t[i] = red(w.lambda[i]);
             // The path survives with chance q, the largest weighted lane held to at most 1, and a
             // survivor's throughput is divided by q, which keeps the mean. With a largest lane of
             // 0.5 about half the paths end here and the others carry twice their throughput.
             const float q = std::min(largest_lane(t * lane_weight), 1.0f);
             if (u >= q)
                 return false;
             t *= 1.0f / q;
             return true;
         }},
    };
    const auto automaton = background_automaton();
    path_accumulator_t accumulator(*automaton, 1);
    memory_pool_t pool;
    render_context_t context(0, nullptr, nullptr, &pool, nullptr, nullptr);
    // The standard error is the spread divided by the square root of this, a factor of 200.
    constexpr int count = 40000;
    for (const lane_draw_t draw : {lane_draw_t::stratified, lane_draw_t::independent})
        for (const course_t& course : courses) {
            SCOPED_TRACE(std::string(course.name) + (draw == lane_draw_t::stratified ? ", stratified" : ", independent"));
            const std::array<double, 3> expected = quorvel::testing::white_through(course.filter);
            // Made anew for each course, so that all courses meet the same wavelength sets. The
            // roulette's numbers come from a generator of their own with another seed and do not
            // shift the wavelength sequence.
            wavelength_draws_t draws(draw);
            std::mt19937 generator(11);
            std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
            std::array<double, 3> sum{}, squares{};
            double plain_sum = 0.0, plain_squares = 0.0;
            // Starts at 0, so it moves only if some sample's Y is negative.
            float least = 0.0f;
            for (int n = 0; n < count; ++n) {
                pixel_sample_t sample{};
                draws.next(sample);
                context.pixel_sample = &sample;
                // The walk writes into the context's lane weights, and the context outlives the
                // path; without this a dispersing path's zeros would carry over to the next one.
                context.lane_weight = spectral_value_t(1.0f);
                spectral_value_t throughput;
                const bool met = course.walk(sample.wavelengths, uniform(generator), context.lane_weight, throughput);
                // Needed for the paths that never meet the background: meet_background is not
                // called for them, and the previous path's light would otherwise be counted again.
                // They enter the mean as 0.
                accumulator.clear_set(0);
                if (met)
                    meet_background(accumulator, false, throughput, context);
                film_sample_list_t list;
                pool.reset();
                // No sample may be dropped, since a dropped one would read 0 and pull the mean
                // down unnoticed.
                ASSERT_EQ(append_film_sample(accumulator, 0, 0.0f, 0.0f, 0.0f, 1.0f, eye_layer, list, context), 0);
                const film_contribution_t& entry = list.head->contributions[0];
                const double read[3] = {entry.x, entry.y, entry.z};
                for (std::size_t i = 0; i < 3; ++i) {
                    sum[i] += read[i];
                    squares[i] += read[i] * read[i];
                }
                least = std::min(least, entry.y);
                // The estimate to beat: the white's values at the drawn lanes times the
                // throughput, as luminance, and 0 for a path that missed. It comes from the same
                // paths as the film samples, so the two spreads are compared on equal draws.
                const double plain =
                    met ? spectral_xyz(throughput * sample.wavelengths.illuminant_basis()[basis_white], context)[1]
                        : 0.0;
                plain_sum += plain;
                plain_squares += plain * plain;
            }
            for (std::size_t i = 0; i < 3; ++i) {
                const double mean = sum[i] / count;
                // The mean of the squares less the square of the mean is the variance, and
                // dividing by the count once more makes it the variance of the mean. Rounding can
                // take the difference just below 0 where all samples agree, hence the max before
                // the root. A spread of 0.2 gives an error of 0.001 and so a tolerance of 0.0045.
                const double error = std::sqrt(std::max(0.0, squares[i] / count - mean * mean) / count);
                // four and a half standard errors, and never less than 0.05 % of the luminance
                EXPECT_NEAR(mean, expected[i], std::max(4.5 * error, 5e-4 * expected[1]))
                    << "XYZ"[i] << ": the mean is " << (mean - expected[i]) / expected[1] * 100.0
                    << " % of the luminance off the white's through the course";
            }
            EXPECT_GE(least, 0.0f) << "Y of a sample";
            // The spread of single samples in Y, so there is no second division by the count as
            // there is for the error of the mean.
            const double spread = std::sqrt(std::max(0.0, squares[1] / count - sum[1] * sum[1] / count / count));
            const double plain_mean = plain_sum / count;
            const double plain_spread = std::sqrt(std::max(0.0, plain_squares / count - plain_mean * plain_mean));
            // The small margins let both estimates be equally noisy, and let both spreads be about
            // 0, without rounding deciding the outcome.
            EXPECT_LE(spread, 1.001 * plain_spread + 1e-6)
                << "Y spreads " << spread / plain_spread << " times as far as the plain estimate's";
        }
}

// An automaton without outputs gives no film sample: nothing is counted as dropped and the list
// stays empty. The test sets no pixel sample, as there is no light to convert.
TEST(FilmSamples, NoOutputsNoSample)
{
    const auto automaton = automaton_of_outputs(0);
    path_accumulator_t accumulator(*automaton, 1);
    memory_pool_t pool;
    render_context_t context(0, nullptr, nullptr, &pool, nullptr, nullptr);
    film_sample_list_t list;
    EXPECT_EQ(append_film_sample(accumulator, 0, 0.0f, 0.0f, 0.0f, 1.0f, eye_layer, list, context), 0);
    EXPECT_EQ(list.head, nullptr);
}

// ---- a factory against recording stand-ins ----

// The light sample an emitter prepares: what it was given.
struct recorded_light_sample_t : light_sample_t {
    float u, v, u3;
    std::int32_t element;
};

// An emitting instance whose light elements a test chooses; its light samples record what they were made from.
class recording_emitter_t final : public i_instance_t, public i_emission_t {
public:
    explicit recording_emitter_t(std::vector<light_element_t> elements) : elements_(std::move(elements)) {}
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        // The object has two interface bases at different addresses, so the pointer is converted
        // to the requested base before it becomes a void pointer. Converting `this` directly would
        // hand out an address that is wrong for at least one of them. An unknown interface yields
        // null and false.
        void* found = iid == i_instance_t::iid   ? static_cast<void*>(static_cast<i_instance_t*>(this))
                      : iid == i_emission_t::iid ? static_cast<void*>(static_cast<i_emission_t*>(this))
                                                 : nullptr;
        *static_cast<void**>(out) = found;
        return found != nullptr;
    }
    // The fixture's lights own the emitter as a plain member, so references are not counted and
    // cannot destroy it.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }

    bool is_point() const override { return false; }
    bool is_emissive() const override { return true; }
    bool is_environment() const override { return false; }
    std::uint32_t flags() const override { return shading_record_t::emissive_flag; }
    const affine_matrix_t* transform() const override { return &identity_affine_matrix; }
    void fill_hit(const ray_t&, surface_hit_t&, const render_context_t&) const override {}
    bool near_edge(const ray_t&, const surface_hit_t&, float) const override { return false; }

    const std::vector<light_element_t>& light_elements() const override { return elements_; }
    void emission_at_hit(const surface_hit_t&, const surface_hit_t&, float, float&, emission_record_t**& tail,
                         render_context_t&) const override
    {
        *tail = nullptr;
    }
    light_sample_t* prepare_light_sample(const float uv[2], float u3, std::int32_t element,
                                         render_context_t& context) const override
    {
        // The record lives in the context's pool, so it lasts until the next reset. begin_pass
        // resets the pool before it builds the pass's picks, which means that a pick's sample is
        // valid for one pass only.
        auto* sample = static_cast<recorded_light_sample_t*>(context.memory_pool->allocate(sizeof(recorded_light_sample_t)));
        *sample = recorded_light_sample_t{{}, uv[0], uv[1], u3, element};
        return sample;
    }
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t&, surface_hit_t&, light_ray_t&,
                                    std::uint32_t&, label_t&, float&, float&, const light_sample_t*,
                                    render_context_t&) const override
    {
        // No light is ever sent, so sample_light returns false for this emitter even when a pick
        // was made; the tests look at the pick and the ids instead.
        return out = spectral_value_t();
    }
    float emission_position_pdf(const surface_hit_t&, render_context_t&) const override { return 0.0f; }
    float direct_position_pdf(const surface_hit_t&, const surface_hit_t&, render_context_t&) const override
    {
        return 0.0f;
    }
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t&, bsdf_t*&, float&,
                                        render_context_t&) const override
    {
        return out = spectral_value_t();
    }
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t&, bsdf_t*&, float&, const float[2],
                                      std::int32_t, render_context_t&) const override
    {
        return out = spectral_value_t();
    }

private:
    std::vector<light_element_t> elements_;
};

// One emitting instance whose elements 10, 11, ... have the given powers (area 1), in a scene of its own.
struct recording_lights_t {
    explicit recording_lights_t(const std::vector<float>& powers)
        : emitter(elements_of(powers)), scene({&emitter}, 1.0f), sampler(scene)
    {
    }
    // Numbers the elements from 10, so an element's id never equals its position in the list and a
    // mix-up of the two shows. Powers {1, 0, 1} give the elements 10, 11 and 12.
    static std::vector<light_element_t> elements_of(const std::vector<float>& powers)
    {
        std::vector<light_element_t> elements;
        for (std::size_t i = 0; i < powers.size(); ++i)
            elements.push_back(lights_testing::element(10 + static_cast<std::int32_t>(i), 1.0f, powers[i]));
        return elements;
    }
    // The order of these three members matters: the scene is built from the emitter's address and
    // the sampler from the scene, and members are initialised in the order of their declaration.
    recording_emitter_t emitter;
    lights_testing::fake_scene_t scene;
    emission_sampler_t sampler;
};

// An instance that traces nothing.
class idle_instance_t final : public integrator_instance_base_t {
public:
    using integrator_instance_base_t::integrator_instance_base_t;
    // Has to exist because the interface declares it pure; the tests use only what the base class
    // provides.
    void trace_sample(film_sample_list_t&, render_context_t&) override {}
};

// The smallest factory: n light picks per record from one 2D and one 1D array.
class test_factory_imp_t final : public integrator_factory_base_t {
public:
    test_factory_imp_t(iface::i_unknown_t* controller, std::int32_t light_samples)
        : integrator_factory_base_t(controller), light_samples_(light_samples)
    {
    }
    // Takes effect only for a later prepare, as the limit is read when the rules are compiled.
    void limit_states(std::size_t limit) { automaton_state_limit_ = limit; }
    // every compilation starts with the integrator's own rules: this counts them
    void add_own_rules(AccumAutomata&) override { ++compilations; }
    // Counts the tries of compile_rules, each of which calls add_own_rules once. The empty
    // automaton it falls back on when even the integrator's own rules fail is compiled without
    // them and is not counted.
    int compilations = 0;
    // Keeps the request indices that begin_pass hands to the table of picks; while they are still
    // -1, a pass with emitters and light samples is refused.
    void request_sample_arrays() override
    {
        light_pick_array_2d_ = sampler_factory()->request_2d(light_samples_, 0);
        light_pick_array_1d_ = sampler_factory()->request_1d(light_samples_, 0);
    }
    i_integrator_instance_t* create_instance() override { return new idle_instance_t(*this, 1); }

private:
    // The row length of the pick table. It has to equal the count requested above, since pick j of
    // a record reads element j of both arrays.
    std::int32_t light_sample_count() const override { return light_samples_; }
    std::int32_t light_samples_;
};

// A factory with its sampler factory and lights, driven as a renderer would: prepare once per
// render, pass once per pass.
struct factory_fixture_t {
    explicit factory_fixture_t(std::int32_t light_samples, const std::vector<float>& powers = {1.0f, 1.0f})
        : lights(powers),
          factory(make_integrator_factory<test_factory_imp_t>(light_samples)),
          imp(static_cast<test_factory_imp_t*>(factory.get()))
    {
    }
    void prepare(const std::vector<lpe_rule_set_t>& rules, const emission_sampler_t* sampler)
    {
        // A resolution of 4 by 2 makes the instances' inverse width 0.25. The scene is null, which
        // the factory takes as having media and as not blocking every shadow ray.
        factory->prepare(sml::int2{{4, 2}}, rules, &samplers, nullptr, nullptr, nullptr, nullptr, sampler);
    }
    // The order is the one a pass needs. Old requests are cleared first, the arrays are requested,
    // the sampler factory then builds the records that hold them, and only then can begin_pass
    // read those records to make its picks.
    void pass()
    {
        samplers.clear_requests();
        factory->request_sample_arrays();
        samplers.prepare_pass(0, 1.0f);
        factory->begin_pass(0);
    }

    // The factory keeps bare pointers to the samplers and the lights, so it is declared after them
    // and destroyed before them.
    recording_sampler_factory_t samplers;
    recording_lights_t lights;
    iface::iptr<i_integrator_factory_t> factory;
    // The same object as `factory`, for what the interface does not offer; it holds no reference
    // and is valid while `factory` does.
    test_factory_imp_t* imp;
};

TEST(IntegratorFactory, PrepareCompilesEveryOutputsRules)
{
    factory_fixture_t f(1);
    // output 1 has no rules but keeps its index; output 2's rules are added whatever their order
    f.prepare({{"CDL"}, {}, {"C<.>*L", "CD+L"}}, &f.lights.sampler);
    const AccumAutomata& automaton = *f.imp->automaton();
    // The empty set in the middle still takes index 1, so the rules after it are not moved down to
    // another output.
    EXPECT_EQ(automaton.output_count(), 3);
    path_accumulator_t accumulator(automaton, 1);
    accumulator.clear_set(0);
    const lpe_symbols_t& s = lpe_symbols();
    accumulator.push_state();
    // Walks camera, one diffuse reflection, light. CDL matches in output 0; in output 2 both
    // C<.>*L and CD+L match, the latter because D+ is content with one bounce, so the value 1 is
    // added there twice.
    accumulator.move(s.camera, s.singular, nullptr, s.stop);
    accumulator.move(s.reflect, s.diffuse, nullptr, s.stop);
    accumulator.move(s.light, s.diffuse, nullptr, s.stop);
    accumulator.accumulate(spectral_value_t(1.0f), 0);
    accumulator.pop_state();
    EXPECT_EQ(accumulator.set(0)[0][0], 1.0f);
    EXPECT_EQ(accumulator.set(0)[1][0], 0.0f);
    EXPECT_EQ(accumulator.set(0)[2][0], 2.0f) << "both expressions of output 2 match";

    std::vector<film_layer_t> layers;
    f.factory->declare_film_layers(layers);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].name, "eye");
    EXPECT_EQ(layers[0].kind, film_layer_weight_normalised);
}

// Watches the first render's automaton, pool and context through weak pointers, which do not keep
// them alive: they expire only if the second prepare drops the last reference to each.
TEST(IntegratorFactory, SecondPrepareReleasesTheFirstRender)
{
    factory_fixture_t f(1);
    f.prepare({{"CDL"}}, &f.lights.sampler);
    std::weak_ptr<AccumAutomata> automaton = f.imp->automaton();
    std::weak_ptr<memory_pool_t> pool = f.imp->pool();
    std::weak_ptr<render_context_t> context = f.imp->context();
    f.prepare({{"CDL"}, {"CGL"}}, &f.lights.sampler);
    EXPECT_TRUE(automaton.expired());
    EXPECT_TRUE(pool.expired());
    EXPECT_TRUE(context.expired());
    f.pass();
    i_integrator_instance_t* instance = f.factory->create_instance();
    ASSERT_NE(instance, nullptr);
    // Two outputs show that the instance was built on the second render's automaton; the first had
    // one.
    EXPECT_EQ(static_cast<integrator_instance_base_t*>(instance)->accumulator().output_count(), 2);
    EXPECT_FLOAT_EQ(static_cast<integrator_instance_base_t*>(instance)->inverse_width(), 0.25f);
    f.factory->delete_instance(instance);
    f.factory->delete_instance(nullptr);
}

TEST(IntegratorFactory, LightPicksOfAPass)
{
    factory_fixture_t f(4, {1.0f, 0.0f, 1.0f}); // element 11 has no power
    f.prepare({{"C<.>*L"}}, &f.lights.sampler);
    f.pass();
    ASSERT_EQ(f.samplers.requests_2d().size(), 1u);
    EXPECT_EQ(f.samplers.requests_2d()[0].count, 4);
    EXPECT_EQ(f.samplers.requests_1d()[0].count, 4);
    const light_pick_table_t& table = f.imp->light_picks();
    ASSERT_EQ(table.records(), 3u);
    ASSERT_EQ(table.per_record(), 4u);
    for (std::size_t record = 0; record < table.records(); ++record) {
        // A row has four picks, so index 4 is just past its end and must give null and not the
        // next record's first pick.
        EXPECT_EQ(table.pick(record, 4), nullptr) << "past the row";
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(j);
            // u = 0.15, 0.35, 0.55, 0.75: cells 0, 0, 2, 2 (the search never lands in the empty cell)
            const light_pick_t* pick = table.pick(record, static_cast<std::size_t>(j));
            ASSERT_NE(pick, nullptr);
            const float u = 0.15f + 0.2f * static_cast<float>(j);
            const std::int32_t cell = u < 0.5f ? 0 : 2;
            EXPECT_EQ(pick->index, cell);
            EXPECT_EQ(pick->emitter, static_cast<const i_emission_t*>(&f.lights.emitter));
            // Two of the three elements share the power equally, so each is picked with a chance
            // of one half; the factors of 3 cancel and the areas are 1, which leaves 0.5.
            EXPECT_NEAR(pick->density, 0.5f * 3.0f / 3.0f, 1e-6f);
            const auto* sample = static_cast<const recorded_light_sample_t*>(pick->sample);
            EXPECT_EQ(sample->element, 10 + cell);
            // The number is stretched from its cell back to the unit range so that it can be used
            // again on the element: 0.35 in cell 0 becomes 0.7, and 0.55 in cell 2, which starts
            // at 0.5, becomes 0.1.
            EXPECT_NEAR(sample->u, (u - (cell == 0 ? 0.0f : 0.5f)) / 0.5f, 1e-5f) << "remapped into its cell";
            EXPECT_EQ(sample->v, 0.5f);
            EXPECT_NEAR(sample->u3, 0.3f + 0.1f * static_cast<float>(j), 1e-6f);
        }
    }

    // a light sample of a record takes the record's pick and names its point after the picked element
    i_integrator_instance_t* instance = f.factory->create_instance();
    ASSERT_NE(instance, nullptr);
    camera_sample_t record;
    // Index 1 lies in the table, so its pick is used and the sample's arrays, which are empty
    // here, are never read.
    record.sample_index = 1;
    surface_hit_t receiver;
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        light_arrival_t arrival;
        // The result is not looked at: the emitter sends nothing, so it is false. The pick and the
        // point's ids are filled in before that is decided.
        static_cast<integrator_instance_base_t*>(instance)->sample_light(receiver, record, j, 0, 0, arrival,
                                                                          *f.imp->context());
        EXPECT_EQ(arrival.pick, table.pick(1, static_cast<std::size_t>(j)));
        EXPECT_EQ(arrival.point.instance_id, f.lights.sampler.elements()[j < 2 ? 0 : 2].instance);
        // The first two numbers fall into cell 0, element 10, and the last two into cell 2,
        // element 12.
        EXPECT_EQ(arrival.point.primitive_id, j < 2 ? 10 : 12);
    }
    f.factory->delete_instance(instance);
}

TEST(IntegratorFactory, LightPicksThatPickNothing)
{
    struct case_t {
        const char* name;
        std::int32_t light_samples;
        std::vector<float> powers;
        bool no_lights;
        // The picks per record that the table must report, also when all of them are null.
        std::size_t row_size;
    };
    const case_t cases[] = {
        {"no emitters: null entries", 2, {1.0f}, true, 2},
        {"all powers zero: null entries", 2, {0.0f, 0.0f}, false, 2},
        {"no light samples: empty rows", 0, {1.0f}, false, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        factory_fixture_t f(c.light_samples, c.powers);
        f.prepare({{"C<.>*L"}}, c.no_lights ? nullptr : &f.lights.sampler);
        f.pass();
        const light_pick_table_t& table = f.imp->light_picks();
        // The table has its three records even when nothing was picked. This matters because a
        // sample whose index lies past the table's records gets a fresh pick, while one inside it
        // takes the null as the answer.
        ASSERT_EQ(table.records(), 3u);
        ASSERT_EQ(table.per_record(), c.row_size);
        // The inner loop goes one past the row on purpose, so that the end of a row is tested too;
        // for an empty row that is its only step.
        for (std::size_t record = 0; record < table.records(); ++record)
            for (std::size_t j = 0; j <= c.row_size; ++j)
                EXPECT_EQ(table.pick(record, j), nullptr);

        // a record's light sample then finds nothing, and makes no pick of its own (numbers it could make
        // one from are at hand)
        i_integrator_instance_t* instance = f.factory->create_instance();
        ASSERT_NE(instance, nullptr);
        const sml::float2 uv[1] = {sml::float2{{0.25f, 0.5f}}};
        const float u3[1] = {0.5f};
        camera_sample_t record;
        // The last of the three records. The case without light samples is the telling one: its
        // light has power and the arrays below hold usable numbers, so a fresh pick would succeed,
        // and only the table's empty row keeps it from being made.
        record.sample_index = 2;
        record.arrays_2d = {uv};
        record.arrays_1d = {u3};
        light_arrival_t arrival;
        EXPECT_FALSE(static_cast<integrator_instance_base_t*>(instance)->sample_light(surface_hit_t{}, record, 0, 0, 0,
                                                                                      arrival, *f.imp->context()));
        EXPECT_EQ(arrival.pick, nullptr) << "a record of the table was picked for afresh";
        f.factory->delete_instance(instance);
    }
}

// One vertex: event, scattering type and at most one custom label (null: none).
struct lpe_vertex_t {
    lpe_symbol_t event, scattering, label;
};

// Walks `path` as the kernels do and returns lane 0 of every output.
std::vector<float> light_of(const AccumAutomata& automaton, const std::vector<lpe_vertex_t>& path)
{
    // The path must hold at least one vertex: the second push is made at the last vertex, and
    // without it the two pops below would have one push between them.
    path_accumulator_t accumulator(automaton, 1);
    accumulator.clear_set(0);
    accumulator.push_state();
    for (std::size_t i = 0; i < path.size(); ++i) {
        // A custom label is passed as a list that ends with a null symbol; a vertex without one
        // passes a null pointer instead.
        const lpe_symbol_t custom[2] = {path[i].label, lpe_symbol_t()};
        if (i + 1 == path.size())
            accumulator.push_state();
        accumulator.move(path[i].event, path[i].scattering, path[i].label.is_null() ? nullptr : custom,
                         lpe_symbols().stop);
    }
    accumulator.accumulate(spectral_value_t(1.0f), 0);
    accumulator.pop_state();
    accumulator.pop_state();
    std::vector<float> light;
    // The value added is the same in every lane, so lane 0 is enough. It equals the number of the
    // output's expressions that match the path.
    for (std::int32_t i = 0; i < accumulator.output_count(); ++i)
        light.push_back(accumulator.set(0)[i][0]);
    return light;
}

// Gives prepare rule sets that fit and sets that pass the state limit, and checks the log line,
// the number of compilations and the light of paths through what is left. The light shows that the
// sets which were kept still work and that no single rule of a refused set survived.
TEST(IntegratorFactory, RuleSetsPastTheLimitsAreLeftOutWholeAtOnce)
{
    const lpe_symbols_t& s = lpe_symbols();
    // A thousand rules that differ only in their label, so they are not duplicates and each one
    // adds to the automaton.
    lpe_rule_set_t copies;
    for (int k = 0; k < 1000; ++k)
        copies.insert("C<R.'lbl" + std::to_string(k) + "'>*L");
    std::string copies_line;
    // Joined in the set's text order, in which lbl10 comes before lbl2, because that is the order
    // the factory lists them in.
    for (const std::string& rule : copies)
        copies_line += (copies_line.empty() ? "" : ", ") + rule;
    const lpe_vertex_t camera{s.camera, s.singular, {}}, light{s.light, s.diffuse, {}};
    const lpe_vertex_t diffuse{s.reflect, s.diffuse, {}}, mirror{s.reflect, s.singular, {}};
    // Carries a label that one of the thousand rules matches, so a 0 in their output proves that
    // the whole set is gone.
    const lpe_vertex_t labelled{s.reflect, s.glossy, label_t::intern("lbl7")};
    struct path_case_t {
        std::vector<lpe_vertex_t> path;
        std::vector<float> light;
    };
    struct case_t {
        const char* label;
        std::size_t state_limit;
        std::vector<lpe_rule_set_t> rules;
        // The exact lines expected, in order; empty when everything fits.
        std::vector<std::string> log;
        std::vector<path_case_t> paths;
    };
    // In `.*D.{10}L` the automaton has to remember which of the last vertices were diffuse, and
    // ten positions alone make 1024 combinations, far past the limit of 200. The mirror path then
    // reads 0 in output 1: CSL would match it, but was left out together with its neighbour.
    const case_t cases[] = {
        {"a set that fits",
         1 << 16,
         {{"CDL", "CSL"}, {"C<.>*L"}},
         {},
         {{{camera, diffuse, light}, {1, 1}}, {{camera, mirror, light}, {1, 1}}}},
        // the second set needs thousands of states; the other sets fit together, and CSL goes with its set
        {"one set too many states",
         200,
         {{"CDL"}, {".*D.{10}L", "CSL"}, {"C<.>*L"}},
         {"[pathexp] light-path expressions too complex to compile: .*D.{10}L, CSL left out"},
         {{{camera, diffuse, light}, {1, 0, 1}}, {{camera, mirror, light}, {0, 0, 1}}}},
        {"a thousand copies of a labelled rule",
         5000,
         {copies, {"C<.>*L"}},
         {"[pathexp] light-path expressions too complex to compile: " + copies_line + " left out"},
         {{{camera, labelled, light}, {0, 1}}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.label);
        factory_fixture_t f(1);
        // Set before prepare, which does the compiling.
        f.imp->limit_states(c.state_limit);
        quorvel::testing::core_log_capture_t log;
        f.prepare(c.rules, &f.lights.sampler);
        // Compared whole, so an extra line, such as one per rule, fails as well as a missing one.
        EXPECT_EQ(log.take(), c.log);
        // one try of everything; when that fails, one of the own rules alone and one per set: never one per rule
        EXPECT_LE(f.imp->compilations, c.log.empty() ? 1 : static_cast<int>(c.rules.size()) + 2);
        for (const path_case_t& p : c.paths)
            EXPECT_EQ(light_of(*f.imp->automaton(), p.path), p.light);
    }
}

// Skips request_sample_arrays, so the indices of the pick arrays are still -1. The refusal depends
// on there being both light samples and an emitter to pick: without either, no array would be read
// and the pass would begin.
TEST(IntegratorFactory, PassBeforeItsArraysIsRefused)
{
    factory_fixture_t f(2);
    f.prepare({{"C<.>*L"}}, &f.lights.sampler);
    f.samplers.prepare_pass(0, 1.0f);
    EXPECT_THROW(f.factory->begin_pass(0), std::logic_error);
}

} // namespace
