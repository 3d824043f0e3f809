// The popups that hold one panel each: the background colour always reaches the inner panel first, and the
// documentation popup destroys itself once it is no longer the active window. The colour and direction
// popups are the attribute editor's.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

// the colour and direction popups hold the attribute editor's pickers
#include "app/attribute_editor/color_panel.h"
#include "app/attribute_editor/hemi_panel.h"

namespace dorevezuvi {

class HtmlPanel;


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

} // namespace dorevezuvi
