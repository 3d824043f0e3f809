// The attribute editor panel over a controller bound to the AVX build: its tools reach the page, and a
// floating panel's tool bar is the window's title bar (run under a window manager).
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "app/LibraryPanel/title_bar_testing.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/panels.h"
#include "app/attribute_editor/attribute_editor2.h"
#include "app/main_window/window_ids.h"

namespace dorevezuvi {
namespace {

using namespace testing;
namespace ids = window_ids;

struct editor_test : ::testing::Test {
    void make(bool floating)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "attribute editor", wxPoint(200, 200), wxSize(600, 400));
        editor = new AttributeEditor2(frame, c.controller, c.controller, floating);
        frame->Show();
        ASSERT_TRUE(pump_until([&] { return editor->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        pump_events();
    }
    void click_tool(int id)
    {
        wxAuiToolBar* bar = editor->tool_bar();
        if (wxAuiToolBarItem* item = bar->FindTool(id); item && item->GetKind() == wxITEM_CHECK)
            bar->ToggleTool(id, !bar->GetToolToggled(id));
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    }

    controller_holder_t c;
    wxFrame* frame = nullptr;
    AttributeEditor2* editor = nullptr;
};

TEST_F(editor_test, ToolsReachThePageAndTheControllerKnowsBothPanels)
{
    make(false);
    EXPECT_TRUE(c->panels().count(editor));
    EXPECT_TRUE(c->panels().count(editor->page()));
    EXPECT_TRUE(editor->tool_bar()->GetToolToggled(ids::auto_expand));
    EXPECT_FALSE(editor->tool_bar()->GetToolToggled(ids::attribute_lock_view));
    EXPECT_FALSE(editor->page()->is_locked());
    click_tool(ids::attribute_lock_view);
    EXPECT_TRUE(editor->page()->is_locked());
    click_tool(ids::auto_expand);
    EXPECT_FALSE(editor->page()->auto_expand());
    EXPECT_EQ(editor->splitter()->GetSashPosition(), 180);
    // a docked panel has no title-bar tools, and pressing on its bar drags nothing
    EXPECT_EQ(editor->tool_bar()->FindTool(editor->close_id()), nullptr);
    ASSERT_TRUE(move_mouse_to(editor->tool_bar(), empty_title_space(editor->tool_bar())));
    wxUIActionSimulator mouse;
    mouse.MouseDown();
    pump_events();
    EXPECT_FALSE(editor->dragging());
    mouse.MouseUp();
    pump_events();
    AttributeEditorPanel* page = editor->page();
    frame->Destroy();
    frame = nullptr;
    pump_events();
    EXPECT_FALSE(c->panels().count(page));
}

TEST_F(editor_test, AFloatingPanelsToolBarMovesItsWindow)
{
    make(true);
    ASSERT_NE(editor->tool_bar()->FindTool(editor->close_id()), nullptr);
    ASSERT_NE(editor->tool_bar()->FindTool(editor->minimize_id()), nullptr);
    ASSERT_TRUE(pump_until([&] { return frame->IsActive(); }));
    const wxPoint before = frame->GetPosition();
    ASSERT_TRUE(move_mouse_to(editor->tool_bar(), empty_title_space(editor->tool_bar())));
    wxUIActionSimulator mouse;
    mouse.MouseDown();
    ASSERT_TRUE(pump_until([&] { return editor->dragging(); }));
    const wxPoint start = wxGetMousePosition();
    mouse.MouseMove(start + wxPoint(40, 30));
    ASSERT_TRUE(pump_until([&] { return frame->GetPosition() == before + wxPoint(40, 30); }))
        << "moved to " << frame->GetPosition().x << ", " << frame->GetPosition().y;
    mouse.MouseUp();
    ASSERT_TRUE(pump_until([&] { return !editor->dragging(); }));

    // a press on a tool starts no drag (released away from the tool, it closes nothing either)
    ASSERT_TRUE(move_mouse_to(editor->tool_bar(), tool_centre(editor->tool_bar(), editor->close_id())));
    mouse.MouseDown();
    ASSERT_TRUE(pump_until([&] {
        return (editor->tool_bar()->FindTool(editor->close_id())->GetState() & wxAUI_BUTTON_STATE_PRESSED) != 0;
    }));
    EXPECT_FALSE(editor->dragging());
    ASSERT_TRUE(move_mouse_to(editor->tool_bar(), empty_title_space(editor->tool_bar())));
    mouse.MouseUp();
    pump_events();
    EXPECT_EQ(frame->GetPosition(), before + wxPoint(40, 30));
    EXPECT_TRUE(frame->IsShown());
}

} // namespace
} // namespace dorevezuvi
