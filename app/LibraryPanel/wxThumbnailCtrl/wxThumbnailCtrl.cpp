/*
 * Shows a scrolling grid of thumbnails and reports clicks, keys and selection changes as window
 * events. The control holds the items and the window, while grid_ answers for layout, selection,
 * tags and focus by item index; mouse and key handlers turn input into an index and flags for it.
 * The two sides share those indexes, so a change to m_items goes with the matching call on grid_,
 * and m_held follows as the set of item addresses. Painting asks grid_ for the visible range and
 * lets each item draw its background, then its picture.
 */
#include "app/LibraryPanel/wxThumbnailCtrl/wxThumbnailCtrl.h"

#include "app/application/message_box.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/settings.h>

namespace dorevezuvi {

wxIMPLEMENT_CLASS(wxThumbnailItem, wxObject);
wxIMPLEMENT_CLASS(wxImageThumbnailItem, wxThumbnailItem);
// Unlike the other three, the event class can also be created by name at run time, which needs its
// default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(wxThumbnailEvent, wxNotifyEvent);
wxIMPLEMENT_CLASS(wxThumbnailCtrl, wxScrolledWindow);

wxDEFINE_EVENT(wxEVT_THUMB_ITEM_SELECTED, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMB_ITEM_DESELECTED, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMB_LEFT_DOWN, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMB_LEFT_UP, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMB_RIGHT_DOWN, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMB_MIDDLE_DOWN, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMB_LEFT_DCLICK, wxThumbnailEvent);
wxDEFINE_EVENT(wxEVT_THUMB_RETURN, wxThumbnailEvent);

namespace {

// The tag mark: a blue check mark on a transparent ground.
const char* const tag_xpm[] = {"11 9 2 1", "  c None", ". c #0000FF", "           ", "        .. ",
                               "       ... ", "      ...  ", " ..  ...   ", " ......    ",
                               "  ....     ", "   ..      ", "           "};

// Mouse and key events both derive from wxKeyboardState, so the same translation serves clicks and
// navigation keys.
int selection_flags(const wxKeyboardState& keys)
{
    return (keys.ShiftDown() ? wxTHC_SEL_SHIFT : 0) | (keys.ControlDown() ? wxTHC_SEL_CTRL : 0) |
           (keys.AltDown() ? wxTHC_SEL_ALT : 0);
}

wxRect to_wx(const grid_rect& r) { return {r.x, r.y, r.width, r.height}; }

} // namespace

bool wxThumbnailItem::Draw(wxDC&, wxThumbnailCtrl*, const wxRect&, int) { return false; }

bool wxThumbnailItem::Load(wxThumbnailCtrl*, bool) { return false; }

// Paints everything of a cell but the picture, in layers: fill, label, info text, tag mark, focus
// frame. Both rectangles must be in the coordinates of the prepared dc, and the picture is drawn
// over the result afterwards.
bool wxThumbnailItem::DrawBackground(wxDC& dc, wxThumbnailCtrl* ctrl, const wxRect& rect, const wxRect& imageRect,
                                     int style, int)
{
    const int m = ctrl->GetMargin();
    const bool selected = style & wxTHC_ITEM_SELECTED;
    // The focussed colour applies to selected items while the window has the keyboard focus, not
    // just to the item the keys act on.
    const wxColour fill = selected ? (style & wxTHC_ITEM_FOCUSSED ? ctrl->GetFocussedSelectionColour() : ctrl->GetSelectionColour())
                                   : ctrl->GetUnselectedThumbnailBackgroundColour();
    // the cell outlined one pixel wide in the unselected colour and filled inside, drawn as two fills: the
    // system strokes an outline at several times the cost of a fill
    const wxColour outline = ctrl->GetUnselectedThumbnailBackgroundColour();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(outline));
    if (fill == outline) {
        dc.DrawRectangle(rect);
    } else {
        dc.DrawRectangle(rect);
        dc.SetBrush(wxBrush(fill));
        // One pixel is left on each side as the outline: a 100x120 cell gets a 98x118 fill.
        dc.DrawRectangle(rect.x + 1, rect.y + 1, rect.width - 2, rect.height - 2);
    }
    const wxColour text = selected ? ctrl->GetSelectedTextColour() : ctrl->GetTextColour();
    if (!m_label.empty() && ctrl->HasStyle(wxTHC_SHOW_LABEL)) {
        dc.SetFont(ctrl->GetFont());
        dc.SetTextForeground(text);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // The label takes the space between the bottom of the picture and the bottom of the cell.
        const int bottom = imageRect.y + imageRect.height;
        const int x = rect.x + m, y = bottom + m, w = rect.width - 2 * m, h = rect.y + rect.height - bottom;
        const int width = dc.GetTextExtent(m_label).GetWidth();
        wxDCClipper clip(dc, wxRect(x, y, w, h));
        // A label narrower than the space is centred: 60 pixels in 100 start 20 in. One of 140
        // would start at -20, so it is held at the left edge and loses its end to the clipping.
        dc.DrawText(m_label, x + std::max(0, (w - width) / 2), y);
    }
    if (!m_info.empty() && ctrl->HasStyle(wxTHC_SHOW_INFO)) {
        dc.SetFont(ctrl->GetFont());
        dc.SetTextForeground(text);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // The info strip is half the height the picture leaves in the cell, less a margin above
        // and below: a 160 high cell with a 100 high picture and margin 5 leaves 20. The clip ends
        // with this block, so the tag and frame are not cut by it.
        wxDCClipper clip(dc, wxRect(rect.x + m, rect.y + m, rect.width - 2 * m, (rect.height - imageRect.height) / 2 - 2 * m));
        dc.DrawText(m_info, rect.x + m, rect.y + m);
    }
    if ((style & wxTHC_ITEM_TAGGED) && ctrl->GetTagBitmap().IsOk())
        dc.DrawBitmap(ctrl->GetTagBitmap(), rect.x + rect.width - m - ctrl->GetTagBitmap().GetWidth(), rect.y + m, true);
    if (style & wxTHC_ITEM_IS_FOCUS) {
        // The dotted frame lies one pixel outside the picture, where the picture drawn next does
        // not cover it; the transparent brush keeps the fill beneath.
        dc.SetPen(wxPen(ctrl->GetFocusRectColour(), 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(imageRect.x - 1, imageRect.y - 1, imageRect.width + 2, imageRect.height + 2);
    }
    return true;
}

wxThumbnailCtrl::wxThumbnailCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : grid_(*this, style), m_unselectedBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE))
{
    // grid_ gets the window it scrolls before anything below can ask it for a layout.
    grid_.set_scroller(this);
    // The layout depends on the client width, so a resize repaints the whole window and not just
    // the uncovered strip.
    style |= wxFULL_REPAINT_ON_RESIZE;
    if (!(style & (wxHSCROLL | wxVSCROLL)))
        style |= wxHSCROLL | wxVSCROLL;
    // Tells the toolkit that the paint handler covers the whole window, so OnPaint must fill the
    // ground itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxScrolledWindow::Create(parent, id, pos, size, style, "panel"))
        return;
    if (!GetFont().IsOk())
        SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Measuring text needs a created window with a valid font, so this follows both steps above.
    CalculateOverallThumbnailSize();
    SetBackgroundColour(wxColour(51, 51, 51));
    m_tagBitmap = wxBitmap(tag_xpm);
    SetInitialSize(size);
    GrowBuffer(size == wxDefaultSize ? GetClientSize() : size);

    // Handlers are bound last, and not at all when creation failed, so none runs on a half-built
    // control.
    Bind(wxEVT_PAINT, &wxThumbnailCtrl::OnPaint, this);
    // Swallows the erase event, which would otherwise paint the ground ahead of OnPaint and
    // flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_LEFT_DOWN, &wxThumbnailCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &wxThumbnailCtrl::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &wxThumbnailCtrl::OnRightDown, this);
    Bind(wxEVT_MIDDLE_DOWN, &wxThumbnailCtrl::OnMiddleDown, this);
    Bind(wxEVT_LEFT_DCLICK, &wxThumbnailCtrl::OnLeftDClick, this);
    Bind(wxEVT_CHAR, &wxThumbnailCtrl::OnChar, this);
    Bind(wxEVT_SIZE, &wxThumbnailCtrl::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &wxThumbnailCtrl::OnFocusChange, this);
    Bind(wxEVT_KILL_FOCUS, &wxThumbnailCtrl::OnFocusChange, this);
    Bind(wxEVT_ENTER_WINDOW, [](wxMouseEvent& e) { e.Skip(); });
    Bind(wxEVT_MENU, &wxThumbnailCtrl::OnSelectAll, this, wxID_SELECTALL);
    Bind(wxEVT_UPDATE_UI, &wxThumbnailCtrl::OnUpdateSelectAll, this, wxID_SELECTALL);
}

