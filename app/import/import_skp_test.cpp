// The .skp importer through the SketchUp stand-in: the arithmetic alone, the material inheritance, then
// JSON models imported into a graph over a real core build.
#include "app/import/import_skp.h"

#include <cmath>

#include <gtest/gtest.h>

#include "app/commands/view_helpers.h"
#include "app/import/default_scene.h"
#include "app/import/import_testing.h"
#include "core/api/image_texture.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi::testing {
namespace {

// The matrix maps y' = c·y + z and z' = -y + c·z, with the tiny cosine c standing where an exact
// turn would have 0. For (1, 2, 3), 3 + 2c is less than half a float step from 3 and rounds back
// to it, while -2 + 3c = -2 - 1.3e-7 is just over half a step and lands on the next float,
// -2.0000002. Cleaning c up to zero would make the last two checks fail.
TEST(skp_arithmetic, RootMatrixKeepsTheFloatCosine)
{
    const auto p = skp_transform_point(skp_root_matrix(), {1, 2, 3});
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 3.0f);
    EXPECT_EQ(p[2], -2.0000002f);
    EXPECT_NE(p[2], -2.0f);
}

TEST(skp_arithmetic, TransformationsAreColumnOrderAndNormalsUseTheInverseTranspose)
{
    // The sixteen values run column by column, so the translation (5, 6, 7) sits in elements 12 to
    // 14 and must arrive at 3, 7 and 11 of the row-ordered matrix. (1, 1, 1) then becomes (2 + 5,
    // 4 + 6, 8 + 7). The normal matrix of this pure scaling is its reciprocals: cofactors 32, 16
    // and 8 over the determinant 64.
    SUTransformation t{{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 5, 6, 7, 1}};
    const auto m = skp_from_transformation(t);
    EXPECT_EQ(m[3], 5.0f);
    EXPECT_EQ(m[7], 6.0f);
    EXPECT_EQ(m[11], 7.0f);
    EXPECT_EQ(skp_transform_point(m, {1, 1, 1}), (std::array<float, 3>{7, 10, 15}));
    EXPECT_EQ(skp_normal_matrix(m), (std::array<float, 9>{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f}));
    // A shear (x' = x + y): the plane x = 0 keeps its normal perpendicular to its sheared edge (0, 1, 0) ->
    // (1, 1, 0).
    SUTransformation shear{{1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // The inverse transpose has the rows (1, 0, 0), (-1, 1, 0), (0, 0, 1), so the normal becomes
    // (1, -1, 0), whose dot product with the edge (1, 1, 0) is 0. Using the shear matrix itself
    // would leave (1, 0, 0) and a dot product of 1.
    const auto n = skp_normal_matrix(skp_from_transformation(shear));
    const float normal[3] = {n[0], n[3], n[6]}; // N · (1, 0, 0)
    EXPECT_FLOAT_EQ(normal[0] * 1 + normal[1] * 1 + normal[2] * 0, 0.0f);
    // A zero vector would also pass the dot product check, so the normal must be shown to have
    // length.
    EXPECT_NE(normal[0], 0.0f);
    // Multiplying by the identity has to give back the same floats exactly, translation included.
    EXPECT_EQ(skp_multiply(m, skp_from_transformation(SUTransformation{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}})), m);
}

TEST(skp_arithmetic, UnitNamesAndPixels)
{
    // 0 to 4 are the known units. 5 and -1 lie just outside either end and fall back to meters
    // with the detected flag off, which keeps them apart from a real 4.
    const std::tuple<int, const char*, bool> cases[] = {{0, "inches", true},      {1, "feet", true},
                                                        {2, "millimeters", true}, {3, "centimeters", true},
                                                        {4, "meters", true},      {5, "meters", false},
                                                        {-1, "meters", false}};
    for (const auto& [units, name, detected] : cases)
        EXPECT_EQ(skp_unit_name(units), (std::pair<std::string, bool>{name, detected})) << units;
    const unsigned char bgr[] = {10, 20, 30};
    EXPECT_EQ(decode_bgr_pixel(bgr), (std::array<unsigned char, 3>{30, 20, 10}));
}

// Owns one interface material for the length of a scope: created with its type, released on
// destruction.
struct material_t {
    SUMaterialRef ref{};
    explicit material_t(SUMaterialType type)
    {
        SUMaterialCreate(&ref);
        SUMaterialSetType(ref, type);
    }
    ~material_t() { SUMaterialRelease(&ref); }
};

TEST(skp_inheritance, TheNearestMaterialWinsAndATexturedBackBeatsAColouredFront)
{
    // Declared before the manager, so they are destroyed after it and the refs on its stacks stay
    // valid throughout the test.
    material_t coloured(SUMaterialType_Colored), textured(SUMaterialType_Textured), group(SUMaterialType_Colored);
    // A null ref marks a level that carries no material on that side.
    const SUMaterialRef none{};
    CInheritanceManager manager;
    const SUMaterialRef fallback = manager.default_material();
    // The flag tells whether the front had to be looked up above the face. In the fifth case the
    // textured back belongs to the face itself, yet inherited is expected because the face has no
    // front and the group supplied it. The default material counts as inherited too.
    const struct {
        const char* what;
        std::vector<std::pair<SUMaterialRef, SUMaterialRef>> stack; // bottom first; the face last
        SUMaterialRef material;
        bool inherited;
    } cases[] = {
        {"own front", {{none, none}, {coloured.ref, none}}, coloured.ref, false},
        {"from the group", {{group.ref, group.ref}, {none, none}}, group.ref, true},
        {"nothing anywhere", {{none, none}}, fallback, true},
        {"textured back", {{coloured.ref, textured.ref}}, textured.ref, false},
        {"textured back under a group colour", {{group.ref, group.ref}, {none, textured.ref}}, textured.ref, true},
        {"textured front keeps it", {{textured.ref, coloured.ref}}, textured.ref, false},
    };
    // One manager serves all the cases, so each must leave the stacks empty or its materials would
    // leak into the next lookup.
    for (const auto& c : cases) {
        for (const auto& [front, back] : c.stack)
            manager.push_face_materials(front, back);
        const auto [material, inherited] = manager.resolve_face_material();
        // Compared by pointer: the same material object is wanted, not an equal colour.
        EXPECT_EQ(material.ptr, c.material.ptr) << c.what;
        EXPECT_EQ(inherited, c.inherited) << c.what;
        // One pop takes away one front and back pair, so there are as many pops as pushes.
        for (std::size_t i = 0; i < c.stack.size(); ++i)
            manager.pop_materials();
        EXPECT_EQ(manager.depth(), 0u);
    }
    manager.pop_materials(); // nothing to pop: no harm
    EXPECT_EQ(manager.depth(), 0u);
}

// A square face of two triangles at height z with the given front material.
std::string square(float z, int front, int back = -1)
{
    // The face is 1 along x and 2 along y, so swapped axes show up in sizes and texture
    // coordinates. Its corners run counterclockwise seen from +z, which makes the computed normal
    // point up. front and back are indices into the model's "materials" list, with -1 for none.
    const std::string h = std::to_string(z);
    return R"({"vertices": [[0,0,)" + h + "],[1,0," + h + "],[1,2," + h + "],[0,2," + h +
           R"(]], "triangles": [[0,1,2],[0,2,3]], "front": )" + std::to_string(front) + R"(, "back": )" +
           std::to_string(back) + "}";
}

// Each test gets a fresh fixture, so its graph, recorded unit questions and messages, and
// temporary folder start out empty. Tests write a model, import it and follow plugs from the
// resulting nodes to the values behind them.
struct skp_import_test : ::testing::Test {
    void SetUp() override
    {
        QUORVEL_REQUIRE_CORE();
    }
    // The body is the inside of a JSON object without its outer braces; the format key and the
    // closing brace are added here.
    std::filesystem::path write(const std::string& body, const std::string& name = "house.skp")
    {
        return folder.write(name, R"({"format": "skp-standin", )" + body + "}");
    }
    // The root graph is only handed over as the target; the container comes back as a graph so its
    // nodes can be searched. Exceptions from the importer pass through to the caller.
    iptr<GraphEditor::i_graph_t> import(const std::filesystem::path& path)
    {
        return iface::query<GraphEditor::i_graph_t>(import_skp_into_scene(path, f.host, vector2f{{0, 0}}, f.root));
    }
    // Reads the value node connected to a plug. Value must be the interface that node offers and
    // Out the type its get_value fills, for example i_float3_t with float3. The plug must be
    // connected, as the result is used without a check.
    template <class Value, class Out>
    Out value_of(const iptr<api::i_node1_t>& node, const char* plug)
    {
        Out v{};
        iface::query<Value>(first_connected_node(node, plug))->get_value(v);
        return v;
    }
    // Takes an editor node, unlike value_of, and goes to its core node first. The spectrum's
    // intensity is read but dropped, so checks made through this cover the colour alone.
    sml::float3 colour_of(const iptr<GraphEditor::i_node_t>& node, const char* plug)
    {
        float intensity = 0;
        sml::float3 v{};
        iface::query<api::i_rgb_spectrum_t>(first_connected_node(f.core_of(node), plug))->get_value(intensity, v);
        return v;
    }
    // A material network is itself a node of the container; this steps into its graph.
    static iptr<GraphEditor::i_graph_t> inner(const iptr<GraphEditor::i_graph_t>& graph, const std::string& name)
    {
        return iface::query<GraphEditor::i_graph_t>(named(graph, name));
    }
    // Two hops: from the texture's "mapping" plug to the mapping node, then from that node's
    // "scale" plug to the value.
    sml::float2 mapping_scale_of(const iptr<GraphEditor::i_node_t>& texture)
    {
        auto mapping = first_connected_node(f.core_of(texture), "mapping");
        return value_of<api::i_float2_t, sml::float2>(mapping, "scale");
    }

    graph_fixture_t f;
    ui_scope_t ui;
    temp_folder_t folder;
};

TEST_F(skp_import_test, OneMeshWithAFaceGroupPerMaterial)
{
    const std::string model = R"("units": 1, "camera": {"perspective": false},
        "materials": [{"name": "Red", "color": [255, 0, 0, 255]},
                      {"name": "Glass", "color": [0, 0, 255, 255], "use_opacity": true, "opacity": 0.25},
                      {"name": "Stored", "color": [0, 255, 0, 255], "use_opacity": false, "opacity": 0.5}],
        "entities": {"faces": [)" + square(0, 0) + "," + square(1, 1) + "," + square(2, 0) + "," + square(3, 2) + "]}";
    // The answer the unit question will get, so it must be set before the import. It should reach
    // the Transform node unchanged.
    ui.ui->scale = 0.3048f;
    auto container = import(write(model));
    ASSERT_TRUE(container);
    EXPECT_TRUE(f.root->nodes().empty());
    EXPECT_EQ(name_of(container), "SkpModel (house.skp)");
    ASSERT_EQ(ui.ui->units.size(), 1u);
    EXPECT_EQ(ui.ui->units[0].unit, "feet");
    EXPECT_TRUE(ui.ui->units[0].detected);
    // x, then z-up's height as y and depth as z
    EXPECT_EQ(ui.ui->units[0].size[0], 1.0f);
    // The size is reported in model units, before the scale: the faces lie at heights 0 to 3.
    EXPECT_NEAR(ui.ui->units[0].size[1], 3.0f, 1e-6f);
    EXPECT_NEAR(ui.ui->units[0].size[2], 2.0f, 1e-6f);

    // Materials are laid out in order of first use, 4 apart in x with y alternating between 3 and
    // 6.
    const struct {
        const char* name;
        float x, y;
    } placed[] = {{"SurfaceInstance", 0, 0}, {"Transform", -2, 6}, {"Mesh", -7.5f, 3},
                  {"Red", 0, 3},             {"Glass", 4, 6},      {"Stored", 8, 3}};
    for (const auto& p : placed) {
        auto node = named(container, p.name);
        ASSERT_TRUE(node) << p.name;
        EXPECT_EQ(position_of(node), (vector2f{{p.x, p.y}})) << p.name;
    }
    // Three nodes for the geometry and three materials. Every face has a front material, so no
    // DefaultMaterial is added.
    EXPECT_EQ(container->nodes().size(), 6u);
    auto transform = named(container, "Transform");
    EXPECT_EQ((value_of<api::i_float3_t, sml::float3>(f.core_of(transform), "scale")), (sml::float3{0.3048f, 0.3048f, 0.3048f}));

    auto [positions, normals, uvs, triangles, group_count, groups] = mesh_data_of(named(container, "Mesh"));
    EXPECT_EQ(group_count, 3u);
    // One entry per triangle, two per face. The faces use materials 0, 1, 0 and 2, so the third
    // face returns to group 0 instead of opening a new one.
    EXPECT_EQ(groups, (std::vector<std::int32_t>{0, 0, 1, 1, 0, 0, 2, 2}));
    EXPECT_EQ(triangles.size(), 24u);
    EXPECT_EQ(triangles[6], 4u); // the second face's corners follow the first face's vertices
    EXPECT_NEAR(positions[4][1], 1.0f, 1e-6f);   // its height became y
    EXPECT_NEAR(normals[0][1], 1.0f, 1e-6f);     // the computed up normal turned too
    EXPECT_EQ(uvs[2], (sml::float2{1, 2}));

    auto instance = named(container, "SurfaceInstance");
    const std::int32_t k = find_plug_index(instance, "material");
    ASSERT_GE(k, 0);
    // Inside the network the material node bears the same name as the network's container, and it
    // is this inner node that the instance's material plug connects to.
    auto red = named(inner(container, "Red"), "Red");
    ASSERT_TRUE(red);
    EXPECT_EQ(f.core_of(instance)->plugs().at(k)->connections().count(f.core_of(red)), 1u);
    auto glass = named(inner(container, "Glass"), "Scattering");
    EXPECT_EQ(colour_of(glass, "diffuse"), (sml::float3{0, 0, 1}));
    EXPECT_EQ(colour_of(glass, "specular"), (sml::float3{0, 0, 0}));
    // Glass has its opacity switched on and takes 0.25; Stored carries 0.5 with the switch off and
    // must stay fully opaque.
    EXPECT_FLOAT_EQ((value_of<api::i_float_t, float>(f.core_of(glass), "opaqueness")), 0.25f);
    auto stored = named(inner(container, "Stored"), "Scattering");
    EXPECT_FLOAT_EQ((value_of<api::i_float_t, float>(f.core_of(stored), "opaqueness")), 1.0f);
    EXPECT_TRUE(ui.ui->messages.empty());
}

