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
#include <wx/variant.h>

#include "app/GraphEditor/icon_list.h"
#include "app/GraphEditor/interfaces.h"
#include "app/LibraryPanel/DataViewTreeStore.h"

namespace dorevezuvi {

class OutlinerPanel;
class OutlinerTreeCtrl;

// A cell's value: the item's text and the index of the node's type picture in the tree's image list (-1:
// none). It passes under the type name "wxDataViewIconText", the name the column and the model use; the
// icon of the base stays empty.
class wxDataViewIconRefText : public wxDataViewIconText {
public:
    explicit wxDataViewIconRefText(const wxString& text = wxString(), const wxIcon& icon = wxNullIcon, int iconIndex = -1)
        : wxDataViewIconText(text, icon), m_iconIndex(iconIndex)
    {
    }
    // Text and index decide; the icons are not compared.
    bool operator==(const wxDataViewIconRefText& other) const
    {
        return GetText() == other.GetText() && m_iconIndex == other.m_iconIndex;
    }
    bool operator!=(const wxDataViewIconRefText& other) const { return !(*this == other); }

    int m_iconIndex;
};

class wxDataViewIconRefTextVariantData : public wxVariantData {
public:
    explicit wxDataViewIconRefTextVariantData(const wxDataViewIconRefText& value) : m_value(value) {}
    bool Eq(wxVariantData& data) const override;
    wxString GetType() const override { return m_value.GetClassInfo()->GetClassName(); }
    wxClassInfo* GetValueClassInfo() override { return m_value.GetClassInfo(); }
    wxVariantData* Clone() const override { return new wxDataViewIconRefTextVariantData(m_value); }
    bool GetAsAny(wxAny* any) const override;
    static wxVariantData* VariantDataFactory(const wxAny& any);

    const wxDataViewIconRefText& GetValue() const { return m_value; }

private:
    wxDataViewIconRefText m_value;
};

wxVariant& operator<<(wxVariant& variant, const wxDataViewIconRefText& value);
wxDataViewIconRefText& operator<<(wxDataViewIconRefText& value, const wxVariant& variant);
// The icon-and-text part of a cell's value, whichever of the two kinds the variant holds (empty for others).
wxDataViewIconText icon_text_of(const wxVariant& variant);

// The outliner's model: the toolkit's tree store that hands out icon-reference values and orders siblings,
// containers first, then by name (numbers within names by their value), then by place in the graph.
class OutlinerTreeStore : public DataViewTreeStore {
public:
    explicit OutlinerTreeStore(wxDataViewTreeCtrl* tree) : DataViewTreeStore(tree) {}
    void GetValue(wxVariant& variant, const wxDataViewItem& item, unsigned int column) const override;
    int Compare(const wxDataViewItem& item1, const wxDataViewItem& item2, unsigned int column,
                bool ascending) const override;
};

// Draws picture (from the tree's image list, by index), four pixels of space and text, and edits the text.
class OutlinerRenderer : public wxDataViewCustomRenderer {
public:
    OutlinerRenderer(OutlinerTreeCtrl* tree, const wxString& varianttype = "wxDataViewIconText",
                     wxDataViewCellMode mode = wxDATAVIEW_CELL_EDITABLE, int align = wxDVR_DEFAULT_ALIGNMENT);

    bool SetValue(const wxVariant& value) override;
    bool GetValue(wxVariant& value) const override;
    bool HasEditorCtrl() const override { return true; }
    bool StartEditing(const wxDataViewItem& item, wxRect labelRect) override;
    wxWindow* CreateEditorCtrl(wxWindow* parent, wxRect labelRect, const wxVariant& value) override;
    bool GetValueFromEditorCtrl(wxWindow* editor, wxVariant& value) override;
    bool Render(wxRect cell, wxDC* dc, int state) override;
    wxSize GetSize() const override;
    bool IsCustomRenderer() const override { return true; }

    const wxDataViewIconRefText& value() const { return m_value; }
    // The picture the value points at in the tree's image list (an invalid icon when none).
    wxIcon picture() const;

private:
    OutlinerTreeCtrl* m_tree;
    wxDataViewIconRefText m_value;

    wxDECLARE_CLASS(OutlinerRenderer);
};

class OutlinerTreeItemData : public wxClientData {
public:
    OutlinerTreeItemData(iface::iptr<GraphEditor::i_item_t> node, int iconIndex, const GraphEditor::vector2f& place)
        : m_node(std::move(node)), m_iconIndex(iconIndex), m_place(place)
    {
    }
    iface::iptr<GraphEditor::i_item_t> m_node;
    int m_iconIndex;
    // Where the node stood in its graph when the item was made: it orders siblings of one name. A node
    // moved later keeps its row, since the control is told of no move and must never find the order it
    // was given changed under it.
    GraphEditor::vector2f m_place;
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
    OutlinerRenderer* renderer() const { return m_renderer; }

private:
    void on_start_editing(wxDataViewEvent& event);
    void on_editing_done(wxDataViewEvent& event);
    void on_tree_selection_changed(wxDataViewEvent& event);
    void forget_branch(const wxDataViewItem& item);
    void settle_pending_scroll();
    void make_selected_row_current();

    OutlinerPanel* m_panel;
    OutlinerRenderer* m_renderer = nullptr; // owned by the column
    std::map<iface::iptr<GraphEditor::i_item_t>, wxDataViewItem, GraphEditor::by_pointer<GraphEditor::i_item_t>> m_nodeItems;
    bool m_selecting = false;
    iface::iptr<GraphEditor::i_item_t> m_clicked; // the node of the row a click is selecting, while it does
    wxDataViewItem m_visiblePending; // handed to EnsureVisible, not yet scrolled to by the control
    bool m_building = false; // while rebuild fills the store without telling the control item by item
    std::shared_ptr<GraphEditor::icon_list_t> m_icons;
    std::set<void*> m_expandedItems;
};

} // namespace dorevezuvi