wxThumbnailCtrl::~wxThumbnailCtrl() = default;

// Measures the height of one text line in the current font and hands it to grid_. It must run
// again after a font change, or the text height there stays that of the old font.
void wxThumbnailCtrl::CalculateOverallThumbnailSize()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    grid_.set_text_height(dc.GetTextExtent("X").GetHeight());
}

void wxThumbnailCtrl::GrowBuffer(const wxSize& size)
{
    // A window not yet laid out can report an empty size, for which no bitmap can be made.
    if (size.x <= 0 || size.y <= 0)
        return;
    if (m_buffer.IsOk() && m_buffer.GetWidth() >= size.x && m_buffer.GetHeight() >= size.y)
        return;
    // Each side grows on its own and never shrinks: an 800x600 buffer asked for 600x900 becomes
    // 800x900. Resizing back and forth therefore makes no new bitmaps once the largest size is
    // reached.
    m_buffer = wxBitmap(std::max(size.x, m_buffer.IsOk() ? m_buffer.GetWidth() : 0),
                        std::max(size.y, m_buffer.IsOk() ? m_buffer.GetHeight() : 0));
}

void wxThumbnailCtrl::SetThumbnailImageSize(const wxSize& size)
{
    grid_.set_image_size(size.x, size.y);
    CalculateOverallThumbnailSize();
    if (GetCount() > 0 && !IsFrozen()) {
        setup_scrollbars();
        Refresh(false);
    }
}

