// The monthly section-line chart of 12 months by 50 layers painted into a memory DC, beside the same
// rectangles, lines and texts drawn directly (run under an X server:
// xvfb-run build/widgets/results/section_chart_benchmark). Both step through the twelve months.
#include "widgets/results/section_lines_chart.h"
#include "widgets/toolkit_session.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <wx/dcmemory.h>

namespace {

namespace hc = kx::heat_conduction_2d;
constexpr int width = 1000, height = 700, layers = 50;

// Builds a record whose lists fit each other: 50 layers give 51 interfaces, and the per-month
// tables hold 12 rows of 51 values. Changing one length means changing the others with it.
hc::SectionElementResultsInputGlaser13788 record()
{
    hc::SectionElementResultsInputGlaser13788 m;
    m.materials.resize(layers);
    for (int k = 0; k < layers; ++k) {
        // Names repeat every seven layers, so no two neighbours share one and a run of equal
        // materials does not occur.
        m.materials[std::size_t(k)].name = L"Layer " + std::to_wstring(k % 7);
        m.material_params.push_back({{"color", kx::math::vec4<float>(0.1f * (k % 10), 0.5f, 0.8f, 1)}});
    }
    m.layer_widths.assign(layers, 0.02);
    m.boundary_positions = {0.02 * layers};
    const std::size_t interfaces = layers + 1;
    // The tables get their full size here because the loops below write by index.
    for (auto* per_month : {&m.interface_temperatures, &m.saturation_pressures, &m.partial_pressures,
                            &m.month_amounts, &m.accumulated_amounts})
        per_month->assign(12, std::vector<double>(interfaces));
    for (std::size_t mo = 0; mo < 12; ++mo)
        for (std::size_t i = 0; i < interfaces; ++i) {
            // Falls from 20 at the first interface to 0 at the fiftieth step (20 - 50 * 0.4).
            m.interface_temperatures[mo][i] = 20 - double(i) * 0.4;
            m.saturation_pressures[mo][i] = 2300 - 30 * double(i) + 10 * double(mo);
            // Stays below the saturation curve everywhere: the gap is smallest at the last
            // interface, about 100 in month 0 (800 against roughly 700).
            m.partial_pressures[mo][i] = 1200 - 10 * double(i) + 5 * std::sin(double(i));
            // Only interfaces 0, 9, 18, 27, 36 and 45 get an amount, and in month 0 even those are
            // zero.
            m.month_amounts[mo][i] = i % 9 == 0 ? 0.01 * double(mo) : 0;
            m.accumulated_amounts[mo][i] = m.month_amounts[mo][i] * 2;
        }
    m.month_totals.assign(12, 0.1);
    m.layer_width_values.assign(interfaces, 1);
    m.total_amounts.assign(interfaces, 0.2);
    m.max_amounts.assign(interfaces, 0.1);
    m.condensation_balance = 0.5;
    m.condensation_max = 0.3;
    // Months count from 0, so 2 is the March that the direct drawing writes out.
    m.max_month = 2;
    m.status = "condensation";
    m.status_message = L"Condensation";
    m.unit = L"g/m²";
    return m;
}

// Both benchmarks take their font from here, so their texts cost the same to lay out.
void set_chart_font(wxDC& dc) { dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL)); }

void monthly_chart(benchmark::State& state)
{
    auto m = record();
    wxBitmap bitmap(width, height);
    // The bitmap is declared before the DC that has it selected, so it is destroyed after it.
    wxMemoryDC dc(bitmap);
    set_chart_font(dc);
    int month = 0;
    for (auto _ : state) {
        OstrandWidgets::draw_monthly_chart(dc, wxRect(10, 10, width - 20, height - 20), m, {}, hc::width_even,
                                           OstrandWidgets::label_accumulated, month);
        // Wraps from 11 to 0, which keeps the index inside the twelve rows of the record.
        month = (month + 1) % 12;
    }
}

