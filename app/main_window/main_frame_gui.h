// The main window's generated layout: the frame with its five menus, the main tool bar and the docking
// manager that later holds every panel. Three mouse events and three Window commands reach virtual
// handlers that only skip the event; the main window overrides them and binds every other command.
#pragma once

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "app/main_window/docking_manager.h"

namespace dorevezuvi {

class MainFrameGUI : public wxFrame {
public:
    MainFrameGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxSize(900, 700), long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    ~MainFrameGUI() override;

protected:
    wxMenuBar* m_menubar;
    wxMenu* m_fileMenu;
    wxMenu* m_recentFilesMenu;
    wxMenu* m_editMenu;
    wxMenu* m_selectMenu;
    wxMenu* m_windowMenu;
    wxMenu* m_helpMenu;
    wxAuiToolBar* m_toolBar;
    docking_manager_t m_mgr;

    virtual void OnLeftDown(wxMouseEvent& event) { event.Skip(); }
    virtual void OnLeftUp(wxMouseEvent& event) { event.Skip(); }
    virtual void OnMotion(wxMouseEvent& event) { event.Skip(); }
    virtual void OnNewAttributeEditor(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNewGraphView(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNewRenderView(wxCommandEvent& event) { event.Skip(); }

private:
    void bind_handlers(bool bind);
};

} // namespace dorevezuvi
