// What the library folder tree and the outliner share of the native data view: a tree store that colours an
// item's text by whether its control shows it selected, and a cell renderer of a picture and a text that can
// be edited in place.
#pragma once

#include <wx/dataview.h>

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

} // namespace dorevezuvi
