// The controller under the toolkit: identity, command line, broadcast order, panel openers, project
// operations with the AVX build, the exit question, exit files, popups and the OpenGL checks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <tuple>
#include <thread>
#include <wx/button.h>
#include <wx/cmdline.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/minifram.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include "app/GraphEditor/graph.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/main_window/window_ids.h"
#include "app/application/dorevezuvi_app.h"
#include "app/application/gl_test.h"
#include "app/application/gui_testing.h"
#include "app/main_window/main_frame.h"
#include "app/application/panels.h"
#include "app/application/popups.h"
#include "app/application/project_file.h"
#include "app/application/screen_place.h"
#include "app/application/settings.h"
#include "app/application/test_folder.h"
#include "app/attribute_editor/attribute_editor2.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/import/import_ui.h"
#include "app/import/opennurbs/writer_3dm.h"
#include "core/api/ids.h"
#include "core/api/renderer.h"
#include "object_model/basic_unknown_map.h"
#include "widgets/ostra_scroll_bar.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;
using iface::iptr;
using testing::controller_holder_t;
using testing::wait_until_laid_out;
using testing::message_recorder_t;
using testing::pump_events;
using testing::pump_until;
using testing::temp_folder_t;

TEST(Controller, IdentityAndDefaults)
{
    controller_holder_t c;
    iptr<iface::i_unknown_t> unknown;
    EXPECT_FALSE(c->query_interface(iface::i_unknown_t::iid, unknown.slot()));
    EXPECT_FALSE(unknown);
    {
        iptr<GraphEditor::i_graph_manager_t> manager;
        EXPECT_TRUE(c->query_interface(GraphEditor::i_graph_manager_t::iid, manager.slot()));
        iptr<iface::i_command_manager_t> commands;
        EXPECT_TRUE(c->query_interface(iface::i_command_manager_t::iid, commands.slot()));
    }
    EXPECT_EQ(c->add_ref(), 2);
    EXPECT_EQ(c->release(), 1);
    EXPECT_EQ(any_map_get<std::string>(c->get_options(), "mode"), "normal");
    EXPECT_EQ(any_map_get<std::string>(c->get_options(), "project"), "");
    EXPECT_EQ(c->get_options().count("shared_memory"), 0u);
    EXPECT_EQ(c->file_name(), "untitled");
    EXPECT_FALSE(c->modified());
    EXPECT_TRUE(c->backup_on_save());
    // set_selection with the state's own set changes nothing
    GraphEditor::item_set& own = c->selection();
    c->set_selection(own);
    EXPECT_TRUE(c->selection().empty());
}

TEST(Controller, CommandLine)
{
    struct case_t {
        std::vector<const char*> args;
        bool parses;
        std::map<std::string, std::string> expected; // "-" for an absent key
    } cases[] = {
        {{}, true, {{"project", ""}, {"mode", "normal"}, {"host", ""}, {"hostvers", ""}, {"hostarch", ""}, {"shared_memory", "-"}}},
        {{"-i", "models/box.obj"}, true, {{"project", "models/box.obj"}, {"mode", "import"}}},
        {{"-i", "-t"}, true, {{"mode", "integration"}}},
        {{"-t"}, true, {{"mode", "integration"}, {"shared_memory", "-"}}},
        {{"-t", "-shm", "link7", "-h", "Host", "-hv", "2014", "-ha", "x64"}, true,
         {{"shared_memory", "link7"}, {"host", "Host"}, {"hostvers", "2014"}, {"hostarch", "x64"}}},
        {{"\xc3\xa9t\xc3\xa9.qvt"}, true, {{"project", "\xc3\xa9t\xc3\xa9.qvt"}, {"mode", "normal"}}},
        {{"a.qvt", "b.qvt"}, false, {}},
        {{"-x"}, false, {}},
    };
    for (const auto& c : cases) {
        controller_holder_t holder;
        std::vector<char*> argv{const_cast<char*>("quorvelrt")};
        for (const char* arg : c.args)
            argv.push_back(const_cast<char*>(arg));
        wxCmdLineParser parser(int(argv.size()), argv.data());
        holder->on_init_cmd_line(parser);
        wxLogNull quiet;
        const bool parsed = parser.Parse(false) == 0;
        ASSERT_EQ(parsed, c.parses) << (c.args.empty() ? "" : c.args[0]);
        if (!parsed)
            continue;
        EXPECT_TRUE(holder->on_cmd_line_parsed(parser));
        for (const auto& [key, value] : c.expected) {
            if (value == "-")
                EXPECT_EQ(holder->get_options().count(key), 0u) << key;
            else
                EXPECT_EQ(any_map_get<std::string>(holder->get_options(), key), value) << key;
        }
    }
}

// Records which panel kind handled an event, in delivery order.
struct recording_handler_t : iface::listed_object_t<iface::i_event_handler_t> {
    recording_handler_t(std::vector<std::string>& log, std::string name, std::function<void()> action = {})
        : log(log), name(std::move(name)), action(std::move(action)) {}
    void handle(const iptr<iface::i_event_t>&) override
    {
        log.push_back(name);
        if (action)
            action();
    }
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> action;
};

struct broadcast_test : ::testing::Test {
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "panels"); }
    void TearDown() override
    {
        frame->Destroy();
        pump_events();
    }
    template <class Panel, class... Args>
    Panel* add(const std::string& name, Args... args)
    {
        auto* panel = new Panel(frame, c.controller, c.controller, args...);
        listen(panel, name);
        return panel;
    }
    template <class Panel>
    void listen(Panel* panel, const std::string& name, std::function<void()> action = {})
    {
        panel->event_handler = iptr<iface::i_event_handler_t>(new recording_handler_t(log, name, std::move(action)));
    }
    static iptr<iface::i_event_t> event() { return iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t)); }

    controller_holder_t c;
    wxFrame* frame = nullptr;
    std::vector<std::string> log;
};

TEST_F(broadcast_test, PassesInKindOrder)
{
    c->broadcast_event(event()); // nothing open: nothing happens
    EXPECT_TRUE(log.empty());
    add<RenderView>("RenderView", 0, false);
    auto* editor = add<AttributeEditor2>("AttributeEditor2", false);
    add<GraphView>("GraphView", 0, false);
    add<RenderView>("RenderView", 0, false);
    new LibraryPanel(frame, c.controller, c.controller, "", "", false);
    add<Outliner>("Outliner", false);
    add<Browser>("Browser", false);
    // the editor's own outliner and attribute panels are registered in their own right
    listen(editor->outliner(), "OutlinerPanel");
    listen(editor->page(), "AttributeEditorPanel");
    c->broadcast_event(event());
    const std::vector<std::string> expected = {"Browser", "Outliner", "OutlinerPanel", "GraphView", "RenderView",
                                               "RenderView", "AttributeEditor2", "AttributeEditorPanel"};
    EXPECT_EQ(log, expected);
}

TEST_F(broadcast_test, HandlerThatClosesAPanelAndHandlerThatThrows)
{
    auto* graph = add<GraphView>("GraphView", 0, false);
    auto* doomed = add<RenderView>("RenderView", 0, false);
    add<AttributeEditor2>("AttributeEditor2", false);
    listen(graph, "GraphView", [&] {
        delete doomed; // leaves the registry mid-broadcast
        doomed = nullptr;
    });
    c->broadcast_event(event());
    EXPECT_EQ(log, (std::vector<std::string>{"GraphView", "AttributeEditor2"}));

    log.clear();
    listen(graph, "GraphView", [] { throw std::runtime_error("handler failed"); });
    auto held = event();
    EXPECT_THROW(c->broadcast_event(held), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"GraphView"}));
    EXPECT_EQ(held->add_ref(), 2); // the pass's own reference went on the way out
    held->release();
}

TEST_F(broadcast_test, ControllerHandleMarksModifiedAndBroadcasts)
{
    add<Browser>("Browser", false);
    c->handle(event());
    EXPECT_TRUE(c->modified());
    EXPECT_EQ(log, std::vector<std::string>{"Browser"});
}

struct frame_test : ::testing::Test {
    frame_test()
    {
        c->set_main_frame(new MainFrame(c.controller, wxDEFAULT_FRAME_STYLE));
        asked_size = c->main_frame()->GetSize();
        c->main_frame()->Show();
    }
    controller_holder_t c;
    wxSize asked_size; // the main window's size as made, before a window manager had it
    message_recorder_t messages{message_ok};
};

TEST_F(frame_test, PaneNamesAndCounters)
{
    auto& docking = c->main_frame()->docking_manager();
    c->new_graph_view();
    c->new_graph_view();
    EXPECT_TRUE(docking.GetPane("GraphView 0").IsOk());
    EXPECT_TRUE(docking.GetPane("GraphView 1").IsOk());
    docking.ClosePane(docking.GetPane("GraphView 1"));
    pump_events();
    c->new_graph_view();
    EXPECT_TRUE(docking.GetPane("GraphView 2").IsOk());
    c->new_outliner();
    c->new_browser();
    EXPECT_TRUE(docking.GetPane("Outliner 0").IsOk());
    EXPECT_TRUE(docking.GetPane("Browser 0").IsOk());
    c->new_attribute_editor();
    EXPECT_EQ(docking.GetPane("AttributeEditor2 0").caption, "Attribute Editor");
    c->new_render_view();
    EXPECT_EQ(wx_to_utf8(docking.GetPane("RenderView 0").caption), "Render View"); // the new view's label, its name
    const std::size_t registered = c->panels().size();
    c->show_getting_started();
    EXPECT_TRUE(docking.GetPane("GettingStarted 0").IsOk());
    EXPECT_EQ(c->panels().size(), registered); // the page does not listen
    EXPECT_EQ(c->pane_counter(pane_kind::graph_view), 3u);
    EXPECT_EQ(c->pane_counter(pane_kind::library), 0u);
}

