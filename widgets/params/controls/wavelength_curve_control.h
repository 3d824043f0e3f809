// The control of an irregular spectrum: the parameter's label, a button carrying the spectrum's name that
// opens the spectrum dialog, and a nested "Gain" number field.
#pragma once

#include <functional>

#include <wx/clntdata.h>
#include <wx/string.h>

#include "widgets/params/controls/irregular_curve.h"
#include "widgets/params/controls_creator.h"

class wxButton;
class wxCommandEvent;

namespace OstrandWidgets {

class OstraSpectrumDlg;

// The working copy of the spectrum, kept on the button.
class IrregularSpectrumGUIObject : public wxClientData {
public:
    QorvIrregularSpectrum spectrum;
};

class SpectrumDescriptorGUI : public ParamDescriptorGUI {
public:
    SpectrumDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                          callback_button_function on_callback_button, unit_system_ptr units, int alternatives,
                          const wxString& resources_folder);

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    // Has the gain field read its text, then stores the working copy with that gain and reports it.
    void notify_changed() override;

    // Opens the dialog on the current spectrum; OK stores and reports the edit unless the parameter is
    // read-only. `shown` (for tests) runs while the dialog is on the screen and ends it.
    void edit(const std::function<void(OstraSpectrumDlg&)>& shown = {});

    wxButton* button() const { return button_; }
    const control_ptr& gain_gui() const { return gain_gui_; }

private:
    void on_click(wxCommandEvent& event);
    void store_and_report();
    IrregularSpectrumGUIObject* working_copy() const;
    bool read_only() const;

    wxButton* button_ = nullptr;
    wxString resources_folder_;
    control_ptr gain_gui_;
};

} // namespace OstrandWidgets
