// The document record: what a save writes, what a load accepts, and every damaged or hostile record refused
// with the blob left as it was.
#include "stream_record.h"

#include <cstring>

#include <gtest/gtest.h>

#include "shade_scene.h"

namespace QuorvelShade3D {
namespace {

using bytes_t = std::vector<unsigned char>;
// The blob's content before each load. It is not empty, so a refused load that cleared the blob
// would be noticed as well as one that filled it.
const bytes_t empty_header(16, 0);

// A data block: the 16-byte header whose length counts the payload after it.
bytes_t data_block(const std::string& payload)
{
    // The length sits at offset 8 and the first eight bytes stay zero. The payload "x" gives 17
    // bytes with a length of 1.
    bytes_t block(16 + payload.size(), 0);
    const std::uint64_t length = payload.size();
    std::memcpy(block.data() + 8, &length, 8);
    std::copy(payload.begin(), payload.end(), block.begin() + 16);
    return block;
}

std::uint64_t u64_at(const bytes_t& bytes, std::size_t at)
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, 8);
    return value;
}

// Uses EXPECT because ASSERT returns without a value and so can't stand in a function that returns
// one; a failed save still hands back whatever was written.
bytes_t saved(const bytes_t& blob)
{
    bytes_t record;
    shade_sim::memory_stream_t stream(&record);
    EXPECT_TRUE(save_record(stream, blob));
    return record;
}

// Takes the record by value: the stream needs a pointer to mutable bytes, and the caller's record
// stays reusable.
bool loaded(bytes_t record, bytes_t& blob)
{
    shade_sim::memory_stream_t stream(&record);
    return load_record(stream, blob);
}

TEST(StreamRecord, SeventeenBytesRoundTrip)
{
    const bytes_t blob = data_block("x");
    ASSERT_EQ(17u, blob.size());
    const bytes_t record = saved(blob);
    // The header is 4 bytes of version, 8 of decoded size and 8 of compressed size, so the zlib
    // data starts at byte 20. The assertion stops the test before the offsets below could run past
    // the end.
    ASSERT_GE(record.size(), 20u);
    EXPECT_EQ((bytes_t{2, 0, 0, 0}), bytes_t(record.begin(), record.begin() + 4));
    EXPECT_EQ(17u, u64_at(record, 4));
    EXPECT_EQ(record.size() - 20, u64_at(record, 12));

    bytes_t back = empty_header;
    EXPECT_TRUE(loaded(record, back));
    EXPECT_EQ(blob, back);
}

