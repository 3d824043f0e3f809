// The point-editing plot without the toolkit: points, editing modes, selection, drag state and the mapping
// between data and the last painted view. PlotControl forwards its mouse events here and paints what this
// computes.
#pragma once

#include "widgets/kx/vec.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace OstrandWidgets {

enum plot_mode : int32_t { plot_mode_normal = 0, plot_mode_add = 1, plot_mode_remove = 2, plot_mode_move = 3 };
enum plot_drag : int32_t { drag_idle = 0, drag_pressed = 1, drag_dragging = 2 };

struct plot_view {
    float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    float x_scale = 1, y_scale = 1;
    int32_t margin = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// What a mouse event asks of the window.
struct plot_reaction {
    bool refresh = false;
    bool capture = false;
    bool release = false;
    bool normal_cursor = false;
};

class PointEditor {
public:
    using selection_callback = std::function<void(const kx::math::vec2<float>&, int32_t)>;

    // Index at which x keeps the list ascending (-1 for an empty list).
    static int32_t insertion_index(const std::vector<float>& xs, float x);

    void set_mode(int32_t mode);
    // Pairs with a coordinate that is not finite are left out.
    void set_points(const std::vector<float>& xs, const std::vector<float>& ys);
    void get_points(std::vector<float>& xs, std::vector<float>& ys) const;
    // Moves the single selected point to a finite data position, keeping x ascending; false otherwise.
    bool move_selected_point(float x, float y);

    plot_reaction left_down(int32_t mx, int32_t my);
    plot_reaction motion(int32_t mx, int32_t my);
    plot_reaction left_up(int32_t mx, int32_t my);
    plot_reaction right_down(bool capture_held);
    plot_reaction capture_lost();

    // The first point within 4 pixels of a data position, -1 when none.
    int32_t hit_test(float x, float y) const;
    void update_view(int32_t margin, int32_t x, int32_t y, int32_t width, int32_t height);
    float data_x(int32_t mx) const;
    float data_y(int32_t my) const;
    // Screen positions, clamped so that far-off points stay representable.
    int32_t screen_x(float x) const;
    int32_t screen_y(float y) const;
    // The blue box of a drag in progress: its top-left corner; false when no drag is drawn.
    bool drag_box(int32_t& left, int32_t& top) const;

    const std::vector<float>& xs() const { return xs_; }
    const std::vector<float>& ys() const { return ys_; }
    const std::set<int32_t>& selection() const { return selection_; }
    int32_t mode() const { return mode_; }
    int32_t drag_state() const { return drag_; }
    const plot_view& view() const { return view_; }

    selection_callback on_selection;

private:
    void notify(const kx::math::vec2<float>& point, int32_t index);
    void select_only(int32_t index);

    std::vector<float> xs_, ys_;
    int32_t mode_ = plot_mode_normal;
    int32_t drag_ = drag_idle;
    int32_t press_x_ = 0, press_y_ = 0;
    int32_t last_x_ = 0, last_y_ = 0;
    std::set<int32_t> selection_;
    plot_view view_;
};

} // namespace OstrandWidgets
