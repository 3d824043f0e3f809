// Painting the main window in the application's dark art beside the same window in the toolkit's default
// art, in one run: the main window with its tool bar, five docked panes with captions and buttons (a
// render view layout with its tool bar and three tabs, a browser layout with its notebook), each pass
// 200 paints of the whole window tree. The two windows live side by side and alternate in blocks, so that
// the machine's noise hits both. Run in the application folder under Xvfb with room for both windows:
//   cd build/bin && xvfb-run -a -s "-screen 0 1920x1080x24" ../app/main_window/main_window_paint_benchmark
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/application/app_manager.h"
#include "app/application/gui_testing.h"
#include "app/main_window/aui_art.h"
#include "app/main_window/main_frame.h"
#include "app/main_window/panel_layouts.h"
#include "app/main_window/render_view_gui.h"
#include "widgets/toolkit_session.h"


namespace {

using namespace dorevezuvi;

// The protected parts of the layouts that take their art: pointers to the bases' members, taken where
// they are accessible.
template <class Layout>
struct open_t : Layout {
    static wxAuiToolBar* bar(Layout& layout) { return layout.*(&open_t::m_toolBar); }
    static wxAuiNotebook* notebook(Layout& layout) { return layout.*(&open_t::m_notebook); }
};

// One main window with its panes, in our art or in the toolkit's.
class window_t {
public:
    window_t(app_manager_t* controller, bool ours, wxPoint at)
    {
        frame_ = new MainFrame(controller, main_frame_style(false));
        frame_->SetSize(wxRect(at, wxSize(900, 700)));
        auto& docking = frame_->docking_manager();
        auto* view = new RenderViewGUI(frame_);
        auto* browser = new BrowserGUI(frame_);
        wxAuiNotebook* notebooks[] = {open_t<RenderViewGUI>::notebook(*view), open_t<BrowserGUI>::notebook(*browser)};
        for (int i = 0; i < 3; ++i) {
            notebooks[0]->AddPage(new wxPanel(notebooks[0]), wxString::Format("Render %d", i + 1));
            notebooks[1]->AddPage(new wxPanel(notebooks[1]), wxString::Format("Nodes %d", i + 1));
        }
        const auto pane = [] { return wxAuiPaneInfo().DefaultPane().CloseButton(true).PinButton(true).MaximizeButton(true); };
        docking.AddPane(view, pane().Name("view").Caption("Render View").Center());
        docking.AddPane(browser, pane().Name("browser").Caption("Browser").Bottom());
        docking.AddPane(new OutlinerGUI(frame_), pane().Name("outliner").Caption("Outliner").Left());
        docking.AddPane(new AttributeEditor2GUI(frame_), pane().Name("editor").Caption("Attribute Editor").Right());
        docking.AddPane(new LibraryPanelGUI(frame_), pane().Name("library").Caption("Library").Left().Position(1));
        std::vector<wxAuiToolBar*> bars = {frame_->tool_bar(), open_t<RenderViewGUI>::bar(*view), open_t<BrowserGUI>::bar(*browser)};
        if (ours) {
            for (wxAuiToolBar* bar : bars)
                bar->SetArtProvider(new AuiToolBarArt);
            for (wxAuiNotebook* notebook : notebooks)
                notebook->SetArtProvider(new AuiTabArt);
        } else {
            docking.SetArtProvider(new wxAuiDefaultDockArt);
            for (wxAuiToolBar* bar : bars)
                bar->SetArtProvider(new wxAuiDefaultToolBarArt);
            for (wxAuiNotebook* notebook : notebooks)
                notebook->SetArtProvider(new wxAuiDefaultTabArt);
        }
        docking.Update();
        // counted so that the figures show every pass really painted
        bars[1]->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++tool_bar_paints;
            event.Skip();
        });
        frame_->Show();
        dorevezuvi::testing::pump_events();
    }
    ~window_t()
    {
        delete frame_;
        dorevezuvi::testing::pump_events();
    }

    int tool_bar_paints = 0;

    // Paints the whole window tree now.
    void paint()
    {
        invalidate(frame_);
        frame_->Update();
    }

private:
    static void invalidate(wxWindow* window)
    {
        window->Refresh(false);
        for (wxWindow* child : window->GetChildren())
            if (!child->IsTopLevel())
                invalidate(child);
    }

    MainFrame* frame_;
};

app_manager_t* controller = nullptr;
window_t* ours = nullptr;
window_t* theirs = nullptr;

constexpr int paints = 200;

void paint_in(window_t* window, benchmark::State& state)
{
    const int before = window->tool_bar_paints;
    for (auto _ : state)
        for (int i = 0; i < paints; ++i)
            window->paint();
    state.counters["view_tool_bar_paints"] = double(window->tool_bar_paints - before) / double(state.iterations());
}

void BM_MainWindowPaint_OurArt(benchmark::State& state) { paint_in(ours, state); }
void BM_MainWindowPaint_DefaultArt(benchmark::State& state) { paint_in(theirs, state); }

// Both in alternating blocks of 20 paints; the counters are the two times of 200 paints and their ratio.
void BM_MainWindowPaint_Alternating(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    double our_seconds = 0, their_seconds = 0;
    for (auto _ : state) {
        for (int block = 0; block < paints / 20; ++block) {
            for (window_t* window : {ours, theirs}) {
                const auto start = clock::now();
                for (int i = 0; i < 20; ++i)
                    window->paint();
                (window == ours ? our_seconds : their_seconds) += std::chrono::duration<double>(clock::now() - start).count();
            }
        }
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = our_seconds / n * 1e3;
    state.counters["default_ms"] = their_seconds / n * 1e3;
    state.counters["ours_over_default"] = our_seconds / their_seconds;
}

BENCHMARK(BM_MainWindowPaint_DefaultArt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowPaint_OurArt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowPaint_Alternating)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv);
    if (!toolkit)
        return 1;
    controller = new app_manager_t(nullptr);
    controller->add_ref();
    {
        window_t our_window(controller, true, wxPoint(0, 0));
        window_t their_window(controller, false, wxPoint(960, 0));
        ours = &our_window;
        theirs = &their_window;
        benchmark::RunSpecifiedBenchmarks();
    }
    controller->release();
    return 0;
}
