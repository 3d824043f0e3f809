// The canvas's coordinate maths.
#include "app/GraphEditor/view_math.h"

#include <cmath>

namespace GraphEditor {

// Builds the small matrices, stored row by row, that carry points between window pixels, the view
// and the graph. A pixel goes first through pixel_to_view_matrix and then through the inverse of
// the view; graph_to_window inverts that same product, so both directions rest on one formula. No
// state is kept: a view comes in and a new one is returned. Framing and zooming test their result
// with invertible before handing it out, because the mappings later divide by the view's
// determinant without a check.
matrix3f identity_matrix()
{
    return matrix3f{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

matrix3f multiply(const matrix3f& a, const matrix3f& b)
{
    matrix3f r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
    return r;
}

float determinant(const matrix3f& m)
{
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

matrix3f inverse(const matrix3f& m)
{
    const float d = determinant(m);
    // Each entry is the cofactor of the mirrored position over d, so no transpose follows: r(0, 1)
    // comes from the minor of m(1, 0).
    matrix3f r{};
    r(0, 0) = (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) / d;
    r(0, 1) = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) / d;
    r(0, 2) = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) / d;
    r(1, 0) = (m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2)) / d;
    r(1, 1) = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) / d;
    r(1, 2) = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) / d;
    r(2, 0) = (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0)) / d;
    r(2, 1) = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) / d;
    r(2, 2) = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) / d;
    return r;
}

bool invertible(const matrix3f& m)
{
    const float d = determinant(m);
    if (!std::isfinite(d) || d == 0.0f)
        return false;
    // A usable determinant is not enough. A scale of 1e-20 with an offset of 1e20 has determinant
    // 1e-40, which a float can hold, but its inverse offset would be 1e40 and overflows.
    const matrix3f r = inverse(m);
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(r[i]))
            return false;
    return true;
}

// The bottom row is left out and there is no division, so this holds for matrices whose last row
// is 0, 0, 1.
vector2f apply(const matrix3f& m, float x, float y)
{
    return vector2f{{m(0, 0) * x + m(0, 1) * y + m(0, 2), m(1, 0) * x + m(1, 1) * y + m(1, 2)}};
}

matrix3f translation(float dx, float dy)
{
    return matrix3f{{1, 0, dx, 0, 1, dy, 0, 0, 1}};
}

matrix3f scaling(float factor)
{
    return matrix3f{{factor, 0, 0, 0, factor, 0, 0, 0, 1}};
}

int to_pixel(double coordinate)
{
    // NaN must go first: fmin and fmax return their other operand for NaN, which would give 1e9.
    // The clamp comes before the cast because casting an out-of-range double to int is undefined.
    if (std::isnan(coordinate))
        return 0;
    return static_cast<int>(std::fmax(-1e9, std::fmin(1e9, coordinate)));
}

matrix3f pixel_to_view_matrix(int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Neither side may be zero. For 800 x 600 the aspect is 0.75 and both axes scale by 0.00125;
    // row 599 becomes y = 0 and row 0 becomes 0.74875, then 0.37375 after centring.
    const float aspect = h / w;
    // pixels to [0, 1] x [0, a] with y turned upwards, then the window centre to the origin
    const matrix3f to_unit{{1.0f / w, 0, 0, 0, -aspect / h, aspect * (h - 1.0f) / h, 0, 0, 1}};
    return multiply(translation(-0.5f, -0.5f * aspect), to_unit);
}

std::array<float, 2> view_extent(int width, int height)
{
    return {1.0f, static_cast<float>(height) / static_cast<float>(width)};
}

vector2f pixel_to_view(int width, int height, const pixel2i& pixel)
{
    return apply(pixel_to_view_matrix(width, height), static_cast<float>(pixel[0]), static_cast<float>(pixel[1]));
}

namespace {
matrix3f window_to_graph_matrix(const matrix3f& view, int width, int height)
{
    // The right-hand factor acts first: pixel to view, then view to graph. The view must be
    // invertible.
    return multiply(inverse(view), pixel_to_view_matrix(width, height));
}
} // namespace

vector2f window_to_graph(const matrix3f& view, int width, int height, const pixel2i& pixel)
{
    return apply(window_to_graph_matrix(view, width, height), static_cast<float>(pixel[0]),
                 static_cast<float>(pixel[1]));
}

pixel2i graph_to_window(const matrix3f& view, int width, int height, const vector2f& point)
{
    const vector2f p = apply(inverse(window_to_graph_matrix(view, width, height)), point[0], point[1]);
    return pixel2i{{to_pixel(p[0]), to_pixel(p[1])}};
}

float graph_units_per_pixel(const matrix3f& view, int width, int height)
{
    // The first column is the graph step for one pixel to the right. One column is enough as long
    // as the view scales both axes alike.
    const matrix3f m = window_to_graph_matrix(view, width, height);
    return std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0) + m(2, 0) * m(2, 0));
}

