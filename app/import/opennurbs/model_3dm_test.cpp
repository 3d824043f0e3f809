// The .3dm reader: models written by our writer read back in every layout, damaged files refused, and the
// model check's refusals.
#include "app/import/opennurbs/model_3dm.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "app/import/opennurbs/writer_3dm.h"
#include "integration/archive_3dm.h"

namespace dorevezuvi::opennurbs {
namespace {

uuid_t id(std::uint32_t n)
{
    uuid_t u;
    u.data1 = n;
    u.data4[7] = 0x5a;
    return u;
}

mesh_t quad_mesh()
{
    mesh_t mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2, 3}, {0, 2, 3, 3}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.texture_coordinates = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return mesh;
}

object_t object_of(object_type_t type, std::uint32_t n, const std::u32string& name)
{
    object_t o;
    o.type = std::uint32_t(type);
    o.id = id(n);
    o.attributes.name = name;
    return o;
}

model_t sample_model()
{
    model_t model;
    model.unit_system = 19;
    view_t view;
    view.name = U"Perspective";
    view.location = {1, 2, 3};
    model.views.push_back(view);
    view.name = U"Top";
    view.projection = 0;
    model.views.push_back(view);
    material_t red;
    red.name = U"Red \U0001F600";
    red.diffuse = colour_t::rgb(255, 0, 0);
    red.transparency = 0.25;
    red.shine = 12;
    model.materials.push_back(red);
    model.layers.push_back({U"Default", colour_t::rgb(10, 20, 30), 0});
    model.layers.push_back({U"", colour_t::rgb(1, 2, 3), -1});

    auto mesh = object_of(object_type_t::mesh, 1, U"Plate");
    mesh.mesh = quad_mesh();
    mesh.attributes.material_source = 1;
    mesh.attributes.material_index = 0;
    model.objects.push_back(mesh);

    auto brep = object_of(object_type_t::brep, 2, U"Box");
    brep.render_meshes = {quad_mesh(), quad_mesh()};
    brep.render_meshes[1].normals.clear();
    brep.attributes.layer_index = 1;
    model.objects.push_back(brep);

    auto member = object_of(object_type_t::mesh, 3, U"Member");
    member.mesh = quad_mesh();
    member.attributes.mode = 3;
    model.objects.push_back(member);
    model.definitions.push_back({id(100), U"Block", {id(3), id(999)}});

    auto reference = object_of(object_type_t::instance_reference, 4, U"Ref");
    reference.definition_id = id(100);
    reference.xform[3] = 5;
    model.objects.push_back(reference);
    model.objects.push_back(object_of(object_type_t::extrusion, 5, U"Tube"));
    return model;
}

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
    const write_options_t layouts[] = {{50, 2, false}, {50, 1, false}, {5, 2, false}, {4, 1, false}, {1, 1, true},
                                       {50, 2, true}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.archive_version << "/" << layout.object_version << "/"
                                        << layout.double_vertices);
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
        EXPECT_EQ(back.find_object(id(4)), &back.objects[3]);
        EXPECT_EQ(back.find_object(id(999)), nullptr);
        EXPECT_EQ(check_model(back), "");
        EXPECT_EQ(back.objects[0].mesh.double_vertices.size(), layout.double_vertices ? 4u : 0u);
    }
}

TEST(model_3dm, SignatureAndArchiveVersions)
{
    const auto good = write_model(sample_model());
    const struct {
        const char* version;
        bool read;
    } cases[] = {{"       1", true}, {"       5", true}, {"      50", true}, {"       6", false},
                 {"      60", false}, {"      70", false}, {"       0", false}, {"    5 0 ", false}, {"        ", false}};
    for (const auto& c : cases) {
        auto bytes = write_model(sample_model(), {std::strcmp(c.version, "      50") == 0 ? 50 : 5, 2, false});
        std::memcpy(bytes.data() + 24, c.version, 8);
        if (c.read)
            EXPECT_NO_THROW(read_model(bytes.data(), bytes.size())) << c.version;
        else
            EXPECT_THROW(read_model(bytes.data(), bytes.size()), read_error) << c.version;
    }
    auto wrong = good;
    wrong[0] = 'X';
    EXPECT_THROW(read_model(wrong.data(), wrong.size()), read_error);
    EXPECT_THROW(read_model(good.data(), 20), read_error);
}

