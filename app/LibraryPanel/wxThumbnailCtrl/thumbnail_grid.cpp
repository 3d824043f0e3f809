/*
 * Turns item indices into cell positions and back, and keeps the selection, tags, focus and freeze
 * count of a scrolling grid. Each layout answer is worked out afresh from the item count, the
 * sizes and the client width passed in, so no cached positions can go stale. Mouse and key input
 * ends in do_selection, which changes the index lists first and then reports through the host.
 * Since selection and tags are plain indices, each insertion, deletion or sort must be told to the
 * grid so that they keep naming the same items. Between freeze and the last thaw, single-cell
 * repaints are dropped and one full repaint replaces them.
 */
#include "app/LibraryPanel/wxThumbnailCtrl/thumbnail_grid.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace dorevezuvi {

namespace {

bool contains(const std::vector<int>& list, int n) { return std::find(list.begin(), list.end(), n) != list.end(); }

// Keeps a list free of duplicates and in order of arrival. The search is linear, so selecting all
// items one by one takes quadratic time.
void add(std::vector<int>& list, int n)
{
    if (!contains(list, n))
        list.push_back(n);
}

void remove(std::vector<int>& list, int n) { list.erase(std::remove(list.begin(), list.end(), n), list.end()); }

// The fewest units of `unit` pixels that reach `pixels` (0 for none).
int units_covering(int pixels, int unit) { return pixels <= 0 ? 0 : (pixels + unit - 1) / unit; }

} // namespace

// With the default 96-pixel picture, 3-pixel margin and 13-pixel text this gives 96 + 26 + 12 =
// 134 with the info line and 96 + 13 + 9 = 118 without.
int thumbnail_grid_t::cell_height() const
{
    return style_ & wxTHC_SHOW_INFO ? image_height_ + 2 * text_height_ + 4 * margin_
                                    : image_height_ + text_height_ + 3 * margin_;
}

// At least 1, because the callers divide by it. A cell of 102 with spacing 3 fits three times into
// 320 pixels, and a width of 50 still gives one column.
int thumbnail_grid_t::per_row(int client_width) const { return std::max(1, client_width / (cell_width() + spacing_)); }

bool thumbnail_grid_t::item_rect(int n, int client_width, grid_rect& rect) const
{
    if (n < 0 || n >= count_)
        return false;
    const int row = n / per_row(client_width), col = n % per_row(client_width);
    rect = {spacing_ + col * (cell_width() + spacing_), spacing_ + row * (cell_height() + spacing_), cell_width(),
            cell_height()};
    return true;
}

bool thumbnail_grid_t::image_rect(int n, int client_width, grid_rect& rect) const
{
    grid_rect cell;
    if (!item_rect(n, client_width, cell))
        return false;
    // Centred in the cell first; without the info line the picture then moves up half a text line,
    // leaving more room below it than above.
    rect = {cell.x + (cell_width() - image_width_) / 2, cell.y + (cell_height() - image_height_) / 2, image_width_,
            image_height_};
    if (!(style_ & wxTHC_SHOW_INFO))
        rect.y -= text_height_ / 2;
    return true;
}

int thumbnail_grid_t::hit_test(int x, int y, int client_width, int view_top) const
{
    // A negative y must stop here: added to view_top it could land in a cell scrolled out above
    // the view.
    if (x < 0 || y < 0)
        return -1;
    // A cell ends exactly where the next column's spacing begins (3 + 102 = 105), so the division
    // finds the one cell that can hold the point; contains() below then rules out the spacing.
    const int col = x / (cell_width() + spacing_);
    const int row = (y + view_top) / (cell_height() + spacing_);
    const int columns = per_row(client_width);
    // Without this check a point right of the last column would count as an item of the next row.
    if (col >= columns)
        return -1;
    const int n = col + row * columns;
    grid_rect cell;
    if (!item_rect(n, client_width, cell))
        return -1;
    return cell.contains(x, y + view_top) ? n : -1;
}