TEST_F(frame_test, FloatingPanesOpenBelowTheMenusEachOffsetFromTheLastAndOnTheDisplay)
{
    MainFrame* main = c->main_frame();
    // where the main window's client area stands now, read again at every check
    const auto client_area = [main] { return wxRect(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize()); };
    const auto text = [](const wxRect& rect) {
        return wxString::Format("%d x %d at %d, %d", rect.width, rect.height, rect.x, rect.y);
    };
    // On a loaded machine the window manager can leave the program's first frame a few pixels large, as the
    // toolkit corrects its guess of the frame's borders, and the panes open centred over that: the size is
    // asked for again until it holds.
    // The toolkit's record of the frame's size can hold the asked size while the X server still shows the
    // frame a few pixels large, the size coming later: the frame is read from the server until it is there.
    const auto on_screen = [&] { return screen_place(main).frame.GetSize(); };
    ASSERT_TRUE(pump_until([&] {
        if (main->GetSize() != asked_size)
            main->SetSize(asked_size);
        return main->GetSize() == asked_size && on_screen() == asked_size &&
               wait_until_laid_out(main, std::chrono::milliseconds(500));
    }, std::chrono::milliseconds(10000))) << "the main window is " << main->GetSize().x << " x " << main->GetSize().y
                                          << ", made " << asked_size.x << " x " << asked_size.y << ", on the screen "
                                          << on_screen().x << " x " << on_screen().y << ", its client area "
                                          << text(client_area());
    const wxRect display = wxDisplay(0u).GetClientArea();
    auto& docking = main->docking_manager();
    // Opens a new pane through the main window's Window menu and gives back where the X server shows its
    // floating window's frame.
    wxRect client_at_open; // the main window's client area as the last pane opened
    const auto frame_of_new_pane = [&](int command, const wxString& name) {
        client_at_open = client_area();
        wxCommandEvent item(wxEVT_MENU, command);
        main->GetEventHandler()->ProcessEvent(item);
        const wxAuiPaneInfo& pane = docking.GetPane(name);
        EXPECT_TRUE(pane.IsOk() && pane.IsFloating() && pane.frame) << name;
        if (!pane.IsOk() || !pane.frame)
            return wxRect();
        EXPECT_TRUE(wait_until_laid_out(pane.frame)) << name;
        return screen_place(pane.frame).frame;
    };
    // the menu bar stays free (a click on File opens the menu), and the pane is centred over the window
    const auto expect_centred = [&](const wxRect& at, const wxString& name, const wxRect& opened_over) {
        EXPECT_TRUE(wait_until_laid_out(main)) << name;
        const wxRect client = client_area();
        const wxString where = name + " at " + text(at) + " over a client area of " + text(client) +
                               ", which was " + text(opened_over) + " as it opened";
        EXPECT_GE(at.y, client.y) << where;
        EXPECT_NEAR(at.x + at.width / 2, std::max(client.x + client.width / 2, at.width / 2), 1) << where;
        EXPECT_NEAR(at.y + at.height / 2, std::max(client.y + client.height / 2, client.y + at.height / 2), 1) << where;
    };
    const auto close_all = [&] {
        for (const char* name : {"Outliner", "GraphView", "Browser", "GettingStarted"})
            for (int i = 0; i < 40; ++i)
                if (wxAuiPaneInfo& pane = docking.GetPane(wxString::Format("%s %d", name, i)); pane.IsOk())
                    docking.ClosePane(pane);
        pump_events();
    };

    const auto corner = [](const wxRect& at) { return std::make_pair(at.x, at.y); };

    // three kinds one after the other: the first over the middle, each next one down and right of the
    // last by the same step, all on the display
    const std::pair<int, const char*> kinds[] = {
        {window_ids::new_outliner, "Outliner 0"}, {window_ids::new_graph_view, "GraphView 0"},
        {window_ids::new_browser, "Browser 0"}};
    std::vector<wxRect> shown;
    wxRect first_opened_over;
    for (const auto& [command, name] : kinds) {
        shown.push_back(frame_of_new_pane(command, name));
        if (shown.size() == 1)
            first_opened_over = client_at_open;
    }
    expect_centred(shown[0], kinds[0].second, first_opened_over);
    const wxPoint step = shown[1].GetTopLeft() - shown[0].GetTopLeft();
    EXPECT_GE(step.x, 16) << "a step that leaves the last pane's caption in sight";
    EXPECT_EQ(step.y, step.x);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(corner(shown[i]), std::make_pair(shown[i - 1].x + step.x, shown[i - 1].y + step.y)) << kinds[i].second;
        EXPECT_TRUE(display.Contains(shown[i])) << kinds[i].second;
    }

    // The last pane moved by the X server, the toolkit not told yet (no event is handled until the next pane
    // has opened): the next opens down and right of where the server shows the last, not of the toolkit's
    // record of it, which still holds the place before the move.
    wxWindow* moved = docking.GetPane(kinds[2].second).frame;
    ASSERT_TRUE(moved);
    const wxPoint moved_to = shown.back().GetTopLeft() - wxPoint(24, 16);
    GdkWindow* moved_window = gtk_widget_get_window(static_cast<GtkWidget*>(moved->GetHandle()));
    ASSERT_TRUE(moved_window);
    gdk_window_move(moved_window, moved_to.x, moved_to.y);
    ASSERT_EQ(screen_place(moved).frame.GetTopLeft(), moved_to) << "the X server moved the pane";
    ASSERT_EQ(moved->GetScreenPosition(), shown.back().GetTopLeft()) << "the toolkit has not heard of the move";
    const wxRect after_move = frame_of_new_pane(window_ids::new_outliner, "Outliner 1");
    EXPECT_EQ(corner(after_move), std::make_pair(moved_to.x + step.x, moved_to.y + step.y))
        << "opened from the place before the move, " << shown.back().x << ", " << shown.back().y;
    shown.push_back(after_move);

    // a long run stays on the display and below the menus, never where the last one is
    wxRect last = shown.back();
    for (int i = 2; i < 40; ++i) {
        const wxString name = wxString::Format("Outliner %d", i);
        const wxRect at = frame_of_new_pane(window_ids::new_outliner, name);
        EXPECT_TRUE(display.Contains(at)) << name;
        EXPECT_GE(at.y, client_area().y) << name;
        EXPECT_NE(corner(at), corner(last)) << name;
        last = at;
    }

    // with none floating the next is centred again, also one wider than this main window
    close_all();
    const wxRect started = frame_of_new_pane(window_ids::getting_started, "GettingStarted 0");
    expect_centred(started, "GettingStarted 0", client_at_open);
    close_all();
    const wxRect browser = frame_of_new_pane(window_ids::new_browser, "Browser 1");
    expect_centred(browser, "Browser 1", client_at_open);
}

// Clicks a caption button of a docked pane through the X server. The caption lies just above the pane's
// window, as wide as it, and ends in the pane's buttons (minimize, maximize, pin, close: those it has) and
// a gap of 3 pixels.
::testing::AssertionResult click_caption_button(wxAuiManager& docking, const wxString& name, int button)
{
    const wxAuiPaneInfo& pane = docking.GetPane(name);
    if (!pane.IsOk() || !pane.IsDocked() || !pane.window)
        return ::testing::AssertionFailure() << name << " is not a docked pane";
    const std::pair<int, bool> buttons[] = {{wxAUI_BUTTON_MINIMIZE, pane.HasMinimizeButton()},
                                            {wxAUI_BUTTON_MAXIMIZE_RESTORE, pane.HasMaximizeButton()},
                                            {wxAUI_BUTTON_PIN, pane.HasPinButton()},
                                            {wxAUI_BUTTON_CLOSE, pane.HasCloseButton()}};
    int index = -1, count = 0;
    for (const auto& [id, shown] : buttons)
        if (shown) {
            if (id == button)
                index = count;
            ++count;
        }
    if (index < 0)
        return ::testing::AssertionFailure() << name << "'s caption has no button " << button;
    wxWindow* window = pane.window;
    if (auto laid_out = wait_until_laid_out(window); !laid_out)
        return laid_out << " (" << name << ")";
    wxAuiDockArt* art = docking.GetArtProvider();
    const int size = art->GetMetric(wxAUI_DOCKART_PANE_BUTTON_SIZE), caption = art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
    const wxPoint at(window->GetClientSize().x - 3 - (count - index) * size + size / 2, -caption / 2);
    if (!testing::move_mouse_to(window, at))
        return ::testing::AssertionFailure() << "the pointer did not reach " << name << "'s caption";
    testing::left_button_t press;
    pump_events();
    press.release();
    pump_events();
    return ::testing::AssertionSuccess();
}

// A new pane's floating window under a window manager: what it shows at the top, and the drag by it.
struct new_pane_test : frame_test {
    new_pane_test()
    {
        // away from the display's edges, so that a window carried to the main window's side stays on the
        // display (the window manager may place the main window at an edge)
        MainFrame* main = c->main_frame();
        EXPECT_TRUE(wait_until_laid_out(main));
        main->Move(150, 100);
        EXPECT_TRUE(pump_until([main] { return main->GetPosition() == wxPoint(150, 100); }));
        EXPECT_TRUE(wait_until_laid_out(main));
    }
    // Opens a pane through the Window menu; its floating window once it is on the screen and stays where it
    // is for a while: a loaded window manager places a new window itself, some time after it is shown.
    wxWindow* open_at_rest(int command, const wxString& name)
    {
        wxCommandEvent item(wxEVT_MENU, command);
        c->main_frame()->GetEventHandler()->ProcessEvent(item);
        const wxAuiPaneInfo& pane = docking().GetPane(name);
        EXPECT_TRUE(pane.IsOk() && pane.IsFloating() && pane.frame) << name;
        if (!pane.IsOk() || !pane.frame)
            return nullptr;
        wxWindow* floating = pane.frame;
        EXPECT_TRUE(pump_until(
            [floating] {
                const wxRect before = screen_rect(floating);
                testing::pump_for(std::chrono::milliseconds(300));
                return wait_until_laid_out(floating) && screen_rect(floating) == before;
            },
            std::chrono::seconds(15)))
            << name << " does not come to rest";
        return floating;
    }
    // Presses the close box at the right end of the floating window's caption; false when the pane stays
    // open. A press is made again when the window was moved from under the pointer meanwhile.
    ::testing::AssertionResult press_close_box(wxWindow* floating, const wxString& name)
    {
        wxRect pressed_on;
        for (int attempt = 0; attempt < 3; ++attempt) {
            pressed_on = screen_rect(floating);
            const wxRect strip = caption_strip(floating);
            const wxPoint close_box = wxPoint(strip.GetRight() - 10, strip.y + 11) - floating->ClientToScreen(wxPoint(0, 0));
            if (!testing::move_mouse_to(floating, close_box))
                return ::testing::AssertionFailure() << "the pointer did not reach " << name << "'s close box";
            pressed_on = screen_rect(floating);
            {
                testing::left_button_t press;
                pump_events();
            }
            if (pump_until([&] { return !docking().GetPane(name).IsOk(); }, std::chrono::seconds(2)))
                return ::testing::AssertionSuccess();
            if (screen_rect(floating) == pressed_on)
                break;
        }
        return ::testing::AssertionFailure() << name << " stays open after a press at " << wxGetMousePosition().x << ", "
                                             << wxGetMousePosition().y << " on its window at " << pressed_on.x << ", "
                                             << pressed_on.y << " (" << pressed_on.width << " x " << pressed_on.height << ")";
    }
    docking_manager_t& docking() { return c->main_frame()->docking_manager(); }
    // Where the floating window is on the screen, as the X server has it: the toolkit's own idea of its
    // place stays at 0, 0 when a loaded window manager placed it.
    static wxRect screen_rect(wxWindow* floating) { return screen_place(floating).window; }
    // The strip above the floating window's client area, where its caption is drawn, on the screen.
    static wxRect caption_strip(wxWindow* floating)
    {
        const wxRect outer = screen_rect(floating);
        const int top = floating->ClientToScreen(wxPoint(0, 0)).y;
        return wxRect(outer.x, outer.y, outer.width, top - outer.y);
    }
    // Presses on the floating window's caption and carries it through `path`, points of the main window's
    // client area, each reached in one move that the window follows; runs `held` with the button still
    // down at the last, and lets go there.
    ::testing::AssertionResult carry_caption(wxWindow* floating, const std::vector<wxPoint>& path,
                                             const std::function<void()>& held = {})
    {
        const wxRect strip = caption_strip(floating);
        const int caption_y = strip.y - floating->ClientToScreen(wxPoint(0, 0)).y + strip.height / 2;
        if (strip.height <= 4 || !testing::move_mouse_to(floating, wxPoint(40, caption_y)))
            return ::testing::AssertionFailure() << "the pointer did not reach the caption";
        testing::left_button_t press;
        pump_events();
        wxUIActionSimulator simulator;
        for (const wxPoint& to : path) {
            const wxPoint at = c->main_frame()->ClientToScreen(to);
            const wxPoint offset = wxGetMousePosition() - screen_rect(floating).GetPosition();
            simulator.MouseMove(at);
            if (!pump_until([&] { return wxGetMousePosition() == at && screen_rect(floating).GetPosition() == at - offset; })) {
                const wxPoint pointer = wxGetMousePosition(), window = screen_rect(floating).GetPosition();
                return ::testing::AssertionFailure() << "the pointer went to " << at.x << ", " << at.y << " and is at "
                                                     << pointer.x << ", " << pointer.y << "; the window is at " << window.x
                                                     << ", " << window.y << ", not at " << (at - offset).x << ", "
                                                     << (at - offset).y;
            }
        }
        if (held)
            held();
        press.release();
        pump_events();
        return ::testing::AssertionSuccess();
    }
    // The same, the last 24 pixels to `to` in steps of 2, each followed by the window, as a hand makes it.
    ::testing::AssertionResult drag_caption(wxWindow* floating, wxPoint to)
    {
        std::vector<wxPoint> path;
        for (int x = 24; x >= 0; x -= 2)
            path.push_back(to + wxPoint(x, 0));
        return carry_caption(floating, path);
    }
    // The client point `pixels` in from the middle of a side of the main window (`wxAUI_DOCK_*`).
    wxPoint inside(int side, int pixels) const
    {
        const wxSize size = c->main_frame()->GetClientSize();
        switch (side) {
        case wxAUI_DOCK_LEFT: return wxPoint(pixels, size.y / 2);
        case wxAUI_DOCK_RIGHT: return wxPoint(size.x - 1 - pixels, size.y / 2);
        case wxAUI_DOCK_TOP: return wxPoint(size.x / 2, pixels);
        default: return wxPoint(size.x / 2, size.y - 1 - pixels);
        }
    }
    // The docking hint on the screen: the side of the main window's client area that it stands along
    // (`wxAUI_DOCK_*`), or 0 when none shows.
    int hint_side()
    {
        wxWindow* hint = docking().hint_window();
        if (!hint || !hint->IsShown())
            return 0;
        const wxRect shown = hint->GetScreenRect();
        const wxRect client(c->main_frame()->ClientToScreen(wxPoint(0, 0)), c->main_frame()->GetClientSize());
        if (shown.x == client.x && shown.width < client.width)
            return wxAUI_DOCK_LEFT;
        if (shown.GetRight() == client.GetRight() && shown.width < client.width)
            return wxAUI_DOCK_RIGHT;
        if (shown.y == client.y && shown.height < client.height)
            return wxAUI_DOCK_TOP;
        if (shown.GetBottom() == client.GetBottom() && shown.height < client.height)
            return wxAUI_DOCK_BOTTOM;
        return -1;
    }
};

