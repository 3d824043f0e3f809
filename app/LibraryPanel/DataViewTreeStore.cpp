// The shared tree store and the library tree's renderer.
#include "app/LibraryPanel/DataViewTreeStore.h"

#include <wx/dc.h>
#include <wx/textctrl.h>

namespace dorevezuvi {

bool DataViewTreeStore::GetAttr(const wxDataViewItem& item, unsigned int, wxDataViewItemAttr& attr) const
{
    const bool selected = m_tree && item.IsOk() && m_tree->IsSelected(item);
    attr.SetColour(selected ? wxColour(33, 33, 33) : wxColour(200, 200, 200));
    return true;
}

wxIMPLEMENT_DYNAMIC_CLASS(DataViewRenderer, wxDataViewCustomRenderer);

DataViewRenderer::DataViewRenderer(const wxString& varianttype, wxDataViewCellMode mode, int align)
    : wxDataViewCustomRenderer(varianttype, mode, align)
{
}

bool DataViewRenderer::SetValue(const wxVariant& value)
{
    if (value.GetType() == "wxDataViewIconText")
        m_value << value;
    return true;
}

bool DataViewRenderer::GetValue(wxVariant& value) const
{
    value << m_value;
    return true;
}

wxWindow* create_label_editor(wxWindow* parent, wxRect labelRect, const wxString& text, int icon_width)
{
    if (icon_width > 0) {
        labelRect.x += icon_width + 4;
        labelRect.width -= icon_width + 4;
    }
    auto* editor = new wxTextCtrl(parent, wxID_ANY, text, labelRect.GetPosition(), labelRect.GetSize(), wxTE_PROCESS_ENTER);
    editor->SetInsertionPointEnd();
    editor->SelectAll();
    return editor;
}

wxWindow* DataViewRenderer::CreateEditorCtrl(wxWindow* parent, wxRect labelRect, const wxVariant& value)
{
    wxDataViewIconText pair;
    if (value.GetType() == "wxDataViewIconText")
        pair << value;
    return create_label_editor(parent, labelRect, pair.GetText(), pair.GetIcon().IsOk() ? pair.GetIcon().GetWidth() : 0);
}

bool DataViewRenderer::GetValueFromEditorCtrl(wxWindow* editor, wxVariant& value)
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
        if (old.GetType() == "wxDataViewIconText")
            pair << old;
    }
    pair.SetText(text->GetValue());
    value << pair;
    return true;
}

bool DataViewRenderer::Render(wxRect cell, wxDC* dc, int state)
{
    int offset = 0;
    const wxIcon& icon = m_value.GetIcon();
    if (icon.IsOk()) {
        dc->DrawIcon(icon, cell.x, cell.y + (cell.height - icon.GetHeight()) / 2);
        offset = icon.GetWidth() + 4;
    }
    RenderText(m_value.GetText(), offset, cell, dc, state);
    return true;
}

wxSize DataViewRenderer::GetSize() const
{
    if (m_value.GetText().empty())
        return wxSize(80, 20);
    wxSize size = GetTextExtent(m_value.GetText());
    if (m_value.GetIcon().IsOk())
        size.x += m_value.GetIcon().GetWidth() + 4;
    return size;
}

} // namespace dorevezuvi
