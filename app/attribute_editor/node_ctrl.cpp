// The attribute controls' base and shared pieces.
#include "app/attribute_editor/node_ctrl.h"

#include <map>

#include <wx/image.h>

#include "app/attribute_editor/icon_recolouring.h"

#include "app/attribute_editor/attribute_editor_panel.h"
#include "app/attribute_editor/value_text.h"
#include "widgets/ostra_spin_ctrl.h"

namespace dorevezuvi {

// Builds the pieces that the typed value controls share and keeps a control's height in step with
// its contents. A row gets its text field from add_value_field and its spin control from add_spin;
// the spin writes into that field and posts an Enter on it, so typed and dragged numbers reach the
// derived control by the same event. The page pointer may be null and is tested before each use.
// The free functions cache bitmaps by path and convert between field text and stored bytes.
NodeCtrl::NodeCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      node_(std::move(node)), page_(page), level_(level)
{
    SetDoubleBuffered(true);
}

NodeCtrl::~NodeCtrl() = default;

bool NodeCtrl::Layout()
{
    // The base lays out first. Before a sizer is set there is nothing to measure, and a difference
    // in width alone is not reported: a best height of 40 in a window 30 high calls the page.
    const bool laid_out = wxPanel::Layout();
    if (page_ && GetSizer() && GetBestSize().y != GetSize().y)
        page_->content_height_changed();
    return laid_out;
}

// Layout asks for the best size, which fills the cache again, so one change leads to one extra
// layout and not to one in every idle pass.
void NodeCtrl::OnInternalIdle()
{
    wxPanel::OnInternalIdle();
    // the toolkit clears the cache of a window and of every window above it when the window's best size
    // may have changed; a hidden window is laid out by whatever shows it
    if (page_ && GetSizer() && IsShown() && !m_bestSizeCache.IsFullySpecified())
        Layout();
}

// Null without a page. The numeric controls hand the result to their recorders while they are
// being built.
command_host_t* NodeCtrl::controller() const { return page_ ? &page_->host().controller() : nullptr; }

wxSize NodeCtrl::label_size(const wxString& label) const
{
    // The sample word supplies a line height where there is no text: at 15 pixels of text height
    // an empty label gives 6 x 21.
    wxSize size = GetTextExtent(label.empty() ? wxString("Empty") : label);
    if (label.empty())
        size.x = 0;
    return wxSize(size.x + 6, size.y + 6);
}

void NodeCtrl::add_value_field(wxBoxSizer* row, const wxString& label, wxTextCtrl*& field, int width, bool stretch)
{
    // Needed without a label too, because its height also becomes the height of the field.
    const wxSize size = label_size(label);
    const wxColour background = GetParent()->GetBackgroundColour();
    if (!label.empty()) {
        auto* text = new wxTextCtrl(this, wxID_ANY, label, wxDefaultPosition, size, wxBORDER_NONE | wxTE_READONLY, wxDefaultValidator, "text");
        text->SetBackgroundColour(background);
        text->SetForegroundColour(wxColour(200, 200, 200));
        row->Add(text, 0, wxALIGN_CENTER | wxRIGHT, 0);
    } else {
        row->Add(12, 0);
    }
    // The field has no border of its own. The sizer leaves 1 pixel around it, where the slightly
    // lighter panel shows as a frame.
    auto* frame = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
    auto* frame_sizer = new wxBoxSizer(wxHORIZONTAL);
    field = new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, size.y),
                           wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "text");
    field->SetBackgroundColour(background);
    field->SetForegroundColour(wxColour(220, 220, 220));
    frame->SetBackgroundColour(field->GetBackgroundColour().ChangeLightness(105));
    frame_sizer->Add(field, stretch ? 1 : 0, wxALIGN_CENTER | wxALL, 1);
    frame->SetSizer(frame_sizer);
    row->Add(frame, stretch ? 1 : 0, wxALIGN_CENTER, 0);
    // The toolkit runs the handler bound last first. A derived control that binds its own Enter
    // handler after this call therefore commits the text before on_value_enter selects it, and
    // must skip the event to let it through.
    field->Bind(wxEVT_TEXT_ENTER, &NodeCtrl::on_value_enter, this);
}

