// The guards of the colour and choice values: the right type stays, anything else takes a "default" of the
// right type or the fallback.
#include "widgets/params/controls/colour_values.h"

#include <gtest/gtest.h>

namespace OstrandWidgets {
namespace {

// Runs each value guard over a small table of cases, comparing the repaired value with an expected
// one. A case holds the incoming value, a descriptor and the result; the guard changes the value
// in place. The cases cover a matching type, a wrong type and an empty any, with and without a
// usable default.
TEST(ColourValueGuards, WrongTypesTakeTheDefaultOrTheFallback)
{
    const gained_colour red(kx::math::vec4<float>(1, 0, 0, 1), 2.0f);
    struct gained_case {
        boost::any value;
        parameter_map descriptor;
        gained_colour expected;
    } gained[] = {
        {red, {}, red},
        {1.5f, {}, gained_colour(kx::math::vec4<float>(0, 0, 0, 0), 1.0f)},
        {boost::any(), {{"default", red}}, red},
        {std::string("x"), {{"default", kx::math::vec4<float>(1, 1, 1, 1)}}, gained_colour(kx::math::vec4<float>(0, 0, 0, 0), 1.0f)},
    };
    // Taken by non-const reference because the guard rewrites c.value.
    for (gained_case& c : gained) {
        ensure_gained_colour_value(c.value, c.descriptor);
        // The cast throws if the guard left another type behind, so the type is tested along with
        // the contents.
        EXPECT_EQ(boost::any_cast<gained_colour>(c.value), c.expected);
    }
    // A lone float of 6500 is not a pair, so it is replaced by the fallback pair, not completed
    // with a gain.
    struct blackbody_case {
        boost::any value;
        parameter_map descriptor;
        temperature_and_gain expected;
    } blackbody[] = {
        {temperature_and_gain(3000, 2), {}, temperature_and_gain(3000, 2)},
        {6500.0f, {}, temperature_and_gain(6500, 1)},
        {boost::any(), {{"default", temperature_and_gain(2000, 3)}}, temperature_and_gain(2000, 3)},
        {boost::any(), {{"default", std::make_pair(2000.0, 3.0)}}, temperature_and_gain(6500, 1)}, // doubles: no
    };
    for (blackbody_case& c : blackbody) {
        ensure_temperature_gain_value(c.value, c.descriptor);
        EXPECT_EQ(boost::any_cast<temperature_and_gain>(c.value), c.expected);
    }
    // The guard never looks at the list of choices, so an unknown key survives. A wide string
    // counts as a wrong type even as the value, yet a wide default is accepted and narrowed.
    struct choice_case {
        boost::any value;
        parameter_map descriptor;
        std::string expected;
    } choices[] = {
        {std::string("kept even if unknown"), {{"default", std::string("lo")}}, "kept even if unknown"},
        {2.0f, {{"default", std::string("lo")}}, "lo"},
        {std::wstring(L"hi"), {{"default", std::wstring(L"wide")}}, "wide"},
        {boost::any(), {}, ""},
    };
    for (choice_case& c : choices) {
        ensure_choice_value(c.value, c.descriptor);
        EXPECT_EQ(boost::any_cast<std::string>(c.value), c.expected);
    }
}

} // namespace
} // namespace OstrandWidgets
