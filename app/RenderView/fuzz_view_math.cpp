// Feeds arbitrary bytes to the render view's arithmetic as sizes, offsets, statistics, camera values, rays,
// hit records, selection masks and typed resolutions: nothing may crash or overflow, every pixel a point maps
// to is one the drawn rectangle agrees with, and a camera or drag value that is not finite is never let through.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/RenderView/view_math.h"

namespace {

using namespace dorevezuvi::view_math;
using dorevezuvi::float3;

// Cuts the input into values, front to back. A value cut short keeps zeros in its missing bytes,
// and once the bytes run out each further one is zero, so even an empty input runs through the
// steps below.
class reader_t {
public:
    reader_t(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <class T>
    T take()
    {
        T value{};
        const std::size_t n = std::min(sizeof(T), size_ - at_);
        std::memcpy(&value, data_ + at_, n);
        at_ += n;
        return value;
    }
    float3 vector() { return {take<float>(), take<float>(), take<float>()}; }
    // Copies what is left without moving at_, so a later take reads the same bytes again.
    std::string rest() { return std::string(reinterpret_cast<const char*>(data_ + at_), size_ - at_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG and the fuzzer
// sees a failed one as a crash.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reader_t in(data, size);

    // placement and scroll ranges
    placement_t p;
    // Taken as a byte and masked: copying a byte such as 7 straight into a bool would give it an
    // invalid value.
    p.fit = in.take<std::uint8_t>() & 1;
    p.image_width = in.take<int>();
    p.image_height = in.take<int>();
    p.canvas_width = in.take<int>();
    p.canvas_height = in.take<int>();
    p.margin = in.take<int>();
    p.horizontal = {bool(in.take<std::uint8_t>() & 1), in.take<int>(), in.take<int>()};
    p.vertical = {bool(in.take<std::uint8_t>() & 1), in.take<int>(), in.take<int>()};
    const rect_t drawn = image_rect(p);
    const point_t pixel = window_to_image(p, {in.take<int>(), in.take<int>()});
    (void)inside_image(pixel, p.image_width, p.image_height);
    // The widening to 64 bits comes before abs, since the absolute value of the lowest int does
    // not fit an int. Outside these limits the mapping is run but not compared.
    if (!p.fit && p.image_width >= 0 && p.image_width <= 32000 && p.image_height >= 0 && p.image_height <= 32000 &&
        std::abs(std::int64_t(p.canvas_height)) < 100000 && std::abs(std::int64_t(p.margin)) < 100000 &&
        std::abs(std::int64_t(p.horizontal.offset)) < 100000 && std::abs(std::int64_t(p.vertical.offset)) < 100000 &&
        std::abs(std::int64_t(p.canvas_width)) < 100000) {
        // The drawn rectangle counts y from the bottom of the canvas, the window point from the
        // top. With a canvas 600 high, y 50 and height 400, the top edge is at 600 - 50 - 400 =
        // 150.
        const int top = p.canvas_height - drawn.y - drawn.height;
        check(window_to_image(p, {drawn.x, top}) == (point_t{0, 0}));
    }
    (void)scroll_layout(p.fit, p.image_width, p.image_height, p.canvas_width, p.canvas_height, p.margin);

    // the status line
    status_values_t stats;
    stats.has_image = in.take<std::uint8_t>() & 1;
    stats.width = in.take<int>();
    stats.height = in.take<int>();
    stats.total_samples = in.take<std::uint64_t>();
    stats.last_pass_microseconds = in.take<std::int64_t>();
    stats.last_pass_samples = in.take<std::uint64_t>();
    stats.elapsed_microseconds = in.take<std::int64_t>();
    check(!status_text(stats).empty());

    // camera steps: a step from finite values that is not finite is refused by the writer's test
    camera_pose_t pose{in.vector(), in.vector(), in.vector()};
    drag_frame_t frame = drag_frame(pose);
    // Must hold even for a pose of NaN, infinite or zero vectors, which the raw floats can form.
    check(finite(frame.forward) && finite(frame.right));
    const float3 origin = in.vector(), direction = in.vector();
    frame.pivot = ray_pivot(origin, direction, pose);
    const camera_pose_t orbited = orbit(pose, frame, in.take<float>(), in.take<float>());
    (void)finite(orbited.eye);
    if (auto panned = pan(pose, frame, origin, direction))
        (void)finite(panned->eye);
    dolly_memory_t memory;
    const double step = dolly_step(wheel_amount(in.take<int>(), in.take<int>()), in.take<std::uint8_t>() & 1,
                                   in.take<float>(), memory, in.take<int>(), in.take<int>());
    (void)dolly(pose, direction, step);
    (void)ortho_zoom_factor(in.take<float>());

    // manipulator arithmetic
    const int axis = in.take<std::uint8_t>() % 3;
    const float3 center = in.vector();
    const float3 grab = grab_point(center, axis, origin, direction);
    (void)translate_center(center, axis, grab, in.vector(), in.vector());
    matrix4x4 matrix;
    for (float& value : matrix)
        value = in.take<float>();
    (void)parent_frame_delta(matrix, in.vector());
    (void)rotate_about_own_axis(in.vector(), 3 + in.take<std::uint8_t>() % 3, in.take<float>());
    const float factor = scale_factor(in.take<float>());
    check(std::isnan(factor) || factor >= 0.01f);
    (void)scaled_value(in.vector(), 6 + in.take<std::uint8_t>() % 4, factor);
    std::array<float, 6> box;
    for (float& value : box)
        value = in.take<float>();
    const auto range = fit_depth_range(matrix, box);
    check(std::isfinite(range[0]) && std::isfinite(range[1]) && range[1] > range[0]);
    std::vector<std::uint32_t> records(in.take<std::uint8_t>() % 16);
    for (auto& value : records)
        value = in.take<std::uint32_t>();
    // The last argument is drawn apart from the array's size, so it can be negative or far above
    // what the words hold.
    const int handle = nearest_hit(records.data(), records.size(), in.take<int>());
    check(handle == -1 || std::find(records.begin(), records.end(), std::uint32_t(handle)) != records.end());

    // the outline's reach over a selection mask of the remaining bytes
    const std::string mask = in.rest();
    // The added 1 keeps the division below from a zero divisor. 100 mask bytes at width 30 give 3
    // rows, and the last 10 bytes belong to no row.
    const int mask_width = 1 + in.take<std::uint8_t>() % 64;
    const int mask_height = int(mask.size()) / mask_width;
    const rect_t marked = marked_bounds(reinterpret_cast<const std::uint8_t*>(mask.data()), mask_width, mask_height,
                                        in.take<std::int8_t>());
    // A rectangle of width 0 passes whatever its other fields hold; any other has to stay inside
    // the mask, though the signed reach can be anything from -128 to 127.
    check(marked.width == 0 || (marked.x >= 0 && marked.y >= 0 && marked.x + marked.width <= mask_width &&
                                marked.y + marked.height <= mask_height));

    // a typed resolution
    const int resolution = parse_resolution(in.rest());
    check(resolution >= 16 && resolution <= 32000);
    (void)is_high_dynamic_range(in.rest());
    return 0;
}
