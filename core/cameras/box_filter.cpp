// BoxFilter's weights, class data and registration.
#include "core/cameras/box_filter.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// Writes the value once per pixel of the span and returns the position just past the last entry,
// which is where span_weights starts its second table.
float* fill_span(float* out, std::int32_t lo, std::int32_t hi, float value)
{
    const std::int64_t n = span_length(lo, hi);
    // a box of a pixel spans one pixel in most places: stored without the set-up of a vector fill
    if (n == 1)
        *out = value;
    else
        std::fill_n(out, n, value);
    return out + n;
}

} // namespace

// Both tables share `scratch`, columns first and rows straight after, so the caller must provide
// room for the two span lengths together. With 3 columns and 2 rows, the columns take scratch[0]
// to scratch[2] and the rows scratch[3] and scratch[4].
void box_filter_imp_t::span_weights(const sml::int2& lo, const sml::int2& hi, const sml::float2&, float* scratch,
                                    float** x_weights, float** y_weights) const
{
    *x_weights = scratch;
    float* rows = fill_span(scratch, lo[0], hi[0], inverse_width_);
    *y_weights = rows;
    fill_span(rows, lo[1], hi[1], inverse_height_);
}

float box_filter_imp_t::weight(const sml::float2& d) const
{
    // The comparisons are negated so that a NaN offset fails them and weighs 0. At width 1 an
    // offset of exactly 0.5 still counts as inside.
    if (!(std::fabs(d[0]) <= 0.5f * width_) || !(std::fabs(d[1]) <= 0.5f * height_))
        return 0.0f;
    return inverse_width_ * inverse_height_;
}

bool box_filter_imp_t::less(const i_filter_t* other) const
{
    const auto* box = dynamic_cast<const box_filter_imp_t*>(other);
    return box ? extent_less(*box) : address_less(other);
}

const node_class_data_t& box_filter_imp_t::class_data()
{
    static const node_class_data_t data(describe_filter(
        clsids::BoxFilter,
        "Box antialiasing filter, where all points in the area covered by the filter are valued equally. It's the "
        "fastest filter available, but antialiasing is not as high quality as for more complex filters.",
        "https://en.wikipedia.org/wiki/Box_blur", {size_plug_declaration(default_size)}));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<box_filter_t>());

} // namespace quorvel
