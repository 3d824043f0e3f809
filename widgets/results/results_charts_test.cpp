// The results charts painted into a memory bitmap: the pressure curves and their shadows, the layer colours,
// the sample curve, the dynamic-lag series of each page, and records that are inconsistent, flat or hold
// NaN drawn without a crash.
#include "widgets/results/dynamic_lag_chart.h"
#include "widgets/results/section_lines_chart.h"

#include "app/application/gui_testing.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <wx/dc.h>
#include <wx/font.h>

namespace OstrandWidgets {
namespace {

using namespace dorevezuvi::testing;

// Checks the results charts by painting them off screen and looking at what came out. The helpers
// build small records with round numbers, paint them into an image or collect the texts drawn, and
// work out where a curve should lie. The tests then compare single pixels, search small areas for
// a colour, or look for exact strings. Many positions are computed from the paint rectangle and
// the unit u, so a change to the chart margins means changing them here too.
const wxColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), black(0, 0, 0), white(255, 255, 255),
    grey(220, 220, 220);
// The margins in the expected positions are multiples of this length, such as 3 * u above and
// below the plotted band.
constexpr int u = 10;

// A fixed font keeps the text size from depending on the default of the device context.
void use_chart_font(wxDC& dc) { dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL)); }

// The pressure charts' rectangle inside a paint rectangle at (0, 0).
wxRect pressure_rect(wxSize paint) { return wxRect(15, 15 + 5 * u, paint.x - 30, paint.y - 30 - 12 * u); }

// Three layers of equal weight, coloured, with constant pressures: saturation 2000 Pa, partial 1000 Pa.
hc::SectionElementResultsInputGlaser13788 monthly_record()
{
    hc::SectionElementResultsInputGlaser13788 m;
    // Three layers have four interfaces, so the per-interface lists hold four values for each of
    // the twelve months. A test that changes one list must keep that length unless it wants the
    // mismatch.
    m.materials.resize(3);
    m.materials[1].name = L"Brick";
    m.materials[2].name = L"Plaster";
    // Only the first layer has a colour. Its components times 255 give 51, 102 and 204, the colour
    // the pixel checks expect; the fourth component, 0.1, must have no effect.
    m.material_params = {{{"color", kx::math::vec4<float>(0.2f, 0.4f, 0.8f, 0.1f)}}, {}, {}};
    m.layer_widths = {0.1, 0.1, 0.1};
    m.boundary_positions = {0, 0.1, 0.2, 0.3};
    for (auto* per_month : {&m.interface_temperatures, &m.month_amounts, &m.accumulated_amounts})
        per_month->assign(12, std::vector<double>(4, 0.0));
    m.saturation_pressures.assign(12, std::vector<double>(4, 2000.0));
    m.partial_pressures.assign(12, std::vector<double>(4, 1000.0));
    m.month_totals.assign(12, 0);
    m.layer_width_values = {0, 1, 1, 1};
    m.total_amounts.assign(4, 0);
    m.max_amounts.assign(4, 0);
    m.width_type = hc::width_equivalent_air;
    m.status = "no_condensation";
    m.status_message = L"No condensation";
    return m;
}

// Paints January, as the last argument of draw_results is month 0, and passes an empty unit
// system. The record is taken by non-const reference because draw_results gets a pointer to it.
wxImage paint_monthly(hc::SectionElementResultsInputGlaser13788& m, wxSize size = wxSize(600, 400))
{
    return paint_to_image(size, white, [&](wxDC& dc) {
        use_chart_font(dc);
        draw_results(dc, wxRect(wxPoint(0, 0), size), &m, {}, m.width_type, m.label_type, 0);
    });
}

// Gives the pixel row of value v on an axis spanning both curves, with 3 * u kept free at the top
// and bottom. If the axis has no row for v, the expectation fails and 0 is returned.
int row_of(const std::vector<double>& a, const std::vector<double>& b, const wxRect& r, double v)
{
    int y = 0;
    EXPECT_TRUE(hc::make_value_axis({&a, &b}, r.y, r.height, 3 * u).row(v, y));
    return y;
}

