// The pickers' shared rows.
#include "app/attribute_editor/picker_rows.h"

#include <algorithm>

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/main_window/custom_caret_text_ctrl.h"
#include "widgets/ostra_slider.h"

namespace dorevezuvi {

// Builds and colours the parts of one picker row. make_picker_field creates the frame and the
// field and stores them in the row; the recolour and style functions then write through the row's
// pointers without a null test, so the caller must have filled in the label and, for recolouring,
// the slider too.
const wxFont& picker_font()
{
    // Built on the first call, not at program start, because a wxFont needs the toolkit running;
    // later calls share it.
    static const wxFont font(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
    return font;
}

void make_picker_field(wxWindow* parent, int width, picker_row_t& row)
{
    row.frame = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    row.field = new CustomCaretTextCtrl(row.frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, -1),
                                        wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "text");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row.field, 0, wxALL, 1);
    row.frame->SetSizer(sizer);
    row.frame->Layout();
    sizer->Fit(row.frame);
}

void recolour_picker_row(const picker_row_t& row, const wxColour& background)
{
    row.label->SetBackgroundColour(background);
    row.field->SetBackgroundColour(background);
    // Read back from the field, so this must follow the line that colours it.
    row.frame->SetBackgroundColour(row.field->GetBackgroundColour().ChangeLightness(105));
    row.slider->SetBackgroundColour(background);
    // The floor of 0 matters on dark backgrounds: a red of 10 gives 0, where -10 would wrap round
    // to a bright channel.
    row.slider->set_colours(wxColour(70, 70, 70), wxColour(std::max(0, background.Red() - 20),
                                                           std::max(0, background.Green() - 20),
                                                           std::max(0, background.Blue() - 20)));
}

void style_picker_row(const picker_row_t& row)
{
    row.label->SetForegroundColour(wxColour(200, 200, 200));
    row.label->SetFont(picker_font());
    row.field->SetFont(picker_font());
    row.field->SetForegroundColour(wxColour(220, 220, 220));
}

} // namespace dorevezuvi
