// The node base of every render-core node (plugs, dependents, lazy invalidation and update, observers,
// metadata, the stored node body) and the template through which a node class states itself as data.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/api/node.h"
#include "core/framework/node_class.h"
#include "core/framework/plug.h"
#include "object_model/object.h"

namespace quorvel {

// One input of a node class, as plug set-up, reading and the editors see it.
struct plug_declaration_t {
    std::int32_t index;
    std::string name;
    // Every one must be among a source's supported interfaces; empty accepts any node.
    iface::guid_set accepted_interfaces;
    bool multiple = false;
    // Makes the node that an unconnected plug receives when its node updates; empty for no default.
    std::function<iface::iptr<api::i_node1_t>()> default_source = {};
    // The plug's information map for the editors: "ui-name", "desc", "widget_type", "slider_scale", "min", ...
    iface::any_map info = {};
};

// What a node class states about itself, once.
struct node_class_description_t {
    iface::guid_t clsid;
    // "class_name", "ui-name" where shown, "supported_interfaces": for the classes of the class table
    // this is node_class_info(clsid, ids).
    iface::any_map class_info;
    // Metadata: "desc" and "refs" (a std::vector<std::string>) are left out when empty.
    std::string desc = {};
    std::vector<std::string> refs = {};
    std::vector<plug_declaration_t> plugs = {};
};

// The static data of a node class, built once from its description: class information, the metadata
// that every node of the class points to ("plug_info" made from the plug declarations) and the plugs.
class node_class_data_t {
public:
    // Throws std::logic_error for two plugs of one index or one name.
    explicit node_class_data_t(node_class_description_t description);
    // It points into itself; a class keeps it as one static.
    node_class_data_t(const node_class_data_t&) = delete;
    node_class_data_t& operator=(const node_class_data_t&) = delete;

    const iface::guid_t& clsid() const { return description_.clsid; }
    const iface::any_map& class_info() const { return description_.class_info; }
    const iface::guid_set& supported_interfaces() const { return *supported_interfaces_; }
    const iface::any_map& metadata() const { return metadata_; }
    const std::vector<plug_declaration_t>& plugs() const { return description_.plugs; }
    // The declaration of the plug of this index; null when the class declares none.
    const plug_declaration_t* find_plug(std::int32_t index) const;
    // A new node holding the default of `plug` (chosen by its index), or null.
    iface::iptr<api::i_node1_t> default_source(const iface::iptr<api::i_plug1_t>& plug) const;

private:
    node_class_description_t description_;
    const iface::guid_set* supported_interfaces_;
    iface::any_map metadata_;
};

class node_imp_t : public api::i_node1_t {
public:
    using plug_entry_t = std::pair<std::int32_t, iface::iptr<api::i_plug1_t>>;

    // Version of the node body written here (1.0.2); 1.0.1 added the dirty flag.
    static constexpr std::uint32_t body_version = 0x00010002;
    static constexpr std::uint32_t dirty_flag_version = 0x00010001;

    // `identity` is the node's controlling object, which the engine core hears of when the node goes.
    explicit node_imp_t(const iface::any_map* metadata, iface::i_unknown_t* identity = nullptr);
    // Tells the engine core, then lets its plugs go: each leaves its sources' dependents and its
    // references to them, so that no node keeps a pointer to a plug of a node that is gone.
    ~node_imp_t() override;
    node_imp_t(const node_imp_t&) = delete;
    node_imp_t& operator=(const node_imp_t&) = delete;

    const plug_map_t& plugs() const override { return plug_map_; }
    iface::iptr<api::i_plug1_t> find_plug(const std::string& name) override;
    dependents_t& dependents() override { return dependents_; }
    const dependents_t& dependents() const override { return dependents_; }
    const iface::any_map* metadata() const override { return metadata_; }
    const iface::any_map& plug_info(const std::string& plug_name) const override;
    iface::iptr<api::i_node1_t> default_value(const iface::iptr<api::i_plug1_t>& plug) override;
    void input_changed(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) override;
    void invalidate() override;
    // Also false when the connection would close a cycle: the source is downstream of this node.
    bool can_connect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) override;
    bool connect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) override;
    bool disconnect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) override;
    // Throws std::runtime_error when the update reaches this node again through its own sources (a
    // cycle that a stream brought in), instead of recursing without end. A hook that throws leaves the
    // node dirty, so that the next update runs it again.
    void update(update_context_t context, bool forced) override;
    std::int32_t add_observer(observer_t callback) override;
    void remove_observer(std::int32_t id) override;

    // Class hooks; each does nothing here.
    virtual void on_input_changed(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) {}
    virtual void on_update(update_context_t context) {}
    virtual void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) {}
    virtual void on_connect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) {}
    virtual void on_disconnect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) {}
    virtual void on_update_begin(update_context_t context, bool run) {}
    virtual void on_update_end() {}

    // Makes a plug owned by `node` and puts it into the plug table (replacing a plug of that index);
    // the caller publishes the collected pairs as the plug map.
    static plug_entry_t add_plug(node_imp_t& node, std::int32_t index, const std::string& name,
                                 const iface::guid_set& accepted, bool multiple);
    static void write_node(node_imp_t& node, const iface::iptr<iface::i_serializer_t>& serializer);
    static void read_node(node_imp_t& node, const iface::iptr<iface::i_serializer_t>& serializer);
    static void read_node_versioned(node_imp_t& node, const iface::iptr<iface::i_serializer_t>& serializer,
                                    std::uint32_t& version);

    bool is_dirty() const { return dirty_; }
    // The controlling object: what the engine core and the preview manager know the node by.
    iface::i_unknown_t* identity() const { return identity_; }
    // Whether the node is between the start and the end of its own update (its sources being brought up to
    // date, or its hooks running).
    bool is_updating() const { return updating_; }

