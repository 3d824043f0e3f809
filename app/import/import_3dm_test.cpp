// .3dm models into nodes: the arithmetic alone, then models written by our writer and files the modeller's
// own library saved (opennurbs/fixtures) imported into a graph over a real core build.
#include "app/import/import_3dm.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "app/commands/view_helpers.h"
#include "app/import/default_scene.h"
#include "app/import/import_testing.h"
#include "app/import/opennurbs/writer_3dm.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi::testing {
namespace {

namespace on = opennurbs;

// Sets the first field of the uuid and leaves the others at their defaults, so different numbers
// give different ids. An object built with id(1) is found by a definition that lists id(1) among
// its members.
on::uuid_t id(std::uint32_t n)
{
    on::uuid_t u;
    u.data1 = n;
    return u;
}

// One face, one unit wide and two deep, with its last corner raised to z 3. The box around it
// measures 1 x 2 x 3, so swapped axes show up in a size. It has no normals, and `x` shifts it
// along the first axis.
on::mesh_t quad(float x = 0)
{
    on::mesh_t mesh;
    mesh.vertices = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 2, 0}, {x, 2, 3}};
    mesh.faces = {{0, 1, 2, 3}};
    return mesh;
}

// Leaves the geometry empty: the caller fills in `mesh`, `render_meshes` or `definition_id` to
// suit the type, or leaves them out on purpose to test an object that has none.
on::object_t object_of(on::object_type_t type, std::uint32_t n, const std::u32string& name)
{
    on::object_t o;
    o.type = std::uint32_t(type);
    o.id = id(n);
    o.attributes.name = name;
    return o;
}

// The second face repeats its last index, which marks a triangle, so it must give one triangle
// where the first gives two. The mesh is appended twice to the same buffers; the second time its
// indices must move up by the four vertices already there, so 0, 1, 2 becomes 4, 5, 6.
TEST(import_3dm_geometry, FacesSplitIntoTrianglesAfterTheVerticesBefore)
{
    on::mesh_t mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2, 3}, {0, 2, 3, 3}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    geometry_buffers_t buffers;
    append_3dm_mesh(mesh, 0, buffers);
    // The same mesh without normals: the buffers must still receive three floats per vertex, or
    // the normals would no longer line up with the positions.
    on::mesh_t bare = mesh;
    bare.normals.clear();
    append_3dm_mesh(bare, 0, buffers);
    EXPECT_EQ(buffers.triangles, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 2, 3, 4, 5, 6, 4, 6, 7, 4, 6, 7}));
    // One group entry per triangle, not per face: three triangles from each of the two appends.
    EXPECT_EQ(buffers.face_groups, std::vector<std::uint32_t>(6, 0));
    // Eight vertices of three floats. The first twelve come from the mesh's normals and the last
    // twelve are the zeros filled in for the bare copy.
    ASSERT_EQ(buffers.normals.size(), 24u);
    EXPECT_EQ(buffers.normals[2], 1.0f);
    EXPECT_EQ(std::vector<float>(buffers.normals.begin() + 12, buffers.normals.end()), std::vector<float>(12, 0.0f));
    // Neither mesh has texture coordinates, so two zeros stand in for each of the eight vertices.
    EXPECT_EQ(buffers.texture_coordinates, std::vector<float>(16, 0.0f));
}

// The cosine of a quarter turn in float is about -4.37e-8 and not zero, and the test compares it
// exactly, so a matrix written with a clean 0 in that place fails here.
TEST(import_3dm_geometry, ImportMatrixTurnsZUpToYUpWithTheFloatCosine)
{
    const matrix4f m = import_3dm_matrix(2.0f);
    EXPECT_EQ(m[5], -4.371139e-8f * 2.0f);
    EXPECT_EQ(m[6], 2.0f);
    EXPECT_EQ(m[9], -2.0f);
    // Starts from a box that holds nothing, so the single point sets both of its corners. With
    // scale 2, the point (1, 2, 3) lands at (2, 6, -4): x doubled, then z doubled, then y doubled
    // and negated.
    box3f box = empty_box();
    std::uint64_t count = 0;
    on::mesh_t point;
    point.vertices = {{1, 2, 3}};
    grow_3dm_extent_by_mesh(point, m, box, count);
    EXPECT_EQ(count, 1u);
    EXPECT_FLOAT_EQ(box.min[0], 2);
    EXPECT_FLOAT_EQ(box.min[1], 6);
    EXPECT_FLOAT_EQ(box.min[2], -4);
    on::mesh_t empty;
    // A mesh without vertices still counts, so `count` tells how many meshes were visited, not how
    // many points were measured.
    grow_3dm_extent_by_mesh(empty, m, box, count);
    EXPECT_EQ(count, 2u);
}

TEST(import_3dm_geometry, UnitNamesAndMaterialKeys)
{
    // The numbers are the file's unit codes. Those in the last row have no name here and must give
    // an empty string, which the import passes on as a unit that was not detected.
    const std::pair<int, const char*> units[] = {{2, "millimeters"}, {3, "centimeters"}, {4, "meters"}, {5, "kilometers"},
                                                 {8, "inches"},      {9, "feet"},        {10, "miles"}, {19, "yards"},
                                                 {0, ""},            {1, ""},            {6, ""},       {11, ""}};
    for (const auto& [value, name] : units)
        EXPECT_EQ(unit_system_name(value), name) << value;

    // The order has to be strict, because materials are shared when neither compares less than the
    // other. Two equal materials must therefore give false.
    on::material_t a, b;
    EXPECT_FALSE(material_key_less(a, b));
    b.name = U"b";
    EXPECT_TRUE(material_key_less(a, b)); // the empty name first
    b = a;
    b.specular = on::colour_t::rgb(1, 2, 3);
    // Materials that differ only in their specular colour are distinct.
    EXPECT_NE(material_key_less(a, b), material_key_less(b, a));
    // Starts from equal materials again, so that transparency is the one field that can decide the
    // order: the default comes before 0.5.
    b = a;
    b.transparency = 0.5;
    EXPECT_TRUE(material_key_less(a, b));
}

