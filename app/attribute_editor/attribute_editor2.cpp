// The attribute editor panel.
#include "app/attribute_editor/attribute_editor2.h"

#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/toplevel.h>

#include "app/application/app_manager.h"
#include "app/application/panels.h"
#include "app/attribute_editor/icon_recolouring.h"
#include "app/main_window/aui_art.h"
#include "app/main_window/custom_caret_text_ctrl.h"
#include "app/main_window/main_frame.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"

namespace dorevezuvi {

namespace ids = window_ids;

namespace {

// The events reach the page and the outliner panel on their own; the panel's handler has nothing to do.
class ae2_event_handler_t final : public iface::listed_object_t<iface::i_event_handler_t> {
public:
    explicit ae2_event_handler_t(AttributeEditor2* panel) : panel_(panel) {}
    void handle(const iface::iptr<iface::i_event_t>&) override {}

private:
    AttributeEditor2* panel_;
};

// The controller as the page sees it.
class controller_attribute_host_t final : public attribute_host_t {
public:
    explicit controller_attribute_host_t(app_manager_t* controller) : controller_(controller) {}
    command_host_t& controller() override { return *controller_; }
    void register_panel(wxWindow* panel) override { controller_->register_panel(panel); }
    void unregister_panel(wxWindow* panel) override { controller_->unregister_panel(panel); }
    wxPoint main_window_position() override
    {
        return controller_->main_frame() ? controller_->main_frame()->GetPosition() : wxPoint(0, 0);
    }

private:
    app_manager_t* controller_;
};

// The floating-only tools' ids, taken once.
struct title_ids_t {
    int minimize = wxNewId(), maximize = wxNewId(), close = wxNewId();
};
const title_ids_t& title_ids()
{
    static const title_ids_t ids;
    return ids;
}

void tint_end(wxStaticBitmap* end)
{
    wxImage image = end->GetBitmap().ConvertToImage();
    if (!image.IsOk())
        return;
    tint_icon_image(image, wxColour(20, 20, 20), wxColour(70, 70, 70));
    end->SetBitmap(wxBitmap(image));
}

} // namespace

AttributeEditor2::AttributeEditor2(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool floating)
    : AttributeEditor2GUI(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 337), wxTAB_TRAVERSAL),
      event_handler(static_cast<iface::i_event_handler_t*>(new ae2_event_handler_t(this))), controller_(controller),
      host_(std::make_unique<controller_attribute_host_t>(controller)), floating_(floating)
{
    SetDoubleBuffered(true);
    if (floating_) {
        const title_ids_t& ids = title_ids();
        minimize_id_ = ids.minimize, maximize_id_ = ids.maximize, close_id_ = ids.close;
        m_toolBar->AddStretchSpacer(1);
        m_toolBar->AddTool(minimize_id_, "Minimize", load_icon("icons/DorevezUviMinimize16Minimal.png"), wxBitmapBundle(),
                           wxITEM_NORMAL, "Minimize", "Minimize", nullptr);
        m_toolBar->AddTool(maximize_id_, "Maximize", load_icon("icons/DorevezUviMaximize16Minimal.png"), wxBitmapBundle(),
                           wxITEM_NORMAL, "Maximize", "Maximize", nullptr);
        m_toolBar->AddTool(close_id_, "Close", load_icon("icons/DorevezUviClose16Minimal.png"), wxBitmapBundle(),
                           wxITEM_NORMAL, "Close", "Close", nullptr);
        m_toolBar->Realize();
        Bind(wxEVT_TOOL, &AttributeEditor2::on_minimize, this, minimize_id_);
        Bind(wxEVT_TOOL, &AttributeEditor2::on_maximize, this, maximize_id_);
        Bind(wxEVT_TOOL, &AttributeEditor2::on_close, this, close_id_);
        m_toolBar->Bind(wxEVT_LEFT_DOWN, &AttributeEditor2::on_title_left_down, this);
        m_toolBar->Bind(wxEVT_LEFT_UP, &AttributeEditor2::on_title_left_up, this);
        m_toolBar->Bind(wxEVT_LEFT_DCLICK, &AttributeEditor2::on_title_double_click, this);
        m_toolBar->Bind(wxEVT_MOTION, &AttributeEditor2::on_title_motion, this);
        m_toolBar->Bind(wxEVT_MOUSE_CAPTURE_LOST, &AttributeEditor2::on_title_capture_lost, this);
    }
    m_filterText->Bind(wxEVT_TEXT, &AttributeEditor2::on_filter_text, this);
    m_toolBar->ToggleTool(ids::auto_expand, true);
    m_toolBar->ToggleTool(ids::attribute_lock_view, false);

    SetBackgroundColour(wxColour(20, 20, 20));
    m_filterText->SetBackgroundColour(wxColour(20, 20, 20));
    m_filterText->SetForegroundColour(wxColour(200, 200, 200));
    tint_end(m_filterLeft);
    tint_end(m_filterRight);
    recolour_tools(*m_toolBar);
    m_toolBar->SetArtProvider(controller_->new_aui_tool_bar_art());

    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_LIVE_UPDATE | wxCLIP_CHILDREN | wxSP_NOBORDER, "splitter");
    splitter_->SetBackgroundColour(GetBackgroundColour());
    outliner_ = new OutlinerPanel(splitter_, controller_, controller_, false);
    page_ = new AttributeEditorPanel(splitter_, host_.get());
    page_->set_auto_expand(true);
    page_->set_locked(false);
    splitter_->SplitVertically(outliner_, page_, 180);
    GetSizer()->Add(splitter_, 1, wxEXPAND);
    Layout();
    controller_->register_panel(this);
}