// Every pane that the Window menu opens floats under its name, with its close box, is dragged by that
// caption to a side of the main window, where it docks with the pane's buttons in its caption, and its
// close buttons close it, floating and docked.
TEST_F(new_pane_test, EveryNewPaneIsNamedInItsCaptionDocksAtASideAndClosesFromIt)
{
    struct case_t {
        int command;
        const char* prefix;
        const char* caption;
    };
    const case_t cases[] = {
        {window_ids::new_attribute_editor, "AttributeEditor2", "Attribute Editor"},
        {window_ids::new_graph_view, "GraphView", "Graph View"},
        {window_ids::new_render_view, "RenderView", "Render View"},
        {window_ids::new_library_view, "Library", "Library"},
        {window_ids::new_outliner, "Outliner", "Outliner"},
        {window_ids::new_browser, "Browser", "Browser"},
    };
    MainFrame* main = c->main_frame();
    for (const case_t& k : cases) {
        const wxString first = wxString::Format("%s 0", k.prefix), second = wxString::Format("%s 1", k.prefix);
        wxWindow* floating = open_at_rest(k.command, first);
        ASSERT_TRUE(floating) << first;
        EXPECT_EQ(wx_to_utf8(docking().GetPane(first).caption), k.caption) << first;
        EXPECT_EQ(wx_to_utf8(static_cast<wxTopLevelWindow*>(floating)->GetTitle()), k.caption) << first;
        // the caption is drawn: the strip is not one plain colour
        const wxRect strip = caption_strip(floating);
        ASSERT_GT(strip.height, 4) << first;
        const wxImage shown = testing::grab_screen(strip.Deflate(2, 2));
        std::set<std::tuple<int, int, int>> colours;
        for (int x = 0; x < shown.GetWidth(); ++x)
            for (int y = 0; y < shown.GetHeight(); ++y)
                colours.emplace(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y));
        EXPECT_GT(colours.size(), 2u) << first << ": the caption strip shows nothing";

        // the close box at the caption's right end closes the floating pane
        EXPECT_TRUE(press_close_box(floating, first));

        // the next is carried by its caption to the left side, where it docks
        floating = open_at_rest(k.command, second);
        ASSERT_TRUE(floating) << second;
        ASSERT_TRUE(wait_until_laid_out(main));
        EXPECT_TRUE(drag_caption(floating, wxPoint(2, main->GetClientSize().y / 2))) << second;
        EXPECT_TRUE(pump_until([&] {
            const wxAuiPaneInfo& pane = docking().GetPane(second);
            return pane.IsOk() && pane.IsDocked() && pane.dock_direction == wxAUI_DOCK_LEFT;
        })) << second << " does not dock";
        const wxAuiPaneInfo& docked = docking().GetPane(second);
        EXPECT_EQ(wx_to_utf8(docked.caption), k.caption) << second;
        EXPECT_TRUE(docked.HasCaption() && docked.HasCloseButton() && docked.HasMaximizeButton() && docked.HasPinButton())
            << second;
        EXPECT_TRUE(click_caption_button(docking(), second, wxAUI_BUTTON_CLOSE));
        EXPECT_TRUE(pump_until([&] { return !docking().GetPane(second).IsOk(); })) << second << " stays docked";
    }
}

// A pane carried by its caption docks at a side of the main window with the pointer a few pixels inside
// that side, as far in as the help page says the side's zone goes, and floats on where the pointer is let
// go a pixel beyond it or in the middle of the window.
TEST_F(new_pane_test, APaneDocksAtASideWithThePointerInsideThatSidesZone)
{
    std::ifstream file("doc/En_US/interface.html");
    ASSERT_TRUE(file) << "doc/En_US/interface.html";
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page, found, std::regex("up to\\s+(\\d+)\\s+pixels\\s+inside it")))
        << "interface.html does not say how far inside a side a panel docks";
    const int depth = std::stoi(found[1]);
    struct case_t {
        int direction;
        const char* side;
    };
    const case_t sides[] = {{wxAUI_DOCK_LEFT, "left"}, {wxAUI_DOCK_RIGHT, "right"}, {wxAUI_DOCK_TOP, "top"},
                            {wxAUI_DOCK_BOTTOM, "bottom"}};
    MainFrame* main = c->main_frame();
    int number = 0;
    for (const case_t& side : sides)
        for (const auto& [pixels, docks] : {std::pair{8, true}, std::pair{26, true}, std::pair{depth, true}, std::pair{depth + 1, false}}) {
            const wxString name = wxString::Format("Outliner %d", number++);
            wxWindow* floating = open_at_rest(window_ids::new_outliner, name);
            ASSERT_TRUE(floating) << name;
            ASSERT_TRUE(wait_until_laid_out(main));
            EXPECT_TRUE(drag_caption(floating, inside(side.direction, pixels))) << name << " to the " << side.side;
            if (docks) {
                EXPECT_TRUE(pump_until([&] {
                    const wxAuiPaneInfo& pane = docking().GetPane(name);
                    return pane.IsOk() && pane.IsDocked() && pane.dock_direction == side.direction;
                })) << name << " does not dock at the " << side.side << " with the pointer " << pixels << " pixels inside it";
            } else {
                testing::pump_for(std::chrono::milliseconds(300));
                EXPECT_TRUE(docking().GetPane(name).IsFloating())
                    << name << " docked at the " << side.side << " with the pointer " << pixels << " pixels inside it";
            }
            if (docking().GetPane(name).IsOk())
                docking().ClosePane(docking().GetPane(name));
            pump_events();
        }
    // in the middle of the empty window it stays floating
    const wxString name = wxString::Format("Outliner %d", number);
    wxWindow* floating = open_at_rest(window_ids::new_outliner, name);
    ASSERT_TRUE(floating);
    EXPECT_TRUE(drag_caption(floating, wxPoint(main->GetClientSize().x / 2, main->GetClientSize().y / 2)));
    pump_events();
    testing::pump_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(docking().GetPane(name).IsFloating()) << name << " docked in the middle of the window";
}

// However the pointer came where it rests with the button down, in one move or slowly, the hint shows the
// side whose zone it is in, or none outside every zone; let go, the pane docks where the hint shows, and
// floats on where none shows, whatever hint showed on the way.
TEST_F(new_pane_test, APaneDocksWhereTheHintShowsWhenItIsLetGo)
{
    struct step_t {
        int side;   // wxAUI_DOCK_*, or 0 for the middle of the window
        int pixels; // in from that side
        bool slow;  // the last 24 pixels in steps of 2
    };
    struct case_t {
        const char* what;
        std::vector<step_t> path;
        int docks; // the side where the hint shows at the end and the pane docks, 0 where it floats
    };
    const case_t cases[] = {
        {"straight to 5 pixels inside the left side", {{wxAUI_DOCK_LEFT, 5, false}}, wxAUI_DOCK_LEFT},
        {"straight to 30 pixels inside the right side", {{wxAUI_DOCK_RIGHT, 30, false}}, wxAUI_DOCK_RIGHT},
        {"straight to 30 pixels inside the bottom", {{wxAUI_DOCK_BOTTOM, 30, false}}, wxAUI_DOCK_BOTTOM},
        {"slowly to the top, then straight to the middle", {{wxAUI_DOCK_TOP, 8, true}, {0, 0, false}}, 0},
        {"to the left side, then out of its zone", {{wxAUI_DOCK_LEFT, 5, false}, {wxAUI_DOCK_LEFT, 70, false}}, 0},
    };
    MainFrame* main = c->main_frame();
    int number = 0;
    for (const case_t& k : cases) {
        const wxString name = wxString::Format("Outliner %d", number++);
        SCOPED_TRACE(k.what);
        wxWindow* floating = open_at_rest(window_ids::new_outliner, name);
        ASSERT_TRUE(floating) << name;
        ASSERT_TRUE(wait_until_laid_out(main));
        std::vector<wxPoint> path;
        for (const step_t& step : k.path) {
            const wxPoint to = step.side ? inside(step.side, step.pixels)
                                         : wxPoint(main->GetClientSize().x / 2, main->GetClientSize().y / 2);
            for (int x = step.slow ? 24 : 0; x >= 0; x -= 2)
                path.push_back(to + wxPoint(step.side == wxAUI_DOCK_RIGHT ? -x : x, 0));
        }
        EXPECT_TRUE(carry_caption(floating, path, [&] {
            if (k.docks) {
                EXPECT_TRUE(pump_until([&] { return hint_side() == k.docks; })) << "the hint shows at " << hint_side();
            } else {
                testing::pump_for(std::chrono::milliseconds(300));
                EXPECT_EQ(hint_side(), 0);
            }
        }));
        if (k.docks) {
            EXPECT_TRUE(pump_until([&] {
                const wxAuiPaneInfo& pane = docking().GetPane(name);
                return pane.IsOk() && pane.IsDocked() && pane.dock_direction == k.docks;
            })) << name << " does not dock";
        } else {
            testing::pump_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(docking().GetPane(name).IsFloating()) << name << " docked";
        }
        EXPECT_EQ(hint_side(), 0) << "the hint stays after the release";
        if (docking().GetPane(name).IsOk())
            docking().ClosePane(docking().GetPane(name));
        pump_events();
    }
}

