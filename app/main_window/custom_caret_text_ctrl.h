// The text field of the name filters in the panels' tool bars and of the pickers' values: a wxTextCtrl in
// every respect; the caret is the native control's.
#pragma once

#include <wx/textctrl.h>

namespace dorevezuvi {

class CustomCaretTextCtrl : public wxTextCtrl {
public:
    CustomCaretTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                        const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);

    bool SetBackgroundColour(const wxColour& colour) override;
};

} // namespace dorevezuvi
