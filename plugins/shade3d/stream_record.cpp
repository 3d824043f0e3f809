// The document record of the project data.
#include "stream_record.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "integration/link_protocol.h"

namespace QuorvelShade3D {

namespace {

// Deflate packs at most about 1032 bytes into one; a record claiming more is not zlib's.
constexpr std::uint64_t deflate_ratio_limit = 1040;
// 16 MiB, the most by which load_record grows its buffer ahead of the bytes that have arrived. A
// 40 MiB chunk is read in steps of 16, 16 and 8 MiB.
constexpr std::uint64_t read_step = std::uint64_t(1) << 24;

// Shifts give little-endian bytes on any machine: 0x0102 is stored as 02 01 followed by six zeros.
void write_u64(sxsdk::stream_interface& stream, std::uint64_t value)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    stream.write(8, bytes);
}

std::uint64_t read_u64(sxsdk::stream_interface& stream)
{
    unsigned char bytes[8] = {};
    stream.read(8, bytes);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t(bytes[i]) << (8 * i);
    return value;
}

} // namespace

// Version 1 uses the rounded-down quotient, so a remainder joins the last chunk: twice the limit
// plus 5 gives one chunk of the limit and one of the limit plus 5. Other versions add a chunk for
// the remainder, even an empty one. A size of exactly one limit is a single chunk in both, and a
// version 1 size below the limit has its count raised from 0 to 1.
std::vector<std::uint64_t> record_chunk_sizes(int version, std::uint64_t compressed_size)
{
    std::uint64_t count = compressed_size / record_chunk_limit + (version == 1 ? 0 : 1);
    if (count == 0 || compressed_size == record_chunk_limit)
        count = 1;
    std::vector<std::uint64_t> chunks(count, record_chunk_limit);
    chunks.back() = compressed_size - (count - 1) * record_chunk_limit;
    return chunks;
}

bool save_record(sxsdk::stream_interface& stream, const std::vector<unsigned char>& blob)
{
    // Every size of a record stays below 2^31, which zlib's lengths and the stream's chunks carry.
    if (blob.empty() || blob.size() >= QuorvelIntegration::payload_limit)
        return false;
    try {
        uLongf compressed_size = compressBound(uLong(blob.size()));
        std::vector<unsigned char> compressed(compressed_size);
        // On input compressed_size is the buffer's capacity, on return the bytes used. The vector
        // isn't shrunk, so the code below must take its length from compressed_size, not from
        // compressed.size().
        if (compress(compressed.data(), &compressed_size, blob.data(), uLong(blob.size())) != Z_OK)
            return false;
        int version = record_version;
        stream.write_int(version);
        write_u64(stream, blob.size());
        write_u64(stream, compressed_size);
        std::uint64_t at = 0;
        for (std::uint64_t chunk : record_chunk_sizes(record_version, compressed_size)) {
            stream.write(int(chunk), compressed.data() + at);
            at += chunk;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// The version is not checked; it only selects the chunk layout. All work happens in local buffers,
// and a stream or allocation that raises ends in the catch with the blob untouched.
bool load_record(sxsdk::stream_interface& stream, std::vector<unsigned char>& blob)
{
    try {
        int version = 0;
        stream.read_int(version);
        const std::uint64_t uncompressed_size = read_u64(stream);
        const std::uint64_t compressed_size = read_u64(stream);
        // Sizes are checked before anything is allocated: the record comes from a file.
        const std::uint64_t limit = QuorvelIntegration::payload_limit;
        // The range tests come first so that the later ones work on small numbers: the conversion
        // to uLong loses nothing and the product cannot overflow. With 12 compressed bytes, at
        // most 12 * 1040 = 12480 decoded bytes are believed.
        if (uncompressed_size == 0 || uncompressed_size >= limit || compressed_size == 0 || compressed_size >= limit ||
            compressed_size > compressBound(uLong(uncompressed_size)) ||
            uncompressed_size > compressed_size * deflate_ratio_limit)
            return false;
        // The buffer grows with what the stream really holds, so that a size that lies costs no memory.
        std::vector<unsigned char> compressed;
        for (std::uint64_t chunk : record_chunk_sizes(version, compressed_size)) {
            // Reached by a version 1 layout whose last chunk took in the remainder; such a length
            // would not fit the stream's signed 32-bit size.
            if (chunk > record_chunk_limit)
                return false;
            for (std::uint64_t left = chunk; left > 0;) {
                const std::uint64_t step = std::min(left, read_step);
                const std::size_t at = compressed.size();
                compressed.resize(at + step);
                stream.read(int(step), compressed.data() + at);
                left -= step;
            }
        }
        std::vector<unsigned char> decoded(uncompressed_size);
        uLongf decoded_size = uLongf(uncompressed_size);
        // uncompress also succeeds when the data decodes to less than the buffer holds, so the
        // size is compared too: a header claiming 51 bytes for data of 50 is refused here.
        if (uncompress(decoded.data(), &decoded_size, compressed.data(), uLong(compressed_size)) != Z_OK ||
            decoded_size != uncompressed_size)
            return false;
        if (!QuorvelIntegration::data_block_well_formed(decoded.data(), decoded.size()))
            return false;
        // The only write to the caller's blob, made after the last check.
        blob = std::move(decoded);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace QuorvelShade3D
