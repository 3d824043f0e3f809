// ReinhardToneMapping: class data, the statistics pass and the mapped reads.
#include "core/imaging/reinhard_tone_mapping.h"

#include <array>

#include "core/framework/node_class.h"
#include "core/imaging/null_output_image.h"

namespace quorvel {

// Turns one fill's statistics and the three parameters into the two factors that stay fixed for
// each pixel of that fill. The mean divides k alone, so a brighter input lowers the whole curve,
// while w depends on pre_scale and burn and not on the image.
reinhard_factors_t reinhard_factors(float pre_scale, float post_scale, float burn, float luminance_sum,
                                    std::int64_t luminance_count)
{
    float mean = 1.0f;
    // With no positive luminance measured the mean stays 1, which keeps the division in k defined
    // for a black or empty input.
    if (luminance_sum > 0.0f)
        mean = luminance_sum / static_cast<float>(luminance_count <= 1 ? 1 : luminance_count);
    const float white = (pre_scale * burn) * 0.1f;
    // The defaults 1, 1 and 0.75 give white = 0.075 and w = 1 / 0.005625, about 177.8; a measured
    // sum of 50 over 100 pixels then gives k = 0.1 / 0.5 = 0.2. A white of zero or below would
    // divide by zero or lose its sign in the square, so it takes the fixed w instead.
    const float w = white > 0.0f ? 1.0f / (white * white) : 100000.0f;
    const float k = ((pre_scale * post_scale) * 0.1f) / mean;
    return reinhard_factors_t{k, w};
}

namespace {

// A fill runs as begin, any number of reads, then end. The curve needs the mean of the whole
// rectangle before the first pixel can be mapped, so begin pulls the input through once, tile by
// tile, keeping a copy and a luminance sum. The reads work from that copy and the two factors and
// change no member.
class reinhard_tone_mapping_region_t final : public image_region_base_t {
public:
    reinhard_tone_mapping_region_t(iface::iptr<iface::i_unknown_t> owner, const sml::int2& origin,
                                   const sml::int2& image_size, const sml::int2& size,
                                   iface::iptr<api::i_output_image_t> input,
                                   iface::iptr<quorvel::i_output_image_region_t> input_region,
                                   std::array<iface::iptr<i_float_t>, 3> parameters)
        : image_region_base_t(std::move(owner), origin, image_size, size), parameters_(std::move(parameters)),
          input_(std::move(input)), input_region_(std::move(input_region))
    {
    }

    // Members are set after the work that can throw, and begun_ last of all, so a failed begin
    // leaves the region not begun and the next call starts over. A repeated call before end keeps
    // the copy and factors it has.
    void begin(std::uint64_t task_count, const sml::int2& tile_size) override
    {
        if (begun_)
            return;
        // These stand in for a parameter without a source and equal the plug defaults in
        // class_data, in the order pre-scale, post-scale, burn.
        float values[3] = {1.0f, 1.0f, 0.75f};
        for (int i = 0; i < 3; ++i)
            if (parameters_[i])
                values[i] = parameters_[i]->value();
        const std::int32_t layout = input_->get_pixel_layout();
        // A layout outside 0 to 2 gives zero floats a pixel: the measuring pass is skipped, and
        // the factors come from a sum and count of zero.
        const std::int32_t pixel_floats = layout >= 0 && layout <= 2 ? scratch_pixel_floats(layout) : 0;
        // from the region's origin to the far corner of the image; the rectangle check keeps tiles inside
        const std::int64_t width = image_size_[0] - origin_[0];
        const std::int64_t height = image_size_[1] - origin_[1];
        // Allocated before the input region is begun, so that a failure here leaves no begin to
        // undo.
        aligned_buffer_t buffer = allocate_floats(std::size_t(width * height * pixel_floats));
        const std::int32_t stride = static_cast<std::int32_t>(width * pixel_floats * 4);

        input_region_->begin(task_count, tile_size);
        try {
            // One sum and count per task lets the tasks add without a lock or atomics; they are
            // joined below once the tiles are done.
            std::vector<std::pair<float, std::int64_t>> results(task_count, {0.0f, 0});
            if (pixel_floats > 0) {
                std::vector<aligned_buffer_t> scratch(task_count);
                next_tile_.store(0);
                run_tile_tasks(grid_, next_tile_, task_count,
                               [&](std::uint64_t task, const sml::int2& first, const sml::int2& last) {
                                   // A task's scratch is made at its first tile and used again for
                                   // its later ones, so a task that gets no tile allocates
                                   // nothing. Four floats a pixel is room enough for the layouts
                                   // measured here.
                                   if (!scratch[task])
                                       scratch[task] = allocate_floats(std::size_t(tile_size[0]) * tile_size[1] * 4);
                                   measure_tile(layout, pixel_floats, task, first, last, scratch[task].get(),
                                                buffer.get(), stride, results[task]);
                               });
            }
            float sum = 0.0f;
            std::int64_t count = 0;
            for (const auto& result : results) {
                sum += result.first;
                count += result.second;
            }
            const reinhard_factors_t factors = reinhard_factors(values[0], values[1], values[2], sum, count);
            k_ = factors.k;
            w_ = factors.w;
        } catch (...) {
            // The input's begin may have taken something that its end gives back, such as the film
            // lock of a renderer output region, so the two must pair up on the failing path too.
            input_region_->end();
            throw;
        }
        buffer_ = std::move(buffer);
        stride_ = stride;
        layout_ = layout;
        begun_ = true;
    }

