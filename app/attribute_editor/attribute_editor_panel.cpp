// The attribute page, its sections and its event handler.
#include "app/attribute_editor/attribute_editor_panel.h"

#include <wx/dcclient.h>
#include <wx/recguard.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include "app/GraphEditor/canvas_view.h"
#include "app/GraphEditor/events.h"
#include "app/attribute_editor/native_styles.h"
#include "app/attribute_editor/node_panel.h"
#include "app/attribute_editor/numeric_ctrls.h"
#include "app/attribute_editor/value_ctrls.h"
#include "app/commands/commands.h"
#include "app/commands/quorvel_node.h"
#include "app/main_window/bitmap_toggle.h"
#include "core/api/ids.h"
#include "core/api/text.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"
#include "object_model/basic_unknown_map.h"
#include "widgets/ostra_scroll_bar.h"

namespace dorevezuvi {

namespace api = quorvel::api;

namespace {

// The page's handler: a counted object holding a plain pointer back to the page that owns it.
class aep_event_handler_t final : public iface::listed_object_t<iface::i_event_handler_t> {
public:
    explicit aep_event_handler_t(AttributeEditorPanel* page) : page_(page) {}
    void handle(const iface::iptr<iface::i_event_t>& event) override;

private:
    AttributeEditorPanel* page_;
};

void aep_event_handler_t::handle(const iface::iptr<iface::i_event_t>& event)
{
    // The first matching interface decides, so an event that offers several of them is handled
    // once, by the earliest branch.
    if (iface::query<GraphEditor::i_selection_changed_event_t>(event)) {
        page_->on_selection_changed();
    } else if (auto changed = iface::query<i_qv_node_changed_event_t>(event)) {
        if (auto node = iface::query<api::i_node1_t>(changed->node()))
            page_->on_node_changed(node);
    } else if (auto added = iface::query<GraphEditor::i_edge_added_event_t>(event)) {
        page_->on_edge_changed(added->item());
    } else if (auto removed = iface::query<GraphEditor::i_edge_removed_event_t>(event)) {
        page_->on_edge_changed(removed->item());
    } else if (auto renamed = iface::query<GraphEditor::i_renamed_event_t>(event)) {
        if (auto node = iface::query<api::i_node1_t>(renamed->item()))
            page_->on_node_changed(node);
    } else if (iface::query<i_file_opened_event_t>(event) || iface::query<i_file_new_event_t>(event)) {
        page_->on_project_replaced();
    } else if (iface::query<GraphEditor::i_refresh_event_t>(event)) {
        page_->on_command_done();
    }
}

template <class Interface>
bool offers(const iface::iptr<iface::i_unknown_t>& node)
{
    return bool(iface::query<Interface>(node));
}

// Interfaces the application only tests nodes for: listed among the class's supported interfaces.
bool supports(const node_ptr& node, const iface::guid_t& id) { return node && node->supported_interfaces().count(id) > 0; }

std::string text_or(const any_map& info, const char* key, const std::string& otherwise)
{
    const auto it = info.find(key);
    if (it == info.end())
        return otherwise;
    // any_cast on a pointer gives null for a value of another type instead of throwing, so a
    // missing key and a value that is not a string both end in `otherwise`.
    if (const auto* text = boost::any_cast<std::string>(&it->second))
        return *text;
    return otherwise;
}

// Whether `node` has a section at `section` or above it.
bool on_own_path(wxWindow* section, const api::i_node1_t* node)
{
    for (wxWindow* window = section; window; window = window->GetParent())
        if (auto* panel = dynamic_cast<NodePanel*>(window)) {
            if (iface::query<api::i_node1_t>(panel->node()).get() == node)
                return true;
        }
    return false;
}

} // namespace

std::shared_ptr<expander_t> no_expander_t::child_expander(const node_ptr&, const node_ptr&) const
{
    return std::make_shared<no_expander_t>();
}

// A section opens when its node is selected or when a selected material lies above it on the path.
bool material_expander_t::is_expanded(const node_ptr& node) const { return inherited_ || selection_->count(node) > 0; }

std::shared_ptr<expander_t> material_expander_t::child_expander(const node_ptr& node, const node_ptr&) const
{
    // Once inherited_ is true it stays true for everything below. With a material M selected and a
    // chain M, T, V, M opens because it is selected, and T and V open by inheritance. A selected
    // node that is not a material opens itself but passes nothing down.
    const bool material = selection_->count(node) > 0 && supports(node, api::iids::i_material_t);
    return std::make_shared<material_expander_t>(selection_, inherited_ || material);
}

bool kept_expander_t::is_expanded(const node_ptr& node) const
{
    // The key is the pair of outer node and node, so a node shown under two different outer nodes
    // keeps a separate state for each. A recorded state wins even when it is closed; a place with
    // no record gets the answer of base_.
    const auto kept = kept_->find({parent_, node.get()});
    return kept != kept_->end() ? kept->second : base_->is_expanded(node);
}

std::shared_ptr<expander_t> kept_expander_t::child_expander(const node_ptr& node, const node_ptr& connected) const
{
    // The base steps down together with this expander, so its answer for an unrecorded section
    // fits that depth. `node` becomes the outer half of the next key, the same pairing that
    // expanded_sections() records.
    return std::make_shared<kept_expander_t>(kept_, base_->child_expander(node, connected), node.get());
}

bool is_value_node(const iface::iptr<iface::i_unknown_t>& node)
{
    return offers<api::i_rgb_spectrum_t>(node) || offers<api::i_float_t>(node) || offers<api::i_float2_t>(node) ||
           offers<api::i_float3_t>(node) || offers<api::i_int_t>(node) || offers<api::i_int2_t>(node) ||
           offers<api::i_int3_t>(node) || offers<api::i_bool_t>(node) || offers<api::i_string_t>(node);
}

void remove_upstream_nodes(const node_ptr& node, core_node_set& nodes)
{
    // a visited set: a loop in a loaded graph ends the walk instead of recursing for ever
    core_node_set visited;
    // The walk uses its own stack, so a long chain of connections costs no call depth.
    std::vector<node_ptr> pending{node};
    while (!pending.empty()) {
        const node_ptr current = pending.back();
        pending.pop_back();
        if (!visited.insert(current).second)
            continue;
        for (const auto& [index, plug] : current->plugs()) {
            if (!plug || plug->is_multiple())
                continue;
            for (const node_ptr& source : plug->connections()) {
                nodes.erase(source);
                // A source is followed even if it was not in `nodes`. With A and C selected and A
                // fed by B, which is fed by C, the walk passes through the unselected B and still
                // erases C.
                pending.push_back(source);
            }
        }
    }
}

core_node_set selection_nodes(const GraphEditor::item_set& selection)
{
    core_node_set nodes;
    for (const auto& item : selection) {
        if (auto node = iface::query<api::i_node1_t>(item)) {
            nodes.insert(node);
        } else if (auto graph = iface::query<GraphEditor::i_graph_t>(item)) {
            // A selected graph stands for its direct members that are nodes. The members of a
            // graph nested inside it are not gathered here.
            for (const auto& member : graph->nodes())
                if (auto inner = iface::query<api::i_node1_t>(member))
                    nodes.insert(inner);
        }
    }
    // At most five nodes are kept, which bounds the sections a large selection can build. The ones
    // dropped come first in the set's own order, not in the order of selection: eight nodes lose
    // their first three.
    while (nodes.size() > 5)
        nodes.erase(nodes.begin());
    return nodes;
}

core_node_set root_nodes(const core_node_set& nodes)
{
    // Erasing happens in a copy, so the loop over `nodes` stays valid, and a node already dropped
    // from the roots still has its own sources removed.
    core_node_set roots = nodes;
    for (const node_ptr& node : nodes)
        remove_upstream_nodes(node, roots);
    return roots;
}

// --- the scrolled area

AttributeEditorPanelSW::AttributeEditorPanelSW(wxWindow* parent)
{
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE, "panel");
    SetDoubleBuffered(true);
    // With this style the paint handler below has to fill the whole background itself. The empty
    // erase handler stops a separate erase pass, which would show as flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
    });
    // A vertical step of one pixel makes scroll units equal to pixels. content_top(),
    // GetViewStart() and Scroll() are mixed freely in the page on that basis; another step would
    // need a conversion at each of those places. The zero step turns off horizontal scrolling.
    SetScrollRate(0, 1);
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
}