wxSize wxThumbnailCtrl::DoGetBestSize() const { return wxWindow::DoGetBestSize(); }

// --- items

wxThumbnailItemPtr wxThumbnailCtrl::GetItem(int n) const
{
    // A bad index gives null, which the drawing calls below turn into a plain false.
    if (n < 0 || n >= GetCount())
        return nullptr;
    return m_items[std::size_t(n)];
}

// Compares pointers, not file names: two items for the same file are different items. The search
// is linear, and an item not held gives -1.
int wxThumbnailCtrl::FindItem(const wxThumbnailItemPtr& item) const
{
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

namespace {

// Sort's order of two keys: read from the toolkit's own wide text where both are ASCII, which their UTF-8
// bytes are the same as, and compared as UTF-8 otherwise
bool sorts_before(const wxString& a, const wxString& b)
{
    const std::wstring_view x(a.wc_str(), a.length()), y(b.wc_str(), b.length());
    // wchar_t is signed on some platforms, hence the lower bound as well as the upper one.
    const auto ascii = [](std::wstring_view text) {
        return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0 && c < 0x80; });
    };
    if (ascii(x) && ascii(y))
        return file_name_less(x, y);
    return file_name_less(a.utf8_string(), b.utf8_string());
}

} // namespace

// Needs a list already in the order of sorts_before, since the place is found by binary search;
// after plain Append calls, Sort comes first. An item equal to others goes behind them: b put into
// a, b, b, d gets index 3.
int wxThumbnailCtrl::InsertSorted(const wxThumbnailItemPtr& item)
{
    if (!item)
        return -1;
    // An item already held is neither moved nor loaded again; its present index is returned.
    if (m_held.count(item.get()))
        return FindItem(item);
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), item->m_filename, [](const wxString& key, const auto& other) {
        return sorts_before(key, other->m_filename);
    });
    const int n = static_cast<int>(at - m_items.begin());
    m_held.insert(item.get());
    m_items.insert(at, item);
    // grid_ learns the index in the same step, before Load or a repaint can ask it about items
    // that have since moved along.
    grid_.inserted(n);
    item->Load(this, false);
    if (!IsFrozen()) {
        setup_scrollbars();
        Refresh(false);
    }
    return n;
}