TEST_F(skp_import_test, TexturesKeepTheirBytesAndAlphaIsLinear)
{
    // 2 x 2 pixels of 32 bits: rows (first row first) [blue-ish, red] and [grey 64, white]; alpha 0, 64, 128, 255.
    const std::string data = "ff000000" "0000ff40" "40404080" "ffffffff";
    // Brick reaches its face through the group, Own is painted directly on its face, so the two
    // cover both sides of the inherited flag. The file paths use backslashes and slashes; the
    // nodes are named by the bare file name without folder or extension. Own's single 24-bit pixel
    // takes three bytes, and the fourth is not part of it.
    const std::string model = R"("camera": {"perspective": false},
        "materials": [{"name": "Brick", "type": 2, "color": [255, 128, 0, 255], "use_opacity": true, "opacity": 0.5,
                       "texture": {"file": "C:\\maps\\brick.jpg", "width": 2, "height": 2, "s_scale": 0.5,
                                   "t_scale": 0.25, "use_alpha": true, "bits_per_pixel": 32, "data": ")" + data + R"("}},
                      {"name": "Own", "type": 1,
                       "texture": {"file": "/maps/tile.png", "width": 1, "height": 1, "s_scale": 3, "t_scale": 3,
                                   "bits_per_pixel": 24, "data": "01020300"}}],
        "entities": {"faces": [)" + square(0, 1) + R"(],
                     "groups": [{"material": 0, "entities": {"faces": [)" + square(1, -1) + "]}}]}";
    auto container = import(write(model));
    ASSERT_TRUE(container);
    auto brick = inner(container, "Brick");
    ASSERT_TRUE(brick);
    auto colour = named(brick, "brick");
    auto alpha = named(brick, "brick-alpha");
    ASSERT_TRUE(colour);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(position_of(colour), (vector2f{{0, 6}}));
    EXPECT_EQ(position_of(alpha), (vector2f{{0, 9}}));

    auto colour_pixels = iface::query<api::i_image_texture_rgb8_t>(colour);
    // Four pixels of three bytes; get_data receives only a pointer, so the buffer must already be
    // large enough.
    std::vector<std::uint8_t> rgb(12);
    colour_pixels->get_data(rgb.data());
    // The first data row became the last image row; the bytes are the texture's own.
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{64, 64, 64, 255, 255, 255, 0, 0, 255, 255, 0, 0}));
    EXPECT_FLOAT_EQ(iface::query<api::i_image_texture_t>(colour)->get_gamma(), 2.2f);
    std::vector<std::uint8_t> coverage(12);
    iface::query<api::i_image_texture_rgb8_t>(alpha)->get_data(coverage.data());
    // Each alpha byte is repeated over three channels, with the rows flipped like the colours:
    // 128, 255, then 0, 64.
    EXPECT_EQ(coverage, (std::vector<std::uint8_t>{128, 128, 128, 255, 255, 255, 0, 0, 0, 64, 64, 64}));
    // Coverage is a plain amount, not an encoded colour: with gamma 2.2 the byte 128 would act as
    // about 0.22 instead of 0.5.
    EXPECT_FLOAT_EQ(iface::query<api::i_image_texture_t>(alpha)->get_gamma(), 1.0f);

    // A colourised texture is tinted; the alpha is scaled by the opacity; both drive the scattering.
    EXPECT_NEAR(colour_of(colour, "scale")[1], 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(colour_of(alpha, "scale"), (sml::float3{0.5f, 0.5f, 0.5f}));
    auto scattering = named(brick, "Scattering");
    EXPECT_TRUE(f.feeds(colour, scattering, "diffuse"));
    EXPECT_TRUE(f.feeds(alpha, scattering, "opaqueness"));
    // Painted on the group: both mappings take the texture's scale.
    EXPECT_EQ(mapping_scale_of(colour), (sml::float2{0.5f, 0.25f}));
    EXPECT_EQ(mapping_scale_of(alpha), (sml::float2{0.5f, 0.25f}));

    // Painted on the face itself: a plain texture stays white and its mapping keeps its scale.
    auto own = inner(container, "Own");
    auto tile = named(own, "tile");
    ASSERT_TRUE(tile);
    EXPECT_EQ(colour_of(tile, "scale"), (sml::float3{1, 1, 1}));
    // The texture's own scale is 3, so a wrongly applied scale would be visible here.
    EXPECT_EQ(mapping_scale_of(tile), (sml::float2{1, 1}));
    EXPECT_FALSE(named(own, "tile-alpha"));
    std::vector<std::uint8_t> one(3);
    iface::query<api::i_image_texture_rgb8_t>(tile)->get_data(one.data());
    EXPECT_EQ(one, (std::vector<std::uint8_t>{3, 2, 1}));
}