// The floor: the chart's own shapes and texts (the band's rectangles and separators, the rotated names, the
// two shadowed curves, the labels, the legend and the axes), placed once and drawn directly.
void same_shapes_directly(benchmark::State& state)
{
    auto m = record();
    wxBitmap bitmap(width, height);
    wxMemoryDC dc(bitmap);
    set_chart_font(dc);
    // With the 1000 by 700 bitmap this is 950 by 530 pixels at (25, 75), so each of the 50 columns
    // is 19 pixels wide.
    const wxRect r(25, 75, width - 50, height - 50 - 120);
    const double column = double(r.width) / layers;
    std::vector<wxString> names, labels;
    std::vector<wxBrush> brushes;
    for (int k = 0; k < layers; ++k) {
        // Names and brushes are made before the timed loop, which leaves mostly drawing calls
        // inside it.
        names.push_back(wxString(m.materials[std::size_t(k)].material_label()));
        // The record's colours in bytes: 0.1 steps of red become steps of 25, 0.5 becomes 127 and
        // 0.8 becomes 204.
        brushes.emplace_back(wxColour((unsigned char)(25 * (k % 10)), 127, 204));
    }
    const wxString unit = wxString::FromUTF8("g/m²");
    int month = 0;
    for (auto _ : state) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(220, 220, 220)));
        dc.DrawRectangle(r);
        for (int k = 0; k < layers; ++k) {
            // Both edges are computed from k instead of adding up a rounded width, so neighbouring
            // columns share an edge and no gap or drift builds up.
            const int x0 = r.x + int(k * column), x1 = r.x + int((k + 1) * column);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(brushes[std::size_t(k)]);
            dc.DrawRectangle(x0, r.y + 30, x1 - x0, r.height - 61);
            dc.SetPen(*wxGREY_PEN);
            dc.DrawLine(x1, r.y + 30, x1, r.y + r.height - 31);
        }
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        // A second pass, because a name drawn together with its own band could be covered by the
        // next band's rectangle.
        for (int k = 0; k < layers; ++k) {
            const int centre = r.x + int((k + 0.5) * column);
            dc.DrawRectangle(centre, r.y + 20, 2, 2);
            dc.DrawRotatedText(names[std::size_t(k)], centre, r.y + 120, 90);
        }
        dc.SetTextForeground(*wxRED);
        dc.DrawText(wxString(m.status_message), r.x, r.y + r.height + 9);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(wxString::Format("Condensation balance: %.1f ", 0.5) + unit, r.x, r.y + r.height + 24);
        const auto& saturation = m.saturation_pressures[std::size_t(month)];
        const auto& partial = m.partial_pressures[std::size_t(month)];
        for (std::size_t i = 0; i + 1 < saturation.size(); ++i) {
            const int xa = r.x + int(double(i) * column), xb = r.x + int(double(i + 1) * column);
            // Ten units make one pixel, counted up from r.y + 400: a saturation of 2300 lands on
            // row 75 + 400 - 230 = 245.
            const int ya = r.y + 400 - int(saturation[i] / 10), yb = r.y + 400 - int(saturation[i + 1] / 10);
            const int pa = r.y + 400 - int(partial[i] / 10), pb = r.y + 400 - int(partial[i + 1] / 10);
            // The black shadow goes one row lower and is drawn first, so the coloured line stays
            // on top of it.
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(xa, ya + 1, xb, yb + 1);
            dc.SetPen(*wxRED_PEN);
            dc.DrawLine(xa, ya, xb, yb);
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(xa, pa + 1, xb, pb + 1);
            dc.SetPen(*wxGREEN_PEN);
            dc.DrawLine(xa, pa, xb, pb);
        }
        // Steps through the six interfaces that carry an amount in the record.
        for (std::size_t i = 0; i < saturation.size(); i += 9)
            dc.DrawText(wxString::Format("%.2f (%.2f)", 0.01 * month, 0.02 * month) + unit, r.x + int(double(i) * column),
                        r.y + 100);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(r.x, r.y + 30, r.x, r.y + r.height - 31);
        dc.DrawLine(r.x, r.y + r.height - 31, r.x + r.width - 1, r.y + r.height - 31);
        dc.SetBrush(*wxRED_BRUSH);
        dc.DrawRectangle(20, 10, 15, 15);
        dc.DrawText("Saturation vapour pressure", 40, 10);
        dc.SetBrush(*wxGREEN_BRUSH);
        dc.DrawRectangle(20, 25, 15, 15);
        dc.DrawText("Internal-external partial vapour pressure", 40, 25);
        dc.DrawText(wxString::Format("January (%.1f ", 0.1) + unit + ")", 20, 40);
        dc.DrawText(wxString::Format("Condensation max: %.1f ", 0.3) + unit + " (March)", r.x, r.y + r.height + 39);
        month = (month + 1) % 12;
    }
}

// Wall time is measured because an X server works in its own process, which this process's CPU
// time would leave out.
BENCHMARK(monthly_chart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(same_shapes_directly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Runs first because it takes the benchmark's own flags out of argc and argv before the
    // toolkit receives them.
    benchmark::Initialize(&argc, argv);
    // Has to outlive the benchmarks, whose bitmaps, fonts and DCs need a running toolkit.
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv, true, false);
    if (!toolkit)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
