// The spectrum dialog's layout and handlers.
#include "widgets/wavelength_curves/ostra_curve_dlg.h"

#include "widgets/plots/plot_control.h"
#include "widgets/prompts/prompts.h"
#include "widgets/prompts/resources.h"
#include "widgets/wavelength_curves/ostra_curve_multi_import_dlg.h"
#include "widgets/wavelength_curves/curve_text.h"

#include <boost/bind/bind.hpp>
#include <cmath>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace OstrandWidgets {
namespace {

using dorevezuvi::translated;

// The handlers have to be registered before LoadFile can decode an image. When the file is missing
// the bitmap stays empty, and the button is still created without a picture.
wxBitmap load_icon(const char* relative)
{
    ensure_image_handlers();
    const wxString path = wxString::FromUTF8(resource_path(relative));
    wxBitmap bitmap;
    if (wxFileName::FileExists(path))
        bitmap.LoadFile(path, wxBITMAP_TYPE_ANY);
    return bitmap;
}

} // namespace

// The user's locale is tried first and the C notation second, so with a decimal comma in force
// both "1,5" and "1.5" are read. `value` is left alone on failure.
bool read_coordinate(const wxString& text, double& value)
{
    double parsed = 0;
    if (!text.ToDouble(&parsed) && !text.ToCDouble(&parsed))
        return false;
    // The conversions accept words such as "nan" and "inf", which must not become plot
    // coordinates.
    if (!std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// Controls are created as children of the dialog, so wxWidgets destroys them with it and the
// member pointers own nothing. The event links come last because connect uses the controls
// directly.
OstraSpectrumDlgBase::OstraSpectrumDlgBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                           const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* main = new wxBoxSizer(wxVERTICAL);

    // The style asks for a full repaint on every resize instead of just the newly exposed strip,
    // which would leave stale drawing in the rest.
    plot = new PlotControl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE,
                           "staticBitmap");
    // The plot is the one item here with a stretch factor in the vertical sizer, so extra height
    // goes to it and the rows below keep theirs.
    main->Add(plot, 1, wxEXPAND | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    auto tool = [&](const char* file, const char* tip) {
        auto* button = new wxBitmapButton(this, wxID_ANY, load_icon(file), wxDefaultPosition, wxDefaultSize,
                                          wxBU_AUTODRAW, wxDefaultValidator, "button");
        button->SetToolTip(wxGetTranslation(tip));
        tools->Add(button, 0, 0, 5);
        return button;
    };
    add_point_button = tool("Icons/addPoint.png", "Add point");
    remove_point_button = tool("Icons/removePoint.png", "Remove point");
    move_points_button = tool("Icons/movePoints.png", "Move points");
    row->Add(tools, 1, 0, 5);

    auto* coordinates = new wxBoxSizer(wxHORIZONTAL);
    // This stretching space and the one after the Y box take equal shares, which keeps the
    // coordinate boxes centred in their part of the row.
    coordinates->Add(0, 0, 1, wxEXPAND, 5);
    // Label and box are passed as references to the member pointers, so one call both lays out the
    // pair and fills in the two members.
    auto field = [&](const char* label, wxStaticText*& text_label, wxTextCtrl*& text) {
        text_label = new wxStaticText(this, wxID_ANY, wxGetTranslation(label), wxDefaultPosition, wxDefaultSize, 0,
                                      "staticText");
        text_label->Wrap(-1);
        coordinates->Add(text_label, 0, wxALIGN_CENTER_VERTICAL, 5);
        // Without wxTE_PROCESS_ENTER the box sends no wxEVT_TEXT_ENTER, and typed coordinates
        // would be applied only when the focus leaves.
        text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "text");
        coordinates->Add(text, 0, 0, 5);
    };
    field("X:", x_label, x_text);
    coordinates->Add(10, 0, 0, wxEXPAND, 5);
    field("Y:", y_label, y_text);
    coordinates->Add(0, 0, 1, wxEXPAND, 5);
    row->Add(coordinates, 1, 0, 5);
    row->Add(0, 0, 1, wxEXPAND, 5);
    main->Add(row, 0, wxEXPAND | wxALL, 5);

    auto* names = new wxBoxSizer(wxHORIZONTAL);
    name_label = new wxStaticText(this, wxID_ANY, wxGetTranslation("Name:"), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    names->Add(name_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    name_text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                               wxDefaultValidator, "text");
    names->Add(name_text, 0, wxALL, 5);
    main->Add(names, 0, wxALIGN_CENTER, 5);
    main->Add(0, 10, 0, wxEXPAND, 5);

    auto* files = new wxBoxSizer(wxHORIZONTAL);
    auto button = [&](const char* label) {
        return new wxButton(this, wxID_ANY, wxGetTranslation(label), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
    };
    import_button = button("Import");
    export_button = button("Export");
    clear_button = button("Clear");
    files->Add(import_button, 0, wxALIGN_CENTER, 5);
    files->Add(export_button, 0, 0, 5);
    files->Add(clear_button, 0, 0, 5);
    main->Add(files, 0, wxALIGN_CENTER, 5);
    main->Add(0, 10, 0, wxEXPAND, 5);

    dialog_buttons = new wxStdDialogButtonSizer();
    // The empty label makes wxWidgets use its stock text for the OK and Cancel ids.
    ok_button = new wxButton(this, wxID_OK, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    cancel_button = new wxButton(this, wxID_CANCEL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    dialog_buttons->AddButton(ok_button);
    dialog_buttons->AddButton(cancel_button);
    // Realize arranges the buttons in the platform's order, so it has to follow the AddButton
    // calls.
    dialog_buttons->Realize();
    main->Add(dialog_buttons, 0, wxALIGN_CENTER | wxALL, 5);

    SetSizer(main);
    Layout();
    Centre(wxBOTH);
    connect(true);
}

// Runs while the child controls still exist, as wxWidgets destroys them later in the base
// destructors. A focus change during that teardown then reaches no handler of a half-destroyed
// dialog.
OstraSpectrumDlgBase::~OstraSpectrumDlgBase() { connect(false); }

// One list serves for both linking and unlinking, because Unbind finds a link only by the same
// event type, handler and object. A new control needs one more line here.
void OstraSpectrumDlgBase::connect(bool on)
{
    auto link = [on](wxEvtHandler* control, const auto& type, auto handler, OstraSpectrumDlgBase* self) {
        if (on)
            control->Bind(type, handler, self);
        else
            control->Unbind(type, handler, self);
    };
    // The handlers are virtual, so a pointer to the base method still calls the derived class's
    // override.
    link(add_point_button, wxEVT_BUTTON, &OstraSpectrumDlgBase::on_add_point, this);
    link(remove_point_button, wxEVT_BUTTON, &OstraSpectrumDlgBase::on_remove_point, this);
    link(move_points_button, wxEVT_BUTTON, &OstraSpectrumDlgBase::on_move_points, this);
    link(x_text, wxEVT_KILL_FOCUS, &OstraSpectrumDlgBase::on_x_kill_focus, this);
    link(x_text, wxEVT_TEXT_ENTER, &OstraSpectrumDlgBase::on_x_enter, this);
    link(y_text, wxEVT_KILL_FOCUS, &OstraSpectrumDlgBase::on_y_kill_focus, this);
    link(y_text, wxEVT_TEXT_ENTER, &OstraSpectrumDlgBase::on_y_enter, this);
    link(import_button, wxEVT_BUTTON, &OstraSpectrumDlgBase::on_import, this);
    link(export_button, wxEVT_BUTTON, &OstraSpectrumDlgBase::on_export, this);
    link(clear_button, wxEVT_BUTTON, &OstraSpectrumDlgBase::on_clear, this);
}

OstraSpectrumDlg::OstraSpectrumDlg(wxWindow* parent, const std::vector<float>& lambdas, const std::vector<float>& values,
                                   const std::wstring& name)
    : OstraSpectrumDlgBase(parent, wxID_ANY, wxGetTranslation("Spectrum"), wxDefaultPosition, wxSize(800, 600),
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    SetDoubleBuffered(true);
    // Installed before set_points so that its selection report reaches the boxes. A dialog opened
    // without points shows 0.000000 in two disabled boxes, and on_point_selected is what puts them
    // in that state.
    plot->on_selection = boost::bind(&OstraSpectrumDlg::on_point_selected, this, boost::placeholders::_1,
                                     boost::placeholders::_2);
    plot->set_points(lambdas, values);
    name_text->SetValue(wxString(name));
}

// Reads the controls as they stand and does not look at how the dialog was closed, so a caller has
// to check for wxID_OK itself. The dialog object must still exist.
void OstraSpectrumDlg::get_spectrum(std::vector<float>& lambdas, std::vector<float>& values, std::wstring& name) const
{
    plot->get_points(lambdas, values);
    name = name_text->GetValue().ToStdWstring();
}

void OstraSpectrumDlg::on_point_selected(const kx::math::vec2<float>& point, int index)
{
    // Index -1 means that no point is selected, so there is nothing for typed coordinates to move.
    x_text->Enable(index != -1);
    y_text->Enable(index != -1);
    // ChangeValue sets the text without a text event, unlike SetValue. The format gives six
    // decimals, so 450 appears as 450.000000.
    x_text->ChangeValue(wxString::Format("%f", double(point.x)));
    y_text->ChangeValue(wxString::Format("%f", double(point.y)));
}

void OstraSpectrumDlg::on_add_point(wxCommandEvent& event)
{
    // Skipping passes the event on to further handlers; the other handlers of this class do the
    // same.
    event.Skip();
    plot->set_mode(plot_mode_add);
}

void OstraSpectrumDlg::on_remove_point(wxCommandEvent& event)
{
    event.Skip();
    plot->set_mode(plot_mode_remove);
}

void OstraSpectrumDlg::on_move_points(wxCommandEvent& event)
{
    event.Skip();
    plot->set_mode(plot_mode_move);
}

// Shared by Enter and by leaving either box. The point is moved by both coordinates together, so
// if one box holds no number nothing is changed, and the text stays for the user to correct.
void OstraSpectrumDlg::apply_typed_coordinates()
{
    double x = 0, y = 0;
    if (!read_coordinate(x_text->GetValue(), x) || !read_coordinate(y_text->GetValue(), y))
        return;
    plot->move_selected_point(float(x), float(y));
    plot->Refresh();
}

void OstraSpectrumDlg::on_x_kill_focus(wxFocusEvent& event)
{
    // wxWidgets needs focus events to be passed on, as the native control does its own work on
    // losing the focus.
    event.Skip();
    apply_typed_coordinates();
}

void OstraSpectrumDlg::on_x_enter(wxCommandEvent& event)
{
    event.Skip();
    apply_typed_coordinates();
}

void OstraSpectrumDlg::on_y_kill_focus(wxFocusEvent& event)
{
    event.Skip();
    apply_typed_coordinates();
}

void OstraSpectrumDlg::on_y_enter(wxCommandEvent& event)
{
    event.Skip();
    apply_typed_coordinates();
}

void OstraSpectrumDlg::on_import(wxCommandEvent& event)
{
    event.Skip();
    // The dialog passes itself as parent, so the file dialog opens over this modal window.
    const dorevezuvi::file_choice choice =
        dorevezuvi::choose_file_and_filter(translated("Select a file"),
                                           translated("nk files (*.nk)|*.nk|txt files (*.txt)|*.txt"), false, {this});
    if (choice.path.empty())
        return;
    // The filter picked by the user decides the unit, not the file's extension. Entry 0 (*.nk)
    // reads wavelengths as micrometres, so 0.4 becomes 400; entry 1 (*.txt) takes them as they
    // are.
    const spectrum_table table = read_spectrum_file(choice.path, choice.filter == 0);
    // A file that cannot be read, one that is too large and one without two columns all end here
    // with the same message, before the plot or the name is touched.
    if (!usable_spectrum_table(table)) {
        dorevezuvi::show_message(translated("Invalid file format."), translated("Error"), dorevezuvi::message_ok);
        return;
    }
    // With two columns there is a single value column, so the user is not asked.
    size_t value_column = 1;
    if (table.columns.size() >= 3) {
        std::vector<std::wstring> names;
        // Header words are raw bytes from the file, so they are decoded here with the current
        // locale's conversion before being shown.
        for (const std::string& word : value_column_names(table))
            names.push_back(wxString(word.c_str(), *wxConvCurrent).ToStdWstring());
        OstraSpectrumMultiImportDlg chooser(this, names);
        // The selection is -1 when the chooser has no entries, so a confirmed chooser alone is not
        // enough to go on.
        if (chooser.ShowModal() != wxID_OK || chooser.get_selection() < 0)
            return;
        // The list leaves out the wavelength column, so entry 0 stands for column 1: picking "k"
        // from n and k is entry 1 and reads column 2.
        value_column = size_t(chooser.get_selection()) + 1;
        if (value_column >= table.columns.size())
            return;
    }
    // The dialog changes only from here on, so every earlier return leaves the spectrum as it was.
    // The name is the file name without folder and extension: "glass.nk" gives "glass".
    name_text->ChangeValue(wxFileName(wxString::FromUTF8(choice.path)).GetName());
    plot->set_points(table.columns[0], table.columns[value_column]);
    plot->Refresh();
}

void OstraSpectrumDlg::on_export(wxCommandEvent& event)
{
    event.Skip();
    const dorevezuvi::file_choice choice =
        dorevezuvi::choose_file_and_filter(translated("Select a file"), translated("all files (*.txt)|*.txt"), true, {this});
    // An empty path means that the file dialog was cancelled, which is no error and shows no
    // message.
    if (choice.path.empty())
        return;
    std::vector<float> lambdas, values;
    // Wavelengths are written just as the plot holds them, without conversion. An exported 400
    // therefore has to be imported through the *.txt filter; the *.nk filter would make it 400000.
    plot->get_points(lambdas, values);
    if (!write_spectrum_file(choice.path, lambdas, values))
        dorevezuvi::show_message(translated("An error occurred while trying to save the file. Operation aborted."),
                                 translated("Error"), dorevezuvi::message_ok);
}

void OstraSpectrumDlg::on_clear(wxCommandEvent& event)
{
    event.Skip();
    // Points alone are removed; the spectrum's name stays.
    plot->set_points({}, {});
    plot->Refresh();
}

} // namespace OstrandWidgets
