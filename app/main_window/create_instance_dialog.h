// The dialog that collects how to fill the scene with copies of a surface: counts along the axes, the
// first copy's place, steps and random spreads. It only holds the 22 texts; the caller converts them.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace dorevezuvi {

class CreateInstanceDialogGUI : public wxDialog {
public:
    CreateInstanceDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

    static constexpr int row_count = 8;
    static constexpr int field_count = 22;

protected:
    // Row by row: its label, then its fields left to right.
    wxStaticText* m_rowLabels[row_count];
    wxTextCtrl* m_fields[field_count];
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_okButton;
    wxButton* m_cancelButton;

public:
    wxString m_numX, m_numY, m_numZ;
    wxString m_translationX, m_translationY, m_translationZ;
    wxString m_translationDeltaX, m_translationDeltaY, m_translationDeltaZ;
    wxString m_translationVarianceX, m_translationVarianceY, m_translationVarianceZ;
    wxString m_rotationX, m_rotationY, m_rotationZ;
    wxString m_rotationVarianceX, m_rotationVarianceY, m_rotationVarianceZ;
    wxString m_scaleX, m_scaleY, m_scaleZ;
    wxString m_scaleVariance;

    // The 22 strings in member order, the order of the fields.
    static wxString CreateInstanceDialogGUI::* const values[field_count];
};

class CreateInstanceDialog : public CreateInstanceDialogGUI {
public:
    explicit CreateInstanceDialog(wxWindow* parent);
};

} // namespace dorevezuvi