bool AttributeEditorPanelSW::Layout()
{
    // The sections are laid out over the whole content, scrolled as it is: the toolkit's own layout of a
    // scrolled window gives them the visible height alone, which squeezes every section below it to nothing.
    if (!GetSizer())
        return wxScrolled<wxPanel>::Layout();
    // The sections that the layout resizes lay themselves out and may ask for this one again.
    const wxRecursionGuard laying_out(laying_out_);
    // A nested call returns at once and leaves the work to the outer call, which would otherwise
    // recurse through the sections.
    if (laying_out.IsInside())
        return true;
    // The range follows the content whenever it is laid out, not only when it was built: a section that
    // grew since (a late picture, a longer text) would otherwise hang past the end of the range, its last
    // rows out of reach until the pane was resized.
    if (content_height() != GetVirtualSize().y) {
        GetSizer()->FitInside(this);
        if (range_changed)
            range_changed();
    }
    int x = 0, y = 0;
    // This gives the place of the content's origin in the window: scrolled down by 120 pixels, y
    // is -120, so the sizer starts above the visible part and the sections keep their scrolled
    // positions.
    CalcScrolledPosition(0, 0, &x, &y);
    const wxSize content = GetVirtualSize();
    GetSizer()->SetDimension(x, y, content.x, content.y);
    return true;
}

