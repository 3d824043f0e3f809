// The create-instances dialog: eight rows of numeric fields bound to their strings, and the defaults.
#include "app/main_window/create_instance_dialog.h"

#include <wx/intl.h>
#include <wx/valtext.h>

#include "app/main_window/dialog_layout.h"

namespace dorevezuvi {
namespace {

// Builds the dialog from one table whose rows give a label, a field count, a creation text and a
// default. The base constructor walks the rows and binds each text control to the string at the
// same running index in `values`; the derived constructor walks them again and fills those
// strings. When the dialog is shown the validators copy the strings into the controls, and OK
// copies them back. Table rows, `values` and controls must therefore keep one common order.
struct row_t {
    const char* label;
    int fields;
    const char* layout_text; // what the layout creates the fields with; the validators show the strings
    const char* default_value;
};

// The field counts must add up to field_count, here 7 * 3 + 1 = 22, since both constructors index
// by them without a check.
const row_t rows[CreateInstanceDialogGUI::row_count] = {
    {"Num Instances:", 3, "1", "1"},        {"Translation:", 3, "0", "0"},
    {"Translation Delta:", 3, "0", "1"},    {"Translation Variance:", 3, "0", "0"},
    {"Rotation:", 3, "0", "0"},             {"Rotation Variance:", 3, "0", "0"},
    {"Scale:", 3, "0", "1"},                {"Scale Variance:", 1, "0", "0"},
};

} // namespace

// An entry left out at the end would be a null member pointer, which the compiler accepts. Index
// 6, the first field of the third row, is m_translationDeltaX.
wxString CreateInstanceDialogGUI::* const CreateInstanceDialogGUI::values[field_count] = {
    &CreateInstanceDialogGUI::m_numX,
    &CreateInstanceDialogGUI::m_numY,
    &CreateInstanceDialogGUI::m_numZ,
    &CreateInstanceDialogGUI::m_translationX,
    &CreateInstanceDialogGUI::m_translationY,
    &CreateInstanceDialogGUI::m_translationZ,
    &CreateInstanceDialogGUI::m_translationDeltaX,
    &CreateInstanceDialogGUI::m_translationDeltaY,
    &CreateInstanceDialogGUI::m_translationDeltaZ,
    &CreateInstanceDialogGUI::m_translationVarianceX,
    &CreateInstanceDialogGUI::m_translationVarianceY,
    &CreateInstanceDialogGUI::m_translationVarianceZ,
    &CreateInstanceDialogGUI::m_rotationX,
    &CreateInstanceDialogGUI::m_rotationY,
    &CreateInstanceDialogGUI::m_rotationZ,
    &CreateInstanceDialogGUI::m_rotationVarianceX,
    &CreateInstanceDialogGUI::m_rotationVarianceY,
    &CreateInstanceDialogGUI::m_rotationVarianceZ,
    &CreateInstanceDialogGUI::m_scaleX,
    &CreateInstanceDialogGUI::m_scaleY,
    &CreateInstanceDialogGUI::m_scaleZ,
    &CreateInstanceDialogGUI::m_scaleVariance,
};

CreateInstanceDialogGUI::CreateInstanceDialogGUI(wxWindow* parent, wxWindowID id, const wxString& title,
                                                 const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* main_sizer = new wxBoxSizer(wxVERTICAL);
    // Four columns hold a label and up to three fields. Cells fill in order, so a one-field row
    // works only as the last: anywhere else the next label would slide up beside it.
    wxFlexGridSizer* grid = new wxFlexGridSizer(row_count, 4, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    int field = 0;
    for (int row = 0; row < row_count; ++row) {
        m_rowLabels[row] = new wxStaticText(this, wxID_ANY, wxGetTranslation(rows[row].label), wxDefaultPosition,
                                            wxDefaultSize, 0);
        m_rowLabels[row]->Wrap(-1);
        grid->Add(m_rowLabels[row], 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        for (int i = 0; i < rows[row].fields; ++i, ++field) {
            m_fields[field] = new wxTextCtrl(this, wxID_ANY, rows[row].layout_text, wxDefaultPosition, wxDefaultSize,
                                             wxTE_RIGHT);
            // The control keeps a clone of this temporary validator, and the clone keeps the
            // address of the string, which lives as long as the dialog.
            m_fields[field]->SetValidator(wxTextValidator(wxFILTER_NUMERIC, &(this->*values[field])));
            grid->Add(m_fields[field], 0, wxALL, 5);
        }
    }
    main_sizer->Add(grid, 1, wxEXPAND, 5);

    m_buttonSizer = standard_buttons(this, m_okButton, &m_cancelButton);
    main_sizer->Add(m_buttonSizer, 0, wxALIGN_CENTER | wxALL, 5);

    finish_layout(this, main_sizer);
}

CreateInstanceDialog::CreateInstanceDialog(wxWindow* parent)
    : CreateInstanceDialogGUI(parent, wxID_ANY, wxGetTranslation("Create Instances"), wxDefaultPosition,
                              wxSize(-1, -1), wxDEFAULT_DIALOG_STYLE | wxCLIP_CHILDREN)
{
    // The controls already exist here, but their validators read the strings only when the dialog
    // is shown, so filling them now is early enough.
    int field = 0;
    for (const row_t& row : rows)
        for (int i = 0; i < row.fields; ++i)
            this->*values[field++] = row.default_value;
}

} // namespace dorevezuvi