int thumbnail_grid_t::total_height(int client_width) const
{
    if (count_ == 0)
        return 0;
    // Rounds up: 10 items at three per row make (10 - 1) / 3 + 1 = 4 rows.
    const int rows = (count_ - 1) / per_row(client_width) + 1;
    return spacing_ + rows * (cell_height() + spacing_);
}

int thumbnail_grid_t::scroll_units(int client_width, int pixels_per_unit) const
{
    return pixels_per_unit > 0 ? units_covering(total_height(client_width), pixels_per_unit) : 0;
}

int thumbnail_grid_t::clamped_position(int client_width, int client_height, int view_units, int pixels_per_unit) const
{
    const int height = total_height(client_width);
    // Rounded up so that the furthest position still reaches the grid's bottom: 667 pixels beyond
    // the view at 10 per unit allow position 67.
    return std::min(view_units, units_covering(std::max(0, height - client_height), pixels_per_unit));
}

void thumbnail_grid_t::visible_range(int client_width, int client_height, int view_top, int& first, int& last) const
{
    const int row_height = cell_height() + spacing_, columns = per_row(client_width);
    // With rows of 117 pixels, no spacing, three columns and a 250-pixel view at 130, first is row
    // 1, item 3, and last is row 380 / 117 + 1 = 4, item 12, both capped by the count.
    first = std::min(count_, std::max(0, (view_top - spacing_) / row_height) * columns);
    last = std::max(first, std::min(count_, ((view_top + client_height) / row_height + 1) * columns));
}

int thumbnail_grid_t::position_showing(int n, int key, int client_width, int client_height, int view_top,
                                       int pixels_per_unit) const
{
    if (n < 0 || n >= count_ || pixels_per_unit <= 0)
        return -1;
    const int top = spacing_ + (n / per_row(client_width)) * (cell_height() + spacing_);
    const bool below = top + cell_height() > view_top + client_height, above = top < view_top;
    // rounded up: a view top short of the cell's need by a part of a unit would cut the cell's bottom
    const int to_bottom = units_covering(top + cell_height() + spacing_ - client_height, pixels_per_unit);
    // Rounded down so that the cell's top is not cut: a top of 243 at 10 per unit gives 24, and
    // the view starts at 240.
    const int to_top = top / pixels_per_unit;
    // When a cell is taller than the view both edges can be outside, and this order decides which
    // one is shown. A key in neither group gives -1.
    const bool bottom_first = key == 0 || key == key_end || key == key_right || key == key_down || key == key_page_down;
    const bool top_first = key == key_home || key == key_left || key == key_up || key == key_page_up;
    if (bottom_first) {
        if (below)
            return to_bottom;
        if (above)
            return to_top;
    } else if (top_first) {
        if (above)
            return to_top;
        if (below)
            return to_bottom;
    }
    return -1;
}

// The focus and the selection's ends are reset even when nothing was added; selected and tagged
// items stay so.
void thumbnail_grid_t::appended(bool added)
{
    if (added)
        ++count_;
    first_ = last_ = focus_ = -1;
}

void thumbnail_grid_t::deleted(int n)
{
    if (n < 0 || n >= count_)
        return;
    // every index that named n is dropped; those above move down with their items
    auto renumber = [n](int& index) {
        if (index == n)
            index = -1;
        else if (index > n)
            --index;
    };
    renumber(first_);
    renumber(last_);
    renumber(focus_);
    // Dropped before the shift below: afterwards the item from n + 1 would bear the number n and
    // be removed instead. Deleting 2 turns a selection of {1, 4} into {1, 3}.
    remove(selection_, n);
    remove(tags_, n);
    for (int& s : selection_)
        if (s > n)
            --s;
    for (int& t : tags_)
        if (t > n)
            --t;
    --count_;
}

void thumbnail_grid_t::cleared()
{
    first_ = last_ = focus_ = -1;
    count_ = 0;
    // Indices left here would mark whatever items are appended next.
    selection_.clear();
    tags_.clear();
}

std::vector<int> thumbnail_grid_t::sort_order(const std::vector<std::string>& keys) const
{
    // Entry i of the result is the old index of the item that belongs at place i, the form
    // reordered() takes: names b, A, a, c give {1, 2, 0, 3}.
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return file_name_less(keys[a], keys[b]); });
    return order;
}