TEST_F(skp_import_test, TextureDataThatDoesNotHoldItsRowsIsLeftOut)
{
    // Two 24-bit rows of two pixels need at least 12 bytes, but the first case holds 8. The others
    // give an unsupported depth, an alpha flag without a fourth byte per pixel, and an empty
    // image.
    const struct {
        const char* what;
        const char* texture;
    } cases[] = {
        {"short rows", R"("width": 2, "height": 2, "bits_per_pixel": 24, "data": "0102030405060708")"},
        {"16 bits per pixel", R"("width": 1, "height": 1, "bits_per_pixel": 16, "data": "01020304")"},
        {"alpha without its byte", R"("width": 1, "height": 1, "bits_per_pixel": 24, "use_alpha": true, "data": "01020304")"},
        {"no pixels", R"("width": 0, "height": 0, "data": "")"},
    };
    for (const auto& c : cases) {
        const std::string model = R"("camera": {"perspective": false},
            "materials": [{"name": "Bad", "type": 2, "color": [10, 20, 30, 255],
                           "texture": {"file": "bad.png", )" + std::string(c.texture) + R"(}}],
            "entities": {"faces": [)" + square(0, 0) + "]}";
        auto container = import(write(model));
        // Bad texture data costs only the texture; the import itself still succeeds.
        ASSERT_TRUE(container) << c.what;
        auto bad = inner(container, "Bad");
        ASSERT_TRUE(bad) << c.what;
        EXPECT_EQ(bad->nodes().size(), 2u) << c.what; // the material and its scattering
        // Without its texture the material falls back to its flat colour, whose blue is 30.
        EXPECT_NEAR(colour_of(named(bad, "Scattering"), "diffuse")[2], 30.0f / 255.0f, 1e-6f) << c.what;
    }
}

