// BSplineFilter's kernel, weights, class data and registration.
#include "core/cameras/bspline_filter.h"

#include <cmath>

#include "core/framework/wavelength_math.h"

namespace quorvel {

float bspline_kernel(float s)
{
    // both pieces on every lane and a choice by mask, so that span loops vectorise
    const float t = 1.0f - s;
    // Horner form in t = 1 - s: s = 0 gives (1 + 3 + 3 - 3) / 6 = 4/6, and s = 1 gives 1/6. The
    // outer piece also starts at 1/6 there and falls to 0 at s = 2, so the curve has no step where
    // the pieces meet.
    const float inner = (1.0f + t * (3.0f + t * (3.0f + t * -3.0f))) / 6.0f;
    const float u = 2.0f - s;
    const float outer = u * u * u / 6.0f;
    // A NaN fails both comparisons and so takes the final 0.
    return select_lane(s <= 2.0f, select_lane(s < 1.0f, inner, outer), 0.0f);
}

namespace {

float* kernel_span(float* out, std::int32_t lo, std::int32_t hi, float position, float inverse_half)
{
    const std::int64_t n = span_length(lo, hi);
    // Scaling by the inverse half extent puts the filter's edge at 1, and the factor 2 moves it to
    // the kernel's end at 2. With width 3, a pixel 0.75 away gives 0.75 / 1.5 * 2 = 1, hence a
    // weight of 1/6.
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = bspline_kernel(std::fabs(inverse_half * (position - static_cast<float>(lo + i))) * 2.0f);
    return out + n;
}

} // namespace

void bspline_filter_imp_t::span_weights(const sml::int2& lo, const sml::int2& hi, const sml::float2& p,
                                        float* scratch, float** x_weights, float** y_weights) const
{
    *x_weights = scratch;
    // The rows begin where the columns end, so `scratch` must hold both spans.
    float* rows = kernel_span(scratch, lo[0], hi[0], p[0], inverse_half_width_);
    *y_weights = rows;
    kernel_span(rows, lo[1], hi[1], p[1], inverse_half_height_);
}

float bspline_filter_imp_t::weight(const sml::float2& d) const
{
    const float ax = d[0] * inverse_width_;
    const float ay = d[1] * inverse_height_;
    // An offset of half the width gives 0.5 * 4 = 2, where the kernel reaches 0. This is not the
    // product of the span weights: at size 3 x 3 the offset (0.75, 0) gives k(1) = 1/6 here, but
    // k(1) k(0) = 1/9 there.
    return bspline_kernel(std::sqrt(ax * ax + ay * ay) * 4.0f);
}

bool bspline_filter_imp_t::less(const i_filter_t* other) const
{
    const auto* bspline = dynamic_cast<const bspline_filter_imp_t*>(other);
    return bspline ? extent_less(*bspline) : address_less(other);
}

const node_class_data_t& bspline_filter_imp_t::class_data()
{
    static const node_class_data_t data(describe_filter(
        clsids::BSplineFilter,
        "B-Spline cubic antialiasing filter. Uses a polynomial of 3rd degree to evaluate the filter. Produces good "
        "antialiasing results, and not having negative lobes, avoids ringing artifacts.",
        "https://en.wikipedia.org/wiki/Ringing_artifacts", {size_plug_declaration(default_size)}));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<bspline_filter_t>());

} // namespace quorvel
