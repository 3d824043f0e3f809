// PanelWindow.
#include "app/application/panel_window.h"

#include <wx/icon.h>
#include <wx/log.h>

namespace dorevezuvi {

PanelWindow::PanelWindow(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size, bool closable)
    : wxFrame(parent, wxID_ANY, title, position, size,
              wxBORDER_SIMPLE | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW |
                  (closable ? wxCAPTION | wxCLOSE_BOX : 0),
              "frame")
{
    wxLogNull quiet; // a missing icon is not an error worth a box
    SetIcon(wxIcon("icons/quorvelrt.ico", wxBITMAP_TYPE_ICO, -1, -1));
}

} // namespace dorevezuvi