// A docked pane carried out by its caption floats, and docks where the hint shows when it is let go.
TEST_F(new_pane_test, ADockedPaneCarriedByItsCaptionDocksWhereTheHintShows)
{
    MainFrame* main = c->main_frame();
    const wxString name = "Outliner 0";
    ASSERT_TRUE(open_at_rest(window_ids::new_outliner, name));
    docking().GetPane(name).Dock().Left();
    docking().Update();
    wxWindow* panel = docking().GetPane(name).window;
    ASSERT_TRUE(wait_until_laid_out(panel));
    const int caption = docking().GetArtProvider()->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
    ASSERT_TRUE(testing::move_mouse_to(panel, wxPoint(20, -caption / 2)));
    testing::left_button_t press;
    pump_events();
    wxUIActionSimulator simulator;
    // out of the dock in small steps, then straight into the right side's zone
    const wxPoint start = wxGetMousePosition();
    for (int x = 4; x <= 120; x += 4) {
        simulator.MouseMove(start + wxPoint(x, 0));
        pump_until([&] { return wxGetMousePosition() == start + wxPoint(x, 0); });
    }
    EXPECT_TRUE(pump_until([&] { return docking().GetPane(name).IsFloating(); })) << name << " does not float";
    const wxPoint at = main->ClientToScreen(inside(wxAUI_DOCK_RIGHT, 20));
    simulator.MouseMove(at);
    EXPECT_TRUE(pump_until([&] { return wxGetMousePosition() == at && hint_side() == wxAUI_DOCK_RIGHT; }))
        << "the hint shows at " << hint_side();
    press.release();
    EXPECT_TRUE(pump_until([&] {
        const wxAuiPaneInfo& pane = docking().GetPane(name);
        return pane.IsOk() && pane.IsDocked() && pane.dock_direction == wxAUI_DOCK_RIGHT;
    })) << name << " does not dock at the right";
    EXPECT_EQ(hint_side(), 0);
}

// A floating pane whose resize grip is carried into the main window's right side is made wider: no hint
// shows and it does not dock.
TEST_F(new_pane_test, AFloatingPaneResizedIntoASidesZoneDocksNowhere)
{
    MainFrame* main = c->main_frame();
    const wxString name = "Outliner 0";
    wxWindow* floating = open_at_rest(window_ids::new_outliner, name);
    ASSERT_TRUE(floating);
    const wxRect before = screen_rect(floating);
    const wxPoint grip = before.GetBottomRight() - wxPoint(2, 2);
    wxUIActionSimulator simulator;
    simulator.MouseMove(grip);
    ASSERT_TRUE(pump_until([&] { return wxGetMousePosition() == grip; }));
    testing::left_button_t press;
    pump_events();
    const wxPoint at = main->ClientToScreen(inside(wxAUI_DOCK_RIGHT, 10));
    for (int step = 1; step <= 10; ++step) {
        const wxPoint to = grip + (at - grip) * step / 10;
        simulator.MouseMove(to);
        pump_until([&] { return wxGetMousePosition() == to; });
    }
    EXPECT_TRUE(pump_until([&] { return screen_rect(floating).width > before.width; })) << "the pane is not made wider";
    testing::pump_for(std::chrono::milliseconds(300));
    EXPECT_EQ(hint_side(), 0);
    press.release();
    testing::pump_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(docking().GetPane(name).IsFloating()) << name << " docked";
}

// The main window with the default layout over the display, as start-up makes it.
struct default_layout_test : ::testing::Test {
    default_layout_test()
    {
        c->set_main_frame(new MainFrame(c.controller, main_frame_style(false)));
        c->create_default_panels();
        show_at_its_size(*c->main_frame());
    }
    wxAuiManager& docking() { return c->main_frame()->docking_manager(); }
    // Where every pane's window is on the screen, once each is laid out.
    std::map<std::string, wxRect> layout()
    {
        std::map<std::string, wxRect> rects;
        for (const char* name : names) {
            wxWindow* window = docking().GetPane(name).window;
            EXPECT_TRUE(window && wait_until_laid_out(window)) << name;
            if (window)
                rects[name] = window->GetScreenRect();
        }
        return rects;
    }
    static constexpr const char* names[] = {"GraphView 0", "Browser 0", "RenderView 0", "AttributeEditor 0", "Library 0"};
    controller_holder_t c;
};

// A pane maximized from its caption's button and restored from it again gives every pane the place and
// size it had, the columns and rows that the start-up made included, also the share of the left column
// that a drag of its sash made, however often; so does closing a maximized pane for the panes that stay.
TEST_F(default_layout_test, MaximizingAPaneFromItsCaptionAndRestoringItGivesBackTheLayout)
{
    ASSERT_TRUE(wait_until_laid_out(c->main_frame()));
    // the sash between the attribute editor and the library, below the editor's border, dragged down
    MainFrame* main = c->main_frame();
    {
        wxAuiDockArt* art = docking().GetArtProvider();
        const wxRect editor = layout().at("AttributeEditor 0");
        const int border = art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE), sash = art->GetMetric(wxAUI_DOCKART_SASH_SIZE);
        const wxPoint on_sash = main->ScreenToClient(wxPoint(editor.x + editor.width / 2, editor.GetBottom() + border + 1 + sash / 2));
        ASSERT_TRUE(testing::move_mouse_to(main, on_sash));
        testing::left_button_t press;
        pump_events();
        ASSERT_TRUE(testing::move_mouse_to(main, on_sash + wxPoint(0, 53)));
        pump_events();
        press.release();
        ASSERT_TRUE(pump_until([&] { return layout().at("AttributeEditor 0").height != editor.height; }))
            << "the sash did not move";
    }
    const std::map<std::string, wxRect> before = layout();
    const auto text = [](const std::map<std::string, wxRect>& rects) {
        std::string out;
        for (const auto& [name, r] : rects)
            out += "\n  " + name + ": " + std::to_string(r.width) + " x " + std::to_string(r.height) + " at " +
                   std::to_string(r.x) + ", " + std::to_string(r.y);
        return out;
    };
    for (int round = 0; round < 3; ++round)
        for (const char* name : {"Browser 0", "AttributeEditor 0", "RenderView 0"}) {
            ASSERT_TRUE(click_caption_button(docking(), name, wxAUI_BUTTON_MAXIMIZE_RESTORE)) << name;
            ASSERT_TRUE(pump_until([&] { return docking().GetPane(name).IsMaximized(); })) << name << " is not maximized";
            ASSERT_TRUE(click_caption_button(docking(), name, wxAUI_BUTTON_MAXIMIZE_RESTORE)) << name;
            ASSERT_TRUE(pump_until([&] { return !docking().GetPane(name).IsMaximized(); })) << name << " stays maximized";
            const std::map<std::string, wxRect> after = layout();
            EXPECT_EQ(text(after), text(before)) << "after " << name << " was maximized and restored, round " << round + 1;
        }

    // a pane opened while one is maximized floats on after the restore, and leaves the docks as they were;
    // so does a caption changed meanwhile
    ASSERT_TRUE(click_caption_button(docking(), "Browser 0", wxAUI_BUTTON_MAXIMIZE_RESTORE));
    ASSERT_TRUE(pump_until([&] { return docking().GetPane("Browser 0").IsMaximized(); }));
    c->new_outliner();
    docking().GetPane("RenderView 0").Caption("Render View (renamed)");
    docking().Update();
    pump_events();
    ASSERT_TRUE(click_caption_button(docking(), "Browser 0", wxAUI_BUTTON_MAXIMIZE_RESTORE));
    ASSERT_TRUE(pump_until([&] { return !docking().GetPane("Browser 0").IsMaximized(); }));
    {
        const wxAuiPaneInfo& opened = docking().GetPane("Outliner 0");
        EXPECT_TRUE(opened.IsOk() && opened.IsShown() && opened.IsFloating() && opened.frame && opened.frame->IsShown())
            << "the outliner opened while the browser was maximized is hidden or docked";
        EXPECT_EQ(text(layout()), text(before)) << "after a pane was opened while one was maximized";
        EXPECT_EQ(wx_to_utf8(docking().GetPane("RenderView 0").caption), "Render View (renamed)");
        docking().ClosePane(docking().GetPane("Outliner 0"));
        pump_events();
    }

    // closed while maximized, the pane takes its place with it; the left column and the bottom row stay
    ASSERT_TRUE(click_caption_button(docking(), "Browser 0", wxAUI_BUTTON_MAXIMIZE_RESTORE));
    ASSERT_TRUE(pump_until([&] { return docking().GetPane("Browser 0").IsMaximized(); }));
    ASSERT_TRUE(click_caption_button(docking(), "Browser 0", wxAUI_BUTTON_CLOSE));
    ASSERT_TRUE(pump_until([&] { return !docking().GetPane("Browser 0").IsOk(); }));
    std::map<std::string, wxRect> after;
    for (const char* name : {"AttributeEditor 0", "Library 0", "GraphView 0"}) {
        wxWindow* window = docking().GetPane(name).window;
        ASSERT_TRUE(window && wait_until_laid_out(window)) << name;
        after[name] = window->GetScreenRect();
    }
    EXPECT_EQ(text({{"AttributeEditor 0", after["AttributeEditor 0"]}, {"Library 0", after["Library 0"]}}),
              text({{"AttributeEditor 0", before.at("AttributeEditor 0")}, {"Library 0", before.at("Library 0")}}));
    EXPECT_EQ(after["GraphView 0"].GetTop(), before.at("GraphView 0").GetTop());
    EXPECT_EQ(after["GraphView 0"].GetHeight(), before.at("GraphView 0").GetHeight());
}

// The help page's table of caption buttons names, row by row, the buttons that the program gives each
// kind of panel: the docked panes of the default layout, the render view among them, a floating pane
// (the toolkit's small floating window draws its close box alone) and a panel in a window of its own.
TEST_F(default_layout_test, TheHelpPageNamesTheButtonsOfEachCaption)
{
    std::ifstream file("doc/En_US/interface.html");
    ASSERT_TRUE(file) << "doc/En_US/interface.html";
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t start = page.find("<a name=\"captions\">");
    ASSERT_NE(start, std::string::npos) << "interface.html has no table of caption buttons";
    const std::size_t end = page.find("</table>", start);
    std::map<std::string, std::string> rows;
    const std::string table = page.substr(start, end - start);
    const std::regex row("<tr><td>([^<]*)</td><td>([^<]*)</td></tr>");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it)
        rows[(*it)[1]] = (*it)[2];

    const auto docked_buttons = [&](const char* name) {
        const wxAuiPaneInfo& pane = docking().GetPane(name);
        std::vector<std::string> shown;
        if (pane.HasMinimizeButton())
            shown.push_back("minimise");
        if (pane.HasMaximizeButton())
            shown.push_back("maximise");
        if (pane.HasPinButton())
            shown.push_back("float (the pin)");
        if (pane.HasCloseButton())
            shown.push_back("close");
        return shown;
    };
    const auto joined = [](const std::vector<std::string>& words) {
        std::string text;
        for (const std::string& word : words)
            text += (text.empty() ? "" : ", ") + word;
        return text;
    };
    std::map<std::string, std::string> program;
    for (const char* name : {"GraphView 0", "Browser 0", "AttributeEditor 0", "Library 0"}) {
        const std::string buttons = joined(docked_buttons(name));
        EXPECT_TRUE(program.emplace("a docked panel", buttons).first->second == buttons) << name << ": " << buttons;
    }
    program["the render view that the window opens with, docked in the middle"] = joined(docked_buttons("RenderView 0"));

    c->new_outliner();
    const wxAuiPaneInfo& floating = docking().GetPane("Outliner 0");
    ASSERT_TRUE(floating.IsOk() && floating.IsFloating() && floating.frame);
    std::vector<std::string> frame_buttons;
    const long style = floating.frame->GetWindowStyleFlag();
    const bool small_frame = dynamic_cast<wxMiniFrame*>(floating.frame) != nullptr;
    if (!small_frame && (style & wxMINIMIZE_BOX))
        frame_buttons.push_back("minimise");
    if (!small_frame && (style & wxMAXIMIZE_BOX))
        frame_buttons.push_back("maximise");
    if (style & wxCLOSE_BOX)
        frame_buttons.push_back("close");
    program["a floating panel"] = joined(frame_buttons);

    auto* own = new wxFrame(c->main_frame(), wxID_ANY, "own window");
    auto* editor = new AttributeEditor2(own, c.controller, c.controller, true);
    std::vector<std::string> title_buttons;
    for (const auto& [id, word] : {std::pair{editor->minimize_id(), "minimise"}, std::pair{editor->maximize_id(), "maximise"},
                                   std::pair{editor->close_id(), "close"}})
        if (editor->tool_bar()->FindTool(id))
            title_buttons.push_back(word);
    program["a panel in a window of its own, when the program is linked to a host application"] = joined(title_buttons);
    own->Destroy();
    pump_events();

    EXPECT_EQ(rows, program);
}

