// LDRImager: a node that marks itself as an imager and does nothing else; kept so that stored projects
// and the node menus know the class.
#pragma once

#include "core/framework/ids.h"
#include "core/framework/node.h"

namespace quorvel {

struct i_imager_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_imager_t;
};

class ldr_imager_imp_t final : public node_t<ldr_imager_imp_t, i_imager_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();
};

class ldr_imager_t final : public node_object_t<ldr_imager_imp_t> {
public:
    using ldr_imager_imp_t = quorvel::ldr_imager_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
