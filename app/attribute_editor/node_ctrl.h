// The base of every window on the attribute page: the node section and the typed value controls. It
// holds the node it shows, the page that made it and its nesting depth, and makes the pieces the typed
// controls share: the framed value field and the spin controls that report through that field.
#pragma once

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "object_model/object.h"

namespace OstrandWidgets {
class OstraSpinCtrl;
}

namespace dorevezuvi {

class AttributeEditorPanel;
class command_host_t;

class NodeCtrl : public wxPanel {
public:
    NodeCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
    ~NodeCtrl() override;

    // Reads the node again and shows what it holds.
    virtual void refresh_from_node() = 0;
    // Lays out what the window holds, and when that no longer fits the window's height (a picture, a label
    // or a font set on a part of it since the page was laid out), asks the page to lay out its content.
    bool Layout() override;
    // A part whose best size changed since the window was last measured (a picture, a label or a font set
    // on it late, with no layout after) leaves the window's cached best size cleared: once the events of
    // the change are over, the window lays itself out as above.
    void OnInternalIdle() override;

    const iface::iptr<iface::i_unknown_t>& node() const { return node_; }
    AttributeEditorPanel* page() const { return page_; }
    int level() const { return level_; }

    // The text extent of a label plus 6 pixels each way; an empty label measures "Empty" with width 0.
    wxSize label_size(const wxString& label) const;
    // A label (or a 12-pixel spacer) and a framed, right-aligned value field of the given width.
    void add_value_field(wxBoxSizer* row, const wxString& label, wxTextCtrl*& field, int width, bool stretch);
    // A spin control after `field` that reads the field's number and writes a new one into it, then
    // posts an Enter on the field: integer 1 for a drag's live step, 0 for a final one.
    OstrandWidgets::OstraSpinCtrl* add_float_spin(wxBoxSizer* row, wxTextCtrl* field, float step, float factor,
                                                  float smallest, float largest);
    OstrandWidgets::OstraSpinCtrl* add_int_spin(wxBoxSizer* row, wxTextCtrl* field, int step, int factor, int smallest,
                                                int largest);

protected:
    // The controller the value commands run through.
    command_host_t* controller() const;
    void on_value_enter(wxCommandEvent& event);

private:
    OstrandWidgets::OstraSpinCtrl* add_spin(wxBoxSizer* row, wxTextCtrl* field, bool integer, float step, float factor,
                                            float smallest, float largest, int border);

    iface::iptr<iface::i_unknown_t> node_;
    AttributeEditorPanel* page_;
    int level_;
};

// An icon file recoloured for the dark interface, read once per program: (240, 240, 240) with a
// (200, 200, 200) rim; an empty 16 x 16 bitmap when the file cannot be read.
const wxBitmap& recoloured_icon(const char* path);
// A picture file read once per program (an empty bitmap of the given size when it cannot be read).
const wxBitmap& icon_bitmap(const char* path, int size);

// Stored text as a field shows it: UTF-8, or, for bytes that are not, one character per byte.
wxString displayed_text(const std::string& bytes);

// A text field over stored bytes: what it shows and the bytes behind it, so that a text the user did not
// touch gives back the bytes as stored, whatever they are.
struct shown_text_t {
    std::string bytes;
    wxString shown;
    void show(wxTextCtrl* field, const std::string& text)
    {
        bytes = text;
        shown = displayed_text(text);
        field->ChangeValue(shown);
    }
    // The field's text as bytes: the stored ones while it shows them unchanged.
    std::string read(const wxTextCtrl* field) const
    {
        const wxString now = field->GetValue();
        return now == shown ? bytes : now.utf8_string();
    }
};

// Writes a text into a field without raising a text event.
void show_text(wxTextCtrl* field, const std::string& text);
// The field's text as UTF-8.
std::string field_text(const wxTextCtrl* field);

} // namespace dorevezuvi