// The default layout, as start-up makes it, under panes carried over it by their captions.
struct default_layout_carry_test : new_pane_test {
    default_layout_carry_test()
    {
        c->create_default_panels();
        // clear of the display's edges, where the window manager would hold a carried window back
        MainFrame* main = c->main_frame();
        main->SetSize(1100, 850);
        main->Move(150, 100);
        EXPECT_TRUE(pump_until([main] { return main->GetPosition() == wxPoint(150, 100) && main->GetSize() == wxSize(1100, 850); }));
        EXPECT_TRUE(wait_until_laid_out(main));
    }
    // Where every shown pane is on the screen: a docked pane's whole, caption and border included, as its
    // hint shows it; the tool bar's window.
    std::map<std::string, wxRect> panes_on_screen()
    {
        wxAuiDockArt* art = docking().GetArtProvider();
        const int border = art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE), caption = art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
        std::map<std::string, wxRect> rects;
        const wxAuiPaneInfoArray& panes = docking().GetAllPanes();
        for (std::size_t i = 0; i < panes.GetCount(); ++i) {
            const wxAuiPaneInfo& pane = panes[i];
            if (!pane.IsShown() || !pane.IsDocked() || !pane.window)
                continue;
            const wxRect window = pane.window->GetScreenRect();
            if (pane.window == c->main_frame()->tool_bar())
                rects["tool bar"] = window;
            else
                rects[wx_to_utf8(pane.name)] = wxRect(window.x - border, window.y - border - (pane.HasCaption() ? caption : 0),
                                                      window.width + 2 * border,
                                                      window.height + 2 * border + (pane.HasCaption() ? caption : 0));
        }
        return rects;
    }
    static std::string text(const wxRect& r)
    {
        return std::to_string(r.width) + " x " + std::to_string(r.height) + " at " + std::to_string(r.x) + ", " + std::to_string(r.y);
    }
    static std::string text(const std::map<std::string, wxRect>& rects)
    {
        std::string out;
        for (const auto& [name, r] : rects)
            out += "\n  " + name + ": " + text(r);
        return out;
    }
    // The hint on the screen once it stays where it is for a while; empty when none shows.
    wxRect settled_hint()
    {
        wxRect shown;
        pump_until([&] {
            wxWindow* hint = docking().hint_window();
            const wxRect before = hint && hint->IsShown() ? hint->GetScreenRect() : wxRect();
            testing::pump_for(std::chrono::milliseconds(200));
            hint = docking().hint_window();
            shown = hint && hint->IsShown() ? hint->GetScreenRect() : wxRect();
            return !shown.IsEmpty() && shown == before;
        }, std::chrono::seconds(3));
        return shown;
    }
};

// After any pane was maximized and restored, a pane carried to each side's outer pixels, onto the tool bar,
// beside each docked pane or along the render view's edge docks where its hint shows, the hint that the
// same carry shows without the maximize; every pane keeps its caption and a window in sight, none covers
// another, and the tool bar keeps its row alone across the window's top. An outliner docks at what its kind
// declares usable, not at its larger minimum: in a window 1100 x 850 each of these places takes it, a
// column of its own at a side as wide as its tool bar and rows, so that the render view keeps its room.
TEST_F(default_layout_carry_test, ADockAfterAMaximizeGoesWhereItsHintShowsAndLeavesEveryPaneInSight)
{
    MainFrame* main = c->main_frame();
    // a client point over a pane's window, as a fraction of its width and height
    const auto over = [&](const char* name, double across, double down) {
        wxWindow* window = docking().GetPane(name).window;
        const wxSize size = window->GetSize();
        return main->ScreenToClient(window->ClientToScreen(wxPoint(int(size.x * across), int(size.y * down))));
    };
    struct target_t {
        const char* what;
        int docks; // the side where the carried pane docks; 0 where it has no room and floats on
        std::function<wxPoint()> at;
    };
    const target_t targets[] = {
        {"beside the graph view", wxAUI_DOCK_BOTTOM, [&] { return over("GraphView 0", 0.25, 0.5); }},
        {"beside the browser", wxAUI_DOCK_BOTTOM, [&] { return over("Browser 0", 0.25, 0.5); }},
        {"the bottom's outer pixels", wxAUI_DOCK_BOTTOM, [&] { return inside(wxAUI_DOCK_BOTTOM, 2); }},
        {"the left side's outer pixels", wxAUI_DOCK_LEFT, [&] { return inside(wxAUI_DOCK_LEFT, 2); }},
        {"the right side's outer pixels", wxAUI_DOCK_RIGHT, [&] { return inside(wxAUI_DOCK_RIGHT, 2); }},
        {"the top's outer pixels, on the tool bar", wxAUI_DOCK_TOP, [&] { return inside(wxAUI_DOCK_TOP, 2); }},
        {"the tool bar's row", wxAUI_DOCK_TOP, [&] {
             wxWindow* bar = main->tool_bar();
             return main->ScreenToClient(bar->ClientToScreen(wxPoint(bar->GetSize().x * 3 / 4, bar->GetSize().y / 2)));
         }},
        {"beside the attribute editor", wxAUI_DOCK_LEFT, [&] { return over("AttributeEditor 0", 0.5, 0.25); }},
        {"10 pixels inside the left side over the library", wxAUI_DOCK_LEFT, [&] { return wxPoint(10, over("Library 0", 0, 0.25).y); }},
        {"along the render view's left edge", wxAUI_DOCK_LEFT, [&] { return over("RenderView 0", 0.02, 0.5); }},
    };
    const char* const maximized[] = {nullptr, "AttributeEditor 0", "Library 0", "GraphView 0", "Browser 0", "RenderView 0"};
    std::map<std::string, wxRect> first_hints; // of each target, without a maximize
    int number = 0;
    for (const char* kind : maximized) {
        const std::string round = kind ? std::string("after ") + kind + " was maximized and restored" : "without a maximize";
        if (kind) {
            ASSERT_TRUE(click_caption_button(docking(), kind, wxAUI_BUTTON_MAXIMIZE_RESTORE)) << kind;
            ASSERT_TRUE(pump_until([&] { return docking().GetPane(kind).IsMaximized(); })) << kind << " is not maximized";
            ASSERT_TRUE(click_caption_button(docking(), kind, wxAUI_BUTTON_MAXIMIZE_RESTORE)) << kind;
            ASSERT_TRUE(pump_until([&] { return !docking().GetPane(kind).IsMaximized(); })) << kind << " stays maximized";
        }
        for (const target_t& target : targets) {
            SCOPED_TRACE(round + ", carried to " + target.what);
            const wxString name = wxString::Format("Outliner %d", number++);
            ASSERT_TRUE(wait_until_laid_out(main));
            const std::map<std::string, wxRect> before = panes_on_screen();
            wxWindow* floating = open_at_rest(window_ids::new_outliner, name);
            ASSERT_TRUE(floating);
            const wxPoint to = target.at();
            std::vector<wxPoint> path;
            for (int x = 24; x >= 0; x -= 2)
                path.push_back(to + wxPoint(to.x + x < main->GetClientSize().x ? x : -x, 0));
            wxRect hint;
            EXPECT_TRUE(carry_caption(floating, path, [&] { hint = settled_hint(); }));
            if (!target.docks) {
                EXPECT_TRUE(hint.IsEmpty()) << "a hint shows at " << text(hint);
                EXPECT_TRUE(pump_until([&] { return docking().GetPane(name).IsFloating(); })) << name << " docks";
                pump_events();
                EXPECT_EQ(text(panes_on_screen()), text(before)) << "the layout changed";
                docking().ClosePane(docking().GetPane(name));
                docking().Update();
                pump_events();
                continue;
            }
            EXPECT_FALSE(hint.IsEmpty()) << "no hint shows";
            ASSERT_TRUE(pump_until([&] {
                const wxAuiPaneInfo& pane = docking().GetPane(name);
                return pane.IsOk() && pane.IsDocked() && pane.dock_direction == target.docks;
            })) << name << " does not dock at side " << target.docks;
            ASSERT_TRUE(wait_until_laid_out(docking().GetPane(name).window));
            const std::map<std::string, wxRect> after = panes_on_screen();
            const std::string layout = "\nbefore:" + text(before) + "\nafter:" + text(after);
            EXPECT_EQ(text(after.at(wx_to_utf8(name))), text(hint)) << "the pane docks elsewhere than its hint showed" << layout;
            if (!kind)
                first_hints[target.what] = hint;
            else {
                const wxRect first = first_hints[target.what];
                EXPECT_TRUE(std::abs(hint.GetLeft() - first.GetLeft()) <= 2 && std::abs(hint.GetRight() - first.GetRight()) <= 2 &&
                            std::abs(hint.GetTop() - first.GetTop()) <= 2 && std::abs(hint.GetBottom() - first.GetBottom()) <= 2)
                    << "the hint shows at " << text(hint) << ", without the maximize at " << text(first) << layout;
            }
            EXPECT_EQ(text(after.at("tool bar")), text(before.at("tool bar"))) << "the tool bar's row changed" << layout;
            const wxRect client(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize());
            for (const auto& [pane, rect] : after) {
                EXPECT_TRUE(client.Contains(rect)) << pane << " leaves the window" << layout;
                if (pane != "tool bar") {
                    EXPECT_TRUE(docking().GetPane(pane).HasCaption()) << pane << " lost its caption";
                    const wxSize window = docking().GetPane(pane).window->GetSize();
                    EXPECT_TRUE(window.x >= 20 && window.y >= 20) << pane << "'s window is " << window.x << " x " << window.y << layout;
                }
                for (const auto& [other, other_rect] : after)
                    EXPECT_TRUE(pane == other || !rect.Intersects(other_rect)) << pane << " and " << other << " overlap" << layout;
            }
            docking().ClosePane(docking().GetPane(name));
            docking().Update();
            pump_events();
        }
    }
}

