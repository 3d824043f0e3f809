// The render view panel: its tabs, tool bar, status strip, title bar, the controller's broadcast, the tool
// commands and the five selector menus.
#include "app/RenderView/render_view.h"

#include <random>

#include <wx/aui/aui.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/application/app_manager.h"
#include "app/application/message_box.h"
#include "app/commands/connections.h"
#include "app/commands/graph_commands.h"
#include "app/commands/node_helpers.h"
#include "app/commands/nodes_change_graph_command.h"
#include "app/commands/value_commands.h"
#include "app/commands/view_helpers.h"
#include "app/library/duplication.h"
#include "app/main_window/aui_art.h"
#include "app/main_window/resolution_dialog.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"
#include "image_files/writers.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

namespace api = quorvel::api;
namespace ids = window_ids;

// The view's own broadcast handler: it outlives the view when someone still holds it, and then does nothing.
class rv_event_handler_t final : public iface::listed_object_t<iface::i_event_handler_t> {
public:
    explicit rv_event_handler_t(RenderView* view) : view_(view) {}
    void handle(const iface::iptr<iface::i_event_t>& event) override
    {
        if (view_)
            view_->handle(event);
    }
    // Not owned. The view's destructor sets it to null, and handle() tests it before it forwards.
    RenderView* view_;
};

namespace {

// Command ids for the three title buttons, taken from wxNewId so that they do not collide with the
// ids in window_ids.
struct title_ids_t {
    int minimize = wxNewId(), maximize = wxNewId(), close = wxNewId();
};
const title_ids_t& title_ids()
{
    // Made on the first call and then shared by the views. That is enough, as a view binds its
    // handlers on itself and hears its own tool bar's events.
    static const title_ids_t ids;
    return ids;
}

// Gives an empty string for a node that is not an unknown map or whose "name" entry is not a
// string, so callers can use the result as a label without a check.
std::string node_name(const iface::iptr<iface::i_unknown_t>& node)
{
    auto map = iface::query<iface::i_unknown_map_t>(node);
    if (!map)
        return std::string();
    auto text = iface::query<iface::i_string_t>(map->get("name"));
    return text ? text->str() : std::string();
}

bool same_object(const iface::iptr<iface::i_unknown_t>& a, const iface::iptr<iface::i_unknown_t>& b)
{
    // Two interface pointers to one object may differ, so their identities are compared. A null
    // `a` matches nothing, not even a null `b`: with no current renderer no menu entry gets a
    // check mark.
    return a && iface::identity(a).get() == iface::identity(b).get();
}

// Finds the integer node that feeds a plug of the renderer. The result is null when the plug is
// missing, unconnected or fed by something other than an integer, so callers must test it.
iface::iptr<api::i_int_t> plug_int(const iface::iptr<iface::i_unknown_t>& renderer, const char* plug_name)
{
    auto node = iface::query<api::i_node1_t>(renderer);
    auto plug = node ? node->find_plug(plug_name) : nullptr;
    if (!plug || plug->connections().empty())
        return {};
    // The first connection is taken. The test for an empty set above is what makes this
    // dereference valid.
    return iface::query<api::i_int_t>(*plug->connections().begin());
}

} // namespace

