// RGBACombine: class data, the size rule and the combining reads.
#include "core/imaging/rgba_combine.h"

#include <cstring>

#include "core/framework/node_class.h"
#include "core/imaging/null_output_image.h"

namespace quorvel {

namespace {

// The region holds its two sources and one scratch buffer per task. begin allocates the buffers
// and starts the source regions. read_rgba reads the colour source into the task's buffer and
// expands it to RGBA, then reads the alpha source into the same buffer and overwrites the fourth
// float alone. end closes the source regions and lets begin run again.
class rgba_combine_region_t final : public image_region_base_t {
public:
    // region may be null, in which case begin, read_rgba and end pass over the source. layout is
    // the value the node had when the region was created, so a later update of the node does not
    // change how this region reads.
    struct source_t {
        iface::iptr<api::i_output_image_t> image;
        iface::iptr<quorvel::i_output_image_region_t> region;
        std::int32_t layout;
    };

    rgba_combine_region_t(iface::iptr<iface::i_unknown_t> owner, const sml::int2& origin, const sml::int2& image_size,
                          const sml::int2& size, source_t color, source_t alpha, bool valid)
        : image_region_base_t(std::move(owner), origin, image_size, size), color_(std::move(color)),
          alpha_(std::move(alpha)), valid_(valid)
    {
    }

    void begin(std::uint64_t task_count, const sml::int2& tile_size) override
    {
        // A second begin before end does nothing, so the source regions are not started twice.
        if (begun_)
            return;
        // The buffers are built in a local vector and moved into scratch_ only after begin_all
        // returns. If an allocation or a source throws, begun_ is still false and the old scratch_
        // is untouched.
        std::vector<aligned_buffer_t> scratch(task_count);
        for (auto& tile : scratch)
            tile = allocate_floats(std::size_t(tile_size[0]) * tile_size[1] * 4);
        std::vector<iface::iptr<quorvel::i_output_image_region_t>> regions;
        for (const source_t* source : {&color_, &alpha_})
            if (source->region)
                regions.push_back(source->region);
        begin_all(regions, task_count, tile_size);
        scratch_ = std::move(scratch);
        begun_ = true;
    }
    void read_rgba(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        // The task test also covers a read before the first begin, when scratch_ is still empty.
        // The 16 bytes cleared are the four floats of one pixel.
        if (!valid_ || task >= scratch_.size()) {
            for_each_pixel<4>(first, last, stride, destination, [](float* p) { std::memset(p, 0, 16); });
            return;
        }
        float* scratch = scratch_[task].get();
        // last is inclusive: x from 0 to 31 gives 32 columns.
        const std::int32_t columns = last[0] - first[0] + 1;
        // Rows in scratch are packed without gaps, while rows of the destination lie stride bytes
        // apart, hence the step through char*. Coordinates are taken relative to first, so the
        // top-left pixel of the tile lands at the start of both buffers.
        auto rows = [&](std::int32_t floats, auto pixel) {
            for (std::int32_t y = first[1]; y <= last[1]; ++y) {
                const float* in = scratch + std::ptrdiff_t{y - first[1]} * columns * floats;
                float* out = reinterpret_cast<float*>(reinterpret_cast<char*>(destination) +
                                                      std::ptrdiff_t{y - first[1]} * stride);
                for (std::int32_t x = 0; x < columns; ++x, in += floats, out += 4)
                    pixel(in, out);
            }
        };
        if (color_.region && color_.layout >= api::layout_gray && color_.layout <= api::layout_rgba) {
            const std::int32_t floats = scratch_pixel_floats(color_.layout);
            // The row stride passed here is in bytes and must match the packing that rows assumes:
            // 32 columns of 4 floats take 512 bytes.
            read_tile(*color_.region, color_.layout, task, first, last, columns * floats * 4, scratch);
            const std::int32_t layout = color_.layout;
            // All four floats are written here, with alpha 1 when the source has none. The alpha
            // pass has to come second: it replaces out[3] and reuses the scratch buffer this pass
            // has finished with.
            rows(floats, [layout](const float* in, float* out) {
                if (layout == api::layout_gray) {
                    out[0] = out[1] = out[2] = in[0];
                    out[3] = 1.0f;
                } else {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = layout == api::layout_rgba ? in[3] : 1.0f;
                }
            });
        }
        if (alpha_.region && alpha_.layout >= api::layout_gray && alpha_.layout <= api::layout_rgba) {
            const std::int32_t floats = scratch_pixel_floats(alpha_.layout);
            read_tile(*alpha_.region, alpha_.layout, task, first, last, columns * floats * 4, scratch);
            const bool gray = alpha_.layout == api::layout_gray;
            // A colour image used as alpha counts by its luminance; its own fourth channel, if it
            // has one, is not read. The three colour floats of the destination stay as the first
            // pass left them.
            rows(floats, [gray](const float* in, float* out) {
                out[3] = gray ? in[0] : luminance(in[0], in[1], in[2]);
            });
        }
    }
    void read_rgb(std::uint64_t, const sml::int2&, const sml::int2&, std::int32_t, float*) override {}
    void read_gray(std::uint64_t, const sml::int2&, const sml::int2&, std::int32_t, float*) override {}
    void end() override
    {
        for (const source_t* source : {&color_, &alpha_})
            if (source->region)
                source->region->end();
        // Clearing the flag makes the next begin allocate buffers for its own task count and tile
        // size.
        begun_ = false;
    }

private:
    source_t color_;
    source_t alpha_;
    // Copied from the node at creation; when false, each read_rgba gives zeros.
    bool valid_;
    // Indexed by task, so reads for different tasks do not share a buffer.
    std::vector<aligned_buffer_t> scratch_;
};

} // namespace

const node_class_data_t& rgba_combine_imp_t::class_data()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays good. Each plug entry carries the enum value that on_plug_update compares the plug
    // index with.
    static const node_class_data_t data(quorvel::node_class_description_t{
        clsids::RGBACombine,
        node_class_info(clsids::RGBACombine, imaging_interfaces()),
        "Imaging node that combines two separate images into a unique RGBA image.",
        {},
        {
            {color_plug, "input image rgb", image_input_ids(), false, &null_output_image_t::make_node,
             plug_text_info("Input Image RGB", "The input image that goes into the rgb channels of the generated image.")},
            {alpha_plug, "input image alpha", image_input_ids(), false, &null_output_image_t::make_node,
             plug_text_info("Input Image Alpha",
                            "The input image that goes into the alpha channel of the generated image.")},
        }});
    return data;
}

