// The application's wrappers of render-core nodes.
#include "app/commands/quorvel_node.h"

#include <stdexcept>

#include "app/GraphEditor/connection_point.h"
#include "app/GraphEditor/node.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

namespace {

// Joins an editor object and a core object under one identity and one reference count. Creating a
// wrapper makes the editor part, then the core part, then a connection point for each plug and one
// for the output. Loading has two phases: the deserialize functions read headers and set up the
// parts, and the deserialize methods later fill in the bodies, so objects can refer to one another
// before they are complete. Parts are written and read in the same order, and each part is held
// through its own i_unknown_t, apart from the wrapper's.
constexpr std::int32_t body_version = 0x00010000;

// What a connection point leads to, as an object reference, and back.
iface::iptr<iface::i_unknown_t> as_object(const iface::iptr<quorvel::api::i_plug1_t>& plug) { return plug; }
// A null node becomes an empty reference, which the point's serialize writes as a null object.
iface::iptr<iface::i_unknown_t> as_object(quorvel::api::i_node1_t* node)
{
    return iface::iptr<iface::i_unknown_t>(node);
}
void assign(iface::iptr<quorvel::api::i_plug1_t>& plug, const iface::iptr<iface::i_serializable_t>& read)
{
    plug = iface::query<quorvel::api::i_plug1_t>(read);
}
// The counted reference ends with this statement and a plain pointer stays. A counted one would
// lead from the wrapper through its output point back to the wrapper, and the count could not
// reach zero.
void assign(quorvel::api::i_node1_t*& node, const iface::iptr<iface::i_serializable_t>& read)
{
    // the node lives in its wrapper, which the graph being read holds
    node = iface::query<quorvel::api::i_node1_t>(read).get();
}

// Makes the editor's connection point inside `outer`; false when it cannot.
bool make_point_part(iface::i_unknown_t* outer, const iface::iptr<GraphEditor::i_item_t>& owner, std::int32_t index,
                     iface::iptr<iface::i_unknown_t>& part)
{
    // The temporary reference to outer is counted and released again, so the caller must already
    // hold the new object; from a count of zero, this release would delete it.
    return GraphEditor::connection_point_t::create(iface::iptr<iface::i_unknown_t>(outer), owner, index,
                                                   iface::i_unknown_t::iid, part.slot()) &&
           part;
}

// Does the header phase for both kinds of point: it makes the outer object and attaches the editor
// part. The part's body and the target are read later by deserialize.
template <class Point>
bool read_point(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_serializer_t>& serializer,
                iface::iptr<iface::i_unknown_t>& out, const iface::guid_t& clsid)
{
    if (outer)
        return false;
    auto* made = new Point(nullptr, clsid);
    iface::iptr<iface::i_unknown_t> hold(made);
    iface::iptr<iface::i_unknown_t> part;
    // On failure out is left as it was, and the locals go in reverse order, the part before the
    // point it belongs to.
    if (!serializer->read_header(hold, part) || !part || !iface::query<GraphEditor::i_connection_point_t>(part))
        return false;
    made->imp().part_ = part;
    out = hold;
    return true;
}

} // namespace

// --- the node wrapper

bool quorvel_node_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_object_factory_t>& registry,
                            const iface::iptr<GraphEditor::i_item_t>& owner, const iface::guid_t& core_class,
                            const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    // The wrapper is itself the outer object of its two parts and keeps its own count, so it
    // cannot be made part of another object.
    if (outer || !registry)
        return false;
    auto* made = new quorvel_node_t;
    // The count starts at zero and this reference makes it one; an early return drops it and
    // deletes the half-built wrapper with its parts.
    iface::iptr<iface::i_unknown_t> hold(made->identity());
    if (!GraphEditor::node_t::create(hold, owner, iface::i_unknown_t::iid, made->graph_part_.slot()) || !made->graph_part_)
        return false;
    // The result is judged by what lands in the slot. The check below asks the core part itself,
    // so the editor part cannot answer for it.
    registry->create(core_class, hold, nullptr, iface::i_unknown_t::iid, made->core_part_.slot());
    // only a core node can be wrapped (the chained registry also makes the editor's own classes)
    if (!made->core_part_ || !iface::query<quorvel::api::i_node1_t>(made->core_part_))
        return false;
    // Both parts must be in place here, since the points take their owner from the editor part and
    // their plugs from the core part.
    made->build_connection_points();
    // The caller's reference is counted before hold lets go. If no side answers iid, hold was the
    // last reference and the wrapper is deleted.
    return hold->query_interface(iid, out);
}

