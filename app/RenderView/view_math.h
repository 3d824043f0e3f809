// The render view's arithmetic without a display: where the image lies on the canvas and which pixel a
// point shows, the scroll bars' ranges, the status line, the camera steps, the manipulator's drags and
// hit records, the resolution typed by the user and the menus' entries.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/matrix_decomposition.h"

namespace dorevezuvi::view_math {

using matrix4x4 = std::array<float, 16>; // row-major, translation in the fourth column

// --- placement of the image on the canvas

struct rect_t {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const rect_t& a, const rect_t& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};
struct point_t {
    int x = 0, y = 0;
    friend bool operator==(const point_t& a, const point_t& b) { return a.x == b.x && a.y == b.y; }
};

// What the placement reads of one scroll bar.
struct scroll_bar_t {
    bool shown = false;
    int offset = 0; // the content offset, int(thumb start x scale)
    int range = 0;
};

// Everything the two mappings read: the fit tool, the image and canvas client sizes, the margin and the bars.
struct placement_t {
    bool fit = false;
    int image_width = 0, image_height = 0;
    int canvas_width = 0, canvas_height = 0;
    int margin = 20;
    scroll_bar_t horizontal, vertical;
};

// The image on the canvas in OpenGL window coordinates (y up). Both mappings derive from one top-left
// corner in window coordinates, so a drawn pixel and the pixel a click reports are the same one.
rect_t image_rect(const placement_t& placement);
// The image pixel under a canvas point (window coordinates, y down; row 0 is the image's top row).
// Without an image in fit mode the result lies outside every image: (-1, -1).
point_t window_to_image(const placement_t& placement, point_t point);
bool inside_image(point_t pixel, int width, int height);
// The rows and columns of a width x height byte mask (rows top first) that hold a non-zero byte, grown by
// `margin` on every side and held to the mask; width 0 when every byte is zero.
rect_t marked_bounds(const std::uint8_t* bytes, int width, int height, int margin);

// Which scroll bars a one-to-one layout needs and their ranges and (centred) positions.
struct scroll_layout_t {
    bool horizontal = false, vertical = false;
    int horizontal_range = 0, horizontal_position = 0;
    int vertical_range = 0, vertical_position = 0;
};
scroll_layout_t scroll_layout(bool fit, int image_width, int image_height, int visible_width, int visible_height,
                              int margin);

// --- statistics

struct status_values_t {
    bool has_image = false;
    int width = 0, height = 0;
    std::uint64_t total_samples = 0;
    std::int64_t last_pass_microseconds = 0;
    std::uint64_t last_pass_samples = 0;
    std::int64_t elapsed_microseconds = 0;
};
// "W x H px", fps, msps, spp and the elapsed time, 18 spaces apart.
std::string status_text(const status_values_t& values);

// What separates the status line's fields.
inline constexpr const char* status_separator = "                  "; // 18 spaces

// The status line in `max_width` as `width` measures text: whole when it fits, else its fields (the text
// between separators) closer together, as many from the first as fit; a field is never cut.
template <class Width>
std::string fit_status_text(const std::string& text, int max_width, Width&& width)
{
    if (width(text) <= max_width)
        return text;
    const std::string separator = status_separator;
    std::string fitted;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find(separator, from), text.size());
        const std::string next = fitted.empty() ? text.substr(from, end - from) : fitted + "   " + text.substr(from, end - from);
        if (width(next) > max_width)
            break;
        fitted = next;
        from = end == text.size() ? end : text.find_first_not_of(' ', end);
        if (from == std::string::npos)
            break;
    }
    return fitted;
}

// --- camera navigation

float3 add(const float3& a, const float3& b);
float3 subtract(const float3& a, const float3& b);
float3 scale(const float3& a, float s);
float dot(const float3& a, const float3& b);
float3 cross(const float3& a, const float3& b);
float length(const float3& a);
// The unit vector, or (0, 0, 0) for a zero or non-finite length.
float3 normalized(const float3& a);
bool finite(const float3& a);
float3 apply(const matrix3x3& m, const float3& v);
matrix3x3 multiply(const matrix3x3& a, const matrix3x3& b);
matrix3x3 identity3();

// cos(angle) I + (1 - cos(angle)) a aT + sin(angle) [a]x with a the unit axis; a zero axis gives the identity.
matrix3x3 rotation_from_axis_angle(const float3& axis, float angle);
// Rz(z) Ry(y) Rx(x) of angles in degrees.
matrix3x3 rotation_from_euler_degrees(const float3& angles);

