// The parameter dialogs: one panel for a descriptor list and a value map, plain or in a scrolled area with
// the library's own scroll bars, reached through the window interface whichever of the two it is.
#pragma once

#include <wx/dialog.h>

#include "widgets/params/ostra_params_panel.h"

class wxButton;
class wxScrolledWindow;
class wxStdDialogButtonSizer;

namespace OstrandWidgets {

class OstraScrollBar;

class OstraParamsWindow {
public:
    virtual ~OstraParamsWindow() = default;
    virtual const descriptor_vector& descriptors() const = 0;
    virtual void set_value_changed_callback(boost::function<void()> callback) = 0;
    virtual void set_unit_system(unit_system_ptr units) = 0;
    // Clears the panel's values and shows these.
    virtual void reload(const parameter_map& values) = 0;
    // The panel's root value map (read, not copied).
    virtual const parameter_map& values() const = 0;
    // Opens the tabs and popups along a path of bind keys; the scrolled dialog first scrolls it into view.
    virtual bool select_path(const std::vector<std::string>& path) = 0;
    OstraParamsPanel* panel() const { return panel_; }

protected:
    OstraParamsPanel* panel_ = nullptr;
};

class OstraParamsDlgBase : public wxDialog {
public:
    OstraParamsDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                       const wxSize& size, long style);
    ~OstraParamsDlgBase() override;
    wxStdDialogButtonSizer* button_sizer() const { return button_sizer_; }

protected:
    virtual void on_ok(wxCommandEvent& event) { event.Skip(); }

    wxBoxSizer* main_sizer_;
    wxStdDialogButtonSizer* button_sizer_;
    wxButton* ok_;
    wxButton* cancel_;
};

class OstraParamsScrolledDlgBase : public wxDialog {
public:
    OstraParamsScrolledDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                               const wxSize& size, long style);
    ~OstraParamsScrolledDlgBase() override;
    wxStdDialogButtonSizer* button_sizer() const { return button_sizer_; }
    wxScrolledWindow* scrolled_window() const { return scrolled_; }
    OstraScrollBar* vertical_bar() const { return vertical_bar_; }
    OstraScrollBar* horizontal_bar() const { return horizontal_bar_; }

protected:
    virtual void on_ok(wxCommandEvent& event) { event.Skip(); }

    wxBoxSizer* main_sizer_;
    wxScrolledWindow* scrolled_;
    OstraScrollBar* vertical_bar_;
    OstraScrollBar* horizontal_bar_;
    wxStdDialogButtonSizer* button_sizer_;
    wxButton* ok_;
    wxButton* cancel_;
};

// `values` may be null (an empty map).
class OstraParamsDlg : public OstraParamsWindow, public OstraParamsDlgBase {
public:
    OstraParamsDlg(wxWindow* parent, const descriptor_vector& list, const parameter_map* values,
                   const PanelOptions& options, const wxString& working_folder, unit_system_ptr units,
                   callback_button_function on_callback_button);
    const descriptor_vector& descriptors() const override;
    void set_value_changed_callback(boost::function<void()> callback) override;
    void set_unit_system(unit_system_ptr units) override;
    void reload(const parameter_map& values) override;
    const parameter_map& values() const override;
    bool select_path(const std::vector<std::string>& path) override;

private:
    void on_ok(wxCommandEvent& event) override;
    void relayout();
};

class OstraParamsScrolledDlg : public OstraParamsWindow, public OstraParamsScrolledDlgBase {
public:
    OstraParamsScrolledDlg(wxWindow* parent, const descriptor_vector& list, const parameter_map* values,
                           const PanelOptions& options, const wxString& working_folder, unit_system_ptr units,
                           callback_button_function on_callback_button);
    const descriptor_vector& descriptors() const override;
    void set_value_changed_callback(boost::function<void()> callback) override;
    void set_unit_system(unit_system_ptr units) override;
    void reload(const parameter_map& values) override;
    const parameter_map& values() const override;
    bool select_path(const std::vector<std::string>& path) override;

private:
    void on_ok(wxCommandEvent& event) override;
    void relayout();
};

// Whether every descriptor has "read_only" true (a dialog of such a list shows no buttons).
bool all_read_only(const descriptor_vector& list);

} // namespace OstrandWidgets
