// Paints of the owner-drawn controls into a memory bitmap, side by side in one run with a plain loop that
// makes a graphics context for the same bitmap and fills the same shapes: 1,000 paints per batch, ours and
// the plain loop alternating, the counters giving each one's median batch and their ratio.
// Run under an X server (xvfb-run): the controls are windows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/init.h>

#include "widgets/ostra_scroll_bar.h"
#include "widgets/ostra_slider.h"
#include "widgets/ostra_spin_ctrl.h"
#include "widgets/toolkit_session.h"


namespace {

using namespace OstrandWidgets;

constexpr int paints_per_batch = 1000;
const wxColour background(20, 20, 20);

// One paint of the plain loop: the context made for the DC, the background cleared, the shapes filled.
using plain_paint_t = std::function<void(wxGraphicsContext&)>;

void side_by_side(benchmark::State& state, wxWindow* control, const plain_paint_t& plain_shapes)
{
    wxBitmap bitmap(control->GetClientSize(), 24);
    wxMemoryDC dc(bitmap);
    const auto draw_ours = [&] {
        if (auto* bar = dynamic_cast<OstraScrollBar*>(control))
            bar->draw(dc);
        else if (auto* slider = dynamic_cast<OstraSlider*>(control))
            slider->draw(dc);
        else
            static_cast<OstraSpinCtrl*>(control)->draw(dc);
    };
    const auto draw_plain = [&] {
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        std::unique_ptr<wxGraphicsContext> context(wxGraphicsContext::Create(dc));
        context->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        context->SetPen(*wxTRANSPARENT_PEN);
        plain_shapes(*context);
    };

    using clock = std::chrono::steady_clock;
    const auto milliseconds = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> ours, plain;
    for (auto _ : state) {
        for (int pair = 0; pair < 2; ++pair)
            for (int turn = 0; turn < 2; ++turn) { // alternate which goes first
                const bool our_turn = (turn + pair) % 2 == 0;
                const auto start = clock::now();
                for (int i = 0; i < paints_per_batch; ++i)
                    our_turn ? draw_ours() : draw_plain();
                (our_turn ? ours : plain).push_back(milliseconds(clock::now() - start));
            }
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    state.counters["ours_ms"] = median(ours);
    state.counters["plain_ms"] = median(plain);
    state.counters["ours_over_plain"] = median(ours) / median(plain);
}

wxFrame* parent_frame()
{
    static wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "benchmark");
    return frame;
}

wxGraphicsPath polygon_path(wxGraphicsContext& context, std::initializer_list<wxPoint2DDouble> points)
{
    wxGraphicsPath path = context.CreatePath();
    auto point = points.begin();
    path.MoveToPoint(*point);
    for (++point; point != points.end(); ++point)
        path.AddLineToPoint(*point);
    path.CloseSubpath();
    return path;
}

// A vertical bar of 10 x 300 over 100 pixels of overflow: the translucent track line and thumb at rest.
void scroll_bar_paints(benchmark::State& state)
{
    OstraScrollBar* bar = new OstraScrollBar(parent_frame(), true, nullptr, false, wxID_ANY, wxDefaultPosition, wxSize(10, 300));
    bar->SetBackgroundColour(background);
    bar->set_scroll(30, 100);
    side_by_side(state, bar, [](wxGraphicsContext& context) {
        context.SetBrush(wxBrush(wxColour(60, 60, 60, 100)));
        context.DrawRectangle(3.5, 0, 2, 300);
        context.SetBrush(wxBrush(wxColour(40, 40, 40, 100)));
        context.DrawRoundedRectangle(0, 30, 9, 199, 2.25);
    });
    bar->Destroy();
}

// The attribute editor's colour slider: 200 x 20, 0..255, a page of 5 with its arrows, the round knob.
void slider_paints(benchmark::State& state)
{
    OstraSlider* slider = new OstraSlider(parent_frame(), wxID_ANY, 128, 0, 255, wxDefaultPosition, wxSize(200, 20));
    slider->SetBackgroundColour(background);
    slider->set_page_size(5);
    slider->set_knob_style(slider_state_t::round_knob);
    side_by_side(state, slider, [](wxGraphicsContext& context) {
        context.SetBrush(wxBrush(wxColour(30, 30, 30)));
        context.DrawRectangle(15, 10, 170, 1);
        context.SetBrush(wxBrush(wxColour(100, 100, 100)));
        context.FillPath(polygon_path(context, {{0, 10}, {8, 5}, {8, 15}}), wxODDEVEN_RULE);
        context.FillPath(polygon_path(context, {{198, 10}, {191, 5}, {191, 15}}), wxODDEVEN_RULE);
        context.DrawEllipse(94, 5, 10, 10);
    });
    slider->Destroy();
}

// The attribute editor's 28 x 16 spin control: four filled polygons.
void spin_paints(benchmark::State& state)
{
    OstraSpinCtrl* spin = new OstraSpinCtrl(parent_frame(), wxID_ANY, [] { return 0.0f; }, [](float, bool) {}, 0.1f, 10,
                                            0.001f, 1000, wxDefaultPosition, wxSize(28, 16));
    spin->SetBackgroundColour(background);
    const double a = 23 * 0.3333333432674408, b = 15 * 0.1666666716337204;
    side_by_side(state, spin, [a, b](wxGraphicsContext& context) {
        context.SetBrush(wxBrush(wxColour(100, 100, 100)));
        context.FillPath(polygon_path(context, {{0, 7.5}, {a, b}, {a, 15 - b}}), wxODDEVEN_RULE);
        context.FillPath(polygon_path(context, {{27 - a, b}, {27, 7.5}, {27 - a, 15 - b}}), wxODDEVEN_RULE);
        context.FillPath(polygon_path(context, {{13.5, 0}, {25 - a, b}, {25 - a, 6.5}, {a + 2, 6.5}, {a + 2, b}}),
                         wxODDEVEN_RULE);
        context.FillPath(polygon_path(context, {{13.5, 15}, {a + 2, 15 - b}, {a + 2, 8.5}, {25 - a, 8.5}, {25 - a, 15 - b}}),
                         wxODDEVEN_RULE);
    });
    spin->Destroy();
}

BENCHMARK(scroll_bar_paints)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(slider_paints)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(spin_paints)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv, false, false);
    if (!toolkit)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    parent_frame()->Destroy();
    return 0;
}
