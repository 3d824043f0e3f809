// ImageLuminance: class data and the luminance reads.
#include "core/imaging/image_luminance.h"

#include "core/framework/node_class.h"
#include "core/imaging/null_output_image.h"

namespace quorvel {

namespace {

// Turns an input image into gray by reading each tile in the input's own layout and reducing every
// pixel to one luminance value. prepare records that layout and allocates one scratch buffer per
// task; read_gray then fills the buffer of its task and writes the result to the destination.
// Since tasks never share a buffer, the reads need no lock, but prepare must have run before them.
class image_luminance_region_t final : public pass_through_region_t {
public:
    using pass_through_region_t::pass_through_region_t;

    // The node reports a gray layout, so get_pixels reaches read_gray only; the two colour reads
    // leave the destination untouched.
    void read_rgba(std::uint64_t, const sml::int2&, const sml::int2&, std::int32_t, float*) override {}
    void read_rgb(std::uint64_t, const sml::int2&, const sml::int2&, std::int32_t, float*) override {}
    void read_gray(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        // An input without a known layout, or a task number beyond the count given to prepare,
        // leaves the destination unwritten.
        if (input_layout_ < api::layout_gray || input_layout_ > api::layout_rgba || task >= scratch_.size())
            return;
        const std::int32_t floats = scratch_pixel_floats(input_layout_);
        // Scratch rows are packed to the width of this tile, in bytes. For x from 64 to 69 with 4
        // floats per pixel that is 6 * 4 * 4 = 96 bytes, or 24 floats per row.
        const std::int32_t scratch_stride = (last[0] - first[0] + 1) * floats * 4;
        float* scratch = scratch_[task].get();
        read_tile(*input_region_, input_layout_, task, first, last, scratch_stride, scratch);
        for (std::int32_t y = first[1]; y <= last[1]; ++y) {
            const float* in = scratch + std::ptrdiff_t{y - first[1]} * (scratch_stride / 4);
            // The caller's stride is in bytes, hence the step through char; row 0 of the
            // destination is the tile's first row.
            float* out = reinterpret_cast<float*>(reinterpret_cast<char*>(destination) +
                                                  std::ptrdiff_t{y - first[1]} * stride);
            for (std::int32_t x = first[0]; x <= last[0]; ++x, in += floats)
                *out++ = floats == 1 ? in[0] : luminance(in[0], in[1], in[2]);
        }
    }

protected:
    void prepare(std::uint64_t task_count, const sml::int2& tile_size) override
    {
        input_layout_ = input_->get_pixel_layout();
        std::vector<aligned_buffer_t> scratch(task_count);
        // Sized for 4 floats per pixel, so a full tile fits whatever the layout. The buffers are
        // built in a local vector, so a failed allocation leaves scratch_ as it was.
        for (auto& tile : scratch)
            tile = allocate_floats(std::size_t(tile_size[0]) * std::size_t(tile_size[1]) * 4);
        scratch_ = std::move(scratch);
    }

private:
    std::int32_t input_layout_ = api::layout_none;
    std::vector<aligned_buffer_t> scratch_;
};

} // namespace

const node_class_data_t& image_luminance_imp_t::class_data()
{
    static const node_class_data_t data(quorvel::node_class_description_t{
        clsids::ImageLuminance,
        node_class_info(clsids::ImageLuminance, imaging_interfaces()),
        "Imaging node to compute the luminance(grayscale) from a color image.",
        {"http://en.wikipedia.org/wiki/Relative_luminance"},
        {
            {input_image_plug, "input image", image_input_ids(), false, &null_output_image_t::make_node,
             plug_text_info("Input Image", "Color image for which the luminance is to be computed.")},
        }});
    return data;
}

iface::iptr<api::i_output_image_region_t> image_luminance_imp_t::make_input_region(
    const sml::int2& origin, const sml::int2& image_size, const sml::int2& size, iface::iptr<api::i_output_image_t> input,
    iface::iptr<quorvel::i_output_image_region_t> input_region)
{
    return make_region<image_luminance_region_t>(identity(), origin, image_size, size, std::move(input), std::move(input_region));
}

QUORVEL_NODE_CLASS(node_class_of<image_luminance_t>());

} // namespace quorvel