// Only the pointer of the plug that changed is fetched again. The size, the layouts and valid_
// follow in on_update.
void rgba_combine_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    if (plug->index() == color_plug)
        color_ = source_as<api::i_output_image_t>(color_plug);
    else if (plug->index() == alpha_plug)
        alpha_ = source_as<api::i_output_image_t>(alpha_plug);
}

void rgba_combine_imp_t::on_update(update_context_t)
{
    // The fallback is set first and replaced only when both inputs are there with equal sizes. Two
    // 640 x 480 inputs give 640 x 480; a 640 x 480 colour with a 320 x 240 alpha, or a missing
    // input, keeps 128 x 128 and valid_ false.
    size_ = sml::int2{{128, 128}};
    valid_ = false;
    color_layout_ = color_ ? color_->get_pixel_layout() : api::layout_none;
    alpha_layout_ = alpha_ ? alpha_->get_pixel_layout() : api::layout_none;
    if (color_ && alpha_) {
        const sml::int2 color_size = color_->get_size();
        if (color_size == alpha_->get_size()) {
            size_ = color_size;
            valid_ = true;
        }
    }
    evaluated();
}

iface::iptr<api::i_output_image_region_t> rgba_combine_imp_t::create_region(const sml::int2& origin,
                                                                            const sml::int2& image_size,
                                                                            const sml::int2& size)
{
    check_region_rectangle(origin, image_size, size);
    using source_t = rgba_combine_region_t::source_t;
    // Both sources get the same rectangle, so one pixel coordinate means the same place in each.
    // No scaling is needed because valid_ requires equal sizes.
    source_t color{iface::iptr<api::i_output_image_t>(color_), source_region(color_, origin, image_size, size),
                   color_layout_};
    source_t alpha{iface::iptr<api::i_output_image_t>(alpha_), source_region(alpha_, origin, image_size, size),
                   alpha_layout_};
    return make_region<rgba_combine_region_t>(identity(), origin, image_size, size, std::move(color), std::move(alpha),
                                              valid_);
}

QUORVEL_NODE_CLASS(node_class_of<rgba_combine_t>());

} // namespace quorvel