// What a kind of pane declares usable decides where it docks, at each size of the window: over the default
// layout an outliner carried to a side's outer pixels, along the render view's edge, into the left column
// or into the bottom row docks where its hint shows wherever every pane keeps that room. In a window 1016
// pixels wide (a display of 1024 x 768) a column of its own beside the 612 pixels of the left column leaves
// the render view less than its 240: there no hint shows and the outliner floats on, the layout unchanged.
TEST_F(default_layout_carry_test, APaneDocksWhereverEveryPaneKeepsWhatItsKindDeclaresUsableAtEachSize)
{
    MainFrame* main = c->main_frame();
    const auto over = [&](const char* name, double across, double down) {
        wxWindow* window = docking().GetPane(name).window;
        const wxSize size = window->GetSize();
        return main->ScreenToClient(window->ClientToScreen(wxPoint(int(size.x * across), int(size.y * down))));
    };
    const std::pair<const char*, std::function<wxPoint()>> places[] = {
        {"the left side's outer pixels", [&] { return inside(wxAUI_DOCK_LEFT, 2); }},
        {"the right side's outer pixels", [&] { return inside(wxAUI_DOCK_RIGHT, 2); }},
        {"along the render view's left edge", [&] { return over("RenderView 0", 0.02, 0.5); }},
        {"the left column, beside the attribute editor", [&] { return over("AttributeEditor 0", 0.5, 0.25); }},
        {"the bottom row, beside the graph view", [&] { return over("GraphView 0", 0.25, 0.5); }},
    };
    struct size_case_t {
        wxSize window;
        int docks[std::size(places)]; // the side where the outliner docks at each place, 0 where it floats on
    } const sizes[] = {
        {{1016, 740}, {0, 0, 0, wxAUI_DOCK_LEFT, wxAUI_DOCK_BOTTOM}},
        {{1100, 850}, {wxAUI_DOCK_LEFT, wxAUI_DOCK_RIGHT, wxAUI_DOCK_LEFT, wxAUI_DOCK_LEFT, wxAUI_DOCK_BOTTOM}},
        {{1200, 900}, {wxAUI_DOCK_LEFT, wxAUI_DOCK_RIGHT, wxAUI_DOCK_LEFT, wxAUI_DOCK_LEFT, wxAUI_DOCK_BOTTOM}},
    };
    int number = 0;
    for (const size_case_t& size : sizes) {
        // clear of the display's edges, where the window manager would hold a carried window back
        main->SetSize(size.window);
        main->Move(40, 60);
        ASSERT_TRUE(pump_until([&] { return main->GetPosition() == wxPoint(40, 60) && main->GetSize() == size.window; }))
            << "the window is not resized";
        // laid out anew at that size, as a carry's end lays it out
        docking().Update();
        pump_events();
        ASSERT_TRUE(wait_until_laid_out(main));
        for (std::size_t p = 0; p < std::size(places); ++p) {
            const auto& [what, at] = places[p];
            SCOPED_TRACE("a window " + std::to_string(size.window.x) + " x " + std::to_string(size.window.y) +
                         ", an outliner carried to " + what);
            const wxString name = wxString::Format("Outliner %d", number++);
            ASSERT_TRUE(wait_until_laid_out(main));
            const std::map<std::string, wxRect> before = panes_on_screen();
            wxWindow* floating = open_at_rest(window_ids::new_outliner, name);
            ASSERT_TRUE(floating);
            const wxPoint to = at();
            std::vector<wxPoint> path;
            for (int x = 24; x >= 0; x -= 2)
                path.push_back(to + wxPoint(to.x + x < main->GetClientSize().x ? x : -x, 0));
            wxRect hint;
            EXPECT_TRUE(carry_caption(floating, path, [&] { hint = settled_hint(); }));
            if (!size.docks[p]) {
                EXPECT_TRUE(hint.IsEmpty()) << "a hint shows at " << text(hint);
                EXPECT_TRUE(pump_until([&] { return docking().GetPane(name).IsFloating(); })) << name << " docks";
                pump_events();
                EXPECT_EQ(text(panes_on_screen()), text(before)) << "the layout changed";
            } else {
                EXPECT_FALSE(hint.IsEmpty()) << "no hint shows";
                ASSERT_TRUE(pump_until([&] {
                    const wxAuiPaneInfo& pane = docking().GetPane(name);
                    return pane.IsOk() && pane.IsDocked() && pane.dock_direction == size.docks[p];
                })) << name << " does not dock at side " << size.docks[p];
                ASSERT_TRUE(wait_until_laid_out(docking().GetPane(name).window));
                const std::map<std::string, wxRect> after = panes_on_screen();
                EXPECT_EQ(text(after.at(wx_to_utf8(name))), text(hint))
                    << "the pane docks elsewhere than its hint showed\nbefore:" << text(before) << "\nafter:" << text(after);
            }
            docking().ClosePane(docking().GetPane(name));
            docking().Update();
            pump_events();
        }
    }
}

TEST_F(frame_test, ExitQuestion)
{
    struct case_t {
        const char* name;
        bool modified;
        long answer;
        std::string chosen;
        bool go_on;
        std::size_t boxes;
    } cases[] = {
        {"not modified", false, message_cancel, "", true, 0},
        {"cancel", true, message_cancel, "", false, 1},
        {"no", true, message_no, "", true, 1},
        {"yes, untitled, dialog cancelled", true, message_yes, "", false, 1},
    };
    for (const auto& c_ : cases) {
        message_recorder_t answers(c_.answer);
        if (c_.modified)
            c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t)));
        auto previous = set_file_dialog([&](const std::string&, const std::string&, bool) { return c_.chosen; });
        EXPECT_EQ(c->main_frame()->query_save_changes(), c_.go_on) << c_.name;
        set_file_dialog(previous);
        ASSERT_EQ(answers.messages.size(), c_.boxes) << c_.name;
        if (c_.boxes) {
            EXPECT_EQ(answers.messages[0].text, "Project modified, save changes?");
            EXPECT_EQ(answers.messages[0].caption, "Quorvel RT");
        }
        c->new_project();
    }
}

TEST_F(frame_test, ExitMenuItemClosesTheWindowUnlessTheUserStays)
{
    struct case_t {
        const char* name;
        bool modified;
        long answer;
        bool closes;
    } cases[] = {
        {"modified, cancel", true, message_cancel, false},
        {"not modified", false, message_cancel, true},
    };
    for (const auto& c_ : cases) {
        message_recorder_t answers(c_.answer);
        if (c_.modified)
            c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t)));
        else
            c->new_project();
        wxCommandEvent exit(wxEVT_MENU, window_ids::exit);
        c->main_frame()->GetEventHandler()->ProcessEvent(exit);
        pump_events();
        EXPECT_EQ(c->main_frame() == nullptr, c_.closes) << c_.name;
        EXPECT_EQ(answers.messages.size(), c_.modified ? 1u : 0u) << c_.name;
    }
}

struct project_test : frame_test {
    project_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        c->set_start_folder(folder.path);
    }
    iptr<GraphEditor::i_graph_t> graph_with_node(const char* name)
    {
        iptr<GraphEditor::i_graph_t> root;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, root.slot());
        attach_node_to_graph(make_graph_node(iface::query<iface::i_unknown_t>(root), c->get_object_factory(),
                                             quorvel::api::clsids::SRTTransform, name, GraphEditor::vector2f{{0, 0}}));
        return root;
    }
    std::string title() const { return wx_to_utf8(c->main_frame()->GetTitle()); }
    bool bound = false;
    temp_folder_t folder;
};

TEST_F(project_test, OpenSaveAndFailures)
{
    ASSERT_TRUE(bound);
    write_project_file(folder.path / "a.qvt", false, iface::query<iface::i_unknown_t>(graph_with_node("in a")));
    c->open_project("a.qvt"); // relative: looked for in the launch folder
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0].text;
    EXPECT_EQ(title(), "Quorvel RT - a.qvt");
    EXPECT_EQ(c->file_history().GetHistoryFile(0), "a.qvt");
    ASSERT_EQ(c->root_graph()->nodes().size(), 1u);
    const auto opened = c->root_graph();

    // a missing file: the message, the name leaves the history, the open project stays
    c->file_history().AddFileToHistory("missing.qvt");
    c->open_project("missing.qvt");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Can't open file!");
    EXPECT_EQ(c->root_graph(), opened);
    EXPECT_EQ(title(), "Quorvel RT - a.qvt");
    EXPECT_EQ(c->file_history().GetCount(), 1u);

    std::ofstream(folder.path / "lib.qvt", std::ios::binary) << std::string("\xFE\xAE\xF0\xA0\x01\0\0\0\x02\0\0\0\x04\0\0\0\x24\0\0\0\0\0\0\0", 24);
    c->open_project("lib.qvt");
    EXPECT_EQ(messages.messages.back().text, "Unrecongnized file format");
    EXPECT_EQ(c->root_graph(), opened);

    // save: backup once, then overwrite; flags cleared
    c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t)));
    c->save_project("a.qvt");
    EXPECT_TRUE(fs::exists(folder.path / "a.qvt.bak"));
    EXPECT_FALSE(c->modified());
    EXPECT_FALSE(c->backup_on_save());
    messages.messages.clear();

    // a failed save keeps the flags and says so
    c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t)));
    c->save_project("no/such/folder/b.qvt");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Can't save file!");
    EXPECT_TRUE(c->modified());
    EXPECT_EQ(title(), "Quorvel RT - a.qvt");
}

// File > Save and Save As through the main window, the dialog answered with a name as typed.
struct saving_test : project_test {
    // Runs a menu command of the main window, the save dialog answered with `typed` (a full path).
    void menu(int id, const fs::path& typed = {})
    {
        auto previous = set_file_dialog([&](const std::string& title, const std::string&, bool save) {
            EXPECT_EQ(title, "Save project as...");
            EXPECT_TRUE(save);
            return typed.string();
        });
        wxCommandEvent command(wxEVT_MENU, id);
        c->main_frame()->GetEventHandler()->ProcessEvent(command);
        set_file_dialog(previous);
    }
    // Adds a node to the project: the next save holds one more.
    void edit(const std::string& name)
    {
        attach_node_to_graph(make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(),
                                             quorvel::api::clsids::SRTTransform, name.c_str(), GraphEditor::vector2f{{0, 0}}));
    }
    // The names of the nodes a project file holds, "-" when there is no such file.
    std::string held_by(const fs::path& file)
    {
        if (!fs::exists(file))
            return "-";
        iptr<GraphEditor::i_graph_t> read;
        read_project_file(c->get_object_factory(), file, read);
        std::set<std::string> names;
        for (const auto& node : read->nodes())
            names.insert(iface::get_string_value(iface::query<iface::i_unknown_map_t>(node), "name"));
        std::string listed;
        for (const std::string& name : names)
            listed += (listed.empty() ? "" : " ") + name;
        return listed;
    }
};