void NodeCtrl::on_value_enter(wxCommandEvent& event)
{
    if (auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject()))
        field->SelectAll();
    event.Skip();
}

OstrandWidgets::OstraSpinCtrl* NodeCtrl::add_spin(wxBoxSizer* row, wxTextCtrl* field, bool integer, float step,
                                                  float factor, float smallest, float largest, int border)
{
    // Bound to the field, not to the control: the callables live as long as the spin control.
    auto getter = [field, integer] {
        const std::string text = field_text(field);
        return integer ? read_int_field(text) : read_float_field(text);
    };
    auto setter = [field, integer](float value, bool final_step) {
        field->SetValue(wxString::FromUTF8(integer ? write_int_field(value) : write_float_field(value)));
        wxCommandEvent enter(wxEVT_TEXT_ENTER, 0);
        // A posted event names no window by itself; on_value_enter and the vector controls find
        // the field through this object.
        enter.SetEventObject(field);
        enter.SetInt(final_step ? 0 : 1);
        // Posted, not sent: the commit runs after the spin control's own handler has returned,
        // while the getter already reads the new text.
        wxPostEvent(field, enter);
    };
    auto* spin = new OstrandWidgets::OstraSpinCtrl(this, wxID_ANY, getter, setter, step, factor, smallest, largest,
                                                   wxDefaultPosition, wxSize(28, 16), wxDefaultValidator, "slider");
    spin->set_colours(wxColour(70, 70, 70), GetParent()->GetBackgroundColour(), wxColour(200, 200, 200));
    row->Add(spin, 0, wxALIGN_CENTER | wxLEFT, border);
    return spin;
}

OstrandWidgets::OstraSpinCtrl* NodeCtrl::add_float_spin(wxBoxSizer* row, wxTextCtrl* field, float step, float factor,
                                                        float smallest, float largest)
{
    return add_spin(row, field, false, step, factor, smallest, largest, 4);
}

OstrandWidgets::OstraSpinCtrl* NodeCtrl::add_int_spin(wxBoxSizer* row, wxTextCtrl* field, int step, int factor,
                                                      int smallest, int largest)
{
    return add_spin(row, field, true, float(step), float(factor), float(smallest), float(largest), 2);
}

const wxBitmap& recoloured_icon(const char* path)
{
    // The map is never freed and inserting does not move its entries, so a returned reference
    // stays valid.
    static std::map<std::string, wxBitmap>* icons = new std::map<std::string, wxBitmap>; // for the program's lifetime
    auto found = icons->find(path);
    if (found == icons->end()) {
        wxImage image(path, wxBITMAP_TYPE_ANY, -1);
        wxImage no_highlight;
        colourize_icon_images(image, no_highlight, wxColour(240, 240, 240), wxNullColour, wxColour(200, 200, 200));
        found = icons->emplace(path, image.IsOk() ? wxBitmap(image) : wxBitmap(16, 16)).first;
    }
    return found->second;
}

const wxBitmap& icon_bitmap(const char* path, int size)
{
    // The path alone is the key. The size matters just for the first request of a file that cannot
    // be read; later requests get that same bitmap.
    static std::map<std::string, wxBitmap>* icons = new std::map<std::string, wxBitmap>;
    auto found = icons->find(path);
    if (found == icons->end()) {
        const wxImage image(path, wxBITMAP_TYPE_ANY);
        found = icons->emplace(path, image.IsOk() ? wxBitmap(image) : wxBitmap(size, size)).first;
    }
    return found->second;
}

wxString displayed_text(const std::string& bytes)
{
    // The conversion gives an empty string for bytes that are not UTF-8, so empty text from
    // non-empty bytes marks that case. A single byte 0xE9 then shows as one Latin-1 character.
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

void show_text(wxTextCtrl* field, const std::string& text) { field->ChangeValue(wxString::FromUTF8(text)); }

std::string field_text(const wxTextCtrl* field)
{
    return field->GetValue().utf8_string();
}

} // namespace dorevezuvi
