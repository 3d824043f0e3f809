// The empty stand-in grid: class data, maker and registration under the VDBFloatGrid id.
#include "core/media/vdb_grid_float_stand_in.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

// The record is a function-local static: built on the first call, thread-safely, and the same
// object on later ones, so callers may keep the reference.
const node_class_data_t& vdb_grid_float_stand_in_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::VDBFloatGrid,
        node_class_info(api::clsids::VDBFloatGrid,
                        {api::iids::i_node1_t, iids::i_line_integrable_3d_t, iids::i_3d_numeric_t,
                         iface::i_serializable_t::iid}),
        "An empty float grid.",
        {},
        {}});
    return data;
}

// `out` is untyped, so the caller must pass a slot that fits the interface named by `iid`; the
// compiler cannot check it.
bool vdb_grid_float_stand_in_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid,
                                       void* out)
{
    return create_node<vdb_grid_float_stand_in_t>(outer, iid, out);
}

QUORVEL_NODE_CLASS(node_class_of<vdb_grid_float_stand_in_t>());

} // namespace quorvel
