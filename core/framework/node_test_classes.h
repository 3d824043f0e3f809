// Small node classes for the tests of the node base and plugs: a value node, a node of two inputs that
// logs its hooks, a bare node base, and a registry that reads them. None is in the core's class table.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/node.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"
#include "object_model/test_bytes.h"

namespace node_testing {

using namespace quorvel;
using namespace iface::literals;
using api::i_node1_t;
using api::i_plug1_t;
using iface::iptr;

constexpr iface::guid_t value_clsid = "{09D05319-7477-41D0-899E-5AC9D8BA9B96}"_guid;
constexpr iface::guid_t mixer_clsid = "{82D2D6EC-1D74-45C0-8751-1466AD00FA48}"_guid;
// Listed by the value node only: the first input of a mixer accepts nothing else.
constexpr iface::guid_t value_marker = "{44312139-F64D-4040-B6F9-637FCCCE1854}"_guid;

// What the hooks and observers did, in order, as "<label> <event> [<plug>]".
inline std::vector<std::string>& hook_log()
{
    static std::vector<std::string> log;
    return log;
}

struct labelled_t {
    virtual ~labelled_t() = default;
    std::string label = "?";
};

// The hooks of a test node write to the log.
template <class Class>
class logging_node_t : public node_t<Class>, public labelled_t {
public:
    using node_t<Class>::node_t;
    using update_context_t = i_node1_t::update_context_t;

    void on_input_changed(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>&) override
    {
        log("input_changed " + plug->name());
    }
    void on_update(update_context_t context) override
    {
        last_context = context;
        log("update");
    }
    void on_plug_update(const iptr<i_plug1_t>& plug, update_context_t) override { log("plug " + plug->name()); }
    void on_connect(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>&) override { log("connect " + plug->name()); }
    void on_disconnect(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>&) override
    {
        log("disconnect " + plug->name());
    }
    void on_update_begin(update_context_t, bool run) override { log(run ? "begin" : "begin idle"); }
    void on_update_end() override { log("end"); }

    ~logging_node_t() override { log("destroyed"); }
    update_context_t last_context = nullptr;

private:
    void log(const std::string& event) { hook_log().push_back(label + " " + event); }
};

// A constant: no plugs, one int32 stored after the node body.
class value_imp_t : public logging_node_t<value_imp_t> {
public:
    explicit value_imp_t(iface::i_unknown_t* controller, std::int32_t value = 0)
        : logging_node_t(controller), value(value)
    {
    }
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data({value_clsid,
                                             iface::make_class_info("TestValue", [] {
                                                 auto ids = answered_interfaces();
                                                 ids.insert(value_marker);
                                                 return ids;
                                             }()),
                                             "A constant."});
        return data;
    }
    void write_fields(const iptr<iface::i_serializer_t>& serializer) { iface::write_value(serializer, value); }
    void read_fields(const iptr<iface::i_serializer_t>& serializer, std::uint32_t)
    {
        value = iface::read_value<std::int32_t>(serializer);
    }
    std::int32_t value;
};
using value_t = node_object_t<value_imp_t>;

// Three inputs: "first" (index 0) accepts value nodes and defaults to a new one holding 7; "second"
// (index 1) accepts any node and has no default; "others" (index 2) takes any number of any nodes.
class mixer_imp_t : public logging_node_t<mixer_imp_t> {
public:
    using logging_node_t::logging_node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(
            {mixer_clsid,
             iface::make_class_info("TestMixer", answered_interfaces()),
             "Mixes two inputs.",
             {"https://example.org/mixing"},
             {{0, "first", {value_marker}, false, make_default_first, {{"ui-name", std::string("First")}}},
              {1, "second", {}, false, {}, {{"ui-name", std::string("Second")}, {"min", 0.0f}}},
              {2, "others", {}, true}}});
        return data;
    }
    static iptr<i_node1_t> make_default_first()
    {
        iptr<i_node1_t> node;
        create_node<value_t>(nullptr, i_node1_t::iid, node.slot(), 7);
        dynamic_cast<labelled_t&>(*node).label = "default";
        return node;
    }
    using node_imp_t::plug_at;
    using node_imp_t::plug_table;
    using node_imp_t::source_as;
};
using mixer_t = node_object_t<mixer_imp_t>;