// Shared ground for the tests that need nodes: a model is written to a temporary folder or taken
// from the saved fixtures, imported into `f.root`, and then read back through the helpers below,
// while `ui` supplies the answers and records what was asked, shown and logged.
struct import_3dm_test : ::testing::Test {
    void SetUp() override
    {
        QUORVEL_REQUIRE_CORE();
    }
    // Returns the path for import(). A test that needs several files at once has to pass names of
    // its own, since the default is the same on every call.
    std::filesystem::path write(const on::model_t& model, const std::string& name = "model.3dm")
    {
        const auto bytes = on::write_model(model);
        return folder.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Imports at (2, 1) and hands back the container as a graph. The container is not put into
    // `f.root`, so tests look for nodes in the result. Exceptions from the import pass through to
    // the caller.
    iptr<GraphEditor::i_graph_t> import(const std::filesystem::path& path)
    {
        auto container = import_3dm_into_scene(path, f.host, vector2f{{2, 1}}, f.root);
        return iface::query<GraphEditor::i_graph_t>(container);
    }
    // Reads the value node connected to the plug, not the plug itself. The plug must be fed by a
    // float3 node, so a test first makes sure that the node it passes exists.
    sml::float3 float3_of(const iptr<GraphEditor::i_node_t>& node, const char* plug)
    {
        sml::float3 v{};
        iface::query<api::i_float3_t>(first_connected_node(f.core_of(node), plug))->get_value(v);
        return v;
    }
    float float_of(const iptr<GraphEditor::i_node_t>& node, const char* plug)
    {
        float v = 0;
        iface::query<api::i_float_t>(first_connected_node(f.core_of(node), plug))->get_value(v);
        return v;
    }
    // The spectrum node gives its intensity together with the colour; the intensity is read
    // because the call asks for it, and then dropped.
    sml::float3 colour_of(const iptr<GraphEditor::i_node_t>& node, const char* plug)
    {
        float intensity = 0;
        sml::float3 v{};
        iface::query<api::i_rgb_spectrum_t>(first_connected_node(f.core_of(node), plug))->get_value(intensity, v);
        return v;
    }
    // The node of `graph` that feeds `target`'s plug.
    static iptr<GraphEditor::i_node_t> source_in(const iptr<GraphEditor::i_graph_t>& graph,
                                                 const iptr<GraphEditor::i_node_t>& target, const char* plug)
    {
        // Looks at the direct children of the graph alone and skips those without the core's node
        // interface, such as containers. A source inside a material container is therefore not
        // found here; material_of() goes down that extra level.
        for (const auto& node : graph->nodes())
            if (iface::query<api::i_node1_t>(node) && graph_fixture_t::feeds(node, target, plug))
                return node;
        return nullptr;
    }
    // Two lookups by name: the material's container in the model, then the "Scattering" node
    // inside it. Gives null when either is absent, so callers assert on the result before reading
    // plugs.
    iptr<GraphEditor::i_node_t> scattering_of(const iptr<GraphEditor::i_graph_t>& model, const std::string& material)
    {
        auto container = named(model, material);
        return container ? named(iface::query<GraphEditor::i_graph_t>(container), "Scattering") : nullptr;
    }
    // The material container feeding an instance, or "" when none does.
    static std::string material_of(const iptr<GraphEditor::i_graph_t>& model, const iptr<GraphEditor::i_node_t>& instance)
    {
        // The node that feeds the instance sits inside the material's container, so the search
        // goes one level down into each container but returns the container's name, which is the
        // one that carries the material's.
        for (const auto& node : model->nodes())
            if (auto graph = iface::query<GraphEditor::i_graph_t>(node))
                for (const auto& inner : graph->nodes())
                    if (iface::query<api::i_node1_t>(inner) && graph_fixture_t::feeds(inner, instance, "material"))
                        return name_of(node);
        return "";
    }
    // The mesh keeps its triangles as a flat list of indices, three for each.
    static std::size_t triangle_count(const iptr<GraphEditor::i_node_t>& mesh_node)
    {
        return mesh_data_of(mesh_node).triangles.size() / 3;
    }
    static std::filesystem::path modeller_file(const std::string& name)
    {
        return std::filesystem::path(QUORVEL_3DM_FIXTURES) / name;
    }
    // Binary mode keeps the bytes as they are on every platform. A file that cannot be opened
    // gives an empty vector, not an exception.
    static std::vector<unsigned char> read_bytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    // An empty project and no questions asked yet, for the next file of a test.
    void start_again()
    {
        // The host keeps its own reference to the root, so both must be replaced together;
        // otherwise the host would go on working with the previous file's graph. Logged lines and
        // the answered scale are not reset, so a test that depends on them sets them itself.
        f.root = graph_fixture_t::make_root();
        f.host.top = f.root;
        ui.ui->units.clear();
        ui.ui->messages.clear();
    }

    // The graph under test, with the host handed to the import and the helpers that look into the
    // core's nodes.
    graph_fixture_t f;
    // Takes the place of the user: `scale` is the answer to the units question, and `units`,
    // `messages` and `logged` collect what the import asked, showed and logged.
    ui_scope_t ui;
    temp_folder_t folder;
};

// One object for each path: a mesh with its own material, a brep that takes its material from its
// layer, and an extrusion without any mesh.
TEST_F(import_3dm_test, ObjectsBecomeInstancesMeshesTransformsAndMaterials)
{
    on::model_t model;
    // Unit code 19 is yards, which the units question must offer as detected.
    model.unit_system = 19;
    on::material_t red;
    red.name = U"Red";
    red.diffuse = on::colour_t::rgb(255, 0, 0);
    red.transparency = 0.25;
    red.shine = 7;
    model.materials.push_back(red);
    // The layer's colour is what the brep's material is made from, under the layer's name: "Walls"
    // gives "Walls Material" with a green diffuse.
    model.layers.push_back({U"Walls", on::colour_t::rgb(0, 255, 0), -1});

    auto plate = object_of(on::object_type_t::mesh, 1, U"Plate");
    plate.mesh = quad();
    // Source 1 takes the material from the object itself, by its index into the model's table; 0
    // takes it from the layer, and 3 from the parent.
    plate.attributes.material_source = 1;
    plate.attributes.material_index = 0;
    model.objects.push_back(plate);
    // No name, so its nodes are called "Object - ...". Its two render meshes, ten units apart,
    // must end up in one mesh node.
    auto box = object_of(on::object_type_t::brep, 2, U"");
    box.render_meshes = {quad(), quad(10)};
    box.attributes.layer_index = 0;
    model.objects.push_back(box);
    // Without a mesh the tube gets a transform but no instance, and takes no column in the layout.
    auto tube = object_of(on::object_type_t::extrusion, 3, U"Tube");
    model.objects.push_back(tube);

    // The answer must be set before the import runs, because the units question is asked during
    // it. It becomes the scale of the transforms checked below.
    ui.ui->scale = 0.9144f;
    auto container = import(write(model));
    ASSERT_TRUE(container);
    EXPECT_TRUE(f.root->nodes().empty()); // not added by the import itself
    ASSERT_EQ(ui.ui->units.size(), 1u);
    EXPECT_EQ(ui.ui->units[0].unit, "yards");
    EXPECT_TRUE(ui.ui->units[0].detected);
    // x, z, y of the box spanning (0..11, 0..2, 0..3)
    EXPECT_EQ(ui.ui->units[0].size, (std::array<float, 3>{11, 3, 2}));
    EXPECT_EQ(name_of(container), "OpenNURBS Model");
    EXPECT_EQ(position_of(iface::query<GraphEditor::i_node_t>(container)), (vector2f{{2, 1}}));

    // Each object that has a mesh takes a column 24 wide, and its nodes keep the same offsets
    // within it: the mesh at -6 for "Plate" stands at 24 - 6 = 18 for "Object". The tube's
    // transform and the default material stay at the origin.
    const struct {
        const char* name;
        float x, y;
    } placed[] = {{"Plate - Instance", 0, 0},   {"Plate - Mesh", -6, 9},   {"Red", 6, 3},
                  {"Plate - Transform", 4, 15}, {"Object - Instance", 24, 0}, {"Object - Mesh", 18, 9},
                  {"Walls Material", 30, 3},    {"Object - Transform", 28, 15}, {"Tube - Transform", 0, 0},
                  {"DefaultMaterial", 0, 0}};
    for (const auto& p : placed) {
        auto node = named(container, p.name);
        ASSERT_TRUE(node) << p.name;
        EXPECT_EQ(position_of(node), (vector2f{{p.x, p.y}})) << p.name;
    }
    // Two instances, two meshes, three transforms and three materials: the table above names them
    // all, so an extra node of any kind fails here.
    EXPECT_EQ(container->nodes().size(), 10u);

    auto transform = named(container, "Plate - Transform");
    // The import matrix arrives split into parts: the answered scale, and a turn of -90 degrees
    // about x that takes z up to y up.
    const auto scale = float3_of(transform, "scale");
    EXPECT_NEAR(scale[0], 0.9144f, 1e-6f);
    EXPECT_NEAR(scale[1], 0.9144f, 1e-6f);
    EXPECT_NEAR(float3_of(transform, "rotation")[0], -90.0f, 1e-3f);
    EXPECT_TRUE(f.feeds(transform, named(container, "Plate - Instance"), "transform"));
    EXPECT_TRUE(f.feeds(named(container, "Plate - Mesh"), named(container, "Plate - Instance"), "geometry"));

    // Both render meshes in one node: eight positions, the second quad's indices moved up by four,
    // and a single group shared by the four triangles.
    auto [positions, normals, uvs, triangles, group_count, groups] = mesh_data_of(named(container, "Object - Mesh"));
    EXPECT_EQ(group_count, 1u);
    EXPECT_EQ(positions.size(), 8u);
    EXPECT_EQ(triangles, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(groups, std::vector<std::int32_t>(4, 0));
    EXPECT_EQ(positions[4][0], 10.0f); // the file's own coordinates: the transform places them

    auto red_scattering = scattering_of(container, "Red");
    ASSERT_TRUE(red_scattering);
    EXPECT_EQ(colour_of(red_scattering, "diffuse"), (sml::float3{1, 0, 0}));
    // The file stores transparency and the node takes the opposite: 1 - 0.25 = 0.75. Shine passes
    // through unchanged.
    EXPECT_FLOAT_EQ(float_of(red_scattering, "opaqueness"), 0.75f);
    EXPECT_FLOAT_EQ(float_of(red_scattering, "shininess"), 7.0f);
    auto layer_scattering = scattering_of(container, "Walls Material");
    ASSERT_TRUE(layer_scattering);
    EXPECT_EQ(colour_of(layer_scattering, "diffuse"), (sml::float3{0, 1, 0}));
    auto default_scattering = scattering_of(container, "DefaultMaterial");
    EXPECT_NEAR(colour_of(default_scattering, "diffuse")[0], 128.0f / 255.0f, 1e-6f);
    // The tube has no mesh, yet there is no warning, since other objects in the model do have
    // render meshes.
    EXPECT_TRUE(ui.ui->messages.empty());
}

// Ten objects that choose their materials in different ways, checked twice: by how many containers
// the import makes, and by which one feeds a given instance.
TEST_F(import_3dm_test, MaterialsAreSharedByValue)
{
    on::model_t model;
    on::material_t defaults; // the default material's values under its name
    defaults.name = U"DefaultMaterial";
    on::material_t shiny;
    shiny.name = U"Shiny";
    on::material_t twin = shiny; // another table entry, equal in every field
    // Same name as "Shiny" but another specular colour, so it needs a container of its own, and
    // the name is expected twice.
    on::material_t specular = shiny;
    specular.specular = on::colour_t::rgb(9, 9, 9);
    // An unnamed table material is called "Material". Its transparency lies above 1 to test the
    // clamp checked at the end.
    on::material_t unnamed;
    unnamed.transparency = 1.5;
    model.materials = {defaults, shiny, twin, specular, unnamed};
    // Unnamed layers are told apart by their index: the first and third give "Layer Material 0"
    // and "Layer Material 2", while the second uses its own name.
    model.layers = {{U"", on::colour_t::rgb(255, 0, 0), -1}, {U"Walls", on::colour_t::rgb(0, 0, 255), -1},
                    {U"", on::colour_t::rgb(0, 255, 0), -1}};

    // (material source, material index, layer index) per object
    const std::tuple<std::uint8_t, std::int32_t, std::int32_t> uses[] = {
        {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {0, -1, 0}, {0, -1, 1}, {0, -1, 2}, {3, 1, 0}, {1, 9, 7}};
    std::uint32_t n = 1;
    for (const auto& [source, material, layer] : uses) {
        const std::string number = std::to_string(n);
        // The digits are widened one character at a time, which is valid because they are plain
        // ASCII.
        auto object = object_of(on::object_type_t::mesh, n, U"M" + std::u32string(number.begin(), number.end()));
        object.mesh = quad();
        object.attributes.material_source = source;
        object.attributes.material_index = material;
        object.attributes.layer_index = layer;
        model.objects.push_back(object);
        ++n;
    }
    auto container = import(write(model));
    ASSERT_TRUE(container);
    // Counts rather than a set of names, because two different materials may carry the same name.
    std::map<std::string, int> containers;
    for (const auto& node : container->nodes())
        if (iface::query<GraphEditor::i_graph_t>(node))
            ++containers[name_of(node)];
    const std::map<std::string, int> expected{{"DefaultMaterial", 1},  {"Shiny", 2},          {"Material", 1},
                                              {"Layer Material 0", 1}, {"Walls Material", 1}, {"Layer Material 2", 1}};
    // M1's table material equals the built-in default, so the two merge into one
    // "DefaultMaterial". M2 and M3 share one "Shiny" and M4 has the other.
    EXPECT_EQ(containers, expected);

    // Which container each instance takes; the last object names neither a material nor a layer.
    auto material_of = [&](const char* instance_name) -> std::string {
        // A missing instance must not look like an instance without a material: M10 expects an
        // empty string, so the absent case returns a text that no expectation matches.
        auto instance = named(container, instance_name);
        if (!instance)
            return "no instance";
        for (const auto& node : container->nodes())
            if (auto graph = iface::query<GraphEditor::i_graph_t>(node))
                for (const auto& inner : graph->nodes())
                    if (iface::query<api::i_node1_t>(inner) && graph_fixture_t::feeds(inner, instance, "material"))
                        return name_of(node);
        return "";
    };
    EXPECT_EQ(material_of("M1 - Instance"), "DefaultMaterial");
    EXPECT_EQ(material_of("M6 - Instance"), "Layer Material 0");
    EXPECT_EQ(material_of("M7 - Instance"), "Walls Material");
    EXPECT_EQ(material_of("M8 - Instance"), "Layer Material 2");
    EXPECT_EQ(material_of("M9 - Instance"), "Layer Material 0"); // from the parent at top level: its layer
    EXPECT_EQ(material_of("M10 - Instance"), "");
    EXPECT_EQ(material_of("M2 - Instance"), material_of("M3 - Instance"));

    auto scattering = named(iface::query<GraphEditor::i_graph_t>(named(container, "Material")), "Scattering");
    // 1 - 1.5 would be -0.5, so opaqueness is held at 0.
    EXPECT_EQ(float_of(scattering, "opaqueness"), 0.0f);
}

// Two levels of blocks: each "Table" reference holds "Inner", which in turn holds "Leg". The leg
// and "Inner" take their material from the parent, so the blue chosen on the table has to travel
// down both levels.
TEST_F(import_3dm_test, ReferencesCopyTheirDefinitionUnderChainedTransforms)
{
    on::model_t model;
    on::material_t blue;
    blue.name = U"Blue";
    model.materials.push_back(blue);
    auto member = object_of(on::object_type_t::mesh, 1, U"Leg");
    member.mesh = quad();
    // Mode 3 marks an object that belongs to a definition. It appears through references alone and
    // is not placed by itself, which is why three legs are expected and not four.
    member.attributes.mode = 3;
    member.attributes.material_source = 3; // from the reference
    model.objects.push_back(member);
    auto inner = object_of(on::object_type_t::instance_reference, 2, U"Inner");
    inner.attributes.mode = 3;
    inner.attributes.material_source = 3;
    inner.definition_id = id(100);
    // Element 3 of the row-major transform is the shift along x.
    inner.xform[3] = 100;
    model.objects.push_back(inner);
    // The second member, id(77), belongs to no object in the model; the import must pass over it
    // and still place the leg.
    model.definitions.push_back({id(100), U"Leg block", {id(1), id(77)}});
    model.definitions.push_back({id(200), U"Table", {id(2)}});
    // Tables at x -200, -195 and -190. With the 100 added by "Inner", the legs start at -100, -95
    // and -90, and the last one ends at -89.
    for (std::uint32_t k = 0; k < 3; ++k) {
        auto reference = object_of(on::object_type_t::instance_reference, 10 + k, U"Table");
        reference.definition_id = id(200);
        reference.attributes.material_source = 1;
        reference.attributes.material_index = 0;
        reference.xform[3] = -200.0 + 5.0 * k;
        model.objects.push_back(reference);
    }
    // A reference to a definition the model does not have: it still gets a transform, at the
    // origin, but nothing below it.
    auto lost = object_of(on::object_type_t::instance_reference, 20, U"Lost");
    lost.definition_id = id(999);
    model.objects.push_back(lost);

    auto container = import(write(model));
    ASSERT_TRUE(container);
    // The legs stand at x -100 to -89; "Inner" alone, outside any table, would put one at 100, but only
    // what the model places is measured.
    ASSERT_EQ(ui.ui->units.size(), 1u);
    // From -100 to -89. The model sets no unit, so the question carries an empty name and is not
    // marked as detected.
    EXPECT_EQ(ui.ui->units[0].size[0], 11.0f);
    EXPECT_EQ(ui.ui->units[0].unit, "");
    EXPECT_FALSE(ui.ui->units[0].detected);

    std::size_t instances = 0, blues = 0;
    std::vector<std::pair<float, float>> instance_positions;
    for (const auto& node : container->nodes()) {
        if (name_of(node) == "Leg - Instance") {
            ++instances;
            instance_positions.emplace_back(position_of(node)[0], position_of(node)[1]);
        }
        blues += name_of(node) == "Blue";
    }
    EXPECT_EQ(instances, 3u);
    EXPECT_EQ(blues, 1u); // one container shared by every copy
    // Sorted first, so the check does not depend on the order in which the container lists its
    // nodes.
    std::sort(instance_positions.begin(), instance_positions.end());
    EXPECT_EQ(instance_positions, (std::vector<std::pair<float, float>>{{0, 0}, {24, 0}, {48, 0}}));

    // Each leg hangs under "Inner", itself under its "Table" transform holding the import matrix.
    std::size_t chained = 0;
    // Follows the chain upwards from each leg. The turn of -90 degrees must sit in the outermost
    // transform and nowhere else; if "Inner" held it as well, the legs would be turned twice.
    for (const auto& node : container->nodes()) {
        if (name_of(node) != "Leg - Instance")
            continue;
        auto inner_transform = source_in(container, node, "transform");
        ASSERT_TRUE(inner_transform);
        EXPECT_EQ(name_of(inner_transform), "Inner - Transform");
        auto outer = source_in(container, inner_transform, "parent");
        ASSERT_TRUE(outer);
        EXPECT_EQ(name_of(outer), "Table - Transform");
        EXPECT_NEAR(float3_of(outer, "rotation")[0], -90.0f, 1e-3f);
        EXPECT_NEAR(float3_of(inner_transform, "rotation")[0], 0.0f, 1e-3f);
        ++chained;
    }
    // Without this count the loop above would pass even if it found no leg at all.
    EXPECT_EQ(chained, 3u);
    auto lost_transform = named(container, "Lost - Transform");
    ASSERT_TRUE(lost_transform);
    EXPECT_EQ(position_of(lost_transform), (vector2f{{0, 0}}));
}

// A brep that has no render mesh leaves nothing to measure or place, so the units question is
// skipped and one warning is shown. The import still returns a container.
TEST_F(import_3dm_test, WithoutRenderMeshesAWarningAndOnlyTheDefaultMaterial)
{
    on::model_t model;
    auto brep = object_of(on::object_type_t::brep, 1, U"Bare");
    model.objects.push_back(brep);
    // Three views: a very wide one, a parallel one and a very narrow one, its angle being 2 *
    // atan(0.001), about 0.11 degrees. None of them may add a node to the container, which the
    // count of one at the end confirms.
    on::view_t view;
    view.name = U"";
    view.top = 1;
    view.bottom = -1;
    view.near = 1; // 90 degrees, clamped to 89
    model.views.push_back(view);
    view.projection = std::int32_t(on::projection_t::parallel);
    model.views.push_back(view);
    view.projection = std::int32_t(on::projection_t::perspective);
    view.name = U"Narrow";
    view.top = 0.001;
    view.bottom = -0.001;
    model.views.push_back(view);

    auto container = import(write(model));
    ASSERT_TRUE(container);
    EXPECT_TRUE(ui.ui->units.empty());
    ASSERT_EQ(ui.ui->messages.size(), 1u);
    EXPECT_EQ(ui.ui->messages[0].caption, "Warning");
    EXPECT_EQ(ui.ui->messages[0].icon, message_icon::information);
    EXPECT_EQ(ui.ui->messages[0].text,
              "The OpenNURBS file doesn't contain render meshes.\nIn order to import all objects, please save the file "
              "with render meshes included.\nPlease also convert all extrusion objects to surfaces.");
    ASSERT_EQ(container->nodes().size(), 1u);
    EXPECT_EQ(name_of(*container->nodes().begin()), "DefaultMaterial");
}

// Each failure throws its fixed text with the reason on the second line, and logs both.
TEST_F(import_3dm_test, FailuresLeaveTheTargetGraphAsItWasAndSayWhy)
{
    on::model_t invalid;
    auto mesh = object_of(on::object_type_t::mesh, 1, U"Bad");
    mesh.mesh = quad();
    // The mesh has four vertices, so index 9 points outside them. The file itself is well formed,
    // so this fails in the model's validation and not in the reader.
    mesh.mesh.faces[0][3] = 9;
    invalid.objects.push_back(mesh);
    // the modeller's version 8 file cut short, as an interrupted copy leaves it
    const auto whole = read_bytes(modeller_file("render_meshes_v8.3dm"));
    // The cut at 4000 bytes below needs a file longer than that, both to stay within the vector
    // and to lose something.
    ASSERT_GT(whole.size(), 4000u);
    // Covers the stages in order: a path that cannot be opened, including the folder itself, then
    // bytes that cannot be read, then a model that reads but is not valid.
    const struct {
        std::filesystem::path path;
        std::string text, reason;
    } cases[] = {
        {folder.path / "missing.3dm", "Can't open OpenNURBS file", "No such file or directory"},
        {folder.path, "Can't open OpenNURBS file", "it is not a regular file"},
        {folder.write("junk.3dm", "3D Geometry File Format       60"), "Can't read OpenNURBS file", "the file has no end mark"},
        {folder.write("cut_v8.3dm", std::string(whole.begin(), whole.begin() + 4000)), "Can't read OpenNURBS file",
         "a chunk runs past its table"},
        {write(invalid, "invalid.3dm"), "OpenNURBS model is invalid",
         "a mesh has indices outside its vertices or values that are not finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The log is compared as a whole for each case, so lines from the case before must go.
        ui.ui->logged.clear();
        std::string message;
        try {
            import(c.path);
            // Reached when the import does not throw; the message then stays empty and the
            // comparisons below fail too.
            ADD_FAILURE() << "imported";
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
        // The exception puts the reason on a second line, while the log keeps everything on one
        // line and adds the path.
        EXPECT_EQ(message, c.text + "\n" + c.reason);
        EXPECT_EQ(ui.ui->logged, (std::vector<std::string>{"OpenNURBS import: " + c.text + " \"" + c.path.u8string() +
                                                           "\": " + c.reason}));
        EXPECT_TRUE(f.root->nodes().empty());
    }
}

// Unlike import(), this route puts the container into the root itself, connects its instances to
// the scene and turns views into cameras.
TEST_F(import_3dm_test, OpeningAsAProjectWiresTheSceneAndAddsTheCameras)
{
    on::model_t model;
    auto plate = object_of(on::object_type_t::mesh, 1, U"Plate");
    plate.mesh = quad();
    model.objects.push_back(plate);
    for (const char32_t* name : {U"First", U"Second", U"Third"}) {
        on::view_t view;
        view.name = name;
        view.location = {0, -10, 0};
        view.direction = {0, 1, 0};
        view.up = {0, 0, 1};
        model.views.push_back(view);
    }
    open_3dm_project(write(model), f.host, f.root);
    auto container = named(f.root, "OpenNURBS Model");
    ASSERT_TRUE(container);
    EXPECT_EQ(position_of(container), (vector2f{{-6, 6}}));
    // The container passes its instance through to the scene.
    EXPECT_TRUE(f.feeds(named(iface::query<GraphEditor::i_graph_t>(container), "Plate - Instance"), named(f.root, "Scene"),
                        "instances"));
    // Cameras stand in one column, three units apart in the order of the views: 6, 9, 12.
    const struct {
        const char* name;
        float y;
    } cameras[] = {{"First", 6}, {"Second", 9}, {"Third", 12}};
    for (const auto& c : cameras) {
        auto camera = named(f.root, c.name);
        ASSERT_TRUE(camera) << c.name;
        EXPECT_EQ(position_of(camera), (vector2f{{-18, c.y}}));
        EXPECT_FLOAT_EQ(float_of(camera, "aspect_ratio"), 1024.0f / 682.0f);
        // The views leave their frustum at its defaults, which comes out at the upper limit of 89
        // degrees.
        EXPECT_NEAR(float_of(camera, "fov"), 89.0f, 1e-4f);
        iptr<api::i_float3_t> eye, target, up;
        ASSERT_TRUE(get_camera_lookat(iface::query<iface::i_unknown_t>(camera), eye, target, up));
        sml::float3 e{}, t{}, u{};
        eye->get_value(e);
        target->get_value(t);
        up->get_value(u);
        // (0, -10, 0) in the file is (0, 0, 10) after the turn; looking along file +y is looking along -z.
        EXPECT_NEAR(e[2], 10.0f, 1e-4f);
        EXPECT_NEAR(t[2], 0.0f, 1e-4f);
        // Compared exactly: a view that does not look straight up or down gets the plain y axis.
        // The "Down" view of the next test keeps its turned and scaled vector instead.
        EXPECT_EQ(u, (sml::float3{0, 1, 0}));
    }

    // Added into a project, the same file brings no camera.
    const std::size_t before = f.root->nodes().size();
    // A second file name, so that it stands beside the first. The root's node count must not
    // change either, since the container is returned and not added.
    auto added = import_3dm_into_scene(write(model, "again.3dm"), f.host, vector2f{{0, 0}}, f.root);
    EXPECT_TRUE(added);
    EXPECT_EQ(f.root->nodes().size(), before);
}

// The fixtures' values are those make_fixtures.js set.
TEST_F(import_3dm_test, TheModellersMeshesOpenWithTheirUnitsAndPerspectiveViews)
{
    // The same scene saved in six file versions. One set of expected values serves them all, so a
    // difference between versions shows up as a failure named by the trace.
    for (const char* file : {"meshes_v8.3dm", "meshes_v7.3dm", "meshes_v6.3dm", "meshes_v5.3dm", "meshes_v4.3dm",
                             "meshes_v3.3dm"}) {
        SCOPED_TRACE(file);
        start_again();
        // Set after start_again() and before the project opens, because the question is answered
        // while it opens.
        ui.ui->scale = 0.9144f;
        open_3dm_project(modeller_file(file), f.host, f.root);
        ASSERT_EQ(ui.ui->units.size(), 1u);
        EXPECT_EQ(ui.ui->units[0].unit, "yards");
        EXPECT_TRUE(ui.ui->units[0].detected);
        // x 0..3, y 0..1, z 0..1, in the order x, z, y
        EXPECT_EQ(ui.ui->units[0].size, (std::array<float, 3>{3, 1, 1}));
        auto model = iface::query<GraphEditor::i_graph_t>(named(f.root, "OpenNURBS Model"));
        ASSERT_TRUE(model);
        const struct {
            const char* instance;
            const char* mesh;
            float x;
            std::size_t triangles;
        } objects[] = {{"QuadTri - Instance", "QuadTri - Mesh", 0, 3}, {"Shaded - Instance", "Shaded - Mesh", 24, 2}};
        // A quad and a triangle make 2 + 1 = 3 triangles; the shaded quad makes 2 and stands in
        // the second column, at 24.
        for (const auto& o : objects) {
            auto instance = named(model, o.instance);
            ASSERT_TRUE(instance) << o.instance;
            EXPECT_EQ(position_of(instance), (vector2f{{o.x, 0}}));
            EXPECT_EQ(triangle_count(named(model, o.mesh)), o.triangles) << o.mesh;
        }
        // The parallel "Top" (view 1) makes no camera; "Down" looks straight down and keeps its turned up.
        EXPECT_FALSE(named(f.root, "Top"));
        // A camera's place follows the view's index, 6 + 3 * index, so the skipped "Top" leaves a
        // gap at 9 and "Down" stands at 12. Its up vector is the file's +y after the turn and the
        // scale of 0.9144: nearly 0 in y and -0.9144 in z.
        const struct {
            const char* name;
            float y, fov;
            sml::float3 up;
        } cameras[] = {{"Persp A", 6, 33.398488f, {0, 1, 0}}, {"Down", 12, 28.072487f, {0, -4.371139e-8f * 0.9144f, -0.9144f}}};
        for (const auto& c : cameras) {
            auto camera = named(f.root, c.name);
            ASSERT_TRUE(camera) << c.name;
            EXPECT_EQ(position_of(camera), (vector2f{{-18, c.y}})) << c.name;
            EXPECT_NEAR(float_of(camera, "fov"), c.fov, 1e-4f) << c.name;
            iptr<api::i_float3_t> eye, target, up;
            ASSERT_TRUE(get_camera_lookat(iface::query<iface::i_unknown_t>(camera), eye, target, up));
            sml::float3 u{};
            up->get_value(u);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(u[k], c.up[k], 1e-6f) << c.name << " " << k;
        }
        // "Persp A" stands at (10, -20, 5) yards: (10, 5, 20) yards in the turned axes.
        iptr<api::i_float3_t> eye, target, up;
        ASSERT_TRUE(get_camera_lookat(iface::query<iface::i_unknown_t>(named(f.root, "Persp A")), eye, target, up));
        sml::float3 e{};
        eye->get_value(e);
        // Each coordinate is the turned one times 0.9144: 10 gives 9.144, 5 gives 4.572 and 20
        // gives 18.288.
        EXPECT_NEAR(e[0], 9.144f, 1e-4f);
        EXPECT_NEAR(e[1], 4.572f, 1e-4f);
        EXPECT_NEAR(e[2], 18.288f, 1e-4f);
    }
}

TEST_F(import_3dm_test, TheModellersMaterialsComeFromTheObjectTheLayerOrTheParent)
{
    for (const char* file : {"materials_v8.3dm", "materials_v7.3dm", "materials_v6.3dm", "materials_v5.3dm",
                             "materials_v4.3dm", "materials_v3.3dm", "materials_v2.3dm"}) {
        SCOPED_TRACE(file);
        start_again();
        auto model = import(modeller_file(file));
        ASSERT_TRUE(model);
        ASSERT_EQ(ui.ui->units.size(), 1u);
        EXPECT_EQ(ui.ui->units[0].unit, "millimeters");
        // An object that asks for its parent's material but stands at top level has no parent, so
        // it falls back to its layer, as M9 does above.
        const struct {
            const char* instance;
            const char* material;
        } uses[] = {{"ByObject - Instance", "Glass"},
                    {"ByLayer - Instance", "Red"}, // the layer "Walls" names material 0
                    {"ByParent - Instance", "Layer 02 Material"},
                    {"Hidden - Instance", "Layer 02 Material"}};
        for (const auto& u : uses)
            EXPECT_EQ(material_of(model, named(model, u.instance)), u.material) << u.instance;
        auto glass = scattering_of(model, "Glass");
        ASSERT_TRUE(glass);
        // Opaqueness is one minus the file's transparency here too, so a transparency of 0.25
        // gives 0.75.
        EXPECT_FLOAT_EQ(float_of(glass, "opaqueness"), 0.75f);
        EXPECT_FLOAT_EQ(float_of(glass, "shininess"), 0.5f);
        const struct {
            const char* material;
            sml::float3 diffuse;
        } colours[] = {{"Red", {200.0f / 255.0f, 10.0f / 255.0f, 20.0f / 255.0f}},
                       {"Layer 02 Material", {40.0f / 255.0f, 50.0f / 255.0f, 60.0f / 255.0f}}};
        for (const auto& c : colours) {
            auto scattering = scattering_of(model, c.material);
            ASSERT_TRUE(scattering) << c.material;
            const sml::float3 diffuse = colour_of(scattering, "diffuse");
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(diffuse[k], c.diffuse[k], 1e-6f) << c.material << " " << k;
        }
        // Glass, Red, the layer's material and DefaultMaterial; the unnamed table material is not used.
        std::size_t containers = 0;
        for (const auto& node : model->nodes())
            containers += iface::query<GraphEditor::i_graph_t>(node) ? 1 : 0;
        // DefaultMaterial is counted although none of the four instances above uses it: the import
        // makes it in any case.
        EXPECT_EQ(containers, 4u);
    }
}

// The later versions' file holds a tube extrusion with a render mesh beside the box: it adds nothing.
TEST_F(import_3dm_test, TheModellersBoxIsOneInstanceOverItsSixFaceMeshes)
{
    // The first three files also hold the tube; the box files do not. Both kinds must give the
    // same nodes.
    for (const char* file : {"render_meshes_v8.3dm", "render_meshes_v7.3dm", "render_meshes_v6.3dm",
                             "box_render_meshes_v5.3dm", "box_render_meshes_v4.3dm", "box_render_meshes_v3.3dm"}) {
        SCOPED_TRACE(file);
        start_again();
        auto model = import(modeller_file(file));
        ASSERT_TRUE(model);
        ASSERT_EQ(ui.ui->units.size(), 1u);
        EXPECT_EQ(ui.ui->units[0].unit, "feet");
        EXPECT_EQ(ui.ui->units[0].size, (std::array<float, 3>{2, 2, 2}));
        EXPECT_TRUE(ui.ui->messages.empty());
        auto instance = named(model, "Box - Instance");
        ASSERT_TRUE(instance);
        EXPECT_EQ(material_of(model, instance), "Grey");
        auto [positions, normals, uvs, triangles, group_count, groups] = mesh_data_of(named(model, "Box - Mesh"));
        // Six faces of four vertices each. Corners are not shared between faces, or there would be
        // 8. Six faces of two triangles give the 36 indices.
        EXPECT_EQ(positions.size(), 24u);
        ASSERT_EQ(triangles.size(), 36u);
        // The sixth face's quad, after the 20 vertices before it.
        EXPECT_EQ(std::vector<std::uint32_t>(triangles.end() - 6, triangles.end()),
                  (std::vector<std::uint32_t>{20, 21, 22, 20, 22, 23}));
        EXPECT_EQ(position_of(named(model, "Box - Transform")), (vector2f{{4, 15}}));
        // Counts by the name's ending, so an instance made for the tube would be found whatever
        // the tube is called.
        std::size_t instances = 0;
        for (const auto& node : model->nodes())
            instances += name_of(node).find(" - Instance") != std::string::npos ? 1 : 0;
        EXPECT_EQ(instances, 1u);
    }
}

TEST_F(import_3dm_test, TheModellersReferencesCopyTheirDefinitions)
{
    for (const char* file : {"instances_v8.3dm", "instances_v7.3dm", "instances_v6.3dm", "instances_v5.3dm",
                             "instances_v4.3dm", "instances_v3.3dm"}) {
        SCOPED_TRACE(file);
        start_again();
        auto model = import(modeller_file(file));
        ASSERT_TRUE(model);
        // Branch A at (5, 6, 7) with its leaf 2 above, Branch B doubled, Leaf C at x -3, and the nested leaf
        // also measured in the definition's own frame: x -3..6, y 0..7, z 0..9.
        ASSERT_EQ(ui.ui->units.size(), 1u);
        // In the order x, z, y: 6 - (-3) = 9, then 9, then 7.
        EXPECT_EQ(ui.ui->units[0].size, (std::array<float, 3>{9, 9, 7}));
        // Looking up an absent name gives 0, so a missing node fails as a wrong count.
        std::map<std::string, int> counts;
        for (const auto& node : model->nodes())
            ++counts[name_of(node)];
        // One branch mesh for each of the two branch references. The leaf appears once inside each
        // branch and once more through Leaf C, which makes three.
        EXPECT_EQ(counts["Branch mesh - Instance"], 2);
        EXPECT_EQ(counts["Leaf mesh - Instance"], 3);
        EXPECT_EQ(counts["Nested leaf - Transform"], 2);
        EXPECT_EQ(counts["Green"], 1);
        // Every leaf takes Green: inside a branch from the nested reference, at Leaf C from the reference.
        for (const auto& node : model->nodes()) {
            if (name_of(node) == "Leaf mesh - Instance") {
                EXPECT_EQ(material_of(model, node), "Green");
            }
            if (name_of(node) == "Branch mesh - Instance") {
                EXPECT_EQ(material_of(model, node), "Default Material");
            }
        }
        for (const auto& node : model->nodes()) {
            if (name_of(node) != "Nested leaf - Transform")
                continue;
            auto outer = source_in(model, node, "parent");
            ASSERT_TRUE(outer);
            EXPECT_TRUE(name_of(outer) == "Branch A - Transform" || name_of(outer) == "Branch B - Transform");
            // The value is local: it stays 2 under Branch B as well, whose doubling sits in the
            // parent transform and is not multiplied in here.
            EXPECT_NEAR(float3_of(node, "translation")[2], 2.0f, 1e-5f);
        }
        auto branch_b = named(model, "Branch B - Transform");
        ASSERT_TRUE(branch_b);
        EXPECT_NEAR(float3_of(branch_b, "scale")[0], 2.0f, 1e-5f);
    }
}

// The same warning as for the model built above, this time from a file the modeller saved, and by
// both routes: import() and opening as a project.
TEST_F(import_3dm_test, TheModellersBrepWithoutRenderMeshesWarns)
{
    auto model = import(modeller_file("no_render_meshes_v5.3dm"));
    ASSERT_TRUE(model);
    EXPECT_TRUE(ui.ui->units.empty());
    ASSERT_EQ(ui.ui->messages.size(), 1u);
    EXPECT_EQ(ui.ui->messages[0].caption, "Warning");
    EXPECT_EQ(ui.ui->messages[0].icon, message_icon::information);
    ASSERT_EQ(model->nodes().size(), 1u);
    EXPECT_EQ(name_of(*model->nodes().begin()), "DefaultMaterial");

    start_again();
    open_3dm_project(modeller_file("no_render_meshes_v5.3dm"), f.host, f.root);
    EXPECT_TRUE(named(f.root, "Perspective")); // the view still becomes a camera
}

// Saved views of the later versions: every perspective view becomes a camera, the unnamed one "Camera".
TEST_F(import_3dm_test, TheLaterVersionsViewsBecomeCameras)
{
    // The places 6, 9 and 15 are those of views 0, 1 and 3; the parallel "Top" takes the place at
    // 12 and makes no camera. The last name holds a letter outside ASCII, which must survive the
    // conversion from the file's text.
    for (const char* file : {"views_v8.3dm", "views_v7.3dm", "views_v6.3dm"}) {
        SCOPED_TRACE(file);
        start_again();
        open_3dm_project(modeller_file(file), f.host, f.root);
        const struct {
            const char* name;
            float y, fov;
        } cameras[] = {{"Persp A", 6, 33.398488f}, {"Camera", 9, 28.072487f}, {"Ansicht \u00dcber", 15, 41.112087f}};
        for (const auto& c : cameras) {
            auto camera = named(f.root, c.name);
            ASSERT_TRUE(camera) << c.name;
            EXPECT_EQ(position_of(camera), (vector2f{{-18, c.y}})) << c.name;
            EXPECT_NEAR(float_of(camera, "fov"), c.fov, 1e-3f) << c.name;
        }
        EXPECT_FALSE(named(f.root, "Top"));
    }
}

// An object whose geometry has a class version the reader does not know is left out with a logged reason;
// the rest of the model imports. The modeller's file, its last mesh given a later major version.
TEST_F(import_3dm_test, AnObjectOfAnUnknownLayoutIsLeftOutAndTheRestImports)
{
    auto bytes = read_bytes(modeller_file("meshes_v8.3dm"));
    // The mesh class's id, then the class data chunk's code and length: its first byte is the mesh's version.
    const unsigned char mesh_class[] = {0xE4, 0xD4, 0xD7, 0x4E, 0x47, 0xE9, 0xD3, 0x11,
                                        0xBF, 0xE5, 0x00, 0x10, 0x83, 0x01, 0x22, 0xF0};
    // Starts at the end, which also means "not found". The loop moves on by one byte after each
    // match and keeps the latest, so `at` ends on the last mesh in the file, the one named
    // "Shaded".
    auto at = bytes.end();
    for (auto found = bytes.begin();
         (found = std::search(found, bytes.end(), std::begin(mesh_class), std::end(mesh_class))) != bytes.end(); ++found)
        at = found;
    ASSERT_NE(at, bytes.end());
    // The version byte lies 32 bytes after the start of the class id. The check below confirms the
    // place before anything is changed: the upper four bits hold the major version, and it must be
    // 3.
    const std::size_t version_byte = std::size_t(at - bytes.begin()) + 16 + 4 + 4 + 8;
    ASSERT_EQ(bytes[version_byte] >> 4, 3);
    // Major version 4 in the upper four bits and minor 0 in the lower, which the log reports as
    // "4.0".
    bytes[version_byte] = 0x40;
    const auto path = folder.write("later_mesh.3dm", std::string(bytes.begin(), bytes.end()));

    auto model = import(path);
    ASSERT_TRUE(model);
    // The object is left out as a whole: neither an instance nor a lone transform may remain,
    // unlike the tube, whose missing mesh still leaves a transform.
    EXPECT_TRUE(named(model, "QuadTri - Instance"));
    EXPECT_FALSE(named(model, "Shaded - Instance"));
    EXPECT_FALSE(named(model, "Shaded - Transform"));
    // only the quad and triangle are measured: x 0..3, y 0..1, z 0..0.25
    ASSERT_EQ(ui.ui->units.size(), 1u);
    EXPECT_EQ(ui.ui->units[0].size, (std::array<float, 3>{3, 0.25f, 1}));
    // Exactly one line, naming the object and the reason. The import goes on, so this case is
    // logged and does not throw as an invalid model does.
    EXPECT_EQ(ui.ui->logged, (std::vector<std::string>{"OpenNURBS import: the object \"Shaded\" is left out: a mesh of "
                                                       "version 4.0, which this reader does not know"}));
}

} // namespace
} // namespace dorevezuvi::testing
