// Writing a grid's OpenVDB stream, and the check that walks a stored one before OpenVDB reads it. OpenVDB's
// reader takes counts and sizes from the bytes as they come (a negative zip length copies that many bytes
// into a node's buffer, a string length allocates what it says), so every one of them is checked here
// against the bytes left and against what the tree's shape allows.
#include "core/volumes/grid_stream.h"

#include <blosc.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include <openvdb/io/Stream.h>

namespace quorvel {

namespace {

constexpr std::uint32_t oldest_version = 222; // the node-mask compression format, which all readers since share
constexpr std::uint32_t newest_version = 224;
constexpr std::uint32_t compress_zip = 0x1;
constexpr std::uint32_t compress_active_mask = 0x2;
constexpr std::uint32_t compress_blosc = 0x4;
const char half_float_suffix[] = "_HalfFloat";

[[noreturn]] void refuse(const std::string& what)
{
    throw std::runtime_error("bad volume grid stream: " + what);
}

// The faults for which OpenVDB's own reader has a message keep that message word for word.
[[noreturn]] void refuse_as_openvdb(const std::string& message)
{
    throw std::runtime_error(message);
}

// Reads little-endian fields off the bytes, never past their end.
class byte_walker_t {
public:
    explicit byte_walker_t(const std::string& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size())
    {
    }

    std::size_t position() const { return position_; }
    std::size_t left() const { return size_ - position_; }
    const unsigned char* here() const { return data_ + position_; }

