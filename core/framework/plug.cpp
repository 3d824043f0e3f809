// Plugs: owner, sources and flags, the stored plug body in its three versions, and the class "plug".
#include "core/framework/plug.h"

#include <stdexcept>

#include "core/framework/class_table.h"
#include "core/framework/node.h"
#include "core/framework/node_class.h"

namespace quorvel {

using api::i_node1_t;
using iface::iptr;

namespace {

// Stores plugs and keeps both ends of their edges in step. A plug holds counted references to its
// sources in `connections_`, while a source lists the plug as a plain pointer among its
// dependents; `deserialize` enters both ends and `detach_sources` removes both. Ownership has two
// stages: a body may name an owner, which is only remembered, and `adopt` later sets the real one
// if the two agree. `serialize` and `deserialize` must keep the same field order, since the body
// carries no field tags.
void write_node_reference(const iptr<iface::i_serializer_t>& serializer, const iptr<i_node1_t>& node)
{
    auto serializable = iface::query<iface::i_serializable_t>(node);
    if (!serializable)
        throw std::runtime_error("object is not serializable");
    serializer->write_object(serializable);
}

iptr<i_node1_t> read_node_reference(const iptr<iface::i_serializer_t>& serializer)
{
    iptr<iface::i_serializable_t> object;
    serializer->read_object(object);
    return iface::query<i_node1_t>(object);
}

} // namespace

std::uint32_t read_count(const iptr<iface::i_serializer_t>& serializer, const char* body, const char* what)
{
    const auto count = iface::read_value<std::uint32_t>(serializer);
    // The limit itself passes. An accepted count of 0xFFFFFFFF gives "plug body: accepted count
    // 4294967295 is beyond any plug".
    if (count > max_stored_count)
        throw std::runtime_error(std::string(body) + " body: " + what + " count " + std::to_string(count) +
                                 " is beyond any " + body);
    return count;
}

plug_imp_t::plug_imp_t(iface::i_unknown_t* controller) : inner_t(controller) {}

plug_imp_t::plug_imp_t(iface::i_unknown_t* controller, node_imp_t* owner, std::int32_t index,
                       const iface::guid_t& type_id, const std::string& name, const iface::guid_set& accepted,
                       bool multiple)
    : inner_t(controller), multiple_(multiple), owner_(owner), index_(index), type_id_(type_id), name_(name),
      accepted_(accepted)
{
}

plug_imp_t::~plug_imp_t() { detach_sources(); }

iptr<i_node1_t> plug_imp_t::owner() const { return iptr<i_node1_t>(owner_); }

void plug_imp_t::adopt(node_imp_t* node)
{
    if (owner_ == node)
        return;
    if (owner_)
        throw std::runtime_error("plug \"" + name_ + "\" is held by two nodes");
    // `stored_owner_` stays set after adoption, so a plug whose body named an owner can, once
    // released, be adopted again only by that node.
    if (stored_owner_ && stored_owner_ != static_cast<const i_node1_t*>(node))
        throw std::runtime_error("plug \"" + name_ + "\" is held by a node other than the owner it names");
    owner_ = node;
}

void plug_imp_t::release_owner(const node_imp_t* node)
{
    // A call from a node that is not the owner changes nothing.
    if (owner_ == node)
        owner_ = nullptr;
}

void plug_imp_t::detach_sources()
{
    connections_t sources;
    // Emptied by a swap before any source is touched, so code that runs when a source's last
    // reference goes finds no connections here. `sources` keeps the nodes alive until the loop is
    // done, and a second call finds nothing to do.
    sources.swap(connections_);
    for (const auto& source : sources)
        source->dependents().erase(this);
}

void plug_imp_t::serialize(const iptr<iface::i_serializer_t>& serializer)
{
    iface::write_value(serializer, body_version);
    // A null owner cannot go through `write_node_reference`, which would throw on it.
    if (owner_)
        write_node_reference(serializer, owner());
    else
        serializer->write_object(nullptr);
    iface::write_value(serializer, index_);
    serializer->write(type_id_.data, sizeof type_id_.data);
    serializer->write_string(name_);
    iface::write_value(serializer, static_cast<std::uint32_t>(accepted_.size()));
    for (const iface::guid_t& id : accepted_)
        serializer->write(id.data, sizeof id.data);
    iface::write_value(serializer, static_cast<std::uint32_t>(connections_.size()));
    for (const auto& source : connections_)
        write_node_reference(serializer, source);
    iface::write_value(serializer, static_cast<std::int32_t>(changed_ ? 1 : 0));
    iface::write_value(serializer, static_cast<std::int32_t>(multiple_ ? 1 : 0));
}

void plug_imp_t::deserialize(const iptr<iface::i_serializer_t>& serializer)
{
    const auto version = iface::read_value<std::uint32_t>(serializer);

    iptr<iface::i_serializable_t> stored_owner;
    serializer->read_object(stored_owner);
    if (stored_owner) {
        auto node = iface::query<i_node1_t>(stored_owner);
        if (!node || !dynamic_cast<node_imp_t*>(node.get()))
            throw std::runtime_error("plug body: the owner is not a node");
        if (owner_ && static_cast<i_node1_t*>(owner_) != node.get())
            throw std::runtime_error("plug body: the plug names an owner other than the node that holds it");
        // Naming an owner does not set `owner_`: for a plug that no node holds yet, `owner()`
        // stays empty until `adopt`.
        stored_owner_ = node.get();
    }

    index_ = iface::read_value<std::int32_t>(serializer);
    // Versions compare as plain numbers: 0x00010001 reads the type id here but skips the changed
    // flag below, while 0x00010000 has neither and `type_id_` keeps the value it had.
    if (version >= type_id_version)
        serializer->read(type_id_.data, sizeof type_id_.data);
    serializer->read_string(name_);

    accepted_.clear();
    for (std::uint32_t n = read_count(serializer, "plug", "accepted"); n > 0; --n) {
        iface::guid_t id;
        serializer->read(id.data, sizeof id.data);
        accepted_.insert(id);
    }

    // Reading replaces the old edges; left in place, earlier sources would mix with the stored
    // ones.
    detach_sources();
    for (std::uint32_t n = read_count(serializer, "plug", "connections"); n > 0; --n) {
        iptr<i_node1_t> source = read_node_reference(serializer);
        if (!source)
            throw std::runtime_error("plug body: a connection is not a node");
        // Before adoption `owner_` is null, so the owner named in the body is compared instead.
        // With neither known the test cannot match, as `source` is not null here.
        const i_node1_t* owner = owner_ ? owner_ : stored_owner_;
        if (source.get() == owner)
            throw std::runtime_error("plug body: a node is connected to its own plug");
        // entered in the source's dependents at once, so the pair stays in step even if reading fails later
        if (connections_.insert(source).second)
            source->dependents().insert(this);
    }

    // The stored flag is read and dropped; without this step its four bytes would be taken for the
    // multiple flag.
    if (version >= changed_flag_version)
        iface::read_value<std::int32_t>(serializer);
    // a plug read from a stream is handled by its node's first update, whatever was stored
    changed_ = true;
    // Any value other than zero counts as true.
    multiple_ = iface::read_value<std::int32_t>(serializer) != 0;
}

const iface::any_map& plug_t::class_info()
{
    static const iface::any_map info =
        node_class_info(api::clsids::plug, iface::interface_ids<api::i_plug1_t, iface::i_serializable_t>());
    return info;
}

plug_imp_t* plug_imp_by_cast(api::i_plug1_t* plug) { return dynamic_cast<plug_imp_t*>(plug); }

QUORVEL_NODE_CLASS(api::clsids::plug, &iface::create_default<plug_t>, &iface::deserialize_object<plug_t>,
                   &plug_t::class_info);

} // namespace quorvel
