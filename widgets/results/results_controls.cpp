// The results parameters' buttons (see results_controls.h).
#include "widgets/results/results_controls.h"

#include "widgets/results/ostra_hc2d_dynamic_lag_results_dlg.h"
#include "widgets/results/ostra_section_lines_results_dlg.h"

#include <wx/button.h>

namespace OstrandWidgets {
namespace {

namespace hc = kx::heat_conduction_2d;
using dynamic_lag_ptr = boost::shared_ptr<hc::DynamicLagResults>;
using section_ptr = boost::shared_ptr<hc::SectionElementResultsInput>;

// Shows the dialog modally; `shown` runs once it is up and ends it.
template <class Dialog>
void show_results_dialog(Dialog& dialog, const std::function<void(Dialog&)>& shown)
{
    // CallAfter only queues the call, so it must come before ShowModal, which blocks until the
    // dialog ends. The queued call then runs inside the modal loop, while both captured references
    // are still alive.
    if (shown)
        dialog.CallAfter([&dialog, &shown] { shown(dialog); });
    dialog.ShowModal();
}

} // namespace

// Before create_controls there is no button, so the base class answers instead.
wxPoint ResultsButtonGUI::position() const { return button_ ? button_->GetPosition() : ParamDescriptorGUI::position(); }

void ResultsButtonGUI::create_button(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                     int column, const wxGBSpan& span, int columns)
{
    // A descriptor without a name leaves the string empty, and the button then has an empty label.
    std::wstring name;
    get_param_string("name", descriptor_, name);
    // The parent window owns the button, and button_ only refers to it. The position above the
    // visible area lasts until the sizer lays the button out.
    button_ = new wxButton(parent, wxID_ANY, wxString(name), wxPoint(0, -100), wxDefaultSize, wxBU_EXACTFIT,
                           wxDefaultValidator, "button");
    sizer->Add(button_, wxGBPosition(row, column), span, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, options.border);
    // on_click is virtual, so this one binding reaches the handler of the derived class.
    button_->Bind(wxEVT_BUTTON, &ResultsButtonGUI::on_click, this);
    rows_used_ = 1;
    cols_used_ = columns;
}

void ResultsButtonGUI::show_state(bool has_record)
{
    // A value can be set before the button exists. The state is then applied when create_controls
    // sets the value again.
    if (button_)
        button_->Enable(has_record);
}

HC2DDynamicLagResultsDescriptorGUI::HC2DDynamicLagResultsDescriptorGUI(const parameter_map& descriptor,
                                                                       value_changed_function on_value_changed,
                                                                       callback_button_function on_callback_button,
                                                                       unit_system_ptr units, int alternatives)
    : ResultsButtonGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                       alternatives)
{
}

void HC2DDynamicLagResultsDescriptorGUI::ensure_value(boost::any& value)
{
    // The pointer form of any_cast gives null for an empty any or another type instead of
    // throwing. An empty pointer of the right type passes and is kept.
    if (!boost::any_cast<dynamic_lag_ptr>(&value))
        value = dynamic_lag_ptr();
}

void HC2DDynamicLagResultsDescriptorGUI::set_value(const boost::any& value)
{
    // Working on a copy leaves the caller's value untouched and also allows value_ itself to be
    // passed in, as create_controls does. The record is shared, not copied.
    boost::any copy = value;
    ensure_value(copy);
    value_ = std::move(copy);
    // The cast can't give null here because ensure_value has fixed the type. Only the record
    // pointer inside may be empty.
    show_state(bool(*boost::any_cast<dynamic_lag_ptr>(&value_)));
}

void HC2DDynamicLagResultsDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer,
                                                         const PanelOptions& options, int row, int column)
{
    create_button(parent, sizer, options, row, column, wxGBSpan(1, 1), 1);
    if (!value_.empty())
        set_value(value_);
}

void HC2DDynamicLagResultsDescriptorGUI::open(const std::function<void(OstraHC2DDynamicLagResultsDlg&)>& shown)
{
    const auto* held = boost::any_cast<dynamic_lag_ptr>(&value_);
    if (!button_ || !held || !*held)
        return;
    // This second owner keeps the record alive through the modal loop even if value_ is replaced
    // meanwhile.
    const dynamic_lag_ptr results = *held;
    OstraHC2DDynamicLagResultsDlg dialog(button_->GetParent(), results, units_);
    show_results_dialog(dialog, shown);
}

void HC2DDynamicLagResultsDescriptorGUI::on_click(wxCommandEvent&) { open(); }

SectionLineResultsDescriptorGUI::SectionLineResultsDescriptorGUI(const parameter_map& descriptor,
                                                                 value_changed_function on_value_changed,
                                                                 callback_button_function on_callback_button,
                                                                 unit_system_ptr units, int alternatives)
    : ResultsButtonGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                       alternatives)
{
}

section_ptr SectionLineResultsDescriptorGUI::record_of(const boost::any& value) { return hc::section_record_of(value); }

void SectionLineResultsDescriptorGUI::ensure_value(boost::any& value)
{
    // The returned pointer is empty both for a foreign type and for an empty record of a known
    // kind, so only the flag tells them apart. An empty monthly pointer keeps its type, while the
    // number 5 becomes an empty base pointer.
    bool accepted = false;
    hc::section_record_of(value, &accepted);
    if (!accepted)
        value = section_ptr();
}

void SectionLineResultsDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    ensure_value(copy);
    value_ = std::move(copy);
    show_state(bool(record_of(value_)));
}

void SectionLineResultsDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer,
                                                      const PanelOptions& options, int row, int column)
{
    // The columns used stay 2 whatever the descriptor's span is: a span of (1, 3) still reports 2.
    create_button(parent, sizer, options, row, column, get_param_span(descriptor_), 2);
    if (!value_.empty())
        set_value(value_);
}

void SectionLineResultsDescriptorGUI::open(const std::function<void(OstraSectionLinesResultsDlg&)>& shown)
{
    // The dialog gets a bare pointer, so this owner is declared before it and is destroyed after
    // it.
    const section_ptr record = record_of(value_);
    if (!button_ || !record)
        return;
    OstraSectionLinesResultsDlg dialog(button_->GetParent(), record.get(), units_);
    show_results_dialog(dialog, shown);
}

void SectionLineResultsDescriptorGUI::on_click(wxCommandEvent&) { open(); }

} // namespace OstrandWidgets
