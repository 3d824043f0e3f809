// The section-line records and the charts' arithmetic without the toolkit: identifiers and kinds, layer
// groups, column widths, value axes, sample and label placement, the slider's step and the length checks.
#include "widgets/results/section_layout.h"

#include <boost/uuid/uuid_io.hpp>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <numeric>

namespace kx {
namespace heat_conduction_2d {
namespace {

// Leaves every other field at its default, so two such materials differ only by name.
Material named(const wchar_t* name)
{
    Material m;
    m.name = name;
    return m;
}

// One material per letter, so equal letters make equal materials and a case reads as a short word.
std::vector<Material> materials_of(const std::wstring& letters)
{
    std::vector<Material> list;
    for (wchar_t c : letters)
        list.push_back(named(std::wstring(1, c).c_str()));
    return list;
}

TEST(SectionResults, IdentifiersKeepTheirValues)
{
    // Records are told apart by these values, so a changed digit would make a record stop
    // answering callers that ask with the old one.
    EXPECT_EQ(boost::uuids::to_string(glaser13788_results_iid), "e62a3ba3-6761-482e-8035-dc950cf2ec3e");
    EXPECT_EQ(boost::uuids::to_string(glaser_simulation_results_iid), "0bd0bc89-cd44-44d0-9068-f69e0fede16c");
    EXPECT_EQ(boost::uuids::to_string(sample_results_iid), "5f230038-b5a9-498e-bc0b-18fa2c60d29b");
    EXPECT_EQ(boost::uuids::to_string(section_results_reserved_iid_1), "f253d1e2-27e5-4565-a4aa-dc4b07093c9a");
    EXPECT_EQ(boost::uuids::to_string(section_results_reserved_iid_2), "4148ad19-000d-4673-a175-2af8a1f041bf");
}

// A record of another program that answers both the monthly and the simulation identifier.
class TwoKinds : public SectionElementResultsInputGlaser13788 {
public:
    bool query_interface(const boost::uuids::uuid& iid, void** out) override
    {
        // Answers with the address of a member, not of the record itself, and leaves other
        // identifiers to the monthly base class. A cast of the record in place of the query would
        // miss this.
        if (iid == glaser_simulation_results_iid) {
            *out = &simulation;
            return true;
        }
        return SectionElementResultsInputGlaser13788::query_interface(iid, out);
    }
    SectionElementResultsInputGlaserSimulation simulation;
};

TEST(SectionResults, EachKindAnswersItsOwnIdentifierOnly)
{
    SectionElementResultsInput plain;
    SectionElementResultsInputGlaser13788 monthly;
    SectionElementResultsInputGlaserSimulation simulation;
    SectionElementResultsInputSample sample;
    // The base record answers none of the kinds.
    EXPECT_EQ(as_monthly(&plain), nullptr);
    EXPECT_EQ(as_simulation(&plain), nullptr);
    EXPECT_EQ(as_sample(&plain), nullptr);
    EXPECT_EQ(as_monthly(&monthly), &monthly);
    EXPECT_EQ(as_simulation(&monthly), nullptr);
    EXPECT_EQ(as_simulation(&simulation), &simulation);
    EXPECT_EQ(as_sample(&simulation), nullptr);
    EXPECT_EQ(as_sample(&sample), &sample);
    EXPECT_EQ(as_monthly(&sample), nullptr);
    // A null record is allowed and gives a null result, so callers need no test of their own.
    EXPECT_EQ(as_monthly(nullptr), nullptr);
    // Starts as null so that the check below shows a refused query has not put a pointer there.
    void* out = nullptr;
    EXPECT_FALSE(monthly.query_interface(section_results_reserved_iid_1, &out));
    EXPECT_EQ(out, nullptr);

    TwoKinds both;
    EXPECT_EQ(as_monthly(&both), &both);
    // The pointer has to be the one the query returned, the member inside the record, and not the
    // record's own address.
    EXPECT_EQ(as_simulation(&both), &both.simulation);
}

// Groups are compared whole, including the leading (0, 0). In AAAA the ends stay alone although
// all four are equal, and in ABCBB the last B does not join the B before it.
TEST(SectionLayout, GroupLayersMergesInnerRunsOnly)
{
    const struct {
        std::wstring materials;
        std::vector<layer_group> groups;
    } cases[] = {
        {L"", {{0, 0}}},
        {L"A", {{0, 0}, {1, 2}}},
        {L"AA", {{0, 0}, {1, 2}, {2, 3}}},
        {L"ABB", {{0, 0}, {1, 2}, {2, 3}, {3, 4}}},
        {L"ABBBC", {{0, 0}, {1, 2}, {2, 5}, {5, 6}}},
        {L"AAAA", {{0, 0}, {1, 2}, {2, 4}, {4, 5}}},
        {L"ABCBB", {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}},
    };
    for (const auto& c : cases) {
        // The stale (7, 7) shows that the list is cleared before it is filled.
        std::vector<layer_group> groups{{7, 7}};
        group_layers(materials_of(c.materials), groups);
        EXPECT_EQ(groups, c.groups) << std::string(c.materials.begin(), c.materials.end());
    }
    // A material that differs only in its notes is another material; a NaN one never merges.
    std::vector<Material> noted = materials_of(L"ABBC");
    noted[2].notes = L"wet";
    std::vector<layer_group> groups;
    group_layers(noted, groups);
    // Five means the leading (0, 0) and four single layers; a merged pair of B would leave four.
    EXPECT_EQ(groups.size(), 5u);
    std::vector<Material> broken = materials_of(L"ABBC");
    broken[1].emissivity = broken[2].emissivity = std::nan("");
    group_layers(broken, groups);
    EXPECT_EQ(groups.size(), 5u);
}

// Holds the outputs of one compute_columns call. The sum starts at -1, a value the calculation
// does not produce, so a call that returned early can be recognised.
struct columns_t {
    std::int32_t sum = -1;
    std::vector<std::int32_t> weights;
    std::vector<float> scales;
    std::vector<double> drawn() const
    {
        std::vector<double> widths;
        // Starts at 1, so drawn()[0] is column 1, the first layer.
        for (std::size_t k = 1; k < weights.size(); ++k)
            widths.push_back(column_width(weights, scales, k));
        return widths;
    }
};

columns_t columns(int width, double total, const std::vector<double>& values, const std::vector<double>& real,
                  int type, const std::vector<layer_group>& groups)
{
    columns_t out;
    compute_columns(width, total, values, real, type, out.sum, groups, out.weights, out.scales);
    return out;
}

TEST(SectionLayout, ColumnsFollowTheWidthType)
{
    // Proportional to the values: 100 pixels each, nothing raised.
    const columns_t even_values = columns(300, 3, {0, 1, 1, 1}, {}, width_equivalent_air, {{0, 0}, {1, 2}, {2, 3}, {3, 4}});
    // One pixel stands for 3 / 300 = 0.01, so each value of 1 weighs 100. The outer minimum is 300
    // / 20 = 15 and raises nothing.
    EXPECT_EQ(even_values.sum, 300);
    EXPECT_EQ(even_values.weights, (std::vector<std::int32_t>{0, 100, 100, 100}));
    EXPECT_EQ(even_values.scales, (std::vector<float>{1, 1, 1, 1}));

    // Real widths 0.01 and 0.99: the first is raised to 5 % of the first total.
    const columns_t real = columns(1000, 1, {0, 0, 0}, {0.01, 0.99}, width_real, {{0, 0}, {1, 2}, {2, 3}});
    ASSERT_EQ(real.drawn().size(), 2u);
    // The limit is 0.05 and the sum grows from 1 to 1.04, giving about 48.1 and 951.9 pixels,
    // which still fill the 1000.
    EXPECT_NEAR(real.drawn()[0], 1000 * 0.05 / 1.04, 1e-3);
    EXPECT_NEAR(real.drawn()[1], 1000 * 0.99 / 1.04, 1e-3);

    // "Even" with groups (1,2), (2,4), (4,5) and weights 10, 40, 20, 10: the inner group takes 60·W/80.
    const int width = 400;
    // Total and chart width are equal, so the weights are the values themselves. The scale is 400
    // / 80 = 5 and the columns come out 50, 200, 100 and 50 pixels wide.
    const columns_t even = columns(width, width, {0, 10, 40, 20, 10}, {}, width_even, {{0, 0}, {1, 2}, {2, 4}, {4, 5}});
    EXPECT_EQ(even.weights, (std::vector<std::int32_t>{0, 10, 40, 20, 10}));
    EXPECT_EQ(even.sum, 80);
    const std::vector<double> drawn = even.drawn();
    EXPECT_NEAR(drawn[1] + drawn[2], 60.0 * width / 80, 1e-3);
    EXPECT_NEAR(drawn[1] / drawn[2], 40.0 / 20.0, 1e-6);
    EXPECT_NEAR(drawn[0], 10.0 * width / 80, 1e-3);

    // A value of 0 still weighs 1 inside and a twentieth of the sum at either end.
    const columns_t zeros = columns(400, 4, {0, 0, 2, 0, 2}, {}, width_equivalent_air, {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}});
    // Here 2 / (4 / 400) = 200, so the weights start as 1, 200, 1, 200.
    EXPECT_EQ(zeros.weights[3], 1);
    // The minimum uses the sum 402 from before any raising, which gives 20.
    EXPECT_EQ(zeros.weights[1], (200 + 1 + 200 + 1) / 20);

