// A section of the attribute page: a header with an expander arrow, a label that says how the node is
// connected and a field with the node's name; the page puts the body (value control or nested sections)
// below it. The section draws its own frame and header and renames its node when the field is committed.
#pragma once

#include <wx/font.h>

#include "app/attribute_editor/node_ctrl.h"

namespace dorevezuvi {

class BitmapToggle;

class NodePanel final : public NodeCtrl {
public:
    NodePanel(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, const wxString& name,
              const wxString& connection_label, int label_width, const wxString& type_name, int level, bool expanded);

    bool SetBackgroundColour(const wxColour& colour) override;
    void refresh_from_node() override;

    BitmapToggle* expander() const { return expander_; }
    wxTextCtrl* name_field() const { return name_field_; }
    const wxString& connection_label() const { return connection_label_; }
    int label_width() const { return label_width_; }
    // Expanded and holding a body: the state in which the label and name are drawn bright.
    bool expanded_with_body() const;

    // Handlers, reachable for tests that drive them with synthetic events.
    void on_header_up(wxMouseEvent& event);
    void on_toggle(wxCommandEvent& event);

private:
    void rename();
    void on_name_enter(wxCommandEvent& event);
    void on_name_kill_focus(wxFocusEvent& event);
    void on_paint(wxPaintEvent& event);

    BitmapToggle* expander_ = nullptr;
    wxTextCtrl* name_field_ = nullptr;
    wxString connection_label_;
    int label_width_;
    shown_text_t name_;
};

// The sections' fonts: 9 points, normal and bold.
const wxFont& section_font();
const wxFont& bold_section_font();
// The width of a text in the bold section font as measured on a window.
int bold_text_width(wxWindow* window, const wxString& text);

} // namespace dorevezuvi
