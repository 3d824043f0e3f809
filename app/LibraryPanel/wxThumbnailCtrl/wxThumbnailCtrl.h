// The owner-drawn thumbnail grid of the library item list and the node browser: equally sized cells in
// rows, each with an item's picture and up to two lines of text, a vertical scroll, selection, focus,
// tags and eight events. The layout and selection rules live in thumbnail_grid_t; this is the window.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/scrolwin.h>

#include "app/LibraryPanel/wxThumbnailCtrl/thumbnail_grid.h"
#include "app/main_window/plain_keys.h"

namespace dorevezuvi {

class wxThumbnailCtrl;

class wxThumbnailItem : public wxObject {
public:
    wxThumbnailItem(const wxString& filename = wxEmptyString, const wxString& info = wxEmptyString,
                    const wxString& label = wxEmptyString)
        : m_filename(filename), m_info(info), m_label(label)
    {
    }
    ~wxThumbnailItem() override = default;

    // Draws the picture into the image rectangle; the base draws nothing.
    virtual bool Draw(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& rect, int style);
    // Draws the cell but the picture: fill, label, info line, tag mark and focus rectangle.
    virtual bool DrawBackground(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& rect, const wxRect& imageRect,
                                int style, int index);
    // Obtains the picture; the base has none.
    virtual bool Load(wxThumbnailCtrl* ctrl, bool forceLoad);

    wxString m_filename;
    wxString m_info;
    wxString m_label;
    int m_state = 0;

    wxDECLARE_CLASS(wxThumbnailItem);
};

using wxThumbnailItemPtr = std::shared_ptr<wxThumbnailItem>;

// An item with one bitmap; nothing in the program makes one.
class wxImageThumbnailItem : public wxThumbnailItem {
public:
    using wxThumbnailItem::wxThumbnailItem;
    wxBitmap m_bitmap;
    wxDECLARE_CLASS(wxImageThumbnailItem);
};

class wxThumbnailEvent : public wxNotifyEvent {
public:
    wxThumbnailEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}
    wxEvent* Clone() const override { return new wxThumbnailEvent(*this); }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    int GetFlags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }

private:
    int m_index = -1;
    int m_flags = 0;
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(wxThumbnailEvent);
};

wxDECLARE_EVENT(wxEVT_THUMB_ITEM_SELECTED, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMB_ITEM_DESELECTED, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMB_LEFT_DOWN, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMB_LEFT_UP, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMB_RIGHT_DOWN, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMB_MIDDLE_DOWN, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMB_LEFT_DCLICK, wxThumbnailEvent);
wxDECLARE_EVENT(wxEVT_THUMB_RETURN, wxThumbnailEvent);

