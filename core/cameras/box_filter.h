// BoxFilter: every point of the filter's area weighs the same, 1 / (width x height).
#pragma once

#include "core/cameras/filter.h"

namespace quorvel {

class box_filter_imp_t final : public size_filter_node_t<box_filter_imp_t> {
public:
    using size_filter_node_t::size_filter_node_t;
    static const node_class_data_t& class_data();
    static constexpr sml::float2 default_size{{1.0f, 1.0f}};
    static constexpr sml::float2 fallback_size = default_size;

    // Every column entry is 1/width and every row entry 1/height, wherever the sample lies.
    void span_weights(const sml::int2& lo, const sml::int2& hi, const sml::float2& p, float* scratch,
                      float** x_weights, float** y_weights) const override;
    // 1/(width x height) inside the area (its border included), 0 outside.
    float weight(const sml::float2& d) const override;
    // Box filters compare by extent; any other filter by address.
    bool less(const i_filter_t* other) const override;
};

// `box_filter_t::create(outer, iid, out)` makes one with its "size" plug.
class box_filter_t final : public filter_object_t<box_filter_t, box_filter_imp_t> {
public:
    using box_filter_imp_t = quorvel::box_filter_imp_t;
    using filter_object_t::filter_object_t;
};

} // namespace quorvel
