// The outliner tree.
#include "app/Outliner/OutlinerTreeCtrl.h"

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/events.h"
#include "app/Outliner/Outliner.h"
#include "app/application/app_manager.h"
#include "app/commands/commands.h"
#include "app/commands/graph_commands.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

using GraphEditor::i_item_t;

OutlinerTreeCtrl::OutlinerTreeCtrl(wxWindow* parent, OutlinerPanel* panel)
    : wxDataViewTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxDV_NO_HEADER), m_panel(panel)
{
    SetBackgroundColour(parent->GetBackgroundColour());
    SetForegroundColour(wxColour(200, 200, 200));
    m_icons = panel->controller()->icon_list();
    if (m_icons && m_icons->image_list)
        SetImageList(m_icons->image_list.get());
    rebuild();
    Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, &OutlinerTreeCtrl::on_start_editing, this);
    Bind(wxEVT_DATAVIEW_ITEM_EDITING_DONE, &OutlinerTreeCtrl::on_editing_done, this);
    Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, [](wxDataViewEvent&) {});
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &OutlinerTreeCtrl::on_tree_selection_changed, this);
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [](wxDataViewEvent&) {});
    Bind(wxEVT_DATAVIEW_ITEM_EXPANDED, [this](wxDataViewEvent& event) { m_expandedItems.insert(event.GetItem().GetID()); });
    Bind(wxEVT_DATAVIEW_ITEM_COLLAPSED, [this](wxDataViewEvent& event) { m_expandedItems.erase(event.GetItem().GetID()); });
}

OutlinerTreeCtrl::~OutlinerTreeCtrl()
{
    if (m_icons)
        SetImageList(nullptr);
    m_nodeItems.clear();
}

OutlinerTreeItemData* OutlinerTreeCtrl::data_of(const wxDataViewItem& item) const
{
    return item.IsOk() ? dynamic_cast<OutlinerTreeItemData*>(GetItemData(item)) : nullptr;
}

wxDataViewItem OutlinerTreeCtrl::item_of(const iface::iptr<i_item_t>& node) const
{
    const auto found = m_nodeItems.find(node);
    return found == m_nodeItems.end() ? wxDataViewItem() : found->second;
}

std::string OutlinerTreeCtrl::label_of(const iface::iptr<i_item_t>& node)
{
    const auto map = iface::query<iface::i_unknown_map_t>(node);
    if (!map)
        return {};
    if (map->get("name"))
        return iface::get_string_value(map, "name");
    return wxGetTranslation("Project").utf8_string();
}

wxDataViewItem OutlinerTreeCtrl::add_node_item(const wxDataViewItem& parent, const iface::iptr<i_item_t>& node)
{
    if (!node)
        return {};
    const std::string label = label_of(node);
    const wxString text = wxString::FromUTF8(label);
    const int icon = m_icons ? m_panel->controller()->icon_index(m_icons, node) : -1;
    wxDataViewItem item;
    if (const auto graph = iface::query<GraphEditor::i_graph_t>(node)) {
        // containers first, then leaves, each kind in the graph's order
        item = parent.IsOk() ? PrependContainer(parent, text, icon) : AppendContainer(parent, text, icon);
        std::vector<iface::iptr<i_item_t>> containers, leaves;
        for (const auto& child : graph->nodes()) {
            auto as_item = iface::query<i_item_t>(child);
            (iface::query<GraphEditor::i_graph_t>(child) ? containers : leaves).push_back(as_item);
        }
        for (auto it = containers.rbegin(); it != containers.rend(); ++it) // prepended: walk backwards
            add_node_item(item, *it);
        for (const auto& leaf : leaves)
            add_node_item(item, leaf);
        if (GetChildCount(item) == 0 && !m_panel->passes_filter(label, node)) {
            DeleteItem(item);
            return {};
        }
    } else {
        if (!m_panel->passes_filter(label, node))
            return {};
        item = AppendItem(parent, text, icon);
    }
    SetItemData(item, new OutlinerTreeItemData(node, icon));
    m_nodeItems[node] = item;
    return item;
}

void OutlinerTreeCtrl::rebuild()
{
    Freeze();
    m_expandedItems.clear();
    m_nodeItems.clear();
    const auto root = iface::query<i_item_t>(m_panel->controller()->root_graph());
    DeleteAllItems();
    const wxDataViewItem top = add_node_item(wxDataViewItem(), root);
    if (top.IsOk())
        Expand(top);
    Thaw();
}

