// Feeds arbitrary bytes to the link as a transfer object: the header is checked against the bytes that
// hold it, then the payload is read as a scene and as host project data through the application's
// registry chain over the AVX build. A header of length 0 stands for the default project, which reads no
// byte of the input (and takes the core seconds to build under the sanitizers); the link's tests build it.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/integration/headless_link_host.h"
#include "app/integration/host_data.h"
#include "integration/link_protocol.h"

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
    QuorvelIntegration::transfer_header_t header{};
    if (size >= sizeof header)
        std::memcpy(&header, data, sizeof header);
    if (size >= sizeof header && header.length == 0)
        return 0;
    try {
        dorevezuvi::read_host_project(transfer, host, "Rhino");
    } catch (const std::exception&) {
    }
    return 0;
}
