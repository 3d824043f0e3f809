// The shared tree store, the library tree's renderer and the trees' row-wise scrolling.
#include "app/LibraryPanel/DataViewTreeStore.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/dc.h>
#include <wx/textctrl.h>

#include "widgets/ostra_scroll_bar.h"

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

// ---- row-wise scrolling

std::vector<wxDataViewItem> shown_rows(const wxDataViewModel& model,
                                       const std::function<bool(const wxDataViewItem&)>& is_expanded,
                                       std::vector<std::vector<int>>* paths)
{
    std::vector<wxDataViewItem> rows;
    struct pending_t {
        wxDataViewItem item;
        std::vector<int> path; // the child numbers from the top, as the control counts them
    };
    std::vector<pending_t> pending{{wxDataViewItem(), {}}}; // the invisible root first
    const bool sorted = model.HasDefaultCompare();
    while (!pending.empty()) {
        pending_t parent = std::move(pending.back());
        pending.pop_back();
        if (parent.item.IsOk()) {
            rows.push_back(parent.item);
            if (paths)
                paths->push_back(parent.path);
            if (!(model.IsContainer(parent.item) && is_expanded(parent.item)))
                continue;
        }
        wxDataViewItemArray children;
        model.GetChildren(parent.item, children);
        std::vector<wxDataViewItem> ordered(children.begin(), children.end());
        if (sorted)
            std::stable_sort(ordered.begin(), ordered.end(), [&model](const wxDataViewItem& a, const wxDataViewItem& b) {
                return model.Compare(a, b, static_cast<unsigned>(-1), true) < 0;
            });
        for (std::size_t i = ordered.size(); i-- > 0;) { // the first child comes off first
            pending_t child{ordered[i], parent.path};
            child.path.push_back(int(i));
            pending.push_back(std::move(child));
        }
    }
    return rows;
}

// Any change of the model may remove a row the list still holds: the list is made again when next needed.
class DataViewRowScroller::notifier_t final : public wxDataViewModelNotifier {
public:
    explicit notifier_t(DataViewRowScroller& owner) : m_owner(owner) {}
    bool ItemAdded(const wxDataViewItem&, const wxDataViewItem&) override { return changed(); }
    bool ItemDeleted(const wxDataViewItem&, const wxDataViewItem&) override { return changed(); }
    bool ItemChanged(const wxDataViewItem&) override { return changed(); }
    bool ValueChanged(const wxDataViewItem&, unsigned int) override { return changed(); }
    bool Cleared() override { return changed(); }
    void Resort() override { changed(); }

private:
    bool changed()
    {
        m_owner.rows_changed();
        return true;
    }
    DataViewRowScroller& m_owner;
};

namespace {

void on_adjustment(GtkAdjustment*, gpointer scroller) { static_cast<DataViewRowScroller*>(scroller)->synchronise(); }

} // namespace