// The view keeps its own handler twice: the reference holds it alive, and the raw pointer lets the
// destructor reach its `view_` even when `event_handler` has come to hold another one.
RenderView::RenderView(wxWindow* parent, app_manager_t* controller, app_manager_t* controller_events, int samples,
                       bool has_title_bar)
    : RenderViewGUI(parent, wxID_ANY, wxDefaultPosition, wxSize(644, 206), wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_ownHandler(new rv_event_handler_t(this)), m_ownHandlerRef(static_cast<iface::i_event_handler_t*>(m_ownHandler)),
      event_handler(m_ownHandlerRef), m_controller(controller),
      m_controllerEvents(static_cast<iface::i_event_handler_t*>(controller_events)), m_multisamples(samples),
      m_hasTitleBar(has_title_bar)
{
    m_controller->register_panel(this);
    SetBackgroundColour(wxColour(20, 20, 20));
    m_notebook->SetBackgroundColour(GetBackgroundColour());
    m_notebook->SetArtProvider(m_controller->new_aui_tab_art());
    m_notebook->GetAuiManager().GetArtProvider()->SetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE, 0);
    // Stays hidden until the deferred call at the end of the constructor, when the view has had a
    // chance to get its real size in place of the 644 by 206 it starts with.
    m_notebook->Hide();
    if (m_hasTitleBar) {
        const title_ids_t& title = title_ids();
        // The stretch takes up the free width, which pushes the three title buttons to the right
        // end of the bar.
        m_toolBar->AddStretchSpacer(1);
        m_toolBar->AddTool(title.minimize, wxGetTranslation("Minimize"), load_icon("icons/DorevezUviMinimize16Minimal.png"),
                           wxBitmapBundle(), wxITEM_NORMAL, wxGetTranslation("Minimize"), wxGetTranslation("Minimize"), nullptr);
        m_toolBar->AddTool(title.maximize, wxGetTranslation("Maximize"), load_icon("icons/DorevezUviMaximize16Minimal.png"),
                           wxBitmapBundle(), wxITEM_NORMAL, wxGetTranslation("Maximize"), wxGetTranslation("Maximize"), nullptr);
        m_toolBar->AddTool(title.close, wxGetTranslation("Close"), load_icon("icons/DorevezUviClose16Minimal.png"),
                           wxBitmapBundle(), wxITEM_NORMAL, wxGetTranslation("Close"), wxGetTranslation("Close"), nullptr);
        m_toolBar->Realize();
        // A tool event is a command event and travels up from the bar to the view, so it can be
        // bound here. The top window is looked up at the click, not now, because docking or
        // floating the pane gives the view another one.
        Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
            if (auto* top = dynamic_cast<wxTopLevelWindow*>(find_top_level_parent(this)))
                top->Iconize(true);
        }, title.minimize);
        Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
            if (auto* top = dynamic_cast<wxTopLevelWindow*>(find_top_level_parent(this)))
                top->Maximize(!top->IsMaximized());
        }, title.maximize);
        Bind(wxEVT_TOOL, [this](wxCommandEvent&) {
            // Without force the window's close handler may still veto.
            if (wxWindow* top = find_top_level_parent(this))
                top->Close(false);
        }, title.close);
        m_toolBar->Bind(wxEVT_LEFT_DOWN, &RenderView::on_bar_left_down, this);
        m_toolBar->Bind(wxEVT_LEFT_UP, &RenderView::on_bar_left_up, this);
        m_toolBar->Bind(wxEVT_LEFT_DCLICK, &RenderView::on_bar_double_click, this);
        m_toolBar->Bind(wxEVT_MOTION, &RenderView::on_bar_motion, this);
        // The capture is already gone when this event comes, so the drag just ends and nothing is
        // released. wxWidgets expects a window that captures the mouse to handle this event.
        m_toolBar->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
    }
    // Comes after the title buttons are added, so that the bar handed over already holds them.
    recolour_tools(*m_toolBar);
    m_toolBar->SetArtProvider(m_controller->new_aui_tool_bar_art());
    m_statusPanel->SetBackgroundColour(wxColour(33, 33, 33));
    const wxFont font(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "MS Shell Dlg 2");
    m_statusPanel->SetFont(font);
    {
        wxClientDC dc(m_statusPanel);
        dc.SetFont(font);
        // Two pixels above and two below the text, which draw_status puts at y = 2: a text height
        // of 14 gives a strip of 18. The width of -1 leaves the width to the layout.
        m_statusPanel->SetMinSize(wxSize(-1, dc.GetTextExtent("Xp").y + 4));
    }
    m_controller->log() << "Creating default RenderView page..." << std::flush;
    auto* page = new RenderViewPage(m_notebook, m_controller, m_multisamples);
    // From here on the notebook keeps at least one page until the destructor: OnNotebookPageClose
    // vetoes closing the last tab and keep_first_tab stops at one.
    m_notebook->AddPage(page, page->tab_label(), true);
    m_controller->log() << "done" << std::endl;
    // The three navigation tools work as a radio group, kept so by set_navigation_mode. Rotation
    // is the one that starts pressed.
    m_toolBar->ToggleTool(ids::rotation_mode, true);
    m_toolBar->ToggleTool(ids::pan_mode, false);
    m_toolBar->ToggleTool(ids::zoom_mode, false);
    // Needs the page added above, as it returns at once when there is no current page.
    update_tools();
    m_statusTimer = std::make_unique<wxTimer>(this);
    // The tick polls the tabs' visibility and repaints the strip. The repaint is also what takes
    // an expired note off the screen: nothing else fires when its time is up.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        for (std::size_t i = 0; i < m_notebook->GetPageCount(); ++i)
            if (auto* tab = dynamic_cast<RenderViewPage*>(m_notebook->GetPage(i)))
                tab->refresh_visibility();
        m_statusPanel->Refresh();
    });
    m_statusTimer->Start(2000);
    m_statusPanel->Bind(wxEVT_PAINT, &RenderView::paint_status, this);
    m_toolBar->Bind(wxEVT_AUITOOLBAR_OVERFLOW_CLICK, &RenderView::on_overflow, this);
    Layout();
    // Runs from the event loop after construction. The notebook is shown and laid out inside
    // Freeze and Thaw so that the steps between do not flicker, and the tabs fit themselves last,
    // when the notebook has its size. If the view goes first, wxWidgets drops the pending call.
    CallAfter([this] {
        Freeze();
        m_notebook->Show();
        Layout();
        Thaw();
        for (std::size_t i = 0; i < m_notebook->GetPageCount(); ++i)
            if (auto* tab = dynamic_cast<RenderViewPage*>(m_notebook->GetPage(i)))
                tab->update_layout();
    });
}

RenderView::~RenderView()
{
    // Undoes register_panel from the constructor, before the parts of the view are taken down.
    m_controller->unregister_panel(this);
    // the handler in `event_handler` may have been replaced: the view's own one is told it has gone
    m_ownHandler->view_ = nullptr;
    // The view may go in the middle of a title bar drag, and wxWidgets does not allow a window to
    // be destroyed while it holds the mouse capture.
    if (m_toolBar->HasCapture())
        m_toolBar->ReleaseMouse();
    // The timer's handler walks the notebook's pages, so it is stopped before they are deleted.
    m_statusTimer.reset();
    // From now on current_page() gives null and OnNotebookPageChanged returns at once, so page
    // events raised by the deletion below do not touch half-removed tabs.
    m_closing = true;
    // the tabs go first: each removes its callbacks while the controller is still at hand
    m_notebook->DeleteAllPages();
}

// The way the rest of the view reaches the shown tab. Null is a normal result, during closing and
// during a page's removal, so callers test it.
RenderViewPage* RenderView::current_page() const
{
    if (m_closing)
        return nullptr;
    const int selected = m_notebook->GetSelection();
    if (selected == wxNOT_FOUND || std::size_t(selected) >= m_notebook->GetPageCount())
        return nullptr; // also while the notebook removes a page
    return dynamic_cast<RenderViewPage*>(m_notebook->GetPage(std::size_t(selected)));
}

