// The units dialog: the eight units with their factors, the detected unit marked, the factor set by OK.
#include "app/main_window/units_dialog.h"

#include <iterator>

#include <wx/intl.h>
#include <wx/statbox.h>

#include "app/main_window/dialog_layout.h"

namespace dorevezuvi {
namespace {

// Asks for the unit of an imported model and turns the answer into m_scale. The position in the
// units table is the key shared by the choice control, units_index and the factor lookup, so table
// and list must keep the same order. The base class builds the controls with meters selected;
// UnitsDialog then shows the extents, selects the given unit and sets m_scale, and OnOkClicked
// sets it again from the final choice.
struct unit_t {
    const char* label;
    // Compared exactly and not translated, unlike the label: "inches" is found, "Inches" is not.
    const char* word;
    // Meters per unit: a length of 10 inches becomes 10 * 0.0254 = 0.254 meters.
    float scale;
};

const unit_t units[] = {
    {"Millimeters", "millimeters", 0.001f}, {"Centimeters", "centimeters", 0.01f}, {"Meters", "meters", 1.0f},
    {"Kilometers", "kilometers", 1000.0f},  {"Inches", "inches", 0.0254f},         {"Feet", "feet", 0.3048f},
    {"Yards", "yards", 0.9144f},            {"Miles", "miles", 1609.34f},
};
// Has to follow the table: it is the position of "Meters", which is selected at first and kept for
// an unknown word.
constexpr int meters_index = 2;
constexpr int unit_count = static_cast<int>(std::size(units));

// The index of a unit word (compared exactly), or -1.
int units_index(const std::string& unit_word)
{
    for (int i = 0; i < unit_count; ++i)
        if (unit_word == units[i].word)
            return i;
    return -1;
}

} // namespace

UnitsDialogGUI::UnitsDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* main_sizer = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* box = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxEmptyString), wxVERTICAL);
    wxWindow* inside = box->GetStaticBox();
    const auto text = [inside](const char* label) {
        wxStaticText* created = new wxStaticText(inside, wxID_ANY, wxGetTranslation(label), wxDefaultPosition, wxDefaultSize, 0);
        created->Wrap(-1);
        return created;
    };

    m_noteText = text("Quorvel RT uses meters as units of length.");
    box->Add(m_noteText, 0, wxALL, 5);
    wxBoxSizer* size_row = new wxBoxSizer(wxHORIZONTAL);
    m_sizeCaption = text("Your model approximate size is:");
    size_row->Add(m_sizeCaption, 0, wxALL, 5);
    m_sizeText = new wxStaticText(inside, wxID_ANY, "1000x1000x1000", wxDefaultPosition, wxDefaultSize, 0);
    m_sizeText->Wrap(-1);
    size_row->Add(m_sizeText, 0, wxALL, 5);
    box->Add(size_row, 1, wxEXPAND, 5);
    m_explanationText = text("In order to achieve physically correct results, please specify the units of the model "
                             "you are importing:");
    box->Add(m_explanationText, 0, wxALL, 5);

    wxBoxSizer* units_row = new wxBoxSizer(wxHORIZONTAL);
    m_unitsLabel = text("Units:");
    units_row->Add(m_unitsLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxArrayString labels;
    for (const unit_t& unit : units)
        labels.Add(wxGetTranslation(unit.label));
    // Created without wxCB_SORT, so entry i stays units[i].
    m_unitChoice = new wxChoice(inside, wxID_ANY, wxDefaultPosition, wxDefaultSize, labels, 0);
    m_unitChoice->SetSelection(meters_index);
    units_row->Add(m_unitChoice, 0, wxALIGN_CENTER | wxALL, 5);
    box->Add(units_row, 1, wxEXPAND, 5);

    // No cancel button is asked for. This call has to come before the Bind below, which uses
    // m_okButton.
    m_buttonSizer = standard_buttons(inside, m_okButton);
    box->Add(m_buttonSizer, 1, wxALIGN_CENTER, 5);
    box->Add(0, 6, 0, wxEXPAND, 5);
    main_sizer->Add(box, 1, wxEXPAND, 5);

    finish_layout(this, main_sizer);
    // Bound on the button itself, so the handler runs before the event travels up to the dialog;
    // the member pointer reaches UnitsDialog's override.
    m_okButton->Bind(wxEVT_BUTTON, &UnitsDialogGUI::OnOkClicked, this);
}

UnitsDialogGUI::~UnitsDialogGUI() { m_okButton->Unbind(wxEVT_BUTTON, &UnitsDialogGUI::OnOkClicked, this); }

UnitsDialog::UnitsDialog(wxWindow* parent, float size_x, float size_y, float size_z, const std::string& unit, bool detected)
    : UnitsDialogGUI(parent, wxID_ANY, wxGetTranslation("Units"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_sizeText->SetLabel(wxString::Format("%f x %f x %f", double(size_x), double(size_y), double(size_z)));
    const int index = units_index(unit);
    if (index >= 0)
        m_unitChoice->SetSelection(index);
    // This is a valid table index: the base class selected meters, and a result of -1 was not
    // applied. For "inches" it is 4, and m_scale becomes 0.0254.
    const int selected = m_unitChoice->GetSelection();
    if (detected)
        m_unitChoice->SetString(selected, wxGetTranslation(units[selected].label) + " " + wxGetTranslation("(Autodetected)"));
    m_scale = units[selected].scale;
}

void UnitsDialog::OnOkClicked(wxCommandEvent& event)
{
    const int selected = m_unitChoice->GetSelection();
    // With nothing selected wxChoice answers -1, and m_scale keeps its earlier factor.
    if (selected >= 0 && selected < unit_count)
        m_scale = units[selected].scale;
    event.Skip(); // the dialog's own OK handling ends the modal loop
}

} // namespace dorevezuvi
