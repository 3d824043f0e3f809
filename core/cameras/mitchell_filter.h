// The Mitchell-Netravali cubic filters: the kernel that MitchellFilter and its deprecated form share,
// and the MitchellFilter node, whose B and C follow from one sharpness value (B = 1 - s, C = s / 2).
#pragma once

#include "core/cameras/filter.h"

namespace quorvel {

// The cubic divided through by 6: k(x) = (b3 x + b2) x^2 + b0 for x <= 1, ((a3 x + a2) x + a1) x + a0 for
// 1 < x < 2, and 0 from 2 on.
struct mitchell_coefficients_t {
    float a3, a2, a1, a0, b3, b2, b0;
};

mitchell_coefficients_t mitchell_coefficients(float b, float c);

// The kernel part of both Mitchell filter classes: along an axis the kernel's argument is 4 |d| / size,
// so the support [-2, 2] spreads over one filter size.
class mitchell_filter_imp_t : public filter_imp_t {
public:
    // The kernel is evaluated on whole blocks of lanes: up to N - 1 floats behind the last row weight are
    // overwritten too (scratch_size leaves room for them).
    void span_weights(const sml::int2& lo, const sml::int2& hi, const sml::float2& p, float* scratch,
                      float** x_weights, float** y_weights) const override;
    // Radial over the ellipse of half-axes width/2 and height/2; on the axes it equals the span weight.
    float weight(const sml::float2& d) const override;
    // Within the family (both Mitchell classes) by extent, then by the coefficients: filters of equal size
    // but another B or C give other weights and must not share them. Any other filter by address.
    bool less(const i_filter_t* other) const override;

    // The extent as given, then the coefficients from B and C.
    void set_cubic(const sml::float2& size, float b, float c);
    const mitchell_coefficients_t& coefficients() const { return coefficients_; }

private:
    mitchell_coefficients_t coefficients_{};
};

class mitchell_filter_node_imp_t final : public node_t<mitchell_filter_node_imp_t, mitchell_filter_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();
    static constexpr sml::float2 default_size{{3.0f, 3.0f}};
    static constexpr float default_sharpness = 0.2f;
    // sizes are held to this range and sharpness to [0, 1] when applied, not rejected
    static constexpr float min_size = 0.5f;
    static constexpr float max_size = 10.0f;

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t) override;
    // A missing source or a value that is not a number takes the plug's default.
    void on_update(update_context_t) override;

private:
    // No references: the plugs' connections keep the sources alive.
    const i_float2_t* size_source_ = nullptr;
    const i_float_t* sharpness_source_ = nullptr;
};

// `mitchell_filter_t::create(outer, iid, out)` makes one with its "size" and "sharpness" plugs.
class mitchell_filter_t final : public filter_object_t<mitchell_filter_t, mitchell_filter_node_imp_t> {
public:
    using mitchell_filter_imp_t = mitchell_filter_node_imp_t;
    using filter_object_t::filter_object_t;
};

} // namespace quorvel