TEST(model_3dm, DamagedFilesAreRefused)
{
    const auto good = write_model(sample_model());
    // Every cut short of the end mark loses a chunk or the mark itself.
    for (std::size_t cut = 32; cut < good.size(); cut += 7)
        EXPECT_THROW(read_model(good.data(), cut), read_error) << cut;

    // A flipped byte inside a record's body fails its CRC (the records carry one).
    const std::u32string name = U"Plate";
    std::vector<unsigned char> needle;
    put_string(needle, name);
    auto flipped = good;
    const auto at = std::search(flipped.begin(), flipped.end(), needle.begin(), needle.end());
    ASSERT_NE(at, flipped.end());
    at[6] ^= 1;
    EXPECT_THROW(read_model(flipped.data(), flipped.size()), read_error);
}

// An object table holding one mesh object whose body is hand-made.
std::vector<unsigned char> file_with_mesh_body(const std::vector<unsigned char>& geometry, int object_version)
{
    std::vector<unsigned char> out(file_signature, file_signature + 24);
    const char version[] = "      50";
    out.insert(out.end(), version, version + 8);
    QuorvelIntegration::archive_writer_t writer(out, 50);
    std::vector<unsigned char> record{static_cast<unsigned char>(object_version << 4)};
    const std::uint32_t type = 0x20;
    record.insert(record.end(), reinterpret_cast<const unsigned char*>(&type), reinterpret_cast<const unsigned char*>(&type) + 4);
    put_uuid(record, id(1));
    {
        QuorvelIntegration::archive_writer_t inner(record, 50);
        QuorvelIntegration::write_chunk(inner, code::geometry, geometry);
    }
    std::vector<unsigned char> table;
    {
        QuorvelIntegration::archive_writer_t inner(table, 50);
        QuorvelIntegration::write_chunk(inner, code::object_record, record);
    }
    QuorvelIntegration::write_chunk(writer, code::object_table, table);
    QuorvelIntegration::write_short_chunk(writer, code::end_of_file, out.size());
    return out;
}

std::vector<unsigned char> mesh_header(std::uint32_t vertices, std::uint32_t faces)
{
    std::vector<unsigned char> out{0};
    out.insert(out.end(), reinterpret_cast<const unsigned char*>(&vertices), reinterpret_cast<const unsigned char*>(&vertices) + 4);
    out.insert(out.end(), reinterpret_cast<const unsigned char*>(&faces), reinterpret_cast<const unsigned char*>(&faces) + 4);
    return out;
}

TEST(model_3dm, HugeCountsAreRefusedBeforeMemoryIsSetAside)
{
    for (const int version : {1, 2}) {
        for (const auto& [vertices, faces] : {std::pair<std::uint32_t, std::uint32_t>{0xFFFFFFFFu, 0},
                                              {0, 0x80000000u},
                                              {1000000, 0}}) {
            const auto bytes = file_with_mesh_body(mesh_header(vertices, faces), version);
            EXPECT_THROW(read_model(bytes.data(), bytes.size()), read_error) << version << " " << vertices << " " << faces;
        }
    }
    // The same header with its arrays present reads.
    auto geometry = mesh_header(1, 0);
    const float vertex[3] = {1, 2, 3};
    geometry.insert(geometry.end(), reinterpret_cast<const unsigned char*>(vertex), reinterpret_cast<const unsigned char*>(vertex) + 12);
    const auto bytes = file_with_mesh_body(geometry, 1);
    const model_t model = read_model(bytes.data(), bytes.size());
    ASSERT_EQ(model.objects.size(), 1u);
    EXPECT_EQ(model.objects[0].mesh.vertices[0][2], 3.0f);
}