void OutlinerTreeCtrl::on_node_added(const iface::iptr<i_item_t>& node)
{
    if (!node)
        return;
    const auto owner = node->owner();
    if (!owner) {
        rebuild();
        return;
    }
    const auto parent = m_nodeItems.find(owner);
    if (parent == m_nodeItems.end() || m_nodeItems.count(node))
        return;
    Freeze();
    add_node_item(parent->second, node);
    Thaw();
}

void OutlinerTreeCtrl::forget_branch(const wxDataViewItem& item)
{
    for (int i = 0; i < GetChildCount(item); ++i)
        forget_branch(GetNthChild(item, static_cast<unsigned>(i)));
    if (const OutlinerTreeItemData* data = data_of(item))
        m_nodeItems.erase(data->m_node);
    m_expandedItems.erase(item.GetID());
}

void OutlinerTreeCtrl::on_node_removed(const iface::iptr<i_item_t>& node)
{
    const auto found = m_nodeItems.find(node);
    if (found == m_nodeItems.end())
        return;
    const wxDataViewItem item = found->second;
    forget_branch(item); // the entries of every node below go with their items
    DeleteItem(item);
}

void OutlinerTreeCtrl::on_node_renamed(const iface::iptr<i_item_t>& node)
{
    const auto found = m_nodeItems.find(node);
    const auto map = iface::query<iface::i_unknown_map_t>(node);
    if (found == m_nodeItems.end() || !map || !map->get("name"))
        return;
    SetItemText(found->second, wxString::FromUTF8(iface::get_string_value(map, "name")));
}

void OutlinerTreeCtrl::collapse_recursive(const wxDataViewItem& item)
{
    const int children = GetChildCount(item);
    for (int i = 0; i < children; ++i)
        collapse_recursive(GetNthChild(item, static_cast<unsigned>(i)));
    if (item.IsOk() && m_expandedItems.count(item.GetID())) {
        Collapse(item);
        m_expandedItems.erase(item.GetID());
    }
}

void OutlinerTreeCtrl::on_selection_changed(const GraphEditor::item_set& selection)
{
    if (selection.empty())
        return;
    const auto found = m_nodeItems.find(*selection.begin());
    if (found == m_nodeItems.end())
        return;
    m_selecting = true;
    collapse_recursive(wxDataViewItem());
    Select(found->second);
    EnsureVisible(found->second);
    m_selecting = false;
}

void OutlinerTreeCtrl::on_start_editing(wxDataViewEvent& event)
{
    if (!GetStore()->GetParent(event.GetItem()).IsOk())
        event.Veto(); // the project's own item keeps its name
}

void OutlinerTreeCtrl::on_editing_done(wxDataViewEvent& event)
{
    if (event.IsEditCancelled())
        return;
    wxDataViewIconText value;
    if (!event.GetValue().IsNull())
        value << event.GetValue();
    rename_item(event.GetItem(), value.GetText());
}

void OutlinerTreeCtrl::rename_item(const wxDataViewItem& item, const wxString& text)
{
    const OutlinerTreeItemData* data = data_of(item);
    if (!data)
        return;
    const auto map = iface::query<iface::i_unknown_map_t>(data->m_node);
    if (!map || !map->get("name"))
        return;
    m_panel->controller()->execute_and_push(make_app_command<GraphEditor::rename_command_t>(
        m_panel->event_receiver(), map, text.utf8_string()));
}

void OutlinerTreeCtrl::on_tree_selection_changed(wxDataViewEvent& event)
{
    if (!m_selecting)
        select_in_application(event.GetItem());
}

void OutlinerTreeCtrl::select_in_application(const wxDataViewItem& item)
{
    const OutlinerTreeItemData* data = data_of(item);
    if (!data)
        return;
    app_manager_t* controller = m_panel->controller();
    const GraphEditor::item_set next{data->m_node};
    const GraphEditor::item_set& current = controller->selection();
    if (current.size() == next.size() && current.count(data->m_node))
        return;
    controller->execute_and_push(make_app_command<selection_change_command_t>(controller, current, next));
    GraphEditor::post_event<GraphEditor::focus_event_t>(controller, next);
}

} // namespace dorevezuvi
