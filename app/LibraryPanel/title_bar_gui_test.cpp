// The library panel and the browser alone in a frame of their own (run under a window manager): their tool
// bar ends in Minimize, Maximize and Close, which act on that frame, and a press on empty tool-bar space
// drags the frame; docked, they have neither.
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "app/LibraryPanel/Browser.h"
#include "app/LibraryPanel/LibraryPanel.h"
#include "app/LibraryPanel/panel_title_bar.h"
#include "app/LibraryPanel/title_bar_testing.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"
#include "app/main_window/window_ids.h"

namespace fs = std::filesystem;

namespace dorevezuvi {
namespace {

using namespace testing;

struct shown_panel_t {
    wxAuiToolBar* bar;
    const panel_title_bar_t* title_bar;
    int own_tool; // a tool of the panel's layout, left of the frame tools
    wxPoint (*empty_space)(const wxAuiToolBar*); // where a press drags the floating frame
};

// The browser's bar: every item of it, the spacer, separators and the filter included, is no title-bar
// space; the margin above them is.
wxPoint browser_empty_space(const wxAuiToolBar* bar)
{
    wxAuiToolBarItem* first = const_cast<wxAuiToolBar*>(bar)->FindToolByIndex(0);
    const wxRect slot = first && first->GetSizerItem() ? first->GetSizerItem()->GetRect() : wxRect();
    EXPECT_GT(slot.y, 0) << "no margin above the items";
    return wxPoint(bar->GetClientSize().x / 2, slot.y / 2);
}

struct title_bar_test : ::testing::Test {
    title_bar_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        c->get_settings()["library-version"] = std::string("1.2.4");
        fs::create_directories(folder.path / "StandardLibrary" / "Materials");
        fs::create_directories(folder.path / "UserLibraries");
    }
    ~title_bar_test() override
    {
        if (frame)
            frame->Destroy();
        pump_events();
    }
    shown_panel_t library(wxWindow* parent, bool floating)
    {
        auto* panel = new LibraryPanel(parent, c.controller, c.controller, wxString::FromUTF8((folder.path / "StandardLibrary").string()),
                                       wxString::FromUTF8((folder.path / "UserLibraries").string()), floating);
        return {panel->tool_bar(), panel->title_bar(), window_ids::new_user_library, empty_title_space};
    }
    shown_panel_t browser(wxWindow* parent, bool floating)
    {
        auto* panel = new Browser(parent, c.controller, c.controller, floating);
        return {panel->tool_bar(), panel->title_bar(), window_ids::icon_size_0, browser_empty_space};
    }
    // The panel alone in a frame, as the controller holds a panel while linked to a host.
    shown_panel_t show(shown_panel_t (title_bar_test::*make)(wxWindow*, bool), bool floating)
    {
        if (frame)
            frame->Destroy();
        pump_events();
        frame = new wxFrame(nullptr, wxID_ANY, "panel", wxPoint(200, 200), wxSize(700, 450));
        const shown_panel_t shown = (this->*make)(frame, floating);
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->GetSizer()->Add(shown.bar->GetParent(), 1, wxEXPAND);
        frame->Layout();
        frame->Show();
        frame->Raise(); // the window manager may leave a program's first window inactive until asked
        EXPECT_TRUE(pump_until([&] { return frame->IsActive() && shown.bar->IsShownOnScreen(); }));
        return shown;
    }
    // A press at `at` (bar coordinates), a pull and the release leave the frame where it was, and the bar
    // free. Pulled at once, the pointer is away before the program handles the press, as on a busy machine.
    void expect_no_move(const shown_panel_t& shown, const wxPoint& at, bool pulled_at_once = false)
    {
        const wxPoint before = frame->GetPosition();
        ASSERT_TRUE(move_mouse_to(shown.bar, at));
        const wxPoint pulled_to = wxGetMousePosition() + wxPoint(40, 30);
        // (the bar takes the mouse itself on a press on one of its items: a drag shows in the title bar)
        const auto no_drag = [&] { return shown.title_bar ? !shown.title_bar->dragging() : !shown.bar->HasCapture(); };
        mouse.MouseDown();
        if (!pulled_at_once) {
            pump_events();
            EXPECT_TRUE(no_drag());
        }
        mouse.MouseMove(pulled_to); // (it runs the events that came before it)
        pump_events();
        EXPECT_TRUE(no_drag());
        mouse.MouseUp();
        pump_events();
        EXPECT_EQ(frame->GetPosition(), before);
        EXPECT_FALSE(shown.bar->HasCapture());
    }
    // A press at `at` (bar coordinates) starts a drag, the bar holding the mouse; a pull moves the frame by
    // as much, and the release ends the drag and frees the bar.
    void expect_drag(const shown_panel_t& shown, const wxPoint& at, const wxPoint& pull)
    {
        const wxPoint before = frame->GetPosition();
        ASSERT_TRUE(move_mouse_to(shown.bar, at));
        mouse.MouseDown();
        ASSERT_TRUE(pump_until([&] { return shown.title_bar->dragging(); }));
        EXPECT_TRUE(shown.bar->HasCapture());
        mouse.MouseMove(wxGetMousePosition() + pull);
        ASSERT_TRUE(pump_until([&] { return frame->GetPosition() == before + pull; }))
            << "moved to " << frame->GetPosition().x << ", " << frame->GetPosition().y;
        EXPECT_EQ(frame->GetSize(), wxSize(700, 450));
        mouse.MouseUp();
        ASSERT_TRUE(pump_until([&] { return !shown.title_bar->dragging(); }));
        EXPECT_FALSE(shown.bar->HasCapture());
    }
    bool click(wxAuiToolBar* bar, int id)
    {
        if (!move_mouse_to(bar, tool_centre(bar, id)))
            return false;
        mouse.MouseClick();
        return true;
    }

