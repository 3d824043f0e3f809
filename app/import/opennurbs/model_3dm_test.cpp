// The .3dm reader: files saved by the modeller's own file library (fixtures/, made by make_fixtures.js) read
// as the generator set them, our writer's files read the same, damaged files refused, and the model check's
// refusals.
#include "app/import/opennurbs/model_3dm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "app/import/opennurbs/writer_3dm.h"
#include "integration/archive_3dm.h"

namespace dorevezuvi::opennurbs {
namespace {

// Makes a distinct UUID from a small number. The 0x5a in the last byte keeps even id(0) from being
// the nil UUID.
uuid_t id(std::uint32_t n)
{
    uuid_t u;
    u.data1 = n;
    u.data4[7] = 0x5a;
    return u;
}

// Four corners of a unit square with one quad and one triangle, the triangle {0, 2, 3, 3}
// repeating its third index as mesh_t asks. The normals and texture coordinates match the vertex
// count, so has_normals() and has_texture_coordinates() hold. The highest index is 3, which makes
// 4 the first one out of range.
mesh_t quad_mesh()
{
    mesh_t mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2, 3}, {0, 2, 3, 3}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.texture_coordinates = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return mesh;
}

// Sets the type, id and name and leaves the rest at its defaults: layer 0, no material, mode 0 (a
// placed object), identity transform and no geometry. Callers add what their type needs.
object_t object_of(object_type_t type, std::uint32_t n, const std::u32string& name)
{
    object_t o;
    o.type = std::uint32_t(type);
    o.id = id(n);
    o.attributes.name = name;
    return o;
}

// A valid model that uses each part the reader fills. Other tests reach into it by position, so
// the order of objects matters: 0 the plate mesh, 1 the brep, 2 the definition's member, 3 the
// reference, 4 the extrusion. Adding or moving an object also changes the counts of 5 expected
// elsewhere.
model_t sample_model()
{
    model_t model;
    model.unit_system = 19;
    view_t view;
    view.name = U"Perspective";
    view.location = {1, 2, 3};
    model.views.push_back(view);
    // The same view is changed and pushed again, so the parallel view keeps the location {1, 2, 3}
    // of the first.
    view.name = U"Top";
    view.projection = std::int32_t(projection_t::parallel);
    model.views.push_back(view);
    material_t red;
    // U+1F600 lies above U+FFFF, so in the file it takes two UTF-16 units and the name's stored
    // count differs from its length here.
    red.name = U"Red \U0001F600";
    red.diffuse = colour_t::rgb(255, 0, 0);
    red.transparency = 0.25;
    red.shine = 12;
    model.materials.push_back(red);
    model.layers.push_back({U"Default", colour_t::rgb(10, 20, 30), 0});
    // An empty name is stored with a count of 0 and no terminating zero, a different path through
    // the string code from a name with text. The material index of -1 stands for no material.
    model.layers.push_back({U"", colour_t::rgb(1, 2, 3), -1});

    auto mesh = object_of(object_type_t::mesh, 1, U"Plate");
    mesh.mesh = quad_mesh();
    mesh.attributes.material_source = 1;
    mesh.attributes.material_index = 0;
    model.objects.push_back(mesh);

    auto brep = object_of(object_type_t::brep, 2, U"Box");
    brep.render_meshes = {quad_mesh(), quad_mesh()};
    // Without normals this render mesh has an empty normals buffer, so the round trip covers a
    // mesh with one optional buffer missing beside one that has both.
    brep.render_meshes[1].normals.clear();
    brep.attributes.layer_index = 1;
    model.objects.push_back(brep);

    auto member = object_of(object_type_t::mesh, 3, U"Member");
    member.mesh = quad_mesh();
    member.attributes.mode = 3;
    model.objects.push_back(member);
    // No object has id(999). A definition may list a member that the file does not hold: the id is
    // read back as it stands and check_model still accepts the model.
    model.definitions.push_back({id(100), U"Block", {id(3), id(999)}});

    auto reference = object_of(object_type_t::instance_reference, 4, U"Ref");
    reference.definition_id = id(100);
    // The transform is stored row by row, so element 3 is the end of the first row: a move by 5
    // along x.
    reference.xform[3] = 5;
    model.objects.push_back(reference);
    model.objects.push_back(object_of(object_type_t::extrusion, 5, U"Tube"));
    return model;
}

// Compares with exact equality, since the reader is expected to return the very floats that were
// written. A NaN would fail here even if it came back unchanged.
void expect_same_mesh(const mesh_t& a, const mesh_t& b)
{
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.faces, b.faces);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.texture_coordinates, b.texture_coordinates);
}

TEST(model_3dm, EveryLayoutReadsBackWhatWasWritten)
{
    const model_t model = sample_model();
    // The layouts fall on both sides of the changes in the format: 4 and 5 have 4-byte chunk
    // lengths, 50 and up have 8-byte ones, and 60 and up wrap materials and definitions in a chunk
    // that holds their id and name.
    const write_options_t layouts[] = {{80}, {70}, {60}, {50}, {5}, {4}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.archive_version);
        const auto bytes = write_model(model, layout);
        const model_t back = read_model(bytes.data(), bytes.size());
        EXPECT_EQ(back.archive_version, layout.archive_version);
        EXPECT_EQ(back.unit_system, 19);
        ASSERT_EQ(back.views.size(), 2u);
        EXPECT_EQ(back.views[0].name, U"Perspective");
        EXPECT_TRUE(back.views[0].is_perspective());
        EXPECT_FALSE(back.views[1].is_perspective());
        EXPECT_EQ(back.views[0].location, (std::array<double, 3>{1, 2, 3}));
        ASSERT_EQ(back.materials.size(), 1u);
        EXPECT_EQ(back.materials[0].name, U"Red \U0001F600");
        EXPECT_EQ(back.materials[0].diffuse.red(), 255);
        EXPECT_EQ(back.materials[0].specular.packed, colour_t::rgb(255, 255, 255).packed);
        EXPECT_EQ(back.materials[0].transparency, 0.25);
        EXPECT_EQ(back.materials[0].shine, 12);
        ASSERT_EQ(back.layers.size(), 2u);
        EXPECT_EQ(back.layers[0].material_index, 0);
        EXPECT_EQ(back.layers[1].colour.blue(), 3);
        EXPECT_TRUE(back.layers[1].name.empty());
        ASSERT_EQ(back.definitions.size(), 1u);
        EXPECT_EQ(back.definitions[0].object_ids, (std::vector<uuid_t>{id(3), id(999)}));
        ASSERT_EQ(back.objects.size(), 5u);
        expect_same_mesh(back.objects[0].mesh, model.objects[0].mesh);
        EXPECT_EQ(back.objects[0].attributes.source(), material_source_t::from_object);
        ASSERT_EQ(back.objects[1].render_meshes.size(), 2u);
        expect_same_mesh(back.objects[1].render_meshes[1], model.objects[1].render_meshes[1]);
        EXPECT_TRUE(back.objects[2].attributes.is_instance_definition_object());
        EXPECT_EQ(back.objects[3].definition_id, id(100));
        EXPECT_EQ(back.objects[3].xform[3], 5);
        EXPECT_TRUE(back.objects[4].is(object_type_t::extrusion));
        // find_object returns a pointer into the model's own vector, so it equals the element's
        // address and lasts only as long as the vector is left unchanged.
        EXPECT_EQ(back.find_object(id(4)), &back.objects[3]);
        EXPECT_EQ(back.find_object(id(999)), nullptr);
        EXPECT_EQ(check_model(back), "");
    }
}

