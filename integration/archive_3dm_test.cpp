// The archive encodings: round trips across the stored and deflated forms and both size widths, and what a
// damaged archive gives.
#include "integration/archive_3dm.h"

#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace QuorvelIntegration {
namespace {

// Compressible data holds each value for seven bytes and cycles through 0 to 4, so it repeats
// every 35 bytes: indexes 0 to 6 give 0, 7 to 13 give 1, and 35 starts again at 0. The other kind
// is seeded with the size, so a failing case gives the same bytes on every run.
std::vector<unsigned char> sample(std::size_t size, bool compressible)
{
    std::vector<unsigned char> bytes(size);
    std::mt19937 random{unsigned(size)};
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = compressible ? static_cast<unsigned char>(i / 7 % 5) : static_cast<unsigned char>(random());
    return bytes;
}

std::vector<unsigned char> written(const std::vector<unsigned char>& data, int archive_version = 50)
{
    std::vector<unsigned char> archive;
    archive_writer_t writer(archive, archive_version);
    EXPECT_TRUE(write_compressed_buffer(writer, data.data(), data.size()));
    return archive;
}

// Reads one buffer the way the plug-in does: size first, then the buffer.
bool read_back(const std::vector<unsigned char>& archive, std::vector<unsigned char>& data, bool& failed_crc,
               int archive_version = 50)
{
    archive_reader_t reader(archive.data(), archive.size(), archive_version);
    std::size_t size = 0;
    if (!read_compressed_buffer_size(reader, size))
        return false;
    // The filler differs from the compressible samples' values, so bytes the reader leaves
    // unwritten show up in the comparison.
    data.assign(size, 0xEE);
    // Demanding that nothing remains catches a reader that decodes the data but stops short of the
    // end, for example before the chunk's CRC.
    return read_compressed_buffer(reader, size, data.data(), failed_crc) && reader.remaining() == 0;
}

TEST(Archive3dm, ChunkVersionIsOneByte)
{
    std::vector<unsigned char> archive;
    archive_writer_t writer(archive);
    EXPECT_TRUE(write_chunk_version(writer, 1, 0));
    EXPECT_TRUE(write_chunk_version(writer, 15, 15));
    EXPECT_FALSE(write_chunk_version(writer, 16, 0));
    EXPECT_FALSE(write_chunk_version(writer, 1, -1));
    // Just two bytes: the refused pairs must not have appended anything.
    EXPECT_EQ((std::vector<unsigned char>{0x10, 0xff}), archive);

    archive_reader_t reader(archive.data(), archive.size());
    int major = -1, minor = -1;
    EXPECT_TRUE(read_chunk_version(reader, major, minor));
    EXPECT_EQ(1, major);
    EXPECT_EQ(0, minor);
    EXPECT_TRUE(read_chunk_version(reader, major, minor));
    // Both bytes are used up, so a third read has to fail.
    EXPECT_FALSE(read_chunk_version(reader, major, minor));
}

TEST(Archive3dm, BuffersRoundTrip)
{
    // The sizes 128 and 129 sit on either side of the stored limit, 0 has neither CRC nor method,
    // random data covers input that deflate cannot shrink, and version 40 covers the 4-byte chunk
    // length.
    struct round_trip_case {
        std::size_t size;
        bool compressible;
        int archive_version;
    } cases[] = {{0, true, 50},   {1, true, 50},      {16, false, 50},    {128, false, 50},
                 {129, true, 50}, {100000, true, 50}, {100000, false, 50}, {5000, true, 40}};
    for (const auto& c : cases) {
        auto data = sample(c.size, c.compressible);
        auto archive = written(data, c.archive_version);
        std::vector<unsigned char> back;
        // Starts out true so that the test also proves the reader clears it, even on the early
        // return for an empty buffer.
        bool failed_crc = true;
        EXPECT_TRUE(read_back(archive, back, failed_crc, c.archive_version)) << c.size;
        EXPECT_FALSE(failed_crc) << c.size;
        EXPECT_EQ(data, back) << c.size;
        // Small buffers are left out because their headers outweigh the saving. The 100000-byte
        // sample has to fit in fewer than 25000 bytes.
        if (c.compressible && c.size > 1000) {
            EXPECT_LT(archive.size(), c.size / 4);
        }
    }
}

// The buffer's size is 4 bytes in every version; only the anonymous chunk around deflated data takes the
// archive's length width.
TEST(Archive3dm, BufferSizeIsFourBytesAndTheDeflatedChunkFollowsTheVersion)
{
    const auto small = sample(3, true);
    // Size, CRC, method and three data bytes: 12 in both versions, since a stored buffer has no
    // nested chunk whose length could vary.
    EXPECT_EQ(4u + 4 + 1 + 3, written(small, 50).size());
    EXPECT_EQ(4u + 4 + 1 + 3, written(small, 40).size());
    EXPECT_EQ(4u, written({}, 50).size());
    const auto large = sample(4000, true);
    const auto v50 = written(large, 50), v40 = written(large, 40);
    // The deflated bytes are the same, so only the chunk's length differs, 8 bytes against 4.
    EXPECT_EQ(v50.size(), v40.size() + 4);
    std::uint32_t size = 0;
    std::memcpy(&size, v50.data(), 4);
    EXPECT_EQ(4000u, size);
}

TEST(Archive3dm, DamagedArchives)
{
    const auto data = sample(4000, true);
    const auto good = written(data);
    std::vector<unsigned char> back;
    bool failed_crc = false;

    // Cut anywhere: never read as whole.
    for (std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(12), std::size_t(20), good.size() - 5,
                            good.size() - 1}) {
        // Each cut stops in a different field: 7 inside the data's CRC, 12 one byte short of the
        // whole chunk code, 20 one byte short of its length. The last two leave the header whole
        // but announce more bytes than remain.
        std::vector<unsigned char> archive(good.begin(), good.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(read_back(archive, back, failed_crc)) << cut;
    }

    // The data's checksum: read, but reported.
    auto archive = good;
    // Byte 4 is the first of the data's CRC, right after the size. The data itself is intact and
    // still decodes, so the read succeeds with the flag set.
    archive[4] ^= 1;
    EXPECT_TRUE(read_back(archive, back, failed_crc));
    EXPECT_TRUE(failed_crc);

    // A deflated byte changed: the chunk's checksum says so and the data must still decode to the size.
    archive = good;
    // The last four bytes are the chunk's CRC and the four before them zlib's own checksum, so
    // this one lies in the compressed data.
    archive[archive.size() - 10] ^= 0x55;
    bool read = read_back(archive, back, failed_crc);
    // Either outcome is right: inflating may fail on the changed byte, or it may succeed and leave
    // the mismatch to the flag.
    EXPECT_TRUE(!read || failed_crc);

    // A stored size other than the one asked for, or one that cannot be real.
    archive_reader_t reader(good.data(), good.size());
    std::vector<unsigned char> out(data.size() + 1);
    // The archive says 4000 and the caller asks for 4001, so the read is refused before the buffer
    // is filled.
    EXPECT_FALSE(read_compressed_buffer(reader, data.size() + 1, out.data(), failed_crc));
    struct size_case {
        std::uint32_t size;
    } sizes[] = {{std::uint32_t(1) << 31}, {~std::uint32_t(0)}, {1u << 30}};
    for (const auto& c : sizes) {
        archive = good;
        std::memcpy(archive.data(), &c.size, 4);
        std::size_t size = 0;
        archive_reader_t peek(archive.data(), archive.size());
        // The first two sizes reach the 2^31 limit. 2^30 is below it, but would need more than a
        // million archive bytes at deflate's best ratio, far more than this archive has.
        EXPECT_FALSE(read_compressed_buffer_size(peek, size)) << c.size;
    }

    // An unknown method.
    archive = good;
    // The method byte follows the 4-byte size and the 4-byte CRC; 7 is neither stored nor
    // deflated.
    archive[8] = 7;
    EXPECT_FALSE(read_back(archive, back, failed_crc));
}

TEST(Archive3dm, SizeIsReadWithoutMovingOn)
{
    const auto archive = written(sample(300, false));
    archive_reader_t reader(archive.data(), archive.size());
    std::size_t size = 0;
    ASSERT_TRUE(read_compressed_buffer_size(reader, size));
    EXPECT_EQ(300u, size);
    // The position must be back at the size field, because `read_compressed_buffer` reads that
    // field again.
    EXPECT_EQ(0u, reader.position());
}

TEST(Archive3dm, ChunksRoundTripInBothSizeWidths)
{
    for (const int version : {5, 50}) {
        SCOPED_TRACE(version);
        std::vector<unsigned char> archive;
        archive_writer_t writer(archive, version);
        write_short_chunk(writer, 0x10, 0x1234);
        write_chunk(writer, 0x20 | chunk_crc_bit, {1, 2, 3});
        write_chunk(writer, 0x30, {});
        const std::size_t width = version >= 50 ? 8 : 4;
        // Three headers of code and length, three body bytes and one CRC: 3 * 12 + 7 = 43 bytes at
        // version 50 and 3 * 8 + 7 = 31 at version 5.
        ASSERT_EQ(3 * (4 + width) + 3 + 4, archive.size());

        archive_reader_t reader(archive.data(), archive.size(), version);
        chunk_t chunk;
        ASSERT_TRUE(read_chunk(reader, chunk));
        EXPECT_TRUE(chunk.is_short());
        // The code was passed without the short bit, and comes back with the bit the writer added.
        EXPECT_EQ(0x10 | chunk_short_bit, chunk.code);
        EXPECT_EQ(0x1234u, chunk.value);
        ASSERT_TRUE(read_chunk(reader, chunk));
        EXPECT_FALSE(chunk.is_short());
        EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), std::vector<unsigned char>(chunk.body, chunk.body + chunk.body_size));
        // `read_chunk` returns the stored CRC without checking it, so the comparison is made here.
        EXPECT_EQ(archive_crc32(0, chunk.body, chunk.body_size), chunk.crc);
        ASSERT_TRUE(read_chunk(reader, chunk));
        EXPECT_EQ(0u, chunk.body_size);
        // At the end of the data the read fails instead of giving an empty chunk, which lets a
        // caller loop until false.
        EXPECT_FALSE(read_chunk(reader, chunk));
    }
}

