// The main window's OpenGL panes, graph views and render views, closed floating, docked, hidden and
// maximised, in either order, over the sample project with the short block picked: after every close each
// render view on the screen still draws the block's manipulator, and a drag on its arrow through the X server
// moves the block. Each pane has painted, its lists and textures made, and every other canvas on the screen
// painted after it, the main view last, so that another canvas's context is the current one while it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/uiaction.h>

#include "app/GraphEditor/GLCanvas.h"
#include "app/RenderView/render_view.h"
#include "app/RenderView/testing/render_view_testing.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/graph_view.h"
#include "app/application/gui_testing.h"
#include "app/application/screen_place.h"
#include "app/application/test_folder.h"
#include "app/commands/node_helpers.h"
#include "app/commands/view_helpers.h"
#include "app/main_window/docking_manager.h"
#include "app/main_window/main_frame.h"
#include "app/main_window/window_ids.h"
#include "core/api/node.h"
#include "core/api/renderer.h"
#include "core/api/values.h"
#include "core/scene/scene_interfaces.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;
using testing::pump_events;
using testing::pump_until;

enum class shown_as { floating, docked, hidden, maximised };

const char* name_of(shown_as state)
{
    switch (state) {
    case shown_as::floating: return "floating";
    case shown_as::docked: return "docked";
    case shown_as::hidden: return "hidden";
    case shown_as::maximised: return "maximised";
    }
    return "";
}

