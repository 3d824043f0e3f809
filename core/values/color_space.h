// ColorSpace: a colour-space record as a node of the graph; five inputs give the four chromaticities and
// the white luminance, and every update recomputes the record from them.
#pragma once

#include "core/api/color_space.h"
#include "core/framework/ids.h"
#include "core/framework/node.h"
#include "core/values/color_space_record.h"

namespace quorvel {

// How render-core nodes reach the record; no plug accepts it, so only a node that holds a ColorSpace reads it.
struct i_color_space_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_color_space_t;
    // Valid as long as the node lives; rewritten at each update of the node.
    virtual const color_space_record_t* record() const = 0;
};

class color_space_imp_t final : public node_t<color_space_imp_t, api::i_color_space_t, i_color_space_t> {
public:
    // "gree" is the name projects store the green plug under.
    enum plug_index_t : std::int32_t { red_plug, green_plug, blue_plug, white_plug, white_luminance_plug };

    // The record starts as sRGB and every parameter as 1 until the first update reads the inputs.
    explicit color_space_imp_t(iface::i_unknown_t* controller);
    static const node_class_data_t& class_data();

    const color_space_record_t* record() const override { return &record_; }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    // Recomputes the record at every update that runs. Parameters that describe no colour space leave it
    // as it was (see color_space_set).
    void on_update(update_context_t context) override;

private:
    color_space_record_t record_;
    sml::float2 red_{1.0f, 1.0f};
    sml::float2 green_{1.0f, 1.0f};
    sml::float2 blue_{1.0f, 1.0f};
    sml::float2 white_{1.0f, 1.0f};
    float white_luminance_ = 1.0f;
};

class color_space_t final : public node_object_t<color_space_imp_t> {
public:
    using color_space_imp_t = quorvel::color_space_imp_t;
    using node_object_t<color_space_imp_t>::node_object_t;

    // A new node with its five plugs, unconnected; with an outer object only i_unknown_t may be asked for.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);
};

} // namespace quorvel