// The height is never below the visible one, to agree with GetVirtualSize(), which is not smaller
// than the client area either. Sections of 300 pixels in a 500 pixel area give 500; sections of
// 900 give 900.
int AttributeEditorPanelSW::content_height() { return std::max(GetSizer()->CalcMin().y, GetClientSize().y); }

void AttributeEditorPanelSW::DoScroll(int x, int y)
{
    // A frozen window draws nothing but its parent's background: an update now would put a blank page on
    // the screen. Frozen, the page is being rebuilt and is drawn whole once it thaws.
    if (!IsFrozen())
        Update();
    // The child windows move while the area is frozen, so they appear together in their new places
    // after the thaw.
    Freeze();
    wxScrolled<wxPanel>::DoScroll(x, y);
    Thaw();
}

// --- the page

AttributeEditorPanel::AttributeEditorPanel(wxWindow* parent, attribute_host_t* host)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE | wxTAB_TRAVERSAL, "panel"),
      event_handler(static_cast<iface::i_event_handler_t*>(new aep_event_handler_t(this))), host_(host)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    area_ = new AttributeEditorPanelSW(this);
    row->Add(area_, 1, wxEXPAND);
    scroll_bar_ = new OstrandWidgets::OstraScrollBar(this, true, area_, false, wxID_ANY, wxDefaultPosition, wxSize(9, -1),
                                                     0, "scrollBar");
    row->Add(scroll_bar_, 0, wxEXPAND | wxALL, 1);
    SetSizer(row);
    area_->range_changed = [this] { scroll_bar_->Refresh(); }; // the bar takes the range from the area as it draws
    auto* sections = new wxBoxSizer(wxVERTICAL);
    area_->SetSizer(sections);
    sections->FitInside(area_);
    SetBackgroundColour(parent->GetBackgroundColour());
    area_->SetBackgroundColour(GetBackgroundColour());
    scroll_bar_->set_colours(wxColour(100, 100, 100), wxColour(0, 0, 0));
    scroll_bar_->SetBackgroundColour(GetBackgroundColour());
    SetDoubleBuffered(true);
    // The page registers after the area, its sizer and the scroll bar exist, since the page's
    // methods use them without testing for null.
    host_->register_panel(this);
    // The event is not skipped, so a focus change in a child stops here and does not climb to the
    // windows above the page.
    Bind(wxEVT_CHILD_FOCUS, [](wxChildFocusEvent&) {});
}

AttributeEditorPanel::~AttributeEditorPanel()
{
    host_->unregister_panel(this);
    end_mouse_gestures();
    node_windows_.clear();
}

// Releasing a capture hands the mouse back to the window that held it before, so the loop asks
// again until nobody holds it or the holder lies outside the page.
void AttributeEditorPanel::end_mouse_gestures()
{
    // A press on a section's arrow, a slider's knob or a spin control ends with its window: the toolkit
    // would go on sending the mouse to a window that is gone, and crash there.
    for (wxWindow* held = wxWindow::GetCapture(); held && IsDescendant(held); held = wxWindow::GetCapture())
        held->ReleaseMouse();
}

// One node can have several entries: its section, the value control inside that section, and the
// same pair again wherever else the node is shown. The map does not own the windows, so it has to
// be emptied whenever they are destroyed.
void AttributeEditorPanel::register_window(const node_ptr& node, NodeCtrl* window) { node_windows_.emplace(node, window); }