// Returns the count from before the call, which is the index of an item newly added. A null item
// changes nothing; one already held is not added twice, but grid_ is told so and its Load runs
// again.
int wxThumbnailCtrl::Append(const wxThumbnailItemPtr& item)
{
    const int before = GetCount();
    if (!item)
        return before;
    const bool added = m_held.insert(item.get()).second;
    if (added)
        m_items.push_back(item);
    grid_.appended(added);
    item->Load(this, false);
    if (!IsFrozen()) {
        setup_scrollbars();
        Refresh(false);
    }
    return before;
}

void wxThumbnailCtrl::Delete(int n)
{
    if (n < 0 || n >= GetCount())
        return;
    grid_.deleted(n);
    // The address is taken from the item while the list still holds it at n. Left in m_held, it
    // could match a later item allocated at the same place, which would then be refused as a
    // duplicate.
    m_held.erase(m_items[std::size_t(n)].get());
    m_items.erase(m_items.begin() + n);
    if (!IsFrozen()) {
        setup_scrollbars();
        Refresh(false);
    }
}

void wxThumbnailCtrl::Clear()
{
    // As in Delete, grid_ hears of the change before the items go.
    grid_.cleared();
    m_items.clear();
    m_held.clear();
    if (!IsFrozen()) {
        setup_scrollbars();
        Refresh(false);
    }
}

// While IsFrozen() holds, adding and deleting items skip the scrollbars and the repaint, and
// OnPaint draws nothing, so a long list can be filled without a layout for each item.
void wxThumbnailCtrl::Freeze() { grid_.freeze(); }
void wxThumbnailCtrl::Thaw() { grid_.thaw(); }

// --- geometry

int wxThumbnailCtrl::ViewTop() const
{
    int x = 0, y = 0, ppx = 0, ppy = 0;
    GetViewStart(&x, &y);
    GetScrollPixelsPerUnit(&ppx, &ppy);
    // The view start counts scroll units, not pixels: position 7 at 10 pixels a unit is 70. With
    // the scrollbars taken away for an empty list the unit is 0, and so is the result.
    return y * ppy;
}

// List coordinates to window coordinates. Only y moves, as the grid has no horizontal scrolling.
void wxThumbnailCtrl::MakeTransform(wxRect& rect) const { rect.y -= ViewTop(); }

// With `transform` the cell is given in window coordinates, as for refreshing or the update
// region; without it in list coordinates, as for drawing on a prepared dc. A refused index leaves
// `rect` untouched.
bool wxThumbnailCtrl::GetItemRect(int n, wxRect& rect, bool transform) const
{
    grid_rect cell;
    if (!grid_.item_rect(n, GetClientSize().x, cell))
        return false;
    rect = to_wx(cell);
    if (transform)
        MakeTransform(rect);
    return true;
}

bool wxThumbnailCtrl::GetItemRectImage(int n, wxRect& rect, bool transform) const
{
    grid_rect picture;
    if (!grid_.image_rect(n, GetClientSize().x, picture))
        return false;
    rect = to_wx(picture);
    if (transform)
        MakeTransform(rect);
    return true;
}

