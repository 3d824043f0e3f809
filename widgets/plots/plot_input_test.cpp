// Parsing "plot" values: defaults, element records, points, the colour rule, formats checked once, and the
// x index of the curves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "widgets/params/param_descriptors.h"
#include "widgets/plots/plot_input.h"

namespace OstrandWidgets {
namespace {

// Checks the parsing rules for plot values and the cache of x indices, without a window. The tests
// build nested boost::any maps and vectors with `anys` and `with_colour`, run them through the
// public parsers and compare the resulting records. Rules with many cases are tables walked by a
// loop, and each failure there prints the name or format of its case. The index test fills an
// input by hand instead, because it needs NaN and infinite coordinates and a curve added after the
// cache was built.
any_vector anys(std::initializer_list<boost::any> items) { return any_vector(items); }

parameter_map with_colour(const boost::any& colour) { return {{"color", colour}}; }

TEST(PlotInput, ValueThatIsNoMapGivesDefaults)
{
    // An empty any, a number and a text: three ways for the cast to a parameter map to give null.
    for (const boost::any& value : {boost::any(), boost::any(3.0f), boost::any(std::string("plot"))}) {
        const plot_input_ptr input = parse_plot_descriptor(value);
        // ASSERT rather than EXPECT, since the lines below dereference the pointer.
        ASSERT_TRUE(input);
        EXPECT_EQ(input->font_height, 16);
        EXPECT_TRUE(input->title.empty());
        EXPECT_TRUE(input->unit.empty());
        EXPECT_TRUE(input->curves.empty() && input->values.empty() && input->legends.empty() &&
                    input->axis_legends.empty());
        EXPECT_EQ(input->seed, 0);
    }
}

TEST(PlotInput, ReadsEveryKeyOfAFullValue)
{
    // Narrow and wide texts, ints, floats and doubles are mixed on purpose, so that the
    // conversions are exercised along with the keys. The axis legend has no "format", which leaves
    // its default to be seen.
    const parameter_map value = {
        {"font_height", 12.7},
        {"title", std::string("Temperature")},
        {"unit", std::wstring(L"°C")},
        {"curves", anys({parameter_map{{"points", anys({anys({0.0f, 1.0f}), anys({2.0, 3.0})})}, {"color", std::string("blue")}}})},
        {"values", anys({parameter_map{{"value", 3}, {"position", anys({1.0f, 2.0f})}, {"unit", std::string("mm")},
                                       {"format", std::wstring(L"%.3f")}, {"color", anys({0.0, 1.0, 0.0, 1.0})}}})},
        {"legends", anys({parameter_map{{"value", std::string("inside")}, {"color", std::string("green")}}})},
        {"axis_legends", anys({parameter_map{{"value", std::string("limit")}, {"unit", std::string("°C")},
                                             {"axis_value", 2.5}, {"axis", 1}}})},
        {"__seed__", 7},
    };
    const plot_input_ptr input = parse_plot_descriptor(value);
    // 12.7 loses its fraction; it is not rounded to 13.
    EXPECT_EQ(input->font_height, 12);
    EXPECT_EQ(input->title, L"Temperature");
    EXPECT_EQ(input->unit, L"°C");
    ASSERT_EQ(input->curves.size(), 1u);
    ASSERT_EQ(input->curves[0].points.size(), 2u);
    EXPECT_EQ(input->curves[0].points[1], kx::math::vec2<float>(2, 3));
    EXPECT_EQ(input->curves[0].colour, plot_colour(0, 0, 1, 1));
    ASSERT_EQ(input->values.size(), 1u);
    const PlotValue& marker = input->values[0];
    EXPECT_EQ(marker.value, 3.0f);
    EXPECT_EQ(marker.position, kx::math::vec2<float>(1, 2));
    EXPECT_EQ(marker.unit, L"mm");
    EXPECT_EQ(marker.format, L"%.3f");
    EXPECT_EQ(marker.colour, plot_colour(0, 1, 0, 1));
    ASSERT_EQ(input->legends.size(), 1u);
    EXPECT_EQ(input->legends[0].text, L"inside");
    ASSERT_EQ(input->axis_legends.size(), 1u);
    const PlotAxisLegend& axis = input->axis_legends[0];
    EXPECT_EQ(axis.text, L"limit");
    EXPECT_EQ(axis.unit, L"°C");
    EXPECT_EQ(axis.format, L"%.2f") << "the default when no format is given";
    EXPECT_EQ(axis.axis_value, 2.5f);
    EXPECT_EQ(axis.axis, 1);
    EXPECT_EQ(input->seed, 7);
}

TEST(PlotInput, ElementsThatAreNoMapsAppendDefaultRecords)
{
    // One element of a different wrong type per list: an int, a text, a double and an empty any.
    const parameter_map value = {{"curves", anys({5})}, {"values", anys({std::string("x")})},
                                 {"legends", anys({1.0})}, {"axis_legends", anys({boost::any()})}};
    const plot_input_ptr input = parse_plot_descriptor(value);
    // Size 1 shows that the bad element was not dropped: a default record stands in its place.
    ASSERT_EQ(input->curves.size(), 1u);
    EXPECT_TRUE(input->curves[0].points.empty());
    ASSERT_EQ(input->values.size(), 1u);
    EXPECT_EQ(input->values[0].value, 0.0f);
    EXPECT_EQ(input->values[0].position, kx::math::vec2<float>(0, 0));
    // The format check runs only for elements that are maps, so the marker keeps its empty default
    // here, while the axis legend shows the "%.2f" of its member initialiser.
    EXPECT_TRUE(input->values[0].format.empty());
    ASSERT_EQ(input->legends.size(), 1u);
    EXPECT_TRUE(input->legends[0].text.empty());
    ASSERT_EQ(input->axis_legends.size(), 1u);
    EXPECT_EQ(input->axis_legends[0].format, L"%.2f");
}

TEST(PlotInput, PointsOfTwoNumbersOnly)
{
    const struct {
        const char* name;
        boost::any point;
        bool kept;
        kx::math::vec2<float> expected;
    } cases[] = {
        {"two floats", anys({1.5f, 2.5f}), true, {1.5f, 2.5f}},
        {"two doubles", anys({1.5, -2.5}), true, {1.5f, -2.5f}},
        {"two ints convert like every number", anys({1, 2}), true, {1, 2}},
        {"a text converts to 0", anys({std::string("a"), 2.0}), true, {0, 2}},
        {"three numbers", anys({1.0, 2.0, 3.0}), false, {}},
        {"one number", anys({1.0}), false, {}},
        {"a plain number", 4.0, false, {}},
        {"a vec2", kx::math::vec2<float>(1, 2), false, {}},
    };
    // Each point goes through parse_plot_curve as a list of one, so a refused point shows as an
    // empty curve.
    for (const auto& c : cases) {
        const PlotCurve curve = parse_plot_curve(parameter_map{{"points", anys({c.point})}});
        ASSERT_EQ(curve.points.size(), c.kept ? 1u : 0u) << c.name;
        // points[0] exists only when the point was kept.
        if (c.kept) {
            EXPECT_EQ(curve.points[0], c.expected) << c.name;
        }
    }
}

TEST(PlotInput, ColourRule)
{
    // The alpha of 0.75 differs from the 1 that names set, so the cases with three numbers can
    // show that alpha was left alone.
    const plot_colour untouched(0.25f, 0.25f, 0.25f, 0.75f);
    const struct {
        const char* name;
        boost::any colour;
        bool read;
        plot_colour expected;
    } cases[] = {
        {"red", std::string("red"), true, {1, 0, 0, 1}},
        {"wide blue", std::wstring(L"blue"), true, {0, 0, 1, 1}},
        {"white", std::string("white"), true, {1, 1, 1, 1}},
        {"black", std::string("black"), true, {0, 0, 0, 1}},
        {"gray", std::string("gray"), true, {0.5f, 0.5f, 0.5f, 1}},
        {"grey", std::string("grey"), true, {0.5f, 0.5f, 0.5f, 1}},
        {"capital letter is no name", std::string("Red"), false, untouched},
        {"three doubles keep alpha", anys({1.0, 0.5, 0.0}), true, {1, 0.5f, 0, 0.75f}},
        {"four numbers", anys({0.0f, 1.0, 0.0, 0.5}), true, {0, 1, 0, 0.5f}},
        {"five numbers use four", anys({0.1, 0.2, 0.3, 0.4, 0.5}), true, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"integers convert", anys({1, 0, 1}), true, {1, 0, 1, 0.75f}},
        {"two numbers", anys({1.0, 1.0}), false, untouched},
        {"a vec4 is no colour here", plot_colour(1, 1, 1, 1), false, untouched},
        {"a number", 1.0, false, untouched},
    };
    for (const auto& c : cases) {
        // A fresh copy per case, so that no colour read by one case leaks into the next.
        plot_colour colour = untouched;
        EXPECT_EQ(parse_plot_colour(c.colour, colour), c.read) << c.name;
        // Compared after a refusal too, which proves that nothing was written before the function
        // returned false.
        EXPECT_EQ(colour, c.expected) << c.name;
    }
}

TEST(PlotInput, ElementColoursStartBlackAndTransparent)
{
    // "Red" is not a name: the curve keeps the zero colour, drawn black.
    EXPECT_EQ(parse_plot_curve(with_colour(std::string("Red"))).colour, plot_colour(0, 0, 0, 0));
    // Three doubles set red, green and blue; alpha stays 0.
    EXPECT_EQ(parse_plot_legend(with_colour(anys({1.0, 1.0, 0.0}))).colour, plot_colour(1, 1, 0, 0));
    // Both spellings must give one colour, and going through two different element parsers shows
    // that they share the rule.
    EXPECT_EQ(parse_plot_value(with_colour(std::string("grey"))).colour,
              parse_plot_axis_legend(with_colour(std::string("gray"))).colour);
}

TEST(PlotInput, FormatsAreCheckedWhenParsed)
{
    // Each refused row breaks the scan at another point. In "%1$f" the 1 passes as a width and '$'
    // is then no conversion; "%.2" ends before any conversion; "%.2f and %.2f" parses but counts
    // two directives.
    const struct {
        const wchar_t* format;
        bool literal_allowed;
        bool valid;
    } cases[] = {
        {L"%.2f", false, true},
        {L"%8.3e K", false, true},
        {L"%-+ #05.1G", false, true},
        {L"%lf", false, true},
        {L"%.1f%%", false, true},
        {L"", true, true},
        {L"", false, false},
        {L"no directive", true, true},
        {L"no directive", false, false},
        {L"%%", false, false},
        {L"%s", true, false},
        {L"%d", true, false},
        {L"%n", true, false},
        {L"%.2f and %.2f", true, false},
        {L"%*f", true, false},
        {L"%123f", true, false},
        {L"%.100f", true, false},
        {L"%.2", true, false},
        {L"%", true, false},
        {L"%Lf", true, false},
        {L"%1$f", true, false},
    };
    // The same text may be valid or not depending on the flag: "no directive" passes only with
    // literals allowed.
    for (const auto& c : cases)
        EXPECT_EQ(plot_format_is_valid(c.format, c.literal_allowed), c.valid)
            << std::string(c.format, c.format + wcslen(c.format)) << " literal " << c.literal_allowed;

    // A value keeps an empty format (its label is then " " and the unit); an axis legend cannot use one.
    EXPECT_EQ(parse_plot_value(parameter_map{{"format", std::string("")}}).format, L"");
    // "%s" is refused even where literal text is allowed, and the replacement is "%.2f", not the
    // marker's empty default.
    EXPECT_EQ(parse_plot_value(parameter_map{{"format", std::string("%s")}}).format, L"%.2f");
    EXPECT_EQ(parse_plot_axis_legend(parameter_map{{"format", std::string("")}}).format, L"%.2f");
    EXPECT_EQ(parse_plot_axis_legend(parameter_map{{"format", std::string("%.1e")}}).format, L"%.1e");
}

TEST(PlotInput, SeedIsZeroWhenMissing)
{
    EXPECT_EQ(parse_plot_descriptor(parameter_map{{"title", std::string("t")}})->seed, 0);
    // A seed given as a double is converted to the integer 9.
    EXPECT_EQ(parse_plot_descriptor(parameter_map{{"__seed__", 9.0}})->seed, 9);
}

TEST(PlotInput, XIndexKeepsTheLastPointOfAnXAndLeavesOutGaps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PlotDescriptorGUIControlInput input;
    input.curves.resize(2);
    // x = 1 occurs at indices 1 and 2, so 2 must win. The NaN at index 3 is left out but still
    // counts as a position, which is why x = 2 maps to 4.
    input.curves[0].points = {{0, 1}, {1, 2}, {1, 3}, {nan, 4}, {2, 5}};
    // An infinite x is left out as well, yet the curve keeps its own empty map, so the indices of
    // maps and curves stay aligned.
    input.curves[1].points = {{std::numeric_limits<float>::infinity(), 0}};
    const auto& index = get_curve_x_index(input);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0], (plot_x_index{{0.0f, 0}, {1.0f, 2}, {2.0f, 4}}));
    EXPECT_TRUE(index[1].empty());

    // x_index still holds two maps while there are now three curves; that difference alone
    // triggers the rebuild. `index` is not read after this.
    input.curves.push_back(PlotCurve{{{5, 5}}, {}});
    ASSERT_EQ(get_curve_x_index(input).size(), 3u) << "a cache of another size is built again";
    EXPECT_EQ(get_curve_x_index(input)[2], (plot_x_index{{5.0f, 0}}));
}

} // namespace
} // namespace OstrandWidgets
