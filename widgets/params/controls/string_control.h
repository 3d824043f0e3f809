// The text controls: a text field with optional ready-made choices ("string"), and the same with a Browse
// button that picks a file or a folder and an X button that clears it ("file").
#pragma once

#include <wx/string.h>

#include "widgets/params/param_descriptor_gui.h"

class wxBoxSizer;
class wxButton;
class wxChoice;
class wxFocusEvent;
class wxStaticText;
class wxTextCtrl;

namespace OstrandWidgets {

class StringDescriptorGUI : public ParamDescriptorGUI {
public:
    StringDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                        callback_button_function on_callback_button, unit_system_ptr units, int alternatives,
                        bool right_aligned_label);

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    // The field's text as a wide string, then the value-changed call.
    void notify_changed() override;

    wxTextCtrl* field() const { return field_; }
    wxStaticText* label() const { return label_; }
    wxChoice* choice() const { return choice_; }
    const wxString& last_text() const { return last_text_; }

protected:
    // Label, field (alone or in a row box for a span) and choice list, with no events bound and no callback
    // button; sets rows and columns used.
    void layout_text_row(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column);
    void on_text(wxCommandEvent& event);
    void on_text_focus(wxFocusEvent& event);
    void on_choice(wxCommandEvent& event);
    // Shows a text without a text event and remembers it as the last accepted text.
    void show_text(const wxString& text);
    const kx::unit_system_t* unit_system() const { return units_.get(); }

    wxTextCtrl* field_ = nullptr;
    wxStaticText* label_ = nullptr;
    wxBoxSizer* row_box_ = nullptr;
    wxString last_text_;
    bool right_aligned_label_ = false;
    wxChoice* choice_ = nullptr;
    std::vector<std::wstring> choices_;
};

class FileDescriptorGUI : public StringDescriptorGUI {
public:
    FileDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                      callback_button_function on_callback_button, unit_system_ptr units, int alternatives);

    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;

    wxButton* browse_button() const { return browse_; }
    wxButton* clear_button() const { return clear_; }

private:
    void on_browse(wxCommandEvent& event);
    void on_clear(wxCommandEvent& event);

    wxButton* browse_ = nullptr;
    wxButton* clear_ = nullptr;
};

// The file dialog's wildcard: "*.*" (every file) becomes "*", which is what GTK matches every name with.
std::string file_dialog_wildcard(const std::string& wildcard);

} // namespace OstrandWidgets
