// ExtractOutputImage: class data, the choice of the output and the scaled reads.
#include "core/imaging/extract_output_image.h"

#include "core/framework/node_class.h"
#include "core/imaging/null_output_image.h"
#include "core/imaging/null_output_list.h"
#include "core/values/rgb_color.h"

namespace quorvel {

namespace {

// Takes one named output from a list of outputs and presents it as an image whose pixels are
// multiplied by a colour scale and an alpha scale. The node keeps plain pointers to its plug
// sources in on_plug_update, and on_update then looks the name up and holds the image it finds.
// create_region wraps a region of that image, or a region of zeros, in the class below. That
// region fetches the scales once in begin, lets the source region write each tile into the
// destination, and multiplies the tile in place. begin must therefore come before the reads, and
// end after them.
class extract_output_image_region_t final : public image_region_base_t {
public:
    extract_output_image_region_t(iface::iptr<iface::i_unknown_t> owner, const sml::int2& origin,
                                  const sml::int2& image_size, const sml::int2& size, iface::iptr<i_rgb_color_t> color,
                                  iface::iptr<i_float_t> alpha, iface::iptr<quorvel::i_output_image_region_t> source)
        : image_region_base_t(std::move(owner), origin, image_size, size), color_scale_(std::move(color)),
          alpha_scale_(std::move(alpha)), source_(std::move(source))
    {
    }

    void begin(std::uint64_t task_count, const sml::int2& tile_size) override
    {
        // A repeated begin before end does nothing, so the task count and tile size of the first
        // call stand and the source is begun once.
        if (begun_)
            return;
        // The scales are copied into scales_ here, so that tiles read by several tasks all use the
        // same factors and no read calls the value nodes. A missing node counts as 1, which leaves
        // the channel as it is.
        const vector4_t color = color_scale_ ? color_scale_->color() : vector4_t{1.0f, 1.0f, 1.0f, 1.0f};
        scales_[0] = color.x;
        scales_[1] = color.y;
        scales_[2] = color.z;
        scales_[3] = alpha_scale_ ? alpha_scale_->value() : 1.0f;
        source_->begin(task_count, tile_size);
        // Set last: if the source's begin throws, the region still counts as not begun and a later
        // begin tries again.
        begun_ = true;
    }
    void read_rgba(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        source_->read_rgba(task, first, last, stride, destination);
        const float r = scales_[0], g = scales_[1], b = scales_[2], a = scales_[3];
        for_each_pixel<4>(first, last, stride, destination, [=](float* p) {
            p[0] *= r;
            p[1] *= g;
            p[2] *= b;
            p[3] *= a;
        });
    }
    void read_rgb(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                  float* destination) override
    {
        source_->read_rgb(task, first, last, stride, destination);
        const float r = scales_[0], g = scales_[1], b = scales_[2];
        for_each_pixel<4>(first, last, stride, destination, [=](float* p) {
            p[0] *= r;
            p[1] *= g;
            p[2] *= b;
            p[3] *= b;
        });
    }
    void read_gray(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        source_->read_gray(task, first, last, stride, destination);
        // A gray pixel has one value and cannot take three factors, so the luminance of the colour
        // scale serves as its single factor. The alpha scale plays no part here.
        const float l = luminance(scales_[0], scales_[1], scales_[2]);
        for_each_pixel<1>(first, last, stride, destination, [=](float* p) { p[0] *= l; });
    }
    void end() override
    {
        source_->end();
        // Lets the next begin fetch the scales again, so changes made to the value nodes between
        // two fills are picked up.
        begun_ = false;
    }

private:
    // Counted references of the region's own: the node holds these sources as plain pointers and
    // may be given others while the region is still in use.
    iface::iptr<i_rgb_color_t> color_scale_;
    iface::iptr<i_float_t> alpha_scale_;
    float scales_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    iface::iptr<quorvel::i_output_image_region_t> source_;
};

} // namespace

// The description is a function-local static, built on the first call and shared afterwards; the
// language makes that first construction thread-safe. Each plug entry starts with its plug_index_t
// value, the same number on_plug_update switches on.
const node_class_data_t& extract_output_image_imp_t::class_data()
{
    static const node_class_data_t data(quorvel::node_class_description_t{
        api::clsids::ExtractOutputImage,
        node_class_info(api::clsids::ExtractOutputImage, imaging_interfaces()),
        "Imaging node used to extract an output image from a node generating a list of outputs, such as a renderer.",
        {},
        {
            {output_list_plug, "output list", {api::i_output_list_t::iid}, false, &null_output_list_t::make_node,
             plug_text_info("Output List", "The node generating a list of outputs.")},
            {output_id_plug, "output id", {iids::i_string_t}, false, string_t::default_source("output"),
             plug_text_info("Output Id", "The name of the output to be extracted.")},
            {color_scale_plug, "color scale", {iids::i_rgb_color_t}, false,
             rgb_spectrum_t::default_source(sml::float3{{1.0f, 1.0f, 1.0f}}),
             plug_text_info("Color Scale", "Scale to be applied to the color channel of the extracted image.")},
            {alpha_scale_plug, "alpha scale", {iids::i_float_t}, false, float_t::default_source(1.0f),
             plug_slider_info("Alpha Scale", "Scale to be applied to the alpha channel of the extracted image.",
                              "linear", 0.001f, 1000.0f, 0.001f, 1.0f)},
        }});
    return data;
}

// Only stores the new source of the plug that changed. The output is not looked up here but in
// on_update, which needs both the list and the name.
void extract_output_image_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    switch (plug->index()) {
    case output_list_plug:
        output_list_ = source_as<api::i_output_list_t>(output_list_plug);
        break;
    case output_id_plug:
        output_id_ = source_as<i_string_t>(output_id_plug);
        break;
    case color_scale_plug:
        color_scale_ = source_as<i_rgb_color_t>(color_scale_plug);
        break;
    case alpha_scale_plug:
        alpha_scale_ = source_as<i_float_t>(alpha_scale_plug);
        break;
    default:
        break;
    }
}