// Builds no connection points: they are stored in the editor part's body and come back when
// deserialize reads it.
bool quorvel_node_t::deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                          const iface::iptr<iface::i_serializer_t>& serializer,
                                          iface::iptr<iface::i_unknown_t>& out)
{
    if (outer)
        return false;
    auto* made = new quorvel_node_t;
    iface::iptr<iface::i_unknown_t> hold(made->identity());
    if (!serializer->read_header(hold, made->graph_part_) || !made->graph_part_ ||
        !iface::query<GraphEditor::i_node_t>(made->graph_part_))
        return false;
    // The core part is attached before a body is read. The output point in the editor body refers
    // back to the wrapper and asks it for i_node1_t, which only the core part can answer.
    if (!serializer->read_header(hold, made->core_part_) || !made->core_part_ ||
        !iface::query<quorvel::api::i_node1_t>(made->core_part_))
        return false;
    out = hold;
    return true;
}

const iface::any_map& quorvel_node_t::class_info()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid after
    // the call.
    static const iface::any_map info = iface::make_class_info(
        "QuorvelNode", {quorvel::api::i_node1_t::iid, GraphEditor::i_node_t::iid, iface::i_serializable_t::iid});
    return info;
}

quorvel_node_t::~quorvel_node_t()
{
    // The parts are let go in the destructor body, core first, while the wrapper's other members
    // still exist.
    core_part_.reset();
    graph_part_.reset();
}

bool quorvel_node_t::query_interface(const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    void* found = nullptr;
    // Serialization is answered here and not by a part, so saving a node reached from either side
    // writes the whole wrapper. The cast also fixes which of the two i_unknown_t bases serves as
    // the identity.
    if (iid == iface::i_unknown_t::iid || iid == iface::i_serializable_t::iid)
        found = static_cast<iface::i_serializable_t*>(this);
    else if (iid == i_quorvel_node_t::iid)
        found = static_cast<i_quorvel_node_t*>(this);
    if (found) {
        *static_cast<void**>(out) = found;
        // Only the wrapper's own interfaces are counted here; a part that answers does its own
        // counting.
        add_ref();
        return true;
    }
    // The editor part is asked first, so it wins where both could answer; i_node1_t falls through
    // to the core part. The null tests cover queries that arrive while the parts are still being
    // made.
    return (graph_part_ && graph_part_->query_interface(iid, out)) ||
           (core_part_ && core_part_->query_interface(iid, out));
}

std::int32_t quorvel_node_t::release()
{
    // fetch_sub returns the count before the subtraction: 1 gives left 0 and the delete. The
    // result is a local, so it can still be returned once the object is gone.
    const std::int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

// This order is the one deserialize_function reads the headers in; change both together.
void quorvel_node_t::write_parts(const iface::iptr<iface::i_serializer_t>& serializer)
{
    serializer->write_header(graph_part_);
    serializer->write_header(core_part_);
}

void quorvel_node_t::serialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::write_value(serializer, body_version);
    // Asking the part directly reaches its own serialization. Asking the wrapper would give this
    // method again and recurse without end.
    iface::query<iface::i_serializable_t>(graph_part_)->serialize(serializer);
    iface::query<iface::i_serializable_t>(core_part_)->serialize(serializer);
}