    void read_rgba(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        map(api::layout_rgba, first, last, stride, destination);
    }
    void read_rgb(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                  float* destination) override
    {
        map(api::layout_rgb, first, last, stride, destination);
    }
    void read_gray(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        map(api::layout_gray, first, last, stride, destination);
    }
    void end() override
    {
        // The copy stays allocated until the next begin replaces it. Clearing begun_ makes that
        // begin measure again and so pick up changed pixels and parameters.
        input_region_->end();
        begun_ = false;
    }

private:
    void measure_tile(std::int32_t layout, std::int32_t pixel_floats, std::uint64_t task, const sml::int2& first,
                      const sml::int2& last, float* scratch, float* buffer, std::int32_t stride,
                      std::pair<float, std::int64_t>& result)
    {
        // The corners are inclusive: a tile from x = 16 to x = 19 has 4 columns.
        const std::int32_t columns = last[0] - first[0] + 1;
        const std::int32_t scratch_stride = region_tile_side * pixel_floats * 4;
        read_tile(*input_region_, layout, task, first, last, scratch_stride, scratch);
        // Starts from what the task has gathered so far, since one task may measure several tiles
        // into the same result.
        float sum = result.first;
        std::int64_t count = result.second;
        for (std::int32_t y = first[1]; y <= last[1]; ++y) {
            // Scratch rows lie a full tile side apart even for a narrow tile at the edge, while
            // the copy's rows are as long as its own width. Hence the two pitches, and a copy of
            // just the tile's columns.
            const float* in = scratch + std::ptrdiff_t{y - first[1]} * region_tile_side * pixel_floats;
            float* out = buffer + std::ptrdiff_t{y} * (stride / 4) + std::ptrdiff_t{first[0]} * pixel_floats;
            std::copy(in, in + std::ptrdiff_t{columns} * pixel_floats, out);
            for (std::int32_t x = 0; x < columns; ++x, in += pixel_floats) {
                const float y_value = pixel_floats == 1 ? in[0] : luminance(in[0], in[1], in[2]);
                // Pixels without positive luminance are copied but not counted, so a black
                // background does not pull the mean down: 0, 0.2 and 0.6 average to 0.4, not 0.27.
                // A NaN fails the comparison as well and stays out of the sum.
                if (y_value > 0.0f) {
                    sum += y_value;
                    ++count;
                }
            }
        }
        result = {sum, count};
    }

