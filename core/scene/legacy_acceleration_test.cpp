// The legacy acceleration reader: every defined block is walked to its last byte, undefined kinds are
// refused, cut or forged blocks end at the end of the stream; and the scratch-block pool it reads through.
#include "core/scene/legacy_acceleration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/framework/core.h"
#include "core/framework/legacy_block_pool.h"
#include "object_model/streams.h"
#include "object_model/test_bytes.h"

namespace {

using namespace quorvel;

// Serves `bytes` and counts what was read; a read past the end throws as a stream does.
struct byte_source_t {
    explicit byte_source_t(std::string bytes) : bytes(std::move(bytes)) {}
    // The returned reader holds a pointer to this object, so the source must stay in place for as
    // long as the reader is used. Progress is kept here and not in the reader, which is why tests
    // can pass a temporary reader and look at `position` afterwards.
    deserializer_t reader()
    {
        return deserializer_t([this](void* data, std::size_t n) {
            // Counted before the bounds check, so the read that fails is included.
            ++reads;
            // `position` never passes the end, so the subtraction cannot wrap, whereas `position +
            // n` could for a huge n. A refused read copies nothing and leaves `position` where it
            // was.
            if (n > bytes.size() - position)
                throw iface::end_of_stream();
            std::memcpy(data, bytes.data() + position, n);
            position += n;
        });
    }
    std::string bytes;
    std::size_t position = 0;
    std::size_t reads = 0;
};

// The bytes are in the machine's own order, matching `read_value`, which copies raw bytes into the
// value.
std::string u64(std::uint64_t value) { return std::string(reinterpret_cast<const char*>(&value), 8); }
std::string u32(std::uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
std::string text(const std::string& name) { return u64(name.size()) + name; }
std::string filler(std::size_t n) { return std::string(n, '\x5A'); }

// A "bvh4" block: header with `vertices` vertices, then the given node records.
std::string bvh4(const std::string& triangle_type, std::uint64_t vertices, const std::vector<std::string>& records)
{
    // The 77 is a root id that the reader drops. After the vertices, `u64(1) + u32(2) +
    // filler(48)` makes up the 60 bytes skipped as one piece, and the record count comes last.
    std::string block = text("bvh4") + text(triangle_type) + u64(77) + u64(vertices) + filler(16 * vertices) +
                        u64(1) + u32(2) + filler(48) + u64(records.size());
    for (const std::string& record : records)
        block += record;
    return block;
}

// Shifting by three leaves the low bits 0, which marks an inner node; its 128 bytes are 6 * 16 + 4
// * 8.
std::string inner_node(std::uint64_t id) { return u64(id << 3) + filler(128); }
std::string leaf(std::uint64_t id, unsigned kind, std::size_t block_size)
{
    // `kind` must be 1 to 7, because 0 would wrap in `kind - 1`. For example, leaf(2, 7, 20) has
    // the id 2 * 8 + 7 = 23 followed by 6 * 20 = 120 bytes.
    return u64(id << 3 | kind) + filler((kind - 1) * block_size);
}

TEST(LegacyAcceleration, DefinedBlocksAreReadToTheirLastByte)
{
    struct case_t {
        std::string name;
        std::string block;
    };
    std::vector<case_t> cases{{"empty: thirteen bytes", text("empty")}};
    EXPECT_EQ(cases[0].block.size(), 13u);
    const std::vector<std::pair<std::string, std::size_t>> types{{"triangle1", 64}, {"triangle1i", 20},
                                                                 {"triangle4", 224}, {"triangle4i", 80},
                                                                 {"triangle4v", 176}, {"triangle8", 448}};
    for (const auto& [type, size] : types) {
        EXPECT_EQ(legacy_triangle_block_size(type), size) << type;
        const std::string bare = bvh4(type, 0, {});
        // For "triangle1" the sum is 113 bytes, 9 of them the type name.
        EXPECT_EQ(bare.size(), 8 + 4 + 8 + type.size() + 8 + 8 + 8 + 4 + 48 + 8) << type;
        cases.push_back({type + ", no vertices and no records", bare});
        // a leaf of kind 1 holds nothing, kind 7 six triangle blocks; an inner node 128 bytes
        cases.push_back({type + ", every kind of record",
                         bvh4(type, 3,
                              {inner_node(0), leaf(1, 1, size), leaf(2, 7, size), leaf(3, 2, size), inner_node(4),
                               leaf(5, 4, size)})});
    }
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // something after the block must stay unread
        byte_source_t source(c.block + "after");
        read_legacy_acceleration(source.reader());
        EXPECT_EQ(source.position, c.block.size());
    }
}

TEST(LegacyAcceleration, UndefinedKindsAreRefused)
{
    const char* accel_error = "serialization of this accel type not supported";
    const char* triangle_error = "serialization of this triangle type not supported";
    struct case_t {
        const char* name;
        std::string block;
        const char* error;
    };
    // A short unknown triangle type is refused only after the vertices and header words are
    // skipped, so those cases need a full block. A name over ten bytes is refused from its length
    // alone, so those blocks can stop there.
    const std::vector<case_t> cases{
        {"another hierarchy", text("bvh8") + filler(200), accel_error},
        {"capital letters", text("Empty"), accel_error},
        {"no name", text(""), accel_error},
        {"a name too long to be one, left unread", u64(std::uint64_t{1} << 40), accel_error},
        {"capital triangle type", bvh4("Triangle4", 0, {}), triangle_error},
        {"triangle1v, known to older kernels only", bvh4("triangle1v", 0, {}), triangle_error},
        {"empty triangle type", bvh4("", 0, {}), triangle_error},
        {"prefix of a type", bvh4("triangle", 0, {}), triangle_error},
        {"triangle type too long to be one", text("bvh4") + u64(UINT64_MAX), triangle_error},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        byte_source_t source(c.block);
        try {
            read_legacy_acceleration(source.reader());
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            // Both refusals are caught as the same exception type, so the message tells which
            // check refused the block.
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(LegacyAcceleration, CutOrForgedBlocksEndAtTheEndOfTheStream)
{
    const std::string whole = bvh4("triangle4i", 2, {inner_node(0), leaf(1, 7, 80), leaf(2, 1, 80)});
    // The full length is left out because it would succeed. The last record is a bare 8-byte id,
    // so even the longest cut, one byte short, breaks a read.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        byte_source_t source(whole.substr(0, length));
        EXPECT_THROW(read_legacy_acceleration(source.reader()), iface::end_of_stream) << "cut at " << length;
    }

    // counts that no stream can back: each fails after reading what is there, in bounded steps
    const std::string header = text("bvh4") + text("triangle8") + u64(0);
    // 2^61 vertices of 16 bytes make 2^65, which `skip` rejects before reading any of them. In the
    // last case the leaf of kind 1 is used up by its id, and the read of the next id fails.
    const std::vector<std::pair<const char*, std::string>> forged{
        {"vertex count", header + u64(std::uint64_t{1} << 40) + filler(100)},
        {"vertex bytes beyond 64 bits", header + u64(std::uint64_t{1} << 61)},
        {"record count", header + u64(0) + u64(1) + u32(2) + filler(48) + u64(UINT64_MAX) + leaf(1, 1, 448)},
    };
    for (const auto& [name, block] : forged) {
        SCOPED_TRACE(name);
        byte_source_t source(block);
        EXPECT_THROW(read_legacy_acceleration(source.reader()), iface::end_of_stream);
        // Guards against a walk whose number of reads grows with the claimed count.
        EXPECT_LT(source.reads, 100u);
    }
}

TEST(LegacyBlockPool, BlocksAreReusedAndTheCoreShutdownFreesThem)
{
    // The pool is shared by the whole process, so blocks left by earlier tests would upset the
    // exact counts below.
    legacy_block_pool::clear();
    {
        // a vertex array larger than one block goes through a pooled block, which comes back afterwards
        byte_source_t source(bvh4("triangle1", legacy_block_pool::block_size / 16 + 5, {}));
        // Only the vertex array exceeds the 256 bytes that `skip` handles on the stack, so a
        // single block is taken, and filled again for the remainder.
        read_legacy_acceleration(source.reader());
        EXPECT_EQ(source.position, source.bytes.size());
    }
    EXPECT_EQ(legacy_block_pool::pooled(), 1u);
    {
        // The first take empties the pool and the second has to get a new block, so two are pooled
        // once both go out of scope.
        auto first = legacy_block_pool::take();
        auto second = legacy_block_pool::take();
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(legacy_block_pool::pooled(), 0u);
        first.get()[legacy_block_pool::block_size - 1] = 1; // the whole block is there
    }
    EXPECT_EQ(legacy_block_pool::pooled(), 2u);

    core().init();
    core().exit();
    EXPECT_EQ(legacy_block_pool::pooled(), 0u);
    // The pool must still hand out blocks after the shutdown has emptied it.
    EXPECT_NE(legacy_block_pool::take().get(), nullptr);
}

} // namespace
