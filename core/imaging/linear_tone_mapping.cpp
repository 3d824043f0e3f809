// LinearToneMapping: class data and the scaled reads.
#include "core/imaging/linear_tone_mapping.h"

#include <array>
#include <cmath>

#include "core/framework/node_class.h"
#include "core/imaging/null_output_image.h"

namespace quorvel {

// Multiplies an image by a single factor, with no curve and no clamping, so results may stay above
// 1. The factor comes from four float parameters: prepare works it out and keeps it in scale_, and
// each read has the input region write its pixels to the caller's buffer, then scales them there.
// prepare must therefore run before the reads. With the default parameters the function gives 10 /
// 7.84 x 100 x 0.65 / 10 x 0.1835, about 1.52.
float linear_tone_scale(float exposure, float sensitivity, float fstop, float gamma)
{
    float a = exposure / (fstop * fstop);
    a = a * sensitivity;
    a = a * 0.65f;
    a = a / 10.0f;
    return a * std::pow(0.4627451f, gamma);
}

namespace {

class linear_tone_mapping_region_t final : public pass_through_region_t {
public:
    linear_tone_mapping_region_t(iface::iptr<iface::i_unknown_t> owner, const sml::int2& origin,
                                 const sml::int2& image_size, const sml::int2& size,
                                 iface::iptr<api::i_output_image_t> input,
                                 iface::iptr<quorvel::i_output_image_region_t> input_region,
                                 std::array<iface::iptr<i_float_t>, 4> parameters)
        : pass_through_region_t(std::move(owner), origin, image_size, size, std::move(input), std::move(input_region)),
          parameters_(std::move(parameters))
    {
    }

    void read_rgba(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        // The input fills the destination first and the scaling is done in place, so no second
        // buffer is needed; in the other order the input would overwrite the scaled pixels.
        input_region_->read_rgba(task, first, last, stride, destination);
        const float s = scale_;
        for_each_pixel<4>(first, last, stride, destination, [=](float* p) {
            // Only the colour is scaled; p[3], the alpha, keeps the input's value.
            p[0] *= s;
            p[1] *= s;
            p[2] *= s;
        });
    }
    void read_rgb(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                  float* destination) override
    {
        input_region_->read_rgb(task, first, last, stride, destination);
        const float s = scale_;
        // RGB pixels take four floats as well, so the step is 4 and not 3; the fourth float is
        // scaled here too, unlike the alpha in read_rgba.
        for_each_pixel<4>(first, last, stride, destination, [=](float* p) {
            p[0] *= s;
            p[1] *= s;
            p[2] *= s;
            p[3] *= s;
        });
    }
    void read_gray(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        input_region_->read_gray(task, first, last, stride, destination);
        const float s = scale_;
        // One float per pixel. As luminance is a weighted sum, scaling the grey value matches
        // scaling r, g and b first, up to rounding.
        for_each_pixel<1>(first, last, stride, destination, [=](float* p) { p[0] *= s; });
    }

protected:
    void prepare(std::uint64_t, const sml::int2&) override
    {
        // Fallbacks for parameters without a source, in the order exposure, sensitivity, f-stop,
        // gamma. They equal the default values in the plug table; change both together.
        float values[4] = {10.0f, 100.0f, 2.8f, 2.2f};
        for (int i = 0; i < 4; ++i)
            if (parameters_[i])
                values[i] = parameters_[i]->value();
        // Worked out once here, so the reads need no parameter lookup per pixel; a parameter
        // changed later counts from the next prepare.
        scale_ = linear_tone_scale(values[0], values[1], values[2], values[3]);
    }

private:
    std::array<iface::iptr<i_float_t>, 4> parameters_;
    // A factor of 1 leaves pixels unchanged until prepare has run.
    float scale_ = 1.0f;
};

} // namespace

const node_class_data_t& linear_tone_mapping_imp_t::class_data()
{
    static const node_class_data_t data(quorvel::node_class_description_t{
        clsids::LinearToneMapping,
        node_class_info(clsids::LinearToneMapping, imaging_interfaces()),
        "Imaging node that applies a linear tone mapping operator to transform a high dynamic range image to a low "
        "dynamic range image.",
        {"http://en.wikipedia.org/wiki/Tone_mapping", "http://en.wikipedia.org/wiki/Film_speed"},
        {
            {input_image_plug, "input image", image_input_ids(), false, &null_output_image_t::make_node,
             plug_text_info("Input Image", "The input image the tone mapping operator is to be applied to.")},
            {exposure_plug, "exposure", {iids::i_float_t}, false, float_t::default_source(10.0f),
             plug_slider_info("Exposure", "Exposure paramenter of the tone mapping operator.", "log", 1e-6f, 1e6f,
                              1e-6f, 1e6f)},
            {sensitivity_plug, "sensitivity", {iids::i_float_t}, false, float_t::default_source(100.0f),
             plug_slider_info("Sensitivity", "Sensitivity paramenter of the tone mapping operator.", "linear", 0.001f,
                              1000.0f, 0.001f, 1000.0f)},
            {fstop_plug, "fstop", {iids::i_float_t}, false, float_t::default_source(2.8f),
             plug_slider_info("f-stop", "f-stop paramenter of the tone mapping operator.", "log", 0.1f, 1000.0f, 0.1f,
                              1000.0f)},
            {gamma_plug, "gamma", {iids::i_float_t}, false, float_t::default_source(2.2f),
             plug_slider_info("Gamma", "Gamma correction for the tone mapping operator.", "linear", 0.01f, 100.0f,
                              0.1f, 10.0f)},
        }});
    return data;
}

iface::iptr<api::i_output_image_region_t> linear_tone_mapping_imp_t::make_input_region(
    const sml::int2& origin, const sml::int2& image_size, const sml::int2& size, iface::iptr<api::i_output_image_t> input,
    iface::iptr<quorvel::i_output_image_region_t> input_region)
{
    // The region receives the sources in the order that prepare indexes them, which has to stay
    // the plug order after the input image.
    return make_region<linear_tone_mapping_region_t>(identity(), origin, image_size, size, std::move(input), std::move(input_region),
                                                     parameter_sources());
}

QUORVEL_NODE_CLASS(node_class_of<linear_tone_mapping_t>());

} // namespace quorvel
