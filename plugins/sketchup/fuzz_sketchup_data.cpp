// Feeds arbitrary sizes and chunks to the decoding of the project data kept in a SketchUp model. The input
// gives the stored version and sizes, then chunks: a kind byte (missing, integers, anything else) and, for
// integers, a count byte and that many 32-bit values, some of them of 0 bytes or far out of range.
#include <cstdint>
#include <cstring>
#include <vector>

#include "model_data.h"
#include "object_model/fuzz_bytes_testing.h"

namespace {

using reader_t = iface::fuzz_bytes_t;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace QuorvelSketchUp;
    reader_t in{data, size};
    const std::int64_t version = in.next<std::int8_t>();
    // Sizes near the limits come from the high bits; the stream's size stays within what the chunks of a
    // small input can carry, or the decoding refuses it before allocating.
    const std::int64_t buffer_size = std::int64_t(in.next<std::uint32_t>()) - 16;
    const std::int64_t compressed_size = std::int64_t(in.next<std::uint32_t>()) - 16;
    std::vector<stored_chunk_t> chunks;
    while (in.size > 0 && chunks.size() < 300) {
        stored_chunk_t chunk;
        const std::uint8_t kind = in.next<std::uint8_t>();
        chunk.kind = kind % 3 == 0 ? stored_chunk_t::missing : kind % 3 == 1 ? stored_chunk_t::integers : stored_chunk_t::malformed;
        if (chunk.kind == stored_chunk_t::integers) {
            const std::size_t count = in.next<std::uint8_t>();
            for (std::size_t k = 0; k < count && in.size > 0; ++k)
                chunk.elements.push_back(in.next<std::int32_t>());
        }
        chunks.push_back(std::move(chunk));
    }
    const auto decoded = decode_project_data(version, buffer_size, compressed_size, chunks);
    if (decoded && std::int64_t(decoded->size()) != buffer_size)
        __builtin_trap();
    return 0;
}