    controller_holder_t c;
    temp_folder_t folder;
    bool bound = false;
    wxFrame* frame = nullptr;
    wxUIActionSimulator mouse;
};

const struct {
    const char* name;
    shown_panel_t (title_bar_test::*make)(wxWindow*, bool);
} panels[] = {{"library panel", &title_bar_test::library}, {"browser", &title_bar_test::browser}};

TEST_F(title_bar_test, ADockedPanelHasNoFrameToolsAndItsBarDragsNothing)
{
    ASSERT_TRUE(bound);
    for (const auto& kind : panels) {
        SCOPED_TRACE(kind.name);
        const shown_panel_t shown = show(kind.make, false);
        EXPECT_EQ(shown.title_bar, nullptr);
        for (int id : {id_panel_minimize(), id_panel_maximize(), id_panel_close()})
            EXPECT_EQ(shown.bar->FindTool(id), nullptr);
        expect_no_move(shown, empty_title_space(shown.bar));
    }
}

TEST_F(title_bar_test, AFloatingPanelsBarEndsInFrameToolsAndMovesItsFrame)
{
    ASSERT_TRUE(bound);
    for (const auto& kind : panels) {
        SCOPED_TRACE(kind.name);
        const shown_panel_t shown = show(kind.make, true);
        ASSERT_NE(shown.title_bar, nullptr);
        wxAuiToolBar* bar = shown.bar;
        // a stretch spacer, then the three tools, pushed to the bar's right end
        const int count = int(bar->GetToolCount());
        ASSERT_GE(count, 4);
        const wxAuiToolBarItem* spacer = bar->FindToolByIndex(count - 4);
        EXPECT_EQ(spacer->GetProportion(), 1); // only a stretch spacer has a proportion
        const struct {
            int id;
            const char* text;
        } tools[] = {{id_panel_minimize(), "Minimize"}, {id_panel_maximize(), "Maximize"}, {id_panel_close(), "Close"}};
        for (int i = 0; i < 3; ++i) {
            const wxAuiToolBarItem* tool = bar->FindToolByIndex(count - 3 + i);
            EXPECT_EQ(tool->GetId(), tools[i].id);
            EXPECT_EQ(tool->GetLabel(), tools[i].text);
            EXPECT_EQ(tool->GetShortHelp(), tools[i].text);
            EXPECT_EQ(tool->GetLongHelp(), tools[i].text);
            EXPECT_TRUE(tool->GetBitmapBundle().IsOk());
        }
        EXPECT_GT(bar->GetToolRect(id_panel_close()).GetRight(), bar->GetClientSize().x - 12);

        // a press on empty space and a motion move the frame by the pointer's movement
        const wxPoint before = frame->GetPosition();
        expect_drag(shown, shown.empty_space(bar), wxPoint(40, 30));

        // a press on a tool, the panel's own or a frame tool, starts no drag (released away, it clicks nothing)
        for (int id : {shown.own_tool, id_panel_close()}) {
            ASSERT_TRUE(move_mouse_to(bar, tool_centre(bar, id)));
            mouse.MouseDown();
            ASSERT_TRUE(pump_until([&] { return (bar->FindTool(id)->GetState() & wxAUI_BUTTON_STATE_PRESSED) != 0; }));
            EXPECT_FALSE(shown.title_bar->dragging()) << id;
            ASSERT_TRUE(move_mouse_to(bar, shown.empty_space(bar)));
            mouse.MouseUp();
            pump_events();
        }
        EXPECT_EQ(frame->GetPosition(), before + wxPoint(40, 30));
        EXPECT_TRUE(frame->IsShown());
    }
}

TEST_F(title_bar_test, TheFrameToolsAndADoubleClickActOnTheFrame)
{
    ASSERT_TRUE(bound);
    for (const auto& kind : panels) {
        SCOPED_TRACE(kind.name);
        const shown_panel_t shown = show(kind.make, true);
        wxAuiToolBar* bar = shown.bar;
        // Maximize maximizes, and again restores
        ASSERT_TRUE(click(bar, id_panel_maximize()));
        ASSERT_TRUE(pump_until([&] { return frame->IsMaximized(); }));
        // the bar is laid out again over the screen's width before the tool is clicked where it now is
        ASSERT_TRUE(pump_until([&] { return bar->GetToolRect(id_panel_maximize()).x > 1000; }));
        ASSERT_TRUE(click(bar, id_panel_maximize()));
        ASSERT_TRUE(pump_until([&] { return !frame->IsMaximized(); }));
        // so does a double click on empty space
        ASSERT_TRUE(pump_until([&] { return bar->GetClientSize().x < 710; }));
        ASSERT_TRUE(move_mouse_to(bar, shown.empty_space(bar)));
        mouse.MouseDblClick();
        ASSERT_TRUE(pump_until([&] { return frame->IsMaximized(); }));
        ASSERT_TRUE(pump_until([&] { return !shown.title_bar->dragging() && bar->GetClientSize().x > 1000; }));
        ASSERT_TRUE(move_mouse_to(bar, shown.empty_space(bar)));
        mouse.MouseDblClick();
        ASSERT_TRUE(pump_until([&] { return !frame->IsMaximized(); }));
        ASSERT_TRUE(pump_until([&] { return !shown.title_bar->dragging() && bar->GetClientSize().x < 710; }));

        // Close asks the frame, which may refuse
        int requests = 0;
        bool could_refuse = false;
        frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
            ++requests;
            could_refuse = event.CanVeto();
            event.Veto();
        });
        ASSERT_TRUE(click(bar, id_panel_close()));
        ASSERT_TRUE(pump_until([&] { return requests == 1; }));
        EXPECT_TRUE(could_refuse);
        EXPECT_TRUE(frame->IsShown());

