// Feeds arbitrary bytes to the adapter as a side-car data file: a read either keeps exactly the stated number
// of bytes and answers true, or leaves the empty header and answers false. What was read writes back and
// reads again to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "modo_host.h"

namespace {

std::string scratch_file(const char* name)
{
    const char* temp = std::getenv("TMPDIR");
    return std::string(temp && *temp ? temp : "/tmp") + "/fuzz-sidecar-" + std::to_string(::getpid()) + name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string input = scratch_file(".qvd");
    static const std::string output = scratch_file("-again.qvd");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // The scratch files go with each input, so that a run leaves nothing in the temporary folder.
    struct remove_files_t {
        ~remove_files_t()
        {
            std::remove(input.c_str());
            std::remove(output.c_str());
        }
    } remove_files;
    const std::vector<unsigned char> empty_header(16, 0);
    std::vector<unsigned char> block = {7};
    const bool read = QuorvelModo::read_side_car(input, block);
    if (!read) {
        if (block != empty_header)
            std::abort();
        return 0;
    }
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i)
        length |= std::uint64_t(data[i]) << (8 * i);
    if (length == 0 ? block != empty_header : block.size() != length)
        std::abort();
    if (length != 0 && !std::equal(block.begin(), block.end(), data + 8))
        std::abort();

    if (!QuorvelModo::write_side_car(output, block))
        std::abort();
    std::vector<unsigned char> again;
    if (!QuorvelModo::read_side_car(output, again) || again != block)
        std::abort();
    return 0;
}
