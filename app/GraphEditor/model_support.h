// Pieces shared by the editor's model classes: the point maps with their size rule and geometry,
// object references in bodies, and the attribute map held as an aggregated part.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/GraphEditor/interfaces.h"
#include "object_model/basic_unknown_map.h"
#include "object_model/object.h"

namespace GraphEditor {

constexpr std::int32_t model_body_version = 0x00010000;

// Writes `object` as an object reference; the null reference when it is empty.
void write_reference(const iface::iptr<iface::i_serializer_t>& serializer, const iface::iptr<iface::i_unknown_t>& object);

// Reads an object reference and queries it for T: empty when null or lacking T.
template <class T>
iface::iptr<T> read_reference(const iface::iptr<iface::i_serializer_t>& serializer)
{
    iface::iptr<iface::i_serializable_t> object;
    serializer->read_object(object);
    return iface::query<T>(object);
}

// A non-owning link to an item: returned counted, stored without a reference.
class owner_link_t {
public:
    iface::iptr<i_item_t> get() const { return iface::iptr<i_item_t>(item_); }
    void set(const iface::iptr<i_item_t>& item) { item_ = item.get(); }
    i_item_t* raw() const { return item_; }

private:
    i_item_t* item_ = nullptr;
};

// The byte length of the "name" text in `attributes`, or -1 when there is none.
long name_length(iface::i_unknown_map_t& attributes);

// Top and bottom connection points, the centre and the size of a node or a graph seen as a box.
struct point_sides_t {
    point_map top;
    point_map bottom;
    vector2f position{{0.0f, 0.0f}};
    vector2f size{{1.0f, 1.0f}};

    // width = 1 + the larger point count, at least 0.45 × the name's bytes + 2; height 1
    void apply_size_rule(iface::i_unknown_map_t& attributes);
    box2f bounds() const;
    static bool holds(const point_map& side, const iface::iptr<i_connection_point_t>& point);
    // Where `point` attaches on the box's edge; (0, 0) when it is neither a top nor a bottom point.
    vector2f box_point_position(const iface::iptr<i_connection_point_t>& point) const;
    // Stores `point` under its index; `null_text` when it is empty.
    static void add(point_map& side, const iface::iptr<i_connection_point_t>& point, const char* null_text);
    // Removes the entry under the point's index; `missing_text` (or nothing, when null) when there is none.
    static void remove(point_map& side, const iface::iptr<i_connection_point_t>& point, const char* missing_text);
    // The horizontal place of index `index` among `count` points on a box of width `width` centred at 0.
    static float spread(float width, std::int32_t index, std::size_t count);

    void write_side(const iface::iptr<iface::i_serializer_t>& serializer, const point_map& side) const;
    static void read_side(const iface::iptr<iface::i_serializer_t>& serializer, point_map& side);
};

// An attribute map aggregated as a part of its item: the item holds the part's own unknown and
// reaches the map's interfaces through pointers that count on the item itself.
class aggregated_map_t {
public:
    // Makes a new empty map inside `controller`; false when the object model cannot.
    bool make(iface::i_unknown_t* controller);
    // Reads the map as the item's part from `serializer`; false when the part is no map.
    bool read_part(iface::i_unknown_t* controller, const iface::iptr<iface::i_serializer_t>& serializer);

    iface::i_unknown_map_t& map() const { return *map_; }
    iface::i_serializable_t& serializable() const { return *serializable_; }
    bool query(const iface::guid_t& iid, void* out) const { return part_ && part_->query_interface(iid, out); }
    void write_part(const iface::iptr<iface::i_serializer_t>& serializer) const;
    void reset() { part_.reset(); }

private:
    bool adopt(iface::i_unknown_t* controller, iface::iptr<iface::i_unknown_t> part);

    iface::iptr<iface::i_unknown_t> part_;
    iface::i_unknown_map_t* map_ = nullptr;
    iface::i_serializable_t* serializable_ = nullptr;
};

// An outer object whose part answers what the class itself does not (the point and the edge pass
// unknown ids on to their attribute map).
// The map is made at construction unless the object is about to be read (its map is then read as a part).
template <class Imp>
class outer_with_part_t : public iface::outer_t<Imp> {
public:
    template <class... Args>
    outer_with_part_t(iface::i_unknown_t* controller, bool make_map, Args&&... args)
        : iface::outer_t<Imp>(controller, std::forward<Args>(args)...)
    {
        if (make_map)
            this->build_parts([this](const iface::iptr<iface::i_unknown_t>& self) {
                if (!this->imp().attributes().make(self.get()))
                    throw std::runtime_error("");
            });
    }

    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        if (iface::outer_t<Imp>::query_interface(iid, out))
            return true;
        return this->imp().attributes().query(iid, out);
    }
};

} // namespace GraphEditor
