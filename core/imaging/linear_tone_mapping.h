// LinearToneMapping: every pixel multiplied by one scale from the camera exposure relation (exposure,
// sensitivity, f-stop) that places middle grey by a display gamma.
#pragma once

#include "core/imaging/imaging_node.h"
#include "core/values/float.h"

namespace quorvel {

// scale = E / N^2 x S x 0.65 / 10 x 0.4627451^G, in that order in single precision.
float linear_tone_scale(float exposure, float sensitivity, float fstop, float gamma);

class linear_tone_mapping_imp_t final : public single_input_node_t<linear_tone_mapping_imp_t, 4> {
public:
    enum plug_index_t : std::int32_t { input_image_plug, exposure_plug, sensitivity_plug, fstop_plug, gamma_plug };

    using single_input_node_t::single_input_node_t;
    static const node_class_data_t& class_data();

    iface::iptr<api::i_output_image_region_t> make_input_region(const sml::int2& origin, const sml::int2& image_size,
                                                                const sml::int2& size,
                                                                iface::iptr<api::i_output_image_t> input,
                                                                iface::iptr<quorvel::i_output_image_region_t> input_region);
};

class linear_tone_mapping_t final : public node_object_t<linear_tone_mapping_imp_t> {
public:
    using linear_tone_mapping_imp_t = quorvel::linear_tone_mapping_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