// Faces are stored with 1-, 2- or 4-byte indices by the vertex count: the widest index survives each width.
TEST(model_3dm, FaceIndicesTakeTheirWidthFromTheVertexCount)
{
    // The counts sit around the limits of each width. With 256 vertices the highest index is 255,
    // the largest one byte holds, and with 65536 it is 65535, the largest for two bytes; read as
    // signed numbers, both would come back as -1. With 70000 vertices the index 69999 needs four
    // bytes.
    for (const std::int32_t vertices : {3, 255, 256, 65535, 65536, 70000}) {
        model_t model;
        auto object = object_of(object_type_t::mesh, 1, U"Fan");
        object.mesh.vertices.assign(std::size_t(vertices), {0, 0, 0});
        // A triangle and a quad, both using the highest index. For 3 vertices they are {0, 1, 2,
        // 2} and {2, 1, 0, 1}; the second repeats a corner, which is_valid() allows, as it looks
        // at the range of indices and not at a face's shape.
        object.mesh.faces = {{0, 1, vertices - 1, vertices - 1}, {vertices - 1, vertices - 2, 0, 1}};
        model.objects.push_back(object);
        const auto bytes = write_model(model);
        const model_t back = read_model(bytes.data(), bytes.size());
        ASSERT_EQ(back.objects.size(), 1u);
        EXPECT_EQ(back.objects[0].mesh.faces, object.mesh.faces) << vertices;
        EXPECT_TRUE(back.objects[0].mesh.is_valid()) << vertices;
    }
}

TEST(model_3dm, SignatureAndArchiveVersions)
{
    const auto good = write_model(sample_model());
    // Each case pairs the version text put into the header with the layout the rest is written in.
    // The refused ones include neighbours of known versions (1, 6, 61), a number of three digits,
    // a text with a space between its digits and a blank one, so the field has to be read as a
    // whole and matched against the known versions.
    const struct {
        const char* version;
        int written; // the layout the file is written in
        bool read;
    } cases[] = {{"       2", 5, true},  {"       3", 5, true},  {"       4", 5, true},   {"       5", 5, true},
                 {"      50", 50, true}, {"      60", 60, true}, {"      70", 70, true}, {"      80", 80, true},
                 // files of the later versions saved by an older library keep the older layouts
                 {"      60", 50, true}, {"      70", 50, true},
                 {"       1", 5, false}, {"       6", 5, false}, {"       8", 5, false}, {"      61", 60, false},
                 {"      90", 80, false}, {"     100", 80, false}, {"       0", 5, false}, {"    5 0 ", 50, false},
                 {"        ", 5, false}};
    for (const auto& c : cases) {
        auto bytes = write_model(sample_model(), {c.written});
        // The version's 8 characters follow the 24 of the signature. They are overwritten in place
        // without a terminating zero, so every later byte keeps its offset.
        std::memcpy(bytes.data() + 24, c.version, 8);
        // For accepted versions the test asks only that reading does not throw. The values are not
        // compared, since the label and the layout differ in several of these cases.
        if (c.read)
            EXPECT_NO_THROW(read_model(bytes.data(), bytes.size())) << c.version;
        else
            EXPECT_THROW(read_model(bytes.data(), bytes.size()), read_error) << c.version;
    }
    auto wrong = good;
    wrong[0] = 'X';
    EXPECT_THROW(read_model(wrong.data(), wrong.size()), read_error);
    // 20 bytes end inside the 24-character signature, so the reader has to look at the size before
    // it compares.
    EXPECT_THROW(read_model(good.data(), 20), read_error);
}

TEST(model_3dm, DamagedFilesAreRefused)
{
    // The cuts below start at 32, just after the signature and version, and advance by 7. As 7
    // shares no factor with 4 or 8, they fall at varying places inside the 4- and 8-byte fields
    // and not just between them.
    const auto good = write_model(sample_model());
    // Every cut short of the end mark loses a chunk or the mark itself.
    for (std::size_t cut = 32; cut < good.size(); cut += 7)
        EXPECT_THROW(read_model(good.data(), cut), read_error) << cut;

    // A flipped byte inside an object's attributes fails their CRC.
    const std::u32string name = U"Plate";
    // The needle is the name as the file stores it: a 4-byte count, 6 for "Plate" with its zero,
    // then two bytes for each unit.
    std::vector<unsigned char> needle;
    put_string(needle, name);
    auto flipped = good;
    const auto at = std::search(flipped.begin(), flipped.end(), needle.begin(), needle.end());
    // Stops the test if the name is not found, as the next line would otherwise write past the
    // end.
    ASSERT_NE(at, flipped.end());
    // Byte 6 is the low byte of the second unit, after 4 bytes of count and 2 of 'P'. Flipping its
    // lowest bit turns 'l' (0x6C) into 'm' (0x6D). The result is still a well-formed string of the
    // same length, so only the checksum can tell that it changed.
    at[6] ^= 1;
    EXPECT_THROW(read_model(flipped.data(), flipped.size()), read_error);
}

// A file whose object table holds one record.
std::vector<unsigned char> file_with_object(const chunk_body_t& record)
{
    // Bodies are filled from the inside out, because a chunk states its body's length and that
    // must be complete before it is wrapped. They share version 50, which fixes the chunk lengths
    // at 8 bytes; mixing versions would put lengths of another width into the file.
    chunk_body_t table(50), tables(50);
    table.chunk(code::object_record, record);
    tables.chunk(code::object_table, table);
    return file_of_tables(tables);
}

// A mesh object whose mesh data is hand-made.
std::vector<unsigned char> file_with_mesh_data(const chunk_body_t& data)
{
    // The record ends after its geometry, with no attributes and no end chunk. The reader accepts
    // that, as the one-vertex mesh in the huge-counts test shows, so a refusal of such a file
    // comes from the mesh data.
    chunk_body_t record(50);
    record.short_chunk(code::object_type, 0x20);
    record.nested(class_chunk(class_id::mesh, data));
    return file_with_object(record);
}

// Mesh data up to its face array: the counts, then the domains, boxes and flags left at zero but for the
// meshing parameters' flag.
chunk_body_t mesh_header(std::int32_t vertices, std::int32_t faces, std::int32_t index_size, int major = 3,
                         std::uint8_t parameters = 0, bool face_array = true)
{
    // Callers break one thing at a time through the parameters. A parameters value of 1 announces
    // a chunk that is not there, and face_array = false ends the data where the index size should
    // come. What follows the index size is left to the caller.
    chunk_body_t out(50);
    out.version(major, 0);
    out.put(vertices);
    out.put(faces);
    out.zeros(148);
    out.put(parameters);
    out.zeros(4);
    if (face_array)
        out.put(index_size);
    return out;
}

