// The choice and separator controls (see choice_control.h).
#include "widgets/params/controls/choice_control.h"

#include <wx/choice.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace OstrandWidgets {

// Provides a drop-down list whose value is a string key, and a line that only takes up grid space.
// The choice control uses choice_index to turn a key into a list position when a value is set, and
// indexes choices_ directly when the user picks an entry. Both directions depend on the widget
// listing its texts in the same order as choices_, which is read once in the constructor.
int choice_index(const choice_list& choices, const std::string& key)
{
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].second == key)
            return int(i);
    return -1;
}

ChoiceDescriptorGUI::ChoiceDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                         callback_button_function on_callback_button, unit_system_ptr units, int alternatives)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), alternatives)
{
    read_choices(descriptor_, choices_);
}

// Checks the type only. A string that matches no entry passes unchanged.
void ChoiceDescriptorGUI::ensure_value(boost::any& value)
{
    if (!boost::any_cast<std::string>(&value))
        value = param_narrow_string("default", descriptor_);
}

void ChoiceDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    ensure_value(copy);
    if (choice_) {
        // An unknown key gives -1, which clears the selection, while value_ still keeps that key.
        // With keys "lo" and "hi", "hi" selects 1 and "mid" selects nothing.
        const int index = choice_index(choices_, boost::any_cast<std::string>(copy));
        if (index != choice_->GetSelection())
            choice_->SetSelection(index);
    }
    value_ = copy;
}

wxPoint ChoiceDescriptorGUI::position() const { return label_ ? label_->GetPosition() : ParamDescriptorGUI::position(); }

void ChoiceDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                          int column)
{
    make_param_label(descriptor_, parent, sizer, options, row, column, false, false, 1, &label_, true);
    wxArrayString texts;
    // Added in choices_ order to an unsorted wxChoice, so a selection index is also an index into
    // choices_. Sorting the widget would make on_choice store the wrong key.
    for (const auto& entry : choices_)
        texts.Add(wxString(entry.first));
    std::wstring tooltip;
    get_param_string("tooltip", descriptor_, tooltip);
    choice_ = new wxChoice(parent, wxID_ANY, wxPoint(0, -100), get_param_size(descriptor_, "size"), texts, 0);
    choice_->SetToolTip(wxString(tooltip));
    choice_->Bind(wxEVT_CHOICE, &ChoiceDescriptorGUI::on_choice, this);
    // With column 0 the list lands in column 1 and two columns are used; when alternatives_ is 1
    // it lands in column 2 and three are used.
    const int shift = alternatives_ == 1 ? 1 : 0;
    sizer->Add(choice_, wxGBPosition(row, column + 1 + shift), wxGBSpan(1, 1), wxEXPAND | wxALL,
               options.border);
    bool read_only = false;
    get_param_bool("read_only", descriptor_, read_only);
    choice_->Enable(!read_only);
    rows_used_ = 1;
    cols_used_ = 2 + shift;
    // A value set before the widget existed reached only value_, so it is shown now.
    if (!value_.empty())
        set_value(value_);
}

void ChoiceDescriptorGUI::on_choice(wxCommandEvent&)
{
    const int index = choice_->GetSelection();
    // GetSelection returns -1 when nothing is selected; value_ then stays as it was and nobody is
    // notified.
    if (index < 0 || std::size_t(index) >= choices_.size())
        return;
    value_ = choices_[std::size_t(index)].second;
    notify_changed();
}

SeparatorDescriptorGUI::SeparatorDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                               callback_button_function on_callback_button, unit_system_ptr units)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), -1)
{
}

wxPoint SeparatorDescriptorGUI::position() const { return line_ ? line_->GetPosition() : ParamDescriptorGUI::position(); }

void SeparatorDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                             int column)
{
    const wxGBSpan span = get_param_span(descriptor_);
    line_ = new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, get_param_size(descriptor_, "size"), wxLI_HORIZONTAL);
    // The line starts in the label's column, since it has no label of its own, and its span comes
    // from the descriptor. The border is doubled on all sides.
    sizer->Add(line_, wxGBPosition(row, column), span, wxEXPAND | wxALL, 2 * options.border);
    rows_used_ = span.GetRowspan();
    cols_used_ = span.GetColspan();
}

} // namespace OstrandWidgets