std::vector<NodeCtrl*> AttributeEditorPanel::windows_of(const node_ptr& node) const
{
    std::vector<NodeCtrl*> windows;
    const auto [first, last] = node_windows_.equal_range(node);
    for (auto it = first; it != last; ++it)
        windows.push_back(it->second);
    return windows;
}

// Lists the top-level sections alone; nested ones sit in the sizers of their outer sections.
std::vector<NodePanel*> AttributeEditorPanel::sections() const
{
    std::vector<NodePanel*> result;
    for (wxSizerItem* item : area_->GetSizer()->GetChildren())
        if (auto* section = dynamic_cast<NodePanel*>(item->GetWindow()))
            result.push_back(section);
    return result;
}

// Follows the choice made in fill_section(): a value node gets a control even without plugs, while
// another node needs at least one plug to have a body.
bool AttributeEditorPanel::has_contents(const iface::iptr<iface::i_unknown_t>& node) const
{
    if (is_value_node(node))
        return true;
    auto core = iface::query<api::i_node1_t>(node);
    return core && !core->plugs().empty();
}

// Builds the header of one section and, if it is expanded, its body through fill_section(), which
// calls back here for each nested node. `plug` is null for a top-level section. The new section is
// in no sizer yet; the caller adds it.
NodePanel* AttributeEditorPanel::add_node_section(wxWindow* parent, const iface::iptr<api::i_plug1_t>& plug, int label_width,
                                                  const node_ptr& node, const wxColour& colour, int depth,
                                                  const std::shared_ptr<expander_t>& expander)
{
    const auto unknown = iface::query<iface::i_unknown_t>(node);
    std::string title = "Default Node";
    std::optional<iface::guid_t> class_id;
    if (auto wrapped = iface::query<i_quorvel_node_t>(unknown))
        class_id = wrapped->core_class_id();
    else if (auto stored = iface::query<iface::i_serializable_t>(unknown))
        class_id = stored->clsid();
    if (class_id) {
        if (auto registry = host_->controller().object_factory()) {
            // A failed class lookup is not an error for the page: the title keeps the value it
            // had.
            try {
                const any_map& info = registry->class_info(*class_id);
                title = text_or(info, "ui-name", text_or(info, "class_name", title));
            } catch (const std::exception&) {
            }
        }
    }
    // The class label is fixed here, before the node's own name may replace the title, because the
    // header receives both.
    const std::string class_label = title;
    if (auto map = iface::query<iface::i_unknown_map_t>(unknown)) {
        try {
            title = iface::get_string_value(map, "name");
        } catch (const std::exception&) {
            // A node whose name cannot be read gets an empty title rather than the class name.
            title.clear();
        }
    }

    std::string connection = "No Connection";
    // The plug that led here names the connection. Without one, a sole dependent plug is used
    // instead; with three dependents the label becomes "Multi Connection", and with none it stays
    // "No Connection".
    iface::iptr<api::i_plug1_t> describing = plug;
    if (!describing && node->dependents().size() == 1)
        describing = iface::iptr<api::i_plug1_t>(*node->dependents().begin());
    if (describing) {
        if (auto owner = describing->owner()) {
            try {
                const any_map& info = owner->plug_info(describing->name());
                connection = text_or(info, "ui-name", describing->name());
            } catch (const iface::key_not_found&) {
            }
        }
    } else if (node->dependents().size() > 1) {
        connection = "Multi Connection";
    }

    // The expander is asked once, so the header's state and the presence of a body agree. A closed
    // section gets no body now; expand_section() builds it when it is first opened.
    const bool expanded = expander->is_expanded(node);
    auto* section = new NodePanel(parent, this, unknown, wxString::FromUTF8(title), wxString::FromUTF8(connection),
                                  label_width, wxString::FromUTF8(class_label), depth, expanded);
    register_window(node, section);
    section->SetBackgroundColour(colour);
    show_colours_at_once(section);
    if (expanded)
        fill_section(section, node, colour, label_width, depth + 1, expander);
    return section;
}

