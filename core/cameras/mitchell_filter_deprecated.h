// MitchellFilter-Deprecated: the older Mitchell node, whose plugs set B and C directly and whose size is
// applied as stored. It stays registered so that stored projects load and render as before.
#pragma once

#include "core/cameras/mitchell_filter.h"

namespace quorvel {

class mitchell_filter_deprecated_node_imp_t final
    : public node_t<mitchell_filter_deprecated_node_imp_t, mitchell_filter_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();
    static constexpr sml::float2 default_size{{4.0f, 4.0f}};
    static constexpr float default_b = 0.33333334f;
    static constexpr float default_c = 0.33333334f;
    // B and C beyond this magnitude give weights whose products leave the float range
    static constexpr float max_cubic_parameter = 100.0f;

    // The class shows MitchellFilter's metadata: its "desc", "refs" and "plug_info" ("size" and
    // "sharpness"; nothing for "B" and "C").
    const iface::any_map* metadata() const override;
    const iface::any_map& plug_info(const std::string& plug_name) const override;

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t) override;
    // Size, B and C as stored; only what would break the kernel is held back: a size outside
    // [min_filter_extent, max_filter_extent] is clamped to it, B and C to +-max_cubic_parameter, and a
    // value that is not a number (or a missing source) takes the plug's default.
    void on_update(update_context_t) override;

private:
    // No references: the plugs' connections keep the sources alive.
    const i_float2_t* size_source_ = nullptr;
    const i_float_t* b_source_ = nullptr;
    const i_float_t* c_source_ = nullptr;
};

// `mitchell_filter_deprecated_t::create(outer, iid, out)` makes one with its "size", "B" and "C" plugs.
class mitchell_filter_deprecated_t final
    : public filter_object_t<mitchell_filter_deprecated_t, mitchell_filter_deprecated_node_imp_t> {
public:
    using mitchell_filter_deprecated_imp_t = mitchell_filter_deprecated_node_imp_t;
    using filter_object_t::filter_object_t;
};

} // namespace quorvel
