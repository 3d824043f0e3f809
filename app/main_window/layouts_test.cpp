// The generated layouts: their tool tables read back from the tool bars, their windows and styles, and
// the routing of tool clicks and notebook events to the virtual handlers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <wx/cshelp.h>
#include <wx/file.h>
#include <wx/image.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "app/main_window/layout_testing.h"
#include "app/application/test_folder.h"
#include "app/main_window/aui_art.h"
#include "app/main_window/panel_layouts.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/render_view_gui.h"
#include "app/main_window/window_ids.h"

namespace dorevezuvi {
namespace {

using testing::describe;
using testing::host_frame_t;

// Records which handler a layout routed an event to.
struct handler_log_t {
    // One entry per handled event, the handler's name and the event id, such as "OnNewTab 1032",
    // in the order the events arrived.
    std::vector<std::string> calls;
};

// The render view layout with its virtual handlers overridden to write into a log. No override
// calls Skip, so an event recorded here stops at the view and does not go on to the host frame;
// the click test relies on that to tell handled tools from passed ones.
class recording_render_view_t final : public RenderViewGUI {
public:
    // The base constructor runs before log_ is bound. A virtual handler called during that time
    // resolves to the base's version, so log_ is not used too early.
    recording_render_view_t(wxWindow* parent, handler_log_t& log) : RenderViewGUI(parent), log_(log) {}
    wxAuiToolBar* tool_bar() const { return m_toolBar; }
    wxAuiNotebook* notebook() const { return m_notebook; }
    wxPanel* status_panel() const { return m_statusPanel; }

private:
    // The inner parentheses make the right-hand side a std::string first; without them the
    // expression would add two char pointers, which does not compile. A click on tool 1035 is
    // logged as "OnSaveImage 1035".
    void record(const char* name, wxEvent& event) { log_.calls.push_back(name + (" " + std::to_string(event.GetId()))); }
    void OnNewTab(wxCommandEvent& e) override { record("OnNewTab", e); }
    void OnResume(wxCommandEvent& e) override { record("OnResume", e); }
    void OnPause(wxCommandEvent& e) override { record("OnPause", e); }
    void OnSaveImage(wxCommandEvent& e) override { record("OnSaveImage", e); }
    void OnChooseRenderer(wxCommandEvent& e) override { record("OnChooseRenderer", e); }
    void OnChangeRenderMode(wxCommandEvent& e) override { record("OnChangeRenderMode", e); }
    void OnChangeResolution(wxCommandEvent& e) override { record("OnChangeResolution", e); }
    void OnFitViewport(wxCommandEvent& e) override { record("OnFitViewport", e); }
    void OnChangeCamera(wxCommandEvent& e) override { record("OnChangeCamera", e); }
    void OnOutput(wxCommandEvent& e) override { record("OnOutput", e); }
    void OnToggleRedChannel(wxCommandEvent& e) override { record("OnToggleRedChannel", e); }
    void OnToggleGreenChannel(wxCommandEvent& e) override { record("OnToggleGreenChannel", e); }
    void OnToggleBlueChannel(wxCommandEvent& e) override { record("OnToggleBlueChannel", e); }
    void OnToggleAlphaChannel(wxCommandEvent& e) override { record("OnToggleAlphaChannel", e); }
    void OnToggleRotationMode(wxCommandEvent& e) override { record("OnToggleRotationMode", e); }
    void OnTogglePanMode(wxCommandEvent& e) override { record("OnTogglePanMode", e); }
    void OnToggleZoomMode(wxCommandEvent& e) override { record("OnToggleZoomMode", e); }
    void OnZoomExtents(wxCommandEvent& e) override { record("OnZoomExtents", e); }
    void OnZoomExtentsSelected(wxCommandEvent& e) override { record("OnZoomExtentsSelected", e); }
    void OnNotebookPageChanged(wxAuiNotebookEvent& e) override { record("OnNotebookPageChanged", e); }
    void OnNotebookPageClose(wxAuiNotebookEvent& e) override { record("OnNotebookPageClose", e); }
    handler_log_t& log_;
};

// Pins the complete tool bar: ids, kinds, labels, both help texts, order and separators. The ids
// are written as numbers, so renumbering window_ids fails here even where the rest of the code
// still agrees with itself.
TEST(RenderViewLayout, ToolTable)
{
    host_frame_t host;
    handler_log_t log;
    auto* view = new recording_render_view_t(host.frame, log);
    // The format is that of describe(): an empty long help leaves the line ending in "| " with its
    // trailing space. Separators take no id, so the twenty tools run from 1031 to 1050 without a
    // gap.
    const std::vector<std::string> expected = {
        "1031 check Lock View | Lock View | Lock View", "separator",
        "1032 normal New Tab | New Tab | New Tab", "separator",
        "1033 check Resume | Resume rendering | ",
        "1034 check Pause | Pause rendering | ", "separator",
        "1035 normal SaveImage | Save Image | ", "separator",
        "1036 normal tool | Renderer... | Renderer...",
        "1037 normal Change Render Mode | Change Render Mode | Change Render Mode",
        "1038 normal Change Resolution | Change Resolution | Change Resolution",
        "1039 check Fit viewport | Fit viewport | Fit viewport",
        "1040 normal Camera... | Camera... | Camera...", "separator",
        "1041 normal Output... | Output... | Output...",
        "1042 check Toggle Red Channel | Toggle Red Channel | Toggle Red Channel",
        "1043 check Toggle Green Channel | Toggle Green Channel | Toggle Green Channel",
        "1044 check Toggle Blue Channel | Toggle Blue Channel | Toggle Blue Channel",
        "1045 check Toggle Alpha Channel | Toggle Alpha Channel | Toggle Alpha Channel", "separator",
        "1046 check tool | Toggle rotation mode | Toggle rotation mode",
        "1047 check tool | Toggle pan mode | Toggle pan mode",
        "1048 check tool | Toggle zoom mode | Toggle zoom mode", "separator",
        "1049 normal Zoom Extents | Zoom Extents | Zoom Extents",
        "1050 normal Zoom Extents Selected | Zoom Extents Selected | Zoom Extents Selected",
    };
    EXPECT_EQ(describe(*view->tool_bar()), expected);
    // The list holds the ids of tools lacking a picture, so a failure prints which ones they are.
    EXPECT_EQ(testing::tools_without_icon(*view->tool_bar()), std::vector<int>{});
    EXPECT_EQ(view->tool_bar()->GetToolPacking(), 4);
    // Masking with both flags and comparing with zero requires that neither is set.
    EXPECT_EQ(view->tool_bar()->GetWindowStyleFlag() & (wxAUI_TB_TEXT | wxAUI_TB_GRIPPER), 0);
    // the tools that a narrow view has no room for stay at hand behind the overflow button
    EXPECT_NE(view->tool_bar()->GetWindowStyleFlag() & wxAUI_TB_OVERFLOW, 0);
    // Walks the ids as a number range, which works as long as window_ids keeps them consecutive
    // from lock_view to zoom_extents_selected. Normal tools report false too, so the check tools
    // need not be picked out.
    for (int id = window_ids::lock_view; id <= window_ids::zoom_extents_selected; ++id)
        EXPECT_FALSE(view->tool_bar()->GetToolToggled(id)) << id;
}

TEST(RenderViewLayout, WindowsAndStyles)
{
    host_frame_t host;
    handler_log_t log;
    auto* view = new recording_render_view_t(host.frame, log);
    EXPECT_EQ(view->GetBackgroundColour(), wxColour(20, 20, 20));
    EXPECT_EQ(view->GetName(), "panel");
    // Read straight after construction, before the test lets the frame handle a size event, at
    // which a wxFrame stretches a sole child over its client area.
    EXPECT_EQ(view->GetSize(), wxSize(644, 206));
    // Comparing with the full mask demands both bits; a test for non-zero would pass with one of
    // them.
    EXPECT_EQ(view->GetWindowStyleFlag() & (wxTAB_TRAVERSAL | wxCLIP_CHILDREN), wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    // the toolkit adds tab traversal to every notebook
    EXPECT_EQ(view->notebook()->GetWindowStyleFlag() & ~long(wxTAB_TRAVERSAL), 0x600831);
    EXPECT_EQ(view->notebook()->GetPageCount(), 0u);
    EXPECT_EQ(view->status_panel()->GetSize().y, 16);
    // one column: tool bar, notebook, status strip
    const wxSizerItemList& items = view->GetSizer()->GetChildren();
    // Must stop the test, not just fail: the loop below indexes column[] with the item's number,
    // and a fourth item would read past its end.
    ASSERT_EQ(items.size(), 3u);
    const struct {
        wxWindow* window;
        // Proportion 0 keeps a row at its own height and 1 lets it take what is left, so the
        // notebook alone grows with the view. The rows stand in sizer order.
        int proportion, border;
    } column[] = {{view->tool_bar(), 0, 0}, {view->notebook(), 1, 5}, {view->status_panel(), 0, 1}};
    int i = 0;
    for (const wxSizerItem* item : items) {
        EXPECT_EQ(item->GetWindow(), column[i].window) << i;
        EXPECT_EQ(item->GetProportion(), column[i].proportion) << i;
        EXPECT_EQ(item->GetBorder(), column[i].border) << i;
        EXPECT_TRUE(item->GetFlag() & wxEXPAND) << i;
        ++i;
    }
}

// Clicks the whole id range on two views: one that overrides the handlers and one plain layout as
// the counterpart. Together they show that each tool is bound to its own handler and that the
// default handlers let the event travel on to the frame.
TEST(RenderViewLayout, ClicksReachTheirHandlersAndDefaultsPassThem)
{
    // Indexed by id minus new_tab, so the order must follow the ids: 1032 gives entry 0, OnNewTab,
    // and 1050 gives entry 18, OnZoomExtentsSelected.
    const char* const names[] = {"OnNewTab", "OnResume", "OnPause", "OnSaveImage", "OnChooseRenderer",
                                 "OnChangeRenderMode", "OnChangeResolution", "OnFitViewport", "OnChangeCamera", "OnOutput",
                                 "OnToggleRedChannel", "OnToggleGreenChannel", "OnToggleBlueChannel", "OnToggleAlphaChannel",
                                 "OnToggleRotationMode", "OnTogglePanMode", "OnToggleZoomMode", "OnZoomExtents",
                                 "OnZoomExtentsSelected"};
    host_frame_t host;
    handler_log_t log;
    auto* view = new recording_render_view_t(host.frame, log);
    auto* plain = new RenderViewGUI(host.frame);
    std::vector<std::string> expected;
    for (int id = window_ids::lock_view; id <= window_ids::zoom_extents_selected; ++id) {
        // The event starts at the view, not at its tool bar. As a command event it climbs to the
        // parent window unless a handler consumes it, which is how it can reach the frame's
        // record.
        host.click(view, id);
        // The lock tool precedes new_tab, so it would index names[-1]. It also has no handler to
        // expect.
        if (id != window_ids::lock_view)
            expected.push_back(names[id - window_ids::new_tab] + (" " + std::to_string(id)));
    }
    EXPECT_EQ(log.calls, expected);
    // the overriding handlers consume the click; the lock tool has no handler and passes
    EXPECT_EQ(host.passed, std::vector<int>{window_ids::lock_view});

    // Drops the lock click left by the first view, so the list below holds the plain view's clicks
    // alone.
    host.passed.clear();
    std::vector<int> all;
    for (int id = window_ids::lock_view; id <= window_ids::zoom_extents_selected; ++id) {
        host.click(plain, id);
        all.push_back(id);
    }
    EXPECT_EQ(host.passed, all); // the layout's own handlers only skip
}

// Checks the two notebook events by different means: a page change is caused by a real selection,
// while a page close is sent as a hand-made event, since what matters there is who hears it and
// whether anyone vetoes.
TEST(RenderViewLayout, NotebookEventsAndClosingTheLastTab)
{
    host_frame_t host;
    handler_log_t log;
    auto* view = new recording_render_view_t(host.frame, log);
    // Placed at y = 210, just below the first view, which is 206 pixels high by default, so the
    // two do not overlap.
    auto* plain = new RenderViewGUI(host.frame, wxID_ANY, wxPoint(0, 210));
    wxAuiNotebook* notebook = view->notebook();
    notebook->AddPage(new wxPanel(notebook), "first");
    notebook->AddPage(new wxPanel(notebook), "second");
    // Whatever adding the pages recorded is dropped, so that the entry checked next comes from the
    // selection below.
    log.calls.clear();
    // SetSelection sends the page events; ChangeSelection would switch the page silently and leave
    // the log empty.
    notebook->SetSelection(1);
    // Guards the back() on the next line, which is undefined on an empty vector.
    ASSERT_FALSE(log.calls.empty());
    // rfind with position 0 returns 0 exactly when the string begins with the text, so the
    // notebook's id after the name is left out of the comparison.
    EXPECT_EQ(log.calls.back().rfind("OnNotebookPageChanged", 0), 0u);

    // the plain layout never vetoes: both tabs can be closed, the last one too
    auto* tabs = plain->GetChildren()[1];
    // The plain layout has no accessor like notebook() above, so its notebook is taken by
    // position, as the second child after the tool bar. The cast proves that the position still
    // holds a notebook.
    auto* plain_notebook = dynamic_cast<wxAuiNotebook*>(tabs);
    ASSERT_NE(plain_notebook, nullptr);
    plain_notebook->AddPage(new wxPanel(plain_notebook), "only");
    // A notify event starts out allowed and turns false on Veto, so IsAllowed below reveals
    // whether any handler on the way refused. Sending it by hand asks the handlers without
    // removing the page.
    wxAuiNotebookEvent close(wxEVT_AUINOTEBOOK_PAGE_CLOSE, plain_notebook->GetId());
    close.SetSelection(0);
    close.SetEventObject(plain_notebook);
    plain_notebook->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(close.IsAllowed());

    // the recording view is told of a close
    wxAuiNotebookEvent close_view(wxEVT_AUINOTEBOOK_PAGE_CLOSE, notebook->GetId());
    // No page is selected in this event: the test looks at the routing and not at a page.
    close_view.SetEventObject(notebook);
    notebook->GetEventHandler()->ProcessEvent(close_view);
    EXPECT_EQ(log.calls.back().rfind("OnNotebookPageClose", 0), 0u);
}

} // namespace
} // namespace dorevezuvi

namespace dorevezuvi {
namespace {

using testing::describe;
using testing::host_frame_t;

// The panel layouts with every handler recording the tool it was given.
#define RECORD(handler, Event) \
    void handler(Event& e) override { calls.push_back(std::string(#handler) + " " + std::to_string(e.GetId())); }

// Each RECORD line expands to an override that stores the handler's name and the event id,
// "OnCollapseAll 1057" for instance, and does not skip the event. The signature carries override,
// so a handler renamed in the layout breaks the build instead of silently recording nothing.
struct recording_outliner_t final : OutlinerGUI {
    explicit recording_outliner_t(wxWindow* parent) : OutlinerGUI(parent) {}
    RECORD(OnCollapseAll, wxCommandEvent)
    RECORD(OnFilterItems, wxCommandEvent)
    std::vector<std::string> calls;
};
// Shares the collapse and filter handlers, and their ids, with the outliner, and adds the lock and
// auto expand tools.
struct recording_attribute_editor_t final : AttributeEditor2GUI {
    explicit recording_attribute_editor_t(wxWindow* parent) : AttributeEditor2GUI(parent) {}
    RECORD(OnLockView, wxCommandEvent)
    RECORD(OnAutoExpand, wxCommandEvent)
    RECORD(OnCollapseAll, wxCommandEvent)
    RECORD(OnFilterItems, wxCommandEvent)
    std::vector<std::string> calls;
};
// The five icon size tools share one handler, so the recorded id is what tells them apart.
struct recording_browser_t final : BrowserGUI {
    explicit recording_browser_t(wxWindow* parent) : BrowserGUI(parent) {}
    RECORD(OnIconSize, wxCommandEvent)
    RECORD(OnNotebookPageChanged, wxAuiNotebookEvent)
    std::vector<std::string> calls;
    wxAuiNotebook* notebook() const { return m_notebook; }
};
#undef RECORD

// What the layouts keep protected, read through one accessor type per layout.
template <class Layout>
struct open_t : Layout {
    // a pointer to the base's member, taken here where it is accessible, read on the base object
    static wxAuiToolBar* bar(Layout* layout) { return layout->*(&open_t::m_toolBar); }
    // Member functions of a class template are instantiated when used, so a layout without
    // m_filterText can still go through bar(); field() is not called for the library panel.
    static CustomCaretTextCtrl* field(Layout* layout) { return layout->*(&open_t::m_filterText); }
};

// The filter field as describe() shows it: windows placed in a tool bar appear by window name,
// here the field between two bitmaps. Three of the four panels carry this group.
const std::vector<std::string> filter_group = {"control staticBitmap", "control text", "control staticBitmap"};

// Takes the first list by value and extends the copy, so a shared list such as outline can be
// joined into several tables.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Compares the tool bars of the four panels with their full tables. The pieces that panels have in
// common are written once, so a change to a shared tool must reach every panel that uses it.
TEST(PanelLayouts, ToolTables)
{
    host_frame_t host;
    auto* library = new LibraryPanelGUI(host.frame);
    auto* outliner = new recording_outliner_t(host.frame);
    auto* editor = new recording_attribute_editor_t(host.frame);
    auto* browser = new recording_browser_t(host.frame);
    // Used by the outliner and the attribute editor, whose collapse and filter tools carry the
    // same ids.
    const std::vector<std::string> outline = {"1057 normal CollapseAll | Collapse All | ", "separator",
                                              "1058 normal FilterItems | Filter Items | "};
    struct case_t {
        const char* name;
        wxAuiToolBar* bar;
        std::vector<std::string> tools;
    } cases[] = {
        {"library", open_t<LibraryPanelGUI>::bar(library),
         {"1053 normal NewUserLibrary | New User Library | ", "1054 normal NewLibraryFolder | New Folder | ",
          "1055 normal DeleteLibraryFolder | Delete Folder | ", "separator", "1056 normal LibraryShare | Share | ", "separator"}},
        {"outliner", open_t<OutlinerGUI>::bar(outliner), joined(outline, filter_group)},
        {"attribute editor", open_t<AttributeEditor2GUI>::bar(editor),
         joined(joined({"1051 check LockView | Lock View | ", "1052 check AutoExpand | Auto Expand | "}, outline), filter_group)},
        {"browser", open_t<BrowserGUI>::bar(browser),
         joined(filter_group, {"separator", "1059 check tool | Show extra small icons | ", "1060 check tool | Show small icons | ",
                               "1061 check tool | Show medium icons | ", "1062 check tool | Show large icons | ",
                               "1063 check tool | Show extra large icons | ", "separator"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(*c.bar), c.tools) << c.name;
        EXPECT_EQ(testing::tools_without_icon(*c.bar), std::vector<int>{}) << c.name;
        EXPECT_TRUE(c.bar->GetWindowStyleFlag() & wxAUI_TB_HORZ_LAYOUT) << c.name;
        // Goes by position here, since the bars mix tools with separators and controls. The kind
        // test leaves those out along with the normal tools.
        for (int i = 0; i < int(c.bar->GetToolCount()); ++i) {
            const wxAuiToolBarItem* tool = c.bar->FindToolByIndex(i);
            if (tool->GetKind() == wxITEM_CHECK) {
                EXPECT_FALSE(c.bar->GetToolToggled(tool->GetId())) << c.name;
            }
        }
    }
}

// Checks the looks the layouts give their panels, and the filter field's texts. A help provider
// has to be in place before the panels are built: SetHelpText hands the text to the current
// provider, and without one GetHelpText would return nothing.
TEST(PanelLayouts, ColoursPackingBordersAndTheFilterField)
{
    // context help is kept where the toolkit has a help provider
    std::unique_ptr<wxHelpProvider> previous(wxHelpProvider::Set(new wxSimpleHelpProvider));
    host_frame_t host;
    // Asked of the system, not written as a number, because it depends on the desktop theme.
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    auto* library = new LibraryPanelGUI(host.frame);
    auto* outliner = new OutlinerGUI(host.frame);
    auto* editor = new AttributeEditor2GUI(host.frame);
    auto* browser = new BrowserGUI(host.frame);
    // An unstyled bar that supplies the toolkit's default background, which also varies with the
    // theme. The browser's bar is compared with it.
    auto* toolkit_bar = new wxAuiToolBar(host.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_HORZ_LAYOUT);
    struct case_t {
        const char* name;
        wxPanel* panel;
        wxAuiToolBar* bar;
        int packing, border;
        // True where the layout gives its bar the system window colour as both background and
        // foreground; false where the background stays the toolkit's.
        bool window_colours;
        wxSize size;
    } cases[] = {
        {"library", library, open_t<LibraryPanelGUI>::bar(library), 4, 2, true, {500, 400}},
        {"outliner", outliner, open_t<OutlinerGUI>::bar(outliner), 0, 2, true, {500, 337}},
        {"attribute editor", editor, open_t<AttributeEditor2GUI>::bar(editor), 0, 2, true, {500, 337}},
        {"browser", browser, open_t<BrowserGUI>::bar(browser), 0, 5, false, {500, 300}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.panel->GetName(), "panel") << c.name;
        EXPECT_EQ(c.panel->GetSize(), c.size) << c.name;
        EXPECT_EQ(c.bar->GetToolPacking(), c.packing) << c.name;
        // The cast picks the overload by index. A bare 0 also converts to a null wxWindow or
        // wxSizer pointer, which makes the call ambiguous.
        const wxSizerItem* first = c.panel->GetSizer()->GetItem(std::size_t(0));
        EXPECT_EQ(first->GetWindow(), c.bar) << c.name;
        EXPECT_EQ(first->GetBorder(), c.border) << c.name;
        EXPECT_EQ(first->GetProportion(), 0) << c.name;
        const wxColour expected = c.window_colours ? window : toolkit_bar->GetBackgroundColour();
        EXPECT_EQ(c.bar->GetBackgroundColour(), expected) << c.name;
        // The browser's foreground is left unchecked, as the table makes no claim about it.
        if (c.window_colours) {
            EXPECT_EQ(c.bar->GetForegroundColour(), window) << c.name;
        }
    }
    EXPECT_EQ(library->GetBackgroundColour(), wxColour(20, 20, 20));
    EXPECT_EQ(browser->GetWindowStyleFlag() & wxFULL_REPAINT_ON_RESIZE, wxFULL_REPAINT_ON_RESIZE);

    for (CustomCaretTextCtrl* field : {open_t<OutlinerGUI>::field(outliner), open_t<AttributeEditor2GUI>::field(editor),
                                       open_t<BrowserGUI>::field(browser)}) {
        EXPECT_EQ(field->GetValue(), "");
        EXPECT_EQ(field->GetToolTipText(), "Filter items by name");
        // Comes back from the help provider installed at the top, unlike the tooltip, which the
        // window holds itself.
        EXPECT_EQ(field->GetHelpText(), "Filter items by name");
        EXPECT_EQ(field->GetSize(), wxSize(120, 20));
        // The same name that appears as "control text" in filter_group.
        EXPECT_EQ(field->GetName(), "text");
    }
    // Puts the earlier provider back and deletes the temporary one that Set returns. release()
    // gives up ownership first; otherwise the unique_ptr would delete the provider that is again
    // in use.
    delete wxHelpProvider::Set(previous.release());
}

TEST(PanelLayouts, HtmlViewAndBrowserNotebook)
{
    host_frame_t host;
    auto* html = new HtmlPanelGUI(host.frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200));
    // Stops the test before the child is taken by index below.
    ASSERT_EQ(html->GetChildren().size(), 1u);
    auto* view = dynamic_cast<wxHtmlWindow*>(html->GetChildren()[0]);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetName(), "htmlWindow");
    const wxSizerItem* item = html->GetSizer()->GetItem(std::size_t(0));
    EXPECT_EQ(item->GetProportion(), 1);
    // wxALL applies the border of 2 to all four sides, and wxEXPAND fills the width across the
    // sizer.
    EXPECT_EQ(item->GetFlag() & (wxEXPAND | wxALL), wxEXPAND | wxALL);
    EXPECT_EQ(item->GetBorder(), 2);

    auto* browser = new recording_browser_t(host.frame);
    EXPECT_EQ(browser->notebook()->GetWindowStyleFlag() & ~long(wxTAB_TRAVERSAL), 0x200031);
    EXPECT_EQ(browser->notebook()->GetPageCount(), 0u);
    // Item 0 is the tool bar, checked in the test before this one; the notebook follows it and
    // takes the remaining height.
    const wxSizerItem* pages = browser->GetSizer()->GetItem(std::size_t(1));
    EXPECT_EQ(pages->GetWindow(), browser->notebook());
    EXPECT_EQ(pages->GetProportion(), 1);
    EXPECT_EQ(pages->GetBorder(), 5);
}

// Sends all thirteen panel tool ids to all four panels, including ids a panel's own bar does not
// have. A panel must handle exactly its own and let the others climb to the frame: of 52 clicks,
// 11 are handled and 41 pass.
TEST(PanelLayouts, ClicksReachTheirHandlersOrPass)
{
    host_frame_t host;
    auto* library = new LibraryPanelGUI(host.frame);
    auto* outliner = new recording_outliner_t(host.frame);
    auto* editor = new recording_attribute_editor_t(host.frame);
    auto* browser = new recording_browser_t(host.frame);
    for (int id = 1051; id <= 1063; ++id) {
        host_frame_t::click(library, id);
        host_frame_t::click(outliner, id);
        host_frame_t::click(editor, id);
        host_frame_t::click(browser, id);
    }
    EXPECT_EQ(outliner->calls, (std::vector<std::string>{"OnCollapseAll 1057", "OnFilterItems 1058"}));
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"OnLockView 1051", "OnAutoExpand 1052", "OnCollapseAll 1057",
                                                        "OnFilterItems 1058"}));
    EXPECT_EQ(browser->calls, (std::vector<std::string>{"OnIconSize 1059", "OnIconSize 1060", "OnIconSize 1061",
                                                         "OnIconSize 1062", "OnIconSize 1063"}));
    // what no handler took went on to the frame: all thirteen of the library, the rest of the others
    std::map<int, int> passed;
    // The four panels report to the same frame, so arrivals are counted per id; the list itself
    // does not say which panel let an event through.
    for (int id : host.passed)
        ++passed[id];
    for (int id = 1051; id <= 1063; ++id) {
        // How many panels handle the id: 1057 is taken by the outliner and the editor, so 2 of 4
        // pass; 1051 by the editor alone, so 3 pass; 1060 by the browser alone, so 3 pass; 1053 by
        // none, so 4 pass.
        const int taken = (id == 1057 || id == 1058 ? 2 : 0) + (id <= 1052 ? 1 : 0) + (id >= 1059 ? 1 : 0);
        EXPECT_EQ(passed[id], 4 - taken) << id;
    }
    // the plain layouts pass everything
    host.passed.clear();
    auto* plain = new BrowserGUI(host.frame);
    for (int id = 1059; id <= 1063; ++id)
        host_frame_t::click(plain, id);
    EXPECT_EQ(host.passed.size(), 5u);

    browser->notebook()->AddPage(new wxPanel(browser->notebook()), "one");
    browser->notebook()->AddPage(new wxPanel(browser->notebook()), "two");
    // Leaves out the icon size clicks from above and anything the new pages recorded.
    browser->calls.clear();
    browser->notebook()->SetSelection(1);
    ASSERT_FALSE(browser->calls.empty());
    EXPECT_EQ(browser->calls.back().rfind("OnNotebookPageChanged", 0), 0u);
}

} // namespace
} // namespace dorevezuvi

namespace dorevezuvi {
namespace {

// Gives load_icon files that are missing, cut short, lying about their size, too large or of
// another format, and expects an empty bundle for each. It then builds and paints a tool bar with
// such a tool, since an unreadable icon must cost the picture and not the tool.
TEST(ToolIcons, MissingTruncatedOrOversizedFilesGiveToolsWithoutPictures)
{
    testing::temp_folder_t folder;
    const std::string truncated = (folder.path / "truncated-icon.png").string();
    {
        // A relative path: the test has to run from the folder that contains icons.
        wxFile source("icons/undo24.png");
        ASSERT_TRUE(source.IsOpened());
        // A PNG signature and header chunk take 33 bytes, so the first 100 keep a valid start and
        // the file breaks off after it.
        char head[100];
        ASSERT_EQ(source.Read(head, sizeof(head)), ssize_t(sizeof(head)));
        // The file is closed when this block ends, so the bytes are on disk before load_icon opens
        // it.
        wxFile cut(truncated, wxFile::write);
        cut.Write(head, sizeof(head));
    }
    // a 12 x 12 icon whose picture chunk claims a gigabyte the file does not hold: the toolkit's reader read
    // on past the end for half a minute and then showed garbage
    const std::string overlong = (folder.path / "overlong-icon.png").string();
    {
        const char* hex = "89504e470d0a1a0a0000000d494844520000000c0000000c080600000056755ce740000070494441542891cd8eb11140"
                          "6014833fce000a031840a34b630f85657476d22ad23380018ca0d0f8ef9c9fd34a959797e43df81d92406c5740f1e2db"
                          "242d00d945cc81f1a601ec40138634104913303cb4f7921c05c212f0658e4a126eb05d02f3f94a2d697db81a853adbed"
                          "a7f11f34005e7618f143b1aeea0000000049454e44ae000c080600000056755ce740000070494441542891cd8eb11140"
                          "6014833fce000a031840a34b630f85657476d22ad23380018ca0426082";
        std::string bytes;
        // Turns two hex digits into one byte, "89" into 137. Testing both characters ends the loop
        // at the terminator and ignores a single digit left over.
        for (const char* at = hex; at[0] && at[1]; at += 2)
            bytes.push_back(char(std::stoi(std::string(at, 2), nullptr, 16)));
        wxFile cut(overlong, wxFile::write);
        cut.Write(bytes.data(), bytes.size());
    }
    // files whose few header bytes claim a picture of gigabytes, which the toolkit's readers made before
    // reading a pixel: a targa file of 22 bytes (1.8 GB), and a PNG header claiming 100000 x 100000
    const std::string huge_targa = (folder.path / "huge.tga").string(), huge_png = (folder.path / "huge.png").string();
    // The wxFile closes as the lambda returns, so the file is complete when the caller goes on.
    const auto write_hex = [](const std::string& path, const char* hex) {
        std::string bytes;
        for (const char* at = hex; at[0] && at[1]; at += 2)
            bytes.push_back(char(std::stoi(std::string(at, 2), nullptr, 16)));
        wxFile file(path, wxFile::write);
        file.Write(bytes.data(), bytes.size());
    };
    write_hex(huge_targa, "16008900000a1a0b000000000d60e4600814" "8b6085ae");
    write_hex(huge_png, "89504e470d0a1a0a0000000d49484452000186a0000186a00806000000" "00000000" "0000000049454e44ae426082");
    // Failure shows in the returned bundle, which is not Ok.
    EXPECT_FALSE(load_icon("icons/no-such-icon.png").IsOk());
    EXPECT_FALSE(load_icon(truncated).IsOk());
    EXPECT_FALSE(load_icon(overlong).IsOk());
    EXPECT_FALSE(load_icon(huge_targa).IsOk());
    EXPECT_FALSE(load_icon(huge_png).IsOk());
    // sound PNG files whose one fault is their size: a side past 1024 pixels is refused, 1024 is read
    const struct {
        int width, height;
        bool read;
    } sizes[] = {{1024, 16, true}, {16, 1024, true}, {1025, 16, false}, {16, 1025, false}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // The same file is overwritten in each round.
        const std::string sized = (folder.path / "sized.png").string();
        ASSERT_TRUE(wxImage(size.width, size.height).SaveFile(sized, wxBITMAP_TYPE_PNG));
        // Confirms that the toolkit itself reads the file, so that a refusal on the next line is
        // due to load_icon's own limit and not to a bad file.
        ASSERT_TRUE(wxImage(sized, wxBITMAP_TYPE_PNG).IsOk()) << "the toolkit does not read the file";
        EXPECT_EQ(load_icon(sized).IsOk(), size.read);
    }
    // a sound picture of another format, which the toolkit reads whatever its name: icons are PNG files alone
    const std::string bitmap_file = (folder.path / "small.png").string();
    // Named .png but written as BMP, so accepting it would mean that the contents were not
    // checked.
    ASSERT_TRUE(wxImage(4, 4).SaveFile(bitmap_file, wxBITMAP_TYPE_BMP));
    EXPECT_FALSE(load_icon(bitmap_file).IsOk()) << "a BMP file was taken for an icon";
    // The counterpart to the refusals above: a loader that refused everything would fail here.
    EXPECT_TRUE(load_icon("icons/undo24.png").IsOk());

    host_frame_t host;
    auto* bar = new wxAuiToolBar(host.frame, wxID_ANY);
    // The last field asks for a separator after the tool: true in the first row gives the
    // "separator" line between the two tools in the description below.
    const tool_row_t rows[] = {
        {1, "missing", "icons/no-such-icon.png", wxITEM_NORMAL, "missing", "", true},
        {2, "present", "icons/undo24.png", wxITEM_CHECK, "present", "", false},
    };
    add_tools(*bar, rows);
    recolour_tools(*bar); // the tool without a picture is left as it is
    // The tool bar takes ownership of the art provider and deletes it.
    bar->SetArtProvider(new AuiToolBarArt);
    // Lays out the tools added so far, so it has to follow add_tools.
    bar->Realize();
    EXPECT_EQ(describe(*bar), (std::vector<std::string>{"1 normal missing | missing | ", "separator", "2 check present | present | "}));
    // Exactly tool 1 lacks a picture; tool 2 shows that its neighbour's failure did not affect it.
    EXPECT_EQ(testing::tools_without_icon(*bar), std::vector<int>{1});
    const wxImage shown = testing::grab_window(bar); // painted with a tool that has no picture
    EXPECT_TRUE(shown.IsOk());
}

} // namespace
} // namespace dorevezuvi