    // A single layer keeps scale 1; fewer than two values change nothing.
    EXPECT_EQ(columns(300, 1, {0, 1}, {}, width_equivalent_air, {{0, 0}, {1, 2}}).scales, (std::vector<float>{1, 1}));
    const columns_t none = columns(300, 1, {5}, {}, width_equivalent_air, {{0, 0}});
    // Still the starting value, so the early return left the outputs alone.
    EXPECT_EQ(none.sum, -1);
    EXPECT_TRUE(none.weights.empty());
}

// The checks are loose on purpose: a bad record may look odd on screen, but its widths must be
// finite numbers. The NaN, infinite and negative values, for instance, all count as 0, weigh 1
// each and share the 300 pixels equally.
TEST(SectionLayout, ColumnsOfBadRecordsStayFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        int width;
        double total;
        std::vector<double> values;
        int type;
        std::vector<layer_group> groups;
    } cases[] = {
        {"zero total width", 300, 0, {0, 1, 2, 3}, width_equivalent_air, {{0, 0}, {1, 2}, {2, 3}, {3, 4}}},
        {"all values zero", 300, 1, {0, 0, 0, 0}, width_equivalent_air, {{0, 0}, {1, 2}, {2, 3}, {3, 4}}},
        {"NaN and infinite values", 300, 1, {0, nan, inf, -5}, width_equivalent_air, {{0, 0}, {1, 2}, {2, 3}, {3, 4}}},
        {"zero-width chart", 0, 1, {0, 1, 1}, width_even, {{0, 0}, {1, 2}, {2, 3}}},
        {"two layers, even", 300, 2, {0, 1, 1}, width_even, {{0, 0}, {1, 2}, {2, 3}}},
        {"groups beyond the columns", 300, 2, {0, 1, 1}, width_even, {{0, 0}, {1, 2}, {2, 9}, {9, 12}}},
        {"huge values", 300, 1e-300, {0, 1e300, 1e300, 1e300}, width_equivalent_air, {{0, 0}, {1, 2}, {2, 3}, {3, 4}}},
    };
    for (const auto& c : cases) {
        const columns_t out = columns(c.width, c.total, c.values, {}, c.type, c.groups);
        // Holds because each column weighs at least 1, whatever its value.
        EXPECT_GT(out.sum, 0) << c.name;
        for (double w : out.drawn())
            EXPECT_TRUE(std::isfinite(w)) << c.name;
        for (std::int32_t w : out.weights)
            EXPECT_GE(w, 0) << c.name;
    }
    // Real widths read past the record's list count as nothing.
    const columns_t short_real = columns(300, 1, {0, 1, 1, 1}, {0.5}, width_real, {{0, 0}, {1, 2}, {2, 3}, {3, 4}});
    EXPECT_EQ(short_real.weights.size(), 4u);
}

TEST(SectionLayout, ValueAxisSkipsNaNAndPutsFlatRangesAtMidHeight)
{
    // 0..100 widened by 5 % each way; margin 30 on a 400-row chart at y = 10.
    const std::vector<double> series{0, 50, 100, std::nan("")};
    const value_axis_t axis = make_value_axis({&series}, 10, 400, 30);
    EXPECT_FALSE(axis.flat);
    // The upper end grows by 5 % of 100, the lower by 5 % of the range that results, 105, hence
    // -5.25 and not -5.
    EXPECT_DOUBLE_EQ(axis.max, 105);
    EXPECT_DOUBLE_EQ(axis.min, -5.25);
    EXPECT_DOUBLE_EQ(axis.scale, 340 / 110.25);
    int y = 0;
    ASSERT_TRUE(axis.row(-5.25, y));
    // The lowest value lies on the bottom row, 379.
    EXPECT_EQ(y, 10 + 400 - 30 - 1);
    ASSERT_TRUE(axis.row(105, y));
    // One row of tolerance, because the product is truncated and may come out just under 340.
    EXPECT_NEAR(y, 10 + 400 - 30 - 1 - 340, 1);
    EXPECT_FALSE(axis.row(std::nan(""), y));
    EXPECT_FALSE(axis.row(std::numeric_limits<double>::infinity(), y));

    // Equal values, no values and only a NaN reach the flat axis in different ways: the first by a
    // zero range, the others by finding no finite value.
    const std::vector<double> flat{7, 7, 7}, empty, nothing{std::nan("")};
    for (const auto* values : {&flat, &empty, &nothing}) {
        const value_axis_t f = make_value_axis({values}, 10, 400, 30);
        EXPECT_TRUE(f.flat);
        int row = 0;
        EXPECT_TRUE(f.row(7, row));
        // Half of the 400 - 2 * 30 rows between the margins is 170, below the top at 10 and the
        // margin of 30.
        EXPECT_EQ(row, 10 + 30 + 170);
    }
    // A range too wide for a double still maps inside the pixel limits.
    const std::vector<double> wide{-1.7e308, 1.7e308};
    const value_axis_t w = make_value_axis({&wide}, 0, 300, 30);
    // The difference of the two values overflows to infinity, so the axis is flat and the row is
    // the middle one, 150.
    ASSERT_TRUE(w.row(1.7e308, y));
    EXPECT_LE(std::abs(y), 1 << 24);
}

TEST(SectionLayout, SamplesSpanTheirLayer)
{
    // n samples: segment i ends at i / (n - 2) of the layer; the last sample lies on the right edge.
    EXPECT_EQ(sample_x(0, 5, 100, 400), 100);
    EXPECT_EQ(sample_x(1, 5, 100, 400), 200);
    // The last segment of 5 samples has index 3, one less than the last sample.
    EXPECT_EQ(sample_x(3, 5, 100, 400), 400);
    // Two samples (and one) sit at the layer's ends instead of dividing by zero.
    EXPECT_EQ(sample_x(0, 2, 100, 400), 400);
    EXPECT_EQ(sample_x(0, 1, 100, 400), 400);
    // A NaN edge spreads through the sum and reads as pixel 0.
    EXPECT_EQ(sample_x(0, 5, 0, std::nan("")), 0);
}

// Each case gives the previous label as right, top, bottom, then the new label's size, centre and
// row. The rectangle runs from 0 to 300, and a label has to end at 299 or before.
TEST(SectionLayout, LabelsMoveClearOfEachOther)
{
    const struct {
        const char* name;
        label_state_t before;
        int w, h, centre, y;
        std::pair<int, int> at;
    } cases[] = {
        {"first label", {0, 0, 0}, 40, 12, 100, 50, {80, 50}},
        // The previous label's bottom (62) is not above the new one's (62): moved directly above it.
        {"overlap at the same row", {120, 50, 62}, 40, 12, 110, 50, {90, 38}},
        // The previous one ends higher: the new one goes below it.
        {"overlap, previous higher", {120, 45, 57}, 40, 12, 110, 50, {90, 57}},
        {"no horizontal overlap", {80, 50, 62}, 40, 12, 120, 50, {100, 50}},
        {"pulled inside the left edge", {0, 0, 0}, 40, 12, 5, 50, {0, 50}},
        {"wider than the rectangle at the right edge", {0, 0, 0}, 400, 12, 290, 50, {300 - 400 - 1, 50}},
    };
    for (const auto& c : cases) {
        // A copy, since the call writes the new label's box into the state.
        label_state_t state = c.before;
        EXPECT_EQ(place_label_box(c.w, c.h, c.centre, c.y, state, 0, 300), c.at) << c.name;
        // The state must describe where the label really went, not where it was asked for, or the
        // next one would be tested against the wrong box.
        EXPECT_EQ(state.right, c.at.first + c.w) << c.name;
        EXPECT_EQ(state.top, c.at.second) << c.name;
        EXPECT_EQ(state.bottom, c.at.second + c.h) << c.name;
    }
}

// Positions run over 0 to 1000. With 4 steps, 375 gives 1.5 and rounds up to step 2, and 1000
// gives 4, which is cut to the last step, 3.
TEST(SectionLayout, SliderPositionSelectsTheStep)
{
    const struct {
        int position, steps, step;
        double fraction;
    } cases[] = {
        {375, 4, 2, 0.375}, {0, 4, 0, 0}, {1000, 4, 3, 1}, {124, 4, 0, 0.124}, {125, 4, 1, 0.125},
        {500, 1, 0, 0.5},   {999, 1000, 999, 0.999}, {1000, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // A fraction outside 0 to 1, so the check also proves that it was written, even in the
        // case without steps.
        double t = -1;
        EXPECT_EQ(slider_step(c.position, 0, 1000, c.steps, &t), c.step) << c.position << " of " << c.steps;
        EXPECT_DOUBLE_EQ(t, c.fraction);
    }
    // An empty slider range gives step 0 instead of a division by zero, and the fraction may be
    // left out.
    EXPECT_EQ(slider_step(10, 5, 5, 4), 0);
}

// A record that passes the length check, for tests to spoil in one place. Lists by interface hold
// one entry more than the layers, and tables by month hold 12 rows.
SectionElementResultsInputGlaser13788 monthly_record(std::size_t layers)
{
    SectionElementResultsInputGlaser13788 m;
    m.materials = materials_of(std::wstring(layers, L'A'));
    m.layer_widths.assign(layers, 0.1);
    m.boundary_positions = {0.1 * double(layers)};
    const std::size_t interfaces = layers + 1;
    for (auto* per_month : {&m.interface_temperatures, &m.saturation_pressures, &m.partial_pressures, &m.month_amounts,
                            &m.accumulated_amounts})
        per_month->assign(12, std::vector<double>(interfaces, 1.0));
    m.month_totals.assign(12, 0);
    m.layer_width_values.assign(interfaces, 1);
    m.total_amounts.assign(interfaces, 0);
    m.max_amounts.assign(interfaces, 0);
    return m;
}

TEST(SectionResults, LengthChecksNameTheFieldThatDoesNotFit)
{
    // Months 0 and 11 are the ends of the valid range.
    EXPECT_EQ(monthly_record_problem(monthly_record(3), 0), "");
    EXPECT_EQ(monthly_record_problem(monthly_record(3), 11), "");
    // Each entry pairs the expected message with the change that causes it. The first changes
    // nothing, as its fault is the month asked for. Without materials many other lists no longer
    // fit either, so the missing layers have to be reported ahead of the lengths.
    const std::pair<const char*, std::function<void(SectionElementResultsInputGlaser13788&)>> breaks[] = {
        {"there is no month 12", [](auto&) {}},
        {"partial_pressures holds 3 entries where 4 are needed", [](auto& m) { m.partial_pressures[12 - 1].pop_back(); }},
        {"month_totals holds 11 entries where 12 are needed", [](auto& m) { m.month_totals.pop_back(); }},
        {"saturation_pressures holds 11 entries where 12 are needed", [](auto& m) { m.saturation_pressures.pop_back(); }},
        {"layer_widths holds 2 entries where 3 are needed", [](auto& m) { m.layer_widths.pop_back(); }},
        {"max_month 12 is no month", [](auto& m) { m.max_month = 12; }},
        {"boundary_positions is empty", [](auto& m) { m.boundary_positions.clear(); }},
        {"the record has no layers", [](auto& m) { m.materials.clear(); }},
    };
    for (const auto& [problem, change] : breaks) {
        // A fresh record each time, so one change cannot hide or cause the message of another.
        auto m = monthly_record(3);
        change(m);
        // Month 11 is asked for elsewhere because the shortened partial_pressures row is the one
        // of that month.
        const int month = std::string(problem) == "there is no month 12" ? 12 : 11;
        EXPECT_EQ(monthly_record_problem(m, month), problem);
    }

    // Two layers give three interfaces and the tables hold four steps, so the valid steps are 0 to
    // 3.
    SectionElementResultsInputGlaserSimulation s;
    s.materials = materials_of(L"AB");
    s.layer_widths = {0.1, 0.2};
    s.boundary_positions = {0.3};
    for (auto* per_step : {&s.interface_temperatures, &s.saturation_pressures, &s.partial_pressures})
        per_step->assign(4, std::vector<double>(3, 1.0));
    s.layer_width_values.assign(3, 1);
    s.step_condensation.assign(4, 0);
    // Passes although step_produced was not filled.
    EXPECT_EQ(simulation_record_problem(s, 3), "");
    EXPECT_EQ(simulation_record_problem(s, 4), "there is no step 4");
    EXPECT_EQ(simulation_record_problem(s, -1), "there is no step -1");
    // Once filled, the list needs one entry for each step.
    s.step_produced.assign(2, 0);
    EXPECT_EQ(simulation_record_problem(s, 0), "step_produced holds 2 entries where 4 are needed");

    SectionElementResultsInputSample p;
    EXPECT_EQ(sample_record_problem(p), "the record has no layers");
    // One list of samples is enough while there are no materials, widths or boundaries.
    p.samples = {{1, 2, 3}};
    EXPECT_EQ(sample_record_problem(p), "") << "a single layer reads no layer fields";
    // With a second list the layer fields count, and the three materials then ask for three lists
    // of samples.
    p.samples.push_back({4});
    p.materials = materials_of(L"ABC");
    p.layer_widths = {1, 1, 1};
    p.boundary_positions = {3};
    EXPECT_EQ(sample_record_problem(p), "samples holds 2 entries where 3 are needed");
}

} // namespace
} // namespace heat_conduction_2d
} // namespace kx
