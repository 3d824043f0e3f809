// The three popups that hold one panel each: the background colour always reaches the inner panel first,
// and the documentation popup destroys itself once it is no longer the active window.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

namespace dorevezuvi {

class HtmlPanel;

// Stand-ins of the attribute editor's picker panels until that subsystem lands.
class ColorPanel final : public wxPanel {
public:
    explicit ColorPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
};
class HemiPanel final : public wxPanel {
public:
    explicit HemiPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
};

template <class Panel>
class panel_popup_t : public wxDialog {
public:
    panel_popup_t(wxWindow* parent, const wxString& title, const wxSize& size);
    bool SetBackgroundColour(const wxColour& colour) override;
    Panel* inner_panel() const { return inner_panel_; }

protected:
    Panel* inner_panel_;
};

class HtmlPopupWindow final : public panel_popup_t<HtmlPanel> {
public:
    HtmlPopupWindow(wxWindow* parent, const wxString& title, const wxString& page, const wxSize& size);
    void on_activate(wxActivateEvent& event);
};

class RGBPopupWindow final : public panel_popup_t<ColorPanel> {
public:
    explicit RGBPopupWindow(wxWindow* parent) : panel_popup_t(parent, "ColorDialog", wxDefaultSize) {}
};

class HemiPopupWindow final : public panel_popup_t<HemiPanel> {
public:
    explicit HemiPopupWindow(wxWindow* parent) : panel_popup_t(parent, "Hemispherical Direction", wxDefaultSize) {}
};

} // namespace dorevezuvi