void thumbnail_grid_t::reordered(const std::vector<int>& order)
{
    // Bit 1 stands for selected, bit 2 for tagged, gathered under the new places before the lists
    // they are read from are cleared.
    std::vector<int> state(order.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i)
        state[i] = (is_selected(order[i]) ? 1 : 0) + (is_tagged(order[i]) ? 2 : 0);
    selection_.clear();
    tags_.clear();
    first_ = last_ = focus_ = -1;
    // Frozen so that select() and tag() ask for no repaint per item. Selecting in place order
    // leaves the focus on the last selected item.
    freeze();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (state[i] & 1)
            select(static_cast<int>(i));
        if (state[i] & 2)
            tag(static_cast<int>(i));
    }
    thaw();
}

void thumbnail_grid_t::inserted(int n)
{
    // n equal to the count is valid and means the end.
    if (n < 0 || n > count_)
        return;
    ++count_;
    for (std::vector<int>* list : {&selection_, &tags_}) {
        for (int& index : *list)
            if (index >= n)
                ++index;
        std::sort(list->begin(), list->end()); // a sort selects and tags in the order of the items
    }
    // the sort selects each selected item again, the last one taking the focus
    first_ = last_ = focus_ = selection_.empty() ? -1 : selection_.back();
}

bool thumbnail_grid_t::is_selected(int n) const { return contains(selection_, n); }
bool thumbnail_grid_t::is_tagged(int n) const { return contains(tags_, n); }

void thumbnail_grid_t::refresh(int n)
{
    if (!frozen() && n >= 0 && n < count_)
        host_.refresh_cell(n);
}

// Also makes n the anchor of the next Shift selection; a caller that wants to keep the old anchor
// must restore first_ afterwards.
void thumbnail_grid_t::move_focus_to(int n)
{
    const int old = focus_;
    first_ = last_ = focus_ = n;
    refresh(n);
    if (old != -1 && old != n)
        refresh(old);
}

// Sends no event, unlike do_selection, and moves the focus to n even when deselecting.
void thumbnail_grid_t::select(int n, bool selected)
{
    if (n < 0 || n >= count_)
        return;
    if (selected)
        add(selection_, n);
    else
        remove(selection_, n);
    move_focus_to(n);
}

void thumbnail_grid_t::select_all()
{
    freeze();
    for (int i = 0; i < count_; ++i)
        select(i, true);
    // The loop has already brought the focus here; for an empty grid this sets -1.
    focus_ = count_ - 1;
    thaw();
}

// The focus and both selection ends finish on the last item, not on -1, since each select() call
// moves them.
void thumbnail_grid_t::deselect_all()
{
    freeze();
    for (int i = 0; i < count_; ++i)
        select(i, false);
    thaw();
}

void thumbnail_grid_t::tag(int n)
{
    if (n < 0 || n >= count_)
        return;
    add(tags_, n);
    refresh(n);
}

// Leaves the selection and its ends alone, so a later Shift click still spans from the earlier
// anchor.
void thumbnail_grid_t::set_focus_item(int n)
{
    if (n < 0 || n >= count_)
        return;
    const int old = focus_;
    focus_ = n;
    if (old != -1)
        refresh(old);
    refresh(n);
}