void quorvel_node_t::deserialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    // Takes the version off the stream, so that the editor body starts where serialize put it.
    iface::read_value<std::int32_t>(serializer);
    iface::query<iface::i_serializable_t>(graph_part_)->deserialize(serializer);
    iface::query<iface::i_serializable_t>(core_part_)->deserialize(serializer);
}

// The class comes from the core part's own serialization, because the wrapper's clsid names the
// wrapper class.
iface::guid_t quorvel_node_t::core_class_id()
{
    auto serializable = iface::query<iface::i_serializable_t>(core_part_);
    return serializable ? serializable->clsid() : iface::guid_t{};
}

void quorvel_node_t::build_connection_points()
{
    if (!graph_part_ || !core_part_)
        return;
    auto item = iface::query<GraphEditor::i_item_t>(graph_part_);
    auto graph_node = iface::query<GraphEditor::i_node_t>(graph_part_);
    auto core_node = iface::query<quorvel::api::i_node1_t>(core_part_);
    if (!item || !graph_node || !core_node)
        return;
    // The update runs before plugs() is read, so the points match the plugs as it leaves them.
    core_node->update(nullptr, false);
    for (const auto& entry : core_node->plugs()) {
        iface::iptr<GraphEditor::i_connection_point_t> point;
        // A plug whose point cannot be made is left out and the loop goes on with the next.
        if (quorvel_plug_connection_point_t::create(nullptr, item, entry.second, GraphEditor::i_connection_point_t::iid,
                                                    point.slot()))
            graph_node->add_top_connection_point(point);
    }
    iface::iptr<GraphEditor::i_connection_point_t> output;
    if (quorvel_node_connection_point_t::create(nullptr, item, core_node, GraphEditor::i_connection_point_t::iid,
                                                output.slot())) {
        // The empty name is stored as an entry of its own, so it takes up space in the written
        // bytes. It is set here and not in create, so an output point made through the registry
        // has no such entry.
        iface::set_string_value(iface::query<iface::i_unknown_map_t>(output), "name", "");
        graph_node->add_bottom_connection_point(output);
    }
}

// --- the connection points

template <class Own, class Target>
void quorvel_connection_point_imp_t<Own, Target>::serialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::write_value(serializer, body_version);
    iface::query<iface::i_serializable_t>(part_)->serialize(serializer);
    auto target = as_object(target_);
    // An output point made through the registry has no node; the null object keeps its place in
    // the stream.
    if (!target) {
        serializer->write_object(nullptr);
        return;
    }
    // For an output point this query leads from the core node to its wrapper, so the wrapper is
    // what gets written, as a back-reference if it is already in the stream.
    auto serializable = iface::query<iface::i_serializable_t>(target);
    if (!serializable)
        throw std::runtime_error("object is not serializable");
    serializer->write_object(serializable);
}

template <class Own, class Target>
void quorvel_connection_point_imp_t<Own, Target>::deserialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::read_value<std::int32_t>(serializer);
    iface::query<iface::i_serializable_t>(part_)->deserialize(serializer);
    // Stays empty when a null object was written, and the target then becomes null as well.
    iface::iptr<iface::i_serializable_t> read;
    serializer->read_object(read);
    assign(target_, read);
}

// The branch is compiled for plug points only: a node point's target is a plain pointer, with
// nothing to release.
template <class Imp>
quorvel_connection_point_t<Imp>::~quorvel_connection_point_t()
{
    // what the point leads to first, then its editor part
    if constexpr (std::is_same_v<Imp, plug_point_imp_t>)
        this->imp().target_.reset();
    this->imp().part_.reset();
}

bool quorvel_plug_connection_point_t::create(const iface::iptr<iface::i_unknown_t>& outer,
                                             const iface::iptr<GraphEditor::i_item_t>& owner,
                                             const iface::iptr<quorvel::api::i_plug1_t>& plug, const iface::guid_t& iid,
                                             void* out)
{
    iface::release_slot(out);
    // A plug is required because the point takes its index and name from it.
    if (outer || !plug)
        return false;
    auto* made = new quorvel_plug_connection_point_t(nullptr, clsids::quorvel_plug_connection_point_t);
    iface::iptr<iface::i_unknown_t> hold(made);
    if (!make_point_part(made, owner, plug->index(), made->imp().part_))
        return false;
    made->imp().target_ = plug;
    // The attribute map belongs to the editor part and is reached through the outer object, so the
    // part has to exist by now.
    iface::set_string_value(iface::query<iface::i_unknown_map_t>(hold), "name", plug->name());
    return hold->query_interface(iid, out);
}

