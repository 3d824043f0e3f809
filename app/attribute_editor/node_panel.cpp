// The node section of the attribute page.
#include "app/attribute_editor/node_panel.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/tglbtn.h>

#include "app/GraphEditor/commands.h"
#include "app/attribute_editor/attribute_editor_panel.h"
#include "app/attribute_editor/native_styles.h"
#include "app/commands/commands.h"
#include "app/main_window/bitmap_toggle.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

namespace {

// Draws a collapsible section and turns clicks and edits in its header into calls on the page and
// rename commands. The header is the first item of the section's sizer and the body comes after
// it, so the item count tells whether there is a body and the first item's height tells where the
// header ends. The arrow and a click on the header both end in expand_section, while Enter and
// loss of focus both end in rename. Painting reads the expander's state afresh, so no separate
// flag has to be kept in step.
const wxColour header_fill(70, 70, 70);

// Each channel is darkened by 10 and stops at 0: 60 becomes 50 and 5 becomes 0. Without the stop,
// -5 would wrap to 251 in a colour's 8-bit channel.
wxColour outline_of(const wxColour& background)
{
    return wxColour(std::max(0, background.Red() - 10), std::max(0, background.Green() - 10),
                    std::max(0, background.Blue() - 10));
}

const wxBitmap& arrow(const char* file) { return icon_bitmap(file, 12); }

} // namespace

