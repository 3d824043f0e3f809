// The outliner tree.
#include "app/Outliner/OutlinerTreeCtrl.h"

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/Outliner/Outliner.h"
#include "app/application/app_manager.h"
#include "app/commands/commands.h"
#include "app/commands/graph_commands.h"
#include "object_model/basic_unknown_map.h"

#include <wx/arrstr.h>
#include <wx/dc.h>
#include <wx/imaglist.h>
#include <wx/scopeguard.h>

#include <gtk/gtk.h>

namespace dorevezuvi {

using GraphEditor::i_item_t;

// ---- the cell value and its variant payload

bool wxDataViewIconRefTextVariantData::Eq(wxVariantData& data) const
{
    wxASSERT(GetType() == data.GetType());
    if (const auto* other = dynamic_cast<const wxDataViewIconRefTextVariantData*>(&data))
        return m_value == other->m_value;
    // a plain icon-and-text payload of the same type name: it carries no index
    wxVariant variant(data.Clone());
    return m_value == wxDataViewIconRefText(icon_text_of(variant).GetText());
}

bool wxDataViewIconRefTextVariantData::GetAsAny(wxAny* any) const
{
    *any = m_value;
    return true;
}

wxVariantData* wxDataViewIconRefTextVariantData::VariantDataFactory(const wxAny& any)
{
    return new wxDataViewIconRefTextVariantData(any.As<wxDataViewIconRefText>());
}

REGISTER_WXANY_CONVERSION(wxDataViewIconRefText, wxDataViewIconRefTextVariantData)

wxVariant& operator<<(wxVariant& variant, const wxDataViewIconRefText& value)
{
    variant.SetData(new wxDataViewIconRefTextVariantData(value));
    return variant;
}

wxDataViewIconRefText& operator<<(wxDataViewIconRefText& value, const wxVariant& variant)
{
    if (const auto* data = dynamic_cast<const wxDataViewIconRefTextVariantData*>(variant.GetData()))
        value = data->GetValue();
    return value;
}

wxDataViewIconText icon_text_of(const wxVariant& variant)
{
    wxDataViewIconText pair;
    if (const auto* data = dynamic_cast<const wxDataViewIconRefTextVariantData*>(variant.GetData()))
        pair = data->GetValue();
    else if (!variant.IsNull() && variant.GetType() == "wxDataViewIconText")
        pair << variant;
    return pair;
}

// ---- the model

void OutlinerTreeStore::GetValue(wxVariant& variant, const wxDataViewItem& item, unsigned int) const
{
    wxDataViewTreeStoreNode* node = FindNode(item);
    const auto* data = node ? dynamic_cast<const OutlinerTreeItemData*>(node->GetData()) : nullptr;
    variant << wxDataViewIconRefText(node ? node->GetText() : wxString(), wxNullIcon, data ? data->m_iconIndex : -1);
}

int OutlinerTreeStore::Compare(const wxDataViewItem& item1, const wxDataViewItem& item2, unsigned int, bool) const
{
    wxDataViewTreeStoreNode* node1 = FindNode(item1);
    wxDataViewTreeStoreNode* node2 = FindNode(item2);
    if (!node1 || !node2 || node1->GetParent() != node2->GetParent())
        return 0;
    if (node1->IsContainer() != node2->IsContainer())
        return node1->IsContainer() ? -1 : 1;
    // By name as a reader orders them ("s2" before "s10"), then by place in the graph when the items were
    // made: one project lists its nodes in one order however often it is opened, which the store nodes'
    // addresses did not.
    const int by_name = wxCmpNatural(node1->GetText(), node2->GetText());
    if (by_name != 0)
        return by_name < 0 ? -1 : 1;
    const int by_text = node1->GetText().Cmp(node2->GetText());
    if (by_text != 0)
        return by_text < 0 ? -1 : 1;
    const auto place = [](const wxDataViewTreeStoreNode* node) {
        const auto* data = dynamic_cast<const OutlinerTreeItemData*>(node->GetData());
        return data ? data->m_place : GraphEditor::vector2f{{0.0f, 0.0f}};
    };
    const GraphEditor::vector2f place1 = place(node1), place2 = place(node2);
    for (const int axis : {0, 1})
        if (place1[axis] != place2[axis])
            return place1[axis] < place2[axis] ? -1 : 1;
    // one name in one place: a fixed order while both live
    return node1 < node2 ? -1 : node1 > node2 ? 1 : 0;
}

// ---- the renderer

wxIMPLEMENT_CLASS(OutlinerRenderer, wxDataViewCustomRenderer);

OutlinerRenderer::OutlinerRenderer(OutlinerTreeCtrl* tree, const wxString& varianttype, wxDataViewCellMode mode, int align)
    : wxDataViewCustomRenderer(varianttype, mode, align), m_tree(tree)
{
}

wxIcon OutlinerRenderer::picture() const
{
    const wxImageList* list = m_tree ? m_tree->GetImageList() : nullptr;
    if (!list || m_value.m_iconIndex < 0 || m_value.m_iconIndex >= list->GetImageCount())
        return wxIcon();
    return list->GetIcon(m_value.m_iconIndex);
}

bool OutlinerRenderer::SetValue(const wxVariant& value)
{
    const wxAny any = value.IsNull() ? wxAny() : value.GetAny();
    if (any.CheckType<wxDataViewIconRefText>())
        m_value = any.As<wxDataViewIconRefText>();
    return true;
}

bool OutlinerRenderer::GetValue(wxVariant& value) const
{
    value << m_value;
    return true;
}

bool OutlinerRenderer::StartEditing(const wxDataViewItem& item, wxRect labelRect)
{
    const OutlinerTreeItemData* data = m_tree ? m_tree->data_of(item) : nullptr;
    m_value = wxDataViewIconRefText(m_tree ? m_tree->GetItemText(item) : wxString(), wxNullIcon,
                                    data ? data->m_iconIndex : -1);
    return wxDataViewCustomRenderer::StartEditing(item, labelRect);
}

wxWindow* OutlinerRenderer::CreateEditorCtrl(wxWindow* parent, wxRect labelRect, const wxVariant& value)
{
    const wxIcon icon = picture();
    return create_label_editor(parent, labelRect, icon_text_of(value).GetText(), icon.IsOk() ? icon.GetWidth() : 0);
}

bool OutlinerRenderer::GetValueFromEditorCtrl(wxWindow* editor, wxVariant& value)
{
    auto* text = wxDynamicCast(editor, wxTextCtrl);
    if (!text)
        return false;
    wxDataViewIconText pair;
    const wxDataViewColumn* column = GetOwner();
    const wxDataViewModel* model = column && column->GetOwner() ? column->GetOwner()->GetModel() : nullptr;
    if (model && m_item.IsOk()) {
        wxVariant old;
        model->GetValue(old, m_item, column->GetModelColumn());
        pair = icon_text_of(old);
    }
    pair.SetText(text->GetValue());
    value << pair; // the plain kind: the tree's editing-done handler takes exactly this
    m_value = wxDataViewIconRefText(text->GetValue(), wxNullIcon, m_value.m_iconIndex);
    return true;
}

bool OutlinerRenderer::Render(wxRect cell, wxDC* dc, int state)
{
    int offset = 0;
    const wxIcon icon = picture();
    if (icon.IsOk()) {
        dc->DrawIcon(icon, cell.x, cell.y + (cell.height - icon.GetHeight()) / 2);
        offset = icon.GetWidth() + 4;
    }
    RenderText(m_value.GetText(), offset, cell, dc, state);
    return true;
}

wxSize OutlinerRenderer::GetSize() const
{
    if (m_value.GetText().empty())
        return wxSize(80, 20);
    wxSize size = GetTextExtent(m_value.GetText());
    const wxIcon icon = picture();
    if (icon.IsOk())
        size.x += icon.GetWidth() + 4;
    return size;
}

// ---- the tree

OutlinerTreeCtrl::OutlinerTreeCtrl(wxWindow* parent, OutlinerPanel* panel)
    : wxDataViewTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxDV_NO_HEADER), m_panel(panel)
{
    SetBackgroundColour(parent->GetBackgroundColour());
    SetForegroundColour(wxColour(200, 200, 200));
    auto* store = new OutlinerTreeStore(this);
    AssociateModel(store);
    store->DecRef();
    ClearColumns();
    m_renderer = new OutlinerRenderer(this);
    AppendColumn(new wxDataViewColumn(wxString(), m_renderer, 0, wxCOL_WIDTH_DEFAULT, wxALIGN_LEFT, 0));
    m_icons = panel->controller()->icon_list(16, 16);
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
    // idle events reach a window after its own idle work, which has scrolled to a pending item by then
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        m_visiblePending = wxDataViewItem();
        event.Skip();
    });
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
    const int icon = m_icons && m_icons->image_list ? m_panel->controller()->icon_index(m_icons.get(), node) : -1;
    // The data goes in with the item: the control places the item among its siblings when it is told of it,
    // by the place the data holds. The picture is drawn from the image list by the index in the data, never
    // stored in the item.
    const auto data = [&] { return new OutlinerTreeItemData(node, icon, GraphEditor::shape_position(node)); };
    wxDataViewItem item;
    if (const auto graph = iface::query<GraphEditor::i_graph_t>(node)) {
        item = m_building ? GetStore()->AppendContainer(parent, text, wxBitmapBundle(), wxBitmapBundle(), data())
                          : AppendContainer(parent, text, NO_IMAGE, NO_IMAGE, data());
        for (const auto& child : graph->nodes())
            add_node_item(item, iface::query<i_item_t>(child));
        if (GetChildCount(item) == 0 && !m_panel->passes_filter(label, node)) {
            if (m_building)
                GetStore()->DeleteItem(item);
            else
                DeleteItem(item);
            return {};
        }
    } else {
        if (!m_panel->passes_filter(label, node))
            return {};
        item = m_building ? GetStore()->AppendItem(parent, text, wxBitmapBundle(), data())
                          : AppendItem(parent, text, NO_IMAGE, data());
    }
    m_nodeItems[node] = item;
    return item;
}

