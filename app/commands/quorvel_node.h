// The application's wrappers that show render-core nodes to the node-graph editor: a node that is at
// once an editor node and a core node, and its input (one per plug) and output connection points.
#pragma once

#include <atomic>

#include "app/GraphEditor/interfaces.h"
#include "app/commands/app_ids.h"
#include "core/api/node.h"
#include "object_model/object.h"

namespace dorevezuvi {

struct i_quorvel_node_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_quorvel_node_t;
    // The class id of the wrapped core node.
    virtual iface::guid_t core_class_id() = 0;
};

struct i_quorvel_plug_connection_point_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_quorvel_plug_connection_point_t;
    virtual iface::iptr<quorvel::api::i_plug1_t> plug() = 0;
};

struct i_quorvel_node_connection_point_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_quorvel_node_connection_point_t;
    virtual iface::iptr<quorvel::api::i_node1_t> node() = 0;
};

// An editor node and a core node in one object: each part is aggregated, so `query_interface` leads
// from either side to the other. An interface both parts answer comes from the editor part.
class quorvel_node_t final : public iface::i_serializable_t, public i_quorvel_node_t {
public:
    // A wrapper whose editor part belongs to `owner` and whose core part is a new `core_class` made by
    // `registry`, with one input point per plug and one output point.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_object_factory_t>& registry,
                       const iface::iptr<GraphEditor::i_item_t>& owner, const iface::guid_t& core_class,
                       const iface::guid_t& iid, void* out);
    static bool create_function(const iface::iptr<iface::i_unknown_t>&, const iface::iptr<iface::i_unknown_map_t>&,
                                const iface::guid_t&, void*)
    {
        return false;
    }
    static bool deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                     const iface::iptr<iface::i_serializer_t>& serializer,
                                     iface::iptr<iface::i_unknown_t>& out);
    static const iface::any_map& class_info();

    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::int32_t release() override;

    iface::guid_t clsid() override { return clsids::quorvel_node_t; }
    void write_parts(const iface::iptr<iface::i_serializer_t>& serializer) override;
    void serialize(const iface::iptr<iface::i_serializer_t>& serializer) override;
    void deserialize(const iface::iptr<iface::i_serializer_t>& serializer) override;

    iface::guid_t core_class_id() override;

    // One input point per plug in ascending index, then the output point named "".
    void build_connection_points();

private:
    quorvel_node_t() = default;
    ~quorvel_node_t();
    iface::i_unknown_t* identity() { return static_cast<iface::i_serializable_t*>(this); }

    iface::iptr<iface::i_unknown_t> graph_part_;
    iface::iptr<iface::i_unknown_t> core_part_;
    std::atomic<std::int32_t> count_{0};
};

// The inner object of a wrapped connection point: its serialization and its own interface (`Own`),
// holding what the point leads to (`Target`) and the editor's connection point as an aggregated part.
template <class Own, class Target>
class quorvel_connection_point_imp_t : public iface::inner_t<iface::i_serializable_t, Own> {
public:
    quorvel_connection_point_imp_t(iface::i_unknown_t* controller, const iface::guid_t& clsid)
        : iface::inner_t<iface::i_serializable_t, Own>(controller), clsid_(clsid)
    {
    }

    iface::guid_t clsid() override { return clsid_; }
    void write_parts(const iface::iptr<iface::i_serializer_t>& serializer) override { serializer->write_header(part_); }
    void serialize(const iface::iptr<iface::i_serializer_t>& serializer) override;
    void deserialize(const iface::iptr<iface::i_serializer_t>& serializer) override;

    iface::iptr<iface::i_unknown_t> part_;
    Target target_;

private:
    iface::guid_t clsid_;
};

class plug_point_imp_t final
    : public quorvel_connection_point_imp_t<i_quorvel_plug_connection_point_t, iface::iptr<quorvel::api::i_plug1_t>> {
public:
    using quorvel_connection_point_imp_t::quorvel_connection_point_imp_t;
    iface::iptr<quorvel::api::i_plug1_t> plug() override { return target_; }
};

// the output point's node is owned by its wrapper: a plain pointer
class node_point_imp_t final
    : public quorvel_connection_point_imp_t<i_quorvel_node_connection_point_t, quorvel::api::i_node1_t*> {
public:
    node_point_imp_t(iface::i_unknown_t* controller, const iface::guid_t& clsid)
        : quorvel_connection_point_imp_t(controller, clsid)
    {
        target_ = nullptr;
    }
    iface::iptr<quorvel::api::i_node1_t> node() override { return iface::iptr<quorvel::api::i_node1_t>(target_); }
};

// The outer object of a wrapped connection point: what the inner object does not answer, the editor's
// connection point does.
template <class Imp>
class quorvel_connection_point_t : public iface::outer_t<Imp> {
public:
    using iface::outer_t<Imp>::outer_t;
    ~quorvel_connection_point_t() override;
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        if (iface::outer_t<Imp>::query_interface(iid, out))
            return true;
        auto& part = this->imp().part_;
        return part && part->query_interface(iid, out);
    }
};

class quorvel_plug_connection_point_t final : public quorvel_connection_point_t<plug_point_imp_t> {
public:
    using quorvel_connection_point_t::quorvel_connection_point_t;
    // An input point owned by `owner` for `plug`: the plug's index, its name under "name".
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<GraphEditor::i_item_t>& owner,
                       const iface::iptr<quorvel::api::i_plug1_t>& plug, const iface::guid_t& iid, void* out);
    static bool create_function(const iface::iptr<iface::i_unknown_t>&, const iface::iptr<iface::i_unknown_map_t>&,
                                const iface::guid_t&, void*)
    {
        return false;
    }
    static bool deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                     const iface::iptr<iface::i_serializer_t>& serializer,
                                     iface::iptr<iface::i_unknown_t>& out);
    static const iface::any_map& class_info();
};

class quorvel_node_connection_point_t final : public quorvel_connection_point_t<node_point_imp_t> {
public:
    using quorvel_connection_point_t::quorvel_connection_point_t;
    // The output point of `node`, owned by `owner`, index 0.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<GraphEditor::i_item_t>& owner,
                       const iface::iptr<quorvel::api::i_node1_t>& node, const iface::guid_t& iid, void* out);
    static bool create_function(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_unknown_map_t>& args,
                                const iface::guid_t& iid, void* out);
    static bool deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                     const iface::iptr<iface::i_serializer_t>& serializer,
                                     iface::iptr<iface::i_unknown_t>& out);
    static const iface::any_map& class_info();
};

// Registers the three wrapper classes.
void register_wrapper_classes(iface::i_object_factory_t& registry);

} // namespace dorevezuvi