// True when some pixel of the area has about the colour (text is antialiased).
bool has_colour(const wxImage& image, const wxRect& area, const wxColour& colour, int tolerance = 60)
{
    // GetBottom and GetRight are the last row and column inside the rectangle, hence the inclusive
    // comparisons.
    for (int y = area.y; y <= area.GetBottom(); ++y)
        for (int x = area.x; x <= area.GetRight(); ++x) {
            // A pixel without a valid colour counts as no match. This matters for the message
            // strip under the sample chart, which covers rows 393 to 406 of an image 400 rows
            // high.
            const wxColour c = pixel_at(image, wxPoint(x, y));
            // Each channel is compared by itself: with a tolerance of 60, red matches from 195 up
            // in red and up to 60 in green and blue.
            if (c.IsOk() && std::abs(c.Red() - colour.Red()) <= tolerance &&
                std::abs(c.Green() - colour.Green()) <= tolerance && std::abs(c.Blue() - colour.Blue()) <= tolerance)
                return true;
        }
    return false;
}

TEST(SectionCharts, MonthlyChartDrawsShadowedPressureLinesOverColouredLayers)
{
    auto m = monthly_record();
    const wxSize size(600, 400);
    const wxImage image = paint_monthly(m, size);
    // For 600 by 400 pixels this is x 15, y 65, width 570 and height 250, so the plotted band
    // starts at row 95 and the last row is 314.
    const wxRect r = pressure_rect(size);
    const auto& s = m.saturation_pressures[0];
    const auto& p = m.partial_pressures[0];
    const int saturation = row_of(s, p, r, 2000), partial = row_of(s, p, r, 1000);
    // Columns of 190 pixels; x = 250 lies between the first boundary (205) and the second name (300).
    const int x = 250;
    // The shadows are expected one row below their curves. The layer colour is read at (60, 135),
    // and the grey margin at row 90, five rows above the band.
    EXPECT_TRUE(samples_match(image, {
        {"saturation line", {x, saturation}, red},
        {"its shadow", {x, saturation + 1}, black},
        {"partial line", {x, partial}, green},
        {"its shadow", {x, partial + 1}, black},
        {"first layer, opacity ignored", {60, r.y + 3 * u + 40}, wxColour(51, 102, 204)},
        {"grey margin above the band", {x, r.y + 3 * u - 5}, grey},
        {"vertical axis", {r.x, (saturation + partial) / 2}, black},
        {"horizontal axis", {x, r.y + r.height - 3 * u - 1}, black},
        {"legend square of the saturation curve", {15 - 15 + u + 7, 7}, red},
    }));
    // The status text is searched for in a strip from row 323, just under the chart, because the
    // exact pixels of its letters are not known.
    EXPECT_TRUE(has_colour(image, wxRect(r.x, r.GetBottom() + u - 1, 150, 14), green)) << "the status in green";
}

TEST(SectionCharts, InconsistentFlatAndNaNRecordsAreDrawnSafely)
{
    const wxSize size(600, 400);
    const wxRect r = pressure_rect(size);
    const int x = 250;

    // A month whose partial pressures are one short: the empty chart and one red message line.
    auto mismatched = monthly_record();
    // January now has three partial pressures against four saturation pressures; the other months
    // still match but are not painted.
    mismatched.partial_pressures[0].pop_back();
    wxImage image = paint_monthly(mismatched, size);
    EXPECT_TRUE(samples_match(image, {{"no curve, no layers", {x, r.y + r.height / 2}, grey}}));
    EXPECT_TRUE(has_colour(image, wxRect(r.x, r.GetBottom() + u - 1, 300, 14), red)) << "the message line";

    // Equal pressures everywhere: both curves lie at mid-height, the partial one drawn last.
    auto flat = monthly_record();
    flat.saturation_pressures.assign(12, std::vector<double>(4, 1500.0));
    flat.partial_pressures.assign(12, std::vector<double>(4, 1500.0));
    image = paint_monthly(flat, size);
    // The middle row is 65 + 30 + (250 - 60) / 2 = 190. A flat range has no height to scale by, so
    // the chart must place the curves there without dividing by zero.
    const int middle = r.y + 3 * u + (r.height - 6 * u) / 2;
    EXPECT_TRUE(samples_match(image, {{"flat curve at mid-height", {x, middle}, green}}));

    // A NaN breaks the saturation curve around its interface; the rest is drawn.
    auto gap = monthly_record();
    // The NaN sits at interface 1, x = 205, and so removes the segments on both sides of it.
    // Columns 100 and 250 fall into the gap, while 500 lies on the last segment, from 395 to 585.
    gap.saturation_pressures[0] = {2000, std::nan(""), 2000, 2000};
    image = paint_monthly(gap, size);
    // The axis must still find a row for 2000 although one of its values is NaN.
    const int saturation = row_of(gap.saturation_pressures[0], gap.partial_pressures[0], r, 2000);
    EXPECT_TRUE(samples_match(image, {
        {"gap before the NaN, over the first layer's colour", {100, saturation}, wxColour(51, 102, 204)},
        {"gap after the NaN", {250, saturation}, wxColour(255, 255, 255)},
        {"curve after the gap", {500, saturation}, red},
    }));

    // Records of none of the kinds, and empty ones, leave the area as it was.
    hc::SectionElementResultsInput plain;
    hc::SectionElementResultsInputGlaser13788 empty_monthly;
    hc::SectionElementResultsInputGlaserSimulation empty_simulation;
    // The element type is spelled out because the list mixes pointers to three types with nullptr.
    for (hc::SectionElementResultsInput* record :
         std::initializer_list<hc::SectionElementResultsInput*>{&plain, &empty_monthly, &empty_simulation, nullptr}) {
        image = paint_to_image(size, white, [&](wxDC& dc) { draw_results(dc, wxRect(wxPoint(0, 0), size), record, {}, 0, 0, 0); });
        EXPECT_TRUE(samples_match(image, {{"untouched", {x, r.y + r.height / 2}, white}}));
    }
}

