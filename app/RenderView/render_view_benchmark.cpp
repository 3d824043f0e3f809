// The render view on the sample Cornell box with the AVX core, each figure beside a control measured in the
// same run, alternating so that the machine's noise hits both (medians and their ratio in the counters):
//  - the frame path (the region's fill to 8 bits, the hand-over, the upload at paint time) beside a plain
//    std::pow loop over the same floats on the same parallel row loop plus the same glTexSubImage2D, at
//    512 x 512 and 1920 x 1080, with the film's read-out to floats alone beside the same control;
//  - a paint of the canvas (frame, outline of a selected material, a selected transform's manipulator) beside
//    one textured quad drawn by a plain GL loop on the same context;
//  - the renderer's samples per second while the tab shows the render beside while it is hidden.
// Run in the application folder under Xvfb: run_under_xvfb.sh -- render_view_benchmark
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "app/RenderView/render_view.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/commands/view_helpers.h"
#include "app/pixel_conversion/parallel_for.h"
#include "core/api/ids.h"
#include "core/api/node.h"
#include "core/api/renderer.h"
#include "core/api/values.h"
#include "widgets/toolkit_session.h"


namespace {

namespace api = quorvel::api;
using namespace dorevezuvi;

app_manager_t* controller = nullptr;
RenderView* view = nullptr;

RenderViewPage* page() { return view->current_page(); }
iface::iptr<api::i_renderer_t> renderer() { return iface::query<api::i_renderer_t>(page()->renderer()); }

// Renders the sample at this size for a moment, then pauses it.
void render_at(int width, int height)
{
    set_render_resolution(page()->renderer(), {{width, height}});
    renderer()->resume();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until)
        dorevezuvi::testing::pump_events();
    renderer()->pause();
    dorevezuvi::testing::pump_events();
}

// Runs each step in turn every iteration; the counters hold each step's median and its ratio to the last
// step, the control.
void alternate(benchmark::State& state, const std::vector<std::pair<const char*, std::function<void()>>>& steps)
{
    using clock = std::chrono::steady_clock;
    std::vector<std::vector<double>> times(steps.size());
    for (auto _ : state)
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const auto start = clock::now();
            steps[i].second();
            times[i].push_back(std::chrono::duration<double, std::milli>(clock::now() - start).count());
        }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const char* control = steps.back().first;
    const double control_ms = median(times.back());
    state.counters[std::string(control) + "_ms"] = control_ms;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        state.counters[std::string(steps[i].first) + "_ms"] = median(times[i]);
        state.counters[std::string(steps[i].first) + "_over_" + control] = median(times[i]) / control_ms;
    }
}

