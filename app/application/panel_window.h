// The caption-less tool frame that holds one panel while the application is linked to a host.
#pragma once

#include <wx/frame.h>

namespace dorevezuvi {

class PanelWindow final : public wxFrame {
public:
    // `closable` adds a caption with a close box, for a panel that draws no title bar of its own.
    PanelWindow(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size, bool closable = false);
};

} // namespace dorevezuvi
