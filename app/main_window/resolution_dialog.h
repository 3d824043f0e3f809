// The dialog in which the user types a custom image resolution; it only holds the two texts, which the
// caller converts after OK.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace dorevezuvi {

class ResolutionDialogGUI : public wxDialog {
public:
    ResolutionDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

protected:
    wxTextCtrl* m_widthText;
    wxStaticText* m_xLabel;
    wxTextCtrl* m_heightText;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_okButton;
    wxButton* m_cancelButton;

public:
    wxString m_width;
    wxString m_height;
};

class ResolutionDialog : public ResolutionDialogGUI {
public:
    explicit ResolutionDialog(wxWindow* parent);
};

} // namespace dorevezuvi