// Adds at most one item to the section's sizer, behind the header: either a value control or a
// body of nested sections. expand_section() depends on this, since it takes a count of one as "not
// filled" and shows or hides the item at index 1.
void AttributeEditorPanel::fill_section(NodePanel* section, const node_ptr& node, const wxColour& colour, int label_width,
                                        int depth, const std::shared_ptr<expander_t>& expander)
{
    const auto unknown = iface::query<iface::i_unknown_t>(node);
    NodeCtrl* control = nullptr;
    if (offers<api::i_rgb_spectrum_t>(unknown))
        control = new RGBCtrl(section, this, unknown, depth);
    else if (offers<api::i_float_t>(unknown))
        control = new FloatCtrl(section, this, unknown, depth);
    else if (offers<api::i_float2_t>(unknown))
        control = new Float2Ctrl(section, this, unknown, depth);
    else if (offers<api::i_float3_t>(unknown))
        control = new Float3Ctrl(section, this, unknown, depth);
    else if (offers<api::i_int_t>(unknown))
        control = new IntCtrl(section, this, unknown, depth);
    else if (offers<api::i_int2_t>(unknown))
        control = new Int2Ctrl(section, this, unknown, depth);
    else if (offers<api::i_int3_t>(unknown))
        control = new Int3Ctrl(section, this, unknown, depth);
    else if (offers<api::i_bool_t>(unknown))
        control = new BoolCtrl(section, this, unknown, depth);
    else if (offers<api::i_string_t>(unknown))
        control = new StringCtrl(section, this, unknown, depth);
    if (control) {
        control->SetBackgroundColour(colour);
        show_colours_at_once(control);
        register_window(node, control);
        // The width is kept and the height is the best height less 5 pixels. SetInitialSize() also
        // makes this the minimum size, so a later layout does not stretch the rows back.
        const auto fit = [](wxWindow* window) {
            if (dynamic_cast<wxTextCtrl*>(window) || dynamic_cast<wxSlider*>(window))
                window->SetInitialSize(wxSize(window->GetSize().x, window->GetBestSize().y - 5));
        };
        // Two levels are searched, because fields may sit directly in the control or one window
        // deeper.
        for (wxWindow* child : control->GetChildren()) {
            fit(child);
            for (wxWindow* grandchild : child->GetChildren())
                fit(grandchild);
        }
        section->GetSizer()->Add(control, 1, wxEXPAND | wxALL, 3);
        return;
    }
    if (node->plugs().empty())
        return;
    // A node met again on its own path (a loop in a loaded graph) shows no nested sections.
    if (on_own_path(section->GetParent(), node.get()))
        return;
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(18, 16);
    auto* nested = new wxBoxSizer(wxVERTICAL);
    body->Add(nested, 1, wxEXPAND);
    section->GetSizer()->Add(body, 0, wxEXPAND);
    // The label column starts at the outer width and can only grow. With 120 passed in and names
    // 90 and 150 pixels wide, nested sections use 150, and those below them start from 150.
    int nested_width = label_width;
    for (const auto& [index, plug] : node->plugs())
        if (plug)
            nested_width = std::max(nested_width, bold_text_width(this, wxString::FromUTF8(plug->name())));
    for (const auto& [index, plug] : node->plugs()) {
        // A plug gets a nested section when exactly one node is connected; with none or several it
        // is passed over.
        if (!plug || plug->connections().size() != 1)
            continue;
        const node_ptr connected = *plug->connections().begin();
        auto child = expander->child_expander(node, connected);
        // The recursion ends at a closed section, a value node, a node without plugs or a node
        // already on its own path.
        NodePanel* inner = add_node_section(section, plug, nested_width, connected, colour, depth, child);
        nested->Add(inner, 0, wxEXPAND);
    }
}

void AttributeEditorPanel::rebuild(const core_node_set& selection, const std::shared_ptr<expander_t>& expander)
{
    // Both arguments are remembered so that rebuild_shown_selection() can later build the same
    // selection again with the same rules for what is open.
    shown_selection_ = selection;
    shown_expander_ = expander;
    build_sections(root_nodes(selection), expander);
}

