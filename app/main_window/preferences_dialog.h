// The preferences dialog: whether anonymous usage statistics are sent. It reads the settings once and
// never writes them; the caller stores the box's state after OK.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "object_model/any_map.h"

namespace dorevezuvi {

class PrefDlgGUI : public wxDialog {
public:
    PrefDlgGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

    wxCheckBox* m_notifyCheck;

protected:
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_okButton;
    wxButton* m_cancelButton;
};

class PrefDlg : public PrefDlgGUI {
public:
    // The box shows "notify" of the settings; a settings map without it, or with another type under it,
    // shows the start-up default (ticked).
    PrefDlg(wxWindow* parent, const iface::any_map& settings);
};

} // namespace dorevezuvi
