// The HTML panel.
#include "app/application/panels.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include "app/application/app_manager.h"
#include "app/application/message_box.h"

namespace dorevezuvi {

HtmlPanel::HtmlPanel(wxWindow* parent, const wxSize& size)
    : HtmlPanelGUI(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxCLIP_CHILDREN)
{
    m_htmlWindow->Bind(wxEVT_HTML_LINK_CLICKED, &HtmlPanel::on_link, this);
}

bool HtmlPanel::SetBackgroundColour(const wxColour& colour)
{
    m_htmlWindow->SetBackgroundColour(colour);
    return wxPanel::SetBackgroundColour(colour);
}

void HtmlPanel::on_link(wxHtmlLinkEvent& event)
{
    wxBusyCursor busy;
    open_address(wx_to_utf8(event.GetLinkInfo().GetHref()));
}

} // namespace dorevezuvi