// The program's main window as it starts, its panels laid out, over the sample project.
struct gl_panes_test : ::testing::Test {
    gl_panes_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        if (!bound)
            return;
        c->set_main_frame(new MainFrame(c.controller, wxDEFAULT_FRAME_STYLE));
        c->create_default_panels();
        c->main_frame()->Show();
        c->open_project(wxString::FromUTF8(testing::sample_project().string()));
    }
    ~gl_panes_test() override
    {
        for (const auto& node : c->renderers())
            if (auto renderer = iface::query<api::i_renderer_t>(node))
                renderer->pause();
    }
    docking_manager_t& docking() { return c->main_frame()->docking_manager(); }
    RenderView* main_view() { return dynamic_cast<RenderView*>(docking().GetPane("RenderView 0").window); }
    RenderViewPage* page() { return main_view() ? main_view()->current_page() : nullptr; }
    RenderViewGLCanvas* canvas() { return page() ? page()->canvas() : nullptr; }

    iface::iptr<GraphEditor::i_node_t> node_named(const std::string& name)
    {
        for (const auto& node : c->root_graph()->nodes())
            if (get_node_display_name(iface::query<iface::i_unknown_t>(node)) == name)
                return node;
        return nullptr;
    }
    // The block is picked: itself, its material and its transform, whose manipulator the views draw.
    bool block_selected() { return c->selection().count(iface::query<GraphEditor::i_item_t>(block)) == 1; }
    sml::float3 block_translation()
    {
        iface::iptr<api::i_float3_t> scale, rotation, translation;
        sml::float3 value{};
        if (get_transform_srt(iface::query<iface::i_unknown_t>(block), scale, rotation, translation))
            translation->get_value(value);
        return value;
    }

    // Clicks the short block's face towards the camera in the main view, as a user picks it.
    ::testing::AssertionResult pick_block()
    {
        block = node_named("s3");
        auto instance = iface::query<api::i_surface_instance_t>(block);
        if (!instance || !canvas())
            return ::testing::AssertionFailure() << "no short block, or no main view";
        if (!pump_until([&] { return canvas()->frame_size()[0] > 0 && canvas()->frame_size() == page()->image_size(); },
                        std::chrono::seconds(60)))
            return ::testing::AssertionFailure() << "the main view shows no whole frame";
        if (auto laid_out = testing::wait_until_laid_out(canvas()); !laid_out)
            return laid_out;
        const auto box = instance->bounds();
        const wxPoint at = testing::canvas_point(*page(), {{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2}});
        if (!testing::move_mouse_to(canvas(), at))
            return ::testing::AssertionFailure() << "the pointer did not reach the block at " << at.x << ", " << at.y;
        wxUIActionSimulator().MouseClick();
        if (!pump_until([&] { return block_selected(); }))
            return ::testing::AssertionFailure() << "a click on the block at " << at.x << ", " << at.y << " picks nothing of it";
        return ::testing::AssertionSuccess();
    }

    // Whether the window of a floating pane other than `own` stands over a part of the screen, as the X
    // server has it.
    bool floating_over(const wxRect& area, const wxWindow* own)
    {
        const wxAuiPaneInfoArray& panes = docking().GetAllPanes();
        for (std::size_t i = 0; i < panes.GetCount(); ++i)
            if (panes[i].IsFloating() && panes[i].frame && panes[i].frame != own &&
                screen_place(panes[i].frame).frame.Intersects(area))
                return true;
        return false;
    }

    // A view's Z arrow as the screen shows it: of the pixels straight above the manipulator's centre that
    // show its blue, the one nearest half the arrow's length.
    ::testing::AssertionResult find_z_arrow(RenderViewPage& view, const std::string& name, const std::string& after, wxPoint& at)
    {
        RenderViewGLCanvas* canvas = view.canvas();
        if (auto laid_out = testing::wait_until_laid_out(canvas); !laid_out)
            return laid_out;
        const wxPoint centre = testing::canvas_point(view, block_translation());
        const wxRect arrow_reach(canvas->ClientToScreen(centre - wxPoint(5, 100)), wxSize(11, 100));
        if (!pump_until([&] { return !floating_over(arrow_reach, wxGetTopLevelParent(canvas)); }))
            return ::testing::AssertionFailure() << "after " << after << " a floating pane covers the manipulator";
        canvas->Refresh();
        const wxImage shown = testing::grab_window(canvas);
        int blue = 0, best = -1;
        for (int up = 12; up <= 100; ++up)
            for (int across = -4; across <= 4; ++across) {
                const wxPoint p = centre + wxPoint(across, -up);
                const wxColour colour = testing::pixel_at(shown, p);
                if (!colour.IsOk() || colour.Blue() < 120 || colour.Blue() < colour.Red() + 60 ||
                    colour.Blue() < colour.Green() + 60)
                    continue;
                ++blue;
                if (best < 0 || std::abs(up - 50) < std::abs(best - 50)) {
                    best = up;
                    at = p;
                }
            }
        if (blue >= 20)
            return ::testing::AssertionSuccess();
        std::string file_name = "gl_panes " + name + " after " + after;
        std::replace(file_name.begin(), file_name.end(), ' ', '_');
        std::filesystem::create_directories(testing::failure_folder());
        const std::string file = testing::failure_folder() + "/" + file_name + ".png";
        shown.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
        return ::testing::AssertionFailure() << "after " << after << " " << name << " shows no manipulator: " << blue
                                             << " pixels of its Z arrow's blue above its centre at " << centre.x << ", "
                                             << centre.y << " (" << file << ")";
    }

    // The view draws the block's manipulator, a press on its Z arrow grabs it and a drag of the arrow moves
    // the block up; undo puts the block back.
    ::testing::AssertionResult manipulator_works(RenderViewPage& view, const std::string& name, const std::string& after)
    {
        RenderViewGLCanvas* canvas = view.canvas();
        wxPoint arrow;
        if (auto found = find_z_arrow(view, name, after, arrow); !found)
            return found;
        int handle = -1;
        if (!canvas->hit_manipulator(arrow, handle) || handle != 2)
            return ::testing::AssertionFailure() << "after " << after << " a press on the Z arrow at " << arrow.x << ", "
                                                 << arrow.y << " grabs " << handle << ", not the arrow";
        const sml::float3 before = block_translation();
        const std::size_t steps = c->command_manager().undo_stack().size();
        if (!testing::move_mouse_to(canvas, arrow))
            return ::testing::AssertionFailure() << "the pointer did not reach the arrow";
        {
            testing::left_button_t press;
            pump_events();
            for (int step = 1; step <= 6; ++step)
                if (!testing::move_mouse_to(canvas, arrow - wxPoint(0, 5 * step)))
                    return ::testing::AssertionFailure() << "the pointer did not follow the drag";
            press.release();
        }
        // the drag is one undo step once the button is up
        if (!pump_until([&] { return c->command_manager().undo_stack().size() == steps + 1; }) ||
            block_translation()[2] <= before[2] + 1)
            return ::testing::AssertionFailure() << "after " << after << " a drag up on the Z arrow leaves the block at height "
                                                 << block_translation()[2] << " (" << before[2] << " before)";
        if (!block_selected())
            return ::testing::AssertionFailure() << "after " << after << " the drag took the block's selection away";
        c->undo();
        if (block_translation() != before)
            return ::testing::AssertionFailure() << "after " << after << " undo does not put the block back";
        return ::testing::AssertionSuccess();
    }

    // Opens a pane through the Window menu (it floats) and puts its window at a place of the main window
    // off the main view's manipulator.
    wxWindow* open(int command, const wxRect& place)
    {
        std::set<wxWindow*> before;
        const wxAuiPaneInfoArray& panes = docking().GetAllPanes();
        for (std::size_t i = 0; i < panes.GetCount(); ++i)
            before.insert(panes[i].window);
        wxCommandEvent item(wxEVT_MENU, command);
        c->main_frame()->GetEventHandler()->ProcessEvent(item);
        for (std::size_t i = 0; i < panes.GetCount(); ++i)
            if (!before.count(panes[i].window)) {
                if (panes[i].frame)
                    panes[i].frame->SetSize(wxRect(c->main_frame()->ClientToScreen(place.GetPosition()), place.GetSize()));
                return panes[i].window;
            }
        return nullptr;
    }
    // The GL canvas of a graph view or render view pane, and whether it has painted its objects.
    static wxGLCanvas* gl_canvas_of(wxWindow* pane)
    {
        if (auto* graph = dynamic_cast<GraphView*>(pane))
            return graph->canvas();
        auto* view = dynamic_cast<RenderView*>(pane);
        return view && view->current_page() ? view->current_page()->canvas() : nullptr;
    }
    static bool painted(wxWindow* pane)
    {
        if (auto* graph = dynamic_cast<GraphView*>(pane))
            return graph->canvas()->font() != nullptr;
        auto* view = dynamic_cast<RenderView*>(pane);
        return view && view->current_page() && view->current_page()->canvas()->frame_size()[0] > 0;
    }
    void press_caption_button(wxWindow* pane, int button)
    {
        wxAuiManagerEvent press(wxEVT_AUI_PANE_BUTTON);
        press.SetManager(&docking());
        press.SetPane(&docking().GetPane(pane));
        press.SetButton(button);
        docking().ProcessEvent(press);
    }
    // Docks, hides or maximises the floating pane, and waits until it has painted as it now is.
    ::testing::AssertionResult show_as(wxWindow* pane, shown_as state)
    {
        if (state != shown_as::floating) {
            docking().GetPane(pane).Dock();
            docking().Update();
        }
        if (state == shown_as::maximised)
            press_caption_button(pane, wxAUI_BUTTON_MAXIMIZE_RESTORE);
        if (auto laid_out = testing::wait_until_laid_out(gl_canvas_of(pane)); !laid_out)
            return laid_out;
        gl_canvas_of(pane)->Refresh();
        if (!pump_until([&] { return painted(pane); }, std::chrono::seconds(30)))
            return ::testing::AssertionFailure() << "the pane did not paint";
        if (state == shown_as::hidden) {
            docking().GetPane(pane).Hide();
            docking().Update();
            pump_events();
        }
        return ::testing::AssertionSuccess();
    }
    // Closes the pane as a user does, every other canvas on the screen painted just before, the main view's
    // last: a floating pane as its window's close box closes it, a docked or maximised one with the close
    // button of its caption; a hidden one shows neither and goes as the program closes it.
    void close(wxWindow* pane, shown_as state)
    {
        std::vector<wxGLCanvas*> others;
        const wxAuiPaneInfoArray& panes = docking().GetAllPanes();
        for (std::size_t i = 0; i < panes.GetCount(); ++i)
            if (wxGLCanvas* other = panes[i].window != pane ? gl_canvas_of(panes[i].window) : nullptr;
                other && other != canvas())
                others.push_back(other);
        others.push_back(canvas());
        for (wxGLCanvas* other : others) {
            other->Refresh(false);
            other->Update();
        }
        wxAuiPaneInfo& info = docking().GetPane(pane);
        switch (state) {
        case shown_as::floating: info.frame->Close(); break;
        case shown_as::docked:
        case shown_as::maximised: press_caption_button(pane, wxAUI_BUTTON_CLOSE); break;
        case shown_as::hidden:
            docking().ClosePane(info);
            docking().Update();
            break;
        }
        pump_events();
    }

    testing::controller_holder_t c;
    testing::message_recorder_t messages{message_ok};
    bool bound = false;
    iface::iptr<GraphEditor::i_node_t> block;
};

