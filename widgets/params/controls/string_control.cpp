// The text and file controls (see string_control.h).
#include "widgets/params/controls/string_control.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "widgets/params/controls/number_text.h"
#include "widgets/prompts/prompts.h"

namespace OstrandWidgets {

StringDescriptorGUI::StringDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                         callback_button_function on_callback_button, unit_system_ptr units,
                                         int alternatives, bool right_aligned_label)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), alternatives),
      right_aligned_label_(right_aligned_label)
{
    // Read once, at construction. on_choice uses the position in the choice list as an index into
    // this vector, so the two must stay in step.
    get_param_wstring_vector("choices", descriptor_, choices_);
}

void StringDescriptorGUI::ensure_value(boost::any& value) { ensure_string_value(value, descriptor_); }

void StringDescriptorGUI::set_value(const boost::any& value)
{
    // ensure_value works in place, so it gets a copy and the caller's value stays as it was.
    boost::any copy = value;
    ensure_value(copy);
    wxString text;
    if (const std::string* narrow = boost::any_cast<std::string>(&copy))
        text = wxString::FromUTF8(*narrow);
    else if (const std::wstring* wide = boost::any_cast<std::wstring>(&copy))
        text = wxString(*wide);
    // Before the controls exist the value is only stored; layout_text_row shows it once the field
    // has been made.
    if (field_)
        show_text(text);
    value_ = copy;
}

wxPoint StringDescriptorGUI::position() const { return label_ ? label_->GetPosition() : ParamDescriptorGUI::position(); }

void StringDescriptorGUI::show_text(const wxString& text)
{
    field_->ChangeValue(text);
    // Read back from the field rather than taken from the argument, so that on_text later compares
    // against what the field really holds.
    last_text_ = field_->GetValue();
}

void StringDescriptorGUI::layout_text_row(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                          int column)
{
    bool read_only = false;
    get_param_bool("read_only", descriptor_, read_only);
    const wxGBSpan span = get_param_span(descriptor_);
    // One column is left free in front of the field when alternatives_ is 1. With a label at
    // column 2 the field then lands at 2 + 1 + 1 = 4, and cols_used_ becomes 3.
    const int shift = alternatives_ == 1 ? 1 : 0;
    if (span == wxGBSpan(1, 1)) {
        const bool labelled = make_param_label(descriptor_, parent, sizer, options, row, column, right_aligned_label_,
                                               false, 1, &label_, true);
        const int at = column + (labelled ? 1 : 0) + shift;
        field_ = make_param_text_field(descriptor_, parent, sizer, options, row, at, true, true, true);
        rows_used_ = 1;
        cols_used_ = at - column + 1;
    } else {
        // For a larger span, label and field share one box that takes up the whole span. The
        // helpers get false as their last argument here because this branch adds both windows
        // itself, and a window may belong to one sizer only.
        row_box_ = new wxBoxSizer(wxHORIZONTAL);
        make_param_label(descriptor_, parent, sizer, options, row, column, right_aligned_label_, false, 1, &label_, false);
        field_ = make_param_text_field(descriptor_, parent, sizer, options, row, column, true, true, false);
        if (label_)
            row_box_->Add(label_, 0, box_sizer_flags(wxALL | wxALIGN_CENTER_VERTICAL, wxHORIZONTAL), options.border);
        row_box_->Add(field_, 0, box_sizer_flags(wxALL | wxALIGN_CENTER_VERTICAL, wxHORIZONTAL), options.border);
        sizer->Add(row_box_, wxGBPosition(row, column), span, wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL, 0);
        rows_used_ = span.GetRowspan();
        cols_used_ = span.GetColspan();
    }
    if (!choices_.empty()) {
        wxArrayString items;
        // The prompt takes position 0, so choices_[i] sits at position i + 1; on_choice undoes
        // that shift.
        items.Add(wxGetTranslation("Choose..."));
        for (const std::wstring& choice : choices_)
            items.Add(wxString(choice));
        choice_ = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, items, 0, wxDefaultValidator, "choice");
        choice_->Bind(wxEVT_CHOICE, &StringDescriptorGUI::on_choice, this);
        choice_->Enable(!read_only);
        choice_->SetSelection(0);
        sizer->Add(choice_, wxGBPosition(row, column + cols_used_), wxGBSpan(1, 1),
                   wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, options.border);
        // Counted after placing the list, so whatever is added next lands to the right of it.
        ++cols_used_;
    }
    // Shows a value that was set before the field existed. The call is virtual: a derived
    // set_value runs here, before any widgets that its create_controls adds after this row.
    if (!value_.empty())
        set_value(value_);
}

void StringDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                          int column)
{
    layout_text_row(parent, sizer, options, row, column);
    bool update_on_text = false;
    get_param_bool("update_on_text", descriptor_, update_on_text);
    // Without this option, typing alone reports nothing; the text is taken on Enter or when the
    // field loses focus.
    if (update_on_text)
        field_->Bind(wxEVT_TEXT, &StringDescriptorGUI::on_text, this);
    field_->Bind(wxEVT_TEXT_ENTER, &StringDescriptorGUI::on_text, this);
    field_->Bind(wxEVT_KILL_FOCUS, &StringDescriptorGUI::on_text_focus, this);
    add_callback_button(*this, parent, sizer, options, row, column, cols_used_);
}

void StringDescriptorGUI::notify_changed()
{
    // Once there is a field, its text replaces value_, always as a std::wstring, even if set_value
    // was given a std::string. Without a field value_ is reported as it stands.
    if (field_)
        value_ = field_->GetValue().ToStdWstring();
    ParamDescriptorGUI::notify_changed();
}