void AttributeEditorPanel::build_sections(const core_node_set& roots, const std::shared_ptr<expander_t>& expander)
{
    // A field being edited commits before its control goes.
    if (wxWindow* focus = wxWindow::FindFocus(); focus && area_->IsDescendant(focus))
        SetFocus();
    // The order matters: captures are released while their windows still exist, and the map is
    // emptied before Clear(true) destroys the windows it points to. Resetting rebuild_pending_
    // turns a rebuild that is already queued into a no-op, as this build replaces it.
    end_mouse_gestures();
    node_windows_.clear();
    rebuild_pending_ = false;
    area_->GetSizer()->Clear(true);
    {
        // While building_ is held, content_height_changed() ignores the sections' reports, and the
        // single Layout() at the end covers them all.
        const wxRecursionGuard building(building_);
        int count = 0;
        for (const node_ptr& node : roots) {
            // The test runs before the increment, so counts 0 to 30 pass and at most 31 sections
            // are built.
            if (count++ == 31)
                break;
            NodePanel* section = add_node_section(area_, nullptr, 120, node, GetBackgroundColour(), 0, expander);
            area_->GetSizer()->Add(section, 0, wxEXPAND);
        }
    }
    area_->Layout();
}

void AttributeEditorPanel::content_height_changed()
{
    // Nothing is queued during a build or a layout, which settle the height themselves, or when a
    // layout is already waiting. Many reports in one event thus cost one layout.
    if (building_ || area_->laying_out() || layout_due_)
        return;
    layout_due_ = true;
    CallAfter([this] {
        layout_due_ = false;
        area_->Layout();
    });
}

void AttributeEditorPanel::expand_section(NodePanel* section, bool show)
{
    Freeze();
    // A single item means that only the header exists, so the body is built on first opening.
    // Closing merely hides it, and opening again shows the same windows with their nested states.
    if (show && section->GetSizer()->GetItemCount() == 1) {
        const wxRecursionGuard building(building_);
        const node_ptr node = iface::query<api::i_node1_t>(section->node());
        if (node)
            fill_section(section, node, section->GetBackgroundColour(), section->label_width(), section->level() + 1,
                         std::make_shared<no_expander_t>());
    }
    // A node with nothing to show still has its header alone after filling; index 1 would then be
    // out of range.
    if (section->GetSizer()->GetItemCount() > 1)
        section->GetSizer()->Show(std::size_t(1), show);
    Layout();
    area_->Layout();
    Thaw();
    section->Refresh();
}

// Window positions are relative to the visible part, so the scroll offset is added to get a place
// in the content. A window at -40 in an area scrolled by 100 lies at 60.
int AttributeEditorPanel::content_top(wxWindow* window) const
{
    int y = 0;
    for (wxWindow* w = window; w && w != area_; w = w->GetParent())
        y += w->GetPosition().y;
    int view_y = 0;
    area_->GetViewStart(nullptr, &view_y);
    return y + view_y;
}

std::optional<int> AttributeEditorPanel::find_scroll_target(const core_node_set& selection) const
{
    std::vector<node_ptr> instances, materials, transforms;
    for (const node_ptr& node : selection) {
        // A selected node may have no window, for instance below a closed section. Skipping it
        // here also means that the find() at the end cannot miss.
        if (!node_windows_.count(node))
            continue;
        if (supports(node, api::iids::i_surface_instance_t))
            instances.push_back(node);
        if (supports(node, api::iids::i_material_t))
            materials.push_back(node);
        if (supports(node, api::iids::i_transform_t))
            transforms.push_back(node);
    }
    // One node may count in more than one list. The material is the target only if each list holds
    // exactly one entry; otherwise the caller picks the topmost window.
    if (instances.size() != 1 || materials.size() != 1 || transforms.size() != 1)
        return std::nullopt;
    return content_top(node_windows_.find(materials.front())->second);
}

void AttributeEditorPanel::on_selection_changed()
{
    // A locked page keeps what it shows, whatever is selected.
    if (locked_)
        return;
    const core_node_set selection = selection_nodes(host_->controller().selection());
    area_->Freeze();
    // The expander gets its own shared copy of the selection because it outlives this call in
    // shown_expander_.
    rebuild(selection, std::make_shared<material_expander_t>(std::make_shared<const core_node_set>(selection), false));
    Freeze();
    // Positions are read only after this layout; before it the new windows have no final places
    // for content_top() to measure.
    Layout();
    std::optional<int> target = find_scroll_target(selection);
    // The smallest top wins: windows at 400 and 150 scroll the page to 150. If no selected node
    // has a window, the area is not scrolled.
    if (!target) {
        for (const node_ptr& node : selection)
            for (NodeCtrl* window : windows_of(node)) {
                const int top = content_top(window);
                if (!target || top < *target)
                    target = top;
            }
    }
    // The scroll is drawn with the rest once the page thaws: drawn now, a frozen page would show blank.
    if (target)
        area_->Scroll(0, *target);
    area_->Thaw();
    Thaw();
}

