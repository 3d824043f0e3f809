// The least stand-ins for the panels of subsystems not built yet: each registers with the controller in
// its constructor, leaves in its destructor, and the listening kinds own the handler of broadcast events
// that their subsystem will fill. HtmlPanel is the real small panel of the getting-started page and the
// documentation popup.
#pragma once

#include <wx/html/htmlwin.h>
#include <wx/panel.h>

#include "object_model/commands.h"
#include "object_model/object.h"

namespace dorevezuvi {

class app_manager_t;

// Handles nothing yet; the panel's subsystem brings the real handler.
class panel_event_handler_t : public iface::listed_object_t<iface::i_event_handler_t> {
public:
    void handle(const iface::iptr<iface::i_event_t>&) override {}
};

class registered_panel_t : public wxPanel {
public:
    registered_panel_t(wxWindow* parent, app_manager_t* controller, bool own_window);
    ~registered_panel_t() override;

private:
    app_manager_t* controller_;
};

class listening_panel_t : public registered_panel_t {
public:
    listening_panel_t(wxWindow* parent, app_manager_t* controller, bool own_window);
    // The handler every broadcast reaches this panel through.
    iface::iptr<iface::i_event_handler_t> event_handler;
};

class Browser final : public listening_panel_t {
public:
    Browser(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window);
};
class Outliner final : public listening_panel_t {
public:
    Outliner(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window);
};
class OutlinerPanel final : public listening_panel_t {
public:
    OutlinerPanel(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window);
};
class GraphView final : public listening_panel_t {
public:
    GraphView(wxWindow* parent, app_manager_t* controller, app_manager_t*, int samples, bool own_window);
    void zoom_extents() {}
};
class RenderView final : public listening_panel_t {
public:
    RenderView(wxWindow* parent, app_manager_t* controller, app_manager_t*, int samples, bool own_window);
};
class AttributeEditorPanel final : public listening_panel_t {
public:
    AttributeEditorPanel(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window);
};
// Holds its own outliner and attribute-editor panel, each registered in its own right.
class AttributeEditor2 final : public listening_panel_t {
public:
    AttributeEditor2(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool own_window);
};
class LibraryPanel final : public registered_panel_t {
public:
    LibraryPanel(wxWindow* parent, app_manager_t* controller, app_manager_t*, const wxString& standard_library,
                 const wxString& user_libraries, bool own_window);
};

class HtmlPanel : public wxPanel {
public:
    HtmlPanel(wxWindow* parent, const wxSize& size = wxDefaultSize);
    bool SetBackgroundColour(const wxColour& colour) override;
    wxHtmlWindow* html_window() const { return html_; }

private:
    void on_link(wxHtmlLinkEvent& event);
    wxHtmlWindow* html_;
};

} // namespace dorevezuvi
