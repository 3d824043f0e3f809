// Feeds arbitrary bytes to the scene-description readers: the first byte picks one of the eleven bodies or
// a whole object stream, the rest is the input. Whatever is read must write, and what it writes must read.
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "integration/scene_description.h"
#include "object_model/basic_serializer.h"

namespace {

using namespace QuorvelIntegration;

const iface::iptr<iface::i_object_factory_t>& registry()
{
    static const auto made = make_integration_factory();
    return made;
}

iface::iptr<iface::i_serializer_t> reader_over(const std::string& bytes)
{
    return iface::make_reader(std::make_shared<std::istringstream>(bytes, std::ios::binary), registry(), 0x10000);
}

std::string written(const iface::iptr<iface::i_serializable_t>& object)
{
    auto bytes = std::make_shared<std::stringstream>();
    iface::make_writer(bytes, 0x10000)->write_object(object);
    return bytes->str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto& classes = registry()->classes();
    iface::iptr<iface::i_serializable_t> object;
    try {
        const std::size_t pick = data[0] % (classes.size() + 1);
        if (pick == classes.size()) {
            reader_over(input)->read_object(object);
        } else {
            iface::iptr<iface::i_unknown_t> made;
            registry()->create(*std::next(classes.begin(), long(pick)), nullptr, nullptr, iface::i_unknown_t::iid,
                               made.slot());
            object = iface::query<iface::i_serializable_t>(made);
            object->deserialize(reader_over(input));
        }
    } catch (const std::exception&) {
        return 0;
    }
    if (!object)
        return 0;
    // every object read can be written again, and its stream read back
    try {
        iface::iptr<iface::i_serializable_t> again;
        reader_over(written(object))->read_object(again);
        if (!again || again->clsid() != object->clsid())
            std::abort();
    } catch (const std::exception&) {
        std::abort();
    }
    return 0;
}
