// Painting and picking a 10,000-node graph (20,000 edges, named nodes) on the graph canvas beside a plain
// OpenGL loop that draws the same textured quads, line strips and glyph lists, and beside a plain GL_SELECT
// pass over the same shapes. Ours and the plain loop alternate in blocks in one run, so that the machine's
// noise hits both. Run in the application folder under Xvfb:
//   cd build/bin && xvfb-run -a -s "-screen 0 1280x1024x24" ../app/GraphEditor/graph_canvas_benchmark
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include <GL/glew.h>
#include <GL/glu.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "app/GraphEditor/MainPanel.h"
#include "app/GraphEditor/canvas_testing.h"
#include "app/GraphEditor/model_testing.h"
#include "app/GraphEditor/view_math.h"
#include "app/application/gui_testing.h"
#include "widgets/toolkit_session.h"


namespace {

using namespace GraphEditor;
using namespace GraphEditor::testing;

constexpr int node_count = 10000, columns = 100;
constexpr float pixels_per_unit = 5.5f; // points, edges and labels are all drawn

struct node_record_t {
    float x, y, w;
    std::string name;
};

struct scene_t {
    fake_manager_t manager;
    recording_receiver_t receiver;
    iface::iptr<i_graph_t> root = make_graph();
    std::vector<node_record_t> nodes;
    std::vector<std::vector<vector2f>> strips;

