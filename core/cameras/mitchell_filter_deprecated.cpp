// MitchellFilter-Deprecated: its plugs, the guarded B, C and size, and its registration.
#include "core/cameras/mitchell_filter_deprecated.h"

#include <cmath>

namespace quorvel {

namespace {

// Drives the shared cubic kernel from three plugs that give size, B and C directly. A plug update
// stores the source pointer, and the following node update reads the values, guards them and hands
// them to set_cubic. Questions about metadata are answered from the MitchellFilter class instead
// of this one.
float guarded_parameter(const i_float_t* source, float fallback, float bound)
{
    const float value = source ? source->value() : fallback;
    // Tested before the clamp, since fmin and fmax ignore a NaN operand and would turn it into the
    // upper bound.
    if (std::isnan(value))
        return fallback;
    // The bound is symmetric: 250 becomes 100 and -250 becomes -100.
    return std::fmax(std::fmin(value, bound), -bound);
}

plug_declaration_t cubic_parameter_declaration(std::int32_t index, const char* name, float default_value)
{
    return plug_declaration_t{index, name, {iids::i_float_t}, false, float_t::default_source(default_value)};
}

} // namespace

const iface::any_map* mitchell_filter_deprecated_node_imp_t::metadata() const
{
    // Points into the other class's static data, so it outlives this node and is not the caller's
    // to free.
    return &mitchell_filter_node_imp_t::class_data().metadata();
}

const iface::any_map& mitchell_filter_deprecated_node_imp_t::plug_info(const std::string& plug_name) const
{
    const auto& all = iface::any_map_get<const iface::any_map&>(*metadata(), "plug_info");
    return iface::any_map_get<const iface::any_map&>(all, plug_name);
}

void mitchell_filter_deprecated_node_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    switch (plug->index()) {
    case 0:
        size_source_ = source_as<i_float2_t>(0);
        break;
    case 1:
        b_source_ = source_as<i_float_t>(1);
        break;
    case 2:
        c_source_ = source_as<i_float_t>(2);
        break;
    default:
        break;
    }
}

void mitchell_filter_deprecated_node_imp_t::on_update(update_context_t)
{
    sml::float2 size{};
    if (size_source_)
        size = size_source_->value();
    // No size limits are passed, unlike in MitchellFilter, so its range of 0.5 to 10 does not
    // apply. B and C are independent here; the defaults of 1/3 each give a centre weight of 1 - B
    // / 3 = 0.8889.
    set_cubic(guarded_extent(size_source_ ? &size : nullptr, default_size),
              guarded_parameter(b_source_, default_b, max_cubic_parameter),
              guarded_parameter(c_source_, default_c, max_cubic_parameter));
}

const node_class_data_t& mitchell_filter_deprecated_node_imp_t::class_data()
{
    // no description of its own: the node answers with MitchellFilter's metadata
    static const node_class_data_t data(describe_filter(
        clsids::MitchellFilter_Deprecated, {}, {},
        {size_plug_declaration(default_size, false), cubic_parameter_declaration(1, "B", default_b),
         cubic_parameter_declaration(2, "C", default_c)}));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<mitchell_filter_deprecated_t>());

} // namespace quorvel