TEST(model_3dm, UnknownChunksAreSkipped)
{
    auto bytes = write_model(sample_model());
    // An unknown table before the end mark, with its own CRC.
    std::vector<unsigned char> tail(bytes.end() - 12, bytes.end());
    bytes.resize(bytes.size() - 12);
    QuorvelIntegration::archive_writer_t writer(bytes, 50);
    QuorvelIntegration::write_chunk(writer, 0x1000ABCD | QuorvelIntegration::chunk_crc_bit, {1, 2, 3, 4});
    QuorvelIntegration::write_short_chunk(writer, 0x0000ABCD, 7);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    EXPECT_EQ(read_model(bytes.data(), bytes.size()).objects.size(), 5u);
}

TEST(model_3dm, Utf16NamesDropUnpairedSurrogates)
{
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
        std::vector<unsigned char> record{0x10};
        const auto count = std::uint32_t(c.units.size());
        record.insert(record.end(), reinterpret_cast<const unsigned char*>(&count), reinterpret_cast<const unsigned char*>(&count) + 4);
        for (const auto unit : c.units)
            record.insert(record.end(), {static_cast<unsigned char>(unit & 0xff), static_cast<unsigned char>(unit >> 8)});
        record.resize(record.size() + 8, 0); // colour and material index
        std::vector<unsigned char> out(file_signature, file_signature + 24);
        const char version[] = "      50";
        out.insert(out.end(), version, version + 8);
        std::vector<unsigned char> table;
        QuorvelIntegration::archive_writer_t table_writer(table, 50);
        QuorvelIntegration::write_chunk(table_writer, code::layer_record, record);
        QuorvelIntegration::archive_writer_t writer(out, 50);
        QuorvelIntegration::write_chunk(writer, code::layer_table, table);
        QuorvelIntegration::write_short_chunk(writer, code::end_of_file, out.size());
        const model_t model = read_model(out.data(), out.size());
        ASSERT_EQ(model.layers.size(), 1u);
        EXPECT_EQ(model.layers[0].name, c.name) << c.units.size();
    }
    EXPECT_EQ(to_utf8(U"a\u00e9\U0001F600"), "a\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(model_3dm, CheckRefusesWhatCannotBeImported)
{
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
             auto self = m.objects[3];
             self.id = id(50);
             self.attributes.mode = 3;
             m.objects.push_back(self);
             m.definitions[0].object_ids.push_back(id(50));
         }},
        {"two definitions placing each other",
         [](model_t& m) {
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
        EXPECT_EQ(check_model(model), "") << c.what;
        c.damage(model);
        EXPECT_NE(check_model(model), "") << c.what;
    }
}

TEST(model_3dm, NestingAndExpansionAreBounded)
{
    // A chain of definitions each placing the next once: fine up to the depth limit, refused past it.
    auto chain = [](int depth) {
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
            reference.attributes.mode = d + 1 < depth ? 3 : 0;
            model.objects.push_back(reference);
            inner = 2000 + std::uint32_t(d);
        }
        return model;
    };
    EXPECT_EQ(check_model(chain(definition_depth_limit)), "");
    // Only the placed reference counts: the references inside definitions are reached through it.
    EXPECT_EQ(expanded_mesh_count(chain(10)), 1u);
    EXPECT_NE(check_model(chain(definition_depth_limit + 2)), "");

    // Each level placing the next one 40 times: 40^5 copies from a few kilobytes.
    model_t wide;
    auto leaf = object_of(object_type_t::mesh, 1, U"Leaf");
    leaf.mesh = quad_mesh();
    leaf.attributes.mode = 3;
    wide.objects.push_back(leaf);
    std::uint32_t inner = 1, next_id = 10;
    for (int level = 0; level < 5; ++level) {
        definition_t definition{id(5000 + std::uint32_t(level)), U"", {}};
        for (int k = 0; k < 40; ++k) {
            auto reference = object_of(object_type_t::instance_reference, next_id, U"");
            definition.object_ids.push_back(id(next_id++));
            reference.attributes.mode = 3;
            reference.definition_id = level == 0 ? id(0) : id(5000 + std::uint32_t(level - 1));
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
    EXPECT_GT(expanded_mesh_count(wide), expansion_limit);
    EXPECT_NE(check_model(wide), "");
}

} // namespace
} // namespace dorevezuvi::opennurbs
