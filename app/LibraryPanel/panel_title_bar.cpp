#include "app/LibraryPanel/panel_title_bar.h"

#include <wx/utils.h>

#include "app/main_window/tool_bar_items.h"

namespace dorevezuvi {

namespace {

struct title_ids_t {
    int minimize = wxNewId(), maximize = wxNewId(), close = wxNewId();
};
const title_ids_t& title_ids()
{
    static const title_ids_t ids;
    return ids;
}
// taken while the program starts, as the panels' other ids are
const title_ids_t& taken_at_start = title_ids();

} // namespace

int id_panel_minimize() { return title_ids().minimize; }
int id_panel_maximize() { return title_ids().maximize; }
int id_panel_close() { return title_ids().close; }

panel_title_bar_t::panel_title_bar_t(wxWindow* panel, wxAuiToolBar* bar, title_bar_space space)
    : panel_(panel), bar_(bar), space_(space)
{
    const struct {
        int id;
        const char* text;
        const char* icon;
    } tools[] = {{id_panel_minimize(), "Minimize", "icons/DorevezUviMinimize16Minimal.png"},
                 {id_panel_maximize(), "Maximize", "icons/DorevezUviMaximize16Minimal.png"},
                 {id_panel_close(), "Close", "icons/DorevezUviClose16Minimal.png"}};
    bar_->AddStretchSpacer(1);
    for (const auto& tool : tools) {
        const wxString text = wxGetTranslation(tool.text);
        bar_->AddTool(tool.id, text, load_icon(tool.icon), wxBitmapBundle(), wxITEM_NORMAL, text, text, nullptr);
    }
    bar_->Realize();
    panel_->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { if (auto* w = top_window()) w->Iconize(true); }, id_panel_minimize());
    panel_->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { if (auto* w = top_window()) w->Maximize(!w->IsMaximized()); },
                 id_panel_maximize());
    panel_->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { if (auto* w = top_window()) w->Close(false); }, id_panel_close());
    bar_->Bind(wxEVT_LEFT_DOWN, &panel_title_bar_t::on_left_down, this);
    bar_->Bind(wxEVT_LEFT_UP, &panel_title_bar_t::on_left_up, this);
    bar_->Bind(wxEVT_LEFT_DCLICK, &panel_title_bar_t::on_double_click, this);
    bar_->Bind(wxEVT_MOTION, &panel_title_bar_t::on_motion, this);
    bar_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &panel_title_bar_t::on_capture_lost, this);
}

panel_title_bar_t::~panel_title_bar_t()
{
    if (bar_->HasCapture())
        bar_->ReleaseMouse();
    bar_->Unbind(wxEVT_LEFT_DOWN, &panel_title_bar_t::on_left_down, this);
    bar_->Unbind(wxEVT_LEFT_UP, &panel_title_bar_t::on_left_up, this);
    bar_->Unbind(wxEVT_LEFT_DCLICK, &panel_title_bar_t::on_double_click, this);
    bar_->Unbind(wxEVT_MOTION, &panel_title_bar_t::on_motion, this);
    bar_->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &panel_title_bar_t::on_capture_lost, this);
}

wxTopLevelWindow* panel_title_bar_t::top_window() const
{
    for (wxWindow* window = panel_->GetParent(); window; window = window->GetParent())
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(window))
            return top;
    return nullptr;
}

bool panel_title_bar_t::tool_at(const wxPoint& point) const
{
    const wxAuiToolBarItem* item = bar_->FindToolByPosition(point.x, point.y);
    if (space_ == title_bar_space::outside_tools) // spacers, separators and the filter's pieces are empty space
        return item && (item->GetKind() == wxITEM_NORMAL || item->GetKind() == wxITEM_CHECK ||
                        item->GetKind() == wxITEM_RADIO);
    if (item)
        return true;
    // A stretch spacer is laid out without height, so the lookup never reports it: its slot is its width
    // over the height of the row the other items stand in. (The toolkit keeps the spacer kind to itself:
    // a stretch spacer is the item with a share of the width and no window.)
    int row_top = 0, row_bottom = 0;
    for (size_t i = 0; i < bar_->GetToolCount(); ++i) {
        wxAuiToolBarItem* other = bar_->FindToolByIndex(int(i));
        if (other && other->GetSizerItem() && other->GetSizerItem()->GetRect().height > 0) {
            const wxRect rect = other->GetSizerItem()->GetRect();
            row_top = rect.y, row_bottom = rect.y + rect.height;
            break;
        }
    }
    for (size_t i = 0; i < bar_->GetToolCount(); ++i) {
        wxAuiToolBarItem* spacer = bar_->FindToolByIndex(int(i));
        if (spacer && spacer->GetProportion() > 0 && !spacer->GetWindow() && spacer->GetSizerItem()) {
            const wxRect slot = spacer->GetSizerItem()->GetRect();
            if (point.x >= slot.x && point.x < slot.x + slot.width && point.y >= row_top && point.y < row_bottom)
                return true;
        }
    }
    return false;
}

void panel_title_bar_t::end_unfinished_press()
{
    // The bar still holds the mouse when a press comes: the release of the one before went elsewhere. That
    // press is over; its capture goes with the notice of its loss, which resets the bar's own state too.
    if (!bar_->HasCapture())
        return;
    bar_->ReleaseMouse();
    wxMouseCaptureLostEvent lost(bar_->GetId());
    lost.SetEventObject(bar_);
    bar_->GetEventHandler()->ProcessEvent(lost);
}

bool panel_title_bar_t::title_space_at(const wxPoint& point) const
{
    // (a bar that holds the mouse gets presses from anywhere on the screen)
    return wxRect(bar_->GetClientSize()).Contains(point) && !tool_at(point);
}

void panel_title_bar_t::on_left_down(wxMouseEvent& event)
{
    end_unfinished_press();
    // Where the button went down, not where the pointer is by now: a busy program handles the press after
    // the pointer has moved on, and the bar judges it by its position too.
    if (!title_space_at(event.GetPosition())) {
        event.Skip(); // the bar's: it takes the mouse for the item under the press
        return;
    }
    dragging_ = true;
    last_mouse_ = bar_->ClientToScreen(event.GetPosition());
    bar_->CaptureMouse();
    // Not passed on: the bar would take the mouse a second time for a separator or a filter's slot.
}

void panel_title_bar_t::on_motion(wxMouseEvent& event)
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

void panel_title_bar_t::on_left_up(wxMouseEvent& event)
{
    if (dragging_) {
        dragging_ = false;
        if (bar_->HasCapture())
            bar_->ReleaseMouse();
    }
    event.Skip();
}

void panel_title_bar_t::on_capture_lost(wxMouseCaptureLostEvent& event)
{
    dragging_ = false;
    event.Skip();
}

void panel_title_bar_t::on_double_click(wxMouseEvent& event)
{
    // the bar takes a double click as a press of its own
    end_unfinished_press();
    if (!title_space_at(event.GetPosition())) {
        event.Skip();
        return;
    }
    if (wxTopLevelWindow* window = top_window())
        window->Maximize(!window->IsMaximized());
}

} // namespace dorevezuvi
