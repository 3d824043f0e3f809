// LinearToneMapping: every pixel multiplied by one scale from the camera exposure relation (exposure,
// sensitivity, f-stop) that places middle grey by a display gamma.
#pragma once

#include "core/imaging/imaging_node.h"
#include "core/values/float.h"

namespace quorvel {

// scale = E / N^2 x S x 0.65 / 10 x 0.4627451^G, in that order in single precision.
float linear_tone_scale(float exposure, float sensitivity, float fstop, float gamma);

class linear_tone_mapping_imp_t final : public imaging_node_t<linear_tone_mapping_imp_t> {
public:
    enum plug_index_t : std::int32_t { input_image_plug, exposure_plug, sensitivity_plug, fstop_plug, gamma_plug };

    using imaging_node_t::imaging_node_t;
    static const node_class_data_t& class_data();

    sml::int2 get_size() override { return input_image_ ? input_image_->get_size() : sml::int2{{0, 0}}; }
    std::int32_t get_channel_type() override
    {
        return input_image_ ? input_image_->get_channel_type() : api::channel_none;
    }
    std::int32_t get_pixel_layout() override
    {
        return input_image_ ? input_image_->get_pixel_layout() : api::layout_none;
    }
    iface::iptr<api::i_output_image_region_t> create_region(const sml::int2& origin, const sml::int2& image_size,
                                                            const sml::int2& size) override;

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    void on_update(update_context_t) override { evaluated(); }

private:
    api::i_output_image_t* input_image_ = nullptr;
    i_float_t* parameters_[4] = {nullptr, nullptr, nullptr, nullptr};
};

class linear_tone_mapping_t final : public node_object_t<linear_tone_mapping_imp_t> {
public:
    using linear_tone_mapping_imp_t = quorvel::linear_tone_mapping_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