void OutlinerTreeCtrl::settle_pending_scroll()
{
    // The control scrolls to the item of EnsureVisible only at its next idle time and keeps the item until
    // then; an item deleted before that would be reached after its deletion. The idle work is done now.
    if (!m_visiblePending.IsOk())
        return;
    m_visiblePending = wxDataViewItem();
    wxDataViewTreeCtrl::OnInternalIdle();
}

void OutlinerTreeCtrl::rebuild()
{
    settle_pending_scroll();
    Freeze();
    m_expandedItems.clear();
    m_nodeItems.clear();
    const auto root = iface::query<i_item_t>(m_panel->controller()->root_graph());
    // The whole tree goes into the store unannounced and the control learns of it once: announcing every
    // item would make the control sort the item's branch again for each of them.
    GetStore()->DeleteAllItems();
    m_building = true;
    wxDataViewItem top;
    try {
        top = add_node_item(wxDataViewItem(), root);
    } catch (...) {
        m_building = false;
        GetStore()->Cleared();
        Thaw();
        throw;
    }
    m_building = false;
    GetStore()->Cleared();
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
    settle_pending_scroll();
    // a row the control selects in place of the deleted one is none of the user's choosing
    const bool selecting = m_selecting;
    m_selecting = true;
    wxON_BLOCK_EXIT_SET(m_selecting, selecting);
    DeleteItem(item);
}

