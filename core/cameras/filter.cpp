// What every reconstruction filter shares: the extent and its reciprocals, the scratch size, the order
// helpers, the guarded size and the "size" plug.
#include "core/cameras/filter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "core/framework/lanes.h"
#include "core/framework/vector.h"
#include "core/values/float.h"

namespace quorvel {

// Turns a requested filter size into the stored extent and reciprocals that filters weigh samples
// with, and builds the static descriptions of filter node classes. On an update, the size node
// passes its source value through guarded_extent and hands the result to set_extent. Scratch size
// and extent order read the stored fields, so they hold only after that call.
sml::float2 guarded_extent(const sml::float2* size, const sml::float2& fallback, float low, float high)
{
    sml::float2 result = fallback;
    if (!size)
        return result;
    for (int i = 0; i < 2; ++i) {
        const float c = (*size)[i];
        // A NaN would pass through max and min unchanged, so it is skipped and the fallback
        // component stays, unclamped. Infinities do clamp: +inf becomes `high`.
        if (!std::isnan(c))
            result[i] = std::min(std::max(c, low), high);
    }
    return result;
}

std::uint64_t filter_imp_t::scratch_size() const
{
    // the ceilings are bounded by the guarded extents, so the int32 sum cannot overflow
    const std::int32_t sum = static_cast<std::int32_t>(std::ceil(width_)) + static_cast<std::int32_t>(std::ceil(height_));
    // The mask needs `lanes` to be a power of two. The result is at least sum + 4 entries: with 4
    // lanes and a 2 by 2 extent, 4 + 4 + 3 = 11 rounds down to 8.
    const std::int64_t entries = (static_cast<std::int64_t>(sum) + lanes + 3) & ~static_cast<std::int64_t>(lanes - 1);
    return static_cast<std::uint64_t>(entries) * sizeof(float);
}

void filter_imp_t::set_extent(const sml::float2& size)
{
    width_ = size[0];
    height_ = size[1];
    // Halving the inputs yields 2/width and 2/height from the same four-lane reciprocal; width 4
    // gives about 0.25 and 0.5.
    const vector4_t inverse = reciprocal(vector4_t{width_, height_, 0.5f * width_, 0.5f * height_});
    inverse_width_ = inverse.x;
    inverse_height_ = inverse.y;
    inverse_half_width_ = inverse.z;
    inverse_half_height_ = inverse.w;
}

bool filter_imp_t::address_less(const i_filter_t* other) const
{
    // std::less orders pointers to unrelated objects, which the built-in < does not guarantee. The
    // cast compares the same base subobject on both sides.
    return std::less<const void*>()(static_cast<const i_filter_t*>(this), other);
}

bool filter_imp_t::extent_less(const filter_imp_t& other) const
{
    // Height decides only between equal widths: (2, 9) comes before (3, 1).
    return std::tie(width_, height_) < std::tie(other.width_, other.height_);
}

plug_declaration_t size_plug_declaration(const sml::float2& default_size, bool with_info)
{
    iface::any_map info;
    if (with_info) {
        info["ui-name"] = std::string("Size");
        info["desc"] = std::string("Size in pixels of the area covered by the filter.");
    }
    return plug_declaration_t{0, "size", {iids::i_float2_t}, false, float2_t::default_source(default_size),
                              std::move(info)};
}

node_class_description_t describe_filter(const iface::guid_t& clsid, std::string desc, std::string reference,
                                         std::vector<plug_declaration_t> plugs)
{
    const iface::guid_set interfaces{api::iids::i_node1_t, api::iids::i_filter_t, iids::i_filter_t,
                                     iface::i_serializable_t::iid};
    std::vector<std::string> refs;
    // An empty reference leaves the list empty instead of adding a blank entry.
    if (!reference.empty())
        refs.push_back(std::move(reference));
    return node_class_description_t{clsid, node_class_info(clsid, interfaces), std::move(desc), std::move(refs),
                                    std::move(plugs)};
}

} // namespace quorvel