void extract_output_image_imp_t::on_update(update_context_t)
{
    // Cleared before the lookup, so a missing list or an unknown name leaves no image from an
    // earlier update; the node then reports size 0 x 0 and no layout.
    source_image_ = nullptr;
    if (output_list_) {
        const api::i_output_list_t::output_list_t outputs = output_list_->get_outputs();
        // exact, byte for byte: no case folding, trimming or partial match
        const auto found = outputs.find(output_id_ ? output_id_->value() : std::string());
        if (found != outputs.end())
            source_image_ = iface::query<api::i_output_image_t>(found->second);
    }
    evaluated();
}

// The rectangle is checked before the source image is asked for anything, so a bad one throws
// without creating a source region. The new region gets this node as its owner, and through it the
// pixel layout of the source image, which get_pixels uses to choose the read method.
iface::iptr<api::i_output_image_region_t> extract_output_image_imp_t::create_region(const sml::int2& origin,
                                                                                    const sml::int2& image_size,
                                                                                    const sml::int2& size)
{
    check_region_rectangle(origin, image_size, size);
    iface::iptr<quorvel::i_output_image_region_t> source = source_region(source_image_.get(), origin, image_size, size);
    // without a source image, a region of zeros
    if (!source)
        source = iface::query<quorvel::i_output_image_region_t>(
            make_region<null_output_image_region_t>(identity(), origin, image_size, size));
    return make_region<extract_output_image_region_t>(identity(), origin, image_size, size,
                                                      iface::iptr<i_rgb_color_t>(color_scale_),
                                                      iface::iptr<i_float_t>(alpha_scale_), std::move(source));
}

QUORVEL_NODE_CLASS(node_class_of<extract_output_image_t>());

} // namespace quorvel
