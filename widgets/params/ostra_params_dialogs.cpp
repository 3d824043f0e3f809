// The parameter dialogs and their generated layouts.
#include "widgets/params/ostra_params_dialogs.h"

#include <boost/bind/bind.hpp>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "widgets/ostra_scroll_bar.h"

namespace OstrandWidgets {
namespace {

// Hands the new sizer and buttons back through its reference parameters. The buttons are children
// of the dialog, which destroys them; the caller must add the sizer to its own main sizer.
void add_buttons(wxDialog* dialog, wxStdDialogButtonSizer*& sizer, wxButton*& ok, wxButton*& cancel)
{
    sizer = new wxStdDialogButtonSizer();
    // An empty label with a stock id makes wxWidgets supply the standard text.
    ok = new wxButton(dialog, wxID_OK, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    cancel = new wxButton(dialog, wxID_CANCEL, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    sizer->AddButton(ok);
    sizer->AddButton(cancel);
    // Must follow the AddButton calls, as it is what lays the added buttons out in the platform's
    // order.
    sizer->Realize();
}

// Makes a panel with units and folder already set, so both are known before the dialogs call
// set_descriptor. The parent window owns the panel; the returned pointer is only for use.
OstraParamsPanel* make_panel(wxWindow* parent, const PanelOptions& options, callback_button_function on_callback_button,
                             unit_system_ptr units, const wxString& working_folder)
{
    auto* panel = new OstraParamsPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, options.flags(),
                                       options.direction, options.map_style, options.border, options.notebook_border,
                                       "OstraParamsPanel", options, std::move(on_callback_button));
    panel->set_unit_system(std::move(units));
    panel->set_working_folder(working_folder);
    return panel;
}

const long dialog_style = wxCAPTION | wxCLIP_CHILDREN | wxCLOSE_BOX | wxSYSTEM_MENU | wxMAXIMIZE_BOX | wxRESIZE_BORDER;

} // namespace

// A descriptor without the key counts as editable, so one such entry makes the answer false. An
// empty list gives true, and its dialog therefore hides the buttons too.
bool all_read_only(const descriptor_vector& list)
{
    for (const parameter_map& descriptor : list) {
        bool read_only = false;
        if (!get_param_bool("read_only", descriptor, read_only) || !read_only)
            return false;
    }
    return true;
}

// Lays out two spacers, the button row and a last spacer. The derived dialog inserts its panel at
// index 1, between the two spacers, so changing the items at the top means changing that index as
// well.
OstraParamsDlgBase::OstraParamsDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                       const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    main_sizer_ = new wxBoxSizer(wxVERTICAL);
    main_sizer_->Add(0, 10, 0, wxEXPAND, 5);
    main_sizer_->Add(0, 10, 0, wxEXPAND, 5);
    add_buttons(this, button_sizer_, ok_, cancel_);
    main_sizer_->Add(button_sizer_, 0, wxALIGN_CENTER, 5);
    main_sizer_->Add(0, 10, 0, wxEXPAND, 5);
    SetSizer(main_sizer_);
    Layout();
    main_sizer_->Fit(this);
    Centre(wxBOTH);
    // The member pointer names a virtual method, so a click reaches the derived class's on_ok
    // although the binding is made here.
    ok_->Bind(wxEVT_BUTTON, &OstraParamsDlgBase::on_ok, this);
}

// Unbind needs the same event, method and object as Bind. The button still exists at this point,
// because child windows are destroyed later, by the wxWidgets base destructors.
OstraParamsDlgBase::~OstraParamsDlgBase() { ok_->Unbind(wxEVT_BUTTON, &OstraParamsDlgBase::on_ok, this); }

// Builds the frame of the scrolled dialog: the scrolled window with a vertical bar beside it and a
// horizontal bar below, then the button row. The content is left to the derived class, which
// inserts its panel into the inner sizer.
OstraParamsScrolledDlgBase::OstraParamsScrolledDlgBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                                       const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    main_sizer_ = new wxBoxSizer(wxVERTICAL);
    main_sizer_->Add(0, 10, 0, wxEXPAND, 5);
    auto* area = new wxBoxSizer(wxVERTICAL);
    auto* top_row = new wxBoxSizer(wxHORIZONTAL);
    scrolled_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, "panel");
    // One scroll unit is 5 pixels each way; select_path divides by this rate when it turns pixels
    // into scroll units.
    scrolled_->SetScrollRate(5, 5);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    // The panel goes between these two stretch spacers, which share the spare height and so centre
    // it vertically.
    inner->AddStretchSpacer(1);
    inner->AddStretchSpacer(1);
    scrolled_->SetSizer(inner);
    scrolled_->Layout();
    inner->Fit(scrolled_);
    top_row->Add(scrolled_, 1, wxEXPAND | wxALL, 5);
    // The bars are children of the dialog and not of the scrolled window they are given, so they
    // stay in place while the content moves.
    vertical_bar_ = new OstraScrollBar(this, true, scrolled_, true, wxID_ANY, wxDefaultPosition, wxSize(8, -1), 0, "scrollBar");
    top_row->Add(vertical_bar_, 0, wxEXPAND | wxTOP | wxBOTTOM, 1);
    area->Add(top_row, 1, wxEXPAND, 5);
    auto* bottom_row = new wxBoxSizer(wxHORIZONTAL);
    bottom_row->Add(5, 0, 0, wxEXPAND, 5);
    horizontal_bar_ = new OstraScrollBar(this, false, scrolled_, true, wxID_ANY, wxDefaultPosition, wxSize(-1, 8), 0, "scrollBar");
    // As the only item of this row with a proportion, the bar takes all the width that the fixed
    // spacers of 5 and 15 leave.
    bottom_row->Add(horizontal_bar_, 5, wxALIGN_BOTTOM, 1);
    bottom_row->Add(15, 0, 0, wxEXPAND, 5);
    area->Add(bottom_row, 0, wxEXPAND, 5);
    main_sizer_->Add(area, 1, wxEXPAND, 5);
    main_sizer_->Add(0, 10, 0, wxEXPAND, 5);
    add_buttons(this, button_sizer_, ok_, cancel_);
    main_sizer_->Add(button_sizer_, 0, wxALIGN_CENTER, 5);
    main_sizer_->Add(0, 10, 0, wxEXPAND, 5);
    SetSizer(main_sizer_);
    Layout();
    main_sizer_->Fit(this);
    Centre(wxBOTH);
    ok_->Bind(wxEVT_BUTTON, &OstraParamsScrolledDlgBase::on_ok, this);
}

