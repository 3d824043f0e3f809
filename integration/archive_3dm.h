// The .3dm archive's small encodings, written once for the Rhino plug-in's document data and the .3dm model
// reader: a chunk version byte, a compressed buffer (size, CRC-32, method, deflated data in an anonymous
// chunk) and the CRC-32 they carry. Chunk lengths are 8 bytes in archives of version 50 and later, else 4; a
// compressed buffer's own size is 4 bytes in every version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuorvelIntegration {

// CRC-32 as zlib computes it, continued from `crc`.
std::uint32_t archive_crc32(std::uint32_t crc, const void* bytes, std::size_t size);

// A chunk's CRC covers only its own bytes: the chunks nested in it (headers, bodies and CRCs, short chunks
// too) are left out, each carrying its own. The writer and the reader keep that CRC of what passed through
// them directly.

// Appends to a byte vector.
class archive_writer_t {
public:
    // `crc`: the CRC of what the vector's chunk already holds of its own.
    explicit archive_writer_t(std::vector<unsigned char>& bytes, int archive_version = 50, std::uint32_t crc = 0)
        : bytes_(bytes), archive_version_(archive_version), crc_(crc)
    {
    }
    // The writer's own bytes, counted in its CRC.
    void write(const void* data, std::size_t size);
    void write_size(std::uint64_t size);
    // A nested chunk's bytes, left out of the CRC.
    void write_nested(const void* data, std::size_t size);
    std::uint32_t crc() const { return crc_; }
    int archive_version() const { return archive_version_; }

private:
    std::vector<unsigned char>& bytes_;
    int archive_version_;
    std::uint32_t crc_;
};

// Reads from a span of bytes; a read past the end fails and leaves the position where it was.
class archive_reader_t {
public:
    archive_reader_t(const void* bytes, std::size_t size, int archive_version = 50)
        : bytes_(static_cast<const unsigned char*>(bytes)), size_(size), archive_version_(archive_version)
    {
    }
    // Counted in the reader's CRC.
    bool read(void* data, std::size_t size);
    bool read_size(std::uint64_t& size);
    bool skip(std::size_t size);
    // A nested chunk's bytes, left out of the CRC.
    bool read_nested(void* data, std::size_t size);
    bool read_nested_size(std::uint64_t& size);
    bool skip_nested(std::size_t size);
    std::uint32_t crc() const { return crc_; }
    std::size_t position() const { return position_; }
    void seek(std::size_t position) { position_ = position <= size_ ? position : size_; }
    std::size_t remaining() const { return size_ - position_; }
    const unsigned char* data() const { return bytes_; }
    int archive_version() const { return archive_version_; }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
    int archive_version_;
    std::uint32_t crc_ = 0;
};

// One byte, major in the high nibble and minor in the low one; false for numbers outside 0..15.
bool write_chunk_version(archive_writer_t& archive, int major, int minor);
bool read_chunk_version(archive_reader_t& archive, int& major, int& minor);

// Buffers of 2^31 bytes and more are neither written nor read.
constexpr std::uint64_t compressed_buffer_limit = std::uint64_t(1) << 31;

bool write_compressed_buffer(archive_writer_t& archive, const void* bytes, std::size_t size);
// The size of the buffer that follows, without moving past it.
bool read_compressed_buffer_size(archive_reader_t& archive, std::size_t& size);
// Reads a buffer of exactly `size` bytes into `out`. The data must decode to exactly that many bytes;
// `failed_crc` tells whether a checksum disagreed with what was read.
bool read_compressed_buffer(archive_reader_t& archive, std::size_t size, void* out, bool& failed_crc);

// Chunks: a 32-bit type code, then a length of the archive's size width. A code with the short bit set
// carries a value in place of the length and has no body; a code with the CRC bit set ends its body with the
// CRC-32 of the body's own bytes (nested chunks left out, as above).
constexpr std::uint32_t chunk_short_bit = 0x80000000u;
constexpr std::uint32_t chunk_crc_bit = 0x00008000u;

struct chunk_t {
    std::uint32_t code = 0;
    // The value of a short chunk, the body's length otherwise.
    std::uint64_t value = 0;
    // The body without its CRC; null for a short chunk.
    const unsigned char* body = nullptr;
    std::size_t body_size = 0;
    // The stored CRC, when the code asks for one.
    std::uint32_t crc = 0;
    bool is_short() const { return (code & chunk_short_bit) != 0; }
    bool has_crc() const { return !is_short() && (code & chunk_crc_bit) != 0; }
};

// A short chunk holding `value`. Chunks written into an archive are nested in it: outside its CRC.
void write_short_chunk(archive_writer_t& archive, std::uint32_t code, std::uint64_t value);
// A chunk holding `body`, which holds no chunk, with its CRC appended when the code asks for one.
void write_chunk(archive_writer_t& archive, std::uint32_t code, const std::vector<unsigned char>& body);
// The same for a body written with its own writer, whose CRC (`body_crc`) leaves its nested chunks out.
void write_chunk(archive_writer_t& archive, std::uint32_t code, const std::vector<unsigned char>& body,
                 std::uint32_t body_crc);
// The next chunk, stepped over outside the reader's CRC; false when its header or its body runs past the end
// (the position is then unchanged).
bool read_chunk(archive_reader_t& archive, chunk_t& chunk);

} // namespace QuorvelIntegration
