// BSplineFilter: the uniform cubic B-spline spread over the filter's size; smooth, never negative.
#pragma once

#include "core/cameras/filter.h"

namespace quorvel {

// The cubic B-spline on its own scale: support [0, 2], k(0) = 4/6, k(1) = 1/6. Not a number gives 0.
float bspline_kernel(float s);

class bspline_filter_imp_t final : public size_filter_node_t<bspline_filter_imp_t> {
public:
    using size_filter_node_t::size_filter_node_t;
    static const node_class_data_t& class_data();
    static constexpr sml::float2 default_size{{3.0f, 3.0f}};
    // what a source that gives no size leaves
    static constexpr sml::float2 fallback_size{{2.0f, 2.0f}};

    // Separable: column x weighs k(4 |p.x - x| / width), row y k(4 |p.y - y| / height).
    void span_weights(const sml::int2& lo, const sml::int2& hi, const sml::float2& p, float* scratch,
                      float** x_weights, float** y_weights) const override;
    // Radial: k(4 |(d.x / width, d.y / height)|), 0 beyond the ellipse of half-axes width/2 and height/2.
    float weight(const sml::float2& d) const override;
    // B-spline filters compare by extent; any other filter by address.
    bool less(const i_filter_t* other) const override;
};

// `bspline_filter_t::create(outer, iid, out)` makes one with its "size" plug.
class bspline_filter_t final : public filter_object_t<bspline_filter_t, bspline_filter_imp_t> {
public:
    using bspline_filter_imp_t = quorvel::bspline_filter_imp_t;
    using filter_object_t::filter_object_t;
};

} // namespace quorvel
