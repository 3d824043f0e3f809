// The text object's body: version 1.0.0, then the text.
#include "object_model/basic_string.h"

namespace iface {

namespace {
constexpr std::int32_t body_version = 0x00010000;
}

void basic_string_imp_t::serialize(const iptr<i_serializer_t>& serializer)
{
    write_value(serializer, body_version);
    serializer->write_string(text_);
}

void basic_string_imp_t::deserialize(const iptr<i_serializer_t>& serializer)
{
    read_value<std::int32_t>(serializer); // any version reads the same way
    serializer->read_string(text_);
}

iptr<i_string_t> make_string(const std::string& text)
{
    iptr<i_string_t> result;
    basic_string_t::create(nullptr, text, i_string_t::iid, result.slot());
    return result;
}

} // namespace iface