bool RenderView::tool_on(int id) const { return m_toolBar->GetToolToggled(id); }
// The tool's pressed state is itself the setting, with no copy in a field that could disagree with
// it.
bool RenderView::is_fit_viewport() const { return tool_on(ids::fit_viewport); }

iface::iptr<iface::i_unknown_t> RenderView::current_renderer() const
{
    RenderViewPage* page = current_page();
    return page ? page->renderer() : nullptr;
}

bool RenderView::pick_at(const wxPoint& point, api::screen_hit_t& hit)
{
    RenderViewPage* page = current_page();
    // False both without a page and when the page's pick returns 0, so `hit` should be read only
    // after true.
    return page && page->pick(point, hit) != 0;
}

bool RenderView::mouse_canvas_position(wxPoint& point) const
{
    RenderViewPage* page = current_page();
    if (!page)
        return false;
    point = page->mouse_position();
    return true;
}

void RenderView::add_page(const iface::iptr<iface::i_unknown_t>& node, const std::string& output_name)
{
    auto* page = new RenderViewPage(m_notebook, m_controller, m_multisamples);
    // Set before the page is added, because the tab label on the next line is asked from the page
    // and should fit the output it shows.
    page->set_output(node, output_name);
    m_notebook->AddPage(page, page->tab_label(), true);
}

wxString RenderView::caption() const
{
    RenderViewPage* page = current_page();
    return page ? page->caption() : wxString("Render View");
}

// Brings the tab's caption to the places that show it: the view's label, the pane's caption bar
// and, for a floating pane, the title of its frame. update_tools calls it, so it runs often and
// has to be cheap when nothing changed.
void RenderView::set_pane_caption()
{
    const wxString text = caption();
    // the view's label is its name: a pane made for the view takes it as its caption from the start, also
    // before the view is in a manager, as while it is constructed
    SetLabel(text);
    // Null while the view is in no managed window; the label set above is then the whole effect.
    wxAuiManager* manager = wxAuiManager::GetManager(this);
    if (manager) {
        wxAuiPaneInfo& pane = manager->GetPane(this);
        // the manager lays out and draws the whole main window again: only for a caption that changed, not
        // for every node of a deleted selection
        if (pane.IsOk() && pane.caption != text) {
            pane.Caption(text);
            // The parent of a floating pane is the small frame around it, which has a title of its
            // own besides the pane's caption.
            if (pane.IsFloating() && GetParent()) {
                GetParent()->SetLabel(text);
                if (auto* frame = dynamic_cast<wxFrame*>(GetParent()))
                    frame->SetTitle(text);
            }
            // A changed wxAuiPaneInfo shows on the screen only after the manager's Update.
            manager->Update();
        }
    }
}

// Sets the tool bar, the caption and the status strip from the current page. Call it after a
// change of page, renderer or pause state; it reads state and changes none of the page's.
void RenderView::update_tools()
{
    RenderViewPage* page = current_page();
    if (!page)
        return;
    // A page without a renderer counts as paused: the pause tool is down and the resume tool up.
    bool paused = true;
    if (auto renderer = iface::query<api::i_renderer_t>(page->renderer()))
        paused = renderer->is_paused();
    m_toolBar->ToggleTool(ids::resume, !paused);
    m_toolBar->ToggleTool(ids::pause, paused);
    set_pane_caption();
    // One bit for each channel: 1 red, 2 green, 4 blue, 8 alpha. on_toggle_channel builds the mask
    // with the same bits, so the two must change together.
    const int mask = page->channel_mask();
    m_toolBar->ToggleTool(ids::red_channel, mask & 1);
    m_toolBar->ToggleTool(ids::green_channel, mask & 2);
    m_toolBar->ToggleTool(ids::blue_channel, mask & 4);
    m_toolBar->ToggleTool(ids::alpha_channel, mask & 8);
    m_toolBar->Refresh();
    m_statusPanel->Refresh();
}

void RenderView::keep_first_tab()
{
    // the outputs the other tabs showed were the project's that went
    while (m_notebook->GetPageCount() > 1)
        m_notebook->DeletePage(m_notebook->GetPageCount() - 1);
}

// Hands out menu ids by position and keeps them for the next menu, so that opening menus does not
// use up new ids each time. After a menu of 12 entries, one of 15 takes the same 12 and adds 3.
// Reuse works because the handlers are bound on the menu itself and go with it.
int RenderView::next_menu_id(std::size_t& cursor)
{
    if (cursor >= m_menuIds.size())
        m_menuIds.push_back(wxNewId());
    return m_menuIds[cursor++];
}