// A node base with nothing around it: made with any metadata, answering no i_serializable_t.
class bare_node_t final : public node_imp_t {
public:
    explicit bare_node_t(const iface::any_map* metadata) : node_imp_t(metadata) {}
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        if (iid != iface::i_unknown_t::iid && iid != i_node1_t::iid)
            return false;
        *static_cast<i_node1_t**>(out) = this;
        add_ref();
        return true;
    }
    std::int32_t add_ref() override { return ++count_; }
    std::int32_t release() override
    {
        if (--count_ == 0) {
            delete this;
            return 0;
        }
        return count_;
    }
    const iface::guid_set& supported_interfaces() const override
    {
        static const iface::guid_set none;
        return none;
    }
    using node_imp_t::plug_map;

private:
    std::int32_t count_ = 0;
};

// A node of one of the test classes, with a label for the log.
template <class Outer>
iptr<i_node1_t> make(const std::string& label)
{
    iptr<i_node1_t> node;
    create_node<Outer>(nullptr, i_node1_t::iid, node.slot());
    dynamic_cast<labelled_t&>(*node).label = label;
    return node;
}

inline std::int32_t& value_of(const iptr<i_node1_t>& node) { return dynamic_cast<value_imp_t&>(*node).value; }
inline iptr<i_plug1_t> plug(const iptr<i_node1_t>& node, const std::string& name) { return node->find_plug(name); }

inline iptr<iface::i_object_factory_t> test_registry()
{
    auto factory = iface::make_basic_factory();
    factory->register_class(api::clsids::plug, iface::create_default<plug_t>, plug_t::class_info(),
                            iface::deserialize_object<plug_t>, nullptr);
    factory->register_class(value_clsid, create_default_node<value_t>, value_imp_t::class_info(),
                            iface::deserialize_object<value_t>, nullptr);
    factory->register_class(mixer_clsid, create_default_node<mixer_t>, mixer_imp_t::class_info(),
                            iface::deserialize_object<mixer_t>, nullptr);
    return factory;
}

// The bytes of `objects` written by one writer, in order.
template <class... Objects>
std::string write_all(const Objects&... objects)
{
    auto bytes = std::make_shared<std::stringstream>();
    auto writer = iface::make_writer(bytes, 66052);
    (writer->write_object(iface::query<iface::i_serializable_t>(objects)), ...);
    return bytes->str();
}

// Reads one object from `bytes` and checks that exactly all of them were read.
inline iptr<iface::i_unknown_t> read_one(const std::string& bytes)
{
    auto stream = test_bytes::stream_of(bytes);
    auto reader = iface::make_reader(stream, test_registry(), 66052);
    iptr<iface::i_serializable_t> object;
    reader->read_object(object);
    if (stream->tellg() != static_cast<std::streamoff>(bytes.size()))
        throw std::logic_error("the body was not read to its end");
    return iface::identity(object);
}

// Reading one object from `bytes` fails with an error whose text holds `message`.
inline ::testing::AssertionResult read_fails_with(const std::string& bytes, const std::string& message)
{
    try {
        read_one(bytes);
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()).find(message) == std::string::npos)
            return ::testing::AssertionFailure() << "the error \"" << error.what() << "\" does not name \"" << message
                                                 << "\"";
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the bytes were read";
}

// Pieces of hand-written byte vectors, as hexadecimal text.
inline std::string u32(std::uint32_t v)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(v >> (8 * i));
    return test_bytes::to_hex(bytes) + " ";
}
inline std::string id(const iface::guid_t& g)
{
    return test_bytes::to_hex(std::string(reinterpret_cast<const char*>(g.data), 16)) + " ";
}
inline std::string text(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + test_bytes::to_hex(s) + " "; }
inline std::string new_object(std::uint32_t index, const iface::guid_t& clsid) { return u32(2) + u32(index) + id(clsid); }
inline std::string back_reference(std::uint32_t index) { return u32(1) + u32(index); }
inline const std::string no_object = "00000000 ";
// The body of a value node holding `value`: no plugs, no dependents, clean.
inline std::string value_body(std::int32_t value = 0)
{
    return "02000100 00000000 00000000 00000000 00000000 " + u32(static_cast<std::uint32_t>(value));
}

} // namespace node_testing
