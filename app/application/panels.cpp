// The HTML panel.
#include "app/application/panels.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include "app/application/app_manager.h"
#include "app/application/message_box.h"
#include "app/application/page_links.h"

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
    const std::string link = wx_to_utf8(event.GetLinkInfo().GetHref());
    if (!link.empty() && link[0] == '#') {
        event.Skip(); // a place on this page: the window scrolls there itself
        return;
    }
    wxBusyCursor busy;
    // the page's relative links name files beside it, which the browser finds only by their full path
    open_in_browser(resolve_page_link(wx_to_utf8(m_htmlWindow->GetOpenedPage()), link));
}

} // namespace dorevezuvi