TEST_F(skp_import_test, ComponentsArePlacedOncePerInstance)
{
    // The second transform is in column order, so its 10 is a move along x, which the turn to y-up
    // leaves alone.
    const std::string model = R"("camera": {"perspective": false},
        "definitions": [{"name": "Leg", "entities": {"faces": [)" + square(0, -1) + R"(]}}],
        "entities": {"instances": [{"definition": 0},
                                   {"definition": 0, "transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1]}]})";
    auto container = import(write(model));
    auto [positions, normals, uvs, triangles, group_count, groups] = mesh_data_of(named(container, "Mesh"));
    // Four vertices per instance of the one definition; index 4 starts the second copy.
    ASSERT_EQ(positions.size(), 8u);
    EXPECT_EQ(positions[4][0], 10.0f);
    EXPECT_EQ(group_count, 1u);
    EXPECT_TRUE(named(container, "DefaultMaterial"));
}

TEST_F(skp_import_test, FilesThatCannotBeReadAreAClearErrorAndAddNothing)
{
    // In turn: bytes that are not JSON, a wrong format name, a triangle pointing past its single
    // vertex, a definition that places itself and would never end, arrays nested 100 deep, a
    // missing file and a folder. The list's type is deduced, so each entry must be a
    // std::filesystem::path.
    const auto cases = {
        folder.write("binary.skp", std::string("\xff\xfe\xff\x0eSketchUp Model", 18)),
        folder.write("other.skp", R"({"format": "something else"})"),
        folder.write("broken.skp", R"({"format": "skp-standin", "entities": {"faces": [{"vertices": [[0,0,0]], "triangles": [[0,0,5]]}]}})"),
        folder.write("loop.skp", R"({"format": "skp-standin", "definitions": [{"entities": {"instances": [{"definition": 0}]}}]})"),
        folder.write("deep.skp", R"({"format": "skp-standin", "x": )" + std::string(100, '[') + std::string(100, ']') + "}"),
        folder.path / "missing.skp",
        folder.path,
    };
    for (const auto& path : cases) {
        try {
            import(path);
            // Records the failure without stopping, so the remaining paths are still tried.
            ADD_FAILURE() << path;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Can't read SketchUp file") << path;
        }
        EXPECT_TRUE(f.root->nodes().empty()) << path;
        // The unit question must not be asked for a model that then fails to load.
        EXPECT_TRUE(ui.ui->units.empty()) << path;
    }
}

TEST_F(skp_import_test, OpeningAddsTheCameraAddingDoesNot)
{
    // Unit 9 is unknown, hence undetected meters below. The perspective camera is what makes a
    // camera node possible.
    const std::string model = R"("units": 9, "camera": {"perspective": true, "eye": [0, -10, 2], "target": [0, 0, 2],
        "up": [0, 0, 1], "fov": 30}, "entities": {"faces": [)" + square(0, -1) + "]}";
    const auto path = write(model);
    ui.ui->scale = 2.0f;
    open_skp_project(path, f.host, f.root);
    ASSERT_EQ(ui.ui->units.size(), 1u);
    EXPECT_EQ(ui.ui->units[0].unit, "meters");
    EXPECT_FALSE(ui.ui->units[0].detected);
    auto camera = named(f.root, "SketchUp Camera");
    ASSERT_TRUE(camera);
    EXPECT_EQ(position_of(camera), (vector2f{{-18, 6}}));
    EXPECT_FLOAT_EQ((value_of<api::i_float_t, float>(f.core_of(camera), "fov")), 30.0f);
    EXPECT_FLOAT_EQ((value_of<api::i_float_t, float>(f.core_of(camera), "aspect_ratio")), 1024.0f / 682.0f);
    iptr<api::i_float3_t> eye, target, up;
    // Fills the three value nodes, which are null until then; the assert stops the test before
    // they are used.
    ASSERT_TRUE(get_camera_lookat(iface::query<iface::i_unknown_t>(camera), eye, target, up));
    sml::float3 e{}, u{};
    eye->get_value(e);
    up->get_value(u);
    EXPECT_NEAR(e[1], 4.0f, 1e-5f);  // height 2, scaled by 2
    EXPECT_NEAR(e[2], 20.0f, 1e-5f); // y -10 became z 10, scaled by 2
    // Up is a direction: it is turned to y-up but not multiplied by the scale.
    EXPECT_EQ(u, (sml::float3{0, 1, 0}));
    auto container = named(f.root, "SkpModel (house.skp)");
    ASSERT_TRUE(container);
    EXPECT_EQ(position_of(container), (vector2f{{-6, 6}}));
    // The link crosses graphs: the instance inside the container feeds the Scene node of the root.
    EXPECT_TRUE(f.feeds(named(iface::query<GraphEditor::i_graph_t>(container), "SurfaceInstance"), named(f.root, "Scene"),
                        "instances"));

    // The same perspective model is imported again, so an unchanged count shows that neither the
    // container nor a second camera was added to the root.
    const std::size_t before = f.root->nodes().size();
    EXPECT_TRUE(import_skp_into_scene(path, f.host, vector2f{{0, 0}}, f.root));
    EXPECT_EQ(f.root->nodes().size(), before);
}

} // namespace
} // namespace dorevezuvi::testing
