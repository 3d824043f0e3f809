// The public plug interface: a named, indexed input of a node and the source nodes connected to it.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>

#include "core/api/ids.h"
#include "object_model/interfaces.h"

namespace quorvel::api {

struct i_node1_t;

struct i_plug1_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_plug1_t;

    // Source nodes, ordered by address; the set holds one reference on each. One sorted block with room
    // for one source inside the plug, which the update walk reads with the plug.
    using connections_t = boost::container::small_flat_set<iface::iptr<i_node1_t>, 1>;

    virtual const std::string& name() const = 0;
    virtual void set_name(const std::string& name) = 0;
    virtual const std::int32_t& index() const = 0;
    virtual const iface::guid_t& type_id() const = 0;
    // The node whose input this is, with one reference for the caller; null for a plug without one.
    virtual iface::iptr<i_node1_t> owner() const = 0;
    // Every one of these must be among a source's supported interfaces; empty accepts any node.
    virtual const iface::guid_set& accepted_interfaces() const = 0;
    virtual void set_accepted_interfaces(const iface::guid_set& ids) = 0;
    // Changed only by the owner's `connect` and `disconnect`, which keep the sources' dependents in step.
    virtual connections_t& connections() = 0;
    virtual const connections_t& connections() const = 0;
    virtual bool is_changed() const = 0;
    virtual bool is_multiple() const = 0;
    virtual void set_changed() = 0;
    virtual void clear_changed() = 0;
};

} // namespace quorvel::api

// Either header gives both interfaces complete.
#include "core/api/node.h"