bool quorvel_plug_connection_point_t::deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                                           const iface::iptr<iface::i_serializer_t>& serializer,
                                                           iface::iptr<iface::i_unknown_t>& out)
{
    return read_point<quorvel_plug_connection_point_t>(outer, serializer, out, clsids::quorvel_plug_connection_point_t);
}

const iface::any_map& quorvel_plug_connection_point_t::class_info()
{
    static const iface::any_map info =
        iface::make_class_info("QuorvelPlugConnectionPoint",
                               {GraphEditor::i_connection_point_t::iid, iface::i_serializable_t::iid,
                                i_quorvel_plug_connection_point_t::iid});
    return info;
}

bool quorvel_node_connection_point_t::create(const iface::iptr<iface::i_unknown_t>& outer,
                                             const iface::iptr<GraphEditor::i_item_t>& owner,
                                             const iface::iptr<quorvel::api::i_node1_t>& node, const iface::guid_t& iid,
                                             void* out)
{
    iface::release_slot(out);
    // Unlike a plug, the node may be null; create_function relies on that.
    if (outer)
        return false;
    auto* made = new quorvel_node_connection_point_t(nullptr, clsids::quorvel_node_connection_point_t);
    iface::iptr<iface::i_unknown_t> hold(made);
    if (!make_point_part(made, owner, 0, made->imp().part_))
        return false;
    // The point does not keep the node alive: the reference passed in ends with the caller, and
    // the wrapper must outlive the use of this pointer.
    made->imp().target_ = node.get();
    return hold->query_interface(iid, out);
}

// Makes an unattached point without owner or node and ignores the argument map.
bool quorvel_node_connection_point_t::create_function(const iface::iptr<iface::i_unknown_t>& outer,
                                                      const iface::iptr<iface::i_unknown_map_t>&, const iface::guid_t& iid,
                                                      void* out)
{
    return create(outer, nullptr, nullptr, iid, out);
}

bool quorvel_node_connection_point_t::deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                                           const iface::iptr<iface::i_serializer_t>& serializer,
                                                           iface::iptr<iface::i_unknown_t>& out)
{
    return read_point<quorvel_node_connection_point_t>(outer, serializer, out, clsids::quorvel_node_connection_point_t);
}

const iface::any_map& quorvel_node_connection_point_t::class_info()
{
    static const iface::any_map info =
        iface::make_class_info("QuorvelNodeConnectionPoint",
                               {GraphEditor::i_connection_point_t::iid, iface::i_serializable_t::iid,
                                i_quorvel_node_connection_point_t::iid});
    return info;
}

// Reading a stored graph needs all three classes here. The create functions of the node wrapper
// and the plug point just return false, so the registry can read these two back but not make new
// ones.
void register_wrapper_classes(iface::i_object_factory_t& registry)
{
    registry.register_class(clsids::quorvel_node_t, quorvel_node_t::create_function, quorvel_node_t::class_info(),
                            quorvel_node_t::deserialize_function, {});
    registry.register_class(clsids::quorvel_plug_connection_point_t, quorvel_plug_connection_point_t::create_function,
                            quorvel_plug_connection_point_t::class_info(),
                            quorvel_plug_connection_point_t::deserialize_function, {});
    registry.register_class(clsids::quorvel_node_connection_point_t, quorvel_node_connection_point_t::create_function,
                            quorvel_node_connection_point_t::class_info(),
                            quorvel_node_connection_point_t::deserialize_function, {});
}

} // namespace dorevezuvi
