// ReinhardToneMapping: a global operator of the Reinhard family. A region measures the arithmetic mean of
// the positive luminances of its rectangle when a fill begins, then maps each pixel by
// k x (1 + w x L) / (1 + L) out of its own copy of the input.
#pragma once

#include "core/imaging/imaging_node.h"
#include "core/values/float.h"

namespace quorvel {

// The curve's factors from the parameters and the measured statistics (sum and count of the positive
// luminances): k linear, w quadratic.
struct reinhard_factors_t {
    float k;
    float w;
};
reinhard_factors_t reinhard_factors(float pre_scale, float post_scale, float burn, float luminance_sum,
                                    std::int64_t luminance_count);

class reinhard_tone_mapping_imp_t final : public single_input_node_t<reinhard_tone_mapping_imp_t, 3> {
public:
    enum plug_index_t : std::int32_t { input_image_plug, pre_scale_plug, post_scale_plug, burn_plug };

    using single_input_node_t::single_input_node_t;
    static const node_class_data_t& class_data();

    iface::iptr<api::i_output_image_region_t> make_input_region(const sml::int2& origin, const sml::int2& image_size,
                                                                const sml::int2& size,
                                                                iface::iptr<api::i_output_image_t> input,
                                                                iface::iptr<quorvel::i_output_image_region_t> input_region);
};

class reinhard_tone_mapping_t final : public node_object_t<reinhard_tone_mapping_imp_t> {
public:
    using reinhard_tone_mapping_imp_t = quorvel::reinhard_tone_mapping_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