class wxThumbnailCtrl : public wxScrolledWindow,
                        public dorevezuvi::arrow_keys_list_t,
                        private thumbnail_grid_t::host_t,
                        private thumbnail_grid_t::scroller_t {
public:
    wxThumbnailCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTHC_SHOW_LABEL);
    ~wxThumbnailCtrl() override;

    // --- settings
    void SetThumbnailImageSize(const wxSize& size);
    wxSize GetThumbnailImageSize() const { return {grid_.image_width(), grid_.image_height()}; }
    void SetSpacing(int spacing) { grid_.set_spacing(spacing); }
    int GetSpacing() const { return grid_.spacing(); }
    void SetFocussedSelectionColour(const wxColour& c) { m_focussedSelectionColour = c; }
    void SetSelectionColour(const wxColour& c) { m_selectionColour = c; }
    void SetUnselectedThumbnailBackgroundColour(const wxColour& c) { m_unselectedBackgroundColour = c; }
    void SetFocusRectColour(const wxColour& c) { m_focusRectColour = c; }
    void SetTextColour(const wxColour& c) { m_textColour = c; }
    void SetSelectedTextColour(const wxColour& c) { m_selectedTextColour = c; }
    void SetExtraColour(const wxColour& c) { m_extraColour = c; }
    const wxColour& GetFocussedSelectionColour() const { return m_focussedSelectionColour; }
    const wxColour& GetSelectionColour() const { return m_selectionColour; }
    const wxColour& GetUnselectedThumbnailBackgroundColour() const { return m_unselectedBackgroundColour; }
    const wxColour& GetFocusRectColour() const { return m_focusRectColour; }
    const wxColour& GetTextColour() const { return m_textColour; }
    const wxColour& GetSelectedTextColour() const { return m_selectedTextColour; }
    const wxBitmap& GetTagBitmap() const { return m_tagBitmap; }
    int GetMargin() const { return grid_.margin(); }
    int GetCellHeight() const { return grid_.cell_height(); }
    int GetCellWidth() const { return grid_.cell_width(); }
    bool HasStyle(long style) const { return (GetWindowStyleFlag() & style) != 0; }

    // --- items
    virtual int GetCount() const { return static_cast<int>(m_items.size()); }
    wxThumbnailItemPtr GetItem(int n) const;
    int FindItem(const wxThumbnailItemPtr& item) const;
    virtual int Append(const wxThumbnailItemPtr& item);
    // Puts an item into items in Sort's order where Append and Sort would (after those of its key), and
    // returns its index; one held already stays where it is.
    int InsertSorted(const wxThumbnailItemPtr& item);
    virtual void Delete(int n);
    virtual void Clear();
    void Freeze();
    void Thaw();
    bool IsFrozen() const { return grid_.frozen(); }

    // --- geometry
    bool GetItemRect(int n, wxRect& rect, bool transform = true) const;
    bool GetItemRectImage(int n, wxRect& rect, bool transform = true) const;
    bool HitTest(const wxPoint& pt, int& n) const;
    void EnsureVisible(int n);
    void ScrollIntoView(int n, int keyCode);
    // The items [first, last) whose rows the window shows, wholly or in part, where it is scrolled now.
    void GetVisibleItems(int& first, int& last) const;

    // --- selection
    void Select(int n, bool select = true);
    void SelectAll();
    void DeselectAll();
    void Tag(int n);
    void SetFocusItem(int n) { grid_.set_focus_item(n); }
    int GetFocusItem() const { return grid_.focus_item(); }
    const wxArrayInt& GetSelections() const;
    bool IsSelected(int n) const { return grid_.is_selected(n); }
    void DoSelection(int n, int flags) { grid_.do_selection(n, flags); }
    virtual bool Navigate(int keyCode, int flags);
    void Sort();

    virtual bool DrawItem(int n, wxDC& dc, const wxRect& imageRect, int style);
    virtual bool DrawItemBackground(int n, wxDC& dc, const wxRect& rect, const wxRect& imageRect, int style);

    wxSize DoGetBestSize() const override;
    const thumbnail_grid_t& grid() const { return grid_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMiddleDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnFocusChange(wxFocusEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnUpdateSelectAll(wxUpdateUIEvent& event);

    // thumbnail_grid_t::host_t and scroller_t
    void refresh_cell(int n) override;
    void refresh_all() override { Refresh(false); }
    void setup_scrollbars() override;
    void send(thumbnail_event_kind kind, int index, int flags) override;
    void scroll_into_view(int n, int key) override { ScrollIntoView(n, key); }

    void CalculateOverallThumbnailSize();
    void GrowBuffer(const wxSize& size);
    int ViewTop() const;
    void MakeTransform(wxRect& rect) const;

    thumbnail_grid_t grid_;
    std::vector<wxThumbnailItemPtr> m_items;
    std::unordered_set<const wxThumbnailItem*> m_held;
    mutable wxArrayInt m_selectionArray;
    wxBitmap m_buffer, m_tagBitmap;
    wxColour m_focussedSelectionColour{140, 140, 140}, m_selectionColour{175, 175, 175}, m_unselectedBackgroundColour,
        m_focusRectColour{100, 80, 80}, m_textColour{0, 0, 200}, m_selectedTextColour{0, 0, 200}, m_extraColour{0, 0, 255};

    wxDECLARE_CLASS(wxThumbnailCtrl);
};

// "Cannot perform the operation, you might not have the right permissions".
void ShowPermissionError();

} // namespace dorevezuvi
