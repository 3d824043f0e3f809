/*
 * Shows an irregular spectrum as a button and a gain field and keeps its holders in step: value_,
 * the working copy on the button and the number in the gain field. set_value fills them from
 * outside. User changes go the other way: a dialog closed with OK or a gain edit ends in
 * store_and_report, which merges the gain into the working copy, copies that to value_ and
 * reports. Until create_controls has run there is no button, so just value_ and the gain field
 * carry the spectrum.
 */
#include "widgets/params/controls/wavelength_curve_control.h"

#include <boost/bind/bind.hpp>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

#include "widgets/plots/plot_control.h"
#include "widgets/wavelength_curves/ostra_curve_dlg.h"

namespace OstrandWidgets {
namespace {

// The "Gain" field edits the spectrum parameter's descriptor as a float.
parameter_map gain_descriptor(const parameter_map& descriptor)
{
    // The remaining keys of the spectrum's descriptor are carried over, so the nested field is
    // built from the same settings.
    parameter_map copy = descriptor;
    copy["type"] = std::string("float");
    copy["name"] = wxGetTranslation("Gain").ToStdWstring();
    return copy;
}

// A read-only spectrum is shown but cannot be edited: the point tools, the plot and the fields are off.
void disable_editing(OstraSpectrumDlg& dialog)
{
    wxWindow* tools[] = {dialog.add_point_button, dialog.remove_point_button, dialog.move_points_button,
                         dialog.x_text, dialog.y_text, dialog.name_text, dialog.import_button, dialog.clear_button,
                         dialog.plot};
    for (wxWindow* tool : tools)
        if (tool)
            tool->Enable(false);
}

} // namespace

SpectrumDescriptorGUI::SpectrumDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                             callback_button_function on_callback_button, unit_system_ptr units,
                                             int alternatives, const wxString& resources_folder)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), units, alternatives),
      resources_folder_(resources_folder)
{
    // A gain edit lands in store_and_report instead of going straight to on_value_changed, so that
    // a whole spectrum is reported and not a bare float.
    value_changed_function gain_changed = boost::bind(&SpectrumDescriptorGUI::store_and_report, this);
    gain_gui_ = create_descriptor_control(gain_descriptor(descriptor_), gain_changed, callback_button_function(), units_,
                                          -1, resources_folder_);
}

void SpectrumDescriptorGUI::ensure_value(boost::any& value)
{
    ensure_spectrum_value(value, descriptor_, QorvIrregularSpectrum());
}

IrregularSpectrumGUIObject* SpectrumDescriptorGUI::working_copy() const
{
    // Null until create_controls has made the button. The button owns the object and set_value
    // replaces it, so the pointer must not be kept across a set_value.
    return button_ ? static_cast<IrregularSpectrumGUIObject*>(button_->GetClientObject()) : nullptr;
}

bool SpectrumDescriptorGUI::read_only() const
{
    bool fixed = false;
    get_param_bool("read_only", descriptor_, fixed);
    return fixed;
}

void SpectrumDescriptorGUI::set_value(const boost::any& value)
{
    // The caller's value stays as it was: ensure_value works on the copy, and the cast by
    // reference below would throw if the copy held another type.
    boost::any copy = value;
    ensure_value(copy);
    const auto& spectrum = boost::any_cast<const QorvIrregularSpectrum&>(copy);
    if (button_) {
        auto* object = new IrregularSpectrumGUIObject;
        object->spectrum = spectrum;
        button_->SetClientObject(object);
        button_->SetLabel(wxString(spectrum.name));
    }
    gain_gui_->set_value(boost::any(spectrum.gain));
    // Moved last, because spectrum refers into copy up to this point.
    value_ = std::move(copy);
}

wxPoint SpectrumDescriptorGUI::position() const { return button_ ? button_->GetPosition() : wxPoint(0, 0); }

void SpectrumDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options,
                                            int row, int column)
{
    make_param_label(descriptor_, parent, sizer, options, row, column, false, false, 1, nullptr, true);
    std::wstring tooltip;
    get_param_string("tooltip", descriptor_, tooltip);
    wxSize size = wxDefaultSize;
    get_param_wxsize("size", descriptor_, size);
    button_ = new wxButton(parent, wxID_ANY, wxString(), wxPoint(0, -100), size, wxBU_EXACTFIT, wxDefaultValidator,
                           "button");
    sizer->Add(button_, wxGBPosition(row, column + 2), wxGBSpan(1, 1), wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
               options.border);
    button_->Bind(wxEVT_BUTTON, &SpectrumDescriptorGUI::on_click, this);
    button_->SetToolTip(wxString(tooltip));
    // The working copy exists from the start, so a click before any value opens the default spectrum.
    auto* object = new IrregularSpectrumGUIObject;
    // The pointer form of any_cast gives null for an empty or different value, which leaves the
    // default spectrum in place instead of throwing.
    if (const auto* spectrum = boost::any_cast<QorvIrregularSpectrum>(&value_))
        object->spectrum = *spectrum;
    button_->SetClientObject(object);

    // The gain control starts at cell (0, 0) of a grid of its own, so its cells cannot collide
    // with the outer columns; the outer grid sees one item at column + 3.
    auto* gain_sizer = new wxGridBagSizer(0, 0);
    gain_gui_->create_controls(parent, gain_sizer, options, 0, 0);
    sizer->Add(gain_sizer, wxGBPosition(row, column + 3), wxGBSpan(1, 1), wxEXPAND | wxALIGN_CENTER_VERTICAL, 0);
    rows_used_ = 1;
    cols_used_ = 5;
}

void SpectrumDescriptorGUI::notify_changed()
{
    // The gain field reads its text first and reports back to store_and_report.
    gain_gui_->notify_changed();
}

void SpectrumDescriptorGUI::store_and_report()
{
    if (IrregularSpectrumGUIObject* object = working_copy()) {
        if (const float* gain = boost::any_cast<float>(&gain_gui_->value()))
            object->spectrum.gain = *gain;
        value_ = object->spectrum;
    }
    // The base version is named explicitly: the override above would send the gain field round
    // again and never end.
    ParamDescriptorGUI::notify_changed();
}

void SpectrumDescriptorGUI::on_click(wxCommandEvent&) { edit(); }

void SpectrumDescriptorGUI::edit(const std::function<void(OstraSpectrumDlg&)>& shown)
{
    if (!button_)
        return;
    boost::any current = value_;
    ensure_value(current);
    const auto& spectrum = boost::any_cast<const QorvIrregularSpectrum&>(current);
    OstraSpectrumDlg dialog(button_->GetParent(), spectrum.lambdas, spectrum.values, spectrum.name);
    const bool fixed = read_only();
    if (fixed)
        disable_editing(dialog);
    // The call is queued and runs once the modal loop handles events. Capturing by reference works
    // because dialog and shown both outlive ShowModal.
    if (shown)
        dialog.CallAfter([&dialog, &shown] { shown(dialog); });
    if (dialog.ShowModal() != wxID_OK || fixed)
        return;
    QorvIrregularSpectrum edited;
    dialog.get_spectrum(edited.lambdas, edited.values, edited.name);
    // The dialog returns wavelengths, values and a name only, so the gain and the bind are filled
    // in here.
    edited.gain = spectrum.gain;
    edited.bind = bind();
    button_->SetLabel(wxString(edited.name));
    // The working copy must be replaced before notify_changed, because store_and_report publishes
    // the working copy and not edited.
    if (IrregularSpectrumGUIObject* object = working_copy())
        object->spectrum = edited;
    notify_changed();
}

} // namespace OstrandWidgets