void thumbnail_grid_t::do_selection(int n, int flags)
{
    if (n < 0 || n >= count_)
        return;
    std::vector<int> changed;
    const bool multiple = style_ & wxTHC_MULTIPLE_SEL;
    // Ctrl is tested first and wins when Shift is held too. Without the multiple-selection style
    // both are ignored and the click is a plain one.
    if (multiple && (flags & wxTHC_SEL_CTRL)) {
        if (is_selected(n))
            remove(selection_, n);
        else
            selection_.push_back(n);
        move_focus_to(n);
        changed.push_back(n);
    } else if (multiple && (flags & wxTHC_SEL_SHIFT)) {
        // Saved because move_focus_to below overwrites first_.
        const int anchor = first_;
        const std::vector<int> before = selection_;
        selection_.clear();
        bool ranged = false;
        if (anchor != -1 && anchor < count_ && anchor != n) {
            const int step = n > anchor ? 1 : -1;
            for (int f = anchor; f != n; f += step) {
                add(selection_, f);
                changed.push_back(f);
                refresh(f);
            }
            ranged = true;
        }
        // Items that fall out of the range are repainted but not added to changed, so no
        // deselection event goes out for them.
        for (const int old : before)
            if (!is_selected(old))
                refresh(old);
        add(selection_, n);
        move_focus_to(n);
        add(changed, n);
        // Keeps the anchor for the next Shift click: after 2, Shift on 5 and then Shift on 0
        // selects 2, 1, 0.
        if (ranged)
            first_ = anchor;
    } else {
        for (const int s : selection_) {
            refresh(s);
            changed.push_back(s);
        }
        selection_.assign(1, n);
        move_focus_to(n);
        // Goes through add() because n may have been selected before; it then gets one event, not
        // two.
        add(changed, n);
    }
    // Sent once the selection and focus are settled. The loop runs over a local list, so a handler
    // that changes the selection does not disturb it.
    for (const int v : changed)
        host_.send(is_selected(v) ? thumbnail_event_kind::item_selected : thumbnail_event_kind::item_deselected, v, 0);
}

// Returns false only for an empty grid; a key that cannot move still returns true.
bool thumbnail_grid_t::navigate(int key, int flags, int client_width, int client_height)
{
    if (count_ == 0)
        return false;
    const int columns = per_row(client_width);
    const int rows_per_page = std::max(1, client_height / (cell_height() + spacing_));
    int current = focus_ == -1 ? last_ : focus_;
    // With no focus and no last selection, whichever key came selects item 0.
    if (current == -1) {
        last_ = 0;
        do_selection(0, flags);
        if (scroller_)
            scroller_->scroll_into_view(0, key);
        return true;
    }
    if (current >= count_)
        return true;
    int target = -1;
    switch (key) {
    case key_end: target = count_ - 1; break;
    case key_home: target = 0; break;
    case key_left: target = current - 1; break;
    case key_up: target = current - columns; break;
    case key_right: target = current + 1 < count_ ? current + 1 : -1; break;
    // Down from the second-last row does not jump to a shorter last row: item 8 of 10 at three per
    // row stays. The page keys stop at the first or last item instead.
    case key_down: target = current + columns < count_ ? current + columns : -1; break;
    case key_page_up: target = std::max(0, current - columns * rows_per_page); break;
    case key_page_down: target = std::min(count_ - 1, current + columns * rows_per_page); break;
    default: break;
    }
    if (target < 0)
        return true;
    do_selection(target, flags);
    if (scroller_)
        scroller_->scroll_into_view(target, key);
    return true;
}

void thumbnail_grid_t::left_down(int hit, int flags)
{
    if (hit != -1) {
        // Scrolls before selecting, the other way round from navigate(). The button event follows
        // the selection events, and it is sent for empty space as well.
        if (scroller_)
            scroller_->scroll_into_view(hit, 0);
        do_selection(hit, flags);
    }
    host_.send(thumbnail_event_kind::left_down, hit, flags);
}

void thumbnail_grid_t::right_down(int hit, int flags)
{
    // A right click moves the focus but leaves the selection as it is.
    if (hit != -1 && hit != focus_)
        set_focus_item(hit);
    host_.send(thumbnail_event_kind::right_down, hit, flags);
}

void thumbnail_grid_t::middle_down(int hit, int flags)
{
    if (hit != -1)
        host_.send(thumbnail_event_kind::middle_down, hit, flags);
}

void thumbnail_grid_t::left_dclick(int hit, int flags)
{
    if (hit != -1)
        host_.send(thumbnail_event_kind::left_dclick, hit, flags);
}

// Only the call that brings the count to 0 updates the window; an unmatched call does nothing. The
// scrollbars are set up again because the item count may have changed while frozen.
bool thumbnail_grid_t::thaw()
{
    if (frozen_ == 0)
        return false;
    if (--frozen_ > 0)
        return false;
    host_.setup_scrollbars();
    host_.refresh_all();
    return true;
}

} // namespace dorevezuvi
