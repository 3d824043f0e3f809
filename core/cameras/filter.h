// The reconstruction filter interface through which the image film weighs samples, the base that keeps
// a filter's extent, and what the filter node classes share: the "size" plug, the guard on sizes, the
// class information and the outer object with its create function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/api/filter.h"
#include "core/framework/class_table.h"
#include "core/framework/core_object.h"
#include "core/framework/ids.h"
#include "core/framework/node.h"
#include "core/values/float.h"
#include "object_model/sml.h"

namespace quorvel {

struct i_filter_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_filter_t;

    // The weights of the sample at `p` (pixel units, pixel centres on the integers) for the columns
    // lo[0]..hi[0] and the rows lo[1]..hi[1], both inclusive: `x_weights` is set to `scratch` and receives
    // one weight per column, `y_weights` points directly behind the last column weight and receives one
    // per row. An empty range (hi < lo) gets no entries. Pixel (x, y) weighs x_weights[x - lo[0]] times
    // y_weights[y - lo[1]]. `scratch` holds at least `scratch_size` bytes; nothing else is written.
    virtual void span_weights(const sml::int2& lo, const sml::int2& hi, const sml::float2& p, float* scratch,
                              float** x_weights, float** y_weights) const = 0;
    // The filter's own two-dimensional weight at the offset `d` between sample and pixel centre.
    virtual float weight(const sml::float2& d) const = 0;
    // Width and height in pixels.
    virtual sml::float2 extent() const = 0;
    // A strict order in which two filters are equivalent exactly when they give the same weights: the
    // same object, or filters of one comparison family with equal parameters.
    virtual bool less(const i_filter_t* other) const = 0;
    virtual std::uint64_t scratch_size() const = 0;
};

// Sizes that the filters without a range of their own are held to: a size outside it would make the
// reciprocals or the per-sample footprint useless (weights of 1e40, spans of millions of pixels).
constexpr float min_filter_extent = 1.0f / 64.0f;
constexpr float max_filter_extent = 64.0f;

// The extent read from a size source: each component clamped to [low, high]; a component that is not a
// number, or a missing source, takes `fallback`'s.
sml::float2 guarded_extent(const sml::float2* size, const sml::float2& fallback, float low = min_filter_extent,
                           float high = max_filter_extent);

// The part that every filter shares: its extent and the reciprocals its weights use.
class filter_imp_t : public i_filter_t {
public:
    sml::float2 extent() const override { return sml::float2{{width_, height_}}; }
    // ((int(ceil(width)) + int(ceil(height)) + N + 3) rounded down to a multiple of N) floats, N the lane
    // count: room for the longest pair of spans the film asks for, rounded up to whole lane blocks.
    std::uint64_t scratch_size() const override;

    // Stores the extent bit for bit and 1/width, 1/height, 2/width and 2/height as refined reciprocals.
    void set_extent(const sml::float2& size);

protected:
    // The order among filters of different comparison families: by address, so that two different
    // objects of different families are never equivalent.
    bool address_less(const i_filter_t* other) const;
    // (width, height) in lexicographic order.
    bool extent_less(const filter_imp_t& other) const;

    float width_ = 0.0f;
    float height_ = 0.0f;
    float inverse_width_ = 0.0f;
    float inverse_height_ = 0.0f;
    float inverse_half_width_ = 0.0f;
    float inverse_half_height_ = 0.0f;
};

// The number of entries of the inclusive range lo..hi; 0 when it is empty.
inline std::int64_t span_length(std::int32_t lo, std::int32_t hi)
{
    return hi < lo ? 0 : static_cast<std::int64_t>(hi) - lo + 1;
}

// The "size" plug at index 0, taking a Float2 that holds `default_size` when nothing is connected.
// `with_info` gives it the editors' "ui-name" and "desc".
plug_declaration_t size_plug_declaration(const sml::float2& default_size, bool with_info = true);

// The static data of a filter class: class information from its row of the class table (which adds the
// deprecated marker where the row has it), the filter marker and the interfaces every filter answers.
node_class_description_t describe_filter(const iface::guid_t& clsid, std::string desc, std::string reference,
                                         std::vector<plug_declaration_t> plugs);

// The inner object of a filter whose only input is "size" (plug 0). `Class` derives from it and supplies
//     static const node_class_data_t& class_data();   (made with describe_filter)
//     static constexpr sml::float2 fallback_size;       (the extent when the source gives no size)
// and the weights (`span_weights`, `weight`, `less`).
template <class Class>
class size_filter_node_t : public node_t<Class, filter_imp_t> {
public:
    using node_t<Class, filter_imp_t>::node_t;

    // The node base has connected a default Float2 to an unconnected plug before this runs; a source that
    // does not answer the value interface leaves the size source null.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        if (plug->index() == 0)
            size_source_ = this->template source_as<i_float2_t>(0);
    }

    void on_update(api::i_node1_t::update_context_t) override
    {
        sml::float2 size{};
        if (size_source_)
            size = size_source_->value();
        this->set_extent(guarded_extent(size_source_ ? &size : nullptr, Class::fallback_size));
    }

private:
    // No reference: the plug's connection keeps the source alive.
    const i_float2_t* size_source_ = nullptr;
};

// The outer object of a filter node: `create(outer, iid, out)` makes one with its plugs declared and
// unconnected; the first update connects the defaults.
template <class Outer, class Imp>
class filter_object_t : public core_object_t<Imp> {
public:
    using core_object_t<Imp>::core_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<Outer>(outer, iid, out);
    }
};

} // namespace quorvel