        // Minimize iconizes
        ASSERT_TRUE(click(bar, id_panel_minimize()));
        ASSERT_TRUE(pump_until([&] { return frame->IsIconized(); }));
    }
}

TEST_F(title_bar_test, NoItemOfTheBrowsersBarStartsAFrameMove)
{
    ASSERT_TRUE(bound);
    const shown_panel_t shown = show(&title_bar_test::browser, true);
    wxAuiToolBar* bar = shown.bar;
    struct press_t {
        std::string what;
        wxPoint at;
    };
    std::vector<press_t> presses;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
        wxAuiToolBarItem* item = bar->FindToolByIndex(int(i));
        const wxRect slot = item->GetSizerItem()->GetRect();
        const wxPoint middle(slot.x + slot.width / 2, bar->GetClientSize().y / 2);
        if (item->GetKind() == wxITEM_SEPARATOR)
            presses.push_back({"separator " + std::to_string(i), middle});
        else if (item->GetWindow()) // the filter's end pictures and its field
            presses.push_back({"filter piece " + std::to_string(i), middle});
        else if (item->GetProportion() > 0)
            presses.push_back({"stretch spacer", middle});
    }
    ASSERT_GE(presses.size(), 6u); // two separators, the spacer, three filter pieces
    for (const bool pulled_at_once : {false, true})
        for (const press_t& press : presses) {
            SCOPED_TRACE(press.what + (pulled_at_once ? ", pulled at once" : ""));
            expect_no_move(shown, press.at, pulled_at_once);
        }
}

