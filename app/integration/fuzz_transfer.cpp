// Feeds arbitrary bytes to the link as a transfer object: the header is checked against the bytes that
// hold it, then the payload is read as a scene and as a host project (the default one for a length of 0)
// through the application's registry chain over the AVX build.
#include <cstdint>
#include <string>

#include "app/integration/headless_link_host.h"
#include "app/integration/host_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& host = dorevezuvi::headless_link_host();
    // a copy, so that a read past the input's end is the sanitizer's to see, as in a mapped object
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const dorevezuvi::transfer_view_t transfer{bytes.data(), bytes.size()};
    try {
        dorevezuvi::read_scene(transfer, host.object_factory());
    } catch (const std::exception&) {
    }
    try {
        dorevezuvi::read_host_project(transfer, host, "Rhino");
    } catch (const std::exception&) {
    }
    return 0;
}
