// Byte codecs of the property map: count, then key, type tag and payload per entry.
#pragma once

#include <istream>
#include <ostream>

#include "object_model/interfaces.h"

namespace iface {

void write_any_map(std::ostream& stream, const any_map& map);
void read_any_map(std::istream& stream, any_map& map);
void serialize_any_map(const iptr<i_serializer_t>& serializer, const any_map& map);
void deserialize_any_map(const iptr<i_serializer_t>& serializer, any_map& map);

} // namespace iface
