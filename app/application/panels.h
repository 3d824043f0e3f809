// The least stand-ins for the panels of subsystems not built yet: each takes its generated layout as its
// base, registers with the controller for its lifetime, and the listening kinds own the handler of
// broadcast events that their subsystem will fill. HtmlPanel is the real small panel of the
// getting-started page and the documentation popup.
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
#include "object_model/commands.h"
#include "object_model/object.h"

namespace dorevezuvi {

class app_manager_t;

// Handles nothing yet; the panel's subsystem brings the real handler.
class panel_event_handler_t : public iface::listed_object_t<iface::i_event_handler_t> {
public:
    void handle(const iface::iptr<iface::i_event_t>&) override {}
};

// A panel's place in the controller's set of open panels, from its construction to its destruction.
class panel_registration_t {
public:
    panel_registration_t(app_manager_t* controller, wxWindow* panel);
    ~panel_registration_t();
    panel_registration_t(const panel_registration_t&) = delete;
    panel_registration_t& operator=(const panel_registration_t&) = delete;

private:
    app_manager_t* controller_;
    wxWindow* panel_;
};

// A registered panel over its layout `Layout`, with the handler every broadcast reaches it through.
template <class Layout>
class listening_panel_t : public Layout {
public:
    template <class... LayoutArguments>
    listening_panel_t(app_manager_t* controller, wxWindow* parent, LayoutArguments&&... arguments)
        : Layout(parent, std::forward<LayoutArguments>(arguments)...), registration_(controller, this)
    {
    }
    iface::iptr<iface::i_event_handler_t> event_handler{static_cast<iface::i_event_handler_t*>(new panel_event_handler_t)};

private:
    panel_registration_t registration_;
};

class HtmlPanel : public HtmlPanelGUI {
public:
    HtmlPanel(wxWindow* parent, const wxSize& size = wxDefaultSize);
    bool SetBackgroundColour(const wxColour& colour) override;
    wxHtmlWindow* html_window() const { return m_htmlWindow; }
    void set_page(const wxString& page) { m_htmlWindow->SetPage(page); }

private:
    void on_link(wxHtmlLinkEvent& event);
};

} // namespace dorevezuvi
