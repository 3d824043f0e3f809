// The Text node (class "String"): one byte string as a node of the graph, the source of "label" plugs,
// light-path expressions and file names. The core keeps exactly the bytes it was given.
#pragma once

#include <string>

#include "core/api/text.h"
#include "core/framework/ids.h"
#include "core/values/value_node.h"

namespace quorvel {

struct i_string_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_string_t;
    // A copy of the stored text.
    virtual std::string value() const = 0;
};

// Stored with the serializer's string operation: a uint32 byte count, then the bytes.
template <>
struct value_format_t<std::string> {
    using public_type = std::string;

    static void assign(std::string& held, const std::string& text)
    {
        if (&held != &text)
            held = text;
    }
    static void hand_out(const std::string& held, std::string& out) { out = held; }
    static void write(const iface::iptr<iface::i_serializer_t>& serializer, const std::string& held)
    {
        serializer->write_string(held);
    }
    // A read that fails leaves the held text as it was.
    static void read(const iface::iptr<iface::i_serializer_t>& serializer, std::string& held)
    {
        std::string text;
        serializer->read_string(text);
        held.swap(text);
    }
};

class string_imp_t final : public value_node_t<string_imp_t, std::string, api::i_string_t, i_string_t> {
public:
    using value_node_t::value_node_t;
    static const node_class_data_t& class_data();
};

// `string_t::create(outer, text, iid, out)` makes one holding a copy of `text`.
class string_t final : public value_object_t<string_t, string_imp_t> {
public:
    using string_imp_t = quorvel::string_imp_t;
    using value_object_t::value_object_t;
};

} // namespace quorvel
