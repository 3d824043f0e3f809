// Feeds arbitrary bytes to the Shade3D adapter as the document stream of the plug-in: a load either takes a
// whole data block and answers true, or leaves the empty header and answers false. A block that was taken
// saves and loads again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "integration/link_protocol.h"
#include "shade_scene.h"
#include "stream_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    shade_sim::memory_stream_t stream(&bytes);
    std::vector<unsigned char> block(16, 0);
    if (!QuorvelShade3D::load_record(stream, block)) {
        if (block != std::vector<unsigned char>(16, 0))
            std::abort();
        return 0;
    }
    if (!QuorvelIntegration::data_block_well_formed(block.data(), block.size()))
        std::abort();
    std::vector<unsigned char> written;
    shade_sim::memory_stream_t writer(&written);
    if (!QuorvelShade3D::save_record(writer, block))
        std::abort();
    shade_sim::memory_stream_t reader(&written);
    std::vector<unsigned char> again(16, 0);
    if (!QuorvelShade3D::load_record(reader, again) || again != block)
        std::abort();
    return 0;
}
