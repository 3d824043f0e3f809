// The dialog that each model import shows once: the model's size in its own units and the unit it was
// modelled in, which becomes the scale in meters per model unit.
#pragma once

#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace dorevezuvi {

class UnitsDialogGUI : public wxDialog {
public:
    UnitsDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
    ~UnitsDialogGUI() override;

protected:
    wxStaticText* m_noteText;
    wxStaticText* m_sizeCaption;
    wxStaticText* m_sizeText;
    wxStaticText* m_explanationText;
    wxStaticText* m_unitsLabel;
    wxChoice* m_unitChoice;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_okButton;

    virtual void OnOkClicked(wxCommandEvent& event) { event.Skip(); }
};

class UnitsDialog : public UnitsDialogGUI {
public:
    // The model's extents along the three axes in its own units, the unit word the file declares and
    // whether that word was read from the file.
    UnitsDialog(wxWindow* parent, float size_x, float size_y, float size_z, const std::string& unit, bool detected);

    // Meters per model unit of the unit chosen; the shown unit's factor until OK (or Escape, or the close
    // box, which act through OK) sets it.
    float m_scale;

protected:
    void OnOkClicked(wxCommandEvent& event) override;
};

} // namespace dorevezuvi
