// The real-number value nodes Float, Float2 and Float3: one, two or three constant float32. Float also
// stands wherever a flat spectrum or a scalar texture is accepted.
#pragma once

#include "core/api/values.h"
#include "core/values/evaluation.h"
#include "core/values/value_node.h"

namespace quorvel {

// The internal value interfaces, through which other nodes read the value when they build their
// render-time objects.
struct i_float_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_float_t;
    virtual float value() const = 0;
};

struct i_float2_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_float2_t;
    virtual sml::float2 value() const = 0;
};

// x, y, z; the fourth lane is no part of the value.
struct i_float3_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_float3_t;
    virtual vector4_t value() const = 0;
};

// Float3 is stored and handed out as three numbers; a body read leaves the fourth lane 0.
template <>
struct value_format_t<vector4_t> : three_lane_format_t<vector4_t, sml::float3, fourth_lane_on_read::zero> {
};

class float_imp_t final : public value_node_t<float_imp_t, float, i_float_t, i_pspectrum_t, i_2d_numeric_t,
                                              i_surface_numeric_t, i_spectrum_t, api::i_float_t> {
public:
    using value_node_t::value_node_t;
    static const node_class_data_t& class_data();

    // A flat spectrum of the held height and a scalar that does not vary, in every reading. Negative
    // values pass unclamped; NaN and the infinities read as 0.
    spectral_value_t evaluate_illuminant(const render_context_t&) const override { return flat(); }
    spectral_value_t evaluate_reflectance(const render_context_t&) const override { return flat(); }
    spectral_value16_t evaluate_illuminant(const wavelength_quadrature_t&) const override
    {
        return spectral_value16_t(finite_or_zero(value_));
    }
    spectral_value16_t evaluate_reflectance(const wavelength_quadrature_t&) const override
    {
        return spectral_value16_t(finite_or_zero(value_));
    }
    float evaluate(const surface_hit_t&, const render_context_t&) const override { return finite_or_zero(value_); }
    gradient_t gradient(const surface_hit_t&, const render_context_t&) const override { return gradient_t{0.0f, 0.0f}; }
    float evaluate(const point_2d_t&, const render_context_t&) const override { return finite_or_zero(value_); }

private:
    spectral_value_t flat() const { return spectral_value_t(finite_or_zero(value_)); }
};

class float2_imp_t final : public value_node_t<float2_imp_t, sml::float2, i_float2_t, api::i_float2_t> {
public:
    using value_node_t::value_node_t;
    static const node_class_data_t& class_data();
};

class float3_imp_t final : public value_node_t<float3_imp_t, vector4_t, i_float3_t, api::i_float3_t> {
public:
    using value_node_t::value_node_t;
    static const node_class_data_t& class_data();
};

// Float: `float_t::create(outer, value, iid, out)` makes one holding `value`.
class float_t final : public value_object_t<float_t, float_imp_t> {
public:
    using float_imp_t = quorvel::float_imp_t;
    using value_object_t::value_object_t;
};

class float2_t final : public value_object_t<float2_t, float2_imp_t> {
public:
    using float2_imp_t = quorvel::float2_imp_t;
    using value_object_t::value_object_t;
};

// `float3_t::create` copies all four lanes of the vector it is given.
class float3_t final : public value_object_t<float3_t, float3_imp_t> {
public:
    using float3_imp_t = quorvel::float3_imp_t;
    using value_object_t::value_object_t;
};

} // namespace quorvel
