// Plugs: the named, indexed inputs of render-core nodes, their stored body and the class "plug".
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

#include "core/api/plug.h"
#include "core/framework/core_object.h"

namespace quorvel {

class node_imp_t;

using namespace iface::literals;

// The plug type id that every plug of the render core carries.
constexpr iface::guid_t plug_type_id = "{69E081A6-D654-4336-817E-4433BF505C5D}"_guid;

// No node or plug holds more plugs, dependents, accepted ids or connections than this.
constexpr std::uint32_t max_stored_count = 1u << 24;

// A count read from a stored `body` ("node", "plug"); one above `max_stored_count` is refused before any
// entry is read, with an error naming the body and `what` it counts.
std::uint32_t read_count(const iface::iptr<iface::i_serializer_t>& serializer, const char* body, const char* what);

class plug_imp_t final : public iface::inner_t<api::i_plug1_t, iface::i_serializable_t> {
public:
    // Version of the plug body written here (1.0.2); 1.0.1 added the type id, 1.0.2 the changed flag.
    static constexpr std::uint32_t body_version = 0x00010002;
    static constexpr std::uint32_t type_id_version = 0x00010001;
    static constexpr std::uint32_t changed_flag_version = 0x00010002;

    // An empty plug: no owner, index 0, no name, no accepted ids, one source.
    explicit plug_imp_t(iface::i_unknown_t* controller);
    plug_imp_t(iface::i_unknown_t* controller, node_imp_t* owner, std::int32_t index, const iface::guid_t& type_id,
               const std::string& name, const iface::guid_set& accepted, bool multiple);
    // Leaves its sources' dependents, so that no node keeps a pointer to a plug that is gone.
    ~plug_imp_t() override;

    const std::string& name() const override { return name_; }
    void set_name(const std::string& name) override { name_ = name; }
    const std::int32_t& index() const override { return index_; }
    const iface::guid_t& type_id() const override { return type_id_; }
    iface::iptr<api::i_node1_t> owner() const override;
    const iface::guid_set& accepted_interfaces() const override { return accepted_; }
    void set_accepted_interfaces(const iface::guid_set& ids) override { accepted_ = ids; }
    connections_t& connections() override { return connections_; }
    const connections_t& connections() const override { return connections_; }
    bool is_changed() const override { return changed_; }
    bool is_multiple() const override { return multiple_; }
    void set_changed() override { changed_ = true; }
    void clear_changed() override { changed_ = false; }

    iface::guid_t clsid() override { return api::clsids::plug; }
    void write_parts(const iface::iptr<iface::i_serializer_t>&) override {}
    void serialize(const iface::iptr<iface::i_serializer_t>& serializer) override;
    void deserialize(const iface::iptr<iface::i_serializer_t>& serializer) override;

    // What the node base needs beyond the interface. A plug's owner is only ever the node that holds
    // it in its plug map or plug table: that node adopts it and lets it go again when it is destroyed,
    // so the plain owner pointer never outlives its node.
    node_imp_t* owner_node() const { return owner_; }
    // Throws when the plug already belongs to another node, or its stored body named another owner.
    void adopt(node_imp_t* node);
    void release_owner(const node_imp_t* node);
    // Leaves every source without hooks or invalidation: out of their dependents, references released.
    void detach_sources();

private:
    // What the update and invalidation walks read comes first, to share cache lines.
    bool changed_ = true;
    bool multiple_ = false;
    node_imp_t* owner_ = nullptr;
    connections_t connections_;
    std::int32_t index_ = 0;
    iface::guid_t type_id_ = plug_type_id;
    std::string name_;
    iface::guid_set accepted_;
    // The owner that a stored body named, compared (never used) when a node adopts the plug.
    const api::i_node1_t* stored_owner_ = nullptr;
};

class plug_t final : public core_object_t<plug_imp_t> {
public:
    using plug_imp_t = quorvel::plug_imp_t;
    using core_object_t::core_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, node_imp_t* owner, const std::int32_t& index,
                       const iface::guid_t& type_id, const std::string& name, const iface::guid_set& accepted,
                       bool multiple, const iface::guid_t& iid, void* out)
    {
        return iface::create_object<plug_t>(outer, iid, out, owner, index, type_id, name, accepted, multiple);
    }
    // "class_name" "plug"; "supported_interfaces" i_unknown_t, i_plug1_t, i_serializable_t.
    static const iface::any_map& class_info();
};

// The plug behind an interface pointer, found through the classes' type information (a plug whose type
// another library describes again); null when it is some other object.
plug_imp_t* plug_imp_by_cast(api::i_plug1_t* plug);

// The plug behind an interface pointer, or null when it is some other object. The node walks ask this
// for every edge, so a plug of this core is known by its type alone, without a cast through the classes.
inline plug_imp_t* plug_imp_of(api::i_plug1_t* plug)
{
    if (plug && &typeid(*plug) == &typeid(plug_imp_t))
        return static_cast<plug_imp_t*>(plug);
    return plug_imp_by_cast(plug);
}

} // namespace quorvel