// A miss leaves `n` as it was, so the mouse handlers set it to -1 first and pass that on to mean
// beside the items.
bool wxThumbnailCtrl::HitTest(const wxPoint& pt, int& n) const
{
    const int hit = grid_.hit_test(pt.x, pt.y, GetClientSize().x, ViewTop());
    if (hit < 0)
        return false;
    n = hit;
    return true;
}

void wxThumbnailCtrl::setup_scrollbars()
{
    if (GetCount() == 0) {
        SetScrollbars(0, 0, 0, 0, 0, 0);
        return;
    }
    const wxSize client = GetClientSize();
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    // The unit of 10 pixels is given three times and must agree, as the range and the position are
    // counted in it. The old position is clamped to the new range, so a list that became shorter
    // does not leave the view past its end.
    SetScrollbars(0, 10, 0, grid_.scroll_units(client.x, 10), 0, grid_.clamped_position(client.x, client.y, y, 10));
}

void wxThumbnailCtrl::ScrollIntoView(int n, int keyCode)
{
    int ppx = 0, ppy = 0;
    GetScrollPixelsPerUnit(&ppx, &ppy);
    const wxSize client = GetClientSize();
    // Takes the view top in pixels but returns a position in scroll units, as Scroll expects; a
    // negative one means there is nothing to scroll, and the repaint is saved.
    const int position = grid_.position_showing(n, keyCode, client.x, client.y, ViewTop(), ppy);
    if (position < 0)
        return;
    // the units stay as set up: only the position moves
    Scroll(0, position);
    Refresh(false);
}

void wxThumbnailCtrl::EnsureVisible(int n) { ScrollIntoView(n, 0); }

// The range is half open: `last` is one past the final visible item, as the loop in OnPaint
// expects.
void wxThumbnailCtrl::GetVisibleItems(int& first, int& last) const
{
    const wxSize client = GetClientSize();
    grid_.visible_range(client.x, client.y, ViewTop(), first, last);
}

// --- selection

void wxThumbnailCtrl::Select(int n, bool select) { grid_.select(n, select); }
void wxThumbnailCtrl::SelectAll() { grid_.select_all(); }
void wxThumbnailCtrl::DeselectAll() { grid_.deselect_all(); }
void wxThumbnailCtrl::Tag(int n) { grid_.tag(n); }

// Returns a reference to one member array that each call refills. A caller that needs the old
// selection after calling again must copy it.
const wxArrayInt& wxThumbnailCtrl::GetSelections() const
{
    m_selectionArray.clear();
    for (const int n : grid_.selections())
        m_selectionArray.push_back(n);
    return m_selectionArray;
}

bool wxThumbnailCtrl::Navigate(int keyCode, int flags)
{
    const wxSize client = GetClientSize();
    return grid_.navigate(keyCode, flags, client.x, client.y);
}

// Reorders the items by file name and then has grid_ follow. Each entry of `order` is the old
// index of the item for that place: c, a, b gives 1, 2, 0.
void wxThumbnailCtrl::Sort()
{
    std::vector<std::string> keys;
    keys.reserve(m_items.size());
    for (const auto& item : m_items)
        keys.push_back(item->m_filename.utf8_string());
    const std::vector<int> order = grid_.sort_order(keys);
    // Selection and tag are written into the items while the indexes in grid_ still match the old
    // order: 1 for selected, 2 for tagged, 3 for both.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->m_state = (grid_.is_selected(static_cast<int>(i)) ? 1 : 0) + (grid_.is_tagged(static_cast<int>(i)) ? 2 : 0);
    std::vector<wxThumbnailItemPtr> sorted;
    sorted.reserve(m_items.size());
    for (const int from : order)
        sorted.push_back(m_items[std::size_t(from)]);
    m_items.swap(sorted);
    // Comes after the swap, so that whatever grid_ does in response finds the items in their new
    // places.
    grid_.reordered(order);
}

