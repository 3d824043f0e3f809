// The custom resolution dialog: two numeric fields bound to their texts, OK and Cancel.
#include "app/main_window/resolution_dialog.h"

#include <wx/intl.h>
#include <wx/statbox.h>
#include <wx/valtext.h>

#include "app/main_window/dialog_layout.h"

namespace dorevezuvi {

// Builds a dialog with a width box and a height box and moves their texts to and from m_width and
// m_height. The validators do the copying: into the boxes when the dialog opens and back when OK
// is accepted, so Cancel leaves both strings as they were. The derived class only supplies the
// title and the default placement.
ResolutionDialogGUI::ResolutionDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                         const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* main_sizer = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* box = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation("Resolution")), wxHORIZONTAL);

    m_widthText = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
    // SetValidator keeps a clone that still points at m_width. The filter judges characters, not
    // amounts, so an empty box passes.
    m_widthText->SetValidator(wxTextValidator(wxFILTER_NUMERIC, &m_width));
    box->Add(m_widthText, 0, wxALIGN_CENTER | wxALL, 5);
    m_xLabel = new wxStaticText(box->GetStaticBox(), wxID_ANY, wxGetTranslation("X"), wxDefaultPosition, wxDefaultSize, 0);
    m_xLabel->Wrap(-1);
    box->Add(m_xLabel, 0, wxALIGN_CENTER | wxALL, 5);
    m_heightText = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
    m_heightText->SetValidator(wxTextValidator(wxFILTER_NUMERIC, &m_height));
    box->Add(m_heightText, 0, wxALIGN_CENTER | wxALL, 5);
    main_sizer->Add(box, 1, wxEXPAND | wxALL, 5);

    m_buttonSizer = standard_buttons(this, m_okButton, &m_cancelButton);
    main_sizer->Add(m_buttonSizer, 0, wxALIGN_CENTER | wxALL, 5);

    finish_layout(this, main_sizer);
}

// m_width and m_height start empty; values set before the dialog is shown appear in the boxes.
ResolutionDialog::ResolutionDialog(wxWindow* parent)
    : ResolutionDialogGUI(parent, wxID_ANY, wxGetTranslation("Choose Custom Resolution"), wxDefaultPosition,
                          wxSize(-1, -1), wxDEFAULT_DIALOG_STYLE)
{
}

} // namespace dorevezuvi