// Passes a broadcast on to the tabs, then brings the tools up to date. The first interface that
// matches decides, so the order of the tests counts for an event that offers several of them.
void RenderView::handle(const iface::iptr<iface::i_event_t>& event)
{
    // Reads the page count afresh on each round and passes over pages that are not a
    // RenderViewPage.
    const auto each = [this](auto&& action) {
        for (std::size_t i = 0; i < m_notebook->GetPageCount(); ++i)
            if (auto* tab = dynamic_cast<RenderViewPage*>(m_notebook->GetPage(i)))
                action(*tab);
    };
    if (iface::query<i_renderer_status_change_event_t>(event)) {
        update_tools();
    } else if (iface::query<i_file_opened_event_t>(event)) {
        // The extra tabs go before the event is passed on, so just the remaining one is set up for
        // the opened project.
        keep_first_tab();
        each([](RenderViewPage& tab) { tab.on_file_opened(); });
        update_tools();
    } else if (iface::query<i_file_new_event_t>(event)) {
        keep_first_tab();
        each([](RenderViewPage& tab) { tab.on_file_new(); });
        update_tools();
    } else if (auto removed = iface::query<GraphEditor::i_node_removed_event_t>(event)) {
        const auto node = iface::query<iface::i_unknown_t>(removed->item());
        // The tabs hear of it before update_tools, which then reads the renderer and caption they
        // have after the removal.
        each([&node](RenderViewPage& tab) { tab.on_node_removed(node); });
        update_tools();
    } else if (iface::query<GraphEditor::i_node_added_event_t>(event)) {
        each([](RenderViewPage& tab) { tab.on_node_added(); });
        update_tools();
    } else if (auto renamed = iface::query<GraphEditor::i_renamed_event_t>(event)) {
        // A rename of something other than a node changes no tab text and is ignored.
        if (iface::query<GraphEditor::i_node_t>(renamed->item())) {
            each([](RenderViewPage& tab) { tab.on_node_renamed(); });
            set_pane_caption();
        }
    } else if (iface::query<GraphEditor::i_selection_changed_event_t>(event)) {
        each([](RenderViewPage& tab) { tab.on_selection_changed(); });
    } else if (iface::query<i_qv_node_changed_event_t>(event)) {
        // A changed node may alter what the selection covers in the picture, so the tabs drop
        // their masks; the tools do not depend on it.
        each([](RenderViewPage& tab) { tab.invalidate_selection_mask(); });
    }
}

namespace {

const int status_left = 16;

} // namespace

// Puts a message in the status strip in place of the page's text for about six seconds. A second
// note replaces the first and starts the time again.
void RenderView::show_note(const wxString& note)
{
    m_note = note;
    // The steady clock is not moved by changes of the system time, so the note lasts as long as
    // meant. It leaves the screen with the first repaint after that, with the two-second timer at
    // about 8 seconds at the latest.
    m_noteUntil = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    m_statusPanel->Refresh();
}

bool RenderView::note_shown() const
{
    // The text is not erased when its time is up; the clock alone decides. An empty note counts as
    // none, so show_note with an empty string brings the page's text back early.
    return !m_note.empty() && std::chrono::steady_clock::now() < m_noteUntil;
}

// The whole text, without the shortening that draw_status applies to make it fit the panel.
wxString RenderView::status_line() const
{
    if (note_shown())
        return m_note;
    RenderViewPage* page = current_page();
    return page ? page->status_text() : wxString();
}

// Takes a plain wxDC, so the strip can be drawn on something other than a paint event's context.
void RenderView::draw_status(wxDC& dc) const
{
    // Must come before the text is measured below: the fitting asks this same dc for its widths.
    dc.SetFont(m_statusPanel->GetFont());
    dc.SetTextForeground(wxColour(200, 200, 200));
    // a note is one sentence, drawn whole: the panel's edge cuts what does not fit
    if (note_shown()) {
        dc.DrawText(m_note, status_left, 2);
        return;
    }
    RenderViewPage* page = current_page();
    if (!page)
        return;
    // The margin is taken off on both sides: a panel 400 wide leaves 400 - 2 * 16 = 368 pixels for
    // the text. The callback measures candidates in the strip's own font.
    const std::string fitted =
        view_math::fit_status_text(page->status_text().ToStdString(wxConvUTF8), m_statusPanel->GetClientSize().x - 2 * status_left,
                                   [&dc](const std::string& text) { return dc.GetTextExtent(wxString::FromUTF8(text)).x; });
    dc.DrawText(wxString::FromUTF8(fitted), status_left, 2);
}

void RenderView::paint_status(wxPaintEvent& event)
{
    // wxWidgets requires a wxPaintDC in a paint handler, also when there is nothing to draw; it
    // marks the area as painted.
    wxPaintDC dc(m_statusPanel);
    draw_status(dc);
    event.Skip();
}

// --- title bar

namespace {

// Whether a press at `at` lands on a button of the bar (the stretch and separators are the title's own).
bool on_tool(wxAuiToolBar* bar, wxPoint at)
{
    // spacers and separators have no id of their own
    const wxAuiToolBarItem* item = bar->FindToolByPosition(at.x, at.y);
    return item && item->GetId() != wxID_ANY;
}

} // namespace

// Starts moving the whole window when the bar is pressed beside its buttons. Motion moves it, and
// the button's release or a lost capture ends it.
void RenderView::on_bar_left_down(wxMouseEvent& event)
{
    // The bar still needs the press for its own buttons.
    event.Skip();
    if (!m_hasTitleBar || m_dragging)
        return;
    // Screen coordinates, because the bar moves along with the window: positions relative to it
    // would change with the drag itself.
    m_dragLast = wxGetMousePosition();
    if (on_tool(m_toolBar, m_toolBar->ScreenToClient(m_dragLast)))
        return;
    m_dragging = true;
    // With the capture, motion and the release reach the bar even when the pointer runs ahead of
    // the window and leaves it.
    if (!m_toolBar->HasCapture())
        m_toolBar->CaptureMouse();
}

void RenderView::on_bar_motion(wxMouseEvent& event)
{
    if (!m_dragging || !m_hasTitleBar) {
        // Outside a drag the bar gets the motion for its hover drawing; during one it does not.
        event.Skip();
        return;
    }
    const wxPoint now = wxGetMousePosition();
    const wxPoint delta = now - m_dragLast;
    // The window moves by the step since the last event, not since the press. From (100, 100) to
    // (107, 98) it moves by (7, -2), and (107, 98) is the base of the next step.
    m_dragLast = now;
    if (wxWindow* top = find_top_level_parent(this))
        top->Move(top->GetPosition() + delta);
}

