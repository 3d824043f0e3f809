// The multi-column chooser's layout and list.
#include "widgets/wavelength_curves/ostra_curve_multi_import_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace OstrandWidgets {

OstraSpectrumMultiImportDlgBase::OstraSpectrumMultiImportDlgBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                                                 const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(0, 10, 0, wxEXPAND, 5);
    message_text = new wxStaticText(
        this, wxID_ANY,
        wxGetTranslation("Multiple values have been found in the imported file;\nplease choose the proper one:"),
        wxDefaultPosition, wxDefaultSize, 0, "staticText");
    message_text->Wrap(-1);
    main->Add(message_text, 0, wxALIGN_CENTER | wxALL, 5);
    main->Add(0, 10, 0, wxEXPAND, 5);
    column_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator, "choice");
    column_choice->SetSelection(0);
    main->Add(column_choice, 0, wxALIGN_CENTER | wxALL, 5);
    main->Add(0, 0, 1, wxEXPAND, 5);
    dialog_buttons = new wxStdDialogButtonSizer();
    ok_button = new wxButton(this, wxID_OK, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    cancel_button =
        new wxButton(this, wxID_CANCEL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    dialog_buttons->AddButton(ok_button);
    dialog_buttons->AddButton(cancel_button);
    dialog_buttons->Realize();
    main->Add(dialog_buttons, 0, wxALIGN_CENTER, 5);
    main->Add(0, 10, 0, wxEXPAND, 5);
    SetSizer(main);
    Layout();
    Centre(wxBOTH);
}

OstraSpectrumMultiImportDlg::OstraSpectrumMultiImportDlg(wxWindow* parent, const std::vector<std::wstring>& names)
    : OstraSpectrumMultiImportDlgBase(parent, wxID_ANY, wxGetTranslation("Multiple values"), wxDefaultPosition,
                                      wxSize(362, 172), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    for (const std::wstring& name : names)
        column_choice->Append(wxString(name));
    if (!names.empty())
        column_choice->SetSelection(0);
}

int OstraSpectrumMultiImportDlg::get_selection() const { return column_choice->GetSelection(); }

} // namespace OstrandWidgets
