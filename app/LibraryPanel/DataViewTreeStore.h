// What the library folder tree and the outliner share of the native data view: a tree store that colours an
// item's text by whether its control shows it selected, a cell renderer of a picture and a text that can
// be edited in place, and the row-wise link between the control and the owner-drawn scroll bar.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include <wx/dataview.h>

namespace OstrandWidgets {
class OstraScrollBar;
}

namespace dorevezuvi {

// The tree store of a `wxDataViewTreeCtrl`: selected items read dark on the light selection, all others
// light on the dark panel.
class DataViewTreeStore : public wxDataViewTreeStore {
public:
    explicit DataViewTreeStore(wxDataViewTreeCtrl* tree) : m_tree(tree) {}
    bool GetAttr(const wxDataViewItem& item, unsigned int column, wxDataViewItemAttr& attr) const override;

protected:
    wxDataViewTreeCtrl* m_tree; // the control that owns this store
};

// Draws an icon-and-text value: the icon at the cell's left edge, vertically centred, and the text four pixels
// after it; the in-place editor covers the text only.
class DataViewRenderer : public wxDataViewCustomRenderer {
public:
    DataViewRenderer(const wxString& varianttype = "wxDataViewIconText",
                     wxDataViewCellMode mode = wxDATAVIEW_CELL_EDITABLE, int align = wxDVR_DEFAULT_ALIGNMENT);

    bool SetValue(const wxVariant& value) override;
    bool GetValue(wxVariant& value) const override;
    bool HasEditorCtrl() const override { return true; }
    wxWindow* CreateEditorCtrl(wxWindow* parent, wxRect labelRect, const wxVariant& value) override;
    bool GetValueFromEditorCtrl(wxWindow* editor, wxVariant& value) override;
    bool Render(wxRect cell, wxDC* dc, int state) override;
    wxSize GetSize() const override;
    bool IsCustomRenderer() const override { return true; }

    const wxDataViewIconText& value() const { return m_value; }

private:
    wxDataViewIconText m_value;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(DataViewRenderer);
};

// The single-line editor of both trees' renderers: placed on `labelRect` narrowed by a picture of
// `icon_width` pixels (none when 0), with the caret at the end and all text selected.
wxWindow* create_label_editor(wxWindow* parent, wxRect labelRect, const wxString& text, int icon_width);

// The rows a tree control shows, top to bottom: the children of every expanded item below it, in the order
// the control sorts them (the model's comparison when it has one); with `paths`, each row's child numbers
// from the top as well.
std::vector<wxDataViewItem> shown_rows(const wxDataViewModel& model,
                                       const std::function<bool(const wxDataViewItem&)>& is_expanded,
                                       std::vector<std::vector<int>>* paths = nullptr);

// Lets an owner-drawn scroll bar scroll a native data view by rows, the control's own bars hidden: the bar
// shows the top row (`GetTopItem`) among the shown rows, a page being `GetCountPerPage` rows, and a thumb
// move brings the row under its offset to the top (`EnsureVisible`). The control still scrolls itself by
// wheel and keys; the bar follows. Made after the control's model is set; must not outlive the control.
class DataViewRowScroller {
public:
    DataViewRowScroller(wxDataViewCtrl* view, OstrandWidgets::OstraScrollBar* bar);
    ~DataViewRowScroller();
    DataViewRowScroller(const DataViewRowScroller&) = delete;
    DataViewRowScroller& operator=(const DataViewRowScroller&) = delete;

    // Lays the bar out from the control's top row.
    void synchronise();
    // Brings the row under the bar's content offset (pixels) to the top.
    void scroll_to_offset(int offset);
    const std::vector<wxDataViewItem>& rows();
    int top_row();
    // The distance between two rows' top edges, pixels.
    int row_height();

private:
    class notifier_t;
    bool measured() const;
    void rows_changed() { m_rowsStale = true; }

    wxDataViewCtrl* m_view;
    OstrandWidgets::OstraScrollBar* m_bar;
    notifier_t* m_notifier = nullptr; // owned by the model
    void* m_adjustment = nullptr;     // the control's vertical adjustment, one reference held
    std::vector<wxDataViewItem> m_rows;
    std::vector<std::vector<int>> m_paths;
    std::unordered_map<void*, int> m_rowOf;
    bool m_rowsStale = true;
};

} // namespace dorevezuvi
