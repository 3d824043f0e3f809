// The rows that the colour and direction pickers share: a label, a text field in a frame one shade lighter
// and a slider, all shown on the picker's background.
#pragma once

#include <wx/colour.h>

class wxFont;
class wxPanel;
class wxStaticText;
class wxWindow;

namespace OstrandWidgets {
class OstraSlider;
}

namespace dorevezuvi {

class CustomCaretTextCtrl;

struct picker_row_t {
    wxStaticText* label = nullptr;
    wxPanel* frame = nullptr;
    CustomCaretTextCtrl* field = nullptr;
    OstrandWidgets::OstraSlider* slider = nullptr;
};

// The pickers' small font, for labels and fields.
const wxFont& picker_font();

// Makes the row's frame, a child of `parent`, holding its right-aligned field of `width` pixels behind a
// one-pixel border.
void make_picker_field(wxWindow* parent, int width, picker_row_t& row);

// The label, the field and the slider take the background (the slider paints its own, else it shows the
// theme's light one), the frame the field's background five per cent lighter; the slider's bar is grey 70
// on a track 20 darker than the background.
void recolour_picker_row(const picker_row_t& row, const wxColour& background);

// The label's grey text and the field's lighter one, both in the pickers' font.
void style_picker_row(const picker_row_t& row);

} // namespace dorevezuvi
