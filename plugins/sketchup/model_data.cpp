// The chunked zlib layout of the project data kept in a SketchUp model.
#include "model_data.h"

#include <zlib.h>

#include <algorithm>

namespace QuorvelSketchUp {

// Turns project data into a zlib stream cut into chunks of integers, and back. Writing compresses
// first, then asks for the chunk count and fills each chunk by index; reading checks the stored
// sizes, joins the chunks into one stream and inflates it. Both directions must agree on the chunk
// count and on three stream bytes per integer. Failures come back as an empty optional.
std::optional<std::vector<unsigned char>> compress_project_data(const std::vector<unsigned char>& data)
{
    if (data.size() >= std::size_t(stored_size_limit))
        return std::nullopt;
    // compressBound gives the worst case, so the buffer cannot be too short; compress then
    // replaces length with the size really used.
    uLongf length = compressBound(uLong(data.size()));
    std::vector<unsigned char> stream(length);
    if (compress(stream.data(), &length, data.data(), uLong(data.size())) != Z_OK)
        return std::nullopt;
    stream.resize(length);
    return stream;
}

std::size_t chunk_count_for_writing(std::size_t compressed_size)
{
    // Only a stream of exactly one chunk avoids the extra chunk: twice data_chunk_bytes gives 3
    // chunks, the last carrying 0 bytes. Readers count the same way, so the rule cannot change on
    // one side alone.
    if (compressed_size == data_chunk_bytes)
        return 1;
    return compressed_size / data_chunk_bytes + 1;
}

void chunk_elements(const std::vector<unsigned char>& stream, std::size_t index, std::vector<std::uint32_t>& out)
{
    const std::size_t count = chunk_count_for_writing(stream.size());
    const std::size_t start = index * data_chunk_bytes;
    const std::size_t bytes = index + 1 < count ? data_chunk_bytes : stream.size() - std::min(start, stream.size());
    // One element for the byte count, then bytes / 3 + 1 triples: 7 bytes take 4 elements, the
    // last triple holding a single byte of the chunk.
    out.resize(bytes / 3 + 2);
    out[0] = std::uint32_t(bytes);
    // Triples may reach past the chunk: they then repeat the next chunk's first bytes, or hold
    // zeros after the stream's end.
    const auto byte_at = [&](std::size_t at) { return at < stream.size() ? std::uint32_t(stream[at]) : 0u; };
    for (std::size_t k = 0; k + 1 < out.size(); ++k) {
        const std::size_t at = start + 3 * k;
        // The lowest byte comes first, so bytes 1, 2, 3 become 197121; values stay below 2^24 and
        // never touch the sign bit of a 32-bit integer.
        out[k + 1] = byte_at(at) | byte_at(at + 1) << 8 | byte_at(at + 2) << 16;
    }
}

std::size_t chunk_count_for_reading(std::int64_t version, std::int64_t compressed_size)
{
    if (compressed_size <= 0)
        return 0;
    if (compressed_size == std::int64_t(data_chunk_bytes))
        return 1;
    // Version 1 counts no chunk for the remainder: at two and a half chunks' worth it reads 2, and
    // the last one has to carry the rest.
    const std::size_t count = std::size_t(compressed_size) / data_chunk_bytes + (version != 1 ? 1 : 0);
    return std::max<std::size_t>(count, 1);
}

namespace {

// Inflates exactly `size` bytes; bytes after the end of the zlib stream are ignored.
std::optional<std::vector<unsigned char>> inflate_exactly(const std::vector<unsigned char>& stream, std::size_t size)
{
    std::vector<unsigned char> out(size);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = const_cast<unsigned char*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    // Both tests are needed: a stream that ends early still reports Z_STREAM_END, while one with
    // more than `size` bytes never reaches it.
    const bool whole = result == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    if (!whole)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::vector<unsigned char>> assemble_stream(std::int64_t version, std::int64_t compressed_size,
                                                          const std::vector<stored_chunk_t>& chunks)
{
    if (compressed_size <= 0 || compressed_size >= stored_size_limit)
        return std::nullopt;
    const std::size_t count = chunk_count_for_reading(version, compressed_size);
    // The size decides the allocation, so it is held against what the chunks carry.
    std::uint64_t carried = 0;
    for (std::size_t i = 0; i < count && i < chunks.size(); ++i) {
        if (chunks[i].kind == stored_chunk_t::malformed)
            return std::nullopt;
        // The first element is the byte count, so only the others carry 3 bytes each; 10
        // compressed bytes need at least 4 of them.
        if (chunks[i].kind == stored_chunk_t::integers && !chunks[i].elements.empty())
            carried += 3 * std::uint64_t(chunks[i].elements.size() - 1);
    }
    if (std::uint64_t(compressed_size) > carried)
        return std::nullopt;

    const std::size_t c = std::size_t(compressed_size);
    // The last triple written can end up to 3 bytes past the compressed size; the spare zero bytes
    // take that padding.
    std::vector<unsigned char> stream(c + 4, 0);
    std::size_t p = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= chunks.size() || chunks[i].kind == stored_chunk_t::missing)
            continue;
        const auto& elements = chunks[i].elements;
        for (std::size_t k = 1; k < elements.size() && p + 3 * (k - 1) < stream.size(); ++k) {
            // Only the low 24 bits count, so a negative element is harmless to the shifts: -1
            // yields three bytes of 255.
            const std::uint64_t value = std::uint64_t(elements[k]);
            for (std::size_t b = 0; b < 3; ++b) {
                const std::size_t at = p + 3 * (k - 1) + b;
                if (at < stream.size())
                    stream[at] = static_cast<unsigned char>(value >> (8 * b));
            }
        }
        // The step is the chunk size, not the number of elements, so bytes repeated at a chunk's
        // end are overwritten by the next chunk.
        p += i + 1 < count ? data_chunk_bytes : c - std::min(p, c);
    }
    return stream;
}

// Sizes are checked before anything is allocated from them: 10 compressed bytes allow at most
// 10384 bytes of data.
std::optional<std::vector<unsigned char>> decode_project_data(std::int64_t version, std::int64_t buffer_size,
                                                             std::int64_t compressed_size,
                                                             const std::vector<stored_chunk_t>& chunks)
{
    // zlib cannot inflate by more than 1032 to 1: a larger size is no stream's.
    if (buffer_size <= 0 || buffer_size >= stored_size_limit || compressed_size <= 0 ||
        std::uint64_t(buffer_size) > 1032 * std::uint64_t(compressed_size) + 64)
        return std::nullopt;
    const auto stream = assemble_stream(version, compressed_size, chunks);
    if (!stream)
        return std::nullopt;
    return inflate_exactly(*stream, std::size_t(buffer_size));
}

} // namespace QuorvelSketchUp
