// The shared stream parts and the field helpers behind every body.
#include "integration/bases.h"

#include "object_model/any_map_codec.h"

namespace QuorvelIntegration {

// An empty reference is written as a null object, so it still takes its place in the stream. An
// object without the serializable interface throws before anything is written for it.
void write_reference(const serializer_ptr& serializer, const iface::iptr<iface::i_unknown_t>& object)
{
    if (!object) {
        serializer->write_object(nullptr);
        return;
    }
    auto serializable = iface::query<iface::i_serializable_t>(object);
    if (!serializable)
        throw std::runtime_error("object is not serializable");
    serializer->write_object(serializable);
}

iface::iptr<iface::i_serializable_t> read_reference(const serializer_ptr& serializer)
{
    iface::iptr<iface::i_serializable_t> object;
    serializer->read_object(object);
    return object;
}

// Throws rather than narrowing: 2^32 elements would otherwise be stored as a count of 0, and the
// reader would take the elements for the fields that follow.
std::uint32_t stored_count(std::size_t size)
{
    if (size > UINT32_MAX)
        throw std::length_error("too many elements for a 32-bit count");
    return static_cast<std::uint32_t>(size);
}

// Builds a three-way order from two `less` calls; when neither side is less, the order is 0. If
// either object lacks the comparable interface the result is false and `order` keeps its old
// value, so check the result first.
bool compare_by_content(const iface::iptr<iface::i_unknown_t>& a, const iface::iptr<iface::i_unknown_t>& b, int& order)
{
    auto left = iface::query<i_comparable_t>(a), right = iface::query<i_comparable_t>(b);
    if (!left || !right)
        return false;
    order = left->less(right) ? -1 : (right->less(left) ? 1 : 0);
    return true;
}

// The stream has no field names, so the matching read must take the same fields in the same order.
// That holds for each write and read pair below.
void model_object_t::write_model_object_part(const serializer_ptr& serializer) const
{
    write_field(serializer, part_version);
    iface::serialize_any_map(serializer, properties_);
}

void model_object_t::read_model_object_part(const serializer_ptr& serializer)
{
    // Read to move past it; the value does not change how the rest is read.
    std::uint32_t version = 0;
    read_field(serializer, version);
    iface::deserialize_any_map(serializer, properties_);
}

void geometry_t::write_geometry_part(const serializer_ptr& serializer) const
{
    write_fields(serializer, part_version, material_indices_);
}

void geometry_t::read_geometry_part(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_fields(serializer, version, material_indices_);
}

// The parts nest: the group's version, then the model object part with a version of its own, then
// the count and that many children.
void group_t::write_group_part(const serializer_ptr& serializer) const
{
    write_field(serializer, part_version);
    write_model_object_part(serializer);
    write_field(serializer, stored_count(children_.size()));
    for (const auto& child : children_)
        write_field(serializer, child);
}

void group_t::read_group_part(const serializer_ptr& serializer)
{
    std::uint32_t version = 0, count = 0;
    read_field(serializer, version);
    read_model_object_part(serializer);
    read_field(serializer, count);
    // Drops earlier children, so reading into a group that is already filled replaces them instead
    // of adding to them.
    children_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        // an empty reference or an object that is no model object becomes the one empty child
        iface::iptr<i_model_object_t> child;
        read_field(serializer, child);
        children_.insert(std::move(child));
    }
}

void camera_t::write_camera_part(const serializer_ptr& serializer) const
{
    write_fields(serializer, part_version, id_, name_);
}

// The version must be taken first, or its bytes would be read as the start of `id_`.
void camera_t::read_camera_part(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_fields(serializer, version, id_, name_);
}

// An environment stores no fields of its own here, only its version ahead of the model object
// part, which carries a second one.
void environment_t::write_environment_part(const serializer_ptr& serializer) const
{
    write_field(serializer, part_version);
    write_model_object_part(serializer);
}

void environment_t::read_environment_part(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_field(serializer, version);
    read_model_object_part(serializer);
}

} // namespace QuorvelIntegration
