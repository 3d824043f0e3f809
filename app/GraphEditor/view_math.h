// The canvas's coordinate maths, free of the toolkit: window pixels (y down), view coordinates (one unit
// is the client width, origin at the window centre) and graph coordinates (y up), joined by 3 x 3
// matrices applied to column vectors (x, y, 1).
#pragma once

#include <array>
#include <optional>

#include "app/GraphEditor/interfaces.h"

namespace GraphEditor {

matrix3f identity_matrix();
matrix3f multiply(const matrix3f& a, const matrix3f& b);
float determinant(const matrix3f& m);
// Adjugate over determinant, unchecked: callers never pass a singular matrix.
matrix3f inverse(const matrix3f& m);
// True when the matrix has a finite, non-zero determinant and a finite inverse.
bool invertible(const matrix3f& m);
vector2f apply(const matrix3f& m, float x, float y);
matrix3f translation(float dx, float dy);
matrix3f scaling(float factor);

// A window coordinate truncated toward zero; indices and positions read from files can put a point far
// outside any window, so the value is kept within a billion pixels (NaN gives 0).
int to_pixel(double coordinate);

// P: window pixels to view coordinates for a client of w x h pixels.
matrix3f pixel_to_view_matrix(int width, int height);
// (1, h / w): the view's width and height in view units.
std::array<float, 2> view_extent(int width, int height);
// The view point of a window pixel: P (x, y, 1).
vector2f pixel_to_view(int width, int height, const pixel2i& pixel);

// V^-1 P (x, y, 1): the graph point under a window pixel.
vector2f window_to_graph(const matrix3f& view, int width, int height, const pixel2i& pixel);
// The inverse mapping, truncated toward zero.
pixel2i graph_to_window(const matrix3f& view, int width, int height, const vector2f& point);
// Graph units spanned by one window pixel (the length of V^-1 P's first column).
float graph_units_per_pixel(const matrix3f& view, int width, int height);
// More than 0.15 graph units fall on one pixel: connection points are too small to press.
bool zoomed_out(const matrix3f& view, int width, int height);

bool is_empty_box(const box2f& box);
// The box scaled about its centre; the empty box stays empty.
box2f grow_box(const box2f& box, float factor);
// The view that frames `box` in 80% of the client's width or height, centred; none for the empty box.
// An axis of zero extent counts as one graph unit, so that the scale stays finite; a box whose frame
// cannot be inverted (NaN, or so vast that the scale vanishes) gives none either.
std::optional<matrix3f> fit_bounds_view(const box2f& box, int width, int height);

// The graph's own scale: a node's caption, half a unit tall, shows the canvas's 30-pixel font one texel to
// a pixel.
constexpr float normal_pixels_per_unit = 60.0f;
// A view in which `box` lies whole: V itself when it shows the box already; else the box centred at the
// largest scale that is no larger than V's, the normal scale or the one that frames the box in 80% of the
// client. V itself for the empty box and for a box that gives no view that can be inverted.
matrix3f view_showing(const matrix3f& view, const box2f& box, int width, int height);

// Z V, or V itself when the step would leave a view that cannot be inverted.
matrix3f zoom_view(const matrix3f& view, float factor);
// The wheel's zoom factor: 1 + 0.15 rotation / delta when positive, else 1 / -(that).
float wheel_zoom_factor(int rotation, int delta);
// T(c) S T(-c) V with c the view point of `pixel`: the graph point under the pointer stays there. A step
// that would leave a view that cannot be inverted is skipped.
matrix3f wheel_zoom_view(const matrix3f& view, int width, int height, const pixel2i& pixel, float factor);
// T(d) V with d the view-space move from one pixel to another.
matrix3f pan_view(const matrix3f& view, int width, int height, const pixel2i& from, const pixel2i& to);

// The canvas's texts in graph units. A highlighted point's name sits 0.32 above a top point and 0.72 below
// a bottom one; inside the graph that owns the point (its ports seen from within) the other way round.
float point_label_offset(bool owner_is_shown_graph, bool top_point);
// A node's caption, `text_width` font units wide drawn at `scale`: centred on the node, its baseline one
// unit above the node's centre.
vector2f caption_origin(const vector2f& node_position, float text_width, float scale);

} // namespace GraphEditor