// The look-at values of a camera drag and the vectors fixed when it began.
struct camera_pose_t {
    float3 eye{}, target{}, up{};
};
struct drag_frame_t {
    float3 forward{}, right{};
    float3 pivot{};
};
// forward = unit(target - eye), right = unit(forward x world up).
drag_frame_t drag_frame(const camera_pose_t& pose);
// The pivot on the ray at the eye-target distance.
float3 ray_pivot(const float3& origin, const float3& direction, const camera_pose_t& pose);

// A quarter degree per pixel: pitch about the drag's right vector, yaw about the world up, about the pivot.
camera_pose_t orbit(const camera_pose_t& pose, const drag_frame_t& frame, float dx, float dy);
// Keeps the pivot under the ray: empty when the ray runs parallel to the pivot's plane.
std::optional<camera_pose_t> pan(const camera_pose_t& pose, const drag_frame_t& frame, const float3& origin,
                                 const float3& direction);

// The remembered surface distance of successive perspective dolly steps.
struct dolly_memory_t {
    float distance = FLT_MAX;
    int x = 0, y = 0;
};
// The signed step along the ray (positive moves away from the scene) for `amount`; `hit` with the pick's
// distance, taken at the mouse position (x, y).
double dolly_step(float amount, bool hit, float distance, dolly_memory_t& memory, int x, int y);
camera_pose_t dolly(const camera_pose_t& pose, const float3& direction, double step);
// The factor of an orthographic zoom step: exp(0.01 amount).
float ortho_zoom_factor(float amount);
// The dolly amount of a wheel event: -10 per notch forward; 0 for a wheel delta of 0.
float wheel_amount(int rotation, int delta);

// --- manipulator

// The parameters of the closest points of lines A and B; false when they are parallel.
bool closest_line_parameters(const float3& origin_a, const float3& direction_a, const float3& origin_b,
                             const float3& direction_b, float& t_a, float& t_b);
float3 world_axis(int axis);
// The point of the axis through `center` nearest the ray; the centre itself when they are parallel.
float3 grab_point(const float3& center, int axis, const float3& origin, const float3& direction);
// The centre a translate step moves to, or empty when the ray runs parallel to the axis.
std::optional<float3> translate_center(const float3& center, int axis, const float3& grab, const float3& origin,
                                       const float3& direction);
// A world offset in the frame of a parent whose inverse world matrix is given (translation not applied).
float3 parent_frame_delta(const matrix4x4& parent_inverse, const float3& delta);
// The Euler angles after turning by `angle` radians about the object's own axis (handle 3, 4 or 5).
float3 rotate_about_own_axis(const float3& angles, int handle, float angle);
// max(0.01, 1 + 0.02 accumulated).
float scale_factor(float accumulated);
// Handle 9 scales all three components, 6, 7 and 8 the one of their axis.
float3 scaled_value(const float3& start, int handle, float factor);

// The near and far distances that fit a box in front of a camera with this view matrix; the defaults
// (0.01, 10000) for the empty box or a box behind the camera.
std::array<float, 2> fit_depth_range(const matrix4x4& view, const std::array<float, 6>& box);

// The handle of the nearest record of an OpenGL selection buffer holding `records` hit records (the
// first record wins ties; a depth of 0xffffffff is never taken); -1 when there is none. Records that
// do not fit the buffer are not read.
int nearest_hit(const std::uint32_t* buffer, std::size_t size, int records);

// --- the output a new tab shows

// Of the names of a node's outputs that are images, the one a tab binds by default: "beauty(rgba)",
// "beauty(rgb)", "rgba", "rgb" in this order, else the smallest name (the core's list is a hash map, whose
// order would change the choice from run to run); empty when there is none.
std::string default_output_name(const std::vector<std::string>& image_outputs);

// --- typed values and menus

// A resolution field: base-10, empty or unreadable text 0, overflow saturated, then held to 16..32000.
int parse_resolution(const std::string& text);

struct resolution_t {
    int width;
    int height;
    const char* label;
};
const std::vector<resolution_t>& resolution_presets();
// The preset row matching the size; -1 for none ("Custom" never matches).
int checked_preset(int width, int height);
extern const char* const render_mode_names[6];

struct menu_entry_t {
    std::string label;
    int value;
    bool checked;
    friend bool operator==(const menu_entry_t& a, const menu_entry_t& b)
    {
        return a.label == b.label && a.value == b.value && a.checked == b.checked;
    }
};
// "Auto" (-1) and 1 to `processors`, the current count checked.
std::vector<menu_entry_t> thread_entries(int processors, int current);

// The saved image: linear and unclamped for "hdr" and "exr" (any case), else clamped with gamma 1/2.2.
struct save_limits_t {
    float lower[4];
    float upper[4];
    float gamma;
};
bool is_high_dynamic_range(const std::string& path);
save_limits_t save_limits(const std::string& path);

// A float converted to int, saturating at the int range; NaN gives 0.
int saturate_to_int(double value);

} // namespace dorevezuvi::view_math