// The version only changes how chunks are split, and a record this short is one chunk under either
// rule, so the number makes no difference.
TEST(StreamRecord, AnyVersionReadsAsTheSecond)
{
    const bytes_t blob = data_block("project data of some length");
    for (int version : {1, 2, 7, -3}) {
        bytes_t record = saved(blob);
        // Made unsigned so that the shifts give the two's complement bytes: -3 becomes FD FF FF
        // FF.
        const auto v = std::uint32_t(version);
        for (int i = 0; i < 4; ++i)
            record[std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
        bytes_t back = empty_header;
        EXPECT_TRUE(loaded(record, back)) << version;
        EXPECT_EQ(blob, back) << version;
    }
}

TEST(StreamRecord, EmptyBlobWritesNothing)
{
    bytes_t record;
    shade_sim::memory_stream_t stream(&record);
    EXPECT_FALSE(save_record(stream, {}));
    EXPECT_TRUE(record.empty());
}

TEST(StreamRecord, ChunkSizes)
{
    constexpr std::uint64_t limit = record_chunk_limit;
    struct case_t {
        int version;
        std::uint64_t size;
        std::vector<std::uint64_t> chunks;
    };
    // The edges of both layouts: version 2 at exactly one limit has no empty tail while at two
    // limits it has one, and version 1 at 17 bytes is raised from zero chunks to one.
    const case_t cases[] = {
        {2, 0, {0}},
        {2, 17, {17}},
        {2, limit - 1, {limit - 1}},
        {2, limit, {limit}},
        {2, limit + 1, {limit, 1}},
        {2, 2 * limit, {limit, limit, 0}},
        {2, 2 * limit + 5, {limit, limit, 5}},
        {1, 17, {17}},
        {1, limit, {limit}},
        {1, 2 * limit, {limit, limit}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.chunks, record_chunk_sizes(c.version, c.size)) << c.version << " " << c.size;
}

// Writes a record header with the given fields and payload bytes after it.
bytes_t record_of(int version, std::uint64_t uncompressed, std::uint64_t compressed, const bytes_t& payload)
{
    bytes_t record;
    shade_sim::memory_stream_t stream(&record);
    stream.write_int(version);
    // The fields are written as given, so a case can state sizes that disagree with the payload.
    stream.write(8, &uncompressed);
    stream.write(8, &compressed);
    stream.write(int(payload.size()), payload.data());
    return record;
}

TEST(StreamRecord, BadRecordsLeaveTheBlob)
{
    const bytes_t good = saved(data_block("a block that the application gave"));
    const bytes_t compressed(good.begin() + 20, good.end());
    bytes_t damaged = good;
    // Lands in the middle of the compressed part, past the 20-byte header: with 40 compressed
    // bytes the record has 60, and 60 / 2 + 10 = 40, which is 20 + 20.
    damaged[damaged.size() / 2 + 10] ^= 0x5a;
    bytes_t wrong_adler = good;
    // zlib data ends with its Adler-32 checksum, so the deflate data stays intact and only the
    // checksum disagrees.
    wrong_adler.back() ^= 1;
    // save_record doesn't look at the blob's structure, so this is a sound record of five bytes
    // that only the data block check at the end of a load turns down.
    const bytes_t not_a_block = saved(bytes_t{1, 2, 3, 4, 5});

    struct case_t {
        const char* what;
        bytes_t record;
    };
    // The cases stop at different checks. The sizes of 2^31, 2^40 and 2^64 - 1 fail the range
    // test; 2^20 compressed bytes for 100 decoded exceed compressBound; 2^30 decoded from 12
    // exceeds 12 * 1040. The size that is one too large passes all of these and fails only after
    // decoding.
    const case_t cases[] = {
        {"an empty stream", {}},
        {"damaged deflate data", damaged},
        {"a wrong checksum", wrong_adler},
        {"no data block inside", not_a_block},
        {"an empty record", record_of(2, 0, 0, {})},
        {"a stored size that is not the decoded one", record_of(2, u64_at(good, 4) + 1, compressed.size(), compressed)},
        {"a size beyond the link", record_of(2, std::uint64_t(1) << 40, compressed.size(), compressed)},
        {"a size of 2^31", record_of(2, std::uint64_t(1) << 31, compressed.size(), compressed)},
        {"a compressed size of 2^64 - 1", record_of(2, 100, ~std::uint64_t(0), compressed)},
        {"a compressed size beyond the stream", record_of(2, 100, 1u << 20, compressed)},
        {"an expansion no deflate reaches", record_of(2, std::uint64_t(1) << 30, 12, compressed)},
    };
    for (const auto& c : cases) {
        bytes_t blob = empty_header;
        EXPECT_FALSE(loaded(c.record, blob)) << c.what;
        EXPECT_EQ(empty_header, blob) << c.what;
    }
}

TEST(StreamRecord, EveryTruncationIsRefused)
{
    const bytes_t good = saved(data_block("truncated anywhere, the record must not be taken"));
    // Stops one short of the full length, which would load. Below 20 bytes a header read runs past
    // the end; from 20 on, the read of the compressed data does.
    for (std::size_t length = 0; length < good.size(); ++length) {
        bytes_t blob = empty_header;
        EXPECT_FALSE(loaded(bytes_t(good.begin(), good.begin() + std::ptrdiff_t(length)), blob)) << length;
        EXPECT_EQ(empty_header, blob) << length;
    }
}

} // namespace
} // namespace QuorvelShade3D
