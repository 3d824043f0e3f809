// STAND-IN for the VDBFloatGrid node, the default source of a heterogeneous medium's "density" plug: an
// empty grid (density 0 everywhere) registered under the real class's id, so that media made and stored
// before the volume-grid nodes exist load back. Replaced by the real class as soon as it is on main.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/media/density_grid.h"

namespace quorvel {

class vdb_grid_float_stand_in_imp_t final
    : public node_t<vdb_grid_float_stand_in_imp_t, i_line_integrable_3d_t, i_3d_numeric_t> {
public:
    explicit vdb_grid_float_stand_in_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    float value(const vector4_t&, const render_context_t&) const override { return 0.0f; }
    float integrate(const ray_t&, float, const render_context_t&) const override { return 0.0f; }
    float integrate_to(const ray_t&, float, float& sum, float& start_density, float& end_density,
                       const render_context_t&) const override
    {
        sum = start_density = end_density = 0.0f;
        return 0.0f;
    }
};

class vdb_grid_float_stand_in_t final : public node_object_t<vdb_grid_float_stand_in_imp_t> {
public:
    using vdb_grid_float_stand_in_imp_t = quorvel::vdb_grid_float_stand_in_imp_t;
    using node_object_t<vdb_grid_float_stand_in_imp_t>::node_object_t;
    // The maker the heterogeneous medium asks for its default grid.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);
};

} // namespace quorvel
