// The Mitchell-Netravali kernel, its spans and order, and the MitchellFilter node.
#include "core/cameras/mitchell_filter.h"

#include <cmath>
#include <cstring>
#include <tuple>

#include "core/framework/lanes.h"

namespace quorvel {

mitchell_coefficients_t mitchell_coefficients(float b, float c)
{
    mitchell_coefficients_t k;
    k.a3 = -b / 6.0f - c;
    k.a2 = b + 5.0f * c;
    k.a1 = -2.0f * b - 8.0f * c;
    k.a0 = 1.3333334f * b + 4.0f * c;
    k.b3 = 2.0f - 1.5f * b - c;
    k.b2 = 2.0f * b + c - 3.0f;
    k.b0 = 1.0f - b / 3.0f;
    return k;
}

namespace {

// One block of the build's lanes, as the compiler's vector type.
using lane_block_t = float __attribute__((vector_size(lanes * sizeof(float))));

// Both cubics on every lane and a choice by mask; t >= 2 and NaN give 0.
inline lane_block_t mitchell_kernel(const mitchell_coefficients_t& k, lane_block_t t)
{
    // There is no linear term, so the kernel is flat at its centre, where it gives b0.
    const lane_block_t inner = (k.b3 * t + k.b2) * t * t + k.b0;
    const lane_block_t outer = ((k.a3 * t + k.a2) * t + k.a1) * t + k.a0;
    return t < 2.0f ? (t <= 1.0f ? inner : outer) : lane_block_t{};
}

// Built from every value that affects a weight, compared in turn without tolerance. A new
// parameter of the kernel has to be added here, or less would treat filters with different weights
// as equal.
auto order_key(const filter_imp_t& filter, const mitchell_coefficients_t& k)
{
    const sml::float2 e = filter.extent();
    return std::make_tuple(e[0], e[1], k.a3, k.a2, k.a1, k.a0, k.b3, k.b2, k.b0);
}

} // namespace

void mitchell_filter_imp_t::span_weights(const sml::int2& lo, const sml::int2& hi, const sml::float2& p,
                                         float* scratch, float** x_weights, float** y_weights) const
{
    const std::int64_t columns = span_length(lo[0], hi[0]);
    const std::int64_t rows = span_length(lo[1], hi[1]);
    // Rounded up to whole blocks: with 4 lanes, 5 columns and 4 rows need (9 + 3) / 4 = 3 blocks,
    // so 12 floats are written for 9 weights.
    const std::int64_t blocks = (columns + rows + lanes - 1) / lanes;
    // Entry e of the run is column lo.x + e while e < columns, else row lo.y + (e - columns); each block
    // of lanes is made in registers and stored once. Entries past the last row are of no meaning.
    lane_block_t lane_index;
    for (int l = 0; l < lanes; ++l)
        lane_index[l] = static_cast<float>(l);
    // The loop works on local copies, so its writes to scratch cannot force the members to be read
    // again.
    const float px = p[0], py = p[1];
    const float first_column = static_cast<float>(lo[0]), first_row = static_cast<float>(lo[1]);
    const float column_count = static_cast<float>(columns);
    const float inverse_half_width = inverse_half_width_, inverse_half_height = inverse_half_height_;
    const mitchell_coefficients_t k = coefficients_;
    for (std::int64_t block = 0; block < blocks; ++block) {
        const lane_block_t e = static_cast<float>(block * lanes) + lane_index;
        const lane_block_t along_x = inverse_half_width * (px - (first_column + e));
        // Subtracting the column count restarts the index at 0 for the rows: with 5 columns, entry
        // 5 is the first row. One block can hold the last columns and the first rows, hence the
        // choice per lane below.
        const lane_block_t along_y = inverse_half_height * (py - (first_row + (e - column_count)));
        const lane_block_t u = e < column_count ? along_x : along_y;
        // The distance is in half sizes, and doubling its magnitude gives the kernel's argument:
        // for size 3 and an offset of 0.75, u is 0.5 and the argument is 1.
        const lane_block_t weights = mitchell_kernel(k, 2.0f * (u < 0.0f ? -u : u));
        // A byte copy puts no alignment demand on scratch, which a store through a vector pointer
        // would.
        std::memcpy(scratch + block * lanes, &weights, sizeof weights);
    }
    *x_weights = scratch;
    *y_weights = scratch + columns;
}

float mitchell_filter_imp_t::weight(const sml::float2& d) const
{
    const float ax = d[0] * inverse_width_;
    const float ay = d[1] * inverse_height_;
    const float r = std::sqrt(ax * ax + ay * ay);
    // Written as a negated comparison so that NaN also returns 0. The cut falls at x = 2, where
    // the outer cubic reaches 0 anyway.
    if (!(2.0f * r < 1.0f))
        return 0.0f;
    const float x = 4.0f * r;
    const mitchell_coefficients_t& k = coefficients_;
    return x > 1.0f ? ((k.a3 * x + k.a2) * x + k.a1) * x + k.a0 : (k.b3 * x + k.b2) * x * x + k.b0;
}

bool mitchell_filter_imp_t::less(const i_filter_t* other) const
{
    // The cast is to the base that both node classes share, so a filter of either class can match
    // one of the other when extent and coefficients agree.
    const auto* mitchell = dynamic_cast<const mitchell_filter_imp_t*>(other);
    if (!mitchell)
        return address_less(other);
    return order_key(*this, coefficients_) < order_key(*mitchell, mitchell->coefficients_);
}

void mitchell_filter_imp_t::set_cubic(const sml::float2& size, float b, float c)
{
    set_extent(size);
    coefficients_ = mitchell_coefficients(b, c);
}

// --- MitchellFilter ---

void mitchell_filter_node_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    // Only the pointer is refreshed here; the value is read in on_update, which also copes with a
    // null source.
    if (plug->index() == 0)
        size_source_ = source_as<i_float2_t>(0);
    else if (plug->index() == 1)
        sharpness_source_ = source_as<i_float_t>(1);
}

