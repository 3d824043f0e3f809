/*
 * Turns version bytes, compressed buffers and length-prefixed chunks into bytes appended to a
 * vector, and parses them back from a bounded span. Every byte takes one of two routes: `write`,
 * `read` and `skip` also extend the running CRC, while the `_nested` calls move the same data
 * without touching it. Chunk headers, bodies and checksums take the nested route, so an enclosing
 * chunk's CRC never includes them. Parsing checks lengths against the remaining bytes before using
 * them. Numbers are copied in the machine's own byte order.
 */
#include "integration/archive_3dm.h"

#include <cstring>
#include <limits>

#include <zlib.h>

namespace QuorvelIntegration {

namespace {

// The anonymous chunk that holds deflated data: its type code, then its length, its bytes and their CRC.
constexpr std::uint32_t anonymous_chunk_code = 0x40008000;
// Deflate turns no more than about 1032 bytes into one.
constexpr std::uint64_t deflate_best_ratio = 1032;
// Buffers this small are stored as they are.
constexpr std::size_t stored_limit = 128;

// These values are stored in the archive as the method byte, so changing one makes existing
// buffers unreadable.
enum compression_method_t : unsigned char { method_stored = 0, method_deflate = 1 };

bool deflate_bytes(const void* bytes, std::size_t size, std::vector<unsigned char>& out)
{
    // `compressBound` gives the worst case, which for data that does not shrink is more than
    // `size`, so `compress2` cannot run out of room. The caller has already refused sizes of 2^31
    // and more, so the casts to `uLong` lose nothing even where that type has 32 bits.
    uLongf bound = compressBound(uLong(size));
    out.resize(bound);
    if (compress2(out.data(), &bound, static_cast<const Bytef*>(bytes), uLong(size), Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    // `compress2` has replaced the bound with the length it really produced; without this trim the
    // unused tail would be stored too.
    out.resize(bound);
    return true;
}

// Inflates exactly `size` bytes from a complete zlib stream that holds nothing more.
bool inflate_exactly(const unsigned char* in, std::size_t in_size, void* out, std::size_t size)
{
    // Zeroing leaves the allocator hooks null, which makes zlib use its own, and gives
    // `inflateInit` an empty input to start from.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.next_out = static_cast<Bytef*>(out);
    bool ok = true;
    std::size_t in_left = in_size, out_left = size;
    int status = Z_OK;
    // zlib counts in 32 bits: feed it in pieces.
    while (ok && status != Z_STREAM_END) {
        const uInt in_piece = uInt(std::min<std::size_t>(in_left, std::numeric_limits<uInt>::max()));
        const uInt out_piece = uInt(std::min<std::size_t>(out_left, std::numeric_limits<uInt>::max()));
        // Only the counts are renewed each round: `inflate` advances `next_in` and `next_out`
        // itself.
        stream.avail_in = in_piece;
        stream.avail_out = out_piece;
        status = inflate(&stream, Z_NO_FLUSH);
        // `avail_in` now holds what was not consumed, so the difference is this round's progress.
        // A round without progress on either side ends the loop as a failure, so truncated data
        // cannot make it spin.
        in_left -= in_piece - stream.avail_in;
        out_left -= out_piece - stream.avail_out;
        if (status == Z_STREAM_END)
            break;
        // Out of input or of room before the stream ends: the data does not decode to `size` bytes.
        if (status != Z_OK || (in_piece == stream.avail_in && out_piece == stream.avail_out))
            ok = false;
    }
    // The loop never returns from inside, so zlib's state is released on success and failure
    // alike.
    inflateEnd(&stream);
    // Reaching the stream's end is not enough. A stream of 3999 bytes read for a `size` of 4000
    // leaves `out_left` at 1, and bytes trailing the stream leave `in_left` above 0; both fail.
    return ok && status == Z_STREAM_END && out_left == 0 && in_left == 0;
}

} // namespace

// Start from 0 and pass each result into the next call: the CRC of A continued over B equals that
// of A and B joined. An empty range returns `crc` unchanged without calling zlib, whose `crc32`
// would answer a null pointer with 0 and lose the running value.
std::uint32_t archive_crc32(std::uint32_t crc, const void* bytes, std::size_t size)
{
    auto p = static_cast<const Bytef*>(bytes);
    while (size > 0) {
        const uInt piece = uInt(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
        crc = std::uint32_t(crc32(crc, p, piece));
        p += piece;
        size -= piece;
    }
    return crc;
}

void archive_writer_t::write(const void* data, std::size_t size)
{
    write_nested(data, size);
    crc_ = archive_crc32(crc_, data, size);
}

void archive_writer_t::write_nested(const void* data, std::size_t size)
{
    auto p = static_cast<const unsigned char*>(data);
    // `data` must not point into the target vector, since the insertion may move its storage.
    bytes_.insert(bytes_.end(), p, p + size);
}

void archive_writer_t::write_size(std::uint64_t size)
{
    if (archive_version_ >= 50) {
        write(&size, 8);
    } else {
        // Older archives keep only the low 32 bits, so the value has to fit them.
        const std::uint32_t small = std::uint32_t(size);
        write(&small, 4);
    }
}

namespace {

// Same width rule as `write_size`, but outside the CRC, because a length here belongs to a nested
// chunk's header.
void write_nested_size(archive_writer_t& archive, std::uint64_t size)
{
    if (archive.archive_version() >= 50) {
        archive.write_nested(&size, 8);
    } else {
        const std::uint32_t small = std::uint32_t(size);
        archive.write_nested(&small, 4);
    }
}

} // namespace

bool archive_reader_t::read_nested(void* data, std::size_t size)
{
    // `position_` never exceeds `size_`, so this subtraction cannot wrap, whereas adding a huge
    // `size` to the position could.
    if (size > size_ - position_)
        return false;
    // `memcpy` may not be given a null pointer even for zero bytes, and an empty vector can supply
    // one.
    if (size > 0)
        std::memcpy(data, bytes_ + position_, size);
    position_ += size;
    return true;
}

bool archive_reader_t::skip_nested(std::size_t size)
{
    if (size > size_ - position_)
        return false;
    position_ += size;
    return true;
}

bool archive_reader_t::read(void* data, std::size_t size)
{
    if (!read_nested(data, size))
        return false;
    // Extended only after a successful read, so a failed one leaves both the CRC and the position
    // as they were.
    crc_ = archive_crc32(crc_, data, size);
    return true;
}

bool archive_reader_t::skip(std::size_t size)
{
    // Taken before the move, because the CRC needs the bytes that are being stepped over.
    const unsigned char* skipped = bytes_ + position_;
    if (!skip_nested(size))
        return false;
    crc_ = archive_crc32(crc_, skipped, size);
    return true;
}

bool archive_reader_t::read_nested_size(std::uint64_t& size)
{
    if (archive_version_ >= 50)
        return read_nested(&size, 8);
    std::uint32_t small = 0;
    if (!read_nested(&small, 4))
        return false;
    size = small;
    return true;
}

bool archive_reader_t::read_size(std::uint64_t& size)
{
    const std::size_t start = position_;
    if (!read_nested_size(size))
        return false;
    // Hashes the raw bytes between the two positions, 4 or 8 of them, rather than the widened
    // value, so the result matches what `write_size` counted.
    crc_ = archive_crc32(crc_, bytes_ + start, position_ - start);
    return true;
}

bool write_chunk_version(archive_writer_t& archive, int major, int minor)
{
    if (major < 0 || major > 15 || minor < 0 || minor > 15)
        return false;
    // Major 2 and minor 5 give 32 | 5, which is 0x25. The range check above keeps either number
    // from spilling into the other's nibble.
    const unsigned char packed = static_cast<unsigned char>(major << 4 | minor);
    archive.write(&packed, 1);
    return true;
}

bool read_chunk_version(archive_reader_t& archive, int& major, int& minor)
{
    unsigned char packed = 0;
    if (!archive.read(&packed, 1))
        return false;
    major = packed >> 4;
    minor = packed & 0x0f;
    return true;
}

bool write_compressed_buffer(archive_writer_t& archive, const void* bytes, std::size_t size)
{
    if (size >= compressed_buffer_limit)
        return false;
    const std::uint32_t stored_size = std::uint32_t(size);
    archive.write(&stored_size, 4);
    // An empty buffer is just its four zero size bytes, with no CRC or method; the reader stops at
    // the same point.
    if (size == 0)
        return true;
    const std::uint32_t crc = archive_crc32(0, bytes, size);
    archive.write(&crc, 4);
    // A buffer of 128 bytes takes this path and fills 4 + 4 + 1 + 128 = 137 bytes, all counted in
    // the writer's CRC.
    if (size <= stored_limit) {
        const unsigned char method = method_stored;
        archive.write(&method, 1);
        archive.write(bytes, size);
        return true;
    }
    std::vector<unsigned char> deflated;
    if (!deflate_bytes(bytes, size, deflated))
        return false;
    const unsigned char method = method_deflate;
    archive.write(&method, 1);
    archive.write_nested(&anonymous_chunk_code, 4);
    // The length includes the chunk's trailing CRC: 1000 deflated bytes are announced as 1004.
    write_nested_size(archive, deflated.size() + 4);
    archive.write_nested(deflated.data(), deflated.size());
    const std::uint32_t chunk_crc = archive_crc32(0, deflated.data(), deflated.size());
    archive.write_nested(&chunk_crc, 4);
    return true;
}

bool read_compressed_buffer_size(archive_reader_t& archive, std::size_t& size)
{
    // The size is read outside the CRC and the position put back, because `seek` does not rewind
    // the CRC and the real read will count these bytes.
    const std::size_t start = archive.position();
    std::uint32_t stored = 0;
    const bool ok = archive.read_nested(&stored, 4);
    archive.seek(start);
    if (!ok || stored >= compressed_buffer_limit)
        return false;
    // No buffer decodes from fewer bytes than deflate's best ratio allows: refuse such a size before anyone
    // sets memory aside for it.
    if (stored > std::uint64_t(archive.remaining()) * deflate_best_ratio + 256)
        return false;
    size = std::size_t(stored);
    return true;
}

bool read_compressed_buffer(archive_reader_t& archive, std::size_t size, void* out, bool& failed_crc)
{
    failed_crc = false;
    std::uint32_t stored = 0;
    // `out` has room for `size` bytes only, so a differing stored size is refused before anything
    // is decoded.
    if (!archive.read(&stored, 4) || stored != size || stored >= compressed_buffer_limit)
        return false;
    if (size == 0)
        return true;
    std::uint32_t crc = 0;
    unsigned char method = 0;
    if (!archive.read(&crc, 4) || !archive.read(&method, 1))
        return false;
    if (method == method_stored) {
        if (!archive.read(out, size))
            return false;
    } else if (method == method_deflate) {
        std::uint32_t code = 0;
        std::uint64_t length = 0;
        // The length covers the 4-byte CRC, so a smaller one would make the subtraction below
        // wrap. Being within the remaining bytes also means it fits `size_t`.
        if (!archive.read_nested(&code, 4) || code != anonymous_chunk_code || !archive.read_nested_size(length) ||
            length < 4 || length > archive.remaining())
            return false;
        const unsigned char* deflated = archive.data() + archive.position();
        const std::size_t deflated_size = std::size_t(length - 4);
        std::uint32_t chunk_crc = 0;
        if (!archive.skip_nested(deflated_size) || !archive.read_nested(&chunk_crc, 4))
            return false;
        // A mismatch is only noted and decoding goes on, so the caller can still get the data and
        // decide what to do with it.
        if (chunk_crc != archive_crc32(0, deflated, deflated_size))
            failed_crc = true;
        if (!inflate_exactly(deflated, deflated_size, out, size))
            return false;
    } else {
        return false;
    }
    // Checks the final bytes against the CRC of the original data, for stored and deflated buffers
    // alike.
    if (crc != archive_crc32(0, out, size))
        failed_crc = true;
    return true;
}

void write_short_chunk(archive_writer_t& archive, std::uint32_t code, std::uint64_t value)
{
    // Code 0x10 is written as 0x80000010; the bit tells the reader that the next number is a value
    // and no body follows.
    code |= chunk_short_bit;
    archive.write_nested(&code, 4);
    write_nested_size(archive, value);
}

void write_chunk(archive_writer_t& archive, std::uint32_t code, const std::vector<unsigned char>& body)
{
    write_chunk(archive, code, body, archive_crc32(0, body.data(), body.size()));
}

void write_chunk(archive_writer_t& archive, std::uint32_t code, const std::vector<unsigned char>& body,
                 std::uint32_t body_crc)
{
    // With the short bit left in, the reader would take the length for a value and the body for
    // the next chunk.
    code &= ~chunk_short_bit;
    const bool crc = (code & chunk_crc_bit) != 0;
    archive.write_nested(&code, 4);
    // Three body bytes with a CRC are announced as 7, without one as 3.
    write_nested_size(archive, body.size() + (crc ? 4 : 0));
    archive.write_nested(body.data(), body.size());
    if (crc)
        archive.write_nested(&body_crc, 4);
}

bool read_chunk(archive_reader_t& archive, chunk_t& chunk)
{
    const std::size_t start = archive.position();
    // Clears what an earlier chunk left, so a short chunk does not keep the previous body pointer.
    chunk = chunk_t{};
    if (!archive.read_nested(&chunk.code, 4) || !archive.read_nested_size(chunk.value)) {
        archive.seek(start);
        return false;
    }
    if (chunk.is_short())
        return true;
    const bool crc = chunk.has_crc();
    // A short chunk has returned by now, since its value is no length. These bounds guarantee that
    // the skip and the CRC read below succeed, which is why their results are not tested.
    if (chunk.value > archive.remaining() || (crc && chunk.value < 4)) {
        archive.seek(start);
        return false;
    }
    chunk.body_size = std::size_t(chunk.value) - (crc ? 4 : 0);
    // Points into the archive's own bytes without copying, so it is valid only as long as they
    // are. The stored CRC is handed over unchecked; comparing it is up to the caller.
    chunk.body = archive.data() + archive.position();
    archive.skip_nested(chunk.body_size);
    if (crc)
        archive.read_nested(&chunk.crc, 4);
    return true;
}

} // namespace QuorvelIntegration