void RenderView::on_bar_left_up(wxMouseEvent& event)
{
    event.Skip();
    if (!m_dragging)
        return;
    m_dragging = false;
    // Guarded by HasCapture, since releasing a capture that is not held is an error in wxWidgets.
    if (m_toolBar->HasCapture())
        m_toolBar->ReleaseMouse();
}

void RenderView::on_bar_double_click(wxMouseEvent& event)
{
    event.Skip();
    // The handler is bound on the bar, so the event's position is already in the bar's
    // coordinates, as on_tool needs. A double click on a button is two presses of it and must not
    // resize the window.
    if (on_tool(m_toolBar, event.GetPosition()))
        return;
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(find_top_level_parent(this)))
        top->Maximize(!top->IsMaximized());
}

// --- tools

void RenderView::OnNewTab(wxCommandEvent&)
{
    auto* page = new RenderViewPage(m_notebook, m_controller, m_multisamples);
    m_notebook->AddPage(page, page->tab_label(), true);
    update_tools();
}

void RenderView::OnResume(wxCommandEvent&)
{
    RenderViewPage* page = current_page();
    if (!page)
        return;
    if (auto renderer = iface::query<api::i_renderer_t>(page->renderer())) {
        renderer->resume();
        // Tells the other panels, since another view may show the same renderer and its tools must
        // follow.
        m_controller->broadcast_event(iface::iptr<iface::i_event_t>(
            static_cast<iface::i_event_t*>(new renderer_status_change_event_t(page->renderer()))));
    }
    // Also reached when the page has no renderer: the tools then go back to the paused state
    // whatever the click did to them.
    update_tools();
}

void RenderView::OnPause(wxCommandEvent&)
{
    RenderViewPage* page = current_page();
    if (!page)
        return;
    if (auto renderer = iface::query<api::i_renderer_t>(page->renderer())) {
        renderer->pause();
        m_controller->broadcast_event(iface::iptr<iface::i_event_t>(
            static_cast<iface::i_event_t*>(new renderer_status_change_event_t(page->renderer()))));
    }
    update_tools();
}

// Reads the page's output and writes it to `path`. False means that nothing was saved; a message
// appears only for a failed write, not for a missing page or image.
bool RenderView::save_image(const std::string& path)
{
    RenderViewPage* page = current_page();
    if (!page)
        return false;
    // The range and gamma for reading the image depend on the file to be written, so they are
    // worked out before the read.
    const view_math::save_limits_t limits = view_math::save_limits(path);
    boost::shared_ptr<any_image> image;
    if (!page->read_output_image(image, limits.lower, limits.upper, limits.gamma) || !image)
        return false;
    try {
        // The writer reports failure by an exception. It is caught here, shown to the user and
        // turned into false, so it does not run on into the event loop.
        image_files::write_image_file(path, image);
    } catch (const std::exception& error) {
        show_message(std::string("The image couldn't be saved: ") + error.what(), "Save Image", message_ok | message_centre);
        return false;
    }
    return true;
}

void RenderView::OnSaveImage(wxCommandEvent&)
{
    if (!current_page())
        return;
    const std::string filter = wx_to_utf8(wxGetTranslation(
        "All image files (*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.exr;*.hdr)|*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.exr;*.hdr|"
        "All HDRI files (*.exr;*.hdr)|*.exr;*.hdr|JPEG files (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG files (*.png)|*.png|"
        "BMP files (*.bmp)|*.bmp|TIFF files (*.tif;*.tiff)|*.tif;*.tiff|EXR files (*.exr)|*.exr|HDR files (*.hdr)|*.hdr"));
    const std::string path = choose_file("Save image as...", filter, true, {this});
    // An empty path means no file was chosen.
    if (!path.empty())
        save_image(path);
}

void RenderView::OnFitViewport(wxCommandEvent& event)
{
    // The tool has already changed its state when its event arrives, so the layout works with the
    // new setting.
    if (RenderViewPage* page = current_page())
        page->update_layout();
    Refresh();
    event.Skip();
}

void RenderView::on_toggle_channel(wxCommandEvent&)
{
    RenderViewPage* page = current_page();
    if (!page)
        return;
    // The mask is built from the four tools afresh, not by flipping one bit: red and blue down,
    // green and alpha up give 1 + 4 = 5.
    page->set_channel_mask((tool_on(ids::red_channel) ? 1 : 0) | (tool_on(ids::green_channel) ? 2 : 0) |
                           (tool_on(ids::blue_channel) ? 4 : 0) | (tool_on(ids::alpha_channel) ? 8 : 0));
    page->Refresh();
}

void RenderView::set_navigation_mode(int id)
{
    // Setting the three together gives the radio behaviour. It also presses the chosen tool again
    // when a click on the active mode has just let it up.
    for (int tool : {ids::rotation_mode, ids::pan_mode, ids::zoom_mode})
        m_toolBar->ToggleTool(tool, tool == id);
    m_toolBar->Refresh();
}

void RenderView::OnToggleRotationMode(wxCommandEvent&) { set_navigation_mode(ids::rotation_mode); }
void RenderView::OnTogglePanMode(wxCommandEvent&) { set_navigation_mode(ids::pan_mode); }
void RenderView::OnToggleZoomMode(wxCommandEvent&) { set_navigation_mode(ids::zoom_mode); }