void wxThumbnailCtrl::refresh_cell(int n)
{
    wxRect rect;
    if (GetItemRect(n, rect))
        RefreshRect(rect, false);
}

void wxThumbnailCtrl::send(thumbnail_event_kind kind, int index, int flags)
{
    // Indexed by the value of `kind`, so this order must match the enumerators; a new kind needs
    // its event type at the same position.
    const wxEventType types[] = {wxEVT_THUMB_ITEM_SELECTED, wxEVT_THUMB_ITEM_DESELECTED, wxEVT_THUMB_LEFT_DOWN,
                                 wxEVT_THUMB_LEFT_UP,       wxEVT_THUMB_RIGHT_DOWN,      wxEVT_THUMB_MIDDLE_DOWN,
                                 wxEVT_THUMB_LEFT_DCLICK,   wxEVT_THUMB_RETURN};
    wxThumbnailEvent event(types[static_cast<int>(kind)], GetId());
    event.SetEventObject(this);
    event.SetIndex(index);
    event.SetFlags(flags);
    // Handlers run before this returns and may change the list or the selection, so callers should
    // not rely on an index found earlier. Going through GetEventHandler also reaches handlers
    // pushed onto the window.
    GetEventHandler()->ProcessEvent(event);
}

// --- drawing

bool wxThumbnailCtrl::DrawItem(int n, wxDC& dc, const wxRect& imageRect, int style)
{
    // Holds a reference of its own, so the item outlives the call even if the list drops it
    // meanwhile.
    const auto item = GetItem(n);
    return item ? item->Draw(dc, this, imageRect, style) : false;
}

bool wxThumbnailCtrl::DrawItemBackground(int n, wxDC& dc, const wxRect& rect, const wxRect& imageRect, int style)
{
    const auto item = GetItem(n);
    return item ? item->DrawBackground(dc, this, rect, imageRect, style, n) : false;
}

void wxThumbnailCtrl::OnPaint(wxPaintEvent&)
{
    const wxSize client = GetClientSize();
    // a window the system already draws through a buffer of its own (every window under GTK 3) is painted
    // directly: a second buffer only adds a copy of the whole client area to every paint
    std::optional<wxPaintDC> direct;
    // Just one of the two is created, and it must last until the handler ends: the buffered dc
    // copies its picture to the window when destroyed.
    std::optional<wxBufferedPaintDC> buffered;
    if (IsDoubleBuffered())
        direct.emplace(this);
    else
        buffered.emplace(this, m_buffer.IsOk() ? m_buffer : wxNullBitmap, wxBUFFER_CLIENT_AREA);
    wxDC& dc = direct ? static_cast<wxDC&>(*direct) : static_cast<wxDC&>(*buffered);
    // Shifts the dc by the scroll position, so all drawing below is in list coordinates.
    PrepareDC(dc);
    // Checked only after a paint dc exists: a paint handler that makes none leaves the area
    // invalid on some platforms, and paint events keep coming.
    if (IsFrozen())
        return;
    const wxColour background = GetBackgroundColour().IsOk() ? GetBackgroundColour()
                                                               : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBrush(wxBrush(background));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The ground is given in list coordinates with two pixels to spare on each side. Scrolled by
    // 70, a 400x300 window is filled from y 68 with a 404x304 rectangle.
    const wxPoint origin = CalcUnscrolledPosition(wxPoint(-2, -2));
    dc.DrawRectangle(origin.x, origin.y, client.x + 4, client.y + 4);
    if (GetCount() == 0)
        return;
    const bool focussed = FindFocus() == this;
    const wxRegion& update = GetUpdateRegion();
    // only the rows the window shows can meet the update region: every cell has the same size
    int first = 0, last = 0;
    GetVisibleItems(first, last);
    for (int i = first; i < last; ++i) {
        wxRect cell, picture;
        // The update region is in window coordinates, so the cell is first taken that way and
        // later again for drawing: a cell at y 300 in the list is at 230 when scrolled by 70.
        GetItemRect(i, cell, true);
        if (update.Contains(cell) == wxOutRegion)
            continue;
        int style = 0;
        if (grid_.is_selected(i))
            style |= wxTHC_ITEM_SELECTED;
        if (grid_.is_tagged(i))
            style |= wxTHC_ITEM_TAGGED;
        // Without the keyboard focus selected cells take the plain selection colour and no focus
        // frame is drawn, which is why OnFocusChange repaints.
        if (focussed) {
            style |= wxTHC_ITEM_FOCUSSED;
            if (i == grid_.focus_item())
                style |= wxTHC_ITEM_IS_FOCUS;
        }
        GetItemRect(i, cell, false);
        GetItemRectImage(i, picture, false);
        // The background fills the whole cell, so it has to come before the picture.
        DrawItemBackground(i, dc, cell, picture, style);
        DrawItem(i, dc, picture, style);
    }
}

