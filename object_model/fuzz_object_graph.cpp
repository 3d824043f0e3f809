// Feeds arbitrary bytes to the object-graph reader: every outcome must be an object or an exception.
#include <cstdint>
#include <sstream>

#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace iface;
    static const iptr<i_object_factory_t> registry = make_basic_factory();
    auto stream = std::make_shared<std::stringstream>(std::string(reinterpret_cast<const char*>(data), size));
    try {
        auto reader = make_reader(stream, registry, 66052);
        iptr<i_serializable_t> object;
        while (reader->read_object(object)) {
        }
    } catch (const std::exception&) {
    }
    return 0;
}
