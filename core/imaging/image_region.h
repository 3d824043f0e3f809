// Image regions: the tile grid, the parallel fill of a caller's buffer in 16 x 16 tiles with the eighteen
// conversions, and the base that every imaging node's region class derives from.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/framework/allocation.h"
#include "core/imaging/output.h"

namespace quorvel {

constexpr std::int32_t region_tile_side = 16;
inline const sml::int2 region_tile_size{{region_tile_side, region_tile_side}};

// 16 x 16 tiles over a region's size, row after row of tiles from the top.
struct region_tile_grid_t {
    explicit region_tile_grid_t(const sml::int2& size);
    // First and last pixel (both included) of tile `tile`.
    void bounds(std::int64_t tile, sml::int2& first, sml::int2& last) const;

    sml::int2 size;
    std::int32_t across;
    std::int32_t down;
    std::int64_t count;
};

// What a fill writes: channel type and layout codes, row stride, buffer and gamma exponent.
struct pixel_request_t {
    std::int32_t channel_type;
    std::int32_t pixel_layout;
    std::int32_t row_stride;
    void* buffer;
    float gamma;

    // Whether the tables cover the codes.
    bool supported() const
    {
        return channel_type >= 0 && channel_type <= 1 && pixel_layout >= 0 && pixel_layout <= 2;
    }
};

// x^gamma for x > 0, 0 for x <= 0 (a negative colour raised to a fractional exponent would be NaN),
// NaN for NaN; gamma 1 leaves every value as it is. Four lanes at a time.
void gamma_power4(const float in[4], float gamma, float out[4]);
float gamma_power(float x, float gamma);
// The 8-bit value of x: values at or above 1 and NaN give 255, values at or below 0 give 0.
inline std::uint8_t to_u8(float x)
{
    const float m = !(x < 1.0f) ? 1.0f : (x > 0.0f ? x : 0.0f);
    return static_cast<std::uint8_t>(static_cast<int>(255.0f * m));
}

// Converts the first..last rectangle of a scratch tile read from a source of layout `source_layout` (four
// floats per pixel for RGB and RGBA, one for gray) into the request's buffer at the same positions.
void convert_tile(const float* scratch, std::int32_t scratch_stride, std::int32_t source_layout,
                  const pixel_request_t& request, const sml::int2& first, const sml::int2& last);

// The number of tasks of one fill: the task scheduler's default.
std::uint64_t fill_task_count();

// Aligned scratch memory for one tile or buffer; "memory allocation failed" when it cannot be had.
struct aligned_buffer_deleter_t {
    void operator()(void* p) const noexcept { aligned_free(p); }
};
using aligned_buffer_t = std::unique_ptr<float[], aligned_buffer_deleter_t>;
aligned_buffer_t allocate_floats(std::size_t count);

// Runs `task_count` tasks that claim tiles of `grid` from `next` and call `tile(task, first, last)` for
// each; an exception in a task cancels the rest and leaves the call.
void run_tile_tasks(const region_tile_grid_t& grid, std::atomic<std::int64_t>& next, std::uint64_t task_count,
                    const std::function<void(std::uint64_t task, const sml::int2& first, const sml::int2& last)>& tile);

// Reads a tile of `layout` from `region` into `destination` (the read that the layout names; nothing for
// other codes). The scratch pixel is four floats for RGB and RGBA, one for gray.
void read_tile(quorvel::i_output_image_region_t& region, std::int32_t layout, std::uint64_t task, const sml::int2& first,
               const sml::int2& last, std::int32_t row_stride, float* destination);
inline std::int32_t scratch_pixel_floats(std::int32_t layout) { return layout == api::layout_gray ? 1 : 4; }

// The tile loop of a fill: `task_count` tasks read the tiles of `grid` in `source_layout` into scratch
// memory of their own with `read(task, first, last, scratch_stride, scratch)` and convert them into the
// request's buffer.
void fill_request_tiles(
    const region_tile_grid_t& grid, std::atomic<std::int64_t>& next, std::uint64_t task_count,
    std::int32_t source_layout, const pixel_request_t& request,
    const std::function<void(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                             float* scratch)>& read);

// Begins `region` and ends it when it goes out of scope, also when an exception leaves the fill.
class region_fill_t {
public:
    region_fill_t(quorvel::i_output_image_region_t& region, std::uint64_t task_count, const sml::int2& tile_size)
        : region_(region)
    {
        region_.begin(task_count, tile_size);
    }
    ~region_fill_t() { region_.end(); }
    region_fill_t(const region_fill_t&) = delete;
    region_fill_t& operator=(const region_fill_t&) = delete;

private:
    quorvel::i_output_image_region_t& region_;
};

// Begins every region of a list in order; when one throws, ends the ones begun and passes the error on.
void begin_all(const std::vector<iface::iptr<quorvel::i_output_image_region_t>>& regions, std::uint64_t task_count,
               const sml::int2& tile_size);

// The base of every imaging node's region: geometry, reference count, the counted owner and the fill; the
// derived class supplies the internal reads.
class image_region_base_t : public api::i_output_image_region_t,
                            public quorvel::i_output_image_region_t,
                            public aligned_object_t {
public:
    // Throws std::invalid_argument for a rectangle that check_region_rectangle refuses.
    image_region_base_t(iface::iptr<iface::i_unknown_t> owner, const sml::int2& origin, const sml::int2& image_size,
                        const sml::int2& size);
    ~image_region_base_t() override = default;

    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::int32_t release() override;

    sml::int2 get_origin() override { return origin_; }
    sml::int2 get_image_size() override { return image_size_; }
    sml::int2 get_size() override { return grid_.size; }
    void get_pixels(std::int32_t channel_type, std::int32_t pixel_layout, std::int32_t row_stride, void* buffer,
                    float gamma) override;

    const region_tile_grid_t& grid() const { return grid_; }
    const iface::iptr<iface::i_unknown_t>& owner() const { return owner_; }

protected:
    // The source layout of the fill: the owner image's layout.
    std::int32_t owner_layout() const;

    std::atomic<std::int32_t> count_{0};
    sml::int2 origin_;
    sml::int2 image_size_;
    region_tile_grid_t grid_;
    std::atomic<std::int64_t> next_tile_{0};
    iface::iptr<iface::i_unknown_t> owner_;
    bool begun_ = false;
};

// A new region of class Region handed out through the public interface with one reference.
template <class Region, class... Args>
iface::iptr<api::i_output_image_region_t> make_region(Args&&... args)
{
    return iface::iptr<api::i_output_image_region_t>(
        static_cast<api::i_output_image_region_t*>(new Region(std::forward<Args>(args)...)));
}

// The internal interface of a source image's region over the same rectangle; null when the image gives none.
iface::iptr<quorvel::i_output_image_region_t> source_region(api::i_output_image_t* image, const sml::int2& origin,
                                                   const sml::int2& image_size, const sml::int2& size);

} // namespace quorvel