OstraParamsScrolledDlgBase::~OstraParamsScrolledDlgBase() { ok_->Unbind(wxEVT_BUTTON, &OstraParamsScrolledDlgBase::on_ok, this); }

// Creates the panel, installs the layout hook, then fills the panel, so that the hook is already
// there for whatever set_descriptor triggers. Only then does the panel enter the sizer, and the
// closing Layout and Fit size the dialog around it.
OstraParamsDlg::OstraParamsDlg(wxWindow* parent, const descriptor_vector& list, const parameter_map* values,
                               const PanelOptions& options, const wxString& working_folder, unit_system_ptr units,
                               callback_button_function on_callback_button)
    : OstraParamsDlgBase(parent, wxID_ANY, wxGetTranslation("Parameters"), wxDefaultPosition, wxDefaultSize, dialog_style)
{
    panel_ = make_panel(this, options, std::move(on_callback_button), std::move(units), working_folder);
    panel_->layout_hook = boost::bind(&OstraParamsDlg::relayout, this);
    panel_->set_descriptor(list, values ? *values : parameter_map());
    // Index 1 is the gap between the two top spacers of the base. With proportion 1 the panel
    // takes the extra height when the user enlarges the dialog.
    main_sizer_->Insert(1, panel_, 1, wxEXPAND | wxALL, 5);
    if (all_read_only(list))
        main_sizer_->Hide(button_sizer_);
    if (wxWindow* ok = FindWindow(wxID_OK))
        if (auto* button = dynamic_cast<wxButton*>(ok))
            button->SetDefault();
    Layout();
    main_sizer_->Fit(this);
}

const descriptor_vector& OstraParamsDlg::descriptors() const { return panel_->descriptors(); }
void OstraParamsDlg::set_value_changed_callback(boost::function<void()> callback) { panel_->set_change_notice(callback); }
void OstraParamsDlg::set_unit_system(unit_system_ptr units) { panel_->set_unit_system(std::move(units)); }
void OstraParamsDlg::reload(const parameter_map& values) { panel_->apply_values(values); }
const parameter_map& OstraParamsDlg::values() const { return panel_->root_values(); }
// An empty path is answered with false without asking the panel.
bool OstraParamsDlg::select_path(const std::vector<std::string>& path) { return !path.empty() && panel_->open_path(path); }

// Calls get_values before the dialog closes, so that values() reflects the controls when the
// caller reads it. Skip lets the normal handling of the OK button by wxDialog follow, which also
// covers a dialog shown without ShowModal; EndModal is allowed only for a modal one.
void OstraParamsDlg::on_ok(wxCommandEvent& event)
{
    panel_->get_values();
    event.Skip();
    if (IsModal())
        EndModal(wxID_OK);
}