void mitchell_filter_node_imp_t::on_update(update_context_t)
{
    float sharpness = sharpness_source_ ? sharpness_source_->value() : default_sharpness;
    // This has to come before the clamp: fmin drops a NaN operand, so NaN would otherwise turn
    // into 1, the sharpest setting.
    if (std::isnan(sharpness))
        sharpness = default_sharpness;
    sharpness = std::fmax(std::fmin(sharpness, 1.0f), 0.0f);
    sml::float2 size{};
    if (size_source_)
        size = size_source_->value();
    // Sharpness moves B and C along the line B + 2C = 1: 0 gives (1, 0), the default 0.2 gives
    // (0.8, 0.1) and 1 gives (0, 0.5).
    set_cubic(guarded_extent(size_source_ ? &size : nullptr, default_size, min_size, max_size), 1.0f - sharpness,
              0.5f * sharpness);
}

const node_class_data_t& mitchell_filter_node_imp_t::class_data()
{
    // Built once, on the first call, and kept for the rest of the program, so references into it
    // stay valid. The limits given for sharpness match the clamp in on_update and must change with
    // it.
    static const node_class_data_t data([] {
        iface::any_map sharpness_info;
        sharpness_info["ui-name"] = std::string("Sharpness");
        sharpness_info["desc"] = std::string("How sharp the results will be.");
        sharpness_info["widget_type"] = std::string("edit+slider");
        sharpness_info["slider_scale"] = std::string("linear");
        sharpness_info["min"] = 0.0f;
        sharpness_info["max"] = 1.0f;
        sharpness_info["slider_min"] = 0.0f;
        sharpness_info["slider_max"] = 1.0f;
        return describe_filter(
            clsids::MitchellFilter,
            "Mitchell-Netravali cubic antialiasing filter. Uses a polynomial of 3rd degree to evaluate the filter. "
            "Produces very sharp and high quality antialiasing results. Since this filter has negative lobes, high "
            "values of sharpness can produce ringing artifacts when facing light sources with strong emission.",
            "https://en.wikipedia.org/wiki/Ringing_artifacts",
            {size_plug_declaration(default_size),
             plug_declaration_t{1, "sharpness", {iids::i_float_t}, false, float_t::default_source(default_sharpness),
                                std::move(sharpness_info)}});
    }());
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<mitchell_filter_t>());

} // namespace quorvel
