// A plot input of one 1 M-point series painted by draw_plot into a memory DC, beside a plain DrawLines of
// the same points mapped once; and the hover readout over that series beside a lookup in a plain ordered
// map. The two sides alternate within each iteration so that both meet the same load on the machine; the
// counters give each one's median and their ratio. Run under an X server:
// xvfb-run build/widgets/plots/plot_descriptor_benchmark
#include <X11/Xlib.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <wx/dcmemory.h>

#include "widgets/plots/plot_drawing.h"
#include "widgets/toolkit_session.h"

namespace {

using namespace OstrandWidgets;

constexpr int width = 800, height = 600, point_count = 1000000;

plot_input_ptr series_input()
{
    plot_input_ptr input(new PlotDescriptorGUIControlInput);
    input->curves.resize(1);
    input->curves[0].colour = plot_colour(1, 0, 0, 1);
    auto& points = input->curves[0].points;
    points.reserve(point_count);
    for (int i = 0; i < point_count; ++i)
        points.emplace_back(float(i) / point_count * 10.0f, std::sin(float(i) * 0.001f));
    return input;
}

using clock_type = std::chrono::steady_clock;

double milliseconds(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs ours and the plain side in turn, alternating which goes first, and reports both medians.
template <class Ours, class Plain>
void side_by_side(benchmark::State& state, Ours ours, Plain plain)
{
    std::vector<double> ours_ms, plain_ms;
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = clock_type::now();
            if ((turn + round) % 2 == 0) {
                ours();
                ours_ms.push_back(milliseconds(clock_type::now() - start));
            } else {
                plain();
                plain_ms.push_back(milliseconds(clock_type::now() - start));
            }
        }
        ++round;
    }
    state.counters["ours_ms"] = median(ours_ms);
    state.counters["plain_ms"] = median(plain_ms);
    state.counters["ours_over_plain"] = median(ours_ms) / median(plain_ms);
}

void redraw_million_points(benchmark::State& state)
{
    const plot_input_ptr input = series_input();
    const unit_system_ptr units(new kx::unit_system_t(kx::get_unit_table().at(L"SI")));
    wxBitmap bitmap(width, height);
    wxMemoryDC dc(bitmap);
    const wxRect whole(0, 0, width, height);
    // the plain side: the plot's own mapping of the points, done once
    const plot_precomputation_ptr layout(new PlotDescriptorGUIControlPrecomputation);
    dc.SetPen(*wxTRANSPARENT_PEN);
    draw_plot(dc, whole, input, units, layout);
    const std::vector<wxPoint> points = layout->curve_polylines[0];
    side_by_side(
        state,
        [&] {
            // as the plot window paints: the layout kept for the mouse
            dc.SetPen(*wxTRANSPARENT_PEN);
            draw_plot(dc, whole, input, units, plot_precomputation_ptr(new PlotDescriptorGUIControlPrecomputation));
        },
        [&] {
            dc.SetPen(*wxRED_PEN);
            dc.DrawLines(int(points.size()), points.data());
        });
    state.counters["points"] = point_count;
}

void hover_million_points(benchmark::State& state)
{
    const plot_input_ptr input = series_input();
    const wxRect plot(20, 20, 760, 500);
    const plot_transform transform = compute_plot_transform(*input);
    plot_x_index plain;
    for (int i = 0; i < point_count; ++i)
        plain[input->curves[0].points[std::size_t(i)].x] = i;
    get_curve_x_index(*input); // built once, on the first hover
    plot_hover_markers markers;
    int step = 0;
    side_by_side(
        state,
        [&] {
            for (int x = 0; x < 760; ++x) {
                float data_x = 0;
                screen_to_data_x(transform, plot, plot.x + x, data_x);
                compute_hover_markers(*input, data_x, float(plot.x + x), plot, transform, markers);
            }
            benchmark::DoNotOptimize(markers);
        },
        [&] {
            for (int x = 0; x < 760; ++x)
                benchmark::DoNotOptimize(plain.lower_bound(float(x + step) / 76.0f));
            ++step;
        });
}

BENCHMARK(redraw_million_points)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(hover_million_points)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv, false, false);
    if (!toolkit)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
