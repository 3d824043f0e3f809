// The panels the controller opens, gathered for its panel making, and the small HTML panel of the
// getting-started page and the node reference popup.
#pragma once

#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "app/LibraryPanel/Browser.h"
#include "app/LibraryPanel/LibraryPanel.h"
#include "app/Outliner/Outliner.h"
#include "app/RenderView/render_view.h"
#include "app/application/graph_view.h"
#include "app/attribute_editor/attribute_editor2.h"
#include "app/main_window/panel_layouts.h"
#include "app/main_window/usable_pane.h"

namespace dorevezuvi {

class HtmlPanel : public HtmlPanelGUI, public usable_pane_t {
public:
    HtmlPanel(wxWindow* parent, const wxSize& size = wxDefaultSize);
    // a few lines of the page
    wxSize usable_size() const override { return usable_below({}, 200, 80); }
    bool SetBackgroundColour(const wxColour& colour) override;
    wxHtmlWindow* html_window() const { return m_htmlWindow; }
    void set_page(const wxString& page) { m_htmlWindow->SetPage(page); }

private:
    void on_link(wxHtmlLinkEvent& event);
};

} // namespace dorevezuvi
