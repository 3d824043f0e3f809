// Stand-in panels and the HTML panel.
#include "app/application/panels.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include "app/application/app_manager.h"
#include "app/application/message_box.h"

namespace dorevezuvi {

registered_panel_t::registered_panel_t(wxWindow* parent, app_manager_t* controller, bool)
    : wxPanel(parent, wxID_ANY), controller_(controller)
{
    controller_->register_panel(this);
}

registered_panel_t::~registered_panel_t() { controller_->unregister_panel(this); }

listening_panel_t::listening_panel_t(wxWindow* parent, app_manager_t* controller, bool own_window)
    : registered_panel_t(parent, controller, own_window),
      event_handler(static_cast<iface::i_event_handler_t*>(new panel_event_handler_t))
{
}

Browser::Browser(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window)
    : listening_panel_t(parent, controller, own_window) {}
Outliner::Outliner(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window)
    : listening_panel_t(parent, controller, own_window) {}
OutlinerPanel::OutlinerPanel(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window)
    : listening_panel_t(parent, controller, own_window) {}
GraphView::GraphView(wxWindow* parent, app_manager_t* controller, app_manager_t*, int, bool own_window)
    : listening_panel_t(parent, controller, own_window) {}
RenderView::RenderView(wxWindow* parent, app_manager_t* controller, app_manager_t*, int, bool own_window)
    : listening_panel_t(parent, controller, own_window) {}
AttributeEditorPanel::AttributeEditorPanel(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window)
    : listening_panel_t(parent, controller, own_window) {}

AttributeEditor2::AttributeEditor2(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window)
    : listening_panel_t(parent, controller, own_window)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new OutlinerPanel(this, controller, controller, false), 1, wxEXPAND);
    sizer->Add(new AttributeEditorPanel(this, controller, controller, false), 2, wxEXPAND);
    SetSizer(sizer);
}

LibraryPanel::LibraryPanel(wxWindow* parent, app_manager_t* controller, app_manager_t*, const wxString&, const wxString&,
                           bool own_window)
    : registered_panel_t(parent, controller, own_window) {}

HtmlPanel::HtmlPanel(wxWindow* parent, const wxSize& size) : wxPanel(parent, wxID_ANY, wxDefaultPosition, size)
{
    html_ = new wxHtmlWindow(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(html_, 1, wxEXPAND);
    SetSizer(sizer);
    html_->Bind(wxEVT_HTML_LINK_CLICKED, &HtmlPanel::on_link, this);
}

bool HtmlPanel::SetBackgroundColour(const wxColour& colour)
{
    html_->SetBackgroundColour(colour);
    return wxPanel::SetBackgroundColour(colour);
}

void HtmlPanel::on_link(wxHtmlLinkEvent& event)
{
    wxBusyCursor busy;
    open_address(wx_to_utf8(event.GetLinkInfo().GetHref()));
}

} // namespace dorevezuvi