void OutlinerTreeCtrl::on_node_renamed(const iface::iptr<i_item_t>& node)
{
    const auto found = m_nodeItems.find(node);
    const auto map = iface::query<iface::i_unknown_map_t>(node);
    if (found == m_nodeItems.end() || !map || !map->get("name"))
        return;
    SetItemText(found->second, wxString::FromUTF8(iface::get_string_value(map, "name")));
    // The control places an item by name only when it is added: a new name changes nothing else there.
    // Sorted again, the siblings stand where a tree built afresh puts them; the control moves the rows
    // with their selection and expanded branches. The row is brought into view where it lands.
    GetModel()->Resort();
    EnsureVisible(found->second);
    m_visiblePending = found->second;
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
    if (selection.empty()) {
        // nothing selected: no row may say otherwise (and a click on a row still marked would select nothing)
        m_selecting = true;
        UnselectAll();
        m_selecting = false;
        return;
    }
    const auto found = m_nodeItems.find(*selection.begin());
    if (found == m_nodeItems.end())
        return;
    m_selecting = true;
    if (m_clicked == *selection.begin()) {
        // The row clicked is in view and stays where it is, under the pointer: collapsing the branches and
        // opening its own again would scroll it away, and a second click would reach another row.
        Select(found->second);
    } else {
        collapse_recursive(wxDataViewItem());
        Select(found->second);
        make_selected_row_current();
        EnsureVisible(found->second);
        m_visiblePending = found->second;
    }
    m_selecting = false;
}

void OutlinerTreeCtrl::make_selected_row_current()
{
    // The arrow keys go on from the native view's cursor row, which selecting a row leaves where it was,
    // or moves to the branch that a collapse closed over it. The toolkit's SetCurrentItem only selects in
    // a control of single selection, so the cursor is set on the native view.
    GtkWidget* widget = GtkGetTreeView();
    if (!widget || !GTK_IS_TREE_VIEW(widget))
        return;
    GtkTreeView* view = GTK_TREE_VIEW(widget);
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view), &model, &iter))
        return;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    if (!path)
        return;
    gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
    gtk_tree_path_free(path);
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
    // the renderer hands back a plain icon-and-text value; anything else is not an edit of ours
    const wxAny value = event.GetValue().IsNull() ? wxAny() : event.GetValue().GetAny();
    if (value.CheckType<wxDataViewIconText>())
        rename_item(event.GetItem(), value.As<wxDataViewIconText>().GetText());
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
    {
        m_clicked = data->m_node;
        wxON_BLOCK_EXIT_SET(m_clicked, nullptr);
        controller->execute_and_push(make_app_command<selection_change_command_t>(controller, current, next));
    }
    GraphEditor::post_event<GraphEditor::focus_event_t>(controller, next);
}

} // namespace dorevezuvi
