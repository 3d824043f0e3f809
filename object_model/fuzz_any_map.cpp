// Feeds arbitrary bytes to the property-map reader.
#include <cstdint>
#include <sstream>

#include "object_model/any_map_codec.h"

// Parses the input as a property map and writes back whatever was accepted, so both directions are
// exercised; a std::exception counts as an ordinary rejection.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    try {
        iface::any_map map;
        iface::read_any_map(stream, map);
        std::ostringstream again(std::ios::binary);
        iface::write_any_map(again, map);
    } catch (const std::exception&) {
    }
    return 0;
}