// A three-layer simulation whose second step condenses at interface 2 (partial pressure meets saturation).
hc::SectionElementResultsInputGlaserSimulation condensing_simulation()
{
    // Both steps have the same pressures, and step_condensation, 0 and then 0.5, marks the second
    // as condensing. At interface 2 both pressures are 1500, while at interface 1 they are 1100
    // and 1800. They also agree at interface 3, with 1200 each.
    hc::SectionElementResultsInputGlaserSimulation s;
    s.materials.resize(3);
    s.layer_widths = {0.1, 0.1, 0.1};
    s.boundary_positions = {0.3};
    s.interface_temperatures.assign(2, std::vector<double>(4, 0.0));
    s.saturation_pressures.assign(2, {2000, 1800, 1500, 1200});
    s.partial_pressures.assign(2, {1000, 1100, 1500, 1200});
    s.layer_width_values = {0, 1, 1, 1};
    s.step_condensation = {0, 0.5};
    s.end_time = 3600;
    return s;
}

TEST(SectionCharts, SimulationStepsThatCondenseTurnBlue)
{
    hc::SectionElementResultsInputGlaserSimulation s = condensing_simulation();
    s.materials[1].name = L"B";
    const wxSize size(600, 400);
    const wxImage image = paint_to_image(size, white, [&](wxDC& dc) {
        use_chart_font(dc);
        // The last argument selects the second step, so the expected rows below are taken from
        // index 1 as well.
        draw_results(dc, wxRect(wxPoint(0, 0), size), &s, {}, hc::width_equivalent_air, 0, 1);
    });
    const wxRect r = pressure_rect(size);
    const auto& S = s.saturation_pressures[1];
    const auto& P = s.partial_pressures[1];
    // Segment 1 -> 2 ends where the partial pressure meets the saturation pressure at interface 2: blue.
    // Segment 0 -> 1 stays green; at interface 1 the values differ.
    const int x12 = 15 + 190 + 95, x01 = 15 + 95;
    // At the middle of a straight segment the row is the mean of the rows at its two ends.
    const int y12 = (row_of(S, P, r, 1100) + row_of(S, P, r, 1500)) / 2;
    const int y01 = (row_of(S, P, r, 1000) + row_of(S, P, r, 1100)) / 2;
    // Diagonal segments are antialiased and round their middle row either way: look around it.
    EXPECT_TRUE(has_colour(image, wxRect(x12, y12 - 3, 1, 7), blue, 100)) << "the condensing segment";
    EXPECT_TRUE(has_colour(image, wxRect(x01, y01 - 3, 1, 7), green, 100)) << "the ordinary segment";
    // Finding green alone would not exclude a blue line drawn beside it, so blue is ruled out
    // separately.
    EXPECT_FALSE(has_colour(image, wxRect(x01, y01 - 3, 1, 7), blue, 100));
}

