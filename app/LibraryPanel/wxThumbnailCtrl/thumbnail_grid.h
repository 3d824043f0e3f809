// The thumbnail grid's layout, selection, focus, tags and events without the toolkit: the control keeps
// the items and paints, this keeps the indices and answers where every cell lies. Cells are equally
// sized, so a cell's place follows from its index; only the vertical axis scrolls.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace dorevezuvi {

// Control styles.
enum : long {
    wxTHC_MULTIPLE_SEL = 0x10,
    wxTHC_SHOW_LABEL = 0x20,
    wxTHC_SHOW_INFO = 0x80,
};
// Styles handed to item drawing.
enum : int {
    wxTHC_ITEM_SELECTED = 1,
    wxTHC_ITEM_TAGGED = 2,
    wxTHC_ITEM_FOCUSSED = 4,
    wxTHC_ITEM_IS_FOCUS = 8,
};
// Selection flags from the modifier keys.
enum : int { wxTHC_SEL_SHIFT = 1, wxTHC_SEL_CTRL = 2, wxTHC_SEL_ALT = 4 };

// The eight kinds of control event, in the order their types are made.
enum class thumbnail_event_kind { item_selected, item_deselected, left_down, left_up, right_down, middle_down, left_dclick, ret };

// Navigation keys, as the toolkit numbers them.
enum thumbnail_key : int { key_end = 312, key_home = 313, key_left = 314, key_up = 315, key_right = 316, key_down = 317,
                           key_page_up = 366, key_page_down = 367 };

// Whether key a comes before key b in the grid's name order: by the file name after the last slash or
// backslash, letter case ignored, the order thumbnail_grid_t::sort_order sorts UTF-8 keys by; without
// copying either. Wide keys compare so only while every character is ASCII.
template <class Char>
bool file_name_less(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    const auto file_name = [](std::basic_string_view<Char> key) {
        std::size_t start = key.size();
        while (start > 0 && key[start - 1] != Char('/') && key[start - 1] != Char('\\'))
            --start;
        return key.substr(start);
    };
    // byte by byte, each lowered, compared unsigned
    const auto lower = [](Char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); };
    const auto x = file_name(a), y = file_name(b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [&lower](Char l, Char r) { return lower(l) < lower(r); });
}
inline bool file_name_less(std::string_view a, std::string_view b) { return file_name_less<char>(a, b); }

struct grid_rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool operator==(const grid_rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

class thumbnail_grid_t {
public:
    // What the grid asks of its window.
    class host_t {
    public:
        virtual ~host_t() = default;
        virtual void refresh_cell(int n) = 0;
        virtual void refresh_all() = 0;
        virtual void setup_scrollbars() = 0;
        virtual void send(thumbnail_event_kind kind, int index, int flags) = 0;
    };

    thumbnail_grid_t(host_t& host, long style) : host_(host), style_(style) {}

    // --- layout
    long style() const { return style_; }
    void set_image_size(int width, int height) { image_width_ = width, image_height_ = height; }
    int image_width() const { return image_width_; }
    int image_height() const { return image_height_; }
    void set_spacing(int spacing) { spacing_ = spacing; }
    int spacing() const { return spacing_; }
    int margin() const { return margin_; }
    void set_text_height(int height) { text_height_ = height; }
    int text_height() const { return text_height_; }
    int cell_width() const { return image_width_ + 2 * margin_; }
    int cell_height() const;
    int per_row(int client_width) const;
    // In unscrolled grid coordinates; false for an index at or past the count.
    bool item_rect(int n, int client_width, grid_rect& rect) const;
    bool image_rect(int n, int client_width, grid_rect& rect) const;
    // The item whose cell holds a client point, or -1; `view_top` is the scrolled-away height in pixels.
    int hit_test(int x, int y, int client_width, int view_top) const;
    // The grid's height in pixels; the scroll units, of `pixels_per_unit` each, that cover it whole (so
    // that the last row can be scrolled into view to its bottom edge); and the vertical position, in units,
    // that keeps the view inside it.
    int total_height(int client_width) const;
    int scroll_units(int client_width, int pixels_per_unit) const;
    int clamped_position(int client_width, int client_height, int view_units, int pixels_per_unit) const;
    // The vertical position (in units) that shows cell n wholly, or -1 when it is shown already. The key
    // picks which edge is tested first (bottom first for End, Right, Down and Page Down); 0 means either.
    int position_showing(int n, int key, int client_width, int client_height, int view_top, int pixels_per_unit) const;
    // The items [first, last) whose rows meet a view of the client size whose top is `view_top` pixels
    // down the grid; empty (first == last) without items.
    void visible_range(int client_width, int client_height, int view_top, int& first, int& last) const;

    // --- items (the control calls these when its sequence changes)
    int count() const { return count_; }
    void appended(bool added);
    void deleted(int n);
    void cleared();
    // The order that sorts items by the file name (after the last slash or backslash) of their keys, letter
    // case ignored, equal names keeping their order; selection and tags follow the items.
    std::vector<int> sort_order(const std::vector<std::string>& keys) const;
    void reordered(const std::vector<int>& order);
    // An item came in at n of sorted items, at the place a sort would have put it appended: the indices
    // at and above n move up with their items, and the focus and the selection's ends are left as that
    // sort leaves them.
    void inserted(int n);

    // --- selection
    const std::vector<int>& selections() const { return selection_; }
    const std::vector<int>& tags() const { return tags_; }
    bool is_selected(int n) const;
    bool is_tagged(int n) const;
    int focus_item() const { return focus_; }
    int first_selection() const { return first_; }
    int last_selection() const { return last_; }
    void select(int n, bool select = true);
    void select_all();
    void deselect_all();
    void tag(int n);
    void set_focus_item(int n);
    void do_selection(int n, int flags);
    bool navigate(int key, int flags, int client_width, int client_height);
    // Mouse and key input, after the control hit-tested the pointer (-1: no item).
    void left_down(int hit, int flags);
    void left_up(int hit, int flags) { host_.send(thumbnail_event_kind::left_up, hit, flags); }
    void right_down(int hit, int flags);
    void middle_down(int hit, int flags);
    void left_dclick(int hit, int flags);
    void return_key(int flags) { host_.send(thumbnail_event_kind::ret, -1, flags); }

    // --- freezing
    void freeze() { ++frozen_; }
    // true when this thaw brought the count to 0
    bool thaw();
    bool frozen() const { return frozen_ > 0; }

    // The control scrolls a cell into view on these; the grid asks through this hook.
    class scroller_t {
    public:
        virtual ~scroller_t() = default;
        virtual void scroll_into_view(int n, int key) = 0;
    };
    void set_scroller(scroller_t* scroller) { scroller_ = scroller; }

private:
    void refresh(int n);
    void move_focus_to(int n);

    host_t& host_;
    scroller_t* scroller_ = nullptr;
    long style_;
    int image_width_ = 96, image_height_ = 96, spacing_ = 3, margin_ = 3, text_height_ = 13;
    int count_ = 0;
    std::vector<int> selection_, tags_;
    int first_ = -1, last_ = -1, focus_ = -1;
    int frozen_ = 0;
};

} // namespace dorevezuvi
