// The spectrum dialog: (wavelength, value) points edited in a point-editing plot, typed coordinates of the
// selected point, the spectrum's name, and text import, export and clear.
#pragma once

#include "widgets/kx/vec.h"

#include <string>
#include <vector>
#include <wx/dialog.h>

// Forward declarations are enough for the pointer members and keep the control headers out of the
// files that include this one.
class wxBitmapButton;
class wxButton;
class wxStaticText;
class wxStdDialogButtonSizer;
class wxTextCtrl;

namespace OstrandWidgets {

class PlotControl;

// Holds the layout and the event links, with no knowledge of spectra. A derived class gives the
// dialog its behaviour by overriding the handlers.
class OstraSpectrumDlgBase : public wxDialog {
public:
    OstraSpectrumDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                         const wxSize& size, long style);
    ~OstraSpectrumDlgBase() override;

    // Set by the constructor and valid as long as the dialog lives. The window hierarchy owns the
    // controls, so they must not be deleted through these pointers. The dialog tests drive the
    // controls through them.
    PlotControl* plot = nullptr;
    wxBitmapButton* add_point_button = nullptr;
    wxBitmapButton* remove_point_button = nullptr;
    wxBitmapButton* move_points_button = nullptr;
    wxStaticText* x_label = nullptr;
    wxTextCtrl* x_text = nullptr;
    wxStaticText* y_label = nullptr;
    wxTextCtrl* y_text = nullptr;
    wxStaticText* name_label = nullptr;
    wxTextCtrl* name_text = nullptr;
    wxButton* import_button = nullptr;
    wxButton* export_button = nullptr;
    wxButton* clear_button = nullptr;
    wxStdDialogButtonSizer* dialog_buttons = nullptr;
    wxButton* ok_button = nullptr;
    wxButton* cancel_button = nullptr;

protected:
    // The default handlers just pass the event on, so a derived class can leave out those it does
    // not need.
    virtual void on_add_point(wxCommandEvent& event) { event.Skip(); }
    virtual void on_remove_point(wxCommandEvent& event) { event.Skip(); }
    virtual void on_move_points(wxCommandEvent& event) { event.Skip(); }
    virtual void on_x_kill_focus(wxFocusEvent& event) { event.Skip(); }
    virtual void on_x_enter(wxCommandEvent& event) { event.Skip(); }
    virtual void on_y_kill_focus(wxFocusEvent& event) { event.Skip(); }
    virtual void on_y_enter(wxCommandEvent& event) { event.Skip(); }
    virtual void on_import(wxCommandEvent& event) { event.Skip(); }
    virtual void on_export(wxCommandEvent& event) { event.Skip(); }
    virtual void on_clear(wxCommandEvent& event) { event.Skip(); }

private:
    // Called with true once the controls exist and with false from the destructor; the two calls
    // must stay paired.
    void connect(bool on);
};

// Connects the plot, the coordinate boxes and the files. The points live in the plot alone; the
// boxes mirror the selected point and send typed changes back to it.
class OstraSpectrumDlg : public OstraSpectrumDlgBase {
public:
    OstraSpectrumDlg(wxWindow* parent, const std::vector<float>& lambdas, const std::vector<float>& values,
                     const std::wstring& name);

    // Replaces the caller's name and asks the plot for the points. Meant for use after ShowModal
    // has returned wxID_OK.
    void get_spectrum(std::vector<float>& lambdas, std::vector<float>& values, std::wstring& name) const;
    // Called by the plot through its on_selection callback, with index -1 when no point is
    // selected.
    void on_point_selected(const kx::math::vec2<float>& point, int index);

protected:
    void on_add_point(wxCommandEvent& event) override;
    void on_remove_point(wxCommandEvent& event) override;
    void on_move_points(wxCommandEvent& event) override;
    void on_x_kill_focus(wxFocusEvent& event) override;
    void on_x_enter(wxCommandEvent& event) override;
    void on_y_kill_focus(wxFocusEvent& event) override;
    void on_y_enter(wxCommandEvent& event) override;
    void on_import(wxCommandEvent& event) override;
    void on_export(wxCommandEvent& event) override;
    void on_clear(wxCommandEvent& event) override;

private:
    // Moves the selected point to the typed pair, or does nothing unless both boxes hold a finite
    // number.
    void apply_typed_coordinates();
};

// A typed coordinate: a finite number in the "C" notation or the user's, or nothing.
bool read_coordinate(const wxString& text, double& value);

} // namespace OstrandWidgets
