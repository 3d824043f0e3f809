// Editing rules of the point-editing plot.
#include "widgets/plots/point_editor.h"

#include "widgets/prompts/prompts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace OstrandWidgets {
namespace {

// Converting a float beyond the range of int32_t is undefined, so values are held within a million
// either way, which leaves room for adding margins. NaN is tested first because clamp would pass
// it through.
int32_t to_pixel(float value)
{
    constexpr float limit = 1.0e6f;
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(value, -limit, limit));
}

} // namespace

// Finds where x goes so that xs stays ascending, by halving the range; xs must already be
// ascending. An equal x gives the index of an equal element, so the new point goes before it.
// Empty input gives -1, which callers must handle.
int32_t PointEditor::insertion_index(const std::vector<float>& xs, float x)
{
    if (xs.empty())
        return -1;
    if (x < xs.front())
        return 0;
    if (x > xs.back())
        return int32_t(xs.size());
    int32_t lo = 0, hi = int32_t(xs.size()) - 1, mid = hi / 2;
    // Ends when lo and hi are neighbours, with mid equal to lo. For {0, 10, 20, 30} and x = 25,
    // mid goes from 1 to 2, and since 25 > 20 the result is 3.
    while ((hi - lo) / 2 != 0) {
        if (xs[size_t(mid)] == x)
            break;
        if (x > xs[size_t(mid)])
            lo = mid;
        else
            hi = mid;
        mid = lo + (hi - lo) / 2;
    }
    return x > xs[size_t(mid)] ? mid + 1 : mid;
}

void PointEditor::notify(const kx::math::vec2<float>& point, int32_t index)
{
    if (on_selection)
        on_selection(point, index);
}

// Leaves exactly one selected index, which moving and dragging a point require.
void PointEditor::select_only(int32_t index)
{
    selection_.clear();
    selection_.insert(index);
}

void PointEditor::set_mode(int32_t mode)
{
    // Adding needs a scale and a non-empty list, so missing points are made up: an empty plot gets
    // (0, 0) and (1000, 1), which differ on both axes and so give update_view two ranges to scale.
    if (mode == plot_mode_add) {
        if (xs_.empty()) {
            xs_.push_back(0);
            ys_.push_back(0);
        }
        if (xs_.size() == 1) {
            xs_.push_back(xs_[0] + 1000);
            ys_.push_back(ys_[0] + 1);
        }
    }
    mode_ = mode;
    drag_ = drag_idle;
}

void PointEditor::set_points(const std::vector<float>& xs, const std::vector<float>& ys)
{
    xs_.clear();
    ys_.clear();
    // Surplus entries of the longer list are dropped. Pairs with a coordinate that is not finite
    // are skipped whole, so xs_ and ys_ keep equal lengths. The order is kept as given, and
    // insertion_index relies on it being ascending.
    const size_t count = std::min(xs.size(), ys.size());
    for (size_t i = 0; i < count; ++i) {
        if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
            xs_.push_back(xs[i]);
            ys_.push_back(ys[i]);
        }
    }
    // The selection holds indexes into the old points, so it cannot outlive them. Index -1 tells
    // the listener that nothing is selected.
    selection_.clear();
    notify({0, 0}, -1);
}

void PointEditor::get_points(std::vector<float>& xs, std::vector<float>& ys) const
{
    xs = xs_;
    ys = ys_;
}