    void skip(std::uint64_t count, const char* what)
    {
        if (count > left())
            refuse(std::string(what) + " runs past the end of the stream");
        position_ += static_cast<std::size_t>(count);
    }
    std::uint8_t u8(const char* what)
    {
        const unsigned char* at = here();
        skip(1, what);
        return at[0];
    }
    std::uint32_t u32(const char* what)
    {
        const unsigned char* at = here();
        skip(4, what);
        return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
    }
    std::int32_t i32(const char* what) { return static_cast<std::int32_t>(u32(what)); }
    std::int64_t i64(const char* what)
    {
        const std::uint64_t low = u32(what);
        const std::uint64_t high = u32(what);
        return static_cast<std::int64_t>(high << 32 | low);
    }
    std::string text(const char* what)
    {
        const std::uint32_t length = u32(what);
        const unsigned char* at = here();
        skip(length, what);
        return std::string(reinterpret_cast<const char*>(at), length);
    }
    // A node mask of `bits` bits: its bytes, and how many are set.
    std::pair<const unsigned char*, std::uint32_t> mask(std::uint32_t bits, const char* what)
    {
        const unsigned char* at = here();
        skip(bits / 8, what);
        std::uint32_t on = 0;
        for (std::uint32_t i = 0; i < bits / 8; ++i)
            on += static_cast<std::uint32_t>(__builtin_popcount(at[i]));
        return {at, on};
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// The metadata value types OpenVDB registers, with the byte size its reader takes (0: a text, any size).
struct metadata_type_t {
    const char* name;
    std::uint32_t size;
};
constexpr metadata_type_t metadata_types[] = {
    {"bool", 1},   {"double", 8}, {"float", 4},  {"int32", 4},  {"int64", 8},  {"string", 0},
    {"vec2i", 8},  {"vec2s", 8},  {"vec2d", 16}, {"vec3i", 12}, {"vec3s", 12}, {"vec3d", 24},
    {"vec4i", 16}, {"vec4s", 16}, {"vec4d", 32}, {"mat4s", 64}, {"mat4d", 128},
};

// The linear maps a grid transform may hold, with the bytes of their stored form. The frustum map is
// refused: its voxels are not cubes, which the ray intersector refuses anyway.
struct map_type_t {
    const char* name;
    std::uint32_t size;
};
constexpr map_type_t map_types[] = {
    {"AffineMap", 128},       {"UnitaryMap", 128}, {"ScaleMap", 120}, {"UniformScaleMap", 120},
    {"TranslationMap", 24},   {"ScaleTranslateMap", 144}, {"UniformScaleTranslateMap", 144},
};

// The tree types whose nodes store plain values: the value's bytes, and the stored bytes of a value when
// the grid is saved as half floats (0: integers, which are stored whole).
struct tree_type_t {
    const char* name;
    std::uint32_t value_size;
    std::uint32_t half_size;
};
constexpr tree_type_t tree_types[] = {
    {"Tree_float_5_4_3", 4, 2},  {"Tree_double_5_4_3", 8, 2}, {"Tree_int32_5_4_3", 4, 0},
    {"Tree_int64_5_4_3", 8, 0},  {"Tree_vec3s_5_4_3", 12, 6}, {"Tree_vec3d_5_4_3", 24, 6},
    {"Tree_vec3i_5_4_3", 12, 0},
};

class stream_check_t {
public:
    explicit stream_check_t(const std::string& bytes) : bytes_(bytes), walker_(bytes) {}

    // The bytes that OpenVDB may read: the stream without its internal metadata entries.
    std::string run()
    {
        header();
        metadata_map();
        const std::int32_t grid_count = walker_.i32("the grid count");
        if (grid_count < 0)
            refuse("a negative grid count");
        // every grid takes far more than 16 bytes; the count cannot exceed what is left
        if (static_cast<std::uint64_t>(grid_count) > walker_.left() / 16)
            refuse("more grids than the stream can hold");
        for (std::int32_t i = 0; i < grid_count; ++i)
            grid();
        if (walker_.left() != 0)
            refuse("bytes after the last grid");
        return cleaned();
    }

private:
    void header()
    {
        static const unsigned char magic[8] = {0x20, 0x42, 0x44, 0x56, 0, 0, 0, 0};
        const unsigned char* at = walker_.here();
        if (walker_.left() < 8 || std::memcmp(at, magic, 8) != 0)
            refuse_as_openvdb("not a VDB file");
        walker_.skip(8, "the header");
        version_ = walker_.u32("the file version");
        if (version_ > newest_version)
            refuse_as_openvdb("unsupported VDB file format (expected version " + std::to_string(newest_version) +
                              " or earlier, got version " + std::to_string(version_) + ")");
        if (version_ < oldest_version)
            refuse("file version " + std::to_string(version_) + " is not read (versions " +
                   std::to_string(oldest_version) + " to " + std::to_string(newest_version) + " are)");
        walker_.u32("the library version");
        walker_.u32("the library version");
        // a file carries grid offsets, a stream none; OpenVDB's stream reader reads the grids in order and
        // never follows them
        if (walker_.u8("the grid offsets flag") > 1)
            refuse("a grid offsets flag that is neither 0 nor 1");
        walker_.skip(36, "the stream id");
    }

    // Metadata entries: name, type, byte count and value. Entries of internal types (names beginning "__")
    // are noted to be dropped: OpenVDB keeps none of them, and one parses a compressed block of its own.
    void metadata_map()
    {
        const std::size_t count_at = walker_.position();
        const std::uint32_t count = walker_.u32("a metadata count");
        // an entry takes at least 12 bytes
        if (count > walker_.left() / 12)
            refuse("more metadata entries than bytes");
        std::uint32_t dropped = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry_at = walker_.position();
            walker_.text("a metadata name");
            const std::string type = walker_.text("a metadata type");
            const std::uint32_t size = walker_.u32("a metadata size");
            const unsigned char* value = walker_.here();
            walker_.skip(size, "a metadata value");
            if (type.compare(0, 2, "__") == 0) {
                drops_.emplace_back(entry_at, walker_.position());
                ++dropped;
                continue;
            }
            const metadata_type_t* known = nullptr;
            for (const metadata_type_t& candidate : metadata_types)
                if (type == candidate.name)
                    known = &candidate;
            if (!known) {
                // OpenVDB reads a type it does not know as plain bytes; one it knows but we do not is refused
                if (openvdb::Metadata::isRegisteredType(type))
                    refuse("metadata of type " + type + " is not read");
                continue;
            }
            if (known->size != 0 && size != known->size)
                refuse("metadata of type " + type + " with " + std::to_string(size) + " bytes");
            if (type == "bool" && value[0] > 1)
                refuse("a metadata truth value that is neither 0 nor 1");
        }
        if (dropped)
            counts_.emplace_back(count_at, count - dropped);
    }

    void grid()
    {
        walker_.text("a grid name");
        std::string type = walker_.text("a grid type");
        const std::string parent = walker_.text("a grid's instance parent");
        walker_.skip(24, "a grid's offsets");

        bool half = false;
        const std::size_t suffix = sizeof half_float_suffix - 1;
        if (type.size() > suffix && type.compare(type.size() - suffix, suffix, half_float_suffix) == 0) {
            half = true;
            type.resize(type.size() - suffix);
        }
        const tree_type_t* known = nullptr;
        for (const tree_type_t& candidate : tree_types)
            if (type == candidate.name)
                known = &candidate;
        if (!known) {
            if (!openvdb::GridBase::isRegistered(type))
                refuse_as_openvdb("Cannot create grid of unregistered type " + type);
            refuse("a grid of type " + type + " is not read");
        }
        const tree_type_t& tree = *known;

        compression_ = walker_.u32("a grid's compression");
        if (compression_ & ~(compress_zip | compress_active_mask | compress_blosc))
            refuse("unknown compression flags");

        metadata_map();
        transform();
        // an instance shares the tree of a grid read before it and stores none
        if (!parent.empty())
            return;
        const std::uint64_t leaves = topology(tree, half);
        for (std::uint64_t i = 0; i < leaves; ++i)
            leaf_buffer(tree, half);
    }

    void transform()
    {
        const std::string type = walker_.text("a transform type");
        for (const map_type_t& map : map_types)
            if (type == map.name) {
                walker_.skip(map.size, "a transform");
                return;
            }
        refuse("a transform of type " + type + " is not read");
    }

    // Returns the number of leaf nodes, whose buffers follow the whole topology.
    std::uint64_t topology(const tree_type_t& tree, bool half)
    {
        if (walker_.i32("the tree's buffer count") != 1)
            refuse("a tree with other than one buffer");
        walker_.skip(tree.value_size, "the background value");
        const std::uint32_t tiles = walker_.u32("the root tile count");
        const std::uint32_t children = walker_.u32("the root child count");
        if (tiles > walker_.left() / (13 + tree.value_size))
            refuse("more root tiles than bytes");
        // a child takes its origin and two masks at the least
        if (children > walker_.left() / (12 + 2 * 4096))
            refuse("more root children than bytes");
        std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> origins;
        const auto origin = [&](const char* what) {
            const std::int32_t x = walker_.i32(what), y = walker_.i32(what), z = walker_.i32(what);
            // root entries stand for nodes of 4096 voxels a side
            if ((x & 4095) || (y & 4095) || (z & 4095))
                refuse("a root entry off the root's grid");
            if (!origins.emplace(x, y, z).second)
                refuse("two root entries at one place");
        };
        for (std::uint32_t i = 0; i < tiles; ++i) {
            origin("a root tile");
            walker_.skip(tree.value_size, "a root tile");
            if (walker_.u8("a root tile's state") > 1)
                refuse("a tile state that is neither 0 nor 1");
        }
        std::uint64_t leaves = 0;
        for (std::uint32_t i = 0; i < children; ++i) {
            origin("a root child");
            leaves += internal_node(5, tree, half, 2);
        }
        return leaves;
    }

    // An internal node of 2^(3 log2_dim) entries; its children are internal nodes of log2 4, then leaves.
    std::uint64_t internal_node(std::uint32_t log2_dim, const tree_type_t& tree, bool half, int level)
    {
        const std::uint32_t entries = 1u << (3 * log2_dim);
        const auto child_mask = walker_.mask(entries, "an internal node's child mask");
        const auto value_mask = walker_.mask(entries, "an internal node's value mask");
        for (std::uint32_t i = 0; i < entries / 8; ++i)
            if (child_mask.first[i] & value_mask.first[i])
                refuse("an internal node entry that is both a child and an active tile");
        values(entries, value_mask.second, tree, half);
        if (level == 1) {
            // leaf topology: one value mask each
            walker_.skip(std::uint64_t(child_mask.second) * 64, "a leaf node's mask");
            return child_mask.second;
        }
        std::uint64_t leaves = 0;
        for (std::uint32_t i = 0; i < child_mask.second; ++i)
            leaves += internal_node(4, tree, half, level - 1);
        return leaves;
    }

    void leaf_buffer(const tree_type_t& tree, bool half)
    {
        const auto value_mask = walker_.mask(512, "a leaf node's buffer mask");
        values(512, value_mask.second, tree, half);
    }

    // The values of a node of `entries` entries, `active` of them active, as OpenVDB stores them.
    void values(std::uint32_t entries, std::uint32_t active, const tree_type_t& tree, bool half)
    {
        const std::uint8_t layout = walker_.u8("a node's value layout");
        if (layout > 6)
            refuse("an unknown value layout " + std::to_string(layout));
        // 2, 4, 5: one inactive value stored; 5: two. 3, 4, 5: a selection mask. 6: every value stored
        if (layout == 2 || layout == 4 || layout == 5)
            walker_.skip(tree.value_size, "an inactive value");
        if (layout == 5)
            walker_.skip(tree.value_size, "an inactive value");
        if (layout >= 3 && layout <= 5)
            walker_.skip(entries / 8, "a selection mask");
        const bool mask_compressed = (compression_ & compress_active_mask) && layout != 6;
        const std::uint64_t count = mask_compressed ? active : entries;
        const bool as_half = half && tree.half_size != 0;
        // half floats: no values, no block at all
        if (as_half && count == 0)
            return;
        const std::uint64_t bytes = count * (as_half ? tree.half_size : tree.value_size);
        if (!(compression_ & (compress_zip | compress_blosc))) {
            walker_.skip(bytes, "a node's values");
            return;
        }
        const std::int64_t stored = walker_.i64("a compressed block's size");
        if (stored <= 0) {
            // stored raw: the size must be exactly the node's, or OpenVDB writes past its buffer
            if (stored == std::numeric_limits<std::int64_t>::min() || std::uint64_t(-stored) != bytes)
                refuse("an uncompressed block of the wrong size");
            walker_.skip(bytes, "a node's values");
            return;
        }
        const unsigned char* packed = walker_.here();
        walker_.skip(static_cast<std::uint64_t>(stored), "a compressed block");
        // Blosc takes precedence over zip when both are set, as in OpenVDB's reader
        if (compression_ & compress_blosc)
            check_blosc_block(packed, static_cast<std::size_t>(stored), bytes);
        else
            check_zip_block(packed, static_cast<std::size_t>(stored), bytes);
    }

    void check_zip_block(const unsigned char* packed, std::size_t stored, std::uint64_t bytes)
    {
        scratch_.resize(bytes + 1);
        uLongf produced = static_cast<uLongf>(scratch_.size());
        const int status = uncompress(scratch_.data(), &produced, packed, static_cast<uLong>(stored));
        if (status != Z_OK || produced != bytes)
            refuse("a compressed block that does not decompress to its node's values");
    }

    // Blosc's decompression reads as many bytes as the block's own header says: that count must be the
    // stored size, and the block must unpack to exactly the node's values.
    void check_blosc_block(const unsigned char* packed, std::size_t stored, std::uint64_t bytes)
    {
        std::size_t unpacked = 0;
        if (blosc_cbuffer_validate(packed, stored, &unpacked) != 0)
            refuse("a Blosc block whose header does not fit its size");
        std::size_t header_bytes = 0, block_size = 0;
        blosc_cbuffer_sizes(packed, &unpacked, &header_bytes, &block_size);
        if (header_bytes != stored || unpacked != bytes)
            refuse("a Blosc block that does not hold its node's values");
        scratch_.resize(bytes + 1);
        const int produced = blosc_decompress_ctx(packed, scratch_.data(), bytes, 1);
        if (produced < 0 || std::uint64_t(produced) != bytes)
            refuse("a Blosc block that does not decompress to its node's values");
    }

    std::string cleaned() const
    {
        if (drops_.empty())
            return bytes_;
        std::string out = bytes_;
        for (const auto& [at, count] : counts_)
            for (int i = 0; i < 4; ++i)
                out[at + i] = static_cast<char>(count >> (8 * i) & 0xff);
        std::string kept;
        kept.reserve(out.size());
        std::size_t from = 0;
        for (const auto& [begin, end] : drops_) {
            kept.append(out, from, begin - from);
            from = end;
        }
        kept.append(out, from, std::string::npos);
        return kept;
    }

    const std::string& bytes_;
    byte_walker_t walker_;
    std::uint32_t version_ = 0;
    std::uint32_t compression_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> drops_;
    std::vector<std::pair<std::size_t, std::uint32_t>> counts_;
    std::vector<unsigned char> scratch_;
};

std::string checked_stream(const std::string& bytes)
{
    return stream_check_t(bytes).run();
}

} // namespace

void check_grid_record_size(std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("the volume grid's stream of " + std::to_string(size) +
                                " bytes is too large to be stored (the limit is 4294967295 bytes)");
}

std::string write_grid_stream(const openvdb::GridBase::ConstPtr& grid)
{
    std::ostringstream out(std::ios_base::out | std::ios_base::binary);
    openvdb::io::Stream stream(out);
    // OpenVDB 10 defaults to Blosc where it has it; the stored format is zip with active masks
    stream.setCompression(openvdb::io::COMPRESS_ZIP | openvdb::io::COMPRESS_ACTIVE_MASK);
    stream.write(openvdb::GridCPtrVec{grid});
    if (!out)
        throw std::runtime_error("the volume grid's stream could not be written");
    std::string bytes = out.str();
    check_grid_record_size(bytes.size());
    return bytes;
}

void check_grid_stream(const std::string& bytes)
{
    checked_stream(bytes);
}

openvdb::GridPtrVecPtr read_grids(const std::string& bytes)
{
    // grids and metadata are made by their registered type names; the core registers them at start-up,
    // and a second call costs a flag test
    openvdb::initialize();
    std::istringstream in(checked_stream(bytes), std::ios_base::in | std::ios_base::binary);
    // read in memory: delayed loading would copy the stream to a temporary file and read it there by the
    // grid offsets, which the check does not vouch for
    openvdb::io::Stream stream(in, false);
    openvdb::GridPtrVecPtr grids = stream.getGrids();
    if (!grids)
        return std::make_shared<openvdb::GridPtrVec>();
    // Metadata of a type this library does not know is read as opaque bytes that it then refuses to write:
    // such entries are dropped here, so that a grid that was read can always be saved again.
    for (const openvdb::GridBase::Ptr& grid : *grids) {
        std::vector<std::string> unknown;
        for (auto entry = grid->beginMeta(); entry != grid->endMeta(); ++entry)
            if (!entry->second || !openvdb::Metadata::isRegisteredType(entry->second->typeName()))
                unknown.push_back(entry->first);
        for (const std::string& name : unknown)
            grid->removeMeta(name);
    }
    return grids;
}

openvdb::GridBase::Ptr read_first_grid(const std::string& bytes)
{
    const openvdb::GridPtrVecPtr grids = read_grids(bytes);
    if (grids->empty() || !grids->front())
        throw std::runtime_error("the stored volume holds no grid");
    return grids->front();
}

} // namespace quorvel