protected:
    plug_map_t& plug_map() { return plug_map_; }
    const plug_map_t& plug_table() const { return plug_table_; }
    // The plug of this index in the plug table; null when there is none.
    iface::iptr<api::i_plug1_t> plug_at(std::int32_t index) const;
    // The first source of the plug of this index, as interface I; null when unconnected or when the
    // source does not answer I. No reference is kept: the connection keeps the source alive.
    template <class I>
    I* source_as(std::int32_t index) const
    {
        auto plug = plug_table_.find(index);
        if (plug == plug_table_.end() || plug->second->connections().empty())
            return nullptr;
        return iface::query<I>(*plug->second->connections().begin()).get();
    }

    // Makes the declared plugs and publishes them as the plug map.
    void set_up_plugs(const node_class_data_t& data);
    // After reading: a declared plug that the stream lacks (a body from before the plug existed) is
    // made, published and connected to its default source; one held by only one of the two maps is
    // entered in the other.
    void complete_plugs(const node_class_data_t& data);

    // Which overridable steps of the walks a node's class leaves to this base (`base_step_t` bits), so
    // that a walk may take them itself instead of calling into the class. None until node_t has seen
    // the complete object; a node that states none is walked through its virtual operations.
    enum base_step_t : std::uint8_t {
        // invalidate, input_changed and on_input_changed are the base's
        base_invalidation = 1,
        // update is the base's
        base_update = 2,
    };
    void set_base_steps(std::uint8_t steps) { base_steps_ = steps; }

private:
    void check_own_plug(const iface::iptr<api::i_plug1_t>& plug, const char* operation) const;
    bool is_downstream(const api::i_node1_t* node) const;
    void connect_default_source(const iface::iptr<api::i_plug1_t>& plug, update_context_t context);
    void take_plug(plug_map_t& map, std::int32_t index, const iface::iptr<api::i_plug1_t>& plug);
    void let_plugs_go();
    api::i_node1_t* self() { return this; }
    // The walks. Both keep their place on a stack of their own per thread, reused from call to call,
    // and hold no references while only the node base runs: an edit of the graph is bracketed and its
    // engines paused, so nothing but a class's code, called from the walk, can change or release a
    // node or plug on the way. Where class code runs, the invalidation walk holds every node and plug
    // it stands in, as the recursive walk would.
    bool spread_change();
    bool take_back_marks();
    void pass_change_on();
    void walk_update(update_context_t context);
    void begin_walked_update(update_context_t context);
    // One step of the update walk for the node on top of the update stack: false when a source was
    // put above it, to be updated first.
    static bool step_update();
    void end_update(update_context_t context);

    // What the update and invalidation walks read comes first, to share cache lines.
    bool dirty_ = true;
    // Set while the sources of changed plugs are updated: reaching the node again then means a cycle.
    bool updating_ = false;
    std::uint8_t base_steps_ = 0;
    dependents_t dependents_;
    plug_map_t plug_map_;
    std::map<std::int32_t, observer_t> observers_;
    plug_map_t plug_table_;
    const iface::any_map* metadata_;
    iface::i_unknown_t* identity_;
};

namespace node_steps {

// Whether `Class` takes the operation from the node base itself: `&Class::f` then names the base's
// member. An override anywhere between them, an overload or a member that cannot be named from
// outside all count as the class's own.
template <class Class, class = void>
struct invalidate_is_base : std::false_type {};
template <class Class>
struct invalidate_is_base<
    Class, std::enable_if_t<std::is_same<decltype(&Class::invalidate), decltype(&node_imp_t::invalidate)>::value>>
    : std::true_type {};

template <class Class, class = void>
struct input_changed_is_base : std::false_type {};
template <class Class>
struct input_changed_is_base<Class, std::enable_if_t<std::is_same<decltype(&Class::input_changed),
                                                                  decltype(&node_imp_t::input_changed)>::value>>
    : std::true_type {};

template <class Class, class = void>
struct on_input_changed_is_base : std::false_type {};
template <class Class>
struct on_input_changed_is_base<
    Class, std::enable_if_t<std::is_same<decltype(&Class::on_input_changed),
                                         decltype(&node_imp_t::on_input_changed)>::value>> : std::true_type {};

template <class Class, class = void>
struct update_is_base : std::false_type {};
template <class Class>
struct update_is_base<Class,
                      std::enable_if_t<std::is_same<decltype(&Class::update), decltype(&node_imp_t::update)>::value>>
    : std::true_type {};

} // namespace node_steps