TEST(model_3dm, HugeCountsAreRefusedBeforeMemoryIsSetAside)
{
    // Each case defeats a simpler test. The smallest 32-bit number times 4 wraps to 0 in 32-bit
    // arithmetic. A million triangles or quads with 1-byte indices need 4,000,000 bytes, while 20
    // follow. In the last case 100,000,000 vertices of 12 bytes agree exactly with the declared
    // 1,200,000,000, so the count has to be held against the bytes really present.
    const struct {
        const char* what;
        std::int32_t vertices, faces;
        std::uint32_t stored_vertex_bytes; // the vertex buffer's declared size, with nothing behind it
    } cases[] = {
        {"negative vertex count", -1, 0, 0},
        {"vertices past 2^31 bytes", 0x7FFFFFFF, 0, 0},
        {"negative face count", 4, std::numeric_limits<std::int32_t>::min(), 48},
        {"faces past the record", 4, 1000000, 48},
        {"vertices past what the bytes can inflate to", 100000000, 0, 1200000000},
    };
    for (const auto& c : cases) {
        auto data = mesh_header(c.vertices, c.faces, 1);
        // With no faces this number stands directly behind the index size, where the vertex buffer
        // begins. In the cases with a face count it stands where the face indices would start.
        data.put(c.stored_vertex_bytes);
        data.zeros(16);
        const auto bytes = file_with_mesh_data(data);
        EXPECT_THROW(read_model(bytes.data(), bytes.size()), read_error) << c.what;
    }
    // A vertex with its buffer present reads.
    auto data = mesh_header(1, 0, 1);
    const float vertex[3] = {1, 2, 3};
    data.compressed(vertex, 12);
    // Four empty buffers follow the vertices, so this mesh has neither normals nor texture
    // coordinates.
    for (int empty = 0; empty < 4; ++empty)
        data.compressed(nullptr, 0);
    const auto bytes = file_with_mesh_data(data);
    const model_t model = read_model(bytes.data(), bytes.size());
    ASSERT_EQ(model.objects.size(), 1u);
    EXPECT_EQ(model.objects[0].mesh.vertices[0][2], 3.0f);
}

TEST(model_3dm, DamagedMeshesAreRefused)
{
    // The mesh with index size 3 has no faces, so the size itself must be refused even though no
    // index is read with it. In the second case the flag says that a chunk of meshing parameters
    // follows, but zeros and the index size stand there. In the third the data ends before the
    // index size.
    const struct {
        const char* what;
        chunk_body_t data;
    } cases[] = {
        {"index size 3", mesh_header(0, 0, 3)},
        {"meshing parameters that are no chunk", mesh_header(0, 0, 1, 3, 1)},
        {"no face array", mesh_header(0, 0, 1, 3, 0, false)},
    };
    for (const auto& c : cases) {
        const auto bytes = file_with_mesh_data(c.data);
        EXPECT_THROW(read_model(bytes.data(), bytes.size()), read_error) << c.what;
    }
}

