// The attribute page's two costs beside their peers, in one run under Xvfb:
// - building the page for five selected materials with what feeds them (every section expanded below a
//   selected material), beside creating as many plain wxTextCtrl + wxSlider pairs in one panel as the
//   page shows windows for nodes (sections and value controls); the two alternate, so that the
//   machine's noise hits both;
// - a value change that refreshes its one control through the page's node windows, beside rebuilding
//   the page;
// - the program's idle time with the page shown, beside the same with as many plain windows shown.
// Run in the application folder (the icons) under Xvfb:
//   cd build/bin && ../../cmake/run_under_xvfb.sh -- ../app/attribute_editor/attribute_page_benchmark
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/slider.h>

#include "app/attribute_editor/attribute_page_testing.h"
#include "app/attribute_editor/numeric_ctrls.h"
#include "widgets/toolkit_session.h"


namespace {

using namespace dorevezuvi;
using namespace dorevezuvi::testing;
using iface::operator""_guid;
using clock_type = std::chrono::steady_clock;

constexpr iface::guid_t diffuse_scattering_class = "{A8B4E44D-0F57-4f38-8FDA-08962548D7B9}"_guid;

struct scene_t : page_fixture_t {
    scene_t()
    {
        for (int i = 0; i < 5; ++i) {
            auto material = node(api::clsids::GenericMaterial, "material " + std::to_string(i));
            auto scattering = node(diffuse_scattering_class, "diffuse " + std::to_string(i));
            auto texture = node(api::clsids::Checker2DTexture, "checker " + std::to_string(i));
            auto step = node(api::clsids::Float, "step " + std::to_string(i));
            connect(out(scattering), plug(material, "scattering"));
            connect(out(texture), plug(scattering, "reflectance"));
            connect(out(step), plug(texture, "step size"));
            materials.push_back(material);
            steps.push_back(step);
        }
        frame.show();
    }
    std::size_t value_controls() const
    {
        std::size_t count = 0;
        for (wxWindow* window : all_windows(page))
            count += dynamic_cast<NodeCtrl*>(window) && !dynamic_cast<NodePanel*>(window);
        return count;
    }
    static std::vector<wxWindow*> all_windows(wxWindow* root)
    {
        std::vector<wxWindow*> found{root};
        for (std::size_t i = 0; i < found.size(); ++i)
            for (wxWindow* child : found[i]->GetChildren())
                found.push_back(child);
        return found;
    }
    std::vector<iptr<GraphEditor::i_node_t>> materials, steps;
};

scene_t* scene = nullptr;

double build_page()
{
    const auto start = clock_type::now();
    scene->select(scene->materials);
    scene->page->Update();
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// A panel of plain text-and-slider pairs in rows, laid out.
wxPanel* plain_pairs(std::size_t pairs)
{
    auto* panel = new wxPanel(scene->frame.panel);
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (std::size_t i = 0; i < pairs; ++i) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxTextCtrl(panel, wxID_ANY, "0.500"), 0);
        row->Add(new wxSlider(panel, wxID_ANY, 0, 0, 255), 1);
        column->Add(row, 0, wxEXPAND);
    }
    panel->SetSizer(column);
    panel->Layout();
    return panel;
}

double build_plain(std::size_t pairs)
{
    const auto start = clock_type::now();
    wxPanel* panel = plain_pairs(pairs);
    panel->Update();
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    panel->Destroy();
    return seconds;
}

void BM_PageBuild_BesideTextAndSliderPairs(benchmark::State& state)
{
    build_page();
    // one pair per window the page shows for a node: its sections and its value controls
    const std::size_t values = scene->value_controls();
    const std::size_t windows = scene->page->window_count();
    const std::size_t pairs = windows;
    double page_seconds = 0, plain_seconds = 0;
    for (auto _ : state) {
        page_seconds += build_page();
        plain_seconds += build_plain(pairs);
        scene->page->on_project_replaced();
        dorevezuvi::testing::pump_events();
    }
    const double n = double(state.iterations());
    state.counters["value_controls"] = double(values);
    state.counters["windows_in_node_map"] = double(windows);
    state.counters["page_ms"] = page_seconds / n * 1e3;
    state.counters["plain_ms"] = plain_seconds / n * 1e3;
    state.counters["page_over_plain"] = page_seconds / plain_seconds;
}

void BM_ValueChangeRefresh_BesideRebuild(benchmark::State& state)
{
    build_page();
    const auto value = iface::query<iface::i_unknown_t>(scene->steps.front());
    double refresh_seconds = 0, rebuild_seconds = 0;
    float v = 0.01f;
    for (auto _ : state) {
        v = v == 0.01f ? 0.02f : 0.01f;
        auto start = clock_type::now();
        scene->manager.execute(make_app_command<float_node_change_command_t>(&scene->host, value, 0.0f, v));
        scene->page->Update();
        refresh_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        start = clock_type::now();
        scene->page->on_selection_changed();
        scene->page->Update();
        rebuild_seconds += std::chrono::duration<double>(clock_type::now() - start).count();
        dorevezuvi::testing::pump_events();
    }
    const double n = double(state.iterations());
    state.counters["refresh_ms"] = refresh_seconds / n * 1e3;
    state.counters["rebuild_ms"] = rebuild_seconds / n * 1e3;
    state.counters["refresh_over_rebuild"] = refresh_seconds / rebuild_seconds;
}

// The program's idle time with the five materials on the page, beside the same with a plain panel of as
// many windows in its place: a page that stands still asks no more of idle time than any windows do.
double run_idle_passes()
{
    const auto start = clock_type::now();
    for (int i = 0; i < 100; ++i)
        wxTheApp->ProcessIdle();
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

void BM_IdleTime_ShownPageBesidePlainWindows(benchmark::State& state)
{
    build_page();
    const std::size_t windows = scene_t::all_windows(scene->page).size();
    double page_seconds = 0, plain_seconds = 0;
    for (auto _ : state) {
        build_page();
        dorevezuvi::testing::pump_events();
        page_seconds += run_idle_passes();
        scene->page->on_project_replaced();
        wxPanel* panel = plain_pairs(windows / 2);
        dorevezuvi::testing::pump_events();
        plain_seconds += run_idle_passes();
        panel->Destroy();
        dorevezuvi::testing::pump_events();
    }
    const double n = double(state.iterations());
    state.counters["windows"] = double(windows);
    state.counters["page_ms"] = page_seconds / n * 1e3;
    state.counters["plain_ms"] = plain_seconds / n * 1e3;
    state.counters["page_over_plain"] = page_seconds / plain_seconds;
}

BENCHMARK(BM_PageBuild_BesideTextAndSliderPairs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IdleTime_ShownPageBesidePlainWindows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ValueChangeRefresh_BesideRebuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv);
    if (!toolkit)
        return 1;
    if (!core().root) {
        std::fprintf(stderr, "core build not loaded: %s\n", QUORVEL_CORE_LIBRARY);
        return 1;
    }
    {
        scene_t made;
        scene = &made;
        benchmark::RunSpecifiedBenchmarks();
        scene = nullptr;
    }
    return 0;
}
