// The public node interface: plugs, connections, lazy invalidation and update, observers and metadata.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <boost/container/flat_map.hpp>
#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>
#include <boost/function.hpp>

#include "core/api/plug.h"

namespace quorvel::api {

// What throws: the calls that take a plug throw std::invalid_argument for a null plug or source, or a plug
// of another node; plug_info throws iface::key_not_found; update throws std::runtime_error where the graph
// holds a cycle that a stream brought in (connect refuses a cycle: it returns false), and passes on what a
// node's update hook throws (std::exception: a set-up that cannot be built, an allocation), leaving that
// node and the ones whose update pulled it dirty, so that the next update tries again. The other calls
// throw nothing.
struct i_node1_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_node1_t;

    // Plugs by index, one reference each; room for two inside the node, which the update walk reads
    // with the node.
    using plug_map_t = boost::container::small_flat_map<std::int32_t, iface::iptr<i_plug1_t>, 2>;
    // Plugs of other nodes that take this node as a source, ordered by address; no references. One
    // sorted block with room for two inside the node, which the invalidation walk reads with the node.
    using dependents_t = boost::container::small_flat_set<i_plug1_t*, 2>;
    // Chosen by whoever drives updates (renderers, the preview manager); the node only passes it on.
    using update_context_t = void*;
    using observer_t = boost::function<void()>;

    virtual const plug_map_t& plugs() const = 0;
    // The plug of lowest index with this name; null when there is none.
    virtual iface::iptr<i_plug1_t> find_plug(const std::string& name) = 0;
    virtual dependents_t& dependents() = 0;
    virtual const dependents_t& dependents() const = 0;
    // The ids listed by the class information's "supported_interfaces"; `can_connect` tests against them.
    virtual const iface::guid_set& supported_interfaces() const = 0;
    virtual const iface::any_map* metadata() const = 0;
    // The plug's information map from the metadata's "plug_info"; throws iface::key_not_found.
    virtual const iface::any_map& plug_info(const std::string& plug_name) const = 0;
    // A new node holding the default of `plug`, or null when it has none.
    virtual iface::iptr<i_node1_t> default_value(const iface::iptr<i_plug1_t>& plug) = 0;
    virtual void input_changed(const iface::iptr<i_plug1_t>& plug, const iface::iptr<i_node1_t>& source) = 0;
    virtual void invalidate() = 0;
    virtual bool can_connect(const iface::iptr<i_plug1_t>& plug, const iface::iptr<i_node1_t>& source) = 0;
    virtual bool connect(const iface::iptr<i_plug1_t>& plug, const iface::iptr<i_node1_t>& source) = 0;
    virtual bool disconnect(const iface::iptr<i_plug1_t>& plug, const iface::iptr<i_node1_t>& source) = 0;
    virtual void update(update_context_t context, bool forced) = 0;
    virtual std::int32_t add_observer(observer_t callback) = 0;
    virtual void remove_observer(std::int32_t id) = 0;
};

} // namespace quorvel::api
