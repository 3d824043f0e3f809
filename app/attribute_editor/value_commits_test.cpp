// What typed texts, spin steps and slider positions do to the value of a control.
#include "app/attribute_editor/value_commits.h"

#include <cmath>

#include <gtest/gtest.h>

namespace dorevezuvi {
namespace {

// The fraction t is position / 255, and the value is low + (high - low) * t, with t raised to the
// fifth power on the log scale. Values that must be exact, such as both ends, use EXPECT_EQ; the
// curve in between gets a tolerance.
TEST(SliderMap, LinearAndLogarithmicPositions)
{
    const slider_map_t linear{0.0f, 1.0f, false};
    const slider_map_t log{0.0f, 1000.0f, true};
    // 128 / 255 is about 0.502, whose fifth power is about 0.03187. Over [0, 1000] that is 31.87,
    // so half the travel covers only the lowest 3% of the range.
    EXPECT_NEAR(*log.value_at(128), 31.8676f, 1e-3f);
    EXPECT_EQ(log.position_of(31.87f), 128);
    EXPECT_EQ(*log.value_at(0), 0.0f);
    EXPECT_EQ(*log.value_at(255), 1000.0f);
    EXPECT_NEAR(*slider_map_t({0.0f, 1.0f, true}).value_at(127), 0.0306f, 1e-4f);
    EXPECT_EQ(*linear.value_at(51), 51.0f / 255.0f);
    // The rows hold references to the maps, so both maps must outlive the table. The linear 0.5
    // row fixes the rounding: 0.5 * 255 = 127.5 gives 127, so the position is truncated.
    const struct {
        const slider_map_t& map;
        float value;
        int position;
    } positions[] = {
        {linear, 0.5f, 127},  {linear, -2.0f, 0}, {linear, 7.0f, 255}, {linear, 1.0f, 255},
        {log, 0.0f, 0},       {log, -5.0f, 0},    {log, 2000.0f, 255},
        {linear, std::numeric_limits<float>::quiet_NaN(), 0},
        {linear, std::numeric_limits<float>::infinity(), 255},
        {log, -std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& p : positions)
        EXPECT_EQ(p.map.position_of(p.value), p.position) << p.value;
}

TEST(SliderMap, NeedsTwoFiniteOrderedEnds)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The first map has finite ends, but their distance overflows a float to infinity. The others
    // fail through an infinite end, equal ends, reversed ends and a NaN end.
    for (const slider_map_t map : {slider_map_t{lowest_float, highest_float, false}, slider_map_t{0.0f, inf, false},
                                   slider_map_t{1.0f, 1.0f, false}, slider_map_t{2.0f, 1.0f, true},
                                   slider_map_t{std::nanf(""), 1.0f, false}}) {
        EXPECT_FALSE(map.usable());
        EXPECT_FALSE(map.value_at(100));
        EXPECT_EQ(map.position_of(0.5f), 0);
    }
    // a slider range that reaches below zero works on the log scale too
    const slider_map_t below{-10.0f, 10.0f, true};
    EXPECT_TRUE(below.usable());
    // The fifth power acts on the position fraction and not on the value, so no logarithm of a
    // negative number arises. At position 0 the fraction is 0 and the result is exactly low.
    EXPECT_EQ(*below.value_at(0), -10.0f);
}

// An end equal to the float limit counts as no bound, so one open end is enough to fall back to a
// step of 1. With both ends set, [2, 12] steps by 10.
TEST(FloatSpinStep, IsTheRangeWhenBothEndsAreBounded)
{
    EXPECT_EQ(float_spin_step({0.0f, 1.0f}), 1.0f);
    EXPECT_EQ(float_spin_step({2.0f, 12.0f}), 10.0f);
    EXPECT_EQ(float_spin_step({0.0f, highest_float}), 1.0f);
    EXPECT_EQ(float_spin_step({lowest_float, 5.0f}), 1.0f);
}

TEST(CommitFloatText, ClampsRefusesAndChoosesHowToRecord)
{
    const bounds_t<float> unit{0.0f, 1.0f};
    // Each row is one commit against the bounds [0, 1]. Rows that expect restore or rewrite carry
    // zeros for the two values, which the loop does not check.
    const struct {
        const char* text;
        float shown, start;
        bool intermediate;
        commit_action action;
        float old_value, new_value;
    } cases[] = {
        {"5", 0.5f, 0.5f, false, commit_action::execute_and_push, 0.5f, 1.0f},
        {"-1", 0.5f, 0.5f, false, commit_action::execute_and_push, 0.5f, 0.0f},
        {"0.5000", 0.5f, 0.5f, false, commit_action::rewrite, 0, 0},
        {"letters", 0.5f, 0.5f, false, commit_action::restore, 0, 0},
        {"nan", 0.5f, 0.5f, false, commit_action::restore, 0, 0},
        {"inf", 0.5f, 0.5f, false, commit_action::restore, 0, 0},
        {"1e999", 0.5f, 0.5f, false, commit_action::restore, 0, 0},
        // a spin drag: each step executes from the value before the drag, the last one records it
        {"0.7", 0.6f, 0.5f, true, commit_action::execute, 0.5f, 0.7f},
        {"0.7", 0.7f, 0.5f, false, commit_action::execute_and_push, 0.5f, 0.7f},
        // back where the drag started: still one step from the start
        {"0.5", 0.6f, 0.5f, false, commit_action::execute_and_push, 0.5f, 0.5f},
        // a stored NaN is replaced by what was typed
        {"0.3", std::nanf(""), std::nanf(""), false, commit_action::execute_and_push, std::nanf(""), 0.3f},
    };
    for (const auto& c : cases) {
        const commit_t<float> commit = commit_float_text(c.text, c.shown, c.start, unit, c.intermediate);
        EXPECT_EQ(commit.action, c.action) << c.text;
        if (c.action == commit_action::execute || c.action == commit_action::execute_and_push) {
            // NaN is unequal to itself, so a NaN start value needs its own test beside the plain
            // comparison.
            EXPECT_TRUE(commit.old_value == c.old_value || (std::isnan(c.old_value) && std::isnan(commit.old_value)));
            EXPECT_EQ(commit.new_value, c.new_value) << c.text;
        }
    }
    // merged ranges [0, 10] and [2, 20]
    EXPECT_EQ(commit_float_text("1", 5.0f, 5.0f, {2.0f, 10.0f}, false).new_value, 2.0f);
    // 15 lies inside the second range but above the merged maximum of 10, so the tighter end wins.
    EXPECT_EQ(commit_float_text("15", 5.0f, 5.0f, {2.0f, 10.0f}, false).new_value, 10.0f);
}

TEST(CommitIntText, ClampsInSixtyFourBitsBeforeNarrowing)
{
    // Default bounds span the whole 32-bit range, so the first two checks are about the type's own
    // limits.
    const bounds_t<std::int32_t> any;
    // Narrowing first would keep the low 32 bits of 99999999999, which are 1215752191, a number
    // within bounds that the clamp would let through.
    EXPECT_EQ(commit_int_text("99999999999", 0, 0, any, false).new_value, INT32_MAX);
    EXPECT_EQ(commit_int_text("-99999999999", 0, 0, any, false).new_value, INT32_MIN);
    EXPECT_EQ(commit_int_text("7", 3, 3, {0, 5}, false).new_value, 5);
    EXPECT_EQ(commit_int_text("1.5", 3, 3, any, false).action, commit_action::restore);
    EXPECT_EQ(commit_int_text("3", 3, 3, any, false).action, commit_action::rewrite);
    EXPECT_EQ(commit_int_text("4", 3, 2, any, true).action, commit_action::execute);
    // The old value is the start (2), not the shown value (3), so every step of a drag refers to
    // the value before it.
    EXPECT_EQ(commit_int_text("4", 3, 2, any, true).old_value, 2);
}

TEST(CommitFloatSlider, TracksLiveAndRecordsOnRelease)
{
    const slider_map_t map{0.0f, 1.0f, false};
    const float at_51 = *map.value_at(51);
    const commit_t<float> track = commit_float_slider(map, 51, 0.0f, 0.0f, slider_event::track);
    EXPECT_EQ(track.action, commit_action::execute);
    EXPECT_EQ(track.new_value, at_51);
    // By the release, tracking has already made the shown value equal to the slider's value. Only
    // the comparison with the start, 0 against 0.2, reveals that there is a step to record.
    const commit_t<float> release = commit_float_slider(map, 51, at_51, 0.0f, slider_event::release);
    EXPECT_EQ(release.action, commit_action::execute_and_push);
    EXPECT_EQ(release.old_value, 0.0f);
    EXPECT_EQ(commit_float_slider(map, 51, at_51, at_51, slider_event::changed).action, commit_action::leave);
    // the slider value is not clamped to the bounds; without a usable map nothing happens
    EXPECT_EQ(commit_float_slider({lowest_float, highest_float, false}, 51, 0, 0, slider_event::track).action,
              commit_action::leave);
}

TEST(CommitVectorText, IntegersClampEveryComponentFloatsTakeAnyValue)
{
    // One bounds pair per component: the first is at least 0, the second at least 5, and neither
    // has an upper limit below the type's own.
    const vector_bounds_t<sml::int2> minimum{{{0, INT32_MAX}, {5, INT32_MAX}}};
    const sml::int2 shown{{1, 6}};
    const commit_t<sml::int2> x = commit_vector_text<sml::int2>({"-3", "6"}, 0, shown, shown, &minimum, false);
    EXPECT_EQ(x.action, commit_action::execute_and_push);
    EXPECT_EQ(x.new_value, (sml::int2{{0, 6}}));
    // The edited component has index 1: its text 1 is raised to the minimum of 5, while component
    // 0 keeps 1, which is within its bounds.
    const commit_t<sml::int2> y = commit_vector_text<sml::int2>({"1", "1"}, 1, shown, shown, &minimum, false);
    EXPECT_EQ(y.new_value, (sml::int2{{1, 5}}));

    const sml::float3 f{{0.5f, 0.0f, 0.0f}};
    // An equal value gives leave here, where the scalar float field gives rewrite for the same
    // text.
    EXPECT_EQ(commit_vector_text<sml::float3>({"0.5000", "0", "0"}, 0, f, f, nullptr, false).action, commit_action::leave);
    EXPECT_EQ(commit_vector_text<sml::float3>({"x", "0", "0"}, 0, f, f, nullptr, false).action, commit_action::restore);
    EXPECT_EQ(commit_vector_text<sml::float3>({"nan", "0", "0"}, 0, f, f, nullptr, false).action, commit_action::restore);
    const commit_t<sml::float3> big = commit_vector_text<sml::float3>({"1e30", "0", "0"}, 0, f, f, nullptr, true);
    EXPECT_EQ(big.action, commit_action::execute);
    EXPECT_EQ(big.new_value[0], 1e30f);
}

// Focus loss takes no start value, so the old value of the recorded step is the shown vector.
TEST(CommitVectorFocus, ComparesWithTheShownVectorOnly)
{
    const sml::float2 shown{{1.0f, 2.0f}};
    EXPECT_EQ(commit_vector_focus<sml::float2>({"1", "2"}, shown, nullptr).action, commit_action::leave);
    const commit_t<sml::float2> changed = commit_vector_focus<sml::float2>({"1", "3"}, shown, nullptr);
    EXPECT_EQ(changed.action, commit_action::execute_and_push);
    EXPECT_EQ(changed.old_value, shown);
    // One refused component refuses the whole vector, even though the other text is a valid
    // number.
    EXPECT_EQ(commit_vector_focus<sml::float2>({"1", "inf"}, shown, nullptr).action, commit_action::restore);
}

TEST(CommitIntensityText, RecordsOnlyAChange)
{
    EXPECT_EQ(commit_intensity_text("25", 1.0f, {0.0f, 10.0f}).new_value, 10.0f);
    EXPECT_EQ(commit_intensity_text("-1", 1.0f, {0.0f, 10.0f}).new_value, 0.0f);
    EXPECT_EQ(commit_intensity_text("1", 1.0f, {0.0f, 10.0f}).action, commit_action::rewrite);
    EXPECT_EQ(commit_intensity_text("one", 1.0f, {0.0f, 10.0f}).action, commit_action::restore);
    // 1e999 is too large for a float and is refused as text; it is not clamped to 10 as 25 is.
    EXPECT_EQ(commit_intensity_text("1e999", 1.0f, {0.0f, 10.0f}).action, commit_action::restore);
}

} // namespace
} // namespace dorevezuvi