// Values are refreshed in place, in each window that shows the node, without a rebuild that would
// lose focus and scroll position.
void AttributeEditorPanel::on_node_changed(const node_ptr& node)
{
    for (NodeCtrl* window : windows_of(node))
        window->refresh_from_node();
}

// The empty selection also replaces shown_selection_ and shown_expander_, so the page stops
// holding nodes of the previous project. This happens on a locked page too.
void AttributeEditorPanel::on_project_replaced() { rebuild({}, std::make_shared<no_expander_t>()); }

// Drops the shown nodes that no longer lie within the root graph, as after a deletion. A node that
// is not a graph item cannot be tested this way and is kept.
void AttributeEditorPanel::on_command_done()
{
    const auto top = host_->controller().root_graph();
    core_node_set kept;
    for (const node_ptr& node : shown_selection_)
        if (const auto item = iface::query<GraphEditor::i_item_t>(node); !item || GraphEditor::lies_within(top, item))
            kept.insert(node);
    // `kept` is a subset of the shown selection, so equal sizes mean that nothing was dropped and
    // the page can stay as it is.
    if (kept.size() == shown_selection_.size())
        return;
    shown_selection_ = kept;
    // built later, as for a changed connection: the control whose edit ran the command may be on the stack
    if (!rebuild_pending_) {
        rebuild_pending_ = true;
        CallAfter(&AttributeEditorPanel::rebuild_shown_selection);
    }
}

void AttributeEditorPanel::on_edge_changed(const iface::iptr<GraphEditor::i_edge_t>& edge)
{
    // A waiting rebuild will read the connections as they are by then, so further edges need no
    // check.
    if (rebuild_pending_ || !edge)
        return;
    for (const auto& point : {edge->from_point(), edge->to_point()}) {
        const auto item = iface::query<GraphEditor::i_item_t>(point);
        const auto node = item ? iface::query<api::i_node1_t>(item->owner()) : node_ptr();
        // The second test catches a selected node that has no window at the moment, such as one
        // under a closed section: the change may make it a root.
        if (node && (node_windows_.count(node) > 0 || shown_selection_.count(node) > 0)) {
            // Built later, not now: one command brings many edges, and the control whose edit made this
            // one may still be on the stack.
            rebuild_pending_ = true;
            CallAfter(&AttributeEditorPanel::rebuild_shown_selection);
            return;
        }
    }
}

std::map<section_place, bool> AttributeEditorPanel::expanded_sections() const
{
    std::map<section_place, bool> expanded;
    for (const auto& [node, window] : node_windows_) {
        // The map also holds value controls, which have no arrow and are passed over.
        auto* section = dynamic_cast<NodePanel*>(window);
        if (!section)
            continue;
        // a nested section is a window of the section it is nested in
        const auto* outer = dynamic_cast<NodePanel*>(section->GetParent());
        // The outer node is null for a top-level section, whose parent window is the scrolled
        // area.
        const api::i_node1_t* parent = outer ? iface::query<api::i_node1_t>(outer->node()).get() : nullptr;
        // a node shown twice at one place (through two plugs) keeps open what either showed open
        bool& open = expanded.emplace(section_place(parent, node.get()), false).first->second;
        open = open || section->expander()->GetValue();
    }
    return expanded;
}

void AttributeEditorPanel::rebuild_shown_selection()
{
    if (!rebuild_pending_)
        return; // a rebuild came first
    // The top-level sections are worked out again: a connection that came or went may have made a shown node
    // the root of its own section, or put it below another.
    const auto kept = std::make_shared<const std::map<section_place, bool>>(expanded_sections());
    // The scroll position is read before the old sections go and set again after the layout, when
    // the new range is known.
    const int top = area_->GetViewStart().y;
    area_->Freeze();
    // build_sections() is called directly, not rebuild(), so shown_expander_ stays the original
    // one. Otherwise each rebuild would wrap the previous kept_expander_t in another. The open
    // states were read above, while the old windows still existed.
    build_sections(root_nodes(shown_selection_), std::make_shared<kept_expander_t>(kept, shown_expander_));
    Layout();
    area_->Scroll(0, top);
    area_->Thaw();
}

} // namespace dorevezuvi
