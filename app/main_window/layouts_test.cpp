// The generated layouts: their tool tables read back from the tool bars, their windows and styles, and
// the routing of tool clicks and notebook events to the virtual handlers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "app/main_window/layout_testing.h"
#include "app/main_window/render_view_gui.h"
#include "app/main_window/window_ids.h"

namespace dorevezuvi {
namespace {

using testing::describe;
using testing::host_frame_t;

// Records which handler a layout routed an event to.
struct handler_log_t {
    std::vector<std::string> calls;
};

class recording_render_view_t final : public RenderViewGUI {
public:
    recording_render_view_t(wxWindow* parent, handler_log_t& log) : RenderViewGUI(parent), log_(log) {}
    wxAuiToolBar* tool_bar() const { return m_toolBar; }
    wxAuiNotebook* notebook() const { return m_notebook; }
    wxPanel* status_panel() const { return m_statusPanel; }

private:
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

TEST(RenderViewLayout, ToolTable)
{
    host_frame_t host;
    handler_log_t log;
    auto* view = new recording_render_view_t(host.frame, log);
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
    EXPECT_EQ(testing::tools_without_icon(*view->tool_bar()), std::vector<int>{});
    EXPECT_EQ(view->tool_bar()->GetToolPacking(), 4);
    EXPECT_EQ(view->tool_bar()->GetWindowStyleFlag() & (wxAUI_TB_TEXT | wxAUI_TB_GRIPPER | wxAUI_TB_OVERFLOW), 0);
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
    EXPECT_EQ(view->GetSize(), wxSize(644, 206));
    EXPECT_EQ(view->GetWindowStyleFlag() & (wxTAB_TRAVERSAL | wxCLIP_CHILDREN), wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    // the toolkit adds tab traversal to every notebook
    EXPECT_EQ(view->notebook()->GetWindowStyleFlag() & ~long(wxTAB_TRAVERSAL), 0x600831);
    EXPECT_EQ(view->notebook()->GetPageCount(), 0u);
    EXPECT_EQ(view->status_panel()->GetSize().y, 16);
    // one column: tool bar, notebook, status strip
    const wxSizerItemList& items = view->GetSizer()->GetChildren();
    ASSERT_EQ(items.size(), 3u);
    const struct {
        wxWindow* window;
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

TEST(RenderViewLayout, ClicksReachTheirHandlersAndDefaultsPassThem)
{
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
        host.click(view, id);
        if (id != window_ids::lock_view)
            expected.push_back(names[id - window_ids::new_tab] + (" " + std::to_string(id)));
    }
    EXPECT_EQ(log.calls, expected);
    // the overriding handlers consume the click; the lock tool has no handler and passes
    EXPECT_EQ(host.passed, std::vector<int>{window_ids::lock_view});

    host.passed.clear();
    std::vector<int> all;
    for (int id = window_ids::lock_view; id <= window_ids::zoom_extents_selected; ++id) {
        host.click(plain, id);
        all.push_back(id);
    }
    EXPECT_EQ(host.passed, all); // the layout's own handlers only skip
}

TEST(RenderViewLayout, NotebookEventsAndClosingTheLastTab)
{
    host_frame_t host;
    handler_log_t log;
    auto* view = new recording_render_view_t(host.frame, log);
    auto* plain = new RenderViewGUI(host.frame, wxID_ANY, wxPoint(0, 210));
    wxAuiNotebook* notebook = view->notebook();
    notebook->AddPage(new wxPanel(notebook), "first");
    notebook->AddPage(new wxPanel(notebook), "second");
    log.calls.clear();
    notebook->SetSelection(1);
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back().rfind("OnNotebookPageChanged", 0), 0u);

    // the plain layout never vetoes: both tabs can be closed, the last one too
    auto* tabs = plain->GetChildren()[1];
    auto* plain_notebook = dynamic_cast<wxAuiNotebook*>(tabs);
    ASSERT_NE(plain_notebook, nullptr);
    plain_notebook->AddPage(new wxPanel(plain_notebook), "only");
    wxAuiNotebookEvent close(wxEVT_AUINOTEBOOK_PAGE_CLOSE, plain_notebook->GetId());
    close.SetSelection(0);
    close.SetEventObject(plain_notebook);
    plain_notebook->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(close.IsAllowed());

    // the recording view is told of a close
    wxAuiNotebookEvent close_view(wxEVT_AUINOTEBOOK_PAGE_CLOSE, notebook->GetId());
    close_view.SetEventObject(notebook);
    notebook->GetEventHandler()->ProcessEvent(close_view);
    EXPECT_EQ(log.calls.back().rfind("OnNotebookPageClose", 0), 0u);
}

} // namespace
} // namespace dorevezuvi