// Fits the camera to the scene or to the selection. The lock view tool blocks both, and so does a
// page without a renderer.
void RenderView::zoom(bool selected)
{
    if (tool_on(ids::lock_view))
        return;
    RenderViewPage* page = current_page();
    if (!page || !page->renderer())
        return;
    bool changed = false;
    written_nodes_t written;
    {
        // The edit scope ends with this block, so the writes are announced after the edit is
        // finished and not from within it.
        edit_scope_t edit(m_controller->get_core());
        // With nothing selected both commands pass the same empty set, so they do the same.
        changed = zoom_extents(page->renderer(), selected ? m_controller->selection() : GraphEditor::item_set(), &written);
    }
    if (changed) {
        // The camera's change is told to the others but not pushed as a command, so undo does not
        // step through zooms.
        announce_writes_without_undo(controller_events(), written);
        page->invalidate_selection_mask();
        page->Refresh();
    }
}

void RenderView::OnZoomExtents(wxCommandEvent&) { zoom(false); }
void RenderView::OnZoomExtentsSelected(wxCommandEvent&) { zoom(true); }

void RenderView::OnNotebookPageChanged(wxAuiNotebookEvent& event)
{
    if (m_closing)
        return;
    // Goes through the tabs, not just the new one, because the tab that was left has changed its
    // visibility too.
    for (std::size_t i = 0; i < m_notebook->GetPageCount(); ++i)
        if (auto* tab = dynamic_cast<RenderViewPage*>(m_notebook->GetPage(i)))
            tab->refresh_visibility();
    if (RenderViewPage* page = current_page()) {
        page->refresh_visibility();
        page->Refresh();
    }
    update_tools();
    event.Skip();
}

void RenderView::OnNotebookPageClose(wxAuiNotebookEvent& event)
{
    // The last tab stays: current_page() and the tools rely on there being one.
    if (m_notebook->GetPageCount() == 1) {
        event.Veto();
        return;
    }
    event.Skip();
}

// --- menus

std::unique_ptr<wxMenu> RenderView::overflow_menu()
{
    auto menu = std::make_unique<wxMenu>();
    for (int i = 0; i < int(m_toolBar->GetToolCount()); ++i) {
        const wxAuiToolBarItem* tool = m_toolBar->FindToolByIndex(i);
        // Takes just what the user cannot reach on the bar: tools that do not fit, and of these
        // the plain and check ones. Spacers and separators have no id of their own and are left
        // out.
        if (!tool || tool->GetId() == wxID_ANY || m_toolBar->GetToolFitsByIndex(i) ||
            (tool->GetKind() != wxITEM_NORMAL && tool->GetKind() != wxITEM_CHECK))
            continue;
        const int id = tool->GetId();
        // The short help serves as the text where there is one, as a tool with an icon may have no
        // label.
        const wxString label = tool->GetShortHelp().empty() ? tool->GetLabel() : tool->GetShortHelp();
        wxMenuItem* entry = menu->Append(id, label, wxEmptyString, wxItemKind(tool->GetKind()));
        if (tool->GetKind() == wxITEM_CHECK)
            entry->Check(m_toolBar->GetToolToggled(id));
        entry->Enable(m_toolBar->GetToolEnabled(id));
        // The click is put off until the menu has closed, as the tool may open a popup menu of its
        // own. The inner call copies the id, since by then this menu is gone.
        menu->Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { CallAfter([this, id] { click_tool(id); }); }, id);
    }
    return menu;
}

void RenderView::on_overflow(wxAuiToolBarEvent&)
{
    std::unique_ptr<wxMenu> menu = overflow_menu();
    // With the tools all in view there is nothing to list, and no empty menu pops up.
    if (menu->GetMenuItemCount() == 0)
        return;
    const wxSize bar = m_toolBar->GetClientSize();
    // Opens under a square at the bar's right end: for a bar of 600 by 24 that is 576 to the right
    // and 24 down from its corner, in the view's coordinates.
    PopupMenu(menu.get(), m_toolBar->GetPosition() + wxPoint(bar.x - bar.y, bar.y));
}

void RenderView::click_tool(int id)
{
    // as the bar does for a press on the tool: a check tool changes its state first, then the tool's
    // event goes out with the new state
    wxCommandEvent click(wxEVT_TOOL, id);
    click.SetEventObject(m_toolBar);
    if (const wxAuiToolBarItem* tool = m_toolBar->FindTool(id); tool && tool->GetKind() == wxITEM_CHECK) {
        const bool on = !m_toolBar->GetToolToggled(id);
        m_toolBar->ToggleTool(id, on);
        m_toolBar->Refresh(false);
        click.SetInt(on);
    }
    // Goes in at the bar and travels up to the view like a real click, so the same handlers run.
    m_toolBar->GetEventHandler()->ProcessEvent(click);
}

void RenderView::popup(std::unique_ptr<wxMenu> menu, int tool)
{
    // build_menu gives null when the tool has nothing to offer.
    if (!menu)
        return;
    const wxRect rect = m_toolBar->GetToolRect(tool);
    // The tool's rectangle is relative to the bar, so the bar's position is added to get the
    // view's coordinates. PopupMenu returns once the menu is dismissed, and the menu is freed
    // after that.
    PopupMenu(menu.get(), m_toolBar->GetPosition() + rect.GetTopLeft());
}