TEST(Archive3dm, DamagedChunks)
{
    std::vector<unsigned char> archive;
    archive_writer_t writer(archive, 50);
    write_chunk(writer, 0x20 | chunk_crc_bit, {9, 8, 7, 6});

    auto flipped = archive;
    // The code takes 4 bytes and the length 8, so the body starts at offset 12 and this is its
    // second byte.
    flipped[13] ^= 0x40; // a body byte
    archive_reader_t reader(flipped.data(), flipped.size());
    chunk_t chunk;
    ASSERT_TRUE(read_chunk(reader, chunk));
    EXPECT_NE(archive_crc32(0, chunk.body, chunk.body_size), chunk.crc);

    // The whole chunk is 4 + 8 + 4 + 4 = 20 bytes, so this tries each shorter length from 0 to 19,
    // and a failed read must put the position back even when the header was complete.
    for (std::size_t cut = 0; cut < archive.size(); ++cut) {
        archive_reader_t truncated(archive.data(), cut);
        EXPECT_FALSE(read_chunk(truncated, chunk)) << cut;
        EXPECT_EQ(0u, truncated.position());
    }

    // A CRC chunk too short to hold its CRC, and a length beyond the bytes there are.
    for (const std::uint64_t length : {std::uint64_t(3), std::uint64_t(1) << 62}) {
        std::vector<unsigned char> bad;
        archive_writer_t bad_writer(bad, 50);
        const std::uint32_t code = 0x20 | chunk_crc_bit;
        // The header is written by hand because `write_chunk` derives the length from the body and
        // would not produce these.
        bad_writer.write(&code, 4);
        bad_writer.write_size(length);
        // With 8 bytes following, a length of 3 is within bounds and is refused only for being
        // less than a CRC, while 2^62 is refused for running past the end.
        bad.resize(bad.size() + 8, 0);
        archive_reader_t bad_reader(bad.data(), bad.size());
        EXPECT_FALSE(read_chunk(bad_reader, chunk)) << length;
    }
}

} // namespace
} // namespace QuorvelIntegration