TEST(SectionCharts, SampleChartSpansLayersAndPlacesShortLayersAtTheirEnds)
{
    const wxSize size(600, 400);
    // Only 5 * u is taken off below the top margin here, against 12 * u for the pressure charts,
    // which makes the rectangle 320 pixels high and not 250.
    const wxRect r(15, 15 + 5 * u, size.x - 30, size.y - 30 - 5 * u);
    auto paint = [&](hc::SectionElementResultsInputSample& p) {
        return paint_to_image(size, white, [&](wxDC& dc) {
            use_chart_font(dc);
            draw_results(dc, wxRect(wxPoint(0, 0), size), &p, {}, 0, 0, 0);
        });
    };
    // One layer of five samples falling from 20 to 10 fills the width; sample i + 1 ends segment i.
    hc::SectionElementResultsInputSample one;
    one.status = "temperature";
    one.samples = {{20, 20, 20, 15, 10}};
    wxImage image = paint(one);
    const std::vector<double>& v = one.samples[0];
    int y = 0;
    hc::make_value_axis({&v}, r.y, r.height, 3 * u).row(20, y);
    // A third of the width is 190 pixels, so a point 150 pixels in lies between two samples of 20,
    // where the curve is flat and its row is known exactly.
    EXPECT_TRUE(samples_match(image, {
        {"samples 1 and 2 at the left edge and a third of the way", {r.x + 150, y}, red},
        {"no coloured band for one layer", {r.x + r.width / 2, r.y + 3 * u + 2}, grey},
    }));

    // Two layers of two samples each, flat: the curve lies at mid-height, each segment across its layer.
    hc::SectionElementResultsInputSample two;
    two.status = "flow";
    two.materials.resize(2);
    two.materials[1].name = L"B";
    two.layer_widths = {1, 1};
    two.boundary_positions = {2};
    two.line_end = {2, 0};
    two.samples = {{5, 5}, {5, 5}};
    image = paint(two);
    // The middle row is 65 + 30 + (320 - 60) / 2 = 225. Each layer is 285 pixels wide, and the
    // sampled columns, 187 and 472, lie one in each.
    const int middle = r.y + 3 * u + (r.height - 6 * u) / 2;
    EXPECT_TRUE(samples_match(image, {
        {"first layer's segment", {r.x + r.width / 4 + 30, middle}, red},
        {"second layer's segment", {r.x + 3 * r.width / 4 + 30, middle}, red},
        {"shadow", {r.x + 3 * r.width / 4 + 30, middle + 1}, black},
    }));

    // More sample layers than materials: the empty chart and a message instead of reading past the list.
    hc::SectionElementResultsInputSample mismatched = two;
    // The copy has three lists of samples but still two materials, so indexing the materials by
    // sample layer would run past their end.
    mismatched.samples.push_back({1, 2, 3});
    image = paint(mismatched);
    EXPECT_TRUE(samples_match(image, {{"no curve", {r.x + r.width / 4 + 30, middle}, grey}}));
    EXPECT_TRUE(has_colour(image, wxRect(r.x, r.GetBottom() + u - 1, 300, 14), red));
}

// The new object is made from the table entry for that name and owned by the returned pointer.
unit_system_ptr unit_system(const wchar_t* name) { return unit_system_ptr(new kx::unit_system_t(kx::get_unit_table().at(name))); }

