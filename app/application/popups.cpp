// Popup windows.
#include "app/application/popups.h"

#include <wx/sizer.h>

#include "app/application/panels.h"

namespace dorevezuvi {

template <class Panel>
panel_popup_t<Panel>::panel_popup_t(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size, wxBORDER_SIMPLE, "dialog")
{
    // The panel is created as a child of the dialog, which destroys it, so inner_panel_ is not
    // deleted here.
    inner_panel_ = new Panel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(inner_panel_, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
}

template <class Panel>
bool panel_popup_t<Panel>::SetBackgroundColour(const wxColour& colour)
{
    // The call is virtual, so through the wxWindow cast it still reaches HtmlPanel's override,
    // which colours the HTML window too.
    static_cast<wxWindow*>(inner_panel_)->SetBackgroundColour(colour);
    return wxDialog::SetBackgroundColour(colour);
}

// The template bodies live in this .cpp, so another Panel type needs its own line here to link.
template class panel_popup_t<HtmlPanel>;

HtmlPopupWindow::HtmlPopupWindow(wxWindow* parent, const wxString& title, const wxString& page, const wxSize& size)
    : panel_popup_t(parent, title, size)
{
    inner_panel_->html_window()->SetPage(page);
    Bind(wxEVT_ACTIVATE, &HtmlPopupWindow::on_activate, this);
}

void HtmlPopupWindow::on_activate(wxActivateEvent& event)
{
    // Destroy() normally queues a top-level window for idle-time deletion, so Skip() still runs on
    // a live object.
    if (!event.GetActive())
        Destroy();
    event.Skip();
}

} // namespace dorevezuvi
