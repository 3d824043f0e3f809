// NullOutputList: a node whose list of outputs is empty, the default source of output-list plugs.
#pragma once

#include "core/api/output.h"
#include "core/framework/node.h"

namespace quorvel {

// Gives output-list plugs something to read when nothing is connected: get_outputs returns an
// empty list, so a caller can loop over it without a special case. create makes a node and hands
// out the requested interface; make_node calls it without an outer object and returns a new node
// each time.
class null_output_list_imp_t final : public node_t<null_output_list_imp_t, api::i_output_list_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    api::i_output_list_t::output_list_t get_outputs() override { return {}; }
};

class null_output_list_t final : public node_object_t<null_output_list_imp_t> {
public:
    using null_output_list_imp_t = quorvel::null_output_list_imp_t;
    using node_object_t::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<null_output_list_t>(outer, iid, out);
    }
    static iface::iptr<api::i_node1_t> make_node()
    {
        iface::iptr<api::i_node1_t> node;
        create(nullptr, api::i_node1_t::iid, node.slot());
        return node;
    }
};

} // namespace quorvel
