// The node base: connections and their rules, invalidation passed downstream once per edge, the update
// walk, observers, metadata, the node body, and the static data that node classes are made from.
#include "core/framework/node.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "core/framework/core.h"

namespace quorvel {

using api::i_node1_t;
using api::i_plug1_t;
using iface::iptr;

namespace {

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

// A node whose dependents the invalidation walk is telling.
struct invalidation_frame_t {
    node_imp_t* node;
    // The plug through which the change reached the node, marked changed once the node is done; null
    // for the node that the walk began at.
    plug_imp_t* through;
    // Where the node stands among its dependents: the next position, and the dependent told last.
    std::size_t next;
    i_plug1_t* last;
    // Class calls made by every walk so far when the frame last looked at its dependents: after
    // another one the set may have changed, and the next dependent is found again after `last`.
    std::uint64_t class_calls;
    // The node and `through` carry a reference of the walk's while class code may release them.
    bool held;
};

// A node whose changed plugs the update walk is bringing up to date.
struct update_frame_t {
    node_imp_t* node;
    i_node1_t::update_context_t context;
    // The plug map entry being handled and, once its sources are being updated, the next of them.
    std::size_t plug;
    std::size_t source;
    bool in_sources;
};

// The walks' stacks on this thread: a walk started from class code called by another walk stacks its
// frames above those of the walk that called it and leaves them as they were.
struct walk_stacks_t {
    std::vector<invalidation_frame_t> invalidation;
    std::vector<update_frame_t> update;
    std::uint64_t class_calls = 0;
    // The breadth-first pass (which calls no class code, so never runs twice at once): the nodes
    // whose dependents are still to be told, the edges being looked at, and what it changed.
    std::vector<node_imp_t*> pending;
    std::vector<i_plug1_t*> edges;
    std::vector<node_imp_t*> dirtied;
    std::vector<plug_imp_t*> marked;
};

walk_stacks_t& walk_stacks()
{
    thread_local walk_stacks_t stacks;
    return stacks;
}

// The source whose update the innermost update walk on this thread is calling now. A node base that is
// that source and whose class leaves `update` to the base puts itself on the walk's stack instead of
// recursing; every update clears it on entry, so any other call runs as a walk of its own.
thread_local const i_node1_t* called_by_walk = nullptr;

// Asks for `lines` cache lines from the one holding `p` on, ahead of their use; reads nothing.
void prefetch(const void* p, int lines)
{
    const auto first = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{63};
    for (int line = 0; line < lines; ++line)
        __builtin_prefetch(reinterpret_cast<const void*>(first + 64 * static_cast<std::uintptr_t>(line)));
}

// What the walks read of a plug or node lies in its first line or two from the interface pointer:
// the invalidation reads a plug's type, flag and owner and a node's flags and dependents (the first
// line), the update a node's plug map and a plug's connections as well (the second).
constexpr int invalidation_lines = 1;
constexpr int update_lines = 2;

// Edges looked at together by the breadth-first pass: enough plugs and owners asked for at once to
// keep the memory busy, few enough that they are still in the cache when they are read.
constexpr std::size_t edge_batch = 64;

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
    if (!dependents_.empty() && !spread_change())
        pass_change_on();
}

// Passes the change of this node (just marked dirty) on breadth first, many edges at a time, while
// every owner reached leaves invalidation to the node base. Nothing then sees the order in which
// nodes are marked, and the marks are those of the depth-first walk: every owner reached from a node
// marked here through a plug that had not passed a change on is marked dirty, and every dependent
// plug of such a node that has an owner is marked changed. At the first owner whose class has its
// own say, or a dependent that is no plug of this core, every mark is taken back and false returned,
// for the depth-first walk to run with the class code in its order.
bool node_imp_t::spread_change()
{
    walk_stacks_t& walks = walk_stacks();
    std::vector<node_imp_t*>& pending = walks.pending;
    std::vector<i_plug1_t*>& edges = walks.edges;
    std::vector<node_imp_t*>& dirtied = walks.dirtied;
    std::vector<plug_imp_t*>& marked = walks.marked;
    pending.assign(1, this);
    dirtied.clear();
    marked.clear();
    std::size_t next_node = 0, next_dependent = 0;
    while (next_node < pending.size()) {
        // the next batch of edges, in the order of the nodes and of their dependents
        edges.clear();
        while (next_node < pending.size() && edges.size() < edge_batch) {
            const dependents_t& dependents = pending[next_node]->dependents_;
            for (; next_dependent < dependents.size() && edges.size() < edge_batch; ++next_dependent) {
                i_plug1_t* dependent = *dependents.nth(next_dependent);
                prefetch(dependent, invalidation_lines);
                edges.push_back(dependent);
            }
            if (next_dependent == dependents.size()) {
                ++next_node;
                next_dependent = 0;
            }
        }
        for (i_plug1_t* dependent : edges) {
            const plug_imp_t* plug = plug_imp_of(dependent);
            if (!plug)
                return take_back_marks();
            if (const node_imp_t* owner = plug->owner_node())
                prefetch(owner, invalidation_lines);
        }
        for (i_plug1_t* dependent : edges) {
            plug_imp_t* plug = plug_imp_of(dependent);
            node_imp_t* owner = plug->owner_node();
            if (!owner)
                continue;
            if (!(owner->base_steps_ & base_invalidation))
                return take_back_marks();
            if (plug->is_changed())
                continue;
            if (!owner->dirty_) {
                owner->dirty_ = true;
                dirtied.push_back(owner);
                if (!owner->dependents_.empty())
                    pending.push_back(owner);
            }
            plug->set_changed();
            marked.push_back(plug);
        }
    }
    return true;
}

bool node_imp_t::take_back_marks()
{
    walk_stacks_t& walks = walk_stacks();
    for (node_imp_t* node : walks.dirtied)
        node->dirty_ = false;
    for (plug_imp_t* plug : walks.marked)
        plug->clear_changed();
    return false;
}

// Passes the change of this node (just marked dirty) to its dependents, depth first in ascending
// address order, as `input_changed` of each dependent's owner would. An owner whose class leaves
// invalidation to the base is handled here; for any other the walk calls `input_changed` itself, with
// references held, and since that class code may connect or disconnect, every frame finds its next
// dependent again after the one it told last.
void node_imp_t::pass_change_on()
{
    walk_stacks_t& walks = walk_stacks();
    std::vector<invalidation_frame_t>& stack = walks.invalidation;
    const std::size_t base = stack.size();
    stack.push_back({this, nullptr, 0, nullptr, walks.class_calls, false});
    try {
        while (stack.size() > base) {
            invalidation_frame_t& frame = stack.back();
            node_imp_t& node = *frame.node;
            const dependents_t& dependents = node.dependents_;
            if (frame.class_calls != walks.class_calls) {
                frame.next = static_cast<std::size_t>(dependents.upper_bound(frame.last) - dependents.begin());
                frame.class_calls = walks.class_calls;
            }
            if (frame.next >= dependents.size()) {
                const invalidation_frame_t done = frame;
                stack.pop_back();
                if (done.through)
                    done.through->set_changed();
                if (done.held) {
                    done.node->release();
                    if (done.through)
                        done.through->release();
                }
                continue;
            }
            i_plug1_t* dependent = *dependents.nth(frame.next);
            frame.last = dependent;
            ++frame.next;
            plug_imp_t* plug = plug_imp_of(dependent);
            node_imp_t* owner = plug ? plug->owner_node() : nullptr;
            if (plug && !owner)
                continue;
            if (owner && (owner->base_steps_ & base_invalidation)) {
                // input_changed of the base: nothing when the plug has passed a change on already,
                // else invalidate the owner (depth first) and mark the plug once that is done
                if (plug->is_changed())
                    continue;
                if (owner->dirty_ || owner->dependents_.empty()) {
                    owner->dirty_ = true;
                    plug->set_changed();
                    continue;
                }
                owner->dirty_ = true;
                stack.push_back({owner, plug, 0, nullptr, walks.class_calls, false});
                continue;
            }
            // class code: every node and plug the walk stands in is held through the call, as the
            // recursive walk held them
            for (std::size_t i = base; i < stack.size(); ++i)
                if (!stack[i].held) {
                    stack[i].node->add_ref();
                    if (stack[i].through)
                        stack[i].through->add_ref();
                    stack[i].held = true;
                }
            ++walks.class_calls;
            const iptr<i_plug1_t> held_plug(dependent);
            if (const iptr<i_node1_t> held_owner = held_plug->owner())
                held_owner->input_changed(held_plug, iptr<i_node1_t>(&node));
        }
    } catch (...) {
        while (stack.size() > base) {
            const invalidation_frame_t left = stack.back();
            stack.pop_back();
            if (left.held) {
                left.node->release();
                if (left.through)
                    left.through->release();
            }
        }
        throw;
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
            // the graph keeps every owner alive while nothing runs but this walk
            const plug_imp_t* own = plug_imp_of(plug);
            const i_node1_t* owner = own ? own->owner_node() : plug->owner().get();
            if (!owner)
                continue;
            if (owner == node)
                return true;
            if (seen.insert(owner).second)
                pending.push_back(owner);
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
    // a source that is not connected changes nothing: no invalidation, no hook
    if (!plug_table_.count(plug->index()) || !plug->connections().count(source))
        return false;
    input_changed(plug, source);
    source->dependents().erase(plug.get());
    plug->connections().erase(source);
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
    const bool walked = called_by_walk == self();
    called_by_walk = nullptr;
    if (!forced && !dirty_)
        return;
    if (updating_)
        throw std::runtime_error("the node graph holds a cycle: an update came back to a node it is updating");
    if (walked && (base_steps_ & base_update))
        begin_walked_update(context);
    else
        walk_update(context);
}

// Starts this node's update and leaves it on the update stack for the walk that owns the top of it.
void node_imp_t::begin_walked_update(update_context_t context)
{
    on_update_begin(context, true);
    updating_ = true;
    walk_stacks().update.push_back({this, context, 0, 0, false});
    // its plugs, read next; and the plugs that take it as a source, whose owners a depth-first walk
    // tends to reach soon after (through the other sources of the nodes it came from)
    for (const auto& entry : plug_map_)
        prefetch(entry.second.get(), update_lines);
    for (i_plug1_t* dependent : dependents_)
        prefetch(dependent, update_lines);
}

// Updates this node, first the sources of its changed plugs, depth first in plug order and then in
// the order of each plug's connections; every source leaves its own update to this walk (see
// `called_by_walk`), so the walk goes as deep as the graph without recursing.
void node_imp_t::walk_update(update_context_t context)
{
    std::vector<update_frame_t>& stack = walk_stacks().update;
    const std::size_t base = stack.size();
    begin_walked_update(context);
    try {
        while (stack.size() > base) {
            if (!step_update())
                continue;
            const update_frame_t done = stack.back();
            stack.pop_back();
            done.node->end_update(done.context);
        }
    } catch (...) {
        called_by_walk = nullptr;
        for (std::size_t i = stack.size(); i > base; --i)
            stack[i - 1].node->updating_ = false;
        stack.resize(base);
        throw;
    }
}

bool node_imp_t::step_update()
{
    // Class code called from here may run walks of its own, which grow the stack and so move it: the
    // frame is found again after every call.
    std::vector<update_frame_t>& stack = walk_stacks().update;
    const std::size_t at = stack.size() - 1;
    node_imp_t& node = *stack[at].node;
    const update_context_t context = stack[at].context;
    for (; stack[at].plug < node.plug_map_.size(); ++stack[at].plug, stack[at].in_sources = false) {
        const iptr<i_plug1_t>& plug = node.plug_map_.nth(stack[at].plug)->second;
        if (!stack[at].in_sources) {
            if (!plug->is_changed())
                continue;
            if (plug->connections().empty())
                node.connect_default_source(plug, context);
            stack[at].in_sources = true;
            stack[at].source = 0;
            for (const auto& source : plug->connections())
                prefetch(source.get(), update_lines);
        }
        while (stack[at].source < plug->connections().size()) {
            i_node1_t* source = plug->connections().nth(stack[at].source)->get();
            ++stack[at].source;
            called_by_walk = source;
            source->update(context, false);
            called_by_walk = nullptr;
            if (stack.size() > at + 1)
                return false;
        }
        node.on_plug_update(plug, context);
        plug->clear_changed();
    }
    return true;
}

void node_imp_t::end_update(update_context_t context)
{
    updating_ = false;
    dirty_ = false;
    // An update that failed did not bring the node up to date: the next update tries its hook again.
    try {
        on_update(context);
    } catch (...) {
        dirty_ = true;
        throw;
    }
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
        for (std::uint32_t n = read_count(serializer, "node", what); n > 0; --n) {
            const auto index = iface::read_value<std::int32_t>(serializer);
            iptr<i_plug1_t> plug = read_plug(serializer, what);
            plug_imp_of(plug.get())->adopt(&node);
            node.take_plug(*map, index, plug);
        }
    }
    // The dependents follow the plugs' own connections: each plug enters itself in its sources'
    // dependents as its body is read, so a stored list that disagrees cannot leave a stale pointer here.
    for (std::uint32_t n = read_count(serializer, "node", "dependents"); n > 0; --n)
        read_plug(serializer, "dependents");
    if (version >= dirty_flag_version)
        iface::read_value<std::int32_t>(serializer);
    node.dirty_ = true;
}

} // namespace quorvel