AttributeEditor2::~AttributeEditor2()
{
    // the page goes before the controller's view of it that it unregisters through
    splitter_->Destroy();
    if (m_toolBar->HasCapture())
        m_toolBar->ReleaseMouse();
    controller_->unregister_panel(this);
}

void AttributeEditor2::on_lock_view(wxCommandEvent& event)
{
    page_->set_locked(m_toolBar->GetToolToggled(ids::attribute_lock_view));
    event.Skip();
}

void AttributeEditor2::on_auto_expand(wxCommandEvent& event)
{
    page_->set_auto_expand(m_toolBar->GetToolToggled(ids::auto_expand));
    event.Skip();
}

void AttributeEditor2::on_collapse_all(wxCommandEvent& event)
{
    outliner_->collapse_all();
    event.Skip();
}

void AttributeEditor2::on_filter_items(wxCommandEvent&)
{
    wxMenu menu;
    outliner_->show_filter_menu(&menu);
    const wxRect tool = m_toolBar->GetToolRect(ids::filter_items);
    PopupMenu(&menu, tool.GetTopLeft());
}

void AttributeEditor2::on_filter_text(wxCommandEvent& event) { outliner_->on_filter_text(event); }

bool AttributeEditor2::tool_at(const wxPoint& point) const
{
    // spacers, separators and the filter's pieces are empty title-bar space
    const wxAuiToolBarItem* item = m_toolBar->FindToolByPosition(point.x, point.y);
    return item && (item->GetKind() == wxITEM_NORMAL || item->GetKind() == wxITEM_CHECK || item->GetKind() == wxITEM_RADIO);
}

wxTopLevelWindow* AttributeEditor2::top_window() const { return dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<AttributeEditor2*>(this))); }

void AttributeEditor2::on_title_left_down(wxMouseEvent& event)
{
    if (!dragging_) {
        last_mouse_ = wxGetMousePosition();
        if (!tool_at(event.GetPosition())) {
            dragging_ = true;
            if (!m_toolBar->HasCapture())
                m_toolBar->CaptureMouse();
        }
    }
    event.Skip();
}

void AttributeEditor2::on_title_motion(wxMouseEvent& event)
{
    if (!dragging_) {
        event.Skip();
        return;
    }
    const wxPoint now = wxGetMousePosition();
    if (wxTopLevelWindow* window = top_window())
        window->Move(window->GetPosition() + (now - last_mouse_));
    last_mouse_ = now;
}

void AttributeEditor2::on_title_left_up(wxMouseEvent& event)
{
    if (dragging_) {
        dragging_ = false;
        if (m_toolBar->HasCapture())
            m_toolBar->ReleaseMouse();
    }
    event.Skip();
}

void AttributeEditor2::on_title_capture_lost(wxMouseCaptureLostEvent&) { dragging_ = false; }

void AttributeEditor2::on_title_double_click(wxMouseEvent& event)
{
    if (tool_at(event.GetPosition()))
        return;
    if (wxTopLevelWindow* window = top_window())
        window->Maximize(!window->IsMaximized());
}

void AttributeEditor2::on_minimize(wxCommandEvent&)
{
    if (wxTopLevelWindow* window = top_window())
        window->Iconize(true);
}

void AttributeEditor2::on_maximize(wxCommandEvent&)
{
    if (wxTopLevelWindow* window = top_window())
        window->Maximize(!window->IsMaximized());
}

void AttributeEditor2::on_close(wxCommandEvent&)
{
    if (wxTopLevelWindow* window = top_window())
        window->Close();
}

} // namespace dorevezuvi
