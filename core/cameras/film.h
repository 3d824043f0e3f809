// The image film's interface and the records that integrators fill and samplers hand to it: samples with
// their CIE XYZ contributions, the sample layers, and the pixels that accumulate them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cameras/filter.h"
#include "core/framework/ids.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel {

// One output's share of a sample: its colour in CIE XYZ and the output it goes to.
struct film_contribution_t {
    float x, y, z;
    std::int32_t output;
};
static_assert(sizeof(film_contribution_t) == 16, "contributions are four 32-bit fields");

// One camera or light sample, as a list element. Pixel (i, j) covers [i, i + 1) x [j, j + 1).
struct film_sample_t {
    float raster_x;
    float raster_y;
    // copied with the sample, never read by the film (the integrators' own value)
    float integrator_value;
    float weight;
    std::int32_t layer;
    std::int32_t contribution_count;
    const film_contribution_t* contributions;
    film_sample_t* next;
};

// Layer kinds: a weight-normalised layer reads as sum / weight sum, any other kind as splat scale x sum.
constexpr std::int32_t film_layer_weight_normalised = 1;

// One sample layer ("eye" samples, "light" splats), supplied by the integrator.
struct film_layer_t {
    std::string name;
    std::int32_t kind;
};

// The weighted sums of the samples' X, Y, Z and of their weights.
struct alignas(16) film_pixel_t {
    float x, y, z, w;
};

struct i_film_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_film_t;

    // Set-up for a render: the image size, the bucket size (the renderer's tiles), the number of worker
    // indices that will add samples, one filter per output (held until the next init) and the layers.
    // Every buffer is rebuilt and zeroed; begin_pass must follow before samples are added. Refuses
    // arguments it cannot honour with std::invalid_argument (see the film), leaving the film as it was.
    virtual void init(const sml::int2& resolution, const sml::int2& bucket_size, std::uint64_t thread_count,
                      const std::vector<i_filter_t*>& output_filters, const std::vector<film_layer_t>& layers) = 0;
    // Drops the samples of the previous pass; pass 0 clears the image when it is splatted.
    virtual void begin_pass(std::int32_t pass_index) = 0;
    // Filters the pass's samples into the pixels in parallel tasks. `scale` multiplies the layers that are
    // not weight-normalised at read-out. A stop request above 0 ends the splat of a pass after pass 0
    // before the next few buckets; finish_splat goes on with it. `thread_count` is not read.
    virtual void splat(std::int32_t thread_count, float scale, const std::atomic<std::int64_t>* stop_request) = 0;
    // The film lock: recursive; init and splat take it, readers hold it around their reads.
    virtual void lock() = 0;
    // Reads of the rectangle first..last (inclusive) into rows `row_stride` bytes apart. The reads take no
    // lock. A pixel outside the film or of an output the film does not have reads as a pixel that no sample
    // reached.
    virtual void read_rgba(std::int32_t color_output, bool invert_color, std::int32_t alpha_output,
                           bool invert_alpha, const sml::int2& first, const sml::int2& last, std::int32_t row_stride,
                           float* destination) const = 0;
    // R, G, B and a fourth float equal to B.
    virtual void read_rgb(std::int32_t output, bool invert, const sml::int2& first, const sml::int2& last,
                          std::int32_t row_stride, float* destination) const = 0;
    // The luminance Y.
    virtual void read_gray(std::int32_t output, bool invert, const sml::int2& first, const sml::int2& last,
                           std::int32_t row_stride, float* destination) const = 0;
    // Only the thread that holds the lock may release it (std::logic_error otherwise).
    virtual void unlock() = 0;
    // Files copies of the list starting at *samples into the buckets their footprint reaches, in the pool
    // of `thread_index` (below the init's thread count, else std::out_of_range; one caller per index at a
    // time). The caller's records are not changed and may be reused when the call returns. `context` is
    // not read; `weight_scale` multiplies every sample's weight. A sample outside the image, at no number
    // or in a layer the film lacks is dropped; missing contributions or a count below 0 read as none; more
    // than 4094 contributions (one pool block) are refused with std::length_error.
    virtual void add_samples(std::uint64_t thread_index, film_sample_t* const* samples, void* context,
                             float weight_scale) = 0;
    virtual sml::int2 resolution() const = 0;
    // Goes on with the pass's last splat where a stop request ended it, over the buckets it had not
    // reached, at its scale, until this call's stop request ends it in turn. Answers whether every sample
    // of the pass is now in the pixels: true at once after a splat that ended whole, false when no splat
    // ran since the last begin_pass or init.
    virtual bool finish_splat(const std::atomic<std::int64_t>* stop_request) = 0;
};

} // namespace quorvel