// Where only the tools are not title space, a separator is: a press there drags the frame, the bar taking
// the mouse once.
TEST_F(title_bar_test, APressOnASeparatorOfTheLibraryPanelsBarMovesItsFrame)
{
    ASSERT_TRUE(bound);
    const shown_panel_t shown = show(&title_bar_test::library, true);
    wxAuiToolBar* bar = shown.bar;
    int separators = 0;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
        const wxAuiToolBarItem* item = bar->FindToolByIndex(int(i));
        if (item->GetKind() != wxITEM_SEPARATOR)
            continue;
        ++separators;
        SCOPED_TRACE("separator " + std::to_string(i));
        const wxRect slot = item->GetSizerItem()->GetRect();
        expect_drag(shown, wxPoint(slot.x + slot.width / 2, slot.y + slot.height / 2), wxPoint(30, 20));
    }
    EXPECT_EQ(separators, 2); // after Delete Folder and after Share
}

// Presses, releases and lost captures in any order. A press whose release never came (it went elsewhere),
// or whose capture the system took, is over when the next press comes: the bar never takes the mouse twice
// (the toolkit asserts, and keeps the mouse after the release), and the last release leaves it free. The
// events are sent to the bar as the toolkit delivers them, since no X server loses a release.
TEST_F(title_bar_test, APressAfterAnUnfinishedOneTakesTheMouseOnce)
{
    ASSERT_TRUE(bound);
    const shown_panel_t shown = show(&title_bar_test::library, true);
    wxAuiToolBar* bar = shown.bar;
    const wxAuiToolBarItem* separator = nullptr;
    for (size_t i = 0; i < bar->GetToolCount() && !separator; ++i)
        if (bar->FindToolByIndex(int(i))->GetKind() == wxITEM_SEPARATOR)
            separator = bar->FindToolByIndex(int(i));
    ASSERT_NE(separator, nullptr);
    const wxRect separator_slot = separator->GetSizerItem()->GetRect();

    enum step_t { press_space, press_tool, press_separator, press_outside, double_click_tool, capture_taken };
    const auto point_of = [&](step_t step) {
        switch (step) {
        case press_tool:
        case double_click_tool:
            return tool_centre(bar, shown.own_tool);
        case press_separator:
            return wxPoint(separator_slot.x + separator_slot.width / 2, separator_slot.y + separator_slot.height / 2);
        case press_outside: // below the bar, which gets the press while it holds the mouse
            return wxPoint(bar->GetClientSize().x / 2, bar->GetClientSize().y + 60);
        default:
            return empty_title_space(bar);
        }
    };
    const auto send = [&](wxEventType type, const wxPoint& at) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    };
    const struct {
        const char* name;
        std::vector<step_t> steps;
        bool dragging, holds_mouse; // after the last step
    } cases[] = {
        {"a press on a tool after one on empty space", {press_space, press_tool}, false, true},
        {"a press on empty space after one on a tool", {press_tool, press_space}, true, true},
        {"a press on a separator after one on empty space", {press_space, press_separator}, true, true},
        {"a double click on a tool after a press on empty space", {press_space, double_click_tool}, false, true},
        {"a press outside the bar after one on a tool", {press_tool, press_outside}, false, false},
        {"a press on empty space after the capture of one was taken", {press_space, capture_taken, press_space}, true, true},
        {"a press on a tool after the capture of one was taken", {press_tool, capture_taken, press_tool}, false, true},
    };
    for (const auto& sequence : cases) {
        SCOPED_TRACE(sequence.name);
        // the pointer where the first press is (a handler may read it)
        ASSERT_TRUE(move_mouse_to(bar, point_of(sequence.steps.front())));
        for (step_t step : sequence.steps) {
            if (step == capture_taken)
                bar->GTKReleaseMouseAndNotify(); // what the toolkit does when a grab of the system breaks ours
            else
                send(step == double_click_tool ? wxEVT_LEFT_DCLICK : wxEVT_LEFT_DOWN, point_of(step));
            pump_events();
        }
        EXPECT_EQ(shown.title_bar->dragging(), sequence.dragging);
        EXPECT_EQ(bar->HasCapture(), sequence.holds_mouse);
        send(wxEVT_LEFT_UP, empty_title_space(bar)); // away from the tool: it clicks nothing
        pump_events();
        EXPECT_FALSE(shown.title_bar->dragging());
        EXPECT_FALSE(bar->HasCapture());
        while (wxWindow* holder = wxWindow::GetCapture()) // a failed case leaves the next one a free mouse
            holder->ReleaseMouse();
    }
}

} // namespace
} // namespace dorevezuvi