// --- input

void wxThumbnailCtrl::OnLeftDown(wxMouseEvent& event)
{
    // Takes the focus before grid_ handles the press, so the keys that follow act on this window.
    SetFocus();
    int n = -1;
    HitTest(event.GetPosition(), n);
    grid_.left_down(n, selection_flags(event));
}

void wxThumbnailCtrl::OnLeftUp(wxMouseEvent& event)
{
    int n = -1;
    HitTest(event.GetPosition(), n);
    grid_.left_up(n, selection_flags(event));
}

void wxThumbnailCtrl::OnLeftDClick(wxMouseEvent& event)
{
    int n = -1;
    HitTest(event.GetPosition(), n);
    grid_.left_dclick(n, selection_flags(event));
}

// Unlike the left and right buttons, the middle one leaves the keyboard focus where it is.
void wxThumbnailCtrl::OnMiddleDown(wxMouseEvent& event)
{
    int n = -1;
    HitTest(event.GetPosition(), n);
    grid_.middle_down(n, selection_flags(event));
}

void wxThumbnailCtrl::OnRightDown(wxMouseEvent& event)
{
    SetFocus();
    int n = -1;
    HitTest(event.GetPosition(), n);
    grid_.right_down(n, selection_flags(event));
}

void wxThumbnailCtrl::OnChar(wxKeyEvent& event)
{
    const int flags = selection_flags(event);
    switch (event.GetKeyCode()) {
    case WXK_RETURN: grid_.return_key(flags); break;
    case WXK_END:
    case WXK_HOME:
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN: Navigate(event.GetKeyCode(), flags); break;
    // Keys not used here are passed on, so that shortcuts and keyboard traversal still work.
    default: event.Skip();
    }
}

void wxThumbnailCtrl::OnSize(wxSizeEvent& event)
{
    if (!IsFrozen())
        setup_scrollbars();
    // Follows the scrollbar setup, since a scrollbar that appears or goes changes the client size.
    // It runs while frozen too, so the buffer is large enough for the next paint.
    GrowBuffer(GetClientSize());
    // Passed on so that the scrolled window's own size handling still runs.
    event.Skip();
}

void wxThumbnailCtrl::OnFocusChange(wxFocusEvent& event)
{
    if (GetCount() > 0)
        Refresh(false);
    event.Skip();
}

void wxThumbnailCtrl::OnSelectAll(wxCommandEvent&) { SelectAll(); }

// Greys out the select-all command while the list is empty.
void wxThumbnailCtrl::OnUpdateSelectAll(wxUpdateUIEvent& event) { event.Enable(GetCount() > 0); }

void ShowPermissionError()
{
    show_message(wxGetTranslation("Cannot perform the operation, you might not have the right permissions").utf8_string(),
                 wxGetTranslation("Error").utf8_string(), message_ok | message_centre);
}

} // namespace dorevezuvi