TEST_F(saving_test, TheFirstSaveOverEachFileKeepsItAsItWasWithBakAdded)
{
    ASSERT_TRUE(bound);
    const fs::path a = folder.path / "a.qvt", other = folder.path / "other.qvt";
    write_project_file(other, false, iface::query<iface::i_unknown_t>(graph_with_node("theirs")));
    // each step edits the project (v1, v2, ...), saves, and reads the two files and their backups
    const struct {
        int command;
        fs::path typed;
        std::string a, a_bak, other, other_bak;
    } steps[] = {
        {window_ids::save_as, a, "v1", "-", "theirs", "-"},             // a new file: nothing to keep
        {window_ids::save, {}, "v1 v2", "v1", "theirs", "-"},           // the first save over it keeps it
        {window_ids::save, {}, "v1 v2 v3", "v1", "theirs", "-"},        // later ones leave the backup alone
        {window_ids::save_as, other, "v1 v2 v3", "v1", "v1 v2 v3 v4", "theirs"}, // the first over another file
        {window_ids::save, {}, "v1 v2 v3", "v1", "v1 v2 v3 v4 v5", "theirs"},
        {window_ids::save_as, a, "v1 v2 v3 v4 v5 v6", "v1", "v1 v2 v3 v4 v5", "theirs"}, // back: kept once already
    };
    int version = 0;
    for (const auto& step : steps) {
        edit("v" + std::to_string(++version));
        menu(step.command, step.typed);
        const std::string at = "after saving v" + std::to_string(version);
        ASSERT_TRUE(messages.messages.empty()) << at << ": " << messages.messages[0].text;
        EXPECT_FALSE(c->modified()) << at;
        EXPECT_EQ(held_by(a), step.a) << at;
        EXPECT_EQ(held_by(backup_path(a)), step.a_bak) << at;
        EXPECT_EQ(held_by(other), step.other) << at;
        EXPECT_EQ(held_by(backup_path(other)), step.other_bak) << at;
    }
    // a new project starts again: its first save over a file keeps that one
    c->new_project();
    menu(window_ids::save_as, a);
    EXPECT_EQ(held_by(backup_path(a)), "v1 v2 v3 v4 v5 v6");
}

TEST_F(saving_test, AProjectNameTypedWithoutItsExtensionIsSavedWithIt)
{
    ASSERT_TRUE(bound);
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"plain", "plain.qvt"},
        {"with.qvt", "with.qvt"},
        {"capital.QVT", "capital.QVT"},
        {"dotted.v2", "dotted.v2.qvt"},
        {"qvt", "qvt.qvt"},
    };
    for (const auto& e : cases) {
        for (const int command : {int(window_ids::save_as), int(window_ids::save)}) {
            c->new_project(); // untitled: Save asks for a name too
            menu(command, folder.path / e.typed);
            const fs::path saved = folder.path / e.saved;
            EXPECT_TRUE(fs::exists(saved)) << e.typed << " saved as " << wx_to_utf8(c->file_name());
            EXPECT_EQ(wx_to_utf8(c->file_name()), saved.string()) << e.typed;
            EXPECT_EQ(title(), "Quorvel RT - " + saved.string()) << e.typed;
            EXPECT_EQ(wx_to_utf8(c->file_history().GetHistoryFile(0)), saved.string()) << e.typed;
            if (std::string(e.typed) != e.saved) {
                EXPECT_FALSE(fs::exists(folder.path / e.typed)) << e.typed;
            }
            fs::remove(saved);
        }
    }
}

TEST_F(saving_test, ANameThatTheExtensionCompletesAsksBeforeItReplacesThatFile)
{
    ASSERT_TRUE(bound);
    const fs::path theirs = folder.path / "theirs.qvt", a_folder = folder.path / "folder.qvt";
    const std::string question = "A file named \u201ctheirs.qvt\u201d already exists.  Do you want to replace it?\n\n"
                                 "The file already exists in \u201c" + folder.path.filename().string() +
                                 "\u201d.  Replacing it will overwrite its contents.";
    const struct {
        const char* typed;
        long answer;      // to every box
        bool asked;       // whether the replace question is asked
        const char* saved; // the file the project went to, empty for none
    } cases[] = {
        {"theirs", message_no, true, ""},
        {"theirs", message_yes, true, "theirs.qvt"},
        {"theirs", message_ok, true, ""}, // no Yes: the box that only writes to the error stream answers OK
        {"theirs.qvt", message_no, false, "theirs.qvt"}, // as typed: the dialog has asked already
        {"folder", message_yes, false, ""},              // no file to replace: the save refuses the folder
        {"fresh", message_no, false, "fresh.qvt"},
    };
    for (const auto& e : cases) {
        for (const int command : {int(window_ids::save_as), int(window_ids::save)}) {
            const std::string at = std::string(e.typed) + (e.answer == message_yes ? ", yes" : e.answer == message_no ? ", no" : ", ok") +
                                   (command == window_ids::save ? ", Save" : ", Save As");
            write_project_file(theirs, false, iface::query<iface::i_unknown_t>(graph_with_node("theirs")));
            const std::string before = testing::file_bytes(theirs);
            fs::create_directory(a_folder);
            c->new_project(); // untitled: Save asks for a name too
            edit("mine");
            c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t))); // modified
            message_recorder_t answers(e.answer);
            menu(command, folder.path / e.typed);

            std::vector<std::string> shown;
            for (const auto& message : answers.messages)
                shown.push_back(message.text);
            std::vector<std::string> expected;
            if (e.asked)
                expected.push_back(question);
            if (std::string(e.typed) == "folder")
                expected.push_back("Can't save file!");
            EXPECT_EQ(shown, expected) << at;
            if (e.asked && !answers.messages.empty()) {
                EXPECT_EQ(answers.messages[0].caption, "Save project as...") << at;
                EXPECT_EQ(answers.messages[0].style & message_yes_no, message_yes_no) << at;
            }
            if (*e.saved) {
                EXPECT_EQ(held_by(folder.path / e.saved), "mine") << at;
                EXPECT_EQ(wx_to_utf8(c->file_name()), (folder.path / e.saved).string()) << at;
                EXPECT_FALSE(c->modified()) << at;
            } else {
                EXPECT_EQ(wx_to_utf8(c->file_name()), "untitled") << at;
                EXPECT_TRUE(c->modified()) << at;
            }
            if (std::string(e.saved) != "theirs.qvt") {
                EXPECT_TRUE(testing::file_bytes(theirs) == before) << at << ": theirs.qvt holds " << held_by(theirs);
                EXPECT_FALSE(fs::exists(backup_path(theirs))) << at;
            } else {
                // the first save over it keeps it
                EXPECT_TRUE(testing::file_bytes(backup_path(theirs)) == before) << at << ": its .bak holds " << held_by(backup_path(theirs));
            }
            EXPECT_TRUE(fs::is_directory(a_folder)) << at;
            EXPECT_TRUE(fs::is_empty(a_folder)) << at;
            EXPECT_FALSE(fs::exists(backup_path(a_folder))) << at;
            if (std::string(e.typed) != e.saved) {
                EXPECT_FALSE(fs::exists(folder.path / e.typed)) << at;
            }
            for (const char* left : {"theirs.qvt.bak", "fresh.qvt"})
                fs::remove(folder.path / left);
        }
    }
}

TEST_F(project_test, NewLeavesTheRenderViewWithoutTheOldPicturesScrollBars)
{
    ASSERT_TRUE(bound);
    const fs::path sample = folder.path / "sample.qvt";
    const std::string command = std::string(QUORVEL_SAMPLE_MAKER) + " --threads 1 " + QUORVEL_SAMPLE_SCENE + " " +
                                sample.string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    c->open_project(wxString::FromUTF8(sample.string()));
    MainFrame* main = c->main_frame();
    const auto menu = [main](int id) {
        wxCommandEvent item(wxEVT_MENU, id);
        main->GetEventHandler()->ProcessEvent(item);
    };
    menu(window_ids::new_render_view);
    RenderView* view = nullptr;
    for (wxWindow* panel : c->panels())
        if (auto* found = dynamic_cast<RenderView*>(panel))
            view = found;
    ASSERT_TRUE(view && view->current_page());
    RenderViewPage* page = view->current_page();
    const auto bars = [page] {
        return std::make_pair(page->horizontal_bar()->IsShown(), page->vertical_bar()->IsShown());
    };
    // a picture larger than the view, one to one: both bars
    const auto render_large = [&] {
        view->set_resolution(view_math::resolution_t{1024, 682, "Custom..."});
        EXPECT_TRUE(pump_until([&] { return page->image_size() == (std::array<int, 2>{1024, 682}); }, std::chrono::seconds(60)));
        pump_events();
        if (auto renderer = iface::query<quorvel::api::i_renderer_t>(page->renderer()))
            renderer->pause();
    };
    render_large();
    ASSERT_FALSE(view->is_fit_viewport());
    ASSERT_EQ(bars(), std::make_pair(true, true)) << "the view is " << page->GetClientSize().x << " x " << page->GetClientSize().y;

    message_recorder_t answers(message_no);
    menu(window_ids::new_project);
    pump_events();
    ASSERT_FALSE(page->output());
    EXPECT_EQ(view->notebook()->GetPageText(0), "No Output");
    EXPECT_EQ(bars(), std::make_pair(false, false)) << "no picture to scroll";
    EXPECT_EQ(page->horizontal_bar()->geometry().range, 0);
    EXPECT_EQ(page->vertical_bar()->geometry().range, 0);

    // the next picture brings them back
    c->open_project(wxString::FromUTF8(sample.string()));
    ASSERT_TRUE(page->output());
    render_large();
    EXPECT_EQ(bars(), std::make_pair(true, true));
    EXPECT_GT(page->horizontal_bar()->geometry().range, 0);
}

TEST_F(project_test, ImportTable)
{
    ASSERT_TRUE(bound);
    // the modeller's version 8 file cut short
    std::ifstream whole(fs::path(QUORVEL_3DM_FIXTURES) / "render_meshes_v8.3dm", std::ios::binary);
    std::string head(4000, '\0');
    ASSERT_TRUE(whole.read(head.data(), std::streamsize(head.size())));
    std::ofstream(folder.path / "cut.3dm", std::ios::binary) << head;
    const struct {
        const char* file;
        std::string shown;
    } cases[] = {
        {"notes.txt", "File format not supported: notes.txt"},
        // the fixed text, then why the importer refused the file
        {"model.3DM", "Can't open file: model.3DM\nCan't open OpenNURBS file\nNo such file or directory"},
        {"cut.3dm", "Can't open file: cut.3dm\nCan't read OpenNURBS file\na chunk runs past its table"},
    };
    const auto before = c->root_graph();
    for (const auto& e : cases) {
        messages.messages.clear();
        c->import_model(e.file);
        ASSERT_EQ(messages.messages.size(), 1u) << e.file;
        EXPECT_EQ(messages.messages[0].text, e.shown);
        EXPECT_EQ(c->root_graph(), before) << e.file; // the project stays as it was
    }
}