// Builds the menu of one selector tool from the present state, so check marks are right when it
// opens. It is made afresh for each popup; its entries hold the nodes they act on by value.
std::unique_ptr<wxMenu> RenderView::build_menu(int tool)
{
    auto menu = std::make_unique<wxMenu>();
    wxMenu* top = menu.get();
    std::size_t cursor = 0;
    RenderViewPage* page = current_page();
    // Adds one entry and ties it to its action. The handler is bound on the top menu also for
    // entries of a submenu, whose events pass up to it. The action is copied into the handler,
    // because it runs after this function has returned.
    const auto entry = [this, top, &cursor](wxMenu* into, const wxString& label, wxItemKind kind, bool checked,
                                            std::function<void()> action) {
        const int id = next_menu_id(cursor);
        wxMenuItem* item = into->Append(id, label, wxEmptyString, kind);
        if (kind == wxITEM_CHECK)
            item->Check(checked);
        top->Bind(wxEVT_MENU, [action](wxCommandEvent&) { action(); }, id);
    };
    if (tool == ids::choose_renderer) {
        auto current = page ? page->renderer() : nullptr;
        for (const auto& renderer : m_controller->renderer_set()) {
            const auto node = iface::query<iface::i_unknown_t>(renderer);
            entry(top, wxString::FromUTF8(node_name(node)), wxITEM_CHECK, same_object(node, current),
                  [this, node] { show_renderer(node); });
        }
        if (current) {
            // The thread submenu appears only for a renderer whose "num threads" plug is fed by an
            // integer node.
            if (auto threads = plug_int(current, "num threads")) {
                std::int32_t count = 0;
                threads->get_value(count);
                top->AppendSeparator();
                auto* sub = new wxMenu;
                for (const auto& e : view_math::thread_entries(int(active_processor_count()), count)) {
                    const std::int32_t value = e.value;
                    // The count read now goes along as the old value, which the command takes
                    // beside the new one.
                    entry(sub, wxString::FromUTF8(e.label), wxITEM_CHECK, e.checked,
                          [this, count, value] { set_num_threads(count, value); });
                }
                // The top menu owns the submenu from here and deletes it.
                top->AppendSubMenu(sub, "Num Threads");
            }
            top->AppendSeparator();
            entry(top, wxGetTranslation("Select Renderer Node"), wxITEM_NORMAL, false, [this, current] { select_node(current); });
        }
    } else if (tool == ids::change_render_mode) {
        auto mode = page ? plug_int(page->renderer(), "render mode") : nullptr;
        // Without a render mode value there is nothing to choose, and null keeps the popup from
        // opening.
        if (!mode)
            return nullptr;
        std::int32_t current = 0;
        mode->get_value(current);
        // The index is the stored value itself: entry i is checked when the mode is i, and
        // choosing it writes i.
        for (int i = 0; i < 6; ++i)
            entry(top, view_math::render_mode_names[i], wxITEM_CHECK, i == current, [this, i] { set_render_mode(i); });
    } else if (tool == ids::change_resolution) {
        if (!page || !page->renderer())
            return nullptr;
        std::array<std::int32_t, 2> resolution{{0, 0}};
        float aspect = 1;
        get_render_resolution(page->renderer(), resolution, aspect);
        // An index into the rows, compared with each row below, so at most one gets the check
        // mark.
        const int checked = view_math::checked_preset(resolution[0], resolution[1]);
        const auto& rows = view_math::resolution_presets();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const view_math::resolution_t row = rows[i];
            entry(top, row.label, wxITEM_CHECK, int(i) == checked, [this, row] { set_resolution(row); });
        }
    } else if (tool == ids::change_camera) {
        if (!page)
            return menu;
        auto renderer_node = iface::query<GraphEditor::i_node_t>(page->renderer());
        auto camera = get_camera_node(renderer_node);
        if (renderer_node) {
            auto graph = GraphEditor::owner_graph_of(renderer_node);
            auto plug = find_plug_by_name(renderer_node, "camera");
            point_set candidates;
            // Looks through the nodes of the renderer's own graph for outputs that its camera plug
            // could take.
            if (graph && plug)
                for (const auto& item : graph->nodes())
                    collect_compatible_outputs(iface::query<iface::i_unknown_t>(item), plug, candidates);
            for (const auto& point : candidates) {
                point_set found;
                collect_sources(point, found);
                // An output that leads back to no source gives no entry.
                if (found.empty())
                    continue;
                auto owner = GraphEditor::owner_node_of(point);
                entry(top, wxString::FromUTF8(node_name(iface::query<iface::i_unknown_t>(owner))), wxITEM_CHECK,
                      camera && owner && owner.get() == camera.get(), [this, point, plug] { connect_camera(point, plug); });
            }
        }
        // Selecting and duplicating need a connected camera; the candidates above are listed
        // without one too.
        if (camera) {
            const auto node = iface::query<iface::i_unknown_t>(camera);
            top->AppendSeparator();
            entry(top, wxGetTranslation("Select Camera Node"), wxITEM_NORMAL, false, [this, node] { select_node(node); });
            top->AppendSeparator();
            entry(top, wxGetTranslation("Duplicate Camera Node"), wxITEM_NORMAL, false, [this, node] { duplicate_camera(node); });
        }
    } else if (tool == ids::output) {
        if (!page)
            return menu;
        for (const auto& node_entry : m_controller->output_list_set()) {
            const auto node = iface::query<iface::i_unknown_t>(node_entry);
            auto list = iface::query<api::i_output_list_t>(node);
            if (!list)
                continue;
            std::vector<std::string> names;
            for (const auto& output : list->get_outputs())
                names.push_back(output.first);
            // Sorted so that the order in the menu does not hang on how the list stores its
            // outputs.
            std::sort(names.begin(), names.end());
            auto* sub = new wxMenu;
            for (const auto& name : names)
                entry(sub, wxString::FromUTF8(name), wxITEM_CHECK,
                      same_object(node, page->output_node()) && page->output() && page->output()->name == name,
                      [this, node, name] { show_output(node, name); });
            top->AppendSubMenu(sub, wxString::FromUTF8(node_name(node)));
        }
        if (auto shown = page->output_node()) {
            top->AppendSeparator();
            entry(top, wxGetTranslation("Select Output Node"), wxITEM_NORMAL, false, [this, shown] { select_node(shown); });
        }
    }
    return menu;
}

