// The custom-caret text field.
#include "app/main_window/custom_caret_text_ctrl.h"

namespace dorevezuvi {

// Passes construction and background colour straight on to wxTextCtrl and adds no state or
// behaviour.
CustomCaretTextCtrl::CustomCaretTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                         const wxSize& size, long style, const wxValidator& validator,
                                         const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name)
{
}

// Returns the base's answer, which is false when the colour is already set.
bool CustomCaretTextCtrl::SetBackgroundColour(const wxColour& colour) { return wxTextCtrl::SetBackgroundColour(colour); }

} // namespace dorevezuvi
