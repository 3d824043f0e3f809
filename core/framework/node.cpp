// The node base: connections and their rules, invalidation passed downstream once per edge, the update
// walk, observers, metadata, the node body, and the static data that node classes are made from.
#include "core/framework/node.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include <boost/container/small_vector.hpp>

#include "core/framework/core.h"

namespace quorvel {

using api::i_node1_t;
using api::i_plug1_t;
using iface::iptr;

namespace {

// No node has more plugs or dependents than this; a count above it in a body is refused before any
// entry is read.
constexpr std::uint32_t max_stored_count = 1u << 24;

std::uint32_t read_count(const iptr<iface::i_serializer_t>& serializer, const char* what)
{
    const auto count = iface::read_value<std::uint32_t>(serializer);
    if (count > max_stored_count)
        throw std::runtime_error(std::string("node body: ") + what + " count " + std::to_string(count) +
                                 " is beyond any node");
    return count;
}

template <class T>
void write_serializable(const iptr<iface::i_serializer_t>& serializer, const iptr<T>& object)
{
    auto serializable = iface::query<iface::i_serializable_t>(object);
    if (!serializable)
        throw std::runtime_error("object is not serializable");
    serializer->write_object(serializable);
}

void write_plug_map(const iptr<iface::i_serializer_t>& serializer, const i_node1_t::plug_map_t& map)
{
    iface::write_value(serializer, static_cast<std::uint32_t>(map.size()));
    for (const auto& entry : map) {
        iface::write_value(serializer, entry.first);
        write_serializable(serializer, entry.second);
    }
}

// An entry of a body where a plug of this core must stand.
iptr<i_plug1_t> read_plug(const iptr<iface::i_serializer_t>& serializer, const char* where)
{
    iptr<iface::i_serializable_t> object;
    serializer->read_object(object);
    auto plug = iface::query<i_plug1_t>(object);
    if (!plug_imp_of(plug.get()))
        throw std::runtime_error(std::string("node body: an entry of the ") + where + " is not a plug");
    return plug;
}

} // namespace

// --- static class data ---

node_class_data_t::node_class_data_t(node_class_description_t description) : description_(std::move(description))
{
    supported_interfaces_ =
        &iface::any_map_get<const iface::guid_set&>(description_.class_info, "supported_interfaces");
    if (!description_.desc.empty())
        metadata_["desc"] = description_.desc;
    if (!description_.refs.empty())
        metadata_["refs"] = description_.refs;
    iface::any_map plug_info;
    std::set<std::int32_t> indices;
    for (const plug_declaration_t& plug : description_.plugs) {
        if (!indices.insert(plug.index).second)
            throw std::logic_error("a node class declares two plugs of index " + std::to_string(plug.index));
        if (!plug_info.emplace(plug.name, plug.info).second)
            throw std::logic_error("a node class declares two plugs named \"" + plug.name + "\"");
    }
    metadata_["plug_info"] = std::move(plug_info);
}

const plug_declaration_t* node_class_data_t::find_plug(std::int32_t index) const
{
    for (const plug_declaration_t& plug : description_.plugs)
        if (plug.index == index)
            return &plug;
    return nullptr;
}

iptr<i_node1_t> node_class_data_t::default_source(const iptr<i_plug1_t>& plug) const
{
    const plug_declaration_t* declaration = plug ? find_plug(plug->index()) : nullptr;
    if (!declaration || !declaration->default_source)
        return nullptr;
    return declaration->default_source();
}

// --- node base ---

node_imp_t::node_imp_t(const iface::any_map* metadata, iface::i_unknown_t* identity)
    : metadata_(metadata), identity_(identity ? identity : static_cast<i_node1_t*>(this))
{
}

node_imp_t::~node_imp_t()
{
    core().node_removed(identity_);
    observers_.clear();
    // every plug here holds a reference on this node, so none can be left while it is destroyed
    dependents_.clear();
    let_plugs_go();
}

void node_imp_t::let_plugs_go()
{
    plug_map_t table = std::move(plug_table_), map = std::move(plug_map_);
    plug_table_.clear();
    plug_map_.clear();
    for (const plug_map_t* plugs : {&table, &map})
        for (const auto& entry : *plugs)
            if (plug_imp_t* plug = plug_imp_of(entry.second.get())) {
                plug->release_owner(this);
                plug->detach_sources();
            }
}

void node_imp_t::take_plug(plug_map_t& map, std::int32_t index, const iptr<i_plug1_t>& plug)
{
    iptr<i_plug1_t> replaced = std::exchange(map[index], plug);
    if (!replaced || replaced == plug)
        return;
    for (const plug_map_t* plugs : {&plug_map_, &plug_table_})
        for (const auto& entry : *plugs)
            if (entry.second == replaced)
                return;
    // no longer one of this node's plugs
    if (plug_imp_t* gone = plug_imp_of(replaced.get())) {
        gone->release_owner(this);
        gone->detach_sources();
    }
}

iptr<i_plug1_t> node_imp_t::find_plug(const std::string& name)
{
    for (const auto& entry : plug_map_)
        if (entry.second->name() == name)
            return entry.second;
    return nullptr;
}

const iface::any_map& node_imp_t::plug_info(const std::string& plug_name) const
{
    if (!metadata_)
        throw iface::key_not_found("plug_info");
    const auto& all = iface::any_map_get<const iface::any_map&>(*metadata_, "plug_info");
    return iface::any_map_get<const iface::any_map&>(all, plug_name);
}

iptr<i_node1_t> node_imp_t::default_value(const iptr<i_plug1_t>&) { return nullptr; }

iptr<i_plug1_t> node_imp_t::plug_at(std::int32_t index) const
{
    auto found = plug_table_.find(index);
    return found == plug_table_.end() ? nullptr : found->second;
}

void node_imp_t::check_own_plug(const iptr<i_plug1_t>& plug, const char* operation) const
{
    if (!plug)
        throw std::invalid_argument(std::string(operation) + ": no plug given");
    const plug_imp_t* own = plug_imp_of(plug.get());
    if (!own || own->owner_node() != this)
        throw std::invalid_argument(std::string(operation) + ": the plug \"" + plug->name() +
                                    "\" is not a plug of this node");
}

void node_imp_t::input_changed(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>& source)
{
    if (!plug)
        throw std::invalid_argument("input_changed: no plug given");
    if (plug->is_changed())
        return;
    invalidate();
    plug->set_changed();
    on_input_changed(plug, source);
}

void node_imp_t::invalidate()
{
    if (dirty_)
        return;
    dirty_ = true;
    if (dependents_.empty())
        return;
    // This node, each plug and its owner are held through the call. The next dependent is looked up
    // again after every call: a hook downstream may connect or disconnect and so change this set.
    const iptr<i_node1_t> keep(self());
    for (auto next = dependents_.begin(); next != dependents_.end();) {
        const iptr<i_plug1_t> plug(*next);
        if (const iptr<i_node1_t> owner = plug->owner())
            owner->input_changed(plug, keep);
        next = dependents_.upper_bound(plug.get());
    }
}

bool node_imp_t::is_downstream(const i_node1_t* node) const
{
    if (dependents_.empty())
        return false;
    std::vector<const i_node1_t*> pending{this};
    std::unordered_set<const i_node1_t*> seen{this};
    while (!pending.empty()) {
        const i_node1_t* current = pending.back();
        pending.pop_back();
        for (i_plug1_t* plug : current->dependents()) {
            iptr<i_node1_t> owner = plug->owner();
            if (!owner)
                continue;
            if (owner.get() == node)
                return true;
            // the graph keeps the owner alive while nothing runs but this walk
            if (seen.insert(owner.get()).second)
                pending.push_back(owner.get());
        }
    }
    return false;
}

bool node_imp_t::can_connect(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>& source)
{
    check_own_plug(plug, "can_connect");
    if (!source)
        throw std::invalid_argument("can_connect: no source node given");
    if (plug->connections().count(source))
        return false;
    if (source.get() == self())
        return false;
    const iface::guid_set& accepted = plug->accepted_interfaces();
    const iface::guid_set& supported = source->supported_interfaces();
    if (!std::includes(supported.begin(), supported.end(), accepted.begin(), accepted.end()))
        return false;
    // a source downstream of this node would close a cycle, which the update walk could not leave
    return !is_downstream(source.get());
}

bool node_imp_t::connect(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>& source)
{
    if (!can_connect(plug, source))
        return false;
    input_changed(plug, source);
    plug->connections().insert(source);
    source->dependents().insert(plug.get());
    on_connect(plug, source);
    return true;
}

bool node_imp_t::disconnect(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>& source)
{
    check_own_plug(plug, "disconnect");
    if (!source)
        throw std::invalid_argument("disconnect: no source node given");
    if (!plug_table_.count(plug->index()))
        return false;
    input_changed(plug, source);
    if (plug->connections().count(source)) {
        source->dependents().erase(plug.get());
        plug->connections().erase(source);
    }
    on_disconnect(plug, source);
    return true;
}

void node_imp_t::connect_default_source(const iptr<i_plug1_t>& plug, update_context_t context)
{
    iptr<i_node1_t> source = default_value(plug);
    if (!source)
        return;
    source->update(context, false);
    if (!connect(plug, source))
        throw std::logic_error("the default source of the plug \"" + plug->name() + "\" does not fit it");
}

void node_imp_t::update(update_context_t context, bool forced)
{
    if (!forced && !dirty_)
        return;
    if (updating_)
        throw std::runtime_error("the node graph holds a cycle: an update came back to a node it is updating");
    on_update_begin(context, true);
    {
        updating_ = true;
        struct reset_t {
            bool& flag;
            ~reset_t() { flag = false; }
        } reset{updating_};
        for (const auto& entry : plug_map_) {
            const iptr<i_plug1_t>& plug = entry.second;
            if (!plug->is_changed())
                continue;
            if (plug->connections().empty())
                connect_default_source(plug, context);
            for (const auto& source : plug->connections())
                source->update(context, false);
            on_plug_update(plug, context);
            plug->clear_changed();
        }
    }
    dirty_ = false;
    on_update(context);
    // An observer may add or remove observers, itself included, while it runs.
    for (auto it = observers_.begin(); it != observers_.end();) {
        const std::int32_t id = it->first;
        const observer_t callback = it->second;
        callback();
        it = observers_.upper_bound(id);
    }
    on_update_end();
}

std::int32_t node_imp_t::add_observer(observer_t callback)
{
    std::int32_t id = 0;
    for (const auto& entry : observers_) {
        if (entry.first != id)
            break;
        ++id;
    }
    observers_.emplace(id, std::move(callback));
    return id;
}

void node_imp_t::remove_observer(std::int32_t id)
{
    if (id >= 0)
        observers_.erase(id);
}

// --- plug set-up ---

node_imp_t::plug_entry_t node_imp_t::add_plug(node_imp_t& node, std::int32_t index, const std::string& name,
                                              const iface::guid_set& accepted, bool multiple)
{
    iptr<i_plug1_t> plug;
    plug_t::create(nullptr, &node, index, plug_type_id, name, accepted, multiple, i_plug1_t::iid, plug.slot());
    node.take_plug(node.plug_table_, index, plug);
    return {index, plug};
}

void node_imp_t::set_up_plugs(const node_class_data_t& data)
{
    std::vector<plug_entry_t> entries;
    for (const plug_declaration_t& plug : data.plugs())
        entries.push_back(add_plug(*this, plug.index, plug.name, plug.accepted_interfaces, plug.multiple));
    plug_map_ = plug_map_t(entries.begin(), entries.end());
}

void node_imp_t::complete_plugs(const node_class_data_t& data)
{
    for (const plug_declaration_t& declared : data.plugs()) {
        auto in_table = plug_table_.find(declared.index);
        auto in_map = plug_map_.find(declared.index);
        if (in_table != plug_table_.end() && in_map != plug_map_.end())
            continue;
        if (in_table != plug_table_.end()) {
            plug_map_.emplace(declared.index, in_table->second);
            continue;
        }
        if (in_map != plug_map_.end()) {
            plug_table_.emplace(declared.index, in_map->second);
            continue;
        }
        plug_entry_t made = add_plug(*this, declared.index, declared.name, declared.accepted_interfaces,
                                     declared.multiple);
        plug_map_.insert(made);
        if (iptr<i_node1_t> source = default_value(made.second))
            connect(made.second, source);
    }
}

// --- node body ---

void node_imp_t::write_node(node_imp_t& node, const iptr<iface::i_serializer_t>& serializer)
{
    iface::write_value(serializer, body_version);
    write_plug_map(serializer, node.plug_map_);
    write_plug_map(serializer, node.plug_table_);
    iface::write_value(serializer, static_cast<std::uint32_t>(node.dependents_.size()));
    for (i_plug1_t* plug : node.dependents_)
        write_serializable(serializer, iptr<i_plug1_t>(plug));
    iface::write_value(serializer, static_cast<std::int32_t>(node.dirty_ ? 1 : 0));
}

void node_imp_t::read_node(node_imp_t& node, const iptr<iface::i_serializer_t>& serializer)
{
    std::uint32_t version = 0;
    read_node_versioned(node, serializer, version);
}

void node_imp_t::read_node_versioned(node_imp_t& node, const iptr<iface::i_serializer_t>& serializer,
                                     std::uint32_t& version)
{
    version = iface::read_value<std::uint32_t>(serializer);
    node.let_plugs_go();
    for (auto [map, what] : {std::pair{&node.plug_map_, "plug map"}, std::pair{&node.plug_table_, "plug table"}}) {
        for (std::uint32_t n = read_count(serializer, what); n > 0; --n) {
            const auto index = iface::read_value<std::int32_t>(serializer);
            iptr<i_plug1_t> plug = read_plug(serializer, what);
            plug_imp_of(plug.get())->adopt(&node);
            node.take_plug(*map, index, plug);
        }
    }
    // The dependents follow the plugs' own connections: each plug enters itself in its sources'
    // dependents as its body is read, so a stored list that disagrees cannot leave a stale pointer here.
    for (std::uint32_t n = read_count(serializer, "dependents"); n > 0; --n)
        read_plug(serializer, "dependents");
    if (version >= dirty_flag_version)
        iface::read_value<std::int32_t>(serializer);
    node.dirty_ = true;
}

} // namespace quorvel