void StringDescriptorGUI::on_text(wxCommandEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != field_)
        return;
    const wxString text(normalise_numeric_text(descriptor_, field_->GetValue().ToStdWstring(), unit_system()).text);
    // Stops repeated reports of one text. Enter stores it in last_text_, so the focus loss that
    // follows finds nothing new and returns here.
    if (text == last_text_)
        return;
    last_text_ = text;
    // Taken before ChangeValue, which can move the caret; a multi-line field gets it back below.
    const long caret = field_->GetInsertionPoint();
    if (field_->GetValue() != text)
        field_->ChangeValue(text);
    if (field_->IsMultiLine())
        field_->SetInsertionPoint(caret);
    notify_changed();
}

void StringDescriptorGUI::on_text_focus(wxFocusEvent& event)
{
    event.Skip();
    wxCommandEvent text_event(wxEVT_TEXT_ENTER, event.GetId());
    // on_text ignores events whose source is not the field, so the made-up Enter event must carry
    // the source of the focus event or the text would not be taken.
    text_event.SetEventObject(event.GetEventObject());
    on_text(text_event);
}

void StringDescriptorGUI::on_choice(wxCommandEvent& event)
{
    const int index = choice_->GetSelection();
    // Position 0 is the "Choose..." prompt, so picking it leaves the field alone.
    if (index == 0)
        return;
    event.Skip();
    // Also catches wxNOT_FOUND, which is -1.
    if (index < 1 || std::size_t(index) > choices_.size())
        return;
    // Position 3 stands for choices_[2]. show_text raises no text event, hence the direct
    // notify_changed; it also updates last_text_, so leaving the field later does not report the
    // same choice again.
    show_text(wxString(choices_[std::size_t(index) - 1]));
    notify_changed();
}

FileDescriptorGUI::FileDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                     callback_button_function on_callback_button, unit_system_ptr units, int alternatives)
    : StringDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                          alternatives, false)
{
}

void FileDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                        int column)
{
    StringDescriptorGUI::create_controls(parent, sizer, options, row, column);
    bool read_only = false;
    get_param_bool("read_only", descriptor_, read_only);
    // the buttons follow whatever the text row used, so a choice list or callback button keeps its cell
    const auto add_button = [&](const wxString& text, void (FileDescriptorGUI::*handler)(wxCommandEvent&)) {
        auto* button = new wxButton(parent, wxID_ANY, text, wxPoint(0, -100), wxDefaultSize, wxBU_EXACTFIT,
                                    wxDefaultValidator, "button");
        sizer->Add(button, wxGBPosition(row, column + cols_used_), wxGBSpan(1, 1),
                   wxEXPAND | wxALL, options.border);
        button->Bind(wxEVT_BUTTON, handler, this);
        button->Enable(!read_only);
        ++cols_used_;
        return button;
    };
    // The buttons start at the fourth column or later. If the row has used two columns, Browse
    // goes to column + 3 and X to column + 4, and cols_used_ ends at 5.
    cols_used_ = std::max(cols_used_, 3);
    browse_ = add_button(wxGetTranslation("Browse"), &FileDescriptorGUI::on_browse);
    clear_ = add_button("X", &FileDescriptorGUI::on_clear);
    rows_used_ = std::max(rows_used_, 1);
}

void FileDescriptorGUI::on_browse(wxCommandEvent&)
{
    std::string path;
    if (param_narrow_string("control_type", descriptor_) == "folder")
        path = dorevezuvi::choose_folder("Select a directory");
    else
        // any file may be named, one to be written as well as one to be read
        path = dorevezuvi::choose_file("Select a file",
                                       file_dialog_wildcard(wxGetTranslation("all files (*.*)|*.*").utf8_string()), false,
                                       {browse_->GetParent(), false});
    // An empty path, as when nothing was chosen, leaves the field and the value untouched.
    if (path.empty())
        return;
    field_->ChangeValue(wxString::FromUTF8(path));
    // Remembered as already accepted, so the next focus loss does not report this path a second
    // time.
    last_text_ = field_->GetValue();
    notify_changed();
}

void FileDescriptorGUI::on_clear(wxCommandEvent&)
{
    field_->ChangeValue(wxString());
    last_text_.clear();
    notify_changed();
}

std::string file_dialog_wildcard(const std::string& wildcard)
{
    // only the patterns (every second field) change; the descriptions keep their text
    std::string result;
    // Walks the fields between the bars, where even ones are descriptions and odd ones patterns.
    // "all files (*.*)|*.*" becomes "all files (*.*)|*": field 0 is copied with its "*.*", field 1
    // is rewritten.
    std::size_t start = 0;
    for (int field = 0;; ++field) {
        const std::size_t bar = wildcard.find('|', start);
        std::string part = wildcard.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (field % 2 == 1) {
            std::string patterns;
            std::size_t from = 0;
            for (;;) {
                const std::size_t semicolon = part.find(';', from);
                std::string pattern = part.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
                // Only a pattern that is exactly "*.*" is replaced, so "*.txt;*.*" becomes
                // "*.txt;*".
                patterns += pattern == "*.*" ? "*" : pattern;
                if (semicolon == std::string::npos)
                    break;
                patterns += ';';
                from = semicolon + 1;
            }
            part = patterns;
        }
        result += part;
        // The last field has no bar after it, so the loop ends before another separator is added.
        // An empty wildcard is one empty field and comes back empty.
        if (bar == std::string::npos)
            break;
        result += '|';
        start = bar + 1;
    }
    return result;
}

} // namespace OstrandWidgets