TEST_F(project_test, FileImportOpensAModelChosenInTheDialogAsANewProject)
{
    ASSERT_TRUE(bound);
    // One triangle in each format the import reads.
    opennurbs::model_t rhino_model;
    rhino_model.unit_system = 19;
    opennurbs::object_t triangle;
    triangle.type = std::uint32_t(opennurbs::object_type_t::mesh);
    triangle.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.mesh.faces = {{0, 1, 2, 2}};
    rhino_model.objects.push_back(triangle);
    const auto rhino_bytes = opennurbs::write_model(rhino_model);
    const struct {
        const char* file;
        std::string content;
        const char* unit;
        std::set<std::string> added;
    } cases[] = {
        {"chair.obj", "o chair\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "meters", {"Model (chair.obj)"}},
        {"chair.3dm", std::string(rhino_bytes.begin(), rhino_bytes.end()), "yards", {"OpenNURBS Model"}},
        {"chair.skp",
         R"({"format": "skp-standin", "units": 2, "entities": {"faces": [{"vertices": [[0,0,0],[1,0,0],[0,1,0]]}]}})",
         "millimeters", {"SkpModel (chair.skp)", "SketchUp Camera"}},
    };
    for (const auto& c_ : cases) {
        auto ui = std::make_shared<testing::answering_import_ui_t>();
        auto previous_ui = install_import_ui(ui);
        const auto model = folder.path / c_.file;
        std::ofstream(model, std::ios::binary) << c_.content;
        const auto before = c->root_graph();
        auto previous = set_file_dialog([&](const std::string& title, const std::string&, bool save) {
            EXPECT_EQ(title, "Import model");
            EXPECT_FALSE(save);
            return model.string();
        });
        message_recorder_t answers(message_ok);
        wxCommandEvent import(wxEVT_MENU, window_ids::import_model);
        c->main_frame()->GetEventHandler()->ProcessEvent(import);
        pump_events();
        set_file_dialog(previous);
        install_import_ui(previous_ui);

        EXPECT_TRUE(answers.messages.empty()) << c_.file;
        EXPECT_TRUE(ui->shown.empty()) << c_.file;
        EXPECT_EQ(ui->asked, std::vector<std::string>{c_.unit}) << c_.file;
        ASSERT_NE(c->root_graph(), before) << c_.file;
        std::set<std::string> names;
        for (const auto& node : c->root_graph()->nodes())
            names.insert(get_node_display_name(iface::query<iface::i_unknown_t>(node)));
        std::set<std::string> expected{"Renderer", "Scene", "Environment", "DefaultCamera", "PathTraceIntegrator"};
        expected.insert(c_.added.begin(), c_.added.end());
        EXPECT_EQ(names, expected) << c_.file;
    }
}

TEST(ExitFiles, SettingsAndHistoryAreWrittenAndReadBack)
{
    temp_folder_t folder;
    {
        controller_holder_t c;
        c->set_user_folders(folder.path);
        fs::create_directories(c->settings_folder());
        c->load_settings();
        c->get_settings()["notify"] = false;
        c->file_history().AddFileToHistory("first.qvt");
        c->on_exit();
    }
    EXPECT_TRUE(fs::exists(folder.path / "QuorvelRT" / "Settings" / "history.bin"));
    controller_holder_t again;
    again->set_user_folders(folder.path);
    message_recorder_t messages;
    again->load_settings();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(any_map_get<bool>(again->get_settings(), "notify"), false);
    EXPECT_EQ(any_map_get<std::int32_t>(again->get_settings(), "version"), 2);

    // an unreadable file: the warning, the defaults, and the file kept aside
    std::ofstream(again->settings_folder() / "settings.bin", std::ios::binary) << "\x05garbage";
    controller_holder_t third;
    third->set_user_folders(folder.path);
    third->load_settings();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Can't load settings file, restoring default.");
    EXPECT_EQ(messages.messages[0].caption, "Warning");
    EXPECT_EQ(any_map_get<bool>(third->get_settings(), "notify"), true);
    EXPECT_TRUE(fs::exists(third->settings_folder() / "settings.bin.unreadable"));
}

TEST_F(broadcast_test, DragCursorRule)
{
    auto* browser = add<Browser>("Browser", false);
    auto* graph = add<GraphView>("GraphView", 0, false);
    EXPECT_EQ(c->drag_cursor(browser), nullptr); // idle: the cursor stays
    c->set_state(std::make_shared<app_dragging_nodes_t>());
    const wxCursor* nodes_over_browser = c->drag_cursor(browser);
    const wxCursor* nodes_elsewhere = c->drag_cursor(graph);
    ASSERT_NE(nodes_over_browser, nullptr);
    EXPECT_NE(nodes_over_browser, nodes_elsewhere);
    c->set_state(std::make_shared<app_dragging_image_t>());
    const wxCursor* image_over_browser = c->drag_cursor(browser);
    EXPECT_NE(image_over_browser, nullptr);
    EXPECT_NE(image_over_browser, nodes_over_browser);
    EXPECT_NE(image_over_browser, nodes_elsewhere);
    EXPECT_EQ(image_over_browser, c->drag_cursor(graph));
}

TEST(Guards, ReportTypeAndMessage)
{
    message_recorder_t messages;
    EXPECT_FALSE(run_guarded("Unhandled Exception in OnInit: ", "Unhandled Exception in OnInit",
                             [] { throw std::runtime_error("boom"); }));
    EXPECT_FALSE(run_guarded("Unhandled Exception in OnInit: ", "Unhandled Exception in OnInit", [] { throw 7; }));
    EXPECT_TRUE(run_guarded("x", "y", [] {}));
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, "Unhandled Exception in OnInit: std::runtime_error: boom");
    EXPECT_EQ(messages.messages[1].text, "Unhandled Exception in OnInit");
    EXPECT_EQ(messages.messages[1].caption, "Message");
}

TEST(EventFilter, KeysAreNotTranslatedWithoutAHostLink)
{
    controller_holder_t c;
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'Z';
    key.SetControlDown(true);
    EXPECT_EQ(c->filter_event(key), -1);
    EXPECT_TRUE(c->filter_assert("wxGLCanvasBase::SetCurrent", "IsShownOnScreen()"));
    EXPECT_FALSE(c->filter_assert("wxGLCanvasBase::SetCurrent", ""));
}

TEST(Popups, BackgroundReachesTheInnerPanelAndDocumentationGoesAway)
{
    auto* popup = new HtmlPopupWindow(nullptr, "Node Reference", "<p>doc</p>", wxSize(840, 400));
    const wxColour dark(20, 20, 20, 255);
    EXPECT_TRUE(popup->SetBackgroundColour(dark));
    EXPECT_EQ(popup->inner_panel()->html_window()->GetBackgroundColour(), dark);
    EXPECT_EQ(popup->inner_panel()->GetBackgroundColour(), dark);
    popup->SetBackgroundColour(dark); // the same colour again still reaches the panel
    EXPECT_EQ(popup->inner_panel()->html_window()->GetBackgroundColour(), dark);

    wxActivateEvent active(wxEVT_ACTIVATE, true);
    popup->ProcessWindowEvent(active);
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(popup));
    wxActivateEvent inactive(wxEVT_ACTIVATE, false);
    popup->ProcessWindowEvent(inactive);
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(popup));
    pump_events();

    auto* colour = new RGBPopupWindow(nullptr);
    colour->SetBackgroundColour(dark);
    EXPECT_EQ(colour->inner_panel()->GetBackgroundColour(), dark);
    colour->ProcessWindowEvent(inactive);
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(colour));
    colour->Destroy();
    pump_events();
}

// The window a dialog or message box is put over: the given window's frame while it shows, else the
// frame holding the focus (a modal dialog above the main window), else the program's top window.
TEST(Dialogs, OpenOverTheWindowThatAsked)
{
    auto* main = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(300, 200));
    auto* dialog = new wxDialog(main, wxID_ANY, "modal", wxDefaultPosition, wxSize(200, 100));
    auto* button = new wxButton(dialog, wxID_ANY, "Browse");
    auto* hidden = new wxFrame(nullptr, wxID_ANY, "hidden");
    wxWindow* const top = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(main);
    main->Show();
    dialog->Show();
    button->SetFocus();
    ASSERT_TRUE(testing::pump_until([&] { return wxWindow::FindFocus() == button; }));
    struct case_t {
        const char* what;
        wxWindow* given;
        wxWindow* parent;
    } cases[] = {
        {"a control of the dialog", button, dialog},
        {"the main window itself", main, main},
        {"no window: the one with the focus", nullptr, dialog},
        {"a window not shown: the one with the focus", hidden, dialog},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(dialog_parent(c.given), c.parent) << c.what;
    dialog->Hide();
    EXPECT_EQ(dialog_parent(nullptr), main) << "nothing shown has the focus: the top window";
    wxTheApp->SetTopWindow(top);
    hidden->Destroy();
    main->Destroy();
    testing::pump_events();
}

TEST(OpenGlTest, DriverCases)
{
    struct case_t {
        const char* name;
        bool init;
        bool vendor;
        std::set<std::string> extensions;
        int samples;
        bool passes;
        std::string error;
        int max_samples;
    } cases[] = {
        {"glewInit fails", false, true, {}, 0, false, "glewInit failed", 0},
        {"no OpenGL 2.0", true, true, {"GL_ARB_texture_rectangle"}, 0, false, "GL_VERSION_2_0 not supported", 0},
        {"no rectangle textures", true, true, {"GL_VERSION_2_0"}, 0, false, "GL_ARB_texture_rectangle not supported", 0},
        {"no framebuffer objects", true, true, {"GL_VERSION_2_0", "GL_ARB_texture_rectangle", "GL_ARB_multisample"}, 8, true, "No Error", 0},
        {"32 samples", true, false, {"GL_VERSION_2_0", "GL_ARB_texture_rectangle", "GL_ARB_multisample", "GL_EXT_framebuffer_object"}, 32, true, "No Error", 32},
    };
    for (const auto& c : cases) {
        gl_info_t info;
        gl_tester_t tester(info, gl_driver_t{
                                     [&] { return c.init; },
                                     [&](unsigned) { return c.vendor ? "text" : nullptr; },
                                     [&](const char* name) { return c.extensions.count(name) > 0; },
                                     [&] { return c.samples; },
                                 });
        EXPECT_EQ(tester(), c.passes) << c.name;
        EXPECT_EQ(info.error_text, c.error) << c.name;
        EXPECT_EQ(info.max_samples, c.max_samples) << c.name;
        if (c.init) {
            EXPECT_EQ(info.vendor, c.vendor ? "text" : "Failed") << c.name;
        }
    }
    EXPECT_EQ(gl_failure_message(gl_info_t{}),
              "The video card doesn't support the required features, error: No Error\nPlease try updating the video "
              "card drivers.\nAlso, Quorvel RT cannot be used on a Virtual Machine or through a remote desktop.");
}

// Stops the window manager that the test runner started (its id in QUORVEL_WINDOW_MANAGER_PID) for a while,
// as a busy one would be: it answers nothing, so a frame shown now is not shown on screen yet.
class window_manager_pause_t {
public:
    explicit window_manager_pause_t(std::chrono::milliseconds length)
    {
        const char* text = std::getenv("QUORVEL_WINDOW_MANAGER_PID");
        if (!text || kill(pid_ = pid_t(std::atoi(text)), SIGSTOP) != 0)
            return;
        resume_ = std::thread([this, length] {
            std::this_thread::sleep_for(length);
            kill(pid_, SIGCONT);
        });
    }
    ~window_manager_pause_t()
    {
        if (resume_.joinable())
            resume_.join();
    }
    bool paused() const { return resume_.joinable(); }

private:
    pid_t pid_ = 0;
    std::thread resume_;
};

// Under a window manager the toolkit shows a frame only once the manager has answered (the first of its kind
// in a process, so this comes first): the test waits for its canvas instead of finding no context.
TEST(OpenGlTest, PassesWhileTheWindowManagerIsSlowToAnswer)
{
    window_manager_pause_t pause(std::chrono::milliseconds(300));
    if (!pause.paused())
        GTEST_SKIP() << "runs under the test runner's window manager";
    gl_info_t info;
    const int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};
    EXPECT_TRUE(run_gl_test(attributes, gl_tester_t(info))) << info.error_text;
    EXPECT_NE(info.version, "Unknown");
}

TEST(OpenGlTest, ThisDisplayPasses)
{
    gl_info_t info;
    const int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};
    EXPECT_TRUE(run_gl_test(attributes, gl_tester_t(info))) << info.error_text;
    EXPECT_NE(info.version, "Unknown");
}

} // namespace
} // namespace dorevezuvi
