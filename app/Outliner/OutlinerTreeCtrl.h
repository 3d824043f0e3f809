// The outliner's tree: the project's root graph as the top item "Project", containers as branches and
// other nodes as leaves, shown as far as the owning panel's filter lets them. It follows added, removed
// and renamed nodes and the application's selection, and renames nodes in place by undoable commands.
// Every item holds a counted reference to its node, and removing a node drops the entries of its whole
// branch, so no entry outlives its item or is fooled by a recycled address.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include <wx/dataview.h>

#include "app/GraphEditor/icon_list.h"
#include "app/GraphEditor/interfaces.h"

namespace dorevezuvi {

class OutlinerPanel;

class OutlinerTreeItemData : public wxClientData {
public:
    OutlinerTreeItemData(iface::iptr<GraphEditor::i_item_t> node, int iconIndex)
        : m_node(std::move(node)), m_iconIndex(iconIndex)
    {
    }
    iface::iptr<GraphEditor::i_item_t> m_node;
    int m_iconIndex;
};

class OutlinerTreeCtrl : public wxDataViewTreeCtrl {
public:
    OutlinerTreeCtrl(wxWindow* parent, OutlinerPanel* panel);
    ~OutlinerTreeCtrl() override;

    void rebuild();
    wxDataViewItem add_node_item(const wxDataViewItem& parent, const iface::iptr<GraphEditor::i_item_t>& node);
    void on_node_added(const iface::iptr<GraphEditor::i_item_t>& node);
    void on_node_removed(const iface::iptr<GraphEditor::i_item_t>& node);
    void on_node_renamed(const iface::iptr<GraphEditor::i_item_t>& node);
    void on_selection_changed(const GraphEditor::item_set& selection);
    void collapse_recursive(const wxDataViewItem& item);
    // What an in-place edit that ended with `text` does (the editing-done handler and tests).
    void rename_item(const wxDataViewItem& item, const wxString& text);
    // What a click on `item` does (the selection handler and tests).
    void select_in_application(const wxDataViewItem& item);

    // The item that shows a node (an invalid item when none does).
    wxDataViewItem item_of(const iface::iptr<GraphEditor::i_item_t>& node) const;
    std::size_t shown_count() const { return m_nodeItems.size(); }
    OutlinerTreeItemData* data_of(const wxDataViewItem& item) const;
    static std::string label_of(const iface::iptr<GraphEditor::i_item_t>& node);

private:
    void on_start_editing(wxDataViewEvent& event);
    void on_editing_done(wxDataViewEvent& event);
    void on_tree_selection_changed(wxDataViewEvent& event);
    void forget_branch(const wxDataViewItem& item);

    OutlinerPanel* m_panel;
    std::map<iface::iptr<GraphEditor::i_item_t>, wxDataViewItem, GraphEditor::by_pointer<GraphEditor::i_item_t>> m_nodeItems;
    bool m_selecting = false;
    GraphEditor::icon_list_t* m_icons = nullptr;
    std::set<void*> m_expandedItems;
};

} // namespace dorevezuvi