void RenderView::OnChooseRenderer(wxCommandEvent&) { popup(build_menu(ids::choose_renderer), ids::choose_renderer); }
void RenderView::OnChangeRenderMode(wxCommandEvent&) { popup(build_menu(ids::change_render_mode), ids::change_render_mode); }
void RenderView::OnChangeResolution(wxCommandEvent&) { popup(build_menu(ids::change_resolution), ids::change_resolution); }
void RenderView::OnChangeCamera(wxCommandEvent&) { popup(build_menu(ids::change_camera), ids::change_camera); }
void RenderView::OnOutput(wxCommandEvent&) { popup(build_menu(ids::output), ids::output); }

void RenderView::show_renderer(const iface::iptr<iface::i_unknown_t>& renderer)
{
    if (RenderViewPage* page = current_page()) {
        page->set_renderer(renderer);
        update_tools();
    }
}

// Goes through a command and so can be undone, unlike set_render_mode. `old_count` is the value
// read when the menu was built.
void RenderView::set_num_threads(std::int32_t old_count, std::int32_t new_count)
{
    RenderViewPage* page = current_page();
    if (!page || !page->renderer())
        return;
    // Looked up again, not carried over from the menu, so the command gets the node that feeds the
    // plug now.
    auto threads = plug_int(page->renderer(), "num threads");
    if (!threads)
        return;
    m_controller->execute_and_push(
        make_app_command<int_node_change_command_t>(m_controller, iface::query<iface::i_unknown_t>(threads), old_count, new_count));
}

void RenderView::set_render_mode(std::int32_t mode)
{
    RenderViewPage* page = current_page();
    if (!page || !page->renderer())
        return;
    if (auto value = plug_int(page->renderer(), "render mode")) {
        value->set_value(mode);
        // The value is written directly, with no command, so the others must be told of it here.
        announce_writes_without_undo(controller_events(), {iface::query<iface::i_unknown_t>(value)});
    }
}

void RenderView::set_resolution(const view_math::resolution_t& row)
{
    RenderViewPage* page = current_page();
    if (!page)
        return;
    if (page->renderer()) {
        // The mask belongs to the picture at its old size.
        page->invalidate_selection_mask();
        int width = row.width, height = row.height;
        // A width of -1 marks the row for a size of the user's own, which the dialog asks for.
        // Cancelling it leaves before the resolution is written.
        if (row.width == -1) {
            ResolutionDialog dialog(this);
            if (dialog.ShowModal() != wxID_OK)
                return;
            width = view_math::parse_resolution(wx_to_utf8(dialog.m_width));
            height = view_math::parse_resolution(wx_to_utf8(dialog.m_height));
        }
        written_nodes_t written;
        // Announced only when the call reports a change.
        if (set_render_resolution(page->renderer(), {{width, height}}, &written))
            announce_writes_without_undo(controller_events(), written);
    }
    // Also runs for a page without a renderer, and when the resolution was already the chosen one.
    page->update_layout();
}

void RenderView::connect_camera(const iface::iptr<GraphEditor::i_connection_point_t>& camera,
                                const iface::iptr<GraphEditor::i_connection_point_t>& plug)
{
    m_controller->execute_and_push(make_app_command<safe_connect_command_t>(m_controller, camera, plug));
}

// Copies the camera and shifts the copies while they are still outside the graph, then adds them
// with one command, so a single undo takes them away again.
void RenderView::duplicate_camera(const iface::iptr<iface::i_unknown_t>& camera)
{
    auto item = GraphEditor::to_item(camera);
    if (!item)
        return;
    GraphEditor::item_set copies;
    duplicate_items(*m_controller, item, copies);
    const GraphEditor::vector2f at = GraphEditor::shape_position(camera);
    // Seeded once in a run. The random part, from 0 to 1, shifts the copies sideways, so that
    // duplicates of the same camera do not lie exactly on one another.
    static std::mt19937 jitter(std::random_device{}());
    const float r = std::uniform_real_distribution<float>(0.0f, 1.0f)(jitter);
    GraphEditor::move_shapes_by(copies, GraphEditor::vector2f{{at[0] - 8.0f + r, at[1]}});
    m_controller->execute_and_push(
        make_app_command<nodes_change_graph_command_t>(m_controller, copies, GraphEditor::owner_graph_of(camera)));
}

void RenderView::select_node(const iface::iptr<iface::i_unknown_t>& node)
{
    auto item = GraphEditor::to_item(node);
    if (!item)
        return;
    GraphEditor::item_set next{item};
    const GraphEditor::item_set& current = m_controller->selection();
    // A selection of size one that holds the item is already the wanted one; pushing a command
    // then would add an undo step that changes nothing.
    if (next.size() != current.size() || !current.count(item))
        m_controller->execute_and_push(make_app_command<selection_change_command_t>(m_controller, current, next));
    // Posted even when the node was selected before, so choosing the entry again still asks for
    // the focus on it.
    GraphEditor::post_event<GraphEditor::focus_event_t>(static_cast<iface::i_event_handler_t*>(m_controller), next);
}

void RenderView::show_output(const iface::iptr<iface::i_unknown_t>& node, const std::string& name)
{
    if (RenderViewPage* page = current_page())
        page->set_output(node, name);
}

} // namespace dorevezuvi