// The whole string must match, so a changed unit, digit or space in a drawn text fails the test.
bool has_text(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Puts all drawn texts into the failure message, so that a near miss can be seen at once.
std::string listed(const std::vector<std::string>& texts)
{
    std::string list;
    for (const std::string& text : texts)
        list += "\n  \"" + text + "\"";
    return list;
}

TEST(SectionCharts, TextsUnderAndAboveTheChartsInTheUnitSystem)
{
    // Amounts in g/m² (shown as stored, in every system), temperatures in °C (F in US); 10 °C at interface 1,
    // 5 °C at interface 2.
    const auto monthly = [](double balance, double maximum, int max_month) {
        // With a unit system, a stored amount of 0.5 is expected as 500.0 and 0.25 as 250.0;
        // without one they appear as 0.5 and 0.2. Months count from 0, so a max_month of 2 reads
        // March.
        auto m = monthly_record();
        m.unit = L"g/m\u00b2";
        m.condensation_balance = balance;
        m.condensation_max = maximum;
        m.max_month = max_month;
        m.month_totals[0] = 0.25;
        m.interface_temperatures[0] = {20, 10, 5, 0};
        m.label_type = label_temperature;
        return m;
    };
    const auto simulation = [] {
        // The second step ends at 3600 seconds, shown as 60.00 m. Its condensation of 0.5 comes
        // from condensing_simulation and is expected as 500.0, next to 750.0 produced.
        auto s = condensing_simulation();
        s.unit = L"g/m\u00b2";
        s.condensation_balance = 0.125;
        s.step_produced = {0, 0.75};
        return s;
    };
    // Each case builds its record inside the paint function and gets the unit system from the
    // loop, so cases share no state. Strings in absent must not be drawn at all.
    struct text_case {
        const char* label;
        std::function<void(wxDC&, const unit_system_ptr&)> paint;
        const wchar_t* system; // none when null
        std::vector<std::string> shown, absent;
    } cases[] = {
        {"monthly, US",
         [&](wxDC& dc, const unit_system_ptr& units) {
             auto m = monthly(0.5, 0.25, 2);
             draw_monthly_chart(dc, wxRect(0, 0, 600, 400), m, units, m.width_type, m.label_type, 0);
         },
         L"US",
         {"No condensation", "Condensation balance: 500.0 g/m\u00b2", "Condensation max: 250.0 g/m\u00b2 (March)",
          "January (250.0 g/m\u00b2)", "50.00 F", "41.00 F", "Saturation vapour pressure",
          "Internal-external partial vapour pressure"},
         {}},
        {"monthly, SI", [&](wxDC& dc, const unit_system_ptr& units) {
             auto m = monthly(0.5, 0.25, 2);
             draw_monthly_chart(dc, wxRect(0, 0, 600, 400), m, units, m.width_type, m.label_type, 0);
         },
         L"SI", {"Condensation balance: 500.0 g/m\u00b2", "10.00 \u00b0C", "5.00 \u00b0C"}, {"50.00 F"}},
        {"monthly, no system: values as stored", [&](wxDC& dc, const unit_system_ptr& units) {
             auto m = monthly(0.5, 0.25, 2);
             draw_monthly_chart(dc, wxRect(0, 0, 600, 400), m, units, m.width_type, m.label_type, 0);
         },
         nullptr, {"Condensation balance: 0.5 g/m\u00b2", "Condensation max: 0.2 g/m\u00b2 (March)", "January (0.2 g/m\u00b2)"},
         {}},
        {"monthly, no balance and no month of the maximum", [&](wxDC& dc, const unit_system_ptr& units) {
             // A balance of 0 must drop the whole balance line, and a month of -1 only the month
             // name in brackets after the maximum.
             auto m = monthly(0, 0.25, -1);
             draw_monthly_chart(dc, wxRect(0, 0, 600, 400), m, units, m.width_type, m.label_type, 0);
         },
         L"US", {"Condensation max: 250.0 g/m\u00b2"}, {"Condensation balance: 0.0 g/m\u00b2"}},
        {"simulation, US", [&](wxDC& dc, const unit_system_ptr& units) {
             auto s = simulation();
             draw_simulation_chart(dc, wxRect(0, 0, 600, 400), s, units, hc::width_equivalent_air, 0, 1);
         },
         L"US",
         {"Condensation balance: 125.0 g/m\u00b2",
          "Condensation: 500.0 g/m\u00b2, produced 750.0 g/m\u00b2, evaporated 0.0 g/m\u00b2 (60.00 m)",
          "Internal-external partial vapour pressure with condensation"},
         {}},
    };
    for (const auto& c : cases) {
        // A null name stands for no unit system and gives an empty pointer; building a string from
        // it would be invalid.
        const unit_system_ptr units = c.system ? unit_system(c.system) : unit_system_ptr();
        const std::vector<std::string> texts = drawn_texts(wxSize(600, 400), [&](wxDC& dc) {
            use_chart_font(dc);
            c.paint(dc, units);
        });
        for (const std::string& text : c.shown)
            EXPECT_TRUE(has_text(texts, text)) << c.label << ": \"" << text << "\" among" << listed(texts);
        for (const std::string& text : c.absent)
            EXPECT_FALSE(has_text(texts, text)) << c.label << ": \"" << text << "\"";
    }
}

hc::DynamicLagElementResults element_with_curves()
{
    // The temperatures are constant, so their curves are level lines with known rows. The flows
    // rise from -5 at sample 0 through 0 at sample 50 to 5 at sample 100, which gives the flow
    // axis a range.
    hc::DynamicLagElementResults e;
    const int n = 101;
    e.internal_temperatures.assign(n, 10.0);
    e.external_temperatures.assign(n, 20.0);
    for (int i = 0; i < n; ++i) {
        e.internal_flows.push_back(-5 + 10.0 * i / (n - 1));
        e.external_flows.push_back(-5 + 10.0 * i / (n - 1));
    }
    // A peak is a value followed by its time in seconds.
    e.internal_temperature_peak = {10, 0};
    e.external_temperature_peak = {20, 0};
    return e;
}

TEST(DynamicLagCharts, EachPageShowsItsSeries)
{
    hc::DynamicLagResults results;
    results.period = 0; // no hour grid: the zero line stays whole
    results.elements.assign(4, element_with_curves());
    const wxSize size(620, 520);
    const wxRect rect(10, 10, 600, 500);
    // The height is 500 - 60 = 440. On a scale from -20 to 20 degrees, 0 falls on row 230, 10 on
    // row 120 and 20 on row 10.
    const int height = rect.height - 6 * u;
    // Temperatures 10 to 20: t = 20, so 10 lies a quarter of the height above the middle and 20 at the top.
    const int y0 = rect.y + height / 2, y10 = int(rect.y + height - 30.0 / 40 * height),
              y20 = int(rect.y + height - 40.0 / 40 * height);
    // The flow curves cross zero at half the width, so the zero line is checked 60 pixels to the
    // right, where they have moved away from it.
    const int x = rect.x + rect.width / 2, beside = x + 60;
    // White means that the page must not draw that curve: page 1 leaves out the internal
    // temperature and page 2 the external one.
    struct page_t {
        int index;
        wxColour at_10, at_20;
    } pages[] = {
        {0, red, blue},
        {1, white, blue},
        {2, red, white},
        {3, red, blue},
    };
    for (const page_t& page : pages) {
        const wxImage image = paint_to_image(size, white, [&](wxDC& dc) {
            use_chart_font(dc);
            dc.SetPen(*wxTRANSPARENT_PEN);
            draw_dynamic_lag_chart(dc, rect, results, {}, page.index);
        });
        // Where the external curve is absent, the pixel is read two rows lower, inside the area
        // and not on its top edge.
        EXPECT_TRUE(samples_match(image, {
            {"internal surface temperature", {x, y10}, page.at_10},
            {"external environment temperature", {x, y20 + (page.at_20 == blue ? 0 : 2)}, page.at_20},
            {"zero line", {beside, y0}, black},
        })) << "page " << page.index;
    }

    // Flat heat flows, unequal sample counts, a bad index and a single sample draw only the white area.
    const std::pair<const char*, std::function<void(hc::DynamicLagResults&)>> bad[] = {
        {"flat flows", [](hc::DynamicLagResults& r) { r.elements[0].internal_flows.assign(101, 1.0);
                                                      r.elements[0].external_flows.assign(101, 1.0); }},
        {"unequal lengths", [](hc::DynamicLagResults& r) { r.elements[0].internal_flows.pop_back(); }},
        {"one sample", [](hc::DynamicLagResults& r) { for (auto* v : {&r.elements[0].internal_temperatures,
            &r.elements[0].external_temperatures, &r.elements[0].internal_flows, &r.elements[0].external_flows}) v->resize(1); }},
        {"no elements", [](hc::DynamicLagResults& r) { r.elements.clear(); }},
    };
    for (const auto& [name, change] : bad) {
        // Each change works on a fresh copy, so one broken record cannot affect the next case.
        hc::DynamicLagResults broken = results;
        change(broken);
        const wxImage image = paint_to_image(size, white, [&](wxDC& dc) {
            use_chart_font(dc);
            draw_dynamic_lag_chart(dc, rect, broken, {}, 0);
        });
        EXPECT_TRUE(samples_match(image, {{"white", {x, y10}, white}, {"no zero line", {beside, y0}, white}})) << name;
    }

    // A period of more hours than pixels draws the curves without a grid (and without looping for ever).
    hc::DynamicLagResults long_period = results;
    long_period.period = 1e300;
    const wxImage image = paint_to_image(size, white, [&](wxDC& dc) {
        use_chart_font(dc);
        draw_dynamic_lag_chart(dc, rect, long_period, {}, 0);
    });
    EXPECT_TRUE(samples_match(image, {{"zero line", {beside, y0}, black}, {"curve", {x, y10}, red}}));
}

TEST(DynamicLagCharts, PeakTextsInTheUnitSystem)
{
    hc::DynamicLagResults results;
    results.period = 86400;
    results.elements.assign(1, element_with_curves());
    hc::DynamicLagElementResults& e = results.elements[0];
    // Times are seconds and are shown in hours, so 3 * 3600 reads 3.00 h and 13.5 * 3600 reads
    // 13.50 h. Temperatures of 10 and 20 become 50 F and 68 F in the US system, while the flow
    // texts are the same in all three cases.
    e.internal_temperature_peak = {10, 3 * 3600};
    e.external_temperature_peak = {20, 0};
    e.internal_flow_peak = {5, 13.5 * 3600};
    e.external_flow_peak = {-4.25, 20 * 3600};
    struct peak_case {
        const wchar_t* system; // none when null
        std::vector<std::string> shown;
    } cases[] = {
        {L"US", {"50 F", "68 F", "5 W/m", "-4.25 W/m", "3.00 h", "0.00 h", "13.50 h", "20.00 h"}},
        {L"SI", {"10 \u00b0C", "20 \u00b0C", "5 W/m", "-4.25 W/m"}},
        {nullptr, {"10 \u00b0C", "20 \u00b0C", "5 W/m", "-4.25 W/m"}},
    };
    for (const auto& c : cases) {
        const unit_system_ptr units = c.system ? unit_system(c.system) : unit_system_ptr();
        const std::vector<std::string> texts = drawn_texts(wxSize(620, 520), [&](wxDC& dc) {
            use_chart_font(dc);
            draw_dynamic_lag_chart(dc, wxRect(10, 10, 600, 500), results, units, 0);
        });
        for (const std::string& text : c.shown)
            EXPECT_TRUE(has_text(texts, text)) << (c.system ? "with a system" : "none") << ": \"" << text << "\" among"
                                               << listed(texts);
        EXPECT_TRUE(has_text(texts, "Internal heat flow rate")) << "the legend";
    }
}

TEST(DynamicLagCharts, DayPeriodDrawsTheHourGridAndNaNBreaksTheCurve)
{
    hc::DynamicLagResults results;
    results.period = 86400;
    results.elements.assign(1, element_with_curves());
    // With 101 samples across 600 pixels each step is 6 pixels, so sample 50 lies 300 pixels in
    // and the gap runs from 294 to 306.
    results.elements[0].internal_temperatures[50] = std::nan("");
    const wxSize size(620, 520);
    const wxRect rect(10, 10, 600, 500);
    const int height = rect.height - 6 * u;
    const int y10 = int(rect.y + height - 30.0 / 40 * height);
    const wxImage image = paint_to_image(size, white, [&](wxDC& dc) {
        use_chart_font(dc);
        dc.SetPen(*wxTRANSPARENT_PEN);
        draw_dynamic_lag_chart(dc, rect, results, {}, 0);
    });
    // Hour 6 of 24 at a quarter of the width, in light grey, where no curve passes.
    const int x6 = rect.x + int(6 * 3600.0 / 86400 * rect.width);
    // Hour lines are 25 pixels apart. The gap is read at 298 because the line of hour 12 stands at
    // 300, and the curve at 200 lies on the line of hour 8, so it must be drawn over the grid.
    EXPECT_TRUE(samples_match(image, {
        {"hour line 6", {x6, rect.y + 5}, wxColour(192, 192, 192)},
        {"curve before the NaN", {rect.x + 200, y10}, red},
        {"gap at the NaN, between hour lines", {rect.x + 298, y10}, white},
    }));
}

} // namespace
} // namespace OstrandWidgets
