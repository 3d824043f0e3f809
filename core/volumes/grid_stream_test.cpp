// The volume-grid body: round trips of both grid types through the object stream, the stored compression,
// streams of the older file version, the reader's refusals (no grid, another type, cut or damaged bytes)
// and damaged streams that OpenVDB's own reader would take on trust, among them the inputs on which the
// fuzzer saw OpenVDB 10 itself fail.
#include "core/volumes/grid_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real_distribution.hpp>
#include <openvdb/io/File.h>
#include <openvdb/io/Stream.h>
#include <openvdb/tools/LevelSetSphere.h>

#include "core/volumes/vdb_grid_testing.h"

namespace {

using namespace vdb_grid_testing;
using iface::query;

template <class Grid>
class GridStream : public ::testing::Test {};
using grid_types = ::testing::Types<openvdb::FloatGrid, openvdb::Vec3SGrid>;
TYPED_TEST_SUITE(GridStream, grid_types);

// Every active voxel of `a` is active in `b` with the same value, and the counts agree.
template <class Grid>
::testing::AssertionResult same_voxels(const Grid& a, const Grid& b)
{
    if (a.activeVoxelCount() != b.activeVoxelCount())
        return ::testing::AssertionFailure() << a.activeVoxelCount() << " voxels, not " << b.activeVoxelCount();
    auto accessor = b.getConstAccessor();
    for (auto voxel = a.cbeginValueOn(); voxel; ++voxel) {
        if (!voxel.isVoxelValue())
            return ::testing::AssertionFailure() << "an active tile";
        if (!accessor.isValueOn(voxel.getCoord()) || accessor.getValue(voxel.getCoord()) != *voxel)
            return ::testing::AssertionFailure() << "voxel " << voxel.getCoord() << " differs";
    }
    if (a.background() != b.background())
        return ::testing::AssertionFailure() << "another background";
    return ::testing::AssertionSuccess();
}

TYPED_TEST(GridStream, NodesRoundTripTheirGridThroughTheObjectStream)
{
    using info_t = grid_class<TypeParam>;
    auto node = quorvel::testing::make_node(info_t::clsid());
    node->update(nullptr, false);
    // the default grid, then a grid of the application's with a name, metadata and a transform of its own
    auto grid = grid_with<TypeParam>({openvdb::Coord(-300, 2, 7), openvdb::Coord(0, 0, 0), openvdb::Coord(5000, -9, 1)},
                                     info_t::voxel(0.75f));
    grid->setName("smoke");
    grid->insertMeta("author", openvdb::StringMetadata("quorvel"));
    grid->setTransform(openvdb::math::Transform::createLinearTransform(0.5));
    for (const auto& held : {imp<TypeParam>(node).grid(), grid}) {
        query<typename info_t::public_t>(node)->set_grid(held);
        const std::string bytes = quorvel::testing::write_stream(node);
        auto again = quorvel::testing::read_stream(bytes);
        ASSERT_TRUE(again);
        const auto& read = imp<TypeParam>(again).grid();
        ASSERT_NE(read, held);
        EXPECT_TRUE(same_voxels(*held, *read));
        EXPECT_EQ(read->getName(), held->getName());
        EXPECT_EQ(read->voxelSize(), held->voxelSize());
        if (held == grid) {
            EXPECT_EQ(read->template metaValue<std::string>("author"), "quorvel");
        }
        // the plugs come from the node body
        EXPECT_EQ(again->plugs().size(), 2u);
        EXPECT_EQ(again->plugs().at(1)->connections().size(), 1u);
    }
}

TEST(GridStream, StoredStreamIsZipWithActiveMasks)
{
    const std::string bytes = write_grid_stream(filled_leaf(1.0f));
    std::istringstream in(bytes);
    openvdb::initialize(); // the library reads the stream directly here, before any grid of ours
    openvdb::io::Stream stream(in, false);
    ASSERT_EQ(stream.getGrids()->size(), 1u);
    EXPECT_EQ(stream.getGrids()->front()->metaValue<std::string>("file_compression"),
              openvdb::io::compressionToString(openvdb::io::COMPRESS_ZIP | openvdb::io::COMPRESS_ACTIVE_MASK));
}

TEST(GridStream, TheFirstOfSeveralGridsIsRead)
{
    auto first = grid_with<openvdb::FloatGrid>({openvdb::Coord(1, 1, 1)}, 3.0f);
    auto second = grid_with<openvdb::FloatGrid>({openvdb::Coord(2, 2, 2)}, 4.0f);
    std::ostringstream out;
    openvdb::io::Stream stream(out);
    stream.setCompression(openvdb::io::COMPRESS_ZIP | openvdb::io::COMPRESS_ACTIVE_MASK);
    stream.write(openvdb::GridCPtrVec{first, second});
    auto read = read_grid<openvdb::FloatGrid>(out.str());
    EXPECT_TRUE(same_voxels(*first, *read));
}

TEST(GridStream, StreamsOfTheOlderFileVersionAreRead)
{
    // the node-mask compression version (222) stores float and vector grids as the newest does
    auto grid = filled_leaf(2.0f);
    std::string bytes = write_grid_stream(grid);
    bytes[8] = static_cast<char>(222);
    auto read = read_grid<openvdb::FloatGrid>(bytes);
    EXPECT_TRUE(same_voxels(*grid, *read));
    bytes[8] = static_cast<char>(221);
    EXPECT_THROW(check_grid_stream(bytes), std::runtime_error);
}

TEST(GridStream, InternalMetadataIsDroppedBeforeOpenVdbReadsIt)
{
    // a grid of a thousand leaves carries a compressed delayed-loading table, which OpenVDB would parse
    auto sphere = openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(50.0f, openvdb::Vec3f(0), 1.0f, 3.0f);
    const std::string bytes = write_grid_stream(sphere);
    ASSERT_NE(bytes.find("__delayedload"), std::string::npos);
    auto read = read_grid<openvdb::FloatGrid>(bytes);
    EXPECT_TRUE(same_voxels(*sphere, *read));
}

// The bytes of a whole .vdb file as OpenVDB's file writer makes it: with grid offsets, file metadata and the
// grids' statistics. `compression` < 0 keeps the writer's default.
std::string written_by_file(const openvdb::GridCPtrVec& grids, const openvdb::MetaMap& metadata, int compression)
{
    static int files = 0;
    const std::string path =
        ::testing::TempDir() + "grid_stream_" + std::to_string(getpid()) + "_" + std::to_string(files++) + ".vdb";
    {
        openvdb::io::File file(path);
        if (compression >= 0)
            file.setCompression(static_cast<std::uint32_t>(compression));
        file.write(grids, metadata);
        file.close();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

std::string written_by_stream(const openvdb::GridCPtrVec& grids, const openvdb::MetaMap& metadata, int compression)
{
    std::ostringstream out(std::ios_base::out | std::ios_base::binary);
    openvdb::io::Stream stream(out);
    if (compression >= 0)
        stream.setCompression(static_cast<std::uint32_t>(compression));
    stream.write(grids, metadata);
    return out.str();
}

// Grids of each value type the check walks, as volume tools write them: a block of voxels of random
// values (which no compression shrinks, so their blocks are stored raw) with some voxels switched off, a
// constant block (which compresses) and a voxel far away in a root entry of its own.
template <class Grid>
typename Grid::Ptr written_grid(const char* name, unsigned seed)
{
    using value_t = typename Grid::ValueType;
    auto grid = Grid::create(value_t(openvdb::zeroVal<value_t>()));
    grid->setName(name);
    grid->setTransform(openvdb::math::Transform::createLinearTransform(0.25));
    boost::random::mt19937 random(seed);
    boost::random::uniform_real_distribution<double> unit(-100.0, 100.0);
    auto accessor = grid->getAccessor();
    for (int x = -4; x < 14; ++x)
        for (int y = 0; y < 12; ++y)
            for (int z = -9; z < 3; ++z) {
                accessor.setValueOn(openvdb::Coord(x, y, z), value_t(openvdb::zeroVal<value_t>() + unit(random)));
                if ((x + y + z) % 7 == 0)
                    accessor.setValueOff(openvdb::Coord(x, y, z));
            }
    grid->tree().fill(openvdb::CoordBBox(openvdb::Coord(40, 0, 0), openvdb::Coord(55, 7, 7)),
                      value_t(openvdb::zeroVal<value_t>() + 3), true);
    grid->tree().voxelizeActiveTiles();
    accessor.setValueOn(openvdb::Coord(9000, -5000, 77), value_t(openvdb::zeroVal<value_t>() + 2));
    grid->insertMeta("units", openvdb::StringMetadata("kg/m^3"));
    grid->insertMeta("frame", openvdb::Int32Metadata(12));
    return grid;
}

// `a` and `b` are grids of one type, name, transform and voxels; tried as each value type in turn.
template <class... Grids>
::testing::AssertionResult same_grid(const openvdb::GridBase::Ptr& a, const openvdb::GridBase::Ptr& b)
{
    if (!a || !b || a->type() != b->type())
        return ::testing::AssertionFailure() << (a ? a->type() : "none") << " against " << (b ? b->type() : "none");
    if (a->getName() != b->getName() || a->transform() != b->transform())
        return ::testing::AssertionFailure() << a->getName() << ": another name or transform";
    ::testing::AssertionResult same = ::testing::AssertionFailure() << a->type() << " is not a type of the table";
    ((a->isType<Grids>() ? (same = same_voxels(*openvdb::gridPtrCast<Grids>(a), *openvdb::gridPtrCast<Grids>(b)), 0) : 0), ...);
    return same;
}

TEST(GridStream, EveryFileAndStreamOfOpenVdbsWritersIsRead)
{
    openvdb::initialize();
    using namespace openvdb::io;
    openvdb::MetaMap file_metadata;
    file_metadata.insertMeta("creator", openvdb::StringMetadata("a volume tool"));
    file_metadata.insertMeta("scale", openvdb::Vec3DMetadata(openvdb::Vec3d(1, 2, 3)));
    file_metadata.insertMeta("exported", openvdb::BoolMetadata(true));
    const std::pair<const char*, int> compressions[] = {
        {"the writer's default", -1},
        {"none", COMPRESS_NONE},
        {"zip", COMPRESS_ZIP},
        {"zip and active masks", COMPRESS_ZIP | COMPRESS_ACTIVE_MASK},
        {"Blosc", COMPRESS_BLOSC},
        {"Blosc and active masks", COMPRESS_BLOSC | COMPRESS_ACTIVE_MASK},
        {"active masks", COMPRESS_ACTIVE_MASK},
    };
    const std::pair<const char*, std::function<std::string(const openvdb::GridCPtrVec&, const openvdb::MetaMap&, int)>>
        writers[] = {{"file", written_by_file}, {"stream", written_by_stream}};
    ASSERT_TRUE(Archive::hasBloscCompression());
    for (const bool half : {false, true}) {
        // the first grid is the one a volume is made of; the others come along
        const openvdb::GridPtrVec written{
            written_grid<openvdb::FloatGrid>("density", 1),     written_grid<openvdb::Vec3SGrid>("velocity", 2),
            written_grid<openvdb::DoubleGrid>("temperature", 3), written_grid<openvdb::Vec3DGrid>("force", 4),
            written_grid<openvdb::Int32Grid>("flags", 5),       written_grid<openvdb::Int64Grid>("ids", 6),
            written_grid<openvdb::Vec3IGrid>("cells", 7)};
        for (const auto& grid : written)
            grid->setSaveFloatAsHalf(half);
        const openvdb::GridCPtrVec grids(written.begin(), written.end());
        for (const auto& [writer, write] : writers)
            for (const auto& [compression, flags] : compressions) {
                SCOPED_TRACE(std::string(writer) + ", " + compression + (half ? ", half floats" : ""));
                const std::string bytes = write(grids, file_metadata, flags);
                ASSERT_EQ(bytes[20] != 0, std::string(writer) == "file"); // the grid-offsets flag
                openvdb::GridPtrVecPtr read;
                try {
                    read = read_grids(bytes);
                } catch (const std::exception& error) {
                    ADD_FAILURE() << "refused: " << error.what();
                    continue;
                }
                // against what OpenVDB's own reader makes of the same bytes, on trust
                std::istringstream in(bytes);
                openvdb::io::Stream trusted(in, false);
                const openvdb::GridPtrVecPtr expected = trusted.getGrids();
                ASSERT_EQ(read->size(), written.size());
                for (std::size_t i = 0; i < written.size(); ++i) {
                    EXPECT_TRUE((same_grid<openvdb::FloatGrid, openvdb::Vec3SGrid, openvdb::DoubleGrid, openvdb::Vec3DGrid,
                                           openvdb::Int32Grid, openvdb::Int64Grid, openvdb::Vec3IGrid>((*read)[i],
                                                                                                     (*expected)[i])))
                        << i;
                    // whole values come back as written
                    if (!half) {
                        EXPECT_TRUE((same_grid<openvdb::FloatGrid, openvdb::Vec3SGrid, openvdb::DoubleGrid,
                                               openvdb::Vec3DGrid, openvdb::Int32Grid, openvdb::Int64Grid,
                                               openvdb::Vec3IGrid>((*read)[i], written[i])))
                            << i;
                    }
                }
                EXPECT_EQ(read->front()->metaValue<std::string>("units"), "kg/m^3");
                EXPECT_EQ(read_first_grid(bytes)->getName(), "density");
            }
    }
}

// The grid offsets of a file are never followed: pointing outside the file, they change nothing.
TEST(GridStream, AFilesGridOffsetsAreNotFollowed)
{
    openvdb::initialize();
    const openvdb::GridCPtrVec grids{written_grid<openvdb::FloatGrid>("density", 8),
                                     written_grid<openvdb::Vec3SGrid>("velocity", 9)};
    std::string bytes = written_by_file(grids, openvdb::MetaMap(), -1);
    for (const char* type : {"Tree_float_5_4_3", "Tree_vec3s_5_4_3"}) {
        const std::size_t at = bytes.find(type);
        ASSERT_NE(at, std::string::npos);
        // the descriptor's type, an empty instance parent, then three offsets
        for (std::size_t i = 0; i < 24; ++i)
            bytes[at + std::strlen(type) + 4 + i] = '\x7f';
    }
    const auto read = read_grids(bytes);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_TRUE(same_voxels(*openvdb::gridConstPtrCast<openvdb::FloatGrid>(grids[0]),
                            *openvdb::gridPtrCast<openvdb::FloatGrid>((*read)[0])));
    EXPECT_TRUE(same_voxels(*openvdb::gridConstPtrCast<openvdb::Vec3SGrid>(grids[1]),
                            *openvdb::gridPtrCast<openvdb::Vec3SGrid>((*read)[1])));
}

TEST(GridStream, RecordsOfFourGigabytesAreRefused)
{
    EXPECT_NO_THROW(check_grid_record_size(0xFFFFFFFFull));
    EXPECT_THROW(check_grid_record_size(0x100000000ull), std::length_error);
}

std::string message_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// A float grid's stream with `from` replaced by `to` (of the same length) at its first occurrence.
std::string float_stream_with(const std::string& from, const std::string& to)
{
    std::string bytes = write_grid_stream(filled_leaf(1.0f));
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        bytes.replace(at, from.size(), to);
    return bytes;
}

// Where OpenVDB's reader names a fault, the refusal keeps its words; the others are ours.
TEST(GridStream, ReaderRefusesStreamsWithoutAGridOfTheNodesType)
{
    std::ostringstream none;
    openvdb::io::Stream(none).write(openvdb::GridCPtrVec{});
    const std::string vector_stream = write_grid_stream(grid_with<openvdb::Vec3SGrid>({openvdb::Coord(0)}, {1, 2, 3}));
    std::string newer = write_grid_stream(filled_leaf(1.0f));
    newer[8] = static_cast<char>(225);
    std::string older = newer;
    older[8] = static_cast<char>(221);
    // a tree of bits, whose leaves the check does not walk
    std::ostringstream bools;
    openvdb::io::Stream(bools).write(openvdb::GridCPtrVec{grid_with<openvdb::BoolGrid>({openvdb::Coord(1)}, true)});
    const std::string bool_stream = bools.str();
    struct refusal_t {
        const char* name;
        std::string bytes;
        const char* message;
    } const cases[] = {
        {"empty", "", "not a VDB file"},
        {"not a stream", "not a VDB stream at all, just text", "not a VDB file"},
        {"a newer file version", newer, "unsupported VDB file format (expected version 224 or earlier, got version 225)"},
        {"a grid type OpenVDB does not know", float_stream_with("Tree_float_5_4_3", "Tree_floot_5_4_3"),
         "Cannot create grid of unregistered type Tree_floot_5_4_3"},
        {"an older file version", older, "bad volume grid stream: file version 221 is not read (versions 222 to 224 are)"},
        {"a grid type OpenVDB knows", bool_stream, "bad volume grid stream: a grid of type Tree_bool_5_4_3 is not read"},
        {"no grid", none.str(), "the stored volume holds no grid"},
        {"another type", vector_stream, "the stored volume grid is of type Tree_vec3s_5_4_3, not Tree_float_5_4_3"},
    };
    for (const refusal_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(message_of([&] { read_grid<openvdb::FloatGrid>(c.bytes); }), c.message);
    }

    // through the object stream: the load fails with that error instead of keeping the default grid
    auto node = quorvel::testing::make_node(api::clsids::VDBFloatGrid);
    std::string body = quorvel::testing::write_stream(node);
    // the string record is the body's last field
    const std::size_t stored = body.rfind(std::string("\x20\x42\x44\x56\0\0\0\0", 8));
    ASSERT_NE(stored, std::string::npos);
    body.resize(stored - 4);
    body += quorvel::testing::le32(static_cast<std::uint32_t>(none.str().size())) + none.str();
    auto stream = test_bytes::stream_of(body);
    auto reader = iface::make_reader(stream, quorvel::testing::node_registry(), quorvel::testing::stream_version);
    iptr<iface::i_serializable_t> read;
    EXPECT_THROW(reader->read_object(read), std::runtime_error);
}

TEST(GridStream, CutStreamsAreRefusedWherever)
{
    const std::string bytes = write_grid_stream(filled_leaf(1.0f));
    for (std::size_t size = 0; size < bytes.size(); size += 1 + size / 7)
        EXPECT_THROW(check_grid_stream(bytes.substr(0, size)), std::runtime_error) << size;
    EXPECT_THROW(check_grid_stream(bytes + '\0'), std::runtime_error);
    EXPECT_NO_THROW(check_grid_stream(bytes));
}

// Damage at places of a stored stream of one filled leaf, found from the transform's type name: each
// would have OpenVDB write past a buffer, allocate what a count says or keep a broken tree.
struct damage_t {
    const char* name;
    std::function<void(std::string&, std::size_t topology)> apply;
    std::uint32_t compression = openvdb::io::COMPRESS_ZIP | openvdb::io::COMPRESS_ACTIVE_MASK;
};

void put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}
void put64(std::string& bytes, std::size_t at, std::int64_t value)
{
    put32(bytes, at, static_cast<std::uint32_t>(value));
    put32(bytes, at + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32));
}

// Offsets from the topology's start: buffer count 0, background 4, tiles 8, children 12, first child's
// origin 16, its child mask 28, value mask 4124, value layout 8220, compressed size 8221. With Blosc alone
// the child's values are a block of 131072 bytes packed, whose header follows the size: the unpacked size at
// 8233, the packed size at 8241.
constexpr std::uint32_t blosc = openvdb::io::COMPRESS_BLOSC;
const damage_t damages[] = {
    {"a raw block longer than its node", [](std::string& b, std::size_t t) { put64(b, t + 8221, -(32768 * 4 + 4096)); }},
    {"a raw block shorter than its node", [](std::string& b, std::size_t t) { put64(b, t + 8221, -16); }},
    {"a compressed size beyond the stream", [](std::string& b, std::size_t t) { put64(b, t + 8221, 1ll << 40); }},
    {"an unknown value layout", [](std::string& b, std::size_t t) { b[t + 8220] = 9; }},
    {"a root child count past the bytes", [](std::string& b, std::size_t t) { put32(b, t + 12, 0x7FFFFFFF); }},
    {"a root tile count past the bytes", [](std::string& b, std::size_t t) { put32(b, t + 8, 0x10000000); }},
    {"a root child off the root's grid", [](std::string& b, std::size_t t) { put32(b, t + 16, 17); }},
    {"a child that is also an active tile", [](std::string& b, std::size_t t) { b[t + 4124] = b[t + 28]; }},
    {"two buffers", [](std::string& b, std::size_t t) { put32(b, t, 2); }},
    {"a transform's name past the stream",
     [](std::string& b, std::size_t t) { put32(b, t - 120 - 15 - 4, 0xFFFFFFF0u); }},
    {"an unknown transform", [](std::string& b, std::size_t t) { b[t - 120 - 15] = 'X'; }},
    {"unknown compression flags", [](std::string& b, std::size_t) { put32(b, b.find("Tree_float_5_4_3") + 16 + 4 + 24, 9); }},
    {"a raw Blosc block longer than its node", [](std::string& b, std::size_t t) { put64(b, t + 8221, -(131072 + 4096)); },
     blosc},
    {"a Blosc header that claims more bytes than stored", [](std::string& b, std::size_t t) { put32(b, t + 8241, 100000); },
     blosc},
    {"a Blosc block that unpacks to more than its node", [](std::string& b, std::size_t t) { put32(b, t + 8233, 262144); },
     blosc},
    {"a Blosc block whose packed bytes are damaged",
     [](std::string& b, std::size_t t) {
         for (std::size_t i = t + 8229 + 16; i < t + 8229 + 80; ++i)
             b[i] = static_cast<char>(0xA5);
     },
     blosc},
    {"a grid type name past the stream", [](std::string& b, std::size_t) { put32(b, b.find("Tree_float_5_4_3") - 4, 0xFFFFFF00u); }},
    {"a grid count past the stream", [](std::string& b, std::size_t) { put32(b, 61, 0x7FFFFFFF); }},
    {"a negative grid count", [](std::string& b, std::size_t) { put32(b, 61, 0xFFFFFFFFu); }},
    {"a metadata count past the stream", [](std::string& b, std::size_t) { put32(b, 57, 0x40000000); }},
    {"a newer file version", [](std::string& b, std::size_t) { b[8] = static_cast<char>(225); }},
    {"a grid offsets flag that is neither 0 nor 1", [](std::string& b, std::size_t) { b[20] = 2; }},
};

TEST(GridStream, DamagedStreamsAreRefusedBeforeOpenVdbReadsThem)
{
    for (const damage_t& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::ostringstream out;
        openvdb::io::Stream stream(out);
        stream.setCompression(damage.compression);
        stream.write(openvdb::GridCPtrVec{filled_leaf(1.0f)});
        const std::string bytes = out.str();
        EXPECT_NO_THROW(check_grid_stream(bytes));
        const std::size_t map = bytes.find("UniformScaleMap");
        ASSERT_NE(map, std::string::npos);
        const std::size_t topology = map + 15 + 120;
        ASSERT_EQ(bytes.substr(topology, 4), quorvel::testing::le32(1));
        std::string damaged = bytes;
        damage.apply(damaged, topology);
        ASSERT_NE(damaged, bytes);
        EXPECT_THROW(check_grid_stream(damaged), std::runtime_error);
        EXPECT_THROW(read_first_grid(damaged), std::runtime_error);
    }
}

// Inputs of the fuzz target on which OpenVDB 10.0.1's reader, given the stream alone, wrote past a heap
// block, asked for an allocation no memory holds or did not finish; the first byte is the target's
// selector, the rest the grid record's contents. Each is refused before OpenVDB reads a byte of it.
struct openvdb_fault_t {
    const char* file;
    const char* openvdb_does;
};

const openvdb_fault_t openvdb_faults[] = {
    {"fault_leaf_values_overflow", "one byte changed: a leaf's values unzipped past the leaf's buffer"},
    {"fault_internal_node_overflow", "a raw block as long as its count says copied over an internal node's values"},
    {"fault_zip_size_allocation", "four bytes changed: a compressed size allocated as it stands"},
    {"fault_grid_count_allocation", "a grid count allocated as descriptors before any is read"},
    {"fault_grid_name_allocation", "a grid name's length allocated as it stands"},
    {"fault_metadata_allocation", "a metadata value of unknown type allocated as its length says"},
    {"fault_buffer_count_hang", "a buffer count of millions: the topology read again and again"},
};

TEST(GridStream, InputsOnWhichOpenVdbFailedAreRefused)
{
    for (const openvdb_fault_t& fault : openvdb_faults) {
        SCOPED_TRACE(std::string(fault.file) + ": " + fault.openvdb_does);
        std::ifstream file(std::string(QUORVEL_SOURCE_DIR) + "/fuzz_corpus/fuzz_grid_body/" + fault.file,
                           std::ios::binary);
        ASSERT_TRUE(file) << "fixture missing";
        const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GT(input.size(), 1u);
        const std::string record = input.substr(1);
        EXPECT_THROW(check_grid_stream(record), std::runtime_error);
        EXPECT_THROW(read_grid<openvdb::FloatGrid>(record), std::runtime_error);
        EXPECT_THROW(read_grid<openvdb::Vec3SGrid>(record), std::runtime_error);
    }
}

} // namespace
