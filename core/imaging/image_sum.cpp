// ImageSum: class data, the layout rule and the summing reads.
#include "core/imaging/image_sum.h"

#include <cstring>

#include "core/framework/node_class.h"

namespace quorvel {

namespace {

// Adds images of equal size pixel by pixel, in two stages: the node settles what is summed, and a
// region does the reading. The node's update takes size and widest layout from the connected
// images and keeps them as inputs; create_region asks each input for a region of the same
// rectangle and passes the pairs on. Within the region, inputs and source regions match index for
// index. begin has to precede the reads, since it opens the sources and gives each task a scratch
// buffer of its own; a read then fetches one input after another into that buffer and adds it to
// the destination.
class image_sum_region_t final : public image_region_base_t {
public:
    image_sum_region_t(iface::iptr<iface::i_unknown_t> owner, const sml::int2& origin, const sml::int2& image_size,
                       const sml::int2& size, std::vector<image_sum_imp_t::input_t> inputs,
                       std::vector<iface::iptr<quorvel::i_output_image_region_t>> regions, std::int32_t sum_layout)
        : image_region_base_t(std::move(owner), origin, image_size, size), inputs_(std::move(inputs)),
          regions_(std::move(regions)), sum_layout_(sum_layout)
    {
    }

    void begin(std::uint64_t task_count, const sml::int2& tile_size) override
    {
        // A second begin without an end between them changes nothing, so the sources are not
        // opened twice.
        if (begun_)
            return;
        // Sized for the sum's layout, the widest among the inputs, so a tile of any input fits.
        const std::int32_t floats = scratch_pixel_floats(sum_layout_);
        std::vector<aligned_buffer_t> scratch(task_count);
        for (auto& tile : scratch)
            tile = allocate_floats(std::size_t(tile_size[0]) * tile_size[1] * floats);
        begin_all(regions_, task_count, tile_size);
        // The members change only after the allocations and the sources' begin have succeeded; an
        // exception before this leaves begun_ false, and begin can be called again.
        scratch_ = std::move(scratch);
        // In bytes: a tile 64 pixels wide with 4 floats per pixel gives 1024.
        scratch_stride_ = tile_size[0] * floats * 4;
        begun_ = true;
    }
    void read_rgba(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        add(api::layout_rgba, task, first, last, stride, destination);
    }
    void read_rgb(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                  float* destination) override
    {
        add(api::layout_rgb, task, first, last, stride, destination);
    }
    void read_gray(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        add(api::layout_gray, task, first, last, stride, destination);
    }
    void end() override
    {
        for (const auto& region : regions_)
            region->end();
        // The scratch buffers stay allocated until the next begin replaces them.
        begun_ = false;
    }

private:
    void add(std::int32_t read, std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
             float* destination)
    {
        const std::int32_t out_floats = scratch_pixel_floats(read);
        // The inputs are added onto the destination, so it must start at zero. The rectangle is
        // widened to count floats instead of pixels: x from 0 to 63 with 4 floats each becomes 0
        // to 255.
        for_each_pixel<1>(first, sml::int2{{first[0] + (last[0] - first[0] + 1) * out_floats - 1, last[1]}}, stride,
                          destination, [](float* p) { *p = 0.0f; });
        // A task number beyond those given to begin, or a read before the first begin, leaves the
        // zeros just written.
        if (task >= scratch_.size())
            return;
        float* scratch = scratch_[task].get();
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            const std::int32_t layout = inputs_[i].layout;
            if (layout < api::layout_gray || layout > api::layout_rgba)
                continue;
            // a wider input than the sum adds nothing (never met with the list the update built)
            if ((read == api::layout_gray && layout != api::layout_gray) ||
                (read == api::layout_rgb && layout == api::layout_rgba))
                continue;
            // Each input is read in its own layout and widened in the loop below, which is why
            // input and output advance by different numbers of floats.
            read_tile(*regions_[i], layout, task, first, last, scratch_stride_, scratch);
            const std::int32_t in_floats = scratch_pixel_floats(layout);
            for (std::int32_t y = first[1]; y <= last[1]; ++y) {
                // The scratch stride is divided by 4 to step in floats, while the destination is
                // addressed through char because its stride is in bytes. Both start at the tile's
                // first pixel, not at the image's.
                const float* in = scratch + std::ptrdiff_t{y - first[1]} * (scratch_stride_ / 4);
                float* out = reinterpret_cast<float*>(reinterpret_cast<char*>(destination) +
                                                      std::ptrdiff_t{y - first[1]} * stride);
                for (std::int32_t x = first[0]; x <= last[0]; ++x, in += in_floats, out += out_floats) {
                    if (read == api::layout_gray) {
                        out[0] += in[0];
                    } else if (layout == api::layout_gray) {
                        out[0] += in[0];
                        out[1] += in[0];
                        out[2] += in[0];
                        // An input without alpha counts as opaque, and the alphas are added like
                        // colours: two gray inputs read as rgba give alpha 2. In an rgb read the
                        // fourth float is only padding.
                        out[3] += read == api::layout_rgba ? 1.0f : in[0];
                    } else {
                        out[0] += in[0];
                        out[1] += in[1];
                        out[2] += in[2];
                        out[3] += read == api::layout_rgba && layout == api::layout_rgb ? 1.0f : in[3];
                    }
                }
            }
        }
    }

