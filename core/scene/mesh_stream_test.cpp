// The stored triangle mesh body: hand-built bodies of every stored version (legacy and oldest
// acceleration blocks included), the writer's bytes and option, round trips, and refused streams.
#include "core/scene/mesh_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/scene/triangle_mesh_testing.h"
#include "core/values/value_node_testing.h"
#include "object_model/streams.h"

namespace {

using namespace mesh_testing;
using test_bytes::hex;
using test_bytes::to_hex;
using value_testing::unused_node_body;

// Packed as major<<16 | minor<<8 | patch, so 1.2.4 is 0x10204. Apart from v124 they form pairs on
// either side of a layout change: 1.1.4 and 1.1.3, 1.0.5 and 1.0.4, 0.8.1 and 0.8.0.
constexpr std::int32_t v124 = 0x10204, v114 = 0x10104, v113 = 0x10103, v105 = 0x10005, v104 = 0x10004,
                       v081 = 0x801, v080 = 0x800;

// Returns hex text for n zero bytes, not the bytes themselves, so that it can be joined with the
// other body pieces before hex() converts the whole.
std::string zeros(std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += "00 ";
    return text;
}

// The default triangle's geometry, fields 5 to 14.
const std::string default_geometry = "03000000  000080BF 000080BF 00000000  0000803F 000080BF 00000000"
                                     "          00000000 0000803F 00000000"
                                     "00000000  00000000  01000000 00000000 01000000 02000000  01000000 00000000";
// The box computed from the default triangle, with corners (-1, -1, 0) and (1, 1, 0). It serves
// both as the face-group box and as the mesh bounds, since the mesh has a single face group.
const std::string default_box = "000080BF 000080BF 00000000  0000803F 0000803F 00000000";
// A box of -5 to 5 on every axis: unlike anything computed from the default triangle.
const std::string far_box = "0000A0C0 0000A0C0 0000A0C0  0000A040 0000A040 0000A040";
// An eight-byte length of 5 and the five letters, 13 bytes in all, as write_body stores them after
// the bounds.
const std::string empty_block = "05000000 00000000 656D707479";
// "bvh4" over "triangle4": one vertex, then an inner node, a leaf of one triangle block and an empty leaf.
const std::string bvh4_block = "04000000 00000000 62766834  09000000 00000000 747269616E676C6534"
                               "0100000000000000  0100000000000000" +
                               zeros(16) + "0000000000000000 00000000" + zeros(48) +
                               "0300000000000000  1000000000000000" + zeros(128) + "2200000000000000" + zeros(224) +
                               "0900000000000000";

// The 60 zero bytes are the fixed part, 32 + 7 * 4. The arguments a and b are the hex text of the
// two payload sizes, and payload must be the sum of the positive ones: 3 and 2 need 5, while two
// negative sizes need 0.
std::string oldest_block(const std::string& a, const std::string& b, std::size_t payload)
{
    return zeros(60) + a + b + zeros(payload);
}

// Returns the node body followed by the mesh body, which is why the expected texts start with
// unused_node_body. The version given to the writer selects the layout, and the options go into
// its params, where write_body looks for them.
std::string write_body_at(const iptr<api::i_triangle_mesh_t>& mesh, std::int32_t version,
                          const iface::any_map& options = {})
{
    auto stream = std::make_shared<std::stringstream>();
    auto writer = iface::make_writer(stream, version);
    for (const auto& [key, value] : options)
        writer->params()[key] = value;
    query<iface::i_serializable_t>(mesh)->serialize(writer);
    return stream->str();
}

// A node made as the registry makes one for reading, with `body` read into it at `version`; `consumed`
// tells whether the body was read to its last byte.
iptr<api::i_triangle_mesh_t> read_body_at(const std::string& body, std::int32_t version, bool& consumed,
                                          iptr<api::i_triangle_mesh_t>* target = nullptr)
{
    iptr<iface::i_unknown_t> made;
    iface::deserialize_object<triangle_mesh_t>(nullptr, nullptr, made);
    auto mesh = query<api::i_triangle_mesh_t>(made);
    // Handed out before deserializing, so that a caller expecting an exception can still look at
    // the node afterwards.
    if (target)
        *target = mesh;
    auto stream = test_bytes::stream_of(body);
    query<iface::i_serializable_t>(mesh)->deserialize(iface::make_reader(stream, nullptr, version));
    // The stream position is the number of bytes taken, so a reader that stops before the end of
    // the body gives false. When deserialize throws, this line is not reached and consumed keeps
    // its old value.
    consumed = stream->tellg() == static_cast<std::streamoff>(body.size());
    return mesh;
}

struct stored_mesh_t {
    std::vector<vector4_t> positions;
    std::vector<mesh_triangle_t> triangles;
    std::vector<std::int32_t> face_groups;
    std::int32_t face_group_count;
    std::vector<bounding_box_t> boxes;
};

void expect_same_boxes(const std::vector<bounding_box_t>& actual, const std::vector<bounding_box_t>& expected)
{
    // The sizes must match before the loop indexes both vectors. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    // exact, infinite corners of empty boxes included
    const auto same = [](const vector4_t& a, const vector4_t& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // Compared with == and not by distance, because infinity minus infinity is NaN and would fail
    // a tolerance check on two equal empty boxes.
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(same(actual[i].minimum, expected[i].minimum) && same(actual[i].maximum, expected[i].maximum))
            << "box " << i;
}

using MeshStream = embree_fixture;

TEST_F(MeshStream, DefaultMeshWrittenNowIsTheLastLayout)
{
    auto mesh = make_mesh();
    const std::string expected = unused_node_body + "01000000 00000000 01000000" + default_geometry + default_box;
    const std::string body = write_body_at(mesh, v124);
    EXPECT_EQ(to_hex(body), to_hex(hex(expected)));
    // 12 bytes for the two flag words and the face-group count, 72 for the geometry and 24 for the
    // one box. The geometry is 40 for the positions with their count, 4 each for the two empty
    // arrays, 16 for the triangle and 8 for the face group.
    EXPECT_EQ(body.size() - hex(unused_node_body).size(), 108u);
}

// Whether the geometry is left out: only for a mesh flagged external, only when the option is a true bool.
TEST_F(MeshStream, GeometryIsLeftOutOnlyForExternalMeshesWithTheOption)
{
    const std::string with_geometry = unused_node_body + "01000000 00000000 01000000" + default_geometry + default_box;
    const std::string without = unused_node_body + "00000000 00000000 01000000";
    // The member expected is a reference to one of the two strings above, so those must outlive
    // the cases.
    struct case_t {
        const char* name;
        std::int32_t flags;
        iface::any_map options;
        const std::string& expected;
    };
    // The int 1 and the text "true" must behave like a missing option: option_set accepts nothing
    // but a bool, and checks the type before the cast that would otherwise throw. Flags 3 shows
    // that the external bit is tested by mask and not by comparing the whole word.
    const std::vector<case_t> cases{
        {"external, option true", 1, {{mesh_stream::no_geometry_option, true}}, without},
        {"other flag bits do not matter", 3, {{mesh_stream::no_geometry_option, true}}, without},
        {"not external, option true", 0, {{mesh_stream::no_geometry_option, true}}, with_geometry},
        {"external, option false", 1, {{mesh_stream::no_geometry_option, false}}, with_geometry},
        {"external, no option", 1, {}, with_geometry},
        {"external, option an int", 1, {{mesh_stream::no_geometry_option, 1}}, with_geometry},
        {"external, option a text", 1, {{mesh_stream::no_geometry_option, std::string("true")}}, with_geometry},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = make_mesh();
        mesh->set_flags(c.flags);
        EXPECT_EQ(to_hex(write_body_at(mesh, v124, c.options)), to_hex(hex(c.expected)));
    }

    // read back: an empty mesh that keeps its face-group count and is flagged external
    bool consumed = false;
    // The twelve bytes after the node body are all that is stored here, so the flag, the empty
    // arrays and the count checked below come from the three words alone.
    auto read = read_body_at(hex(without), v124, consumed);
    EXPECT_TRUE(consumed);
    const triangle_mesh_imp_t& imp = imp_of(read);
    EXPECT_EQ(read->get_flags(), api::i_triangle_mesh_t::external_geometry);
    EXPECT_EQ(imp.face_group_count(), 1);
    EXPECT_TRUE(imp.data().positions.empty() && imp.data().triangles.empty());
    EXPECT_EQ(imp.area(), 0.0f);
    EXPECT_TRUE(imp.bounds().empty());
    // An empty box starts with its minimum at plus infinity, so bounds without a single vertex
    // keep that value.
    EXPECT_EQ(imp.bounds().minimum.x, INFINITY);
    // The mesh is built even without geometry, so code that asks for the scene gets one with
    // nothing in it rather than null.
    EXPECT_NE(imp.embree_scene(), nullptr);
}

// When geometry is false, box is null and must not be followed. Otherwise it points to one of the
// namespace-scope strings, which outlive the returned cases.
struct version_case_t {
    const char* name;
    std::int32_t version;
    std::string body; // after the node body
    bool geometry;
    const std::string* box; // the face-group box expected after reading
};

// Hand-built bodies of every layout, each holding the default triangle. Stored bounds are the far box
// everywhere: they are read past, and the bounds come from the positions.
std::vector<version_case_t> version_cases()
{
    // Where two far boxes follow each other, the first is the face-group box and the second the
    // bounds; before 1.0.5 a lone far box is the bounds. The acceleration word FFFFFFFF shows that
    // any nonzero value announces a block. In the last case the sizes are -1 and the smallest
    // int32, and both are clamped to 0.
    return {
        {"1.2.4, boxes stored", v124, "01000000 00000000 01000000" + default_geometry + far_box, true, &far_box},
        {"1.2.4, any nonzero word stores geometry", v124, "02000000 00000000 01000000" + default_geometry + far_box,
         true, &far_box},
        {"1.2.4, geometry left out", v124, "00000000 00000000 01000000", false, nullptr},
        {"1.2.4, with a hierarchy block", v124,
         "01000000 FFFFFFFF 01000000" + default_geometry + far_box + far_box + bvh4_block, true, &far_box},
        {"1.2.4, no geometry but an empty block", v124, "00000000 01000000 01000000" + far_box + empty_block, false,
         nullptr},
        {"1.1.4, first with flag words", v114, "01000000 00000000 01000000" + default_geometry + far_box, true,
         &far_box},
        {"1.1.3, no flag words: bounds and block follow", v113,
         "01000000" + default_geometry + far_box + far_box + bvh4_block, true, &far_box},
        {"1.0.5, first with boxes", v105, "01000000" + default_geometry + far_box + far_box + empty_block, true,
         &far_box},
        {"1.0.4, boxes computed", v104, "01000000" + default_geometry + far_box + empty_block, true, &default_box},
        {"0.8.1, first with the legacy block", v081, "01000000" + default_geometry + far_box + bvh4_block, true,
         &default_box},
        {"0.8.0, oldest block with its payloads", v080,
         "01000000" + default_geometry + oldest_block("03000000", "02000000", 5), true, &default_box},
        {"0.8.0, negative counts read no payload", v080,
         "01000000" + default_geometry + oldest_block("FFFFFFFF", "00000080", 0), true, &default_box},
    };
}

// Checking that every byte was consumed matters most for the acceleration blocks: their content is
// dropped, so a wrong skip length would show nowhere else.
TEST_F(MeshStream, EveryStoredLayoutReads)
{
    for (const version_case_t& c : version_cases()) {
        SCOPED_TRACE(c.name);
        bool consumed = false;
        auto mesh = read_body_at(hex(unused_node_body + c.body), c.version, consumed);
        EXPECT_TRUE(consumed);
        const triangle_mesh_imp_t& imp = imp_of(mesh);
        EXPECT_EQ(imp.face_group_count(), 1);
        EXPECT_NE(imp.embree_scene(), nullptr);
        // Without geometry there is no triangle to compare, but the face group must still answer
        // with an empty box instead of failing on a missing one.
        if (!c.geometry) {
            EXPECT_EQ(mesh->get_flags(), 1);
            EXPECT_TRUE(imp.data().positions.empty());
            EXPECT_TRUE(imp.face_group_bounds(0, identity_affine_matrix).empty());
            continue;
        }
        EXPECT_EQ(mesh->get_flags(), 0);
        ASSERT_EQ(imp.data().positions.size(), 3u);
        expect_near3(imp.data().positions[2], 0, 1, 0, 0.0f);
        EXPECT_EQ(imp.data().triangles, (std::vector<mesh_triangle_t>{{0, 1, 2}}));
        EXPECT_EQ(imp.data().face_groups, (std::vector<std::int32_t>{0}));
        // Base 2 and height 2 give exactly 2, so no tolerance is needed.
        EXPECT_EQ(imp.area(), 2.0f);
        // The bounds stored in these bodies run from -5 to 5, so getting -1 and 1 proves that they
        // were recomputed from the positions.
        expect_near3(imp.bounds().minimum, -1, -1, 0, 0.0f);
        expect_near3(imp.bounds().maximum, 1, 1, 0, 0.0f);
        // The expected corners come from the same hex text as the body. A far box here proves that
        // the stored box was kept; the default box, for versions before 1.0.5, proves that it was
        // computed.
        const std::string stored = hex(*c.box);
        float box[6];
        std::memcpy(box, stored.data(), sizeof box);
        ASSERT_EQ(imp.data().face_group_boxes.size(), 1u);
        expect_near3(imp.data().face_group_boxes[0].minimum, box[0], box[1], box[2], 0.0f);
        expect_near3(imp.data().face_group_boxes[0].maximum, box[3], box[4], box[5], 0.0f);
    }
}

// Cut anywhere, every layout fails, and the node read into stays empty.
TEST_F(MeshStream, EveryTruncationFailsAndLeavesTheNodeEmpty)
{
    for (const version_case_t& c : version_cases()) {
        SCOPED_TRACE(c.name);
        const std::string whole = hex(unused_node_body + c.body);
        // Starts right after the node body, with no byte of the mesh body present, and ends one
        // byte short of the whole. Each cut must give end_of_stream and no other error, so a count
        // that is only partly there must never be used.
        for (std::size_t length = hex(unused_node_body).size(); length < whole.size(); ++length) {
            iptr<api::i_triangle_mesh_t> target;
            bool consumed = false;
            EXPECT_THROW(read_body_at(whole.substr(0, length), c.version, consumed, &target), iface::end_of_stream)
                << "cut at " << length;
            // The scene is still null because read_body swaps its local mesh in only after the
            // last read and the build.
            EXPECT_EQ(imp_of(target).embree_scene(), nullptr);
            EXPECT_TRUE(imp_of(target).data().positions.empty());
            EXPECT_EQ(target->get_flags(), 0);
        }
    }
}

// The flag and the option together would leave the geometry out from 1.1.4 on. Below that there is
// no word to say so, and the geometry must be written regardless.
TEST_F(MeshStream, OlderVersionsAreWrittenInTheirOwnLayout)
{
    // The default box appears twice for 1.1.3 and 1.0.5, as face-group box and then as bounds, but
    // once for 1.0.4 and 0.8.1, which store only the bounds. For 0.8.0 the geometry is followed by
    // 68 zero bytes, the oldest block with both payload sizes 0.
    auto mesh = make_mesh();
    mesh->set_flags(1);
    const iface::any_map option{{mesh_stream::no_geometry_option, true}};
    // without flag words, the geometry cannot be left out
    const std::vector<std::pair<std::int32_t, std::string>> cases{
        {v113, "01000000" + default_geometry + default_box + default_box + empty_block},
        {v105, "01000000" + default_geometry + default_box + default_box + empty_block},
        {v104, "01000000" + default_geometry + default_box + empty_block},
        {v081, "01000000" + default_geometry + default_box + empty_block},
        {v080, "01000000" + default_geometry + zeros(68)},
    };
    for (const auto& [version, expected] : cases) {
        // A failure shows the packed number in decimal: 1.1.3 appears as 65795.
        SCOPED_TRACE(version);
        const std::string body = write_body_at(mesh, version, option);
        EXPECT_EQ(to_hex(body), to_hex(hex(unused_node_body + expected)));
        bool consumed = false;
        // Reading the bytes back ties the writer to the reader, since the text above checks only
        // the writer.
        read_body_at(body, version, consumed);
        EXPECT_TRUE(consumed);
    }
}

TEST_F(MeshStream, RoundTripKeepsEveryArrayAtEveryVersion)
{
    // Four vertices, three triangles and four face groups, of which only 3 and 0 are used. Groups
    // 1 and 2 therefore have empty boxes with infinite corners, which must survive both being
    // stored and being computed. Normals and texture coordinates are given for all four vertices,
    // so no array is empty.
    auto mesh = make_mesh(mesh_input_t{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 2.5f},
                                       {0, 0, 1, 0, 0.5f, 1, 0, 0, -1, 1, 0, 0},
                                       {0, 0, 1, 0, 1, 1, 0.25f, -3},
                                       {0, 1, 2, 0, 2, 3, 3, 2, 1},
                                       4,
                                       {3, 0, 3}});
    // A reference into the mesh, not a copy: mesh has to stay alive and unchanged through the
    // loop.
    const triangle_mesh_data_t& original = imp_of(mesh).data();
    for (std::int32_t version : {v124, v114, v113, v105, v104, v081, v080}) {
        SCOPED_TRACE(version);
        bool consumed = false;
        auto read = read_body_at(write_body_at(mesh, version), version, consumed);
        EXPECT_TRUE(consumed);
        const triangle_mesh_data_t& again = imp_of(read).data();
        ASSERT_EQ(again.positions.size(), original.positions.size());
        for (std::size_t i = 0; i < original.positions.size(); ++i) {
            expect_near3(again.positions[i], original.positions[i].x, original.positions[i].y,
                         original.positions[i].z, 0.0f);
            expect_near3(again.normals[i], original.normals[i].x, original.normals[i].y, original.normals[i].z, 0.0f);
            EXPECT_EQ(again.texcoords[i], original.texcoords[i]);
        }
        EXPECT_EQ(again.triangles, original.triangles);
        EXPECT_EQ(again.face_groups, original.face_groups);
        EXPECT_EQ(again.face_group_count, 4);
        // From 1.0.5 this compares stored boxes, and below that boxes computed again on reading.
        // Both must equal the original ones exactly.
        expect_same_boxes(again.face_group_boxes, original.face_group_boxes);
        // The area is not in the stream. It is derived again from positions that came back bit for
        // bit, so exact equality can be asked for.
        EXPECT_EQ(again.total_area, original.total_area);
    }
}

// A mesh read without geometry keeps one (empty) box per face group, so writing it later with its
// geometry stores as many boxes as the count announces and reads back.
TEST_F(MeshStream, MeshReadWithoutGeometryWritesAConsistentBody)
{
    bool consumed = false;
    auto read = read_body_at(hex(unused_node_body + "00000000 00000000 03000000"), v124, consumed);
    ASSERT_TRUE(consumed);
    // Reading set the flag to external_geometry. With it cleared, write_body stores the geometry
    // whatever the options say.
    read->set_flags(0);
    const std::string body = write_body_at(read, v124);
    // The 20 zero bytes are the counts of the five empty arrays. Three boxes follow, each with its
    // minimum at plus infinity and its maximum at minus infinity, 72 bytes that the count 3 makes
    // the reader expect.
    EXPECT_EQ(to_hex(body), to_hex(hex(unused_node_body + "01000000 00000000 03000000" + zeros(20) +
                                       "0000807F 0000807F 0000807F 000080FF 000080FF 000080FF"
                                       "0000807F 0000807F 0000807F 000080FF 000080FF 000080FF"
                                       "0000807F 0000807F 0000807F 000080FF 000080FF 000080FF")));
    auto again = read_body_at(body, v124, consumed);
    EXPECT_TRUE(consumed);
    EXPECT_EQ(imp_of(again).face_group_count(), 3);
}

// Bodies whose counts or contents break the mesh's invariants, at 1.2.4.
TEST_F(MeshStream, InconsistentStreamsAreRefused)
{
    // Geometry stored, no acceleration data, one face group.
    const std::string head = "01000000 00000000 01000000";
    const std::string three_positions = "03000000" + zeros(36);
    // What follows the positions in a valid body: no normals, no texture coordinates, one triangle
    // over vertices 0, 1 and 2, its face group 0 and one box. Appending it keeps the rest of a
    // case well formed, so that only the intended defect can be the cause of the error.
    const std::string tail = "00000000 00000000 01000000 00000000 01000000 02000000 01000000 00000000" + default_box;
    struct case_t {
        const char* name;
        std::string body;
        const char* message; // part of the error text; empty for an end of stream
    };
    // The counts written FFFFFF7F are 2147483647: they pass the limit check and must then fail for
    // lack of bytes, which the empty message stands for. The body with the undefined acceleration
    // type ends right after the type name, so the error has to come before anything further is
    // read.
    const std::vector<case_t> cases{
        {"vertex count beyond the limit", head + "FFFFFFFF", "vertex count 4294967295"},
        {"vertex count beyond the bytes", head + "FFFFFF7F" + zeros(36), ""},
        {"triangle count beyond the bytes", head + three_positions + "00000000 00000000 FFFFFF7F" + zeros(12), ""},
        {"two normals for three vertices", head + three_positions + "02000000" + zeros(24) + tail, "2 normals for 3"},
        {"one texture coordinate for three vertices", head + three_positions + "00000000 01000000" + zeros(8) +
                                                          "01000000 00000000 01000000 02000000 01000000 00000000",
         "1 texture coordinates for 3"},
        {"face-group entries differ from triangles",
         head + three_positions + "00000000 00000000 01000000 00000000 01000000 02000000 02000000" + zeros(8),
         "2 face-group entries for 1"},
        {"index past the vertices",
         head + three_positions + "00000000 00000000 01000000 00000000 01000000 03000000 01000000 00000000" +
             default_box,
         "refers to vertex 3 of 3"},
        {"face group at the count",
         head + three_positions + "00000000 00000000 01000000 00000000 01000000 02000000 01000000 01000000" +
             default_box,
         "face group 1 of 1"},
        {"negative face-group count", "01000000 00000000 FFFFFFFF", "face-group count -1"},
        {"face-group count beyond the limit", "00000000 00000000 01001000", "face-group count 1048577"},
        {"NaN position", head + "03000000 0000C07F" + zeros(32) + tail, "vertex 0 has a position"},
        {"undefined acceleration type", "01000000 01000000 01000000" + default_geometry + default_box + default_box +
                                            "04000000 00000000 62766838",
         "serialization of this accel type not supported"},
        {"undefined triangle type", "01000000 01000000 01000000" + default_geometry + default_box + default_box +
                                        "04000000 00000000 62766834 0A000000 00000000 747269616E676C653176" +
                                        zeros(8 + 8 + 8 + 4 + 48 + 8),
         "serialization of this triangle type not supported"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so every case starts with a node of its own.
        iptr<api::i_triangle_mesh_t> target;
        bool consumed = false;
        try {
            read_body_at(hex(unused_node_body + c.body), v124, consumed, &target);
            ADD_FAILURE() << "read";
        } catch (const iface::end_of_stream&) {
            // A short stream is caught ahead of the general handler, and only cases with an empty
            // message may end here.
            EXPECT_STREQ(c.message, "");
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            // Every string contains the empty string, so the search above would succeed for any
            // error in a case that expects an end of stream. This line makes such a case fail.
            EXPECT_NE(std::string(c.message), "");
        }
        // Whichever check refused the body, the node must look as it did before the read.
        EXPECT_EQ(imp_of(target).embree_scene(), nullptr);
        EXPECT_TRUE(imp_of(target).data().positions.empty());
    }
}

// The whole object, class id first, through the registry.
TEST_F(MeshStream, ObjectGraphCarriesTheMesh)
{
    // The corners (0, 0, 0), (2, 0, 0) and (0, 4, 0) give an area of 2 * 4 / 2 = 4. The one
    // triangle is in group 1 of 2, so a reader that lost the face groups and left zeros would be
    // noticed.
    auto mesh = make_mesh(mesh_input_t{{0, 0, 0, 2, 0, 0, 0, 4, 0}, {}, {}, {0, 1, 2}, 2, {1}});
    auto stream = std::make_shared<std::stringstream>();
    iface::make_writer(stream, v124)->write_object(query<iface::i_serializable_t>(mesh));
    const std::string bytes = stream->str();
    // Pins the first 24 bytes of the object stream, which include the 16 bytes of the class id.
    EXPECT_EQ(to_hex(bytes.substr(0, 24)), to_hex(hex("02000000 00000000 6BDF2865 762B 4a2e A53F 6915463F8ACA")));
    iptr<iface::i_serializable_t> read;
    // The registry is needed here because the reader itself has to make the node from the class
    // id. In read_body_at the node already exists, and null is passed instead.
    iface::make_reader(test_bytes::stream_of(bytes), value_testing::registry(), v124)->read_object(read);
    const auto geometry = query<i_surface_geometry_t>(read);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->area(), 4.0f);
    EXPECT_EQ(geometry->face_group_count(), 2);
    EXPECT_EQ(geometry->face_group_indices(), (std::vector<std::int32_t>{1}));
}

} // namespace
