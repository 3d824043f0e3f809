// The render view's arithmetic without a display.
#include "app/RenderView/view_math.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace dorevezuvi::view_math {

namespace {

constexpr float pi = 3.14159265358979323846f;


// Callers do their sums in 64 bits and narrow them here, so an extreme offset or image size pins
// at the int limits where plain int arithmetic would overflow.
int clamp_to_int(std::int64_t value) { return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

// The image's top-left corner and size in window coordinates (y down); false without an image to place.
struct window_rect_t {
    int left = 0, top = 0, width = 0, height = 0;
};

// On false `rect` is left untouched, so the caller must check the result or accept the values it
// passed in.
bool fit_rect(const placement_t& p, rect_t& rect)
{
    const int iw = p.image_width, ih = p.image_height, cw = p.canvas_width, ch = p.canvas_height;
    if (iw <= 0 || ih <= 0 || cw <= 0 || ch <= 0)
        return false;
    // The side that is relatively larger fills the canvas less one pixel at each edge, and the
    // other follows by the same ratio. A 1920x1080 image on a 1002x802 canvas (1.92 > 1.25) gets
    // width 1000, height 562 after truncation and y = (802 - 562) / 2 = 120.
    if (float(iw) / float(cw) > float(ih) / float(ch)) {
        rect.width = cw - 2;
        rect.x = 1;
        rect.height = saturate_to_int(float(ih) * (float(cw - 2) / float(iw)));
        rect.y = saturate_to_int(float(std::int64_t(ch) - rect.height) * 0.5f);
    } else {
        // On a canvas one or two pixels high this is zero or negative; `window_to_image` tests for
        // that before it divides by the size.
        rect.height = ch - 2;
        rect.y = 1;
        rect.width = saturate_to_int(float(iw) * (float(ch - 2) / float(ih)));
        rect.x = saturate_to_int(float(std::int64_t(cw) - rect.width) * 0.5f);
    }
    return true;
}

// One to one: centred, or placed by the bars' offsets.
window_rect_t one_to_one_rect(const placement_t& p)
{
    window_rect_t r;
    r.width = p.image_width;
    r.height = p.image_height;
    // Each axis decides for itself. With a bar, offset 0 leaves the margin visible before the
    // image, and a growing offset moves the image left. Without one, the spare space is halved.
    r.left = p.horizontal.shown ? clamp_to_int(std::int64_t(p.margin) - p.horizontal.offset)
                                : clamp_to_int((std::int64_t(p.canvas_width) - p.image_width) / 2);
    r.top = p.vertical.shown ? clamp_to_int(std::int64_t(p.margin) - p.vertical.offset)
                             : clamp_to_int((std::int64_t(p.canvas_height) - p.image_height) / 2);
    return r;
}

} // namespace

int saturate_to_int(double value)
{
    // NaN must go first: it fails both comparisons below and would reach the cast, which is
    // undefined for a value that int can't hold.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

rect_t image_rect(const placement_t& p)
{
    rect_t rect;
    if (p.fit) {
        // The result is ignored on purpose: with nothing to place, the rect goes back with its
        // default values.
        fit_rect(p, rect);
        return rect;
    }
    const window_rect_t r = one_to_one_rect(p);
    rect.x = r.left;
    rect.width = r.width;
    rect.height = r.height;
    // The rect counts y from the canvas's bottom edge, while `one_to_one_rect` counts from the
    // top. On a canvas 600 high, an image 400 high with its top at 50 gets y = 600 - 400 - 50 =
    // 150.
    rect.y = clamp_to_int(std::int64_t(p.canvas_height) - r.height - r.top);
    return rect;
}

// Inverts the placement that `image_rect` gives, for a point in window coordinates. The result
// isn't limited to the picture, so test it with `inside_image` before using it as a pixel index.
point_t window_to_image(const placement_t& p, point_t point)
{
    if (p.fit) {
        rect_t rect;
        if (!fit_rect(p, rect) || rect.width <= 0 || rect.height <= 0)
            return {-1, -1};
        // `fit_rect` gives y from the bottom but the point counts from the top, so the rect's
        // upper edge is worked out first.
        const std::int64_t top = std::int64_t(p.canvas_height) - rect.y - rect.height;
        return {saturate_to_int(float(std::int64_t(point.x) - rect.x) * (float(p.image_width) / float(rect.width))),
                saturate_to_int(float(std::int64_t(point.y) - top) * (float(p.image_height) / float(rect.height)))};
    }
    const window_rect_t r = one_to_one_rect(p);
    return {clamp_to_int(std::int64_t(point.x) - r.left), clamp_to_int(std::int64_t(point.y) - r.top)};
}

// Finds the smallest rectangle holding every nonzero byte, widened by `margin` and cut to the
// picture. `bytes` must hold width * height values, row after row without padding. With marks in
// columns 3 to 5 of 10 and a margin of 2, the columns are 1 to 7, so the width is 7.
rect_t marked_bounds(const std::uint8_t* bytes, int width, int height, int margin)
{
    if (!bytes || width <= 0 || height <= 0)
        return {};
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes + std::size_t(y) * std::size_t(width);
        int first = 0;
        while (first < width && row[first] == 0)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        // Needs no bounds test: the row has a nonzero byte at `first`, where this scan stops at
        // the latest.
        while (row[last] == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    // `right` still holds its starting -1 only if no row had a mark.
    if (right < 0)
        return {};
    margin = std::max(margin, 0);
    const int x0 = std::max(0, left - margin), y0 = std::max(0, top - margin);
    // Added in 64 bits because a huge margin could overflow int here; the subtraction above can't,
    // as both operands are non-negative.
    const int x1 = int(std::min<std::int64_t>(width - 1, std::int64_t(right) + margin));
    const int y1 = int(std::min<std::int64_t>(height - 1, std::int64_t(bottom) + margin));
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool inside_image(point_t pixel, int width, int height)
{
    return pixel.x >= 0 && pixel.y >= 0 && pixel.x < width && pixel.y < height;
}

// Decides per axis whether a bar is needed, how far it runs and where it starts. Both decisions
// are made before either range, since each range depends on the other bar.
scroll_layout_t scroll_layout(bool fit, int image_width, int image_height, int visible_width, int visible_height,
                              int margin)
{
    scroll_layout_t layout;
    if (fit)
        return layout;
    const std::int64_t content_width = std::int64_t(image_width) + 2 * std::int64_t(margin);
    const std::int64_t content_height = std::int64_t(image_height) + 2 * std::int64_t(margin);
    layout.horizontal = visible_width < content_width;
    layout.vertical = visible_height < content_height;
    if (layout.horizontal) {
        // For an image 1000 wide with margin 10 in a visible 800, the content is 1020, the range
        // 220 and the position 110. Used as the offset in `one_to_one_rect`, that puts the left
        // edge at 10 - 110 = -100, which is centred. A vertical bar makes the range 235.
        layout.horizontal_range = clamp_to_int(content_width - visible_width + (layout.vertical ? 15 : 0));
        layout.horizontal_position = layout.horizontal_range / 2;
    }
    if (layout.vertical) {
        layout.vertical_range = clamp_to_int(content_height - visible_height + (layout.horizontal ? 15 : 0));
        layout.vertical_position = layout.vertical_range / 2;
    }
    return layout;
}

std::string status_text(const status_values_t& v)
{
    const char* const separator = status_separator;
    std::string text;
    char buffer[128];
    if (v.has_image) {
        std::snprintf(buffer, sizeof buffer, "%d x %d px", v.width, v.height);
        text += buffer;
        text += separator;
    }
    const float seconds = float(double(v.last_pass_microseconds) * 1000.0) * 1e-9f;
    float fps = 0.0f, msps = 0.0f;
    // Without a measured pass both rates stay 0 and nothing is divided by zero. A pass of 40000
    // microseconds with 2000000 samples gives 25 fps and 50 msps.
    if (seconds > 0.0f) {
        fps = 1.0f / seconds;
        msps = float(v.last_pass_samples) * 1e-6f / seconds;
    }
    const float pixels = v.has_image ? float(v.width) * float(v.height) : 0.0f;
    const float spp = pixels > 0.0f ? float(v.total_samples) / pixels : 0.0f;
    const std::int64_t e = std::max<std::int64_t>(v.elapsed_microseconds, 0);
    // Each unit is the whole count less what the larger units hold: 3725 seconds give 1 hour, 62 -
    // 60 = 2 minutes and 3725 - 62 * 60 = 5 seconds, shown as 01:02:05. Hours don't wrap at 24.
    const long long hours = e / 3600000000LL;
    const long long minutes = e / 60000000LL - hours * 60;
    const long long secs = e / 1000000LL - (e / 60000000LL) * 60;
    std::snprintf(buffer, sizeof buffer, "%5.2f fps", double(fps));
    text += buffer;
    text += separator;
    std::snprintf(buffer, sizeof buffer, "%5.2f msps", double(msps));
    text += buffer;
    text += separator;
    std::snprintf(buffer, sizeof buffer, "%5.1f spp", double(spp));
    text += buffer;
    text += separator;
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld s", hours, minutes, secs);
    text += buffer;
    return text;
}

// --- vectors

float3 add(const float3& a, const float3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
float3 subtract(const float3& a, const float3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float3 scale(const float3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(const float3& a, const float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float3 cross(const float3& a, const float3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float length(const float3& a) { return std::sqrt(dot(a, a)); }
// Returns the zero vector when there is no usable length. `rotation_from_axis_angle` relies on
// that to recognise an axis it can't turn about.
float3 normalized(const float3& a)
{
    const float l = length(a);
    // Written as a negated comparison so that a NaN length is caught too.
    if (!(l > 0.0f) || !std::isfinite(l))
        return {0.0f, 0.0f, 0.0f};
    return scale(a, 1.0f / l);
}
bool finite(const float3& a) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }

// Matrices are stored row by row and multiply column vectors, so in `multiply(a, b)` it is `b`
// that acts first.
float3 apply(const matrix3x3& m, const float3& v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

matrix3x3 multiply(const matrix3x3& a, const matrix3x3& b)
{
    matrix3x3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    return m;
}

matrix3x3 identity3() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// Rodrigues' formula, with the angle in radians and any nonzero axis length. A quarter turn about
// +y takes +z to +x.
matrix3x3 rotation_from_axis_angle(const float3& axis, float angle)
{
    const float3 a = normalized(axis);
    if (a == float3{0.0f, 0.0f, 0.0f})
        return identity3();
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    return {c + t * a[0] * a[0],        t * a[0] * a[1] - s * a[2], t * a[0] * a[2] + s * a[1],
            t * a[1] * a[0] + s * a[2], c + t * a[1] * a[1],        t * a[1] * a[2] - s * a[0],
            t * a[2] * a[0] - s * a[1], t * a[2] * a[1] + s * a[0], c + t * a[2] * a[2]};
}

matrix3x3 rotation_from_euler_degrees(const float3& angles)
{
    const float to_radians = pi / 180.0f;
    const matrix3x3 rx = rotation_from_axis_angle({1, 0, 0}, angles[0] * to_radians);
    const matrix3x3 ry = rotation_from_axis_angle({0, 1, 0}, angles[1] * to_radians);
    const matrix3x3 rz = rotation_from_axis_angle({0, 0, 1}, angles[2] * to_radians);
    // Turns about x first, then y, then z, all about fixed axes. Another order would give a
    // different orientation for the same angles.
    return multiply(rz, multiply(ry, rx));
}

// --- camera navigation

drag_frame_t drag_frame(const camera_pose_t& pose)
{
    drag_frame_t frame;
    frame.forward = normalized(subtract(pose.target, pose.eye));
    // When the camera looks straight up or down the cross product vanishes and `right` is zero;
    // the pitch in `orbit` then becomes the identity. The frame's pivot is not set here and must
    // be filled in before `orbit` or `pan`.
    frame.right = normalized(cross(frame.forward, {0.0f, 1.0f, 0.0f}));
    return frame;
}

float3 ray_pivot(const float3& origin, const float3& direction, const camera_pose_t& pose)
{
    // `direction` must have unit length for the pivot to lie as far from `origin` as the target is
    // from the eye.
    return add(origin, scale(direction, length(subtract(pose.target, pose.eye))));
}

camera_pose_t orbit(const camera_pose_t& pose, const drag_frame_t& frame, float dx, float dy)
{
    // The factor is pi / 720, so one unit of drag turns a quarter of a degree and 720 units make a
    // half turn.
    const float k = pi * 0.0013888889f;
    const matrix3x3 pitch = rotation_from_axis_angle(frame.right, dy * k);
    const matrix3x3 yaw = rotation_from_axis_angle({0.0f, 1.0f, 0.0f}, dx * k);
    // Pitch acts first, about the frame's `right`, then yaw about the world's vertical. Eye and
    // target turn about the pivot by the same matrix, so their distance is kept.
    const matrix3x3 m = multiply(yaw, pitch);
    camera_pose_t moved = pose;
    moved.eye = add(apply(m, subtract(pose.eye, frame.pivot)), frame.pivot);
    moved.target = add(apply(m, subtract(pose.target, frame.pivot)), frame.pivot);
    return moved;
}

// Moves the camera so that the pivot comes to lie under the given ray. The ray is cut with the
// plane through the pivot facing the camera, and eye and target shift by the gap. With the pivot
// at 0, forward (0, 0, -1) and a ray from (0, 0, 5) along (0.2, 0, -1), the cut is (1, 0, 0) and
// the camera moves by (-1, 0, 0).
std::optional<camera_pose_t> pan(const camera_pose_t& pose, const drag_frame_t& frame, const float3& origin,
                                 const float3& direction)
{
    const float along = dot(direction, frame.forward);
    // A ray parallel to the plane never meets it, and the division below would give no usable
    // number.
    if (along == 0.0f || !std::isfinite(along))
        return std::nullopt;
    const float t = -dot(subtract(origin, frame.pivot), frame.forward) / along;
    const float3 on_plane = add(origin, scale(direction, t));
    const float3 delta = subtract(frame.pivot, on_plane);
    camera_pose_t moved = pose;
    moved.eye = add(pose.eye, delta);
    moved.target = add(pose.target, delta);
    return moved;
}

// Over a surface the step is proportional to its distance, so zooming slows as the camera nears
// it; elsewhere it depends on `amount` alone. `memory` carries state between calls: the distance
// first met and the cursor position then, with FLT_MAX meaning nothing is remembered.
double dolly_step(float amount, bool hit, float distance, dolly_memory_t& memory, int x, int y)
{
    const float a = amount * 0.05f;
    if (!hit)
        return a;
    // A cursor more than 10 pixels away on either axis probably points at something else, so the
    // old distance no longer serves as a yardstick.
    if (std::abs(std::int64_t(memory.x) - x) > 10 || std::abs(std::int64_t(memory.y) - y) > 10)
        memory.distance = FLT_MAX;
    if (memory.distance == FLT_MAX) {
        memory.distance = distance;
        memory.x = x;
        memory.y = y;
    }
    const float remembered = memory.distance;
    // True once the distance is under 0.003 of the remembered one, for instance under 0.3 after
    // starting at 100. From there the proportional step would be tiny. Clearing the memory makes
    // the next call measure afresh.
    if (remembered * 0.001f > distance / 3.0f) {
        memory.distance = FLT_MAX;
        return double(distance) + double(remembered) * 1e-6;
    }
    return double(a * distance / 3.0f);
}

camera_pose_t dolly(const camera_pose_t& pose, const float3& direction, double step)
{
    // A positive step moves against `direction`, a negative one along it. Eye and target shift
    // together, so the viewing direction stays.
    const float3 offset = scale(direction, float(-step));
    camera_pose_t moved = pose;
    moved.eye = add(pose.eye, offset);
    moved.target = add(pose.target, offset);
    return moved;
}

// Exponential, so opposite amounts cancel exactly in principle: 10 gives about 1.105 and -10 its
// reciprocal.
float ortho_zoom_factor(float amount) { return std::exp(0.2f * (amount * 0.05f)); }

float wheel_amount(int rotation, int delta)
{
    if (delta == 0)
        return 0.0f;
    // A rotation of one full `delta` gives -10. In `dolly_step` that is -0.5, a step of a sixth of
    // the distance over a surface.
    return -10.0f * float(rotation) / float(delta);
}

// --- manipulator

bool closest_line_parameters(const float3& origin_a, const float3& direction_a, const float3& origin_b,
                             const float3& direction_b, float& t_a, float& t_b)
{
    // The common perpendicular of both lines; its squared length is zero when they are parallel,
    // and then the outputs stay unset. The parameters count in lengths of the directions, which
    // needn't be unit vectors. For the x axis and a line from (3, 0, 5) along (0, 0, -1), `t_a` is
    // 3 and `t_b` is 5.
    const float3 n = cross(direction_b, direction_a);
    const float nn = dot(n, n);
    if (nn == 0.0f || !std::isfinite(nn))
        return false;
    const float3 w = scale(cross(subtract(origin_b, origin_a), n), 1.0f / nn);
    t_a = dot(direction_b, w);
    t_b = dot(direction_a, w);
    return true;
}

float3 world_axis(int axis)
{
    float3 e{0.0f, 0.0f, 0.0f};
    e[std::size_t(std::clamp(axis, 0, 2))] = 1.0f;
    return e;
}

float3 grab_point(const float3& center, int axis, const float3& origin, const float3& direction)
{
    float t_a = 0.0f, t_b = 0.0f;
    const float3 e = world_axis(axis);
    if (!closest_line_parameters(center, e, origin, direction, t_a, t_b))
        return center;
    return add(center, scale(e, t_a));
}

// `center` and `grab` must both date from the start of the drag, or the movement would be added
// twice. Keeping their difference stops the object from jumping to the cursor: with the centre at
// 0, grabbed at 2 and the ray now nearest to 5, the new centre is 3.
std::optional<float3> translate_center(const float3& center, int axis, const float3& grab, const float3& origin,
                                       const float3& direction)
{
    float t_a = 0.0f, t_b = 0.0f;
    const float3 e = world_axis(axis);
    if (!closest_line_parameters(center, e, origin, direction, t_a, t_b))
        return std::nullopt;
    const float3 on_axis = add(center, scale(e, t_a));
    return add(subtract(on_axis, grab), center);
}

// Uses only the upper 3x3 of the row-major matrix. A difference between two points must not pick
// up the translation in elements 3, 7 and 11.
float3 parent_frame_delta(const matrix4x4& m, const float3& d)
{
    return {m[0] * d[0] + m[1] * d[1] + m[2] * d[2], m[4] * d[0] + m[5] * d[1] + m[6] * d[2],
            m[8] * d[0] + m[9] * d[1] + m[10] * d[2]};
}

float3 rotate_about_own_axis(const float3& angles, int handle, float angle)
{
    // The new turn stands on the right, so it acts before the existing rotation and therefore
    // about the object's own axis. Handles 3 to 5 map to x, y and z; `angle` is in radians,
    // `angles` in degrees.
    const matrix3x3 turned =
        multiply(rotation_from_euler_degrees(angles), rotation_from_axis_angle(world_axis(handle - 3), angle));
    float3 result{};
    matrix_euler_angles(turned, result);
    return result;
}

// The floor of 0.01 keeps a long drag from collapsing or mirroring the object: 50 gives a factor
// of 2, while -50 would give 0 and yields 0.01.
float scale_factor(float accumulated) { return std::max(0.01f, 1.0f + 0.02f * accumulated); }

float3 scaled_value(const float3& start, int handle, float factor)
{
    // Handle 9 scales all three components, 6 to 8 one each; other handles return the start value
    // unchanged.
    if (handle == 9)
        return scale(start, factor);
    float3 value = start;
    if (handle >= 6 && handle <= 8)
        value[std::size_t(handle - 6)] *= factor;
    return value;
}

std::array<float, 2> fit_depth_range(const matrix4x4& view, const std::array<float, 6>& box)
{
    const std::array<float, 2> defaults{0.01f, 10000.0f};
    const float inf = std::numeric_limits<float>::infinity();
    // Minima at +infinity with maxima at -infinity mark a box that nothing was added to.
    if (box[0] == inf && box[1] == inf && box[2] == inf && box[3] == -inf && box[4] == -inf && box[5] == -inf)
        return defaults;
    float nearest = inf, farthest = -inf;
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of `corner` choose minimum or maximum per axis: 5 is binary 101, so x and z
        // take the maximum and y the minimum.
        const float x = box[(corner & 1) ? 3 : 0], y = box[(corner & 2) ? 4 : 1], z = box[(corner & 4) ? 5 : 2];
        // The camera looks down its negative z axis, so the view-space z from the matrix's third
        // row is negated to grow with distance.
        const float depth = -(view[8] * x + view[9] * y + view[10] * z + view[11]);
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    const float eps = 0.0001f * std::abs(farthest - nearest);
    // Parts behind the eye have negative depth, and a near plane must be positive. Depths from -2
    // to 8 give eps = 0.001 and the range 0.001 to 8. A box wholly behind the eye gets eps for
    // both planes, fails the next test and takes the defaults.
    const float near_plane = std::max(eps, nearest), far_plane = std::max(eps, farthest);
    if (far_plane > near_plane && std::isfinite(near_plane) && std::isfinite(far_plane))
        return {near_plane, far_plane};
    return defaults;
}

// Walks records of varying length: a name count, a depth, one value that isn't read, then the
// names. Returns the first name of the record with the smallest depth, the earlier one on a tie.
// For 1, 50, 60, 4, 1, 20, 30, 7 that is 7.
int nearest_hit(const std::uint32_t* buffer, std::size_t size, int records)
{
    if (records <= 0 || !buffer || size < 3 || buffer[0] == 0)
        return -1;
    std::size_t at = 0;
    int handle = -1;
    std::uint32_t best = 0xffffffffu;
    for (int i = 0; i < records; ++i) {
        if (size - at < 3)
            break;
        const std::uint32_t names = buffer[at];
        const std::uint32_t depth = buffer[at + 1];
        // Compared by subtraction because `at + 3 + names` could wrap for a huge count. It also
        // keeps `at` within `size`, so `size - at` above never underflows.
        if (names > size - at - 3)
            break;
        if (names > 0 && depth < best) {
            best = depth;
            handle = int(buffer[at + 3]);
        }
        at += 3 + names;
    }
    return handle;
}

// --- the output a new tab shows

std::string default_output_name(const std::vector<std::string>& image_outputs)
{
    for (const char* preferred : {"beauty(rgba)", "beauty(rgb)", "rgba", "rgb"})
        if (std::find(image_outputs.begin(), image_outputs.end(), preferred) != image_outputs.end())
            return preferred;
    // With no preferred name, the alphabetically first is taken, so the choice doesn't depend on
    // the order of the list.
    const auto smallest = std::min_element(image_outputs.begin(), image_outputs.end());
    return smallest == image_outputs.end() ? std::string() : *smallest;
}

// --- typed values and menus

int parse_resolution(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // Pinning at INT_MAX after each digit keeps a long run of digits from overflowing. Reading
    // stops at the first other character, so "1024px" gives 1024.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t(INT_MAX));
    if (negative)
        value = -value;
    // Text without digits counts as 0 and, like negative values, ends up at 16.
    return int(std::max<std::int64_t>(std::min<std::int64_t>(value, 32000), 16));
}

const std::vector<resolution_t>& resolution_presets()
{
    static const std::vector<resolution_t> presets = {
        {1920, 1080, "1920 x 1080 (FullHD)"}, {1280, 720, "1280 x 720 (HDTV)"},   {2048, 2048, "2048 x 2048 (1:1)"},
        {2048, 1536, "2048 x 1536 (1.33:1)"}, {2048, 1024, "2048 x 1024 (2:1)"},  {1024, 1024, "1024 x 1024 (1:1)"},
        {1024, 768, "1024 x 768 (1.33:1)"},   {1024, 512, "1024 x 512 (2:1)"},    {800, 600, "800 x 600 (1.33:1)"},
        {512, 512, "512 x 512 (1:1)"},        {512, 384, "512 x 384 (1.33:1)"},   {512, 256, "512 x 256 (2:1)"},
        {256, 256, "256 x 256 (1:1)"},        {-1, -1, "Custom"},
    };
    return presets;
}

int checked_preset(int width, int height)
{
    const auto& presets = resolution_presets();
    // The "Custom" entry's -1 is a marker, not a size, so it is never matched. The index returned
    // is the position in the preset list, so reordering that list changes it.
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].width != -1 && presets[i].width == width && presets[i].height == height)
            return int(i);
    return -1;
}

const char* const render_mode_names[6] = {"Standard",           "Shaded",          "Wireframe", "Wireframe on Shaded",
                                          "Ambient Occlusion", "Direct Lighting"};

// The value -1 stands for "Auto". If `current` exceeds `processors`, no entry is checked.
std::vector<menu_entry_t> thread_entries(int processors, int current)
{
    std::vector<menu_entry_t> entries{{"Auto", -1, current == -1}};
    for (int count = 1; count <= processors; ++count)
        entries.push_back({std::to_string(count), count, current == count});
    return entries;
}

bool is_high_dynamic_range(const std::string& path)
{
    // The directory part is dropped first so that a dot in it isn't taken for an extension:
    // "a.hdr/picture" is not high dynamic range, "picture.EXR" is.
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot_at = name.find_last_of('.');
    if (dot_at == std::string::npos)
        return false;
    std::string extension = name.substr(dot_at + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "hdr" || extension == "exr";
}

save_limits_t save_limits(const std::string& path)
{
    if (is_high_dynamic_range(path))
        return {{0, 0, 0, 0}, {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, 1.0f};
    // Other formats are limited to 0 to 1 and get 1/2.2 as the last value, where the high dynamic
    // range formats above keep 1 and an upper limit of FLT_MAX.
    return {{0, 0, 0, 0}, {1, 1, 1, 1}, 0.45454544f};
}

} // namespace dorevezuvi::view_math
