// The graph canvas under the toolkit: what its paint leaves in the frame buffer, OpenGL picking, the font
// made at the first paint, and real mouse and key input turned into the controller's requests.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "app/GraphEditor/MainPanel.h"
#include "app/GraphEditor/canvas_testing.h"
#include "app/GraphEditor/glfont.h"
#include "app/GraphEditor/icon_list.h"
#include "app/GraphEditor/model_testing.h"
#include "app/GraphEditor/view_math.h"
#include "app/application/gui_testing.h"

namespace GraphEditor {
namespace {

using namespace testing;
using namespace dorevezuvi::testing;
using names_t = std::vector<std::string>;

// A graph panel filling an 800 x 600 frame, over a root graph the test fills.
struct panel_fixture {
    fake_manager_t manager;
    recording_receiver_t receiver;
    iface::iptr<i_graph_t> root = make_graph();
    test_frame_t frame{wxSize(800, 600)};
    MainPanel* panel = nullptr;
    GLCanvas* canvas = nullptr;

    panel_fixture()
    {
        manager->root = root;
        receiver->manager = &manager.imp();
    }

    bool show()
    {
        panel = new MainPanel(frame.panel, wxNullCursor, manager.as_manager(), receiver.as_handler(), 0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame.panel->SetSizer(sizer);
        frame.panel->Layout();
        canvas = panel->canvas();
        return frame.show();
    }

    iface::iptr<i_node_t> add_node(const vector2f& at, int top_points = 0, const iface::iptr<i_graph_t>& graph = nullptr)
    {
        const auto owner = graph ? graph : root;
        auto node = make_node(to_item(owner));
        iface::query<i_shape_t>(node)->set_position(at);
        for (int i = 0; i < top_points; ++i)
            node->add_top_connection_point(make_point(node, i));
        owner->add_node(node);
        return node;
    }

    // The colour the canvas last painted at a window pixel, read back from OpenGL. Mesa keeps the back
    // buffer whole after the swap, so it holds the last paint.
    wxColour painted_at(const pixel2i& at)
    {
        canvas->SetCurrent(*canvas->gl_context());
        glReadBuffer(GL_BACK);
        unsigned char rgb[3] = {0, 0, 0};
        glReadPixels(at[0], canvas->GetClientSize().y - 1 - at[1], 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return wxColour(rgb[0], rgb[1], rgb[2]);
    }

    // Paints and waits until the pixel shows the expected grey.
    ::testing::AssertionResult paints(const pixel2i& at, int grey)
    {
        canvas->Refresh();
        wxColour c;
        const bool shown = pump_until([&] {
            c = painted_at(at);
            return std::abs(c.Red() - grey) <= 1 && std::abs(c.Green() - grey) <= 1 && std::abs(c.Blue() - grey) <= 1;
        });
        if (shown)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << at[0] << ", " << at[1] << ") is " << c.Red() << ","
                                             << c.Green() << "," << c.Blue() << ", not grey " << grey;
    }

    pixel2i window_of(float x, float y) { return canvas->graph_to_window(vector2f{{x, y}}); }
    wxPoint client_point(float x, float y)
    {
        const pixel2i p = window_of(x, y);
        return wxPoint(p[0], p[1]);
    }
};

TEST(GLCanvas, AttributesAskForSamplesOnlyWhenCounted)
{
    EXPECT_EQ(GLCanvas::attributes(0), (std::vector<int>{WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0}));
    EXPECT_EQ(GLCanvas::attributes(4),
              (std::vector<int>{WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_SAMPLE_BUFFERS, 1, WX_GL_SAMPLES, 4, 0}));
}

TEST(GLCanvas, PaintShowsBackgroundBodyAndSelection)
{
    panel_fixture f;
    auto plain = f.add_node({{0, 0}}, 5);
    auto chosen = f.add_node({{0, -3}}, 5);
    f.manager.selected.insert(to_item(chosen));
    ASSERT_TRUE(f.show());
    f.canvas->fit_content();
    // the body lies between the end caps (the outer unit of each side) and below the points
    ASSERT_TRUE(f.paints(f.window_of(1.2f, -0.2f), 70));
    EXPECT_TRUE(f.paints(f.window_of(1.2f, -3.2f), 120));
    EXPECT_TRUE(f.paints(f.window_of(0, -1.5f), 20));
    // the first point of the top row is drawn at half brightness over the node's top edge
    EXPECT_TRUE(f.paints(f.window_of(-2, 0.5f), 128));
}

TEST(GLCanvas, PickingFindsNodesAndAFullWindowMarqueeSurvivesAFullBuffer)
{
    panel_fixture f;
    // 9000 hits of four words each do not fit the first 32000-word buffer
    for (int row = 0; row < 90; ++row)
        for (int column = 0; column < 100; ++column)
            f.add_node({{column * 1.5f, row * 2.0f}});
    ASSERT_TRUE(f.show());
    f.canvas->fit_content();
    const wxSize size = f.canvas->GetClientSize();
    const auto all = f.canvas->pick_items_in_rect(pixel2i{{0, 0}}, pixel2i{{size.x, size.y}});
    EXPECT_EQ(all.size(), 9000u);

    // a point pick, close enough that one node fills the pick square
    auto target = *std::next(f.root->nodes().begin(), 4321);
    const vector2f at = iface::query<i_shape_t>(target)->position();
    f.canvas->fit_bounds(grow_box(iface::query<i_shape_t>(target)->bounds(), 5));
    const auto picked = f.canvas->pick_item(f.window_of(at[0], at[1]), {i_node_t::iid});
    EXPECT_EQ(picked, iface::query<i_pickable_t>(target));
    EXPECT_FALSE(f.canvas->pick_item(f.window_of(at[0] + 0.75f, at[1]), {i_node_t::iid}));
}

TEST(GLCanvas, TheFontIsMadeAtTheFirstPaintAndNamesAreLiteral)
{
    panel_fixture f;
    auto node = f.add_node({{0, 0}});
    set_name(node, "%s%s%n 100%d");
    ASSERT_TRUE(f.show());
    f.canvas->fit_content();
    ASSERT_TRUE(f.paints(f.window_of(0, 3), 20));
    auto font = f.canvas->font();
    ASSERT_TRUE(font);
    const auto& advances = font->advances();
    EXPECT_EQ(font->text_width("%s", "%d"), static_cast<float>(advances['%'] + advances['d']));
    EXPECT_EQ(font->text_width("%s", "\xC3"), static_cast<float>(advances['~']));
    EXPECT_EQ(font->text_width("%s", ""), 0.0f);
    // the space has no picture and still advances
    EXPECT_GT(advances[' '], 0u);
    // labels longer than the buffer are cut at 255 bytes
    EXPECT_EQ(font->text_width("%s", std::string(10000, 'x').c_str()), 255.0f * advances['x']);
}

TEST(GLCanvas, AFontThatCannotBeMadeLeavesTheGraphDrawnWithoutLabels)
{
    panel_fixture f;
    auto node = f.add_node({{0, 0}}, 5);
    set_name(node, "unlabelled");
    const auto home = std::filesystem::current_path();
    const auto empty = std::filesystem::temp_directory_path() / ("graph_canvas_" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    std::filesystem::current_path(empty);
    const bool shown = f.show();
    f.canvas->fit_content();
    // without its pictures the body is drawn untextured, in its colour
    const bool painted = shown && f.paints(f.window_of(1.2f, -0.2f), 70);
    std::filesystem::current_path(home);
    std::filesystem::remove_all(empty);
    ASSERT_TRUE(painted);
    EXPECT_FALSE(f.canvas->font());
    EXPECT_TRUE(f.paints(f.window_of(1.2f, -0.2f), 70)); // later paints go on without trying again
}

TEST(GLCanvas, MouseGesturesBecomeRequests)
{
    panel_fixture f;
    auto node = f.add_node({{0, 0}});
    f.add_node({{4, 0}});
    ASSERT_TRUE(f.show());
    f.canvas->fit_content();
    f.canvas->Refresh();
    pump_events();
    wxUIActionSimulator mouse;

    // a press on a node, a drag and the release: one action with its moves
    ASSERT_TRUE(move_mouse_to(f.canvas, f.client_point(0, 0)));
    mouse.MouseDown();
    ASSERT_TRUE(move_mouse_to(f.canvas, f.client_point(1, 0)));
    ASSERT_TRUE(move_mouse_to(f.canvas, f.client_point(2, 1)));
    mouse.MouseUp();
    ASSERT_TRUE(pump_until([&] { return !f.receiver->names.empty() && f.receiver->names.back() == "end"; }));
    names_t names = f.receiver->names;
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names_t(names.begin(), names.begin() + 2), (names_t{"begin", "select"}));
    EXPECT_EQ(names[2], "move");
    EXPECT_EQ(f.manager.selected, item_set{to_item(node)});

    // a right drag of 3 pixels pans and opens no menu
    f.receiver->clear();
    const wxPoint empty = f.client_point(2, -1.5f);
    ASSERT_TRUE(move_mouse_to(f.canvas, empty));
    const matrix3f before = f.canvas->view().view;
    mouse.MouseDown(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(move_mouse_to(f.canvas, empty + wxPoint(3, 0)));
    ASSERT_TRUE(move_mouse_to(f.canvas, empty + wxPoint(40, 0)));
    mouse.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(pump_until([&] { return dynamic_cast<idle_t*>(f.canvas->view().state.get()) != nullptr; }));
    EXPECT_NEAR(f.canvas->view().view(0, 2) - before(0, 2), 37.0f / f.canvas->GetClientSize().x, 1e-4f);
    EXPECT_EQ(f.manager->menus_filled, 0);
    EXPECT_TRUE(f.receiver->names.empty());

    // a right click with 2 pixels of movement opens the menu, closed here by Escape
    f.manager->on_fill_menu = [] { wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); }); };
    mouse.MouseDown(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(move_mouse_to(f.canvas, empty + wxPoint(42, 0)));
    mouse.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(pump_until([&] { return f.receiver->names.size() == 2; }));
    EXPECT_EQ(f.receiver->names, (names_t{"begin", "end"}));
    EXPECT_EQ(f.manager->menus_filled, 1);

    // a wheel notch forward zooms by 1.15 about the pointer
    const float scale = f.canvas->view().view(0, 0);
    ASSERT_EQ(std::system("xdotool click 4"), 0);
    ASSERT_TRUE(pump_until([&] { return f.canvas->view().view(0, 0) != scale; }));
    EXPECT_NEAR(f.canvas->view().view(0, 0), scale * 1.15f, 1e-5f);
}

TEST(GLCanvas, DoubleClickEntersAGraphAndEscapeLeavesItOnce)
{
    panel_fixture f;
    auto outer = make_graph(to_item(f.root));
    f.root->add_node(iface::query<i_node_t>(outer));
    auto inner = make_graph(to_item(outer));
    iface::query<i_shape_t>(inner)->set_position({{5, 5}});
    outer->add_node(iface::query<i_node_t>(inner));
    f.add_node({{0, 0}}, 0, inner);
    ASSERT_TRUE(f.show());
    f.canvas->fit_content();
    f.canvas->Refresh();
    pump_events();

    ASSERT_TRUE(move_mouse_to(f.canvas, f.client_point(0, 0)));
    wxUIActionSimulator().MouseDblClick();
    ASSERT_TRUE(pump_until([&] { return f.canvas->graph() == outer; }));
    f.canvas->graph() = inner;
    f.canvas->SetFocus();
    pump_events();
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(pump_until([&] { return f.canvas->graph() != inner; }));
    pump_until([] { return false; }, std::chrono::milliseconds(100)); // a second leave would come by now
    EXPECT_EQ(f.canvas->graph(), outer);
}

TEST(GLCanvas, TheDeleteKeyAsksForTheSelection)
{
    panel_fixture f;
    auto node = f.add_node({{0, 0}});
    f.manager.selected.insert(to_item(node));
    ASSERT_TRUE(f.show());
    f.canvas->SetFocus();
    pump_events();
    wxUIActionSimulator().Char(WXK_DELETE);
    ASSERT_TRUE(pump_until([&] { return f.receiver->names.size() == 3; }));
    EXPECT_EQ(f.receiver->names, (names_t{"begin", "delete", "end"}));
    EXPECT_EQ(f.receiver->last<i_delete_event_t>()->items(), item_set{to_item(node)});
}

TEST(GLCanvas, PointsArePickedOnlyAboveFivePixelsPerUnit)
{
    panel_fixture f;
    auto node = f.add_node({{0, 0}}, 2);
    ASSERT_TRUE(f.show());
    const auto point = node->top_connection_points().at(1);
    const float width = f.canvas->GetClientSize().x;
    for (const auto& [pixels_per_unit, picked] : {std::pair{5.0f, false}, std::pair{5.5f, true}, std::pair{40.0f, true}}) {
        f.canvas->view().view = scaling(pixels_per_unit / width);
        auto traversal = iface::query<i_traversal_context_t>(f.canvas->view().make_pick_context());
        const vector2f at = node->connection_point_position(traversal, point);
        // the point is picked over its drawn place on the node's edge
        const auto found = f.canvas->pick_item(f.window_of(at[0], at[1] - 0.145f), {i_connection_point_t::iid});
        EXPECT_EQ(found == iface::query<i_pickable_t>(point), picked) << pixels_per_unit;
    }
}

TEST(GLCanvas, APressOnADrawnPointStartsAnEdgeAndHoverNamesThePoint)
{
    panel_fixture f;
    auto node = f.add_node({{0, 0}}, 2);
    ASSERT_TRUE(f.show());
    const auto point = node->top_connection_points().at(1);
    f.canvas->view().view = scaling(40.0f / f.canvas->GetClientSize().x);
    f.canvas->Refresh();
    pump_events();
    auto traversal = iface::query<i_traversal_context_t>(f.canvas->view().make_pick_context());
    const vector2f at = node->connection_point_position(traversal, point);
    const wxPoint on_point = f.client_point(at[0], at[1] - 0.145f);
    // the node's body is under the pointer too, and is picked first
    const auto picked = f.canvas->pick_items_in_rect(pixel2i{{on_point.x, on_point.y}}, pixel2i{{on_point.x, on_point.y}});
    const auto body = std::find(picked.begin(), picked.end(), iface::query<i_pickable_t>(node));
    EXPECT_LT(body, std::find(picked.begin(), picked.end(), iface::query<i_pickable_t>(point)));

    ASSERT_TRUE(move_mouse_to(f.canvas, on_point));
    ASSERT_TRUE(pump_until([&] { return f.canvas->view().state->highlighted.count(to_item(point)) == 1; }));
    EXPECT_TRUE(f.canvas->view().state->captioned.empty());

    wxUIActionSimulator mouse;
    mouse.MouseDown();
    ASSERT_TRUE(pump_until([&] { return dynamic_cast<adding_edge_t*>(f.canvas->view().state.get()) != nullptr; }));
    EXPECT_EQ(dynamic_cast<adding_edge_t*>(f.canvas->view().state.get())->start_point, point);
    ASSERT_TRUE(move_mouse_to(f.canvas, f.client_point(at[0], at[1] + 3))); // released over nothing
    mouse.MouseUp();
    ASSERT_TRUE(pump_until([&] { return !f.receiver->names.empty() && f.receiver->names.back() == "end"; }));
    EXPECT_EQ(f.receiver->names, (names_t{"begin", "end"})); // no selection, no move of the node
    EXPECT_EQ(iface::query<i_shape_t>(node)->position(), (vector2f{{0, 0}}));
}

// A canvas that goes frees its font's lists and textures in its own context or not at all: the lists and
// textures of another canvas, whose context was current last and which holds the same names, all stay,
// also when the going canvas was hidden first, as a closing pane is.
TEST(GLCanvas, AGoingCanvasLeavesTheObjectsOfTheContextCurrentLast)
{
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden before it goes" : "shown when it goes");
        panel_fixture f;
        set_name(f.add_node({{0, 0}}), "labelled");
        ASSERT_TRUE(f.show());
        f.canvas->fit_content();
        f.canvas->Refresh();
        ASSERT_TRUE(pump_until([&] { return f.canvas->font() != nullptr; })) << "the canvas made no font";

        // more lists and textures than the font's 128 of each, in a context of their own
        test_frame_t other_frame(wxSize(200, 200), wxColour(20, 20, 20), wxPoint(900, 50));
        auto* other = new wxGLCanvas(other_frame.panel, wxID_ANY, GLCanvas::attributes(0).data(), wxPoint(0, 0),
                                     wxSize(200, 200));
        ASSERT_TRUE(other_frame.show());
        ASSERT_TRUE(pump_until([&] { return other->IsShownOnScreen(); }));
        wxGLContext other_context(other);
        ASSERT_TRUE(other->SetCurrent(other_context));
        const GLuint lists = glGenLists(140);
        ASSERT_NE(lists, 0u);
        for (GLuint i = 0; i < 140; ++i) {
            glNewList(lists + i, GL_COMPILE);
            glEndList();
        }
        std::vector<GLuint> textures(140);
        glGenTextures(GLsizei(textures.size()), textures.data());
        for (const GLuint texture : textures)
            glBindTexture(GL_TEXTURE_2D, texture);

        if (hidden) {
            f.panel->Hide();
            pump_events();
            ASSERT_FALSE(f.canvas->IsShownOnScreen());
        }
        delete f.panel;
        f.panel = nullptr;
        f.canvas = nullptr;
        pump_events();

        ASSERT_TRUE(other->SetCurrent(other_context));
        int lists_left = 0, textures_left = 0;
        for (GLuint i = 0; i < 140; ++i)
            lists_left += glIsList(lists + i) ? 1 : 0;
        for (const GLuint texture : textures)
            textures_left += glIsTexture(texture) ? 1 : 0;
        EXPECT_EQ(lists_left, 140) << "of the other context's display lists are left";
        EXPECT_EQ(textures_left, 140) << "of the other context's textures are left";
    }
}

// How many of the names are display lists in the current context.
int lists_among(GLuint first, GLuint count)
{
    int found = 0;
    for (GLuint name = first; name < first + count; ++name)
        found += glIsList(name) ? 1 : 0;
    return found;
}

// A canvas that goes frees its font's lists in its own context, also when it was hidden first: seen from
// a context that shares the canvas's names and so outlives them, none of the font's lists is left.
TEST(GLCanvas, AGoingCanvasFreesItsFontInItsOwnContext)
{
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden before it goes" : "shown when it goes");
        panel_fixture f;
        set_name(f.add_node({{0, 0}}), "labelled");
        ASSERT_TRUE(f.show());
        f.canvas->fit_content();
        f.canvas->Refresh();
        ASSERT_TRUE(pump_until([&] { return f.canvas->font() != nullptr; })) << "the canvas made no font";

        test_frame_t other_frame(wxSize(200, 200), wxColour(20, 20, 20), wxPoint(900, 50));
        auto* other = new wxGLCanvas(other_frame.panel, wxID_ANY, GLCanvas::attributes(0).data(), wxPoint(0, 0),
                                     wxSize(200, 200));
        ASSERT_TRUE(other_frame.show());
        ASSERT_TRUE(pump_until([&] { return other->IsShownOnScreen(); }));
        wxGLContext sharing(other, f.canvas->gl_context());
        ASSERT_TRUE(other->SetCurrent(sharing));
        // the font's 128 lists are the canvas's only ones
        ASSERT_EQ(lists_among(1, 512), 128) << "lists of the canvas seen from the context that shares them";

        if (hidden) {
            f.panel->Hide();
            pump_events();
            ASSERT_FALSE(f.canvas->IsShownOnScreen());
        }
        // the sharing context is current when the canvas goes, as another canvas's may be
        delete f.panel;
        f.panel = nullptr;
        f.canvas = nullptr;
        pump_events();

        ASSERT_TRUE(other->SetCurrent(sharing));
        EXPECT_EQ(lists_among(1, 512), 0) << "of the going canvas's font lists were not freed in its own context";
    }
}

// A font frees its lists and textures in the context it was made in and in no other: the names it holds
// are the other context's too.
TEST(GLCanvas, AFontFreesItsObjectsInItsOwnContextOnly)
{
    test_frame_t frame(wxSize(420, 200));
    auto* own = new wxGLCanvas(frame.panel, wxID_ANY, GLCanvas::attributes(0).data(), wxPoint(0, 0), wxSize(200, 200));
    auto* other = new wxGLCanvas(frame.panel, wxID_ANY, GLCanvas::attributes(0).data(), wxPoint(220, 0), wxSize(200, 200));
    ASSERT_TRUE(frame.show());
    ASSERT_TRUE(pump_until([&] { return own->IsShownOnScreen() && other->IsShownOnScreen(); }));
    wxGLContext own_context(own), other_context(other);
    ASSERT_TRUE(own->SetCurrent(own_context));
    auto font = std::make_unique<glfont::font_t>("fonts/GraphEditor.ttf", 30);
    ASSERT_EQ(lists_among(1, 512), 128);

    ASSERT_TRUE(other->SetCurrent(other_context));
    const GLuint lists = glGenLists(140);
    ASSERT_NE(lists, 0u);
    for (GLuint i = 0; i < 140; ++i) {
        glNewList(lists + i, GL_COMPILE);
        glEndList();
    }
    std::vector<GLuint> textures(140);
    glGenTextures(GLsizei(textures.size()), textures.data());
    for (const GLuint texture : textures)
        glBindTexture(GL_TEXTURE_2D, texture);
    font.reset();
    int textures_left = 0;
    for (const GLuint texture : textures)
        textures_left += glIsTexture(texture) ? 1 : 0;
    EXPECT_EQ(lists_among(lists, 140), 140) << "of the other context's lists are left after the font went in it";
    EXPECT_EQ(textures_left, 140) << "of the other context's textures are left after the font went in it";

    // in its own context it frees them
    ASSERT_TRUE(own->SetCurrent(own_context));
    font = std::make_unique<glfont::font_t>("fonts/GraphEditor.ttf", 30);
    ASSERT_GE(lists_among(1, 512), 128);
    const int before = lists_among(1, 512);
    font.reset();
    EXPECT_EQ(before - lists_among(1, 512), 128) << "lists freed by the font in its own context";
}

TEST(icon_list, PicturesAreFilledOutlinedAndKeyed)
{
    auto list = icon_list_make(16, 16);
    const wxColour fill(240, 240, 240), outline(200, 200, 200);
    icon_list_add_image(list, 3, "icons/GraphEditorConnectionPoint.png", fill, outline);
    icon_list_add_image(list, 5, "icons/no such picture.png", fill, outline);
    icon_list_add_image(list, 3, "icons/GraphEditorNode.png", fill, outline);
    EXPECT_EQ(list.image_list->GetImageCount(), 3);
    EXPECT_EQ(list.bitmaps.size(), 3u);
    EXPECT_EQ(list.index_by_key.at(3), 2); // the later picture under a key wins; the earlier one stays
    EXPECT_EQ(list.index_by_key.at(5), 1);

    const wxImage point = list.bitmaps[0]->ConvertToImage();
    ASSERT_TRUE(point.HasAlpha());
    EXPECT_EQ(pixel_at(point, {8, 8}), fill);              // inside the shape: the fill alone
    EXPECT_EQ(point.GetAlpha(0, 0), 0);                     // the transparent surround stays
    EXPECT_LT(pixel_at(point, {8, 1}).Red(), fill.Red());   // the shape's edge shades towards the outline
    EXPECT_GE(pixel_at(point, {8, 1}).Red(), outline.Red());
    const wxImage missing = list.bitmaps[1]->ConvertToImage();
    EXPECT_EQ(missing.GetWidth(), 16);
    EXPECT_TRUE(missing.HasAlpha() && missing.GetAlpha(8, 8) == 0);
    // a fully opaque picture has no transparent neighbours: filled, not outlined, up to its edges
    const wxImage body = list.bitmaps[2]->ConvertToImage();
    EXPECT_EQ(pixel_at(body, {0, 0}), fill);
    EXPECT_EQ(pixel_at(body, {15, 8}), fill);
}

TEST(MainPanel, ToolsZoomAndLockViewToggles)
{
    panel_fixture f;
    f.add_node({{0, 0}});
    ASSERT_TRUE(f.show());
    auto* tools = f.panel->tool_bar();
    EXPECT_EQ(tools->GetToolCount(), 5u);
    for (const auto& [id, label] : {std::pair{10000, "Lock View"}, std::pair{10001, "Zoom In"},
                                   std::pair{10002, "Zoom Out"}, std::pair{10003, "Zoom Extents"}})
        EXPECT_EQ(tools->FindTool(id)->GetLabel(), label);

    const float scale = f.canvas->view().view(0, 0);
    wxCommandEvent zoom(wxEVT_MENU, 10001);
    f.panel->GetEventHandler()->ProcessEvent(zoom);
    EXPECT_NEAR(f.canvas->view().view(0, 0), scale * 1.2f, 1e-6f);
    wxCommandEvent extents(wxEVT_MENU, 10003);
    f.panel->GetEventHandler()->ProcessEvent(extents);
    EXPECT_NEAR(f.canvas->view().view(0, 0), 0.8f * f.canvas->view_extent()[1] / 1.3f, 1e-6f);

    EXPECT_FALSE(f.panel->view_locked());
    tools->ToggleTool(10000, true);
    EXPECT_TRUE(f.panel->view_locked());
}

} // namespace
} // namespace GraphEditor