// Made at the first call and not at program start, since fonts need a running toolkit.
const wxFont& section_font()
{
    static const wxFont font(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
    return font;
}

const wxFont& bold_section_font()
{
    static const wxFont font(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false);
    return font;
}

int bold_text_width(wxWindow* window, const wxString& text)
{
    int width = 0, height = 0;
    // The font is passed for this measurement alone; the window keeps its own.
    window->GetTextExtent(text, &width, &height, nullptr, nullptr, &bold_section_font());
    return width;
}

NodePanel::NodePanel(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node,
                     const wxString& name, const wxString& connection_label, int label_width, const wxString& type_name,
                     int level, bool expanded)
    : NodeCtrl(parent, page, std::move(node), level), connection_label_(connection_label), label_width_(label_width)
{
    // Double-buffered as its base makes it: unbuffered, the toolkit draws a section twice a frame and straight
    // onto the screen, where its body shows blank until its children are drawn over it.
    auto* section = new wxBoxSizer(wxVERTICAL);
    // Has to stay the first item: on_header_up and on_paint take the header height from item 0,
    // and expanded_with_body counts anything beyond it as a body.
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    expander_ = new BitmapToggle(this, arrow("icons/NodePanelArrowRight.png"), arrow("icons/NodePanelArrowDown.png"));
    header->Add(expander_, 0, wxALIGN_CENTER | wxALL, 4);
    // Room for the connection label, which is painted and is no child window: a label width of 60
    // reserves 94 pixels.
    header->Add(label_width + 34, 0);
    name_field_ = new wxTextCtrl(this, wxID_ANY, name, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTE_PROCESS_ENTER,
                                 wxDefaultValidator, "text");
    set_font_size(name_field_, section_font().GetPointSize()); // the section font is the default face at that size
    name_field_->SetBackgroundColour(parent->GetBackgroundColour());
    name_field_->SetToolTip(type_name);
    header->Add(name_field_, 1, wxALIGN_CENTER | wxALL, 3);
    section->Add(header, 0, wxEXPAND);
    SetSizer(section);
    name_field_->Bind(wxEVT_TEXT_ENTER, &NodePanel::on_name_enter, this);
    name_field_->Bind(wxEVT_KILL_FOCUS, &NodePanel::on_name_kill_focus, this);
    Bind(wxEVT_TOGGLEBUTTON, &NodePanel::on_toggle, this);
    // Without a skip the default erase does not run; on_paint fills the background itself, and
    // erasing first could flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_PAINT, &NodePanel::on_paint, this);
    Bind(wxEVT_LEFT_UP, &NodePanel::on_header_up, this);
    expander_->SetValue(expanded);
    // The field already shows this name, so the record behind it is filled by hand. A node without
    // the map interface keeps it; for others the refresh below replaces it.
    name_.shown = name;
    name_.bytes = name.utf8_string();
    refresh_from_node();
}

bool NodePanel::SetBackgroundColour(const wxColour& colour) { return wxPanel::SetBackgroundColour(colour); }

void NodePanel::refresh_from_node()
{
    if (auto map = iface::query<iface::i_unknown_map_t>(node())) {
        try {
            name_.show(name_field_, iface::get_string_value(map, "name"));
        } catch (const std::exception&) {
            // A name that cannot be read as a string is shown as empty and does not stop the page.
            name_.show(name_field_, std::string());
        }
    }
    Refresh();
}

bool NodePanel::expanded_with_body() const { return expander_->GetValue() && GetSizer()->GetItemCount() > 1; }

void NodePanel::rename()
{
    auto map = iface::query<iface::i_unknown_map_t>(node());
    if (!map || !page())
        return;
    // Every commit is one step, also when the name did not change; a stored name of any bytes that the
    // user left alone is kept as it is.
    const std::string new_name = name_.read(name_field_);
    command_host_t& controller = page()->host().controller();
    controller.command_manager().execute_and_push(iface::iptr<iface::i_command_t>(static_cast<iface::i_command_t*>(
        new GraphEditor::rename_command_t(controller.event_handler(), map, new_name))));
}

void NodePanel::on_name_enter(wxCommandEvent& event)
{
    rename();
    event.Skip();
}

// Enter followed by leaving the field commits twice and so adds two steps. The event is skipped
// because the native field needs it to finish its change of focus.
void NodePanel::on_name_kill_focus(wxFocusEvent& event)
{
    rename();
    event.Skip();
}

// The expander has already flipped when this runs, so its value is the wanted state. For a node
// without contents it is flipped back, and the arrow stays as it was.
void NodePanel::on_toggle(wxCommandEvent&)
{
    if (page() && page()->has_contents(node()))
        page()->expand_section(this, expander_->GetValue());
    else
        expander_->SetValue(!expander_->GetValue());
}

// Here the expander has not changed yet, so it is flipped by hand before the page is told. Mouse
// events do not travel up from child windows, so clicks on the arrow or in the name field do not
// arrive here.
void NodePanel::on_header_up(wxMouseEvent& event)
{
    if (!page() || !page()->has_contents(node()))
        return;
    const int header_height = GetSizer()->GetItem(std::size_t(0))->GetSize().y;
    const wxRect header(0, 0, GetClientSize().x - 1, header_height);
    if (!header.Contains(event.GetPosition()))
        return;
    expander_->SetValue(!expander_->GetValue());
    page()->expand_section(this, expander_->GetValue());
}

void NodePanel::on_paint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const bool bright = expanded_with_body();
    const wxSize client = GetClientSize();
    const int header_height = GetSizer()->GetItem(std::size_t(0))->GetSize().y;
    const bool nested = dynamic_cast<NodePanel*>(GetParent()) != nullptr;
    const wxPen pen(outline_of(GetBackgroundColour()), 1);
    // Can be null, in which case the plain device context below draws the same shapes. A change to
    // one branch belongs in the other too.
    std::unique_ptr<wxGraphicsContext> graphics(wxGraphicsContext::Create(dc));
    // With a 300 x 200 client area and a 22-pixel header, a nested section gets (0, 22, 300, 178)
    // and a top one (-1, 22, 301, 177), whose left line falls outside the window.
    const wxRect body = nested ? wxRect(0, header_height, client.x, client.y - header_height)
                               : wxRect(-1, header_height, client.x + 1, client.y - header_height - 1);
    if (graphics) {
        graphics->SetPen(pen);
        graphics->SetBrush(wxBrush(GetBackgroundColour()));
        graphics->DrawRectangle(body.x, body.y, body.width, body.height);
        graphics->SetBrush(wxBrush(header_fill));
        graphics->DrawRoundedRectangle(0, 0, client.x - 1, header_height, 1.5);
        graphics->SetFont(section_font(), bright ? wxColour(200, 200, 200) : wxColour(10, 10, 10));
        graphics->DrawText(connection_label_, expander_->GetSize().x + 5, 3);
    } else {
        dc.SetPen(pen);
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.DrawRectangle(body);
        dc.SetBrush(wxBrush(header_fill));
        dc.DrawRoundedRectangle(0, 0, client.x - 1, header_height, 1.5);
        dc.SetFont(section_font());
        dc.SetTextForeground(bright ? wxColour(200, 200, 200) : wxColour(10, 10, 10));
        dc.DrawText(connection_label_, expander_->GetSize().x + 5, 3);
    }
    const wxColour name_colour = bright ? wxColour(220, 220, 220) : wxColour(170, 170, 170);
    // Colours are set just when they differ: setting one repaints the field, and doing so in every
    // paint would cause needless redraws.
    if (name_field_->GetBackgroundColour() != header_fill)
        name_field_->SetBackgroundColour(header_fill);
    if (name_field_->GetForegroundColour() != name_colour)
        name_field_->SetForegroundColour(name_colour);
}

} // namespace dorevezuvi
