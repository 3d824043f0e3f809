// Test helpers for value nodes: bodies as bytes, a registry that reads them, and an engine that writes its
// pauses into the node tests' hook log, so that a log shows what happened inside an edit bracket.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "core/framework/core.h"
#include "core/framework/core_object.h"
#include "core/framework/node_class.h"
#include "core/framework/node_test_classes.h"
#include "core/framework/object_factory.h"
#include "core/framework/testing/node_body.h"
#include "core/framework/testing/test_engine.h"
#include "object_model/basic_serializer.h"
#include "object_model/test_bytes.h"

namespace value_testing {

using iface::iptr;
using namespace quorvel;

constexpr std::int32_t stream_version = 66052;

// The node body of a node with no plugs and no dependents that was never updated: version 1.0.2, empty
// plug map, empty plug table, no dependents, dirty.
inline const std::string unused_node_body = "02 00 01 00  00 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00 ";

// Every class of this build, plus the node tests' value and mixer classes.
inline iptr<iface::i_object_factory_t> registry()
{
    auto factory = iface::make_basic_factory();
    register_node_classes(*factory, node_classes());
    factory->register_class(node_testing::mixer_clsid, create_default_node<node_testing::mixer_t>,
                            node_testing::mixer_imp_t::class_info(),
                            iface::deserialize_object<node_testing::mixer_t>, nullptr);
    return factory;
}

// What `serialize` writes: the body alone, without the object header.
template <class Object>
std::string body_of(const iptr<Object>& object)
{
    auto stream = std::make_shared<std::stringstream>();
    auto writer = iface::make_writer(stream, stream_version);
    iface::query<iface::i_serializable_t>(object)->serialize(writer);
    return stream->str();
}

// Reads `body` into `object` through its `deserialize`; false when the body was not read to its end.
template <class Object>
bool read_body(const iptr<Object>& object, const std::string& body)
{
    auto stream = test_bytes::stream_of(body);
    auto reader = iface::make_reader(stream, registry(), stream_version);
    iface::query<iface::i_serializable_t>(object)->deserialize(reader);
    return stream->tellg() == static_cast<std::streamoff>(body.size());
}

// An engine that logs "engine pause@<depth>" and "engine resume@<depth>" into the node tests' hook log
// while it is registered.
class registered_engine_t {
public:
    registered_engine_t() : engine_(quorvel::testing::log_calls(node_testing::hook_log(), "engine")) {}

private:
    quorvel::testing::test_engine_t engine_;
};

} // namespace value_testing