    scene_t()
    {
        std::vector<iface::iptr<i_node_t>> made;
        for (int i = 0; i < node_count; ++i) {
            auto node = make_node(to_item(root));
            const float x = (i % columns) * 1.7f, y = (i / columns) * 1.45f;
            iface::query<i_shape_t>(node)->set_position({{x, y}});
            node->add_top_connection_point(make_point(node, 0));
            node->add_bottom_connection_point(make_point(node, 0));
            const std::string name = "N" + std::to_string(i);
            set_name(node, name);
            root->add_node(node);
            made.push_back(node);
            nodes.push_back({x, y, 0.45f * float(name.size()) + 2, name});
        }
        for (int i = 0; i < node_count; ++i)
            for (const int step : {1, columns}) {
                auto& from = made[i];
                auto& to = made[(i + step) % node_count];
                root->add_edge(make_edge(root, from->bottom_connection_points().at(0), to->top_connection_points().at(0)));
                // the plain loop's strip: the same number of vertices along a smooth S between the same ends
                const vector2f s{{nodes[i].x, nodes[i].y - 0.643f}};
                const vector2f t{{nodes[(i + step) % node_count].x, nodes[(i + step) % node_count].y + 0.645f}};
                std::vector<vector2f> strip;
                const int n = 11;
                for (int k = 0; k < n; ++k) {
                    const float u = float(k) / n, e = u * u * (3 - 2 * u);
                    strip.push_back({{s[0] + (t[0] - s[0]) * u, s[1] + (t[1] - s[1]) * e}});
                }
                strip.push_back(t);
                strips.push_back(std::move(strip));
            }
        manager->root = root;
    }
};

scene_t* scene = nullptr;
MainPanel* panel = nullptr;
int canvas_paints = 0;

void quad(float x0, float y0, float x1, float y1)
{
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
}

void set_projection_and_view(GLCanvas* canvas)
{
    const matrix3f& v = canvas->view().view;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, 0.5, -0.5 * canvas->view_extent()[1], 0.5 * canvas->view_extent()[1], 1, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float m[16] = {v(0, 0), 0, 0, 0, 0, v(1, 1), 0, 0, 0, 0, 1, 0, v(0, 2), v(1, 2), 0, 1};
    glMultMatrixf(m);
}

// The same pictures drawn by hand: bars of three textured quads, two point squares, a caption, the strips.
void plain_paint(GLCanvas* canvas)
{
    canvas->SetCurrent(*canvas->gl_context());
    const wxSize size = canvas->GetClientSize();
    glViewport(0, 0, size.x, size.y);
    glClearColor(20 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    set_projection_and_view(canvas);
    const auto& textures = canvas->gl_context()->fixed_textures;
    glColor3f(200 / 255.0f, 200 / 255.0f, 200 / 255.0f);
    for (const auto& strip : scene->strips) {
        glBegin(GL_LINE_STRIP);
        for (const auto& p : strip)
            glVertex2f(p[0], p[1]);
        glEnd();
    }
    auto& font = *canvas->font();
    const float s = font.height();
    for (const auto& node : scene->nodes) {
        const float hw = node.w / 2;
        glPushMatrix();
        glTranslatef(node.x, node.y, 0);
        glColor4f(70 / 255.0f, 70 / 255.0f, 70 / 255.0f, 1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, textures[2]);
        glBegin(GL_QUADS);
        quad(-hw, -0.5f, -hw + 1, 0.5f);
        quad(hw, -0.5f, hw - 1, 0.5f);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glBegin(GL_QUADS);
        quad(-hw + 1, -0.5f, hw - 1, 0.5f);
        glEnd();
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glBegin(GL_QUADS);
        quad(-0.15f, 0.35f, 0.15f, 0.65f);
        quad(-0.15f, -0.65f, 0.15f, -0.35f);
        glEnd();
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glColor4f(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1);
        const float t = font.text_width("%s", node.name.c_str());
        glTranslatef(-t / (4 * s), -0.25f, 0);
        glScalef(0.5f / s, 0.5f / s, 1);
        font.print(0, 0, "%s", node.name.c_str());
        glPopMatrix();
    }
    glFlush();
    canvas->SwapBuffers();
}

void canvas_paint(GLCanvas* canvas)
{
    canvas->Refresh(false);
    canvas->Update();
}

// The selection pass's set-up: the pick matrix over the rectangle, then the canvas's projection and view.
void begin_plain_pick(GLCanvas* canvas, std::vector<GLuint>& buffer, const pixel2i& a, const pixel2i& b)
{
    canvas->SetCurrent(*canvas->gl_context());
    const wxSize size = canvas->GetClientSize();
    GLint viewport[4] = {0, 0, size.x, size.y};
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPickMatrix((a[0] + b[0]) / 2, size.y - (a[1] + b[1]) / 2 - 1, std::max(std::abs(a[0] - b[0]), 6),
                  std::max(std::abs(a[1] - b[1]), 6), viewport);
    glOrtho(-0.5, 0.5, -0.5 * canvas->view_extent()[1], 0.5 * canvas->view_extent()[1], 1, -1);
    glMatrixMode(GL_MODELVIEW);
    const matrix3f& v = canvas->view().view;
    glLoadIdentity();
    const float m[16] = {v(0, 0), 0, 0, 0, 0, v(1, 1), 0, 0, 0, 0, 1, 0, v(0, 2), v(1, 2), 0, 1};
    glMultMatrixf(m);
}

// A plain selection pass over the same shapes: each bar, each point square and each strip under a name.
int plain_pick(GLCanvas* canvas, const pixel2i& a, const pixel2i& b)
{
    static std::vector<GLuint> buffer(1 << 20);
    begin_plain_pick(canvas, buffer, a, b);
    GLuint name = 0;
    glLineWidth(2.5f);
    for (const auto& strip : scene->strips) {
        glPushName(name++);
        glBegin(GL_LINE_STRIP);
        for (const auto& p : strip)
            glVertex2f(p[0], p[1]);
        glEnd();
        glPopName();
    }
    for (const auto& node : scene->nodes) {
        glPushMatrix();
        glTranslatef(node.x, node.y, 0);
        glPushName(name++);
        glRectf(-node.w / 2, -0.5f, node.w / 2, 0.5f);
        glPopName();
        for (const float y : {0.5f, -0.5f}) {
            glPushName(name++);
            glRectf(-0.2f, y - 0.2f, 0.2f, y + 0.2f);
            glPopName();
        }
        glPopMatrix();
    }
    return glRenderMode(GL_RENDER);
}

// The same shapes with the canvas's own sequence of GL calls and nothing of its model walk: the line width
// read back before each edge, each point square drawn about its own origin inside a pushed translation. Ours
// beside it is the cost of the walk alone; it beside the plain pass is the cost of that call sequence.
int plain_pick_with_canvas_calls(GLCanvas* canvas, const pixel2i& a, const pixel2i& b)
{
    static std::vector<GLuint> buffer(1 << 20);
    begin_plain_pick(canvas, buffer, a, b);
    GLuint name = 0;
    for (const auto& strip : scene->strips) {
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        if (width != 2.5f)
            glLineWidth(2.5f);
        glPushName(name++);
        glBegin(GL_LINE_STRIP);
        for (const auto& p : strip)
            glVertex2f(p[0], p[1]);
        glEnd();
        glPopName();
    }
    const auto square = [](float x0, float y0, float x1, float y1) {
        glBegin(GL_QUADS);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
    };
    for (const auto& node : scene->nodes) {
        glPushMatrix();
        glTranslatef(node.x, node.y, 0);
        glPushName(name++);
        square(-node.w / 2, -0.5f, node.w / 2, 0.5f);
        glPopName();
        for (const float y : {0.5f, -0.5f}) {
            glPushMatrix();
            glTranslatef(0, y, 0);
            glPushName(name++);
            square(-0.2f, -0.2f, 0.2f, 0.2f);
            glPopName();
            glPopMatrix();
        }
        glPopMatrix();
    }
    return glRenderMode(GL_RENDER);
}

template <class Ours, class Plain>
void alternate(benchmark::State& state, int repeats, const Ours& ours, const Plain& plain)
{
    using clock = std::chrono::steady_clock;
    double our_seconds = 0, plain_seconds = 0;
    for (auto _ : state)
        for (int i = 0; i < repeats; ++i) {
            auto start = clock::now();
            ours();
            our_seconds += std::chrono::duration<double>(clock::now() - start).count();
            start = clock::now();
            plain();
            plain_seconds += std::chrono::duration<double>(clock::now() - start).count();
        }
    const double n = double(state.iterations()) * repeats;
    state.counters["ours_ms"] = our_seconds / n * 1e3;
    state.counters["plain_ms"] = plain_seconds / n * 1e3;
    state.counters["ours_over_plain"] = our_seconds / plain_seconds;
}

void BM_GraphPaint_Alternating(benchmark::State& state)
{
    GLCanvas* canvas = panel->canvas();
    const int before = canvas_paints;
    alternate(state, 4, [&] { canvas_paint(canvas); }, [&] { plain_paint(canvas); });
    state.counters["canvas_paints"] = double(canvas_paints - before) / double(state.iterations() * 4);
}

void BM_GraphPointPick_Alternating(benchmark::State& state)
{
    GLCanvas* canvas = panel->canvas();
    const pixel2i at = canvas->graph_to_window({{50 * 1.7f, 30 * 1.45f}});
    std::size_t found = 0;
    alternate(state, 8, [&] { found = canvas->pick_items_in_rect(at, at).size(); }, [&] { plain_pick(canvas, at, at); });
    state.counters["picked"] = double(found);
}

void BM_GraphMarquee_Alternating(benchmark::State& state)
{
    GLCanvas* canvas = panel->canvas();
    const wxSize size = canvas->GetClientSize();
    const pixel2i a{{0, 0}}, b{{size.x, size.y}};
    // the first full-window pick grows the canvas's selection buffer (it overflows three times); the
    // runs measured here are those after it, with the buffer kept
    std::size_t found = canvas->pick_items_in_rect(a, b).size();
    int plain_hits = plain_pick(canvas, a, b);
    alternate(state, 6, [&] { found = canvas->pick_items_in_rect(a, b).size(); },
              [&] { plain_hits = plain_pick(canvas, a, b); });
    state.counters["picked"] = double(found);
    state.counters["plain_hits"] = double(plain_hits);
}

// The marquee split: ours beside the same GL calls without the model walk (the walk's own share), and that
// beside the plain pass (what the call sequence costs in the driver's selection pass).
void BM_GraphMarqueeSplit_Alternating(benchmark::State& state)
{
    GLCanvas* canvas = panel->canvas();
    const wxSize size = canvas->GetClientSize();
    const pixel2i a{{0, 0}}, b{{size.x, size.y}};
    std::size_t found = canvas->pick_items_in_rect(a, b).size();
    int same_calls_hits = plain_pick_with_canvas_calls(canvas, a, b), plain_hits = 0;
    using clock = std::chrono::steady_clock;
    double seconds[3] = {0, 0, 0};
    const auto timed = [&](int which, const auto& pick) {
        const auto start = clock::now();
        pick();
        seconds[which] += std::chrono::duration<double>(clock::now() - start).count();
    };
    constexpr int repeats = 6;
    for (auto _ : state)
        for (int i = 0; i < repeats; ++i) {
            timed(0, [&] { found = canvas->pick_items_in_rect(a, b).size(); });
            timed(1, [&] { same_calls_hits = plain_pick_with_canvas_calls(canvas, a, b); });
            timed(2, [&] { plain_hits = plain_pick(canvas, a, b); });
        }
    const double n = double(state.iterations()) * repeats;
    state.counters["ours_ms"] = seconds[0] / n * 1e3;
    state.counters["same_calls_ms"] = seconds[1] / n * 1e3;
    state.counters["plain_ms"] = seconds[2] / n * 1e3;
    state.counters["ours_over_same_calls"] = seconds[0] / seconds[1];
    state.counters["same_calls_over_plain"] = seconds[1] / seconds[2];
    state.counters["picked"] = double(found);
    state.counters["same_calls_hits"] = double(same_calls_hits);
    state.counters["plain_hits"] = double(plain_hits);
}

BENCHMARK(BM_GraphPaint_Alternating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphPointPick_Alternating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphMarquee_Alternating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphMarqueeSplit_Alternating)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const OstrandWidgets::toolkit_session_t toolkit(argc, argv);
    if (!toolkit)
        return 1;
    {
        scene_t made;
        scene = &made;
        dorevezuvi::testing::test_frame_t frame(wxSize(1000, 860), wxColour(20, 20, 20), wxPoint(0, 0));
        panel = new MainPanel(frame.panel, wxNullCursor, made.manager.as_manager(), made.receiver.as_handler(), 0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame.panel->SetSizer(sizer);
        frame.panel->Layout();
        GLCanvas* canvas = panel->canvas();
        canvas->Bind(wxEVT_PAINT, [](wxPaintEvent& event) {
            ++canvas_paints;
            event.Skip();
        });
        if (!frame.show()) {
            std::fprintf(stderr, "the frame did not show\n");
            return 1;
        }
        // the whole graph in view at 5.5 pixels per unit, centred
        const float s = pixels_per_unit / float(canvas->GetClientSize().x);
        const float cx = (columns - 1) * 1.7f / 2, cy = (node_count / columns - 1) * 1.45f / 2;
        canvas->view().view = matrix3f{{s, 0, -s * cx, 0, s, -s * cy, 0, 0, 1}};
        canvas_paint(canvas);
        dorevezuvi::testing::pump_events();
        if (!canvas->font()) {
            std::fprintf(stderr, "the canvas has no font (run in the application folder)\n");
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
        panel = nullptr;
        scene = nullptr;
    }
    return 0;
}
