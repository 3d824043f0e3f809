// Steps that every generated dialog layout shares: its standard button row and its closing layout.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

namespace dorevezuvi {

// OK (and Cancel, when asked for) with their stock texts in a realized standard button sizer. OK is the
// dialog's default button, which Return in a one-line text field presses.
inline wxStdDialogButtonSizer* standard_buttons(wxWindow* parent, wxButton*& ok, wxButton** cancel = nullptr)
{
    wxStdDialogButtonSizer* sizer = new wxStdDialogButtonSizer();
    ok = new wxButton(parent, wxID_OK);
    ok->SetDefault();
    sizer->AddButton(ok);
    if (cancel) {
        *cancel = new wxButton(parent, wxID_CANCEL);
        sizer->AddButton(*cancel);
    }
    sizer->Realize();
    return sizer;
}

// The main sizer becomes the dialog's, the dialog lays itself out, the sizer fits it, and it is centred on
// its parent in both directions.
inline void finish_layout(wxDialog* dialog, wxSizer* main_sizer)
{
    dialog->SetSizer(main_sizer);
    dialog->Layout();
    main_sizer->Fit(dialog);
    dialog->Centre(wxBOTH);
}

} // namespace dorevezuvi