bool zoomed_out(const matrix3f& view, int width, int height)
{
    return graph_units_per_pixel(view, width, height) > 0.15f;
}

bool is_empty_box(const box2f& box)
{
    // Only this exact inside-out box counts as empty. A box with a NaN passes on to the caller's
    // arithmetic.
    return box.min_x == INFINITY && box.min_y == INFINITY && box.max_x == -INFINITY && box.max_y == -INFINITY;
}

box2f grow_box(const box2f& box, float factor)
{
    // The centre of the empty box would be infinity minus infinity, which is NaN.
    if (is_empty_box(box))
        return box;
    const float cx = (box.min_x + box.max_x) / 2, cy = (box.min_y + box.max_y) / 2;
    return box2f{cx + (box.min_x - cx) * factor, cy + (box.min_y - cy) * factor, cx + (box.max_x - cx) * factor,
                 cy + (box.max_y - cy) * factor};
}

std::optional<matrix3f> fit_bounds_view(const box2f& box, int width, int height)
{
    if (is_empty_box(box))
        return std::nullopt;
    const float aspect = static_cast<float>(height) / static_cast<float>(width);
    const float cx = (box.min_x + box.max_x) / 2, cy = (box.min_y + box.max_y) / 2;
    float extent_x = box.max_x - box.min_x, extent_y = box.max_y - box.min_y;
    if (extent_x == 0.0f)
        extent_x = 1.0f;
    if (extent_y == 0.0f)
        extent_y = 1.0f;
    // The smaller scale lets both axes fit: a 4 x 6 box on 800 x 600 gives min(0.2, 0.1) = 0.1.
    // fmin skips a NaN extent, but the NaN centre still makes the frame fail the test below.
    const float s = std::fmin(0.8f / extent_x, 0.8f * aspect / extent_y);
    const matrix3f view{{s, 0, -s * cx, 0, s, -s * cy, 0, 0, 1}};
    // boxes read from files may be vast or hold NaN: such a frame is no view to keep
    if (!invertible(view))
        return std::nullopt;
    return view;
}

matrix3f view_showing(const matrix3f& view, const box2f& box, int width, int height)
{
    const auto fitted = fit_bounds_view(box, width, height);
    if (!fitted)
        return view;
    const float half_height = view_extent(width, height)[1] / 2;
    // Two corners suffice only for a view that scales by a positive factor and shifts, without
    // turning.
    const vector2f low = apply(view, box.min_x, box.min_y), high = apply(view, box.max_x, box.max_y);
    if (low[0] >= -0.5f && high[0] <= 0.5f && low[1] >= -half_height && high[1] <= half_height)
        return view;
    const float s = std::fmin(std::fmin((*fitted)(0, 0), view(0, 0)), normal_pixels_per_unit / static_cast<float>(width));
    const float cx = (box.min_x + box.max_x) / 2, cy = (box.min_y + box.max_y) / 2;
    const matrix3f shown{{s, 0, -s * cx, 0, s, -s * cy, 0, 0, 1}};
    return invertible(shown) ? shown : view;
}

matrix3f zoom_view(const matrix3f& view, float factor)
{
    // Scaling on the left also scales the offset, so the zoom is about the window centre.
    const matrix3f zoomed = multiply(scaling(factor), view);
    return invertible(zoomed) ? zoomed : view;
}

float wheel_zoom_factor(int rotation, int delta)
{
    // A rotation of -1200 with delta 120 gives 1 - 1.5 = -0.5, hence 2. A zero delta gives
    // infinity or NaN, which wheel_zoom_view's test turns away.
    const float f = 1.0f + 0.15f * static_cast<float>(rotation) / static_cast<float>(delta);
    return f > 0.0f ? f : 1.0f / -f;
}

matrix3f wheel_zoom_view(const matrix3f& view, int width, int height, const pixel2i& pixel, float factor)
{
    const vector2f c = pixel_to_view(width, height, pixel);
    const matrix3f zoomed =
        multiply(multiply(multiply(translation(c[0], c[1]), scaling(factor)), translation(-c[0], -c[1])), view);
    return invertible(zoomed) ? zoomed : view;
}

matrix3f pan_view(const matrix3f& view, int width, int height, const pixel2i& from, const pixel2i& to)
{
    const vector2f a = pixel_to_view(width, height, from), b = pixel_to_view(width, height, to);
    // The shift is applied after the view, so the same drag moves the picture equally far at any
    // zoom.
    return multiply(translation(b[0] - a[0], b[1] - a[1]), view);
}

float point_label_offset(bool owner_is_shown_graph, bool top_point)
{
    // The two flags act as an exclusive or: changing either one swaps the offsets.
    return top_point != owner_is_shown_graph ? 0.32f : -0.72f;
}

vector2f caption_origin(const vector2f& node_position, float text_width, float scale)
{
    return vector2f{{node_position[0] - 0.5f * text_width * scale, node_position[1] + 1.0f}};
}

} // namespace GraphEditor