TEST_F(gl_panes_test, ClosingAGlPaneLeavesTheManipulatorOfEveryRenderView)
{
    ASSERT_TRUE(bound);
    ASSERT_TRUE(pick_block());
    ASSERT_TRUE(manipulator_works(*page(), "the main view", "the pick"));
    for (const shown_as state : {shown_as::floating, shown_as::docked, shown_as::hidden, shown_as::maximised})
        for (const bool graph_view_first : {true, false}) {
            const std::string order = graph_view_first ? "the graph view first" : "the render view first";
            SCOPED_TRACE(std::string(name_of(state)) + ", " + order);
            // the render view large enough for the whole picture, over the left column; the graph view at the
            // top right
            const wxSize client = c->main_frame()->GetClientSize();
            wxWindow* graph_view = open(window_ids::new_graph_view, wxRect(client.x - 400, 60, 380, 300));
            auto* render_view = dynamic_cast<RenderView*>(open(window_ids::new_render_view, wxRect(10, 60, 600, 700)));
            ASSERT_TRUE(graph_view && render_view && render_view->current_page());
            const std::pair<wxWindow*, const char*> panes[2] = {
                {graph_view_first ? graph_view : render_view, graph_view_first ? "the graph view" : "the render view"},
                {graph_view_first ? render_view : graph_view, graph_view_first ? "the render view" : "the graph view"}};
            for (const auto& [pane, what] : panes) {
                ASSERT_TRUE(show_as(pane, state)) << what;
                close(pane, state);
                ASSERT_FALSE(docking().GetPane(pane).IsOk()) << what << " stays open";
                const std::string after = std::string("closing ") + what + " " + name_of(state);
                EXPECT_TRUE(manipulator_works(*page(), "the main view", after));
                // the new render view, while it is open and on the screen
                if (pane == graph_view && docking().GetPane(render_view).IsOk() &&
                    render_view->current_page()->canvas()->IsShownOnScreen())
                    EXPECT_TRUE(manipulator_works(*render_view->current_page(), "the new render view", after));
            }
        }
}

} // namespace
} // namespace dorevezuvi