    void map(std::int32_t read, const sml::int2& first, const sml::int2& last, std::int32_t stride,
             float* destination) const
    {
        // The copy is in the input's own layout and is not converted here; a read in another
        // layout, or before the first begin, leaves the destination as it was.
        if (!buffer_ || layout_ != read)
            return;
        const float k = k_, w = w_;
        const std::int32_t floats = scratch_pixel_floats(read);
        for (std::int32_t y = first[1]; y <= last[1]; ++y) {
            const float* in = buffer_.get() + std::ptrdiff_t{y} * (stride_ / 4) + std::ptrdiff_t{first[0]} * floats;
            float* out = reinterpret_cast<float*>(reinterpret_cast<char*>(destination) +
                                                  std::ptrdiff_t{y - first[1]} * stride);
            for (std::int32_t x = first[0]; x <= last[0]; ++x, in += floats, out += floats) {
                if (read == api::layout_gray) {
                    const float v = in[0];
                    out[0] = v * (k * (1.0f + w * v) / (v + 1.0f));
                    continue;
                }
                const float y_value = luminance(in[0], in[1], in[2]);
                // The denominator is 1 + L written out with the luminance weights. One factor
                // scales the three channels, which keeps their ratios and so the hue. With k = 0.1
                // and w = 177.8, a luminance of 1 gives f = 0.1 x 178.8 / 2, about 8.9.
                const float f =
                    k * (1.0f + w * y_value) / (((1.0f + 0.212671f * in[0]) + 0.71516f * in[1]) + 0.072169f * in[2]);
                out[0] = in[0] * f;
                out[1] = in[1] * f;
                out[2] = in[2] * f;
                // Alpha passes through unscaled; in an RGB read the fourth float is no alpha and
                // is scaled with the others.
                out[3] = read == api::layout_rgb ? in[3] * f : in[3];
            }
        }
    }

    std::array<iface::iptr<i_float_t>, 3> parameters_;
    iface::iptr<api::i_output_image_t> input_;
    iface::iptr<quorvel::i_output_image_region_t> input_region_;
    // Rows start at the region's origin and are stride_ bytes apart, hence the division by 4
    // wherever floats are indexed.
    aligned_buffer_t buffer_;
    std::int32_t stride_ = 0;
    std::int32_t layout_ = api::layout_none;
    float k_ = 0.0f;
    float w_ = 0.0f;
};

} // namespace

// Built at the first call and shared from then on; C++ makes the initialisation of a local static
// run once even when threads race to it. The plugs are listed in the order of plug_index_t.
const node_class_data_t& reinhard_tone_mapping_imp_t::class_data()
{
    static const node_class_data_t data(quorvel::node_class_description_t{
        clsids::ReinhardToneMapping,
        node_class_info(clsids::ReinhardToneMapping, imaging_interfaces()),
        "Imaging node that applies a Reinhard tone mapping operator to transform a high dynamic range image to a "
        "low dynamic range image.",
        {"http://en.wikipedia.org/wiki/Tone_mapping",
         "http://www.cs.utah.edu/~reinhard/cdrom/tonemap.pdf"},
        {
            {input_image_plug, "input image", image_input_ids(), false, &null_output_image_t::make_node,
             plug_text_info("Output Image", "The input image the tone mapping operator is to be applied to.")},
            {pre_scale_plug, "pre-scale", {iids::i_float_t}, false, float_t::default_source(1.0f),
             plug_slider_info("Pre-Scale", "Scale to be applied to the input image before the tone mapping.", "linear",
                              0.001f, 1000.0f, 0.1f, 10.0f)},
            {post_scale_plug, "post-scale", {iids::i_float_t}, false, float_t::default_source(1.0f),
             plug_slider_info("Post-Scale", "Scale to be applied after the tone mapping.", "linear", 0.001f, 1000.0f,
                              0.1f, 10.0f)},
            {burn_plug, "burn", {iids::i_float_t}, false, float_t::default_source(0.75f),
             plug_slider_info("Burn", "Amount of burn.", "linear", 0.01f, 2.0f, 0.01f, 2.0f)},
        }});
    return data;
}

iface::iptr<api::i_output_image_region_t> reinhard_tone_mapping_imp_t::make_input_region(
    const sml::int2& origin, const sml::int2& image_size, const sml::int2& size, iface::iptr<api::i_output_image_t> input,
    iface::iptr<quorvel::i_output_image_region_t> input_region)
{
    // The region gets the parameters' sources, not their values, so a value changed after the
    // region was made takes effect at its next begin.
    return make_region<reinhard_tone_mapping_region_t>(identity(), origin, image_size, size, std::move(input), std::move(input_region),
                                                       parameter_sources());
}

QUORVEL_NODE_CLASS(node_class_of<reinhard_tone_mapping_t>());

} // namespace quorvel