// The inner object of a node class: its interfaces in order, the node base and i_serializable_t, with
// i_unknown_t forwarded to the controlling object. `Class` derives from it and supplies
//     static const node_class_data_t& class_data();
// and, when its body holds more than the node body, public `write_fields(serializer)` and
// `read_fields(serializer, stored node version)`.
template <class Class, class... Interfaces>
class node_t : public Interfaces..., public node_imp_t, public iface::i_serializable_t {
public:
    explicit node_t(iface::i_unknown_t* controller)
        : node_imp_t(&Class::class_data().metadata(), controller), controller_(controller)
    {
    }

    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        return controller_->query_interface(iid, out);
    }
    std::int32_t add_ref() override { return controller_->add_ref(); }
    std::int32_t release() override { return controller_->release(); }

    // The sub-object for `iid`, for the outer object's query_interface; null for any other id.
    void* find_interface(const iface::guid_t& iid) noexcept
    {
        void* found = nullptr;
        ((found == nullptr && iid == Interfaces::iid ? (found = static_cast<Interfaces*>(this)) : nullptr), ...);
        if (!found && iid == api::i_node1_t::iid)
            found = static_cast<api::i_node1_t*>(this);
        if (!found && iid == iface::i_serializable_t::iid)
            found = static_cast<iface::i_serializable_t*>(this);
        return found;
    }
    iface::i_unknown_t* controller() const noexcept { return controller_; }

    // The ids this node answers besides i_unknown_t; a class's "supported_interfaces" adds its markers.
    static iface::guid_set answered_interfaces()
    {
        return iface::guid_set{Interfaces::iid..., api::i_node1_t::iid, iface::i_serializable_t::iid};
    }
    static const iface::any_map& class_info() { return Class::class_data().class_info(); }

    const iface::guid_set& supported_interfaces() const override
    {
        return Class::class_data().supported_interfaces();
    }
    iface::iptr<api::i_node1_t> default_value(const iface::iptr<api::i_plug1_t>& plug) override
    {
        return Class::class_data().default_source(plug);
    }

    iface::guid_t clsid() override { return Class::class_data().clsid(); }
    void write_parts(const iface::iptr<iface::i_serializer_t>&) override {}
    void serialize(const iface::iptr<iface::i_serializer_t>& serializer) override
    {
        write_node(*this, serializer);
        static_cast<Class*>(this)->write_fields(serializer);
    }
    void deserialize(const iface::iptr<iface::i_serializer_t>& serializer) override
    {
        note_base_steps();
        std::uint32_t version = 0;
        read_node_versioned(*this, serializer, version);
        static_cast<Class*>(this)->read_fields(serializer, version);
        complete_plugs(Class::class_data());
    }

    // Run once by the create functions, never when the node is made to be read.
    void set_up_plugs()
    {
        note_base_steps();
        node_imp_t::set_up_plugs(Class::class_data());
    }

    void write_fields(const iface::iptr<iface::i_serializer_t>&) {}
    void read_fields(const iface::iptr<iface::i_serializer_t>&, std::uint32_t) {}

private:
    // Run once the object is complete: what `Class` states holds only when no class derives from it.
    void note_base_steps()
    {
        using namespace node_steps;
        std::uint8_t steps = 0;
        if (invalidate_is_base<Class>::value && input_changed_is_base<Class>::value &&
            on_input_changed_is_base<Class>::value)
            steps |= base_invalidation;
        if (update_is_base<Class>::value)
            steps |= base_update;
        if (typeid(*this) == typeid(Class))
            set_base_steps(steps);
    }

    iface::i_unknown_t* controller_;
};

// The outer object of a node class. A class deriving from it inherits its constructors naming either
// `node_object_t` or `core_object_t`.
template <class Imp>
class node_object_t : public quorvel::core_object_t<Imp> {
public:
    using quorvel::core_object_t<Imp>::core_object_t;
    using core_object_t = node_object_t;
};

// Create function of a node class (outer, construction arguments..., iid, out): the node is made, its
// plugs are set up and it answers `iid`.
template <class Outer, class... Args>
bool create_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out, Args&&... args)
{
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    auto* made = new Outer(outer.get(), std::forward<Args>(args)...);
    iface::iptr<iface::i_unknown_t> hold(made);
    made->imp().set_up_plugs();
    return hold->query_interface(iid, out);
}

// The registry's form of it, for nodes made without construction arguments.
template <class Outer>
bool create_default_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_unknown_map_t>&,
                         const iface::guid_t& iid, void* out)
{
    return create_node<Outer>(outer, iid, out);
}

// The registration of a node class, for its one line `QUORVEL_NODE_CLASS(node_class_of<X_t>());`.
template <class Outer>
node_class_t node_class_of()
{
    using imp_t = std::remove_reference_t<decltype(std::declval<Outer&>().imp())>;
    return node_class_t{imp_t::class_data().clsid(), &create_default_node<Outer>, &iface::deserialize_object<Outer>,
                        &imp_t::class_info};
}

} // namespace quorvel