void BM_FramePath(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    render_at(width, height);
    const auto record = page()->output();
    RenderViewGLCanvas* canvas = page()->canvas();
    page()->refresh_visibility();
    // the control's input: the same floats the region converts, read once
    std::vector<float> floats(std::size_t(width) * height * 4);
    record->region->get_pixels(api::channel_float32, api::layout_rgba, width * 16, floats.data(), 1.0f);
    std::vector<std::uint32_t> bytes(std::size_t(width) * height);
    if (!canvas->upload_latest_frame()) {
        state.SkipWithError("the canvas cannot draw");
        return;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    std::vector<float> readout(floats.size());
    alternate(state, {
        {"frame_path", [&] {
            page()->on_output_update(record);
            canvas->upload_latest_frame();
            page()->frames().repaint_started();
            glFinish();
        }},
        // the part of the frame path that the control starts without: the film's own read-out to floats
        {"film_readout", [&] {
            record->region->get_pixels(api::channel_float32, api::layout_rgba, width * 16, readout.data(), 1.0f);
        }},
        {"pow_loop_upload", [&] {
            qtbb::parallel_for(qtbb::blocked_range<int>(0, height), [&](const qtbb::blocked_range<int>& rows) {
                for (int y = rows.begin(); y < rows.end(); ++y)
                    for (int x = 0; x < width; ++x) {
                        const float* p = &floats[(std::size_t(y) * width + x) * 4];
                        std::uint32_t pixel = 0;
                        for (int c = 0; c < 4; ++c) {
                            const float v = c < 3 ? std::pow(p[c], 1.0f / 2.2f) : p[c];
                            pixel |= std::uint32_t(255.0f * std::clamp(v, 0.0f, 1.0f)) << (8 * c);
                        }
                        bytes[std::size_t(y) * width + x] = pixel;
                    }
            });
            glBindTexture(GL_TEXTURE_RECTANGLE, texture);
            glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
            glFinish();
        }},
    });
    glDeleteTextures(1, &texture);
}
BENCHMARK(BM_FramePath)->Args({512, 512})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_Paint(benchmark::State& state)
{
    render_at(1920, 1080);
    RenderViewGLCanvas* canvas = page()->canvas();
    page()->refresh_visibility();
    page()->on_output_update(page()->output());
    if (!canvas->upload_latest_frame()) {
        state.SkipWithError("the canvas cannot draw");
        return;
    }
    // a material selected under the image's centre: its outline is drawn too
    const view_math::rect_t r = page()->image_rect();
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.m_x = r.x + r.width / 2;
    click.m_y = canvas->GetClientSize().y - (r.y + r.height / 2);
    canvas->on_left_down(click);
    // and a transform beside it: the manipulator is drawn over the image
    {
        auto transform = make_graph_node(iface::query<iface::i_unknown_t>(controller->root_graph()), controller->get_object_factory(),
                                         api::clsids::SRTTransform, "moved", GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(transform);
        auto core = iface::query<api::i_node1_t>(transform);
        iface::query<api::i_float3_t>(*core->find_plug("translation")->connections().begin())->set_value(sml::float3{{150, 280, 150}});
        core->update(nullptr, false);
        GraphEditor::item_set selection = controller->selection();
        selection.insert(iface::query<GraphEditor::i_item_t>(transform));
        controller->set_selection(selection);
        page()->invalidate_selection_mask();
        page()->finish_selection_mask();
    }
    std::vector<std::uint32_t> bytes(1920u * 1080u, 0x80402010u);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, 1920, 1080, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    const wxSize client = canvas->GetClientSize();
    alternate(state, {
        {"paint", [&] {
            canvas->paint_now();
            glFinish();
        }},
        {"textured_quad", [&] {
            glViewport(0, 0, client.x, client.y);
            glClearColor(0.08f, 0.08f, 0.08f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0, 1920, 0, 1080, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glEnable(GL_TEXTURE_RECTANGLE);
            glBindTexture(GL_TEXTURE_RECTANGLE, texture);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 1080), glVertex2f(0, 0);
            glTexCoord2f(1920, 1080), glVertex2f(1920, 0);
            glTexCoord2f(1920, 0), glVertex2f(1920, 1080);
            glTexCoord2f(0, 0), glVertex2f(0, 1080);
            glEnd();
            glDisable(GL_TEXTURE_RECTANGLE);
            canvas->SwapBuffers();
            glFinish();
        }},
    });
    glDeleteTextures(1, &texture);
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond)->Iterations(60);

// Samples per second with the tab shown or hidden: the samples of the passes that ended in a window of
// three seconds over the time from the first of those ends to the last, so that neither the start of the
// render nor a pass cut by the window's end counts (a pass at 512 x 512 takes a good part of a second on a
// loaded machine).
double samples_per_second(bool visible, wxFrame* frame)
{
    using clock = std::chrono::steady_clock;
    frame->Show(visible);
    dorevezuvi::testing::pump_events();
    page()->refresh_visibility();
    std::mutex lock;
    std::vector<std::pair<clock::time_point, std::uint64_t>> ends;
    const auto id = renderer()->add_progress_callback([&](const api::i_renderer_t::stats_t& stats) {
        const std::lock_guard<std::mutex> hold(lock);
        ends.emplace_back(clock::now(), stats.last_pass_samples);
    });
    renderer()->resume();
    const auto start = clock::now();
    while (clock::now() - start < std::chrono::seconds(3))
        dorevezuvi::testing::pump_events();
    renderer()->pause();
    renderer()->remove_progress_callback(id);
    frame->Show(true);
    if (ends.size() < 2)
        return 0.0;
    std::uint64_t samples = 0;
    for (std::size_t i = 1; i < ends.size(); ++i)
        samples += ends[i].second;
    return double(samples) / std::chrono::duration<double>(ends.back().first - ends.front().first).count();
}

wxFrame* main_frame = nullptr;

void BM_SamplesVisibleAgainstHidden(benchmark::State& state)
{
    render_at(512, 512);
    std::vector<double> shown, hidden;
    for (auto _ : state) {
        shown.push_back(samples_per_second(true, main_frame));
        hidden.push_back(samples_per_second(false, main_frame));
    }
    std::sort(shown.begin(), shown.end());
    std::sort(hidden.begin(), hidden.end());
    state.counters["visible_samples_s"] = shown[shown.size() / 2];
    state.counters["hidden_samples_s"] = hidden[hidden.size() / 2];
    state.counters["visible_over_hidden"] = shown[shown.size() / 2] / hidden[hidden.size() / 2];
}
BENCHMARK(BM_SamplesVisibleAgainstHidden)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv, true, false);
    if (!toolkit)
        return 1;
    {
        dorevezuvi::testing::controller_holder_t c;
        controller = c.controller;
        c->find_app_folder(QUORVEL_CORE_DIR);
        if (!c->bind_render_core(11)) {
            std::fprintf(stderr, "no AVX core\n");
            return 1;
        }
        c->new_project();
        const std::string project = "render_view_benchmark_sample.qvt";
        const std::string command = std::string(QUORVEL_SAMPLE_MAKER) + " " + QUORVEL_SAMPLE_SCENE + " " + project + " >/dev/null";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "the sample maker failed\n");
            return 1;
        }
        c->open_project(project);
        std::remove(project.c_str());
        dorevezuvi::testing::test_frame_t frame(wxSize(1000, 760), wxColour(20, 20, 20), wxPoint(0, 0));
        main_frame = frame.frame;
        view = new RenderView(frame.panel, c.controller, c.controller, 0, false);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.panel->SetSizer(sizer);
        frame.panel->Layout();
        if (!frame.show()) {
            std::fprintf(stderr, "the frame did not show\n");
            return 1;
        }
        dorevezuvi::testing::pump_until([] { return page() && page()->canvas()->IsShownOnScreen(); });
        if (!renderer()) {
            std::fprintf(stderr, "the sample has no renderer\n");
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
        renderer()->pause();
    }
    benchmark::Shutdown();
    return 0;
}