DataViewRowScroller::DataViewRowScroller(wxDataViewCtrl* view, OstrandWidgets::OstraScrollBar* bar)
    : m_view(view), m_bar(bar)
{
    if (wxDataViewModel* model = m_view->GetModel()) {
        m_notifier = new notifier_t(*this);
        model->AddNotifier(m_notifier);
    }
    // The native bars stay hidden without fixing the control's size to its rows; its adjustment still moves
    // with the wheel and the keys and says when the rows' extent changes.
    auto* widget = static_cast<GtkWidget*>(m_view->GetHandle());
    if (widget && GTK_IS_SCROLLED_WINDOW(widget)) {
        auto* window = GTK_SCROLLED_WINDOW(widget);
        gtk_scrolled_window_set_policy(window, GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
        GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(window);
        g_object_ref(adjustment);
        m_adjustment = adjustment;
        g_signal_connect(adjustment, "value-changed", G_CALLBACK(on_adjustment), this);
        g_signal_connect(adjustment, "changed", G_CALLBACK(on_adjustment), this);
    }
    m_view->Bind(wxEVT_DATAVIEW_ITEM_EXPANDED, [this](wxDataViewEvent& event) {
        rows_changed();
        event.Skip();
    });
    m_view->Bind(wxEVT_DATAVIEW_ITEM_COLLAPSED, [this](wxDataViewEvent& event) {
        rows_changed();
        event.Skip();
    });
    m_bar->scroll_callback = [this](int offset) { scroll_to_offset(offset); };
}

DataViewRowScroller::~DataViewRowScroller()
{
    m_bar->scroll_callback = nullptr;
    if (m_adjustment) {
        g_signal_handlers_disconnect_by_data(m_adjustment, this);
        g_object_unref(m_adjustment);
    }
    if (m_notifier && m_view->GetModel())
        m_view->GetModel()->RemoveNotifier(m_notifier); // deletes it
}

const std::vector<wxDataViewItem>& DataViewRowScroller::rows()
{
    if (!m_rowsStale)
        return m_rows;
    m_rows.clear();
    m_rowOf.clear();
    m_paths.clear();
    if (const wxDataViewModel* model = m_view->GetModel())
        m_rows = shown_rows(*model, [this](const wxDataViewItem& item) { return m_view->IsExpanded(item); }, &m_paths);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rowOf.emplace(m_rows[i].GetID(), int(i));
    m_rowsStale = false;
    return m_rows;
}

bool DataViewRowScroller::measured() const
{
    // the control measures and places its rows only once its tree is on the screen
    GtkWidget* tree = m_view->GtkGetTreeView();
    return tree && gtk_widget_get_realized(tree);
}

int DataViewRowScroller::top_row()
{
    rows();
    if (!measured())
        return 0; // nothing measured yet: the control shows its first row
    const auto found = m_rowOf.find(m_view->GetTopItem().GetID());
    if (found == m_rowOf.end())
        return 0;
    // the control names the row above when a row's top edge stands exactly at the view's top edge
    const int row = found->second;
    const wxRect rect = m_view->GetItemRect(m_rows[std::size_t(row)]);
    return (rect.IsEmpty() || rect.GetBottom() <= 0) && row + 1 < int(m_rows.size()) ? row + 1 : row;
}

int DataViewRowScroller::row_height()
{
    // rows stand at one pitch, their separation included; the control measures them once on the screen
    const int count = int(rows().size());
    if (m_adjustment && count > 0) {
        const double upper = gtk_adjustment_get_upper(static_cast<GtkAdjustment*>(m_adjustment));
        if (upper >= count)
            return std::max(1, int(upper / count));
    }
    const wxDataViewItem top = measured() ? m_view->GetTopItem() : wxDataViewItem();
    const int height = top.IsOk() ? m_view->GetItemRect(top).height : 0;
    return height > 0 ? height : m_view->GetCharHeight() + 4;
}

void DataViewRowScroller::synchronise()
{
    if (m_adjustment) {
        // the control's own extent and offset, so the thumb also follows its sliding between rows
        auto* adjustment = static_cast<GtkAdjustment*>(m_adjustment);
        const double range = std::max(0.0, gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment));
        m_bar->set_scroll(int(std::clamp(gtk_adjustment_get_value(adjustment), 0.0, range)), int(range));
        return;
    }
    const int height = row_height();
    const int range = std::max(0, int(rows().size()) - std::max(1, m_view->GetCountPerPage())) * height;
    m_bar->set_scroll(std::min(top_row() * height, range), range);
}

void DataViewRowScroller::scroll_to_offset(int offset)
{
    const int count = int(rows().size());
    if (count == 0)
        return;
    const int height = row_height();
    const int wanted = std::clamp((offset + height / 2) / height, 0, count - 1);
    if (wanted == top_row())
        return;
    if (GTK_IS_TREE_VIEW(m_view->GtkGetTreeView())) {
        // the row's top edge at the view's top edge, as far as the rows below reach
        GtkTreePath* path = gtk_tree_path_new_from_indicesv(m_paths[std::size_t(wanted)].data(),
                                                            m_paths[std::size_t(wanted)].size());
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(m_view->GtkGetTreeView()), path, nullptr, TRUE, 0.0f, 0.0f);
        gtk_tree_path_free(path);
        return;
    }
    // elsewhere the control scrolls as little as it can: a row above to the top, one below to the bottom
    const int per_page = std::max(1, m_view->GetCountPerPage());
    const int shown = wanted < top_row() ? wanted : std::min(count - 1, wanted + per_page - 1);
    m_view->EnsureVisible(m_rows[std::size_t(shown)]);
    // it finishes the scroll at its next idle time holding the item; done now, no deleted item is reached
    m_view->OnInternalIdle();
}

} // namespace dorevezuvi