// The panel's layout hook. Freeze holds back painting while the dialog is laid out and resized, so
// the steps between do not flicker; each Freeze needs its Thaw or the window stays unpainted.
void OstraParamsDlg::relayout()
{
    Freeze();
    Layout();
    main_sizer_->Fit(this);
    Refresh(true);
    Thaw();
}

OstraParamsScrolledDlg::OstraParamsScrolledDlg(wxWindow* parent, const descriptor_vector& list, const parameter_map* values,
                                               const PanelOptions& options, const wxString& working_folder,
                                               unit_system_ptr units, callback_button_function on_callback_button)
    : OstraParamsScrolledDlgBase(parent, wxID_ANY, wxGetTranslation("Parameters"), wxDefaultPosition, wxDefaultSize,
                                 dialog_style)
{
    vertical_bar_->set_colours(wxColour(130, 130, 130), wxColour(150, 150, 150));
    horizontal_bar_->set_colours(wxColour(130, 130, 130), wxColour(150, 150, 150));
    // The parent is the scrolled window, not the dialog, so the panel moves with the scrolling.
    panel_ = make_panel(scrolled_, options, std::move(on_callback_button), std::move(units), working_folder);
    panel_->layout_hook = boost::bind(&OstraParamsScrolledDlg::relayout, this);
    panel_->set_descriptor(list, values ? *values : parameter_map());
    // Proportion 0 keeps the panel at its own height and leaves the rest to the stretch spacers
    // around it.
    scrolled_->GetSizer()->Insert(1, panel_, 0, wxEXPAND | wxALL, 5);
    if (all_read_only(list))
        main_sizer_->Hide(button_sizer_);
    if (wxWindow* ok = FindWindow(wxID_OK))
        if (auto* button = dynamic_cast<wxButton*>(ok))
            button->SetDefault();
    Layout();
    main_sizer_->Fit(this);
    // the panel's own size inside a scrolled area not yet sized says nothing: widen by what it needs
    const wxSize size = GetSize();
    const wxSize needed = panel_->GetBestSize();
    // Adds the panel's best size to the fitted one in height, but replaces the width. With a bar 8
    // wide, a fitted height of 120 and a best size of 300 by 200, the dialog becomes 348 by 320.
    SetSize(vertical_bar_->GetSize().GetWidth() + needed.GetWidth() + 40, size.GetHeight() + needed.GetHeight());
}

const descriptor_vector& OstraParamsScrolledDlg::descriptors() const { return panel_->descriptors(); }
void OstraParamsScrolledDlg::set_value_changed_callback(boost::function<void()> callback) { panel_->set_change_notice(callback); }
void OstraParamsScrolledDlg::set_unit_system(unit_system_ptr units) { panel_->set_unit_system(std::move(units)); }
void OstraParamsScrolledDlg::reload(const parameter_map& values) { panel_->apply_values(values); }
const parameter_map& OstraParamsScrolledDlg::values() const { return panel_->root_values(); }

// Scrolls to the target before opening it. The offset is in pixels while Scroll expects scroll
// units, so at 5 pixels per unit an offset of 123 becomes unit 24, or 120 pixels. The result tells
// whether the panel could open the path.
bool OstraParamsScrolledDlg::select_path(const std::vector<std::string>& path)
{
    if (path.empty())
        return false;
    int x = 0, y = 0;
    panel_->path_offset(path, x, y);
    int unit_x = 1, unit_y = 1;
    scrolled_->GetScrollPixelsPerUnit(&unit_x, &unit_y);
    // A rate of zero means that direction does not scroll, so the test also prevents a division by
    // zero.
    scrolled_->Scroll(unit_x > 0 ? x / unit_x : 0, unit_y > 0 ? y / unit_y : 0);
    return panel_->open_path(path);
}

// Unlike the plain dialog, this one does not end itself: it collects the values and leaves closing
// to wxDialog's own handling, which runs only because the event is skipped.
void OstraParamsScrolledDlg::on_ok(wxCommandEvent& event)
{
    panel_->get_values();
    event.Skip();
}

// Called through the panel's layout hook. Layout arranges the children first, then Fit resizes the
// dialog to the main sizer's needs, and Refresh repaints all of it, background included.
void OstraParamsScrolledDlg::relayout()
{
    Layout();
    main_sizer_->Fit(this);
    Refresh(true);
}

} // namespace OstrandWidgets