// A mesh or brep of a class version the reader does not know is left out with its reason; what comes before
// and after it reads.
TEST(model_3dm, GeometryOfUnknownVersionsIsLeftOutWithItsReason)
{
    // Each geometry is a complete class chunk, so its length lets the reader step over it.
    // Versions below and above 3 are covered, and the expected reason carries both the major and
    // the minor number.
    const struct {
        const char* what;
        object_type_t type;
        std::vector<unsigned char> geometry;
        const char* reason;
    } cases[] = {
        {"mesh 1.0", object_type_t::mesh, class_chunk(class_id::mesh, mesh_header(0, 0, 1, 1)),
         "a mesh of version 1.0, which this reader does not know"},
        {"mesh 4.0", object_type_t::mesh, class_chunk(class_id::mesh, mesh_header(0, 0, 1, 4)),
         "a mesh of version 4.0, which this reader does not know"},
        {"brep 4.2", object_type_t::brep,
         [] {
             // The data holds nothing but its version, so the reader has to decide from that
             // alone, before it tries to read any field.
             chunk_body_t brep(50);
             brep.version(4, 2);
             return class_chunk(class_id::brep, brep);
         }(),
         "a brep of version 4.2, which this reader does not know"},
        {"brep with a mesh 5.0", object_type_t::brep,
         [] {
             // Empty topology arrays and box, then one face with a render mesh.
             chunk_body_t data(50), empty_array(50), faces(50);
             // The brep itself has the known version 3.0; only the mesh inside it is unknown. That
             // one mesh is enough for the whole brep to be left out, and its reason wraps the
             // mesh's own.
             data.version(3, 0);
             empty_array.version(1, 0);
             empty_array.put(std::int32_t(0));
             for (int array = 0; array < 8; ++array)
                 data.chunk(code::anonymous, empty_array);
             data.zeros(6 * 8);
             // The flag of the one face, set, so a mesh class chunk has to follow it in the same
             // chunk.
             faces.put(std::uint8_t(1));
             faces.nested(class_chunk(class_id::mesh, mesh_header(0, 0, 1, 5)));
             data.chunk(code::anonymous, faces);
             return class_chunk(class_id::brep, data);
         }(),
         "a render mesh of its faces is a mesh of version 5.0, which this reader does not know"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        chunk_body_t table(50), tables(50);
        // The odd object stands between two plain ones. If the reader lost its place in the odd
        // geometry, the third object would not come back whole.
        for (int k = 0; k < 3; ++k) {
            chunk_body_t record(50), attributes(50);
            const bool odd = k == 1;
            // The record still names its real type, mesh or brep. The reader replaces it with 0
            // when it leaves the geometry out.
            record.short_chunk(code::object_type, std::uint32_t(odd ? c.type : object_type_t::mesh));
            record.nested(odd ? c.geometry : class_chunk(class_id::mesh, mesh_data(quad_mesh(), 50)));
            // The attributes come after the geometry in the record. Reading the odd object's name
            // and id therefore depends on stepping over the geometry by its chunk length.
            attributes.version(2, 0);
            attributes.uuid(id(std::uint32_t(k + 1)));
            attributes.put(std::int32_t(0));
            attributes.put(std::uint8_t(1));
            attributes.string(odd ? U"Odd" : U"Plain");
            attributes.put(std::uint8_t(0));
            record.chunk(code::attributes, attributes);
            record.short_chunk(code::object_end, 0);
            table.chunk(code::object_record, record);
        }
        tables.chunk(code::object_table, table);
        const auto bytes = file_of_tables(tables);
        const model_t model = read_model(bytes.data(), bytes.size());
        ASSERT_EQ(model.objects.size(), 3u);
        for (const std::size_t k : {0u, 2u}) {
            EXPECT_TRUE(model.objects[k].is(object_type_t::mesh));
            EXPECT_EQ(model.objects[k].mesh.vertices.size(), 4u);
            EXPECT_EQ(model.objects[k].left_out, "");
        }
        const object_t& odd = model.objects[1];
        EXPECT_EQ(odd.type, 0u);
        EXPECT_EQ(odd.attributes.name, U"Odd");
        EXPECT_EQ(odd.id, id(2));
        EXPECT_EQ(odd.left_out, c.reason);
        // No partial result stays behind: the brep whose render mesh is unknown ends up with no
        // render meshes at all.
        EXPECT_TRUE(odd.render_meshes.empty());
        // An object that was left out does not make the model invalid, and it adds nothing to the
        // mesh count: of the three objects only the two plain meshes are counted.
        EXPECT_EQ(check_model(model), "");
        EXPECT_EQ(expanded_mesh_count(model), 2u);
    }
}

TEST(model_3dm, UnknownChunksAreSkipped)
{
    // The end mark takes the last 20 bytes in this layout: 4 for its type, 8 for the length of its
    // body and 8 for the file length in that body. It is cut off and put back behind the new
    // chunks unchanged, so it still states the length from before the insertion, and the file has
    // to read all the same.
    auto bytes = write_model(sample_model());
    // An unknown table before the end mark, with its own CRC.
    std::vector<unsigned char> tail(bytes.end() - 20, bytes.end());
    bytes.resize(bytes.size() - 20);
    // The writer adds to the end of the shortened bytes, so the tail may only be put back once
    // both chunks are written. Version 50 makes it use the 8-byte lengths of the rest of the file.
    QuorvelIntegration::archive_writer_t writer(bytes, 50);
    QuorvelIntegration::write_chunk(writer, 0x1000ABCD | QuorvelIntegration::chunk_crc_bit, {1, 2, 3, 4});
    // A short chunk holds its value in the place where others hold a length. If the 7 were taken
    // for a length, the reader would skip 7 bytes into the end mark.
    QuorvelIntegration::write_short_chunk(writer, 0x0000ABCD, 7);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    EXPECT_EQ(read_model(bytes.data(), bytes.size()).objects.size(), 5u);
}

TEST(model_3dm, Utf16NamesDropUnpairedSurrogates)
{
    // The units are given as stored, with their terminating zero. A high half with no partner is
    // dropped without swallowing the 'b' after it, and a low half on its own is dropped too. The
    // pair 0xD83D, 0xDE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. A second zero at the end
    // adds nothing to the name, and no units at all means a count of 0.
    const struct {
        std::vector<std::uint16_t> units;
        std::u32string name;
    } cases[] = {
        {{'a', 0xD800, 'b', 0}, U"ab"},
        {{'a', 0xDC00, 0}, U"a"},
        {{0xD83D, 0xDE00, 0}, U"\U0001F600"},
        {{'x', 0, 0}, U"x"},
        {{}, U""},
    };
    for (const auto& c : cases) {
        // A layer's data up to its name: mode, index, level, material, light, colour, line style.
        chunk_body_t data(50), record(50), table(50), tables(50);
        data.version(1, 0);
        data.zeros(5 * 4 + 4 + 2 + 2 + 8 + 8);
        // The count and units are written by hand, so the lone surrogate halves reach the file
        // exactly as listed. The count includes the zeros, 3 for {'x', 0, 0}.
        data.put(std::uint32_t(c.units.size()));
        for (const auto unit : c.units)
            data.put(unit);
        record.nested(class_chunk(class_id::layer, data));
        table.chunk(code::layer_record, record);
        tables.chunk(code::layer_table, table);
        const auto out = file_of_tables(tables);
        const model_t model = read_model(out.data(), out.size());
        ASSERT_EQ(model.layers.size(), 1u);
        EXPECT_EQ(model.layers[0].name, c.name) << c.units.size();
    }
    // The three characters take one, two and four bytes in UTF-8.
    EXPECT_EQ(to_utf8(U"a\u00e9\U0001F600"), "a\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(model_3dm, CheckRefusesWhatCannotBeImported)
{
    // Each case changes a fresh sample model through a plain function pointer, so its lambda
    // captures nothing and relies on the sample's positions: object 0 is the plate with four
    // vertices and object 3 is the reference to id(100).
    const struct {
        const char* what;
        void (*damage)(model_t&);
    } cases[] = {
        {"face index past the vertices", [](model_t& m) { m.objects[0].mesh.faces[0][1] = 4; }},
        {"negative face index", [](model_t& m) { m.objects[0].mesh.faces[0][0] = -1; }},
        {"NaN vertex", [](model_t& m) { m.objects[0].mesh.vertices[2][1] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite normal", [](model_t& m) { m.objects[0].mesh.normals[0][0] = std::numeric_limits<float>::infinity(); }},
        {"NaN reference transform", [](model_t& m) { m.objects[3].xform[5] = std::numeric_limits<double>::quiet_NaN(); }},
        {"NaN material", [](model_t& m) { m.materials[0].shine = std::numeric_limits<double>::quiet_NaN(); }},
        {"NaN view", [](model_t& m) { m.views[0].up[1] = std::numeric_limits<double>::quiet_NaN(); }},
        {"duplicate definition", [](model_t& m) { m.definitions.push_back(m.definitions[0]); }},
        {"definition placing itself",
         [](model_t& m) {
             // The copy still refers to id(100), and it becomes a member of that same definition,
             // which closes a loop of length one. Mode 3 marks it as a member, so it is not a
             // placed object itself.
             auto self = m.objects[3];
             self.id = id(50);
             self.attributes.mode = 3;
             m.objects.push_back(self);
             m.definitions[0].object_ids.push_back(id(50));
         }},
        {"two definitions placing each other",
         [](model_t& m) {
             // The loop runs id(100), then reference id(51), then definition id(101), then
             // reference id(52) and back to id(100). The reference named to_a needs no new
             // definition_id, because the copied one already points to id(100).
             auto to_b = m.objects[3];
             to_b.id = id(51);
             to_b.definition_id = id(101);
             to_b.attributes.mode = 3;
             auto to_a = m.objects[3];
             to_a.id = id(52);
             to_a.attributes.mode = 3;
             m.objects.push_back(to_b);
             m.objects.push_back(to_a);
             m.definitions[0].object_ids.push_back(id(51));
             m.definitions.push_back({id(101), U"B", {id(52)}});
         }},
        {"an unplaced definition reaching itself",
         [](model_t& m) {
             // No placed object leads to definition id(102). The check has to start from every
             // definition, as a walk from the placed references alone would miss this loop.
             auto loop = m.objects[3];
             loop.id = id(53);
             loop.definition_id = id(102);
             loop.attributes.mode = 3;
             m.objects.push_back(loop);
             m.definitions.push_back({id(102), U"Loop", {id(53)}});
         }},
    };
    for (const auto& c : cases) {
        model_t model = sample_model();
        // The model must pass before it is damaged; otherwise a refusal afterwards would prove
        // nothing about the damage.
        EXPECT_EQ(check_model(model), "") << c.what;
        c.damage(model);
        EXPECT_NE(check_model(model), "") << c.what;
    }
}

TEST(model_3dm, NestingAndExpansionAreBounded)
{
    // A chain of definitions each placing the next once: fine up to the depth limit, refused past it.
    auto chain = [](int depth) {
        // Builds the chain from the inside out. Definition 1000 holds the leaf and reference 2000
        // places it; definition 1001 holds reference 2000 and reference 2001 places that. For
        // depth 3 the path is 2002, 1002, 2001, 1001, 2000, 1000, leaf.
        model_t model;
        auto leaf = object_of(object_type_t::mesh, 1, U"Leaf");
        leaf.mesh = quad_mesh();
        leaf.attributes.mode = 3;
        model.objects.push_back(leaf);
        std::uint32_t inner = 1;
        for (int d = 0; d < depth; ++d) {
            const std::uint32_t definition = 1000 + std::uint32_t(d);
            model.definitions.push_back({id(definition), U"", {id(inner)}});
            auto reference = object_of(object_type_t::instance_reference, 2000 + std::uint32_t(d), U"");
            reference.definition_id = id(definition);
            // Only the outermost reference is a placed object; the inner ones are members of the
            // next definition. For depth 3 the modes are 3, 3, 0.
            reference.attributes.mode = d + 1 < depth ? 3 : 0;
            model.objects.push_back(reference);
            inner = 2000 + std::uint32_t(d);
        }
        return model;
    };
    EXPECT_EQ(check_model(chain(definition_depth_limit)), "");
    // Only the placed reference counts: the references inside definitions are reached through it.
    EXPECT_EQ(expanded_mesh_count(chain(10)), 1u);
    // 64 levels pass and 66 are refused; the test does not fix what 65 gives.
    EXPECT_NE(check_model(chain(definition_depth_limit + 2)), "");

    // Each level placing the next one 40 times: 40^5 copies from a few kilobytes.
    model_t wide;
    // Five levels are needed: 40^4 is 2,560,000, still below the limit of 4,194,304, while 40^5 is
    // 102,400,000. The nesting of five stays far below the depth limit, so the refusal comes from
    // the number of copies.
    auto leaf = object_of(object_type_t::mesh, 1, U"Leaf");
    leaf.mesh = quad_mesh();
    leaf.attributes.mode = 3;
    wide.objects.push_back(leaf);
    // Object ids run from 10 up, clear of the leaf's 1 and of the definitions' 5000 to 5004.
    std::uint32_t inner = 1, next_id = 10;
    for (int level = 0; level < 5; ++level) {
        definition_t definition{id(5000 + std::uint32_t(level)), U"", {}};
        for (int k = 0; k < 40; ++k) {
            auto reference = object_of(object_type_t::instance_reference, next_id, U"");
            // The object just made used next_id before this increment, so the member id and the
            // object's id are the same. Advancing the number earlier would leave the member
            // pointing at nothing.
            definition.object_ids.push_back(id(next_id++));
            reference.attributes.mode = 3;
            reference.definition_id = level == 0 ? id(0) : id(5000 + std::uint32_t(level - 1));
            // The innermost level holds meshes and not references, so the reference with its
            // placeholder id(0) is replaced by a copy of the leaf. The copy needs its own id, as
            // find_object returns the first of equal ids.
            if (level == 0) {
                reference = leaf;
                reference.id = definition.object_ids.back();
            }
            wide.objects.push_back(reference);
        }
        wide.definitions.push_back(definition);
        inner = 5000 + std::uint32_t(level);
    }
    auto top = object_of(object_type_t::instance_reference, next_id, U"Top");
    top.definition_id = id(inner);
    wide.objects.push_back(top);
    // The count stops growing once it passes the limit, but the value it returns has to stay above
    // the limit, so a caller can tell a model that ran over from one that just fits.
    EXPECT_GT(expanded_mesh_count(wide), expansion_limit);
    EXPECT_NE(check_model(wide), "");
}

// The files the modeller's library wrote, with the values make_fixtures.js gave them.
std::vector<unsigned char> fixture_bytes(const std::string& name)
{
    // The directory is a string macro set by the build. Binary mode keeps the bytes as they are on
    // platforms that translate line ends.
    std::ifstream in(std::string(QUORVEL_3DM_FIXTURES) + "/" + name, std::ios::binary);
    // EXPECT is used because googletest's ASSERT macros can return only from void functions. If
    // the file cannot be opened, an empty vector is returned and read_model then refuses it for
    // lack of a signature.
    EXPECT_TRUE(in) << name;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

model_t fixture(const std::string& name)
{
    // The model holds its own strings and vectors, so it outlives this buffer. A read_error is not
    // caught here and ends the calling test.
    const auto bytes = fixture_bytes(name);
    return read_model(bytes.data(), bytes.size());
}

using vertices_t = std::vector<std::array<float, 3>>;
using faces_t = std::vector<std::array<std::int32_t, 4>>;

// Compares views with exact equality; the file keeps these numbers in double precision, so even
// 0.4 comes back bit for bit. The frustum is given as left, right, bottom, top, near, far. The
// name goes with each failure, as one call checks many values.
void expect_view(const view_t& v, const std::u32string& name, projection_t projection, std::array<double, 3> location,
                 std::array<double, 3> direction, std::array<double, 3> up, std::array<double, 6> frustum)
{
    EXPECT_EQ(v.name, name);
    EXPECT_EQ(v.projection, std::int32_t(projection)) << to_utf8(name);
    EXPECT_EQ(v.location, location) << to_utf8(name);
    EXPECT_EQ(v.direction, direction) << to_utf8(name);
    EXPECT_EQ(v.up, up) << to_utf8(name);
    EXPECT_EQ((std::array<double, 6>{v.left, v.right, v.bottom, v.top, v.near, v.far}), frustum) << to_utf8(name);
}

// One check serves the files of every archive version that hold this content, so a difference
// between two layouts shows up as a failure for one file. The coordinates of the meshes are exact
// in single precision, which lets them be compared with ==.
void check_meshes(const model_t& m)
{
    EXPECT_EQ(m.unit_system, 19); // yards
    ASSERT_EQ(m.views.size(), 3u);
    expect_view(m.views[0], U"Persp A", projection_t::perspective, {10, -20, 5}, {-0.5, 1, -0.25}, {0, 0, 1},
                {-0.4, 0.4, -0.3, 0.3, 1, 1000});
    expect_view(m.views[1], U"Top", projection_t::parallel, {0, 0, 50}, {0, 0, -1}, {0, 1, 0}, {-20, 20, -15, 15, 0.5, 100});
    expect_view(m.views[2], U"Down", projection_t::perspective, {1, 2, 30}, {0, 0, -1}, {0, 1, 0},
                {-0.5, 0.5, -0.5, 0.5, 2, 500});
    ASSERT_EQ(m.objects.size(), 2u);
    const object_t& quad_tri = m.objects[0];
    EXPECT_TRUE(quad_tri.is(object_type_t::mesh));
    EXPECT_EQ(quad_tri.attributes.name, U"QuadTri");
    EXPECT_EQ(quad_tri.mesh.vertices, (vertices_t{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {3, 0.5f, 0.25f}}));
    EXPECT_EQ(quad_tri.mesh.faces, (faces_t{{0, 1, 2, 3}, {1, 4, 2, 2}}));
    EXPECT_FALSE(quad_tri.mesh.has_normals());
    EXPECT_FALSE(quad_tri.mesh.has_texture_coordinates());
    const object_t& shaded = m.objects[1];
    EXPECT_EQ(shaded.attributes.name, U"Shaded");
    EXPECT_EQ(shaded.mesh.normals, vertices_t(4, {0, 0, 1}));
    EXPECT_EQ(shaded.mesh.texture_coordinates, (std::vector<std::array<float, 2>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // The modeller's library chose the ids, so the test can only ask that they differ.
    EXPECT_NE(quad_tri.id, shaded.id);
}

// A grid of 20 by 20 vertices with 19 * 19 = 361 quads. Its indices reach 399, past what one byte
// holds, so it covers 2-byte indices. Vertex (i, j) is number j * 20 + i: for i = 3, j = 2 that is
// vertex 43 at (3.5, 4, 0.5), since 5 % 3 = 2. The last quad starts at 18 * 20 + 18 = 378.
void check_grid(const model_t& m)
{
    ASSERT_EQ(m.objects.size(), 1u);
    const mesh_t& grid = m.objects[0].mesh;
    ASSERT_EQ(grid.vertices.size(), 400u);
    ASSERT_EQ(grid.faces.size(), 361u);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(grid.vertices[std::size_t(j * 20 + i)],
                      (std::array<float, 3>{float(i) + 0.5f, float(j * 2), 0.25f * float((i + j) % 3)}));
    EXPECT_EQ(grid.faces[0], (std::array<std::int32_t, 4>{0, 1, 21, 20}));
    EXPECT_EQ(grid.faces[360], (std::array<std::int32_t, 4>{378, 379, 399, 398}));
}

// Shared by the files from version 2 to 80, whose materials are laid out in different ways but
// must give the same values. Fields the generator left alone are checked too, such as the white
// specular of the first material, so a reader that shifts by a field is noticed.
void check_materials(const model_t& m)
{
    EXPECT_EQ(m.unit_system, 2); // millimetres
    ASSERT_EQ(m.materials.size(), 3u);
    EXPECT_EQ(m.materials[0].name, U"Red");
    EXPECT_EQ(m.materials[0].diffuse.packed, colour_t::rgb(200, 10, 20).packed);
    EXPECT_EQ(m.materials[0].ambient.packed, colour_t::rgb(11, 12, 13).packed);
    EXPECT_EQ(m.materials[0].specular.packed, colour_t::rgb(255, 255, 255).packed);
    EXPECT_TRUE(m.materials[1].name.empty());
    EXPECT_EQ(m.materials[1].specular.packed, colour_t::rgb(1, 2, 3).packed);
    const material_t& glass = m.materials[2];
    EXPECT_EQ(glass.name, U"Glass");
    EXPECT_EQ(glass.transparency, 0.25);
    EXPECT_EQ(glass.shine, 0.5);
    EXPECT_EQ(glass.index_of_refraction, 1.5);
    EXPECT_EQ(glass.reflectivity, m.archive_version >= 4 ? 0.125 : 0.0); // not stored below version 4
    EXPECT_EQ(glass.transparent.packed, colour_t::rgb(255, 255, 255).packed);
    ASSERT_EQ(m.layers.size(), 2u);
    EXPECT_EQ(m.layers[0].name, U"Walls");
    EXPECT_EQ(m.layers[0].colour.packed, colour_t::rgb(10, 20, 30).packed);
    EXPECT_EQ(m.layers[0].material_index, 0);
    EXPECT_EQ(m.layers[1].name, U"Layer 02"); // the library names a layer left unnamed
    EXPECT_EQ(m.layers[1].colour.packed, colour_t::rgb(40, 50, 60).packed);
    EXPECT_EQ(m.layers[1].material_index, -1);
    // One object for each material source, and a hidden one. The source is compared through
    // source(), which turns the stored byte into one of three values; the -1 means that the object
    // has no material of its own.
    const struct {
        std::u32string name;
        std::int32_t layer, material;
        material_source_t source;
        std::uint8_t mode;
    } objects[] = {{U"ByObject", 1, 2, material_source_t::from_object, 0},
                   {U"ByLayer", 0, -1, material_source_t::from_layer, 0},
                   {U"ByParent", 1, -1, material_source_t::from_parent, 0},
                   {U"Hidden", 1, -1, material_source_t::from_layer, 1}};
    ASSERT_EQ(m.objects.size(), std::size(objects));
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        const attributes_t& a = m.objects[i].attributes;
        EXPECT_EQ(a.name, objects[i].name);
        EXPECT_EQ(a.layer_index, objects[i].layer) << i;
        EXPECT_EQ(a.material_index, objects[i].material) << i;
        EXPECT_EQ(a.source(), objects[i].source) << i;
        EXPECT_EQ(a.mode, objects[i].mode) << i;
        EXPECT_FALSE(a.is_instance_definition_object());
    }
}

// A cube of side 2 around the origin, one quad for each side. The corners run so that the faces
// look outwards: the bottom one is clockwise seen from above, the top one counter-clockwise. A
// reader that changed the order of corners would fail here.
void check_box_object(const object_t& box)
{
    EXPECT_TRUE(box.is(object_type_t::brep));
    EXPECT_EQ(box.attributes.name, U"Box");
    EXPECT_EQ(box.attributes.source(), material_source_t::from_object);
    EXPECT_EQ(box.attributes.material_index, 0);
    ASSERT_EQ(box.render_meshes.size(), 6u);
    EXPECT_EQ(box.render_meshes[0].vertices, (vertices_t{{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}));
    EXPECT_EQ(box.render_meshes[1].vertices, (vertices_t{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}));
    for (const mesh_t& face : box.render_meshes) {
        EXPECT_EQ(face.faces, (faces_t{{0, 1, 2, 3}}));
        EXPECT_TRUE(face.is_valid());
    }
}

// The box has to be the first object; the count tells whether the tube stands beside it.
void check_box_document(const model_t& m, std::size_t objects)
{
    EXPECT_EQ(m.unit_system, 9); // feet
    ASSERT_EQ(m.views.size(), 1u);
    expect_view(m.views[0], U"Perspective", projection_t::perspective, {6, -8, 5}, {-0.6, 0.8, -0.5}, {0, 0, 1},
                {-0.4, 0.4, -0.3, 0.3, 1, 1000});
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].diffuse.packed, colour_t::rgb(180, 180, 180).packed);
    ASSERT_EQ(m.objects.size(), objects);
    check_box_object(m.objects[0]);
}

void check_box(const model_t& m) { check_box_document(m, 1); }

// The box beside a tube extrusion that carries a render mesh of its own: an extrusion yields no mesh.
void check_render_meshes(const model_t& m)
{
    check_box_document(m, 2);
    EXPECT_TRUE(m.objects[1].is(object_type_t::extrusion));
    EXPECT_EQ(m.objects[1].attributes.name, U"Tube");
    EXPECT_EQ(expanded_mesh_count(m), 6u);
}

// Covers what the other files do not: a view without a name, a name outside ASCII, and directions
// that are not unit vectors, such as {-3, -4, -5}, which have to come back as stored and not
// normalised.
void check_views(const model_t& m)
{
    ASSERT_EQ(m.views.size(), 4u);
    expect_view(m.views[0], U"Persp A", projection_t::perspective, {10, -20, 5}, {-0.5, 1, -0.25}, {0, 0, 1},
                {-0.4, 0.4, -0.3, 0.3, 1, 1000});
    expect_view(m.views[1], U"", projection_t::perspective, {0, -10, 0}, {0, 1, 0}, {0, 0, 1},
                {-0.25, 0.25, -0.125, 0.125, 0.5, 200});
    expect_view(m.views[2], U"Top", projection_t::parallel, {0, 0, 50}, {0, 0, -1}, {0, 1, 0}, {-20, 20, -15, 15, 0.5, 100});
    expect_view(m.views[3], U"Ansicht \u00dcber", projection_t::perspective, {3, 4, 5}, {-3, -4, -5}, {0, 0, 1},
                {-1, 1, -0.75, 0.75, 2, 400});
    ASSERT_EQ(m.objects.size(), 1u);
    EXPECT_EQ(m.objects[0].attributes.name, U"QuadTri");
}

// A brep saved without render meshes is read as a brep with an empty list, not refused. It yields
// nothing to import, so the mesh count is 0.
void check_no_render_meshes(const model_t& m)
{
    ASSERT_EQ(m.objects.size(), 2u);
    EXPECT_TRUE(m.objects[0].is(object_type_t::brep));
    EXPECT_TRUE(m.objects[0].render_meshes.empty());
    EXPECT_TRUE(m.objects[1].is(object_type_t::extrusion));
    EXPECT_EQ(m.objects[1].attributes.name, U"Tube");
    ASSERT_EQ(m.views.size(), 1u);
    EXPECT_TRUE(m.views[0].is_perspective());
    EXPECT_EQ(expanded_mesh_count(m), 0u);
}

// Row-by-row storage puts the offsets at elements 3, 7 and 11.
std::array<double, 16> translation(double x, double y, double z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }

void check_instances(const model_t& m)
{
    ASSERT_EQ(m.definitions.size(), 2u);
    const definition_t& leaf = m.definitions[0];
    const definition_t& branch = m.definitions[1];
    EXPECT_EQ(leaf.name, U"Leaf");
    EXPECT_EQ(branch.name, U"Branch");
    ASSERT_EQ(leaf.object_ids.size(), 1u);
    ASSERT_EQ(branch.object_ids.size(), 2u);
    const object_t* leaf_mesh = m.find_object(leaf.object_ids[0]);
    const object_t* branch_mesh = m.find_object(branch.object_ids[0]);
    const object_t* nested = m.find_object(branch.object_ids[1]);
    // The lookups return null for an id that is not there, so this must stop the check before the
    // pointers are followed.
    ASSERT_TRUE(leaf_mesh && branch_mesh && nested);
    EXPECT_EQ(leaf_mesh->attributes.name, U"Leaf mesh");
    EXPECT_EQ(leaf_mesh->attributes.source(), material_source_t::from_parent);
    EXPECT_EQ(leaf_mesh->mesh.faces, (faces_t{{0, 1, 2, 2}}));
    EXPECT_EQ(branch_mesh->mesh.faces.size(), 1u);
    EXPECT_EQ(nested->attributes.name, U"Nested leaf");
    EXPECT_TRUE(nested->is(object_type_t::instance_reference));
    EXPECT_EQ(nested->definition_id, leaf.id);
    EXPECT_EQ(nested->xform, translation(0, 0, 2));
    for (const object_t* member : {leaf_mesh, branch_mesh, nested})
        EXPECT_TRUE(member->attributes.is_instance_definition_object()) << to_utf8(member->attributes.name);

    // The placed references in file order: the branch moved, the branch scaled by 2, and the leaf
    // moved. The definition pointers refer into the model's own vector, so the ids are compared
    // without writing them down.
    const struct {
        std::u32string name;
        const definition_t* definition;
        std::array<double, 16> xform;
        material_source_t source;
    } placed[] = {{U"Branch A", &branch, translation(5, 6, 7), material_source_t::from_layer},
                  {U"Branch B", &branch, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, material_source_t::from_layer},
                  {U"Leaf C", &leaf, translation(-3, 0, 0), material_source_t::from_object}};
    // Leaves out the members of definitions, which lie in the same object list as the placed ones,
    // and keeps the file's order so that the two lists can be compared by position.
    std::vector<const object_t*> top;
    for (const auto& o : m.objects)
        if (!o.attributes.is_instance_definition_object())
            top.push_back(&o);
    ASSERT_EQ(top.size(), std::size(placed));
    for (std::size_t i = 0; i < std::size(placed); ++i) {
        EXPECT_EQ(top[i]->attributes.name, placed[i].name);
        EXPECT_EQ(top[i]->definition_id, placed[i].definition->id) << i;
        EXPECT_EQ(top[i]->xform, placed[i].xform) << i;
        EXPECT_EQ(top[i]->attributes.source(), placed[i].source) << i;
    }
    // Each branch places its quad and, through the nested leaf, a triangle; the leaf its triangle.
    EXPECT_EQ(expanded_mesh_count(m), 5u);
}

// Both the reading test and the writer test run over this table, so a new row is covered by both.
// The version is the one in the file's header: files with v5 in their name carry 50, while v4 and
// v3 carry 4 and 3.
const struct fixture_case_t {
    const char* file;
    int archive_version;
    void (*check)(const model_t&);
} fixture_cases[] = {
    {"meshes_v5.3dm", 50, check_meshes},
    {"meshes_v4.3dm", 4, check_meshes},
    {"meshes_v3.3dm", 3, check_meshes},
    {"grid_v5.3dm", 50, check_grid},
    {"materials_v5.3dm", 50, check_materials},
    {"materials_v4.3dm", 4, check_materials},
    {"materials_v3.3dm", 3, check_materials},
    {"materials_v2.3dm", 2, check_materials},
    {"box_render_meshes_v5.3dm", 50, check_box},
    {"box_render_meshes_v4.3dm", 4, check_box},
    {"box_render_meshes_v3.3dm", 3, check_box},
    {"no_render_meshes_v5.3dm", 50, check_no_render_meshes},
    {"instances_v5.3dm", 50, check_instances},
    {"instances_v4.3dm", 4, check_instances},
    {"instances_v3.3dm", 3, check_instances},
    {"meshes_v6.3dm", 60, check_meshes},
    {"meshes_v7.3dm", 70, check_meshes},
    {"meshes_v8.3dm", 80, check_meshes},
    {"grid_v8.3dm", 80, check_grid},
    {"materials_v6.3dm", 60, check_materials},
    {"materials_v7.3dm", 70, check_materials},
    {"materials_v8.3dm", 80, check_materials},
    {"render_meshes_v6.3dm", 60, check_render_meshes},
    {"render_meshes_v7.3dm", 70, check_render_meshes},
    {"render_meshes_v8.3dm", 80, check_render_meshes},
    {"instances_v6.3dm", 60, check_instances},
    {"instances_v7.3dm", 70, check_instances},
    {"instances_v8.3dm", 80, check_instances},
    {"views_v6.3dm", 60, check_views},
    {"views_v7.3dm", 70, check_views},
    {"views_v8.3dm", 80, check_views},
};

TEST(model_3dm_fixtures, FilesTheModellerSavedReadAsTheGeneratorSetThem)
{
    // A failed ASSERT inside a check leaves that check only, and the loop goes on to the next
    // file. An exception from reading ends the whole test, so the files after it are not tried.
    for (const auto& c : fixture_cases) {
        SCOPED_TRACE(c.file);
        const model_t model = fixture(c.file);
        EXPECT_EQ(model.archive_version, c.archive_version);
        EXPECT_EQ(check_model(model), "");
        c.check(model);
    }
}

// Compares what the reader fills in, with a as the expected side. The archive version is left out
// on purpose, since the writer test stores one model under several versions. Sizes are asserted
// before each loop because the loops index both sides by a's count.
void expect_same_model(const model_t& a, const model_t& b)
{
    EXPECT_EQ(a.unit_system, b.unit_system);
    ASSERT_EQ(a.views.size(), b.views.size());
    for (std::size_t i = 0; i < a.views.size(); ++i)
        expect_view(b.views[i], a.views[i].name, projection_t(a.views[i].projection), a.views[i].location,
                    a.views[i].direction, a.views[i].up,
                    {a.views[i].left, a.views[i].right, a.views[i].bottom, a.views[i].top, a.views[i].near, a.views[i].far});
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (std::size_t i = 0; i < a.materials.size(); ++i) {
        const material_t &x = a.materials[i], &y = b.materials[i];
        EXPECT_EQ(x.name, y.name);
        // The first element names std::pair, which gives the list its type; the others can then be
        // plain braces.
        for (const auto& [p, q] : {std::pair{x.ambient, y.ambient}, {x.diffuse, y.diffuse}, {x.emission, y.emission},
                                   {x.specular, y.specular}, {x.reflection, y.reflection}, {x.transparent, y.transparent}})
            EXPECT_EQ(p.packed, q.packed) << i;
        EXPECT_EQ((std::array<double, 4>{x.index_of_refraction, x.reflectivity, x.shine, x.transparency}),
                  (std::array<double, 4>{y.index_of_refraction, y.reflectivity, y.shine, y.transparency}));
    }
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (std::size_t i = 0; i < a.layers.size(); ++i) {
        EXPECT_EQ(a.layers[i].name, b.layers[i].name);
        EXPECT_EQ(a.layers[i].colour.packed, b.layers[i].colour.packed);
        EXPECT_EQ(a.layers[i].material_index, b.layers[i].material_index);
    }
    ASSERT_EQ(a.definitions.size(), b.definitions.size());
    for (std::size_t i = 0; i < a.definitions.size(); ++i) {
        EXPECT_EQ(a.definitions[i].id, b.definitions[i].id);
        EXPECT_EQ(a.definitions[i].name, b.definitions[i].name);
        EXPECT_EQ(a.definitions[i].object_ids, b.definitions[i].object_ids);
    }
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        const object_t &x = a.objects[i], &y = b.objects[i];
        SCOPED_TRACE(to_utf8(x.attributes.name));
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.attributes.name, y.attributes.name);
        EXPECT_EQ(x.attributes.layer_index, y.attributes.layer_index);
        EXPECT_EQ(x.attributes.material_index, y.attributes.material_index);
        // The raw byte is compared here and not source(), which would treat all values other than
        // 1 and 3 as equal.
        EXPECT_EQ(x.attributes.material_source, y.attributes.material_source);
        EXPECT_EQ(x.attributes.mode, y.attributes.mode);
        expect_same_mesh(x.mesh, y.mesh);
        ASSERT_EQ(x.render_meshes.size(), y.render_meshes.size());
        for (std::size_t k = 0; k < x.render_meshes.size(); ++k)
            expect_same_mesh(x.render_meshes[k], y.render_meshes[k]);
        EXPECT_EQ(x.definition_id, y.definition_id);
        EXPECT_EQ(x.xform, y.xform);
    }
}

// Our writer is checked against the modeller's files: what it writes of a fixture's content reads the same
// as the fixture, in every archive version it writes.
TEST(model_3dm_fixtures, OurWriterWritesWhatTheModellersFilesHold)
{
    for (const auto& c : fixture_cases) {
        // The comparison is with what was read from the fixture, not with the generator's values.
        // A reflectivity that a version 3 file does not store is therefore 0 on both sides,
        // whichever version is written.
        const model_t original = fixture(c.file);
        for (const int version : {4, 5, 50, 60, 70, 80}) {
            SCOPED_TRACE(testing::Message() << c.file << " as " << version);
            const auto bytes = write_model(original, {version});
            const model_t back = read_model(bytes.data(), bytes.size());
            EXPECT_EQ(back.archive_version, version);
            expect_same_model(original, back);
        }
    }
}

TEST(model_3dm_fixtures, LaterArchiveVersionsAndDamageAreRefused)
{
    std::vector<unsigned char> bytes;
    for (const char* later : {"      90", "     100"}) {
        // Loaded anew for each label, so each case starts from the intact file and differs from it
        // in the version text alone.
        bytes = fixture_bytes("meshes_v8.3dm");
        std::memcpy(bytes.data() + 24, later, 8);
        EXPECT_THROW(read_model(bytes.data(), bytes.size()), read_error) << later;
    }

    // A changed vertex fails its compressed buffer's CRC; a changed name fails the attributes' CRC.
    const model_t model = fixture("meshes_v5.3dm");
    for (const std::u32string& name : {std::u32string(U"QuadTri"), std::u32string(U"Shaded")}) {
        bytes = fixture_bytes("meshes_v5.3dm");
        std::vector<unsigned char> needle;
        put_string(needle, name);
        const auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
        ASSERT_NE(at, bytes.end());
        // Byte 5 is the high byte of the first unit, after the 4-byte count. 'Q' (0x0051) becomes
        // 0x0151, still a valid character in a string of the same length, so only the checksum
        // gives it away.
        at[5] ^= 1;
        EXPECT_THROW(read_model(bytes.data(), bytes.size()), read_error) << to_utf8(name);
    }
    bytes = fixture_bytes("meshes_v5.3dm");
    // The fifth vertex of the first mesh. The search finds its 12 bytes as plain floats, so this
    // small buffer stands in the file without being deflated. It relies on the machine storing
    // floats little-endian, as the file does.
    const float vertex[3] = {3, 0.5f, 0.25f};
    const auto* p = reinterpret_cast<const unsigned char*>(vertex);
    const auto at = std::search(bytes.begin(), bytes.end(), p, p + 12);
    ASSERT_NE(at, bytes.end());
    // 3.0f is stored as 00 00 40 40. Changing the third byte to 41 gives 3.015625, a finite value
    // that check_model would accept, so the damage has to be caught by the buffer's checksum while
    // reading.
    at[2] ^= 1;
    EXPECT_THROW(read_model(bytes.data(), bytes.size()), read_error);
    EXPECT_EQ(model.objects.size(), 2u);
}

} // namespace
} // namespace dorevezuvi::opennurbs