bool PointEditor::move_selected_point(float x, float y)
{
    if (selection_.size() != 1 || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const int32_t index = *selection_.begin();
    if (index < 0 || size_t(index) >= xs_.size())
        return false;
    // The point is taken out before the search so that it is placed among the others only. Moving
    // the first of {0, 10, 20} to 15 searches {10, 20} and yields index 1, which becomes the
    // selection.
    xs_.erase(xs_.begin() + index);
    ys_.erase(ys_.begin() + index);
    selection_.clear();
    int32_t target = insertion_index(xs_, x);
    // The only point was taken out, so the list is empty and the search gave -1.
    if (target < 0)
        target = 0;
    xs_.insert(xs_.begin() + target, x);
    ys_.insert(ys_.begin() + target, y);
    selection_.insert(target);
    return true;
}

int32_t PointEditor::hit_test(float x, float y) const
{
    // Four pixels expressed in data units, so the reach on screen is the same at any zoom. With an
    // x scale of 2 a point at 10 is hit between 8 and 12, both excluded. Among overlapping points
    // the lowest index wins.
    const float dx = 4 / view_.x_scale, dy = 4 / view_.y_scale;
    for (size_t i = 0; i < xs_.size(); ++i)
        if (xs_[i] - dx < x && x < xs_[i] + dx && ys_[i] - dy < y && y < ys_[i] + dy)
            return int32_t(i);
    return -1;
}

// The inverse of screen_x: with margin 20, scale 2 and x_min 100, pixel 60 is data 120. The y
// versions count from the bottom, since screen y grows downwards.
float PointEditor::data_x(int32_t mx) const { return float(mx - view_.margin) / view_.x_scale + view_.x_min; }
float PointEditor::data_y(int32_t my) const { return float(view_.height - my - view_.margin) / view_.y_scale + view_.y_min; }

int32_t PointEditor::screen_x(float x) const { return to_pixel((x - view_.x_min) * view_.x_scale) + view_.margin; }
int32_t PointEditor::screen_y(float y) const
{
    return view_.height - to_pixel((y - view_.y_min) * view_.y_scale) - view_.margin;
}

bool PointEditor::drag_box(int32_t& left, int32_t& top) const
{
    if (mode_ != plot_mode_move || drag_ != drag_dragging || selection_.size() != 1)
        return false;
    const size_t i = size_t(*selection_.begin());
    if (i >= xs_.size())
        return false;
    // The point itself stays put during a drag; the box shows it shifted by the mouse's way since
    // the press. Subtracting 3 turns the centre into the box's top left corner.
    left = view_.margin +
           to_pixel((float(last_x_ - press_x_) / view_.x_scale + xs_[i] - view_.x_min) * view_.x_scale) - 3;
    top = view_.height - to_pixel((float(press_y_ - last_y_) / view_.y_scale + ys_[i] - view_.y_min) * view_.y_scale) -
          view_.margin - 3;
    return true;
}

void PointEditor::update_view(int32_t margin, int32_t x, int32_t y, int32_t width, int32_t height)
{
    view_ = plot_view{};
    // Minimum starts above maximum so that the first point replaces both. Without points the range
    // stays negative and the test below returns early.
    view_.x_min = view_.y_min = std::numeric_limits<float>::max();
    view_.x_max = view_.y_max = -std::numeric_limits<float>::max();
    view_.margin = margin;
    view_.x = x;
    view_.y = y;
    view_.width = width;
    view_.height = height;
    for (size_t i = 0; i < xs_.size(); ++i) {
        view_.x_min = std::min(view_.x_min, xs_[i]);
        view_.x_max = std::max(view_.x_max, xs_[i]);
        view_.y_min = std::min(view_.y_min, ys_[i]);
        view_.y_max = std::max(view_.y_max, ys_[i]);
    }
    const float x_range = view_.x_max - view_.x_min, y_range = view_.y_max - view_.y_min;
    constexpr float smallest = 1.1920929e-7f;
    // Written as a negated comparison so that NaN is caught too. Flat, empty or overflowing ranges
    // keep the default scales of plot_view.
    if (!(x_range >= smallest) || !(y_range >= smallest) || !std::isfinite(x_range) || !std::isfinite(y_range))
        return;
    view_.y_scale = float(height - 2 * margin) / y_range;
    view_.x_scale = float(width - 2 * margin) / x_range;
    // A width of exactly two margins gives scale 0, by which data_x and hit_test would divide;
    // both scales then fall back to 1.
    if (!std::isfinite(view_.x_scale) || !std::isfinite(view_.y_scale) || view_.x_scale == 0 || view_.y_scale == 0)
        view_.x_scale = view_.y_scale = 1;
}

plot_reaction PointEditor::left_down(int32_t mx, int32_t my)
{
    plot_reaction reaction;
    if (mode_ == plot_mode_add) {
        const float x = data_x(mx), y = data_y(my);
        const int32_t index = insertion_index(xs_, x);
        if (index < 0 || !std::isfinite(x) || !std::isfinite(y))
            return reaction;
        xs_.insert(xs_.begin() + index, x);
        ys_.insert(ys_.begin() + index, y);
        select_only(index);
        notify({x, y}, index);
        reaction.refresh = true;
    } else if (mode_ == plot_mode_remove) {
        if (xs_.size() < 3) {
            dorevezuvi::show_message(dorevezuvi::translated("Can't remove ."), dorevezuvi::translated("Error"),
                                     dorevezuvi::message_ok);
            return reaction;
        }
        const float x = data_x(mx), y = data_y(my);
        // The test is repeated after each erase because the indexes behind the hit have shifted,
        // and several points may lie under one click.
        for (int32_t hit = hit_test(x, y); hit >= 0 && !xs_.empty(); hit = hit_test(x, y)) {
            xs_.erase(xs_.begin() + hit);
            ys_.erase(ys_.begin() + hit);
        }
        selection_.clear();
        notify({0, 0}, -1);
        reaction.refresh = true;
    } else if (mode_ == plot_mode_move && !xs_.empty()) {
        const int32_t hit = hit_test(data_x(mx), data_y(my));
        if (hit >= 0) {
            select_only(hit);
            notify({xs_[size_t(hit)], ys_[size_t(hit)]}, hit);
            reaction.refresh = true;
            press_x_ = mx;
            press_y_ = my;
            // Only a press so far: motion decides whether it becomes a drag.
            drag_ = drag_pressed;
        }
    }
    return reaction;
}

plot_reaction PointEditor::motion(int32_t mx, int32_t my)
{
    plot_reaction reaction;
    // Stored in every mode; drag_box reads them to place the box.
    last_x_ = mx;
    last_y_ = my;
    // The mouse must leave a 3 pixel tolerance, so a shaky click moves nothing: from 100, 103 is
    // still a click and 104 a drag. Capture is requested once, on this change of state.
    if (mode_ == plot_mode_move && drag_ == drag_pressed && (std::abs(mx - press_x_) > 3 || std::abs(my - press_y_) > 3)) {
        drag_ = drag_dragging;
        reaction.capture = true;
    }
    if (drag_ == drag_dragging)
        reaction.refresh = true;
    return reaction;
}

plot_reaction PointEditor::left_up(int32_t mx, int32_t my)
{
    plot_reaction reaction;
    if (mode_ != plot_mode_move)
        return reaction;
    if (drag_ == drag_pressed) {
        drag_ = drag_idle;
    } else if (drag_ == drag_dragging) {
        drag_ = drag_idle;
        reaction.release = true;
        if (selection_.size() == 1) {
            const int32_t i = *selection_.begin();
            // The shift is measured from the press, not from the point's centre, so an off-centre
            // grab causes no jump. At scale 2, a drag from 100 to 130 adds 15.
            const float x = xs_[size_t(i)] + float(mx - press_x_) / view_.x_scale;
            const float y = ys_[size_t(i)] + float(press_y_ - my) / view_.y_scale;
            if (move_selected_point(x, y))
                notify({x, y}, i);
            reaction.refresh = true;
        }
    }
    return reaction;
}

plot_reaction PointEditor::right_down(bool capture_held)
{
    selection_.clear();
    notify({0, 0}, -1);
    mode_ = plot_mode_normal;
    plot_reaction reaction;
    reaction.normal_cursor = true;
    reaction.refresh = true;
    // Release is requested only when the caller reports that it holds the capture.
    reaction.release = capture_held;
    return reaction;
}

plot_reaction PointEditor::capture_lost()
{
    // The capture is already gone, so no release is requested, and the dragged point keeps its old
    // position.
    mode_ = plot_mode_normal;
    drag_ = drag_idle;
    plot_reaction reaction;
    reaction.normal_cursor = true;
    reaction.refresh = true;
    return reaction;
}

} // namespace OstrandWidgets
