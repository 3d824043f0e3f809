// The colour controls (see color_control.h).
#include "widgets/params/controls/color_control.h"

#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "widgets/params/ostra_params_panel.h"

namespace OstrandWidgets {
namespace {

// Edits colours through a swatch button, either alone, with a gain field, or painted from a
// temperature field. Each set_value repairs a copy of the value, updates the widgets and stores
// the copy last. User edits travel the other way: the swatch or a nested float field leads to the
// virtual notify_changed, which the gained and blackbody classes override to rebuild value_ from
// their widgets before calling the base. The colour chooser is a single function shared by all
// these controls, held here and returned by reference so that it can be replaced.
colour_chooser_function& current_colour_chooser()
{
    static colour_chooser_function function = [](wxWindow* beside, wxColour& colour) {
        wxColourData data;
        data.SetColour(colour);
        data.SetChooseFull(true);
        wxColourDialog dialog(beside, &data);
        if (beside)
            dialog.Move(beside->GetScreenPosition());
        // Cancelling leaves the caller's colour untouched, because it is written only after OK.
        if (dialog.ShowModal() != wxID_OK)
            return false;
        colour = dialog.GetColourData().GetColour();
        return true;
    };
    return function;
}

const wxSize default_swatch_size(40, 20);

// Maps 0..255 to 0..1, so 255 gives 1.0 and 51 gives 0.2. The byte alpha is ignored and the result
// is opaque.
kx::math::vec4<float> colour_from_bytes(const wxColour& colour)
{
    return {colour.Red() / 255.0f, colour.Green() / 255.0f, colour.Blue() / 255.0f, 1.0f};
}

// Leaves out untouched when the key is absent or holds another type, so callers preload it with
// their fallback. The type must match exactly: a pair of doubles is not taken for a pair of
// floats.
template <class Pair>
bool get_param_pair(const char* key, const parameter_map& map, Pair& out)
{
    auto found = map.find(key);
    if (found == map.end())
        return false;
    const Pair* pair = boost::any_cast<Pair>(&found->second);
    if (pair)
        out = *pair;
    return pair != nullptr;
}

// Copies the whole descriptor, so entries other than the type and the name carry over to the
// nested field.
parameter_map nested_float_descriptor(const parameter_map& descriptor, const char* name)
{
    parameter_map copy = descriptor;
    copy["type"] = std::string("float");
    copy["name"] = wxGetTranslation(name).ToStdWstring();
    return copy;
}

} // namespace

// Returns the former chooser so that a caller can put it back later. An empty function is
// accepted, and choose_colour then does nothing.
colour_chooser_function set_colour_chooser(colour_chooser_function function)
{
    colour_chooser_function previous = std::move(current_colour_chooser());
    current_colour_chooser() = std::move(function);
    return previous;
}

wxColour swatch_colour(const kx::math::vec4<float>& colour)
{
    return wxColour(colour_component_byte(colour.x), colour_component_byte(colour.y), colour_component_byte(colour.z), 255);
}

// Eight pixels are taken off each side length, so 48 x 28 gives a 40 x 20 swatch. If either length
// is 8 or less, as with wxDefaultSize, the default swatch size is used.
ColourSwatchButton::ColourSwatchButton(wxWindow* parent, const wxColour& colour, const wxSize& size)
    : swatch_size_(size.x > 8 && size.y > 8 ? size - wxSize(8, 8) : default_swatch_size)
{
    // Has to come before Create, which takes the finished bitmap as its label.
    SetColour(colour);
    Create(parent, wxID_ANY, swatch_, wxPoint(0, -100), wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, "colour");
}

void ColourSwatchButton::SetColour(const wxColour& colour)
{
    colour_ = colour;
    wxBitmap bitmap(swatch_size_, 24);
    {
        // The inner scope destroys the DC, which releases the bitmap before it is used as a label.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(colour));
        dc.Clear();
    }
    swatch_ = bitmap;
    // There is no native handle during the constructor's first call, so only the stored bitmap is
    // updated then.
    if (GetHandle())
        SetBitmapLabel(swatch_);
}

ColorDescriptorGUI::ColorDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                       callback_button_function on_callback_button, unit_system_ptr units, int alternatives)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), alternatives)
{
}

