// The colour controls: a swatch that opens the colour dialog ("color"), the same with a gain field
// ("gained_color"), and a black body's colour from a temperature in kelvin with a gain ("blackbody").
#pragma once

#include <functional>
#include <utility>

#include <boost/shared_ptr.hpp>
#include <wx/bmpbuttn.h>
#include <wx/colour.h>

#include "widgets/kx/vec.h"
#include "widgets/params/controls/numeric_control.h"

namespace OstrandWidgets {

// A button that shows a colour as its bitmap (the toolkit's own picker would open a platform chooser).
class ColourSwatchButton : public wxBitmapButton {
public:
    ColourSwatchButton(wxWindow* parent, const wxColour& colour, const wxSize& size);
    void SetColour(const wxColour& colour);
    const wxColour& GetColour() const { return colour_; }
    const wxBitmap& swatch() const { return swatch_; }

private:
    wxColour colour_;
    wxBitmap swatch_;
    wxSize swatch_size_;
};

// Asks for a colour, starting from `colour`, beside the window; false when cancelled. The program's default
// opens wxColourDialog with its custom part expanded; tests install their own.
using colour_chooser_function = std::function<bool(wxWindow* beside, wxColour& colour)>;
colour_chooser_function set_colour_chooser(colour_chooser_function function);

using gained_colour = std::pair<kx::math::vec4<float>, float>;
using temperature_and_gain = std::pair<float, float>;

// A float colour's first three components as the swatch shows them.
wxColour swatch_colour(const kx::math::vec4<float>& colour);

class ColorDescriptorGUI : public ParamDescriptorGUI {
public:
    ColorDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                       callback_button_function on_callback_button, unit_system_ptr units, int alternatives);

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;

    ColourSwatchButton* swatch() const { return swatch_; }
    // What a click on the swatch does (a read-only colour does nothing).
    void choose_colour();

protected:
    void on_swatch(wxCommandEvent& event);

    ColourSwatchButton* swatch_ = nullptr;
    wxStaticText* label_ = nullptr;
    bool read_only_ = false;
};

class GainedColorDescriptorGUI : public ColorDescriptorGUI {
public:
    GainedColorDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                             callback_button_function on_callback_button, unit_system_ptr units, int alternatives);

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    void notify_changed() override;

    FloatDescriptorGUI* gain_gui() const { return gain_gui_.get(); }

protected:
    float gain() const;
    boost::shared_ptr<FloatDescriptorGUI> gain_gui_;
};

class BlackbodyDescriptorGUI : public GainedColorDescriptorGUI {
public:
    BlackbodyDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                           callback_button_function on_callback_button, unit_system_ptr units, int alternatives);

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    void notify_changed() override;

    FloatDescriptorGUI* temperature_gui() const { return temperature_gui_.get(); }

private:
    void on_temperature(const std::string& bind);
    void paint_temperature(float kelvin);

    boost::shared_ptr<FloatDescriptorGUI> temperature_gui_;
};

} // namespace OstrandWidgets
