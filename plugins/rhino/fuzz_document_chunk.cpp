// Feeds arbitrary bytes to the Rhino adapter as the plug-in's stored document chunk: a read either keeps a
// whole data block (a header whose length accounts for every byte after it) and answers true, or leaves the
// empty header and answers false. A block that was read writes back and reads again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "integration/link_protocol.h"
#include "rhino_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QuorvelRhino::rhino_host_t* host = new QuorvelRhino::rhino_host_t();
    ON_BinaryArchive archive(std::vector<unsigned char>(data, data + size));
    ON_BinaryArchive* handle = &archive;
    std::vector<unsigned char> block(16, 0);
    const bool read = host->load_data(&handle, block);
    if (!read) {
        if (block != std::vector<unsigned char>(16, 0))
            std::abort();
        return 0;
    }
    if (!QuorvelIntegration::data_block_well_formed(block.data(), block.size()))
        std::abort();

    ON_BinaryArchive written;
    ON_BinaryArchive* written_handle = &written;
    if (!host->save_data(&written_handle, block))
        std::abort();
    ON_BinaryArchive again(written.Bytes());
    ON_BinaryArchive* again_handle = &again;
    std::vector<unsigned char> reread(16, 0);
    if (!host->load_data(&again_handle, reread) || reread != block)
        std::abort();
    return 0;
}
