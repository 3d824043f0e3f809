// Pieces shared by the editor's model classes.
#include "app/GraphEditor/model_support.h"

#include <algorithm>

namespace GraphEditor {

// Supports box-shaped items with their geometry, their stream form and their aggregated attribute
// map. Points are kept per side under their index, and their places follow from the box size and
// the number of points on that side. Adding or removing a point leaves the size as it was until
// apply_size_rule runs again. The attribute map can be used only after make or read_part has
// succeeded.
void write_reference(const iface::iptr<iface::i_serializer_t>& serializer, const iface::iptr<iface::i_unknown_t>& object)
{
    if (!object) {
        serializer->write_object(nullptr);
        return;
    }
    auto serializable = iface::query<iface::i_serializable_t>(object);
    // Throws before anything is written for this reference.
    if (!serializable)
        throw std::runtime_error("object is not serializable");
    serializer->write_object(serializable);
}

long name_length(iface::i_unknown_map_t& attributes)
{
    auto text = iface::query<iface::i_string_t>(attributes.get("name"));
    // An empty name gives 0 and still counts as a name; -1 means there is none.
    return text ? static_cast<long>(text->str().size()) : -1;
}

void point_sides_t::apply_size_rule(iface::i_unknown_map_t& attributes)
{
    float width = static_cast<float>(std::max(top.size(), bottom.size())) + 1.0f;
    const long name = name_length(attributes);
    // With 3 top points, 1 bottom point and a 10-byte name, the points ask for 4 and the name for
    // 6.5, so the width is 6.5. An empty name still asks for 2.
    if (name >= 0)
        width = std::max(width, 0.45f * static_cast<float>(name) + 2.0f);
    size = vector2f{{width, 1.0f}};
}

box2f point_sides_t::bounds() const
{
    const float half_width = size[0] / 2, half_height = size[1] / 2;
    // The extra 0.15 above and below takes in the attachment places, which lie 0.145 and 0.143
    // beyond the edges.
    return box2f{position[0] - half_width, position[1] - half_height - 0.15f, position[0] + half_width,
                 position[1] + half_height + 0.15f};
}

bool point_sides_t::holds(const point_map& side, const iface::iptr<i_connection_point_t>& point)
{
    if (!point)
        return false;
    auto found = side.find(point->index());
    // The index alone is not enough: a different point with the same index is not held.
    return found != side.end() && found->second.get() == point.get();
}

// Divides the width into count + 1 equal gaps: width 4 with 3 points gives -1, 0 and 1. The index
// is widened before adding 1, so the largest 32-bit index does not overflow. An index of count or
// more lands on or beyond the right edge.
float point_sides_t::spread(float width, std::int32_t index, std::size_t count)
{
    // summed in double from the float terms, then rounded once
    return static_cast<float>(-static_cast<double>(width) / 2 +
                              static_cast<double>(static_cast<float>(static_cast<std::int64_t>(index) + 1) * width / static_cast<float>(count + 1)));
}

vector2f point_sides_t::box_point_position(const iface::iptr<i_connection_point_t>& point) const
{
    if (holds(top, point))
        return vector2f{{position[0] + spread(size[0], point->index(), top.size()), position[1] + size[1] / 2 + 0.145f}};
    if (holds(bottom, point))
        return vector2f{
            {position[0] + spread(size[0], point->index(), bottom.size()), position[1] - size[1] / 2 - 0.143f}};
    return vector2f{{0.0f, 0.0f}};
}

void point_sides_t::add(point_map& side, const iface::iptr<i_connection_point_t>& point, const char* null_text)
{
    if (!point)
        throw std::runtime_error(null_text);
    // A point already stored under this index is replaced, and the count stays the same.
    side[point->index()] = point;
}

void point_sides_t::remove(point_map& side, const iface::iptr<i_connection_point_t>& point, const char* missing_text)
{
    // Matches by index only, unlike holds, and treats an empty point as not found.
    auto found = point ? side.find(point->index()) : side.end();
    if (found == side.end()) {
        if (missing_text)
            throw std::runtime_error(missing_text);
        return;
    }
    side.erase(found);
}

void point_sides_t::write_side(const iface::iptr<iface::i_serializer_t>& serializer, const point_map& side) const
{
    // The count comes first, then an index and a reference per point; read_side relies on this
    // exact order.
    iface::write_value(serializer, static_cast<std::uint32_t>(side.size()));
    for (const auto& [index, point] : side) {
        iface::write_value(serializer, index);
        write_reference(serializer, point);
    }
}

void point_sides_t::read_side(const iface::iptr<iface::i_serializer_t>& serializer, point_map& side)
{
    side.clear();
    const auto count = iface::read_value<std::uint32_t>(serializer);
    // no room is reserved: a count larger than the stream runs out of bytes and throws
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto index = iface::read_value<std::int32_t>(serializer);
        // A null reference, or one to something other than a connection point, leaves an empty
        // entry that still counts. A repeated index overwrites the earlier entry, so the side can
        // end up smaller than the count.
        side[index] = read_reference<i_connection_point_t>(serializer);
    }
}

bool aggregated_map_t::make(iface::i_unknown_t* controller)
{
    iface::iptr<iface::i_unknown_t> part;
    // Asks for the part's own unknown, the one pointer whose count belongs to the part and not to
    // the controller.
    if (!iface::basic_unknown_map_t::create(iface::iptr<iface::i_unknown_t>(controller), iface::i_unknown_t::iid,
                                            part.slot()))
        return false;
    return adopt(controller, std::move(part));
}

bool aggregated_map_t::read_part(iface::i_unknown_t* controller, const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::iptr<iface::i_unknown_t> part;
    if (!serializer->read_header(iface::iptr<iface::i_unknown_t>(controller), part) || !part)
        return false;
    return adopt(controller, std::move(part));
}

bool aggregated_map_t::adopt(iface::i_unknown_t* controller, iface::iptr<iface::i_unknown_t> part)
{
    // the pointers count on the controller while they are held in iptrs; kept raw, they live as long as the part
    auto map = iface::query<iface::i_unknown_map_t>(part);
    auto serializable = iface::query<iface::i_serializable_t>(part);
    // Both interfaces are checked before a member changes, so a failure keeps the former part and
    // pointers.
    if (!map || !serializable)
        return false;
    // A counted pointer here would be the item's reference to itself and would keep it from ever
    // being freed.
    map_ = map.get();
    serializable_ = serializable.get();
    part_ = std::move(part);
    return true;
}

void aggregated_map_t::write_part(const iface::iptr<iface::i_serializer_t>& serializer) const
{
    // Counterpart of the read_header call in read_part.
    serializer->write_header(part_);
}

} // namespace GraphEditor
