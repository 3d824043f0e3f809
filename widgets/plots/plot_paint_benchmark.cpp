// PlotControl painting 100,000 points into a memory DC beside DrawLines of the same points (run under an X
// server: xvfb-run build/widgets/plots/plot_paint_benchmark).
#include "widgets/plots/plot_control.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include "widgets/toolkit_session.h"

namespace {

constexpr int width = 800, height = 600, point_count = 100000;

wxFrame* parent_frame()
{
    // Created on the first call, which must come after the toolkit has started; main destroys it
    // at the end.
    static wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "plot");
    return frame;
}

std::vector<float> xs_of()
{
    std::vector<float> xs(point_count);
    // Ascending x from 380 to just below 780.
    for (int i = 0; i < point_count; ++i)
        xs[size_t(i)] = 380 + 400.0f * float(i) / point_count;
    return xs;
}

std::vector<float> ys_of()
{
    std::vector<float> ys(point_count);
    // Values run between 0.1 and 0.9, with one wave about every 628 points, so some 159 waves
    // share 800 pixels.
    for (int i = 0; i < point_count; ++i)
        ys[size_t(i)] = 0.5f + 0.4f * std::sin(float(i) * 0.01f);
    return ys;
}

void plot_control_draw(benchmark::State& state)
{
    auto* plot = new OstrandWidgets::PlotControl(parent_frame(), wxID_ANY, wxDefaultPosition, wxSize(width, height));
    // The copying of the points stays outside the timed loop.
    plot->set_points(xs_of(), ys_of());
    wxBitmap bitmap(width, height);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    for (auto _ : state)
        plot->draw(dc, wxRect(0, 0, width, height));
    // Windows are released through Destroy, not delete.
    plot->Destroy();
}

// The floor: the same points mapped once and drawn as one polyline.
void draw_lines(benchmark::State& state)
{
    const auto xs = xs_of(), ys = ys_of();
    std::vector<wxPoint> points(point_count);
    wxBitmap bitmap(width, height);
    wxMemoryDC dc(bitmap);
    for (auto _ : state) {
        // This mapping is part of each iteration's time. It fills x from 20 to 780 and y from 130
        // to 530.
        for (int i = 0; i < point_count; ++i)
            points[size_t(i)] = wxPoint(20 + int((xs[size_t(i)] - 380) * 1.9f), height - 20 - int(ys[size_t(i)] * 500));
        dc.SetPen(*wxRED_PEN);
        dc.DrawLines(point_count, points.data());
    }
}

// Wall time is measured because the X server draws in its own process, whose work this process's
// CPU time would miss.
BENCHMARK(plot_control_draw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(draw_lines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Removes the benchmark's own flags before the toolkit reads the arguments.
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv, false, false);
    if (!toolkit)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The frame must go while the toolkit session still exists.
    parent_frame()->Destroy();
    return 0;
}