void ColorDescriptorGUI::ensure_value(boost::any& value) { ensure_vec4f_value(value, descriptor_); }

void ColorDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    // Named with its class on purpose. GainedColorDescriptorGUI calls this set_value with a bare
    // vec4, and a virtual call would reach the override that turns it into a pair, making the cast
    // below throw.
    ColorDescriptorGUI::ensure_value(copy);
    if (swatch_)
        swatch_->SetColour(swatch_colour(boost::any_cast<kx::math::vec4<float>>(copy)));
    // Keeps the float components as given; only the swatch is reduced to bytes.
    value_ = copy;
}

wxPoint ColorDescriptorGUI::position() const { return label_ ? label_->GetPosition() : ParamDescriptorGUI::position(); }

void ColorDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                         int column)
{
    const int labelled = make_param_label(descriptor_, parent, sizer, options, row, column, false, false, 1, &label_, true) ? 1 : 0;
    get_param_bool("read_only", descriptor_, read_only_);
    std::wstring tooltip;
    get_param_string("tooltip", descriptor_, tooltip);
    wxSize size = wxDefaultSize;
    get_param_wxsize("size", descriptor_, size);
    swatch_ = new ColourSwatchButton(parent, *wxBLACK, size);
    swatch_->SetToolTip(wxString(tooltip));
    swatch_->Bind(wxEVT_BUTTON, &ColorDescriptorGUI::on_swatch, this);
    // Without a label the swatch moves into the label's column. From column 0 it lands in 0 to 2,
    // so the three columns reported below cover the furthest case.
    sizer->Add(swatch_, wxGBPosition(row, column + labelled + (alternatives_ == 1 ? 1 : 0)), wxGBSpan(1, 1),
               wxALL | wxALIGN_CENTER_VERTICAL, options.border);
    rows_used_ = 1;
    cols_used_ = 3;
}

void ColorDescriptorGUI::on_swatch(wxCommandEvent& event)
{
    choose_colour();
    event.Skip();
}

// Does nothing before create_controls or when read-only. A confirmed choice notifies even if the
// colour is unchanged, while a cancelled one changes nothing.
void ColorDescriptorGUI::choose_colour()
{
    if (read_only_ || !swatch_)
        return;
    if (OstraParamsPanel* panel = owner_panel())
        panel->SetFocus();
    wxColour colour = swatch_->GetColour();
    const colour_chooser_function& chooser = current_colour_chooser();
    if (!chooser || !chooser(swatch_, colour))
        return;
    swatch_->SetColour(colour);
    value_ = colour_from_bytes(colour);
    // Virtual: the gained control replaces the bare vec4 just stored with a (colour, gain) pair.
    notify_changed();
}

GainedColorDescriptorGUI::GainedColorDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                                   callback_button_function on_callback_button, unit_system_ptr units,
                                                   int alternatives)
    : ColorDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), alternatives)
{
    // Uses the member units_ because the parameter was moved into the base class. The callback
    // captures this and calls the virtual notify_changed, so in a blackbody control a gain edit
    // reaches that class's override.
    gain_gui_.reset(new FloatDescriptorGUI(nested_float_descriptor(descriptor_, "Gain"),
                                           [this](const std::string&) { notify_changed(); }, callback_button_function(),
                                           units_, -1, false));
}

void GainedColorDescriptorGUI::ensure_value(boost::any& value)
{
    if (boost::any_cast<gained_colour>(&value))
        return;
    gained_colour pair{kx::math::vec4<float>(0, 0, 0, 0), 1.0f};
    get_param_pair("default", descriptor_, pair);
    value = pair;
}

void GainedColorDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    GainedColorDescriptorGUI::ensure_value(copy);
    const gained_colour& pair = boost::any_cast<const gained_colour&>(copy);
    // The base call leaves a bare vec4 in value_, so the full pair has to be stored after it.
    ColorDescriptorGUI::set_value(pair.first);
    gain_gui_->set_value(pair.second);
    value_ = copy;
}

void GainedColorDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                               int column)
{
    ColorDescriptorGUI::create_controls(parent, sizer, options, row, column);
    auto* gain_sizer = new wxGridBagSizer(0, 0);
    gain_gui_->create_controls(parent, gain_sizer, options, 0, 0);
    // The gain field sits in a sizer of its own that fills one cell after the colour's three
    // columns, hence four in total. The outer sizer owns the nested one.
    sizer->Add(gain_sizer, wxGBPosition(row, column + 3), wxGBSpan(1, 1), wxEXPAND, 0);
    cols_used_ = 4;
}

// Falls back to 1, which is neutral as a factor, while the gain field holds no float.
float GainedColorDescriptorGUI::gain() const
{
    const float* gain = boost::any_cast<float>(&gain_gui_->value());
    return gain ? *gain : 1.0f;
}

void GainedColorDescriptorGUI::notify_changed()
{
    // Rebuilds the pair from what the widgets show, so the colour comes from the swatch's bytes
    // with alpha 1. Before create_controls there is no swatch and value_ stays as it is.
    if (swatch_)
        value_ = gained_colour(colour_from_bytes(swatch_->GetColour()), gain());
    ParamDescriptorGUI::notify_changed();
}

BlackbodyDescriptorGUI::BlackbodyDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                               callback_button_function on_callback_button, unit_system_ptr units,
                                               int alternatives)
    : GainedColorDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                               alternatives)
{
    // the temperature is in kelvin, which no unit system converts
    parameter_map temperature = nested_float_descriptor(descriptor_, "Temperature");
    temperature["unit"] = std::wstring(L"K");
    temperature_gui_.reset(new FloatDescriptorGUI(temperature, [this](const std::string& bind) { on_temperature(bind); },
                                                  callback_button_function(), units_, -1, false));
}

void BlackbodyDescriptorGUI::ensure_value(boost::any& value)
{
    if (boost::any_cast<temperature_and_gain>(&value))
        return;
    temperature_and_gain pair{6500.0f, 1.0f};
    get_param_pair("default", descriptor_, pair);
    value = pair;
}

// Both nested fields and the swatch follow from the one pair. The swatch colour is derived from
// the temperature and is not part of the value.
void BlackbodyDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    BlackbodyDescriptorGUI::ensure_value(copy);
    const temperature_and_gain pair = boost::any_cast<temperature_and_gain>(copy);
    temperature_gui_->set_value(pair.first);
    gain_gui_->set_value(pair.second);
    paint_temperature(pair.first);
    value_ = copy;
}

void BlackbodyDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                             int column)
{
    // Skips the direct base class, which would place the gain field right after the swatch, where
    // the temperature goes. The running cols_used_ puts temperature at column + 3 and gain after
    // however many columns temperature took.
    ColorDescriptorGUI::create_controls(parent, sizer, options, row, column);
    temperature_gui_->create_controls(parent, sizer, options, row, column + cols_used_);
    cols_used_ += temperature_gui_->cols_used();
    gain_gui_->create_controls(parent, sizer, options, row, column + cols_used_);
    cols_used_ += gain_gui_->cols_used();
}

void BlackbodyDescriptorGUI::paint_temperature(float kelvin)
{
    if (!swatch_)
        return;
    const rgb_bytes rgb = blackbody_colour(kelvin);
    swatch_->SetColour(wxColour(rgb[0], rgb[1], rgb[2], 255));
}

// Runs when the temperature field reports an edit. It repaints the swatch before notifying, so
// listeners find it matching the new temperature.
void BlackbodyDescriptorGUI::on_temperature(const std::string&)
{
    const float* kelvin = boost::any_cast<float>(&temperature_gui_->value());
    paint_temperature(kelvin ? *kelvin : 6500.0f);
    notify_changed();
}

// Takes the value from the two number fields, not from the swatch, since a temperature cannot be
// read back from its painted colour here.
void BlackbodyDescriptorGUI::notify_changed()
{
    const float* kelvin = boost::any_cast<float>(&temperature_gui_->value());
    value_ = temperature_and_gain(kelvin ? *kelvin : 6500.0f, gain());
    ParamDescriptorGUI::notify_changed();
}

} // namespace OstrandWidgets