    std::vector<image_sum_imp_t::input_t> inputs_;
    std::vector<iface::iptr<quorvel::i_output_image_region_t>> regions_;
    std::int32_t sum_layout_;
    std::vector<aligned_buffer_t> scratch_;
    std::int32_t scratch_stride_ = 0;
};

} // namespace

const node_class_data_t& image_sum_imp_t::class_data()
{
    // Built at the first call and shared by all later ones; the language makes this initialisation
    // safe across threads.
    static const node_class_data_t data(quorvel::node_class_description_t{
        clsids::ImageSum,
        node_class_info(clsids::ImageSum, imaging_interfaces()),
        "Imaging node that computes the sum of multiple images.",
        {},
        {
            {input_images_plug, "input images", image_input_ids(), true, {},
             plug_text_info("Input Images", "The images of which the sum is to be computed.")},
        }});
    return data;
}

void image_sum_imp_t::on_update(update_context_t)
{
    // Everything is reset first, so an update that finds no usable images keeps nothing from the
    // one before.
    inputs_.clear();
    layout_ = api::layout_none;
    size_ = sml::int2{{0, 0}};
    const iface::iptr<api::i_plug1_t> plug = plug_at(input_images_plug);
    std::vector<iface::iptr<api::i_output_image_t>> images;
    if (plug) {
        // in the order of the plug's connections
        for (const auto& source : plug->connections())
            images.push_back(iface::query<api::i_output_image_t>(source));
    }
    if (!images.empty() && images[0]) {
        layout_ = images[0]->get_pixel_layout();
        size_ = images[0]->get_size();
        for (const auto& image : images) {
            if (!image || image->get_size() != size_) {
                // layout_none serves as the failure mark for the tests after the loop.
                layout_ = api::layout_none;
                break;
            }
            const std::int32_t layout = image->get_pixel_layout();
            // The layout only grows: gray, rgb, gray ends as rgb, and one rgba input anywhere
            // makes the sum rgba.
            if ((layout_ == api::layout_gray && (layout == api::layout_rgb || layout == api::layout_rgba)) ||
                (layout_ == api::layout_rgb && layout == api::layout_rgba))
                layout_ = layout;
        }
        // The inputs are kept only after all of them have passed, so the list is either complete
        // or empty.
        if (layout_ != api::layout_none)
            for (const auto& image : images)
                inputs_.push_back(input_t{image, image->get_pixel_layout()});
    }
    // inputs_ is empty here, so regions of this default image have nothing to add and read as
    // zeros.
    if (layout_ == api::layout_none) {
        layout_ = api::layout_gray;
        size_ = sml::int2{{128, 128}};
    }
    evaluated();
}

iface::iptr<api::i_output_image_region_t> image_sum_imp_t::create_region(const sml::int2& origin,
                                                                         const sml::int2& image_size,
                                                                         const sml::int2& size)
{
    check_region_rectangle(origin, image_size, size);
    std::vector<input_t> inputs;
    std::vector<iface::iptr<quorvel::i_output_image_region_t>> regions;
    for (const input_t& input : inputs_) {
        // an input that gives no region is left out
        auto region = source_region(input.image.get(), origin, image_size, size);
        if (!region)
            continue;
        // Both lists grow together, because the region pairs them by index. They are its own
        // copies, so a later update of the node does not change a region already made.
        inputs.push_back(input);
        regions.push_back(std::move(region));
    }
    // The node's layout is passed even when inputs were left out, so the scratch size still covers
    // every one that remains.
    return make_region<image_sum_region_t>(identity(), origin, image_size, size, std::move(inputs), std::move(regions),
                                           layout_);
}

QUORVEL_NODE_CLASS(node_class_of<image_sum_t>());

} // namespace quorvel
