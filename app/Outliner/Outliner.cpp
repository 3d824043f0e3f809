// The outliner window and its panel.
#include "app/Outliner/Outliner.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "app/GraphEditor/events.h"
#include "app/LibraryPanel/panel_title_bar.h"
#include "app/application/app_manager.h"
#include "app/attribute_editor/icon_recolouring.h"
#include "app/commands/commands.h"
#include "app/main_window/custom_caret_text_ctrl.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"
#include "app/main_window/aui_art.h"
#include "widgets/ostra_scroll_bar.h"

namespace dorevezuvi {

namespace {

// Keeps the panel a handler acts for. The panel creates the handler with itself as the argument,
// and the pointer is good for as long as that panel lives.
template <class Panel>
class panel_event_handler_base_t : public iface::listed_object_t<iface::i_event_handler_t> {
public:
    explicit panel_event_handler_base_t(Panel* panel) : panel_(panel) {}

protected:
    Panel* panel_; // not owned
};

// The Outliner's own handler: every reaction to project events is its panel's.
class ol_event_handler_t final : public panel_event_handler_base_t<Outliner> {
public:
    using panel_event_handler_base_t::panel_event_handler_base_t;
    void handle(const iface::iptr<iface::i_event_t>&) override {}
};

class olp_event_handler_t final : public panel_event_handler_base_t<OutlinerPanel> {
public:
    using panel_event_handler_base_t::panel_event_handler_base_t;
    void handle(const iface::iptr<iface::i_event_t>& event) override
    {
        OutlinerTreeCtrl* tree = panel_->tree();
        // A query gives null when the event lacks the interface, so the first branch that fits
        // handles it. Opening or starting a project replaces the tree; the others let it adjust
        // what it shows. An item that is not an i_item_t is passed over.
        if (auto renamed = iface::query<GraphEditor::i_renamed_event_t>(event)) {
            if (auto item = iface::query<GraphEditor::i_item_t>(renamed->item()))
                tree->on_node_renamed(item);
        } else if (iface::query<i_file_opened_event_t>(event) || iface::query<i_file_new_event_t>(event)) {
            tree->rebuild();
        } else if (auto removed = iface::query<GraphEditor::i_node_removed_event_t>(event)) {
            if (auto item = iface::query<GraphEditor::i_item_t>(removed->item()))
                tree->on_node_removed(item);
        } else if (auto added = iface::query<GraphEditor::i_node_added_event_t>(event)) {
            if (auto item = iface::query<GraphEditor::i_item_t>(added->item()))
                tree->on_node_added(item);
        } else if (auto changed = iface::query<GraphEditor::i_selection_changed_event_t>(event)) {
            tree->on_selection_changed(changed->items());
        }
    }
};

void tint_end(wxStaticBitmap* end)
{
    if (!end->GetBitmap().IsOk())
        return; // a picture that could not be loaded stays as it is
    // The image is a separate copy, so the tinted result has to be set back on the control.
    wxImage image = end->GetBitmap().ConvertToImage();
    if (!image.IsOk())
        return;
    tint_icon_image(image, wxColour(20, 20, 20), wxColour(70, 70, 70));
    end->SetBitmap(wxBitmap(image));
}

} // namespace

// --- the panel

OutlinerPanel::OutlinerPanel(wxWindow* parent, app_manager_t* controller, app_manager_t* event_receiver, bool)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      event_handler(static_cast<iface::i_event_handler_t*>(new olp_event_handler_t(this))), m_controller(controller),
      m_eventReceiver(static_cast<iface::i_event_handler_t*>(event_receiver))
{
    SetDoubleBuffered(true);
    // Set before the tree is made: the tree's constructor takes the parent's background colour, as
    // the scroll bar does below.
    SetBackgroundColour(wxColour(20, 20, 20));
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    auto* inner = new wxBoxSizer(wxHORIZONTAL);
    // The tree's constructor fills the tree at once and calls back for controller() and
    // passes_filter(), so m_controller and m_filter must be ready; both are initialised before
    // this body runs.
    m_tree = new OutlinerTreeCtrl(this, this);
    inner->Add(m_tree, 1, wxEXPAND | wxLEFT | wxRIGHT, 2);
    m_scrollBar = new OstrandWidgets::OstraScrollBar(this, true, m_tree, true, wxID_ANY, wxDefaultPosition, wxSize(9, -1), 0, "scrollBar");
    m_scrollBar->SetBackgroundColour(GetBackgroundColour());
    m_scrollBar->set_colours(wxColour(100, 100, 100), wxColour(0, 0, 0));
    // Made after the tree and the bar it is given. As a member it is destroyed before the base
    // class deletes those child windows.
    m_rows = std::make_unique<DataViewRowScroller>(m_tree, m_scrollBar);
    inner->Add(m_scrollBar, 0, wxEXPAND | wxALL, 2);
    outer->Add(inner, 1, wxEXPAND);
    SetSizer(outer);
    Layout();
    m_controller->register_panel(this);
    // a panel opened while nodes are selected marks them as it marks every selection after it
    m_tree->on_selection_changed(m_controller->selection());
}

// The body runs while the tree and the members still exist, so the panel is unregistered before
// they are torn down.
OutlinerPanel::~OutlinerPanel() { m_controller->unregister_panel(this); }

bool OutlinerPanel::passes_filter(const std::string& name, const iface::iptr<GraphEditor::i_item_t>& node) const
{
    // The name and the filter text are both lowered through wxString, so "Blur" and "BLUR" compare
    // alike. The tree asks this as it adds nodes; a graph with a child that is shown stays even if
    // it fails here itself.
    return m_filter.passes(wxString::FromUTF8(name).Lower().utf8_string(), node.get());
}

// An item that is not valid stands for the invisible root, so the whole tree is walked, children
// before parents.
void OutlinerPanel::collapse_all() { m_tree->collapse_recursive(wxDataViewItem()); }

void OutlinerPanel::set_name_filter(const wxString& text)
{
    m_filter.set_name_filter(text.Lower().utf8_string());
    // The filter is consulted when items are added, so a change shows only after a rebuild, which
    // also forgets the expanded branches and opens just the top item.
    m_tree->rebuild();
}

void OutlinerPanel::on_filter_text(wxCommandEvent& event) { set_name_filter(event.GetString()); }

void OutlinerPanel::fill_filter_menu(wxMenu* menu)
{
    if (!menu)
        return;
    std::size_t position = 0;
    // Ids are asked for by position: 0 and 1 go to the two commands, 2 onwards to the categories
    // in the order of outliner_categories().
    const auto next_id = [this, &position] { return m_filter.menu_id(position++, [] { return int(wxNewId()); }); };
    const int select_all = next_id(), deselect_all = next_id();
    menu->Append(select_all, wxGetTranslation("Select All"));
    // Bound on the menu itself, so the handlers go away with it and do not pile up on the panel
    // when the menu is filled again.
    menu->Bind(wxEVT_MENU, &OutlinerPanel::on_select_all, this, select_all);
    menu->Append(deselect_all, wxGetTranslation("Deselect All"));
    menu->Bind(wxEVT_MENU, &OutlinerPanel::on_deselect_all, this, deselect_all);
    menu->AppendSeparator();
    for (const std::string& category : outliner_categories()) {
        const int id = next_id();
        menu->AppendCheckItem(id, wxString::FromUTF8(category))->Check(m_filter.enabled(category));
        menu->Bind(wxEVT_MENU, [this, category](wxCommandEvent& event) { on_toggle_category(event, category); }, id);
    }
}

void OutlinerPanel::on_select_all(wxCommandEvent&)
{
    m_filter.select_all();
    m_tree->rebuild();
}

void OutlinerPanel::on_deselect_all(wxCommandEvent&)
{
    m_filter.deselect_all();
    m_tree->rebuild();
}

void OutlinerPanel::on_toggle_category(wxCommandEvent&, const std::string& category)
{
    // The event's check state is not read: toggle works on the state in m_filter, from which the
    // check mark was set when the menu was filled.
    m_filter.toggle(category);
    m_tree->rebuild();
}

// --- the window

Outliner::Outliner(wxWindow* parent, app_manager_t* controller, app_manager_t* event_receiver, bool title_bar_mode)
    : OutlinerGUI(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 337), wxTAB_TRAVERSAL),
      event_handler(static_cast<iface::i_event_handler_t*>(new ol_event_handler_t(this))), m_controller(controller)
{
    m_panel = new OutlinerPanel(this, controller, event_receiver);
    SetDoubleBuffered(true);
    SetBackgroundColour(wxColour(20, 20, 20));
    m_filterText->SetBackgroundColour(wxColour(20, 20, 20));
    m_filterText->SetForegroundColour(wxColour(200, 200, 200));
    tint_end(m_filterLeft);
    tint_end(m_filterRight);
    // The tool bar takes ownership of its art provider, so it gets a new one of its own.
    m_toolBar->SetArtProvider(m_controller->new_aui_tool_bar_art());
    if (title_bar_mode)
        m_titleBar = std::make_unique<panel_title_bar_t>(this, m_toolBar);
    m_filterText->Bind(wxEVT_TEXT, &Outliner::on_filter_text, this);
    recolour_tools(*m_toolBar);
    GetSizer()->Add(m_panel, 1, wxEXPAND);
    Layout();
    m_controller->register_panel(this);
}

Outliner::~Outliner()
{
    m_controller->unregister_panel(this);
    // Dropped while the tool bar given to it still exists, as the base class deletes child windows
    // later. Without title_bar_mode the pointer is null and this does nothing.
    m_titleBar.reset();
}

void Outliner::OnCollapseAll(wxCommandEvent& event)
{
    m_panel->collapse_all();
    event.Skip();
}

void Outliner::OnFilterItems(wxCommandEvent&)
{
    // The menu can live on the stack because PopupMenu returns after it has been closed.
    wxMenu menu;
    m_panel->fill_filter_menu(&menu);
    PopupMenu(&menu, m_toolBar->GetToolRect(window_ids::filter_items).GetTopLeft());
}

void Outliner::on_filter_text(wxCommandEvent& event)
{
    m_panel->on_filter_text(event);
    // The panel's handler does not skip the event, so it is passed on from here.
    event.Skip();
}

} // namespace dorevezuvi
