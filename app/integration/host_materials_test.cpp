// Host materials as material networks: the nodes, their values, image textures with their mappings and
// tints, the displacement, and image files that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "app/integration/host_materials.h"
#include "app/integration/link_testing.h"
#include "core/api/image_texture.h"
#include "core/api/wavelength_values.h"
#include "image_files/test_files.h"

namespace {

using namespace dorevezuvi;
using namespace dorevezuvi::testing;
namespace api = quorvel::api;
using image_files::testing::scratch_folder;

// 1 x 1 TGA pictures: one with an alpha channel (alpha 77), one without.
const std::vector<unsigned char> tga_with_alpha = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0, 10, 20, 30, 77};
const std::vector<unsigned char> tga_colour = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30};

// Both defaults matter to the tests: channel mode 1 reads the colours even of a picture with an
// alpha channel, and a null mapping stands for the identity placement, so translation {0, 0},
// scale {1, 1} and rotation 0 are expected of it.
iptr<i_texture_t> texture(const std::string& file, std::uint32_t channel_mode = 1, iptr<i_2d_mapping_t> mapping = nullptr)
{
    auto made = make<image_texture_t>();
    made->file_name() = file;
    made->channel_mode() = channel_mode;
    made->mapping() = mapping;
    return query<i_texture_t>(made);
}

// The colour an "RGBSpectrum" node feeding the plug holds, with its intensity first.
std::array<float, 4> colour_value(const iptr<GraphEditor::i_node_t>& node, const std::string& plug)
{
    // Intensity and colour start at -1, which none of the expectations uses, so a plug without a
    // colour node fails the comparison instead of passing by accident.
    std::array<float, 4> value{-1, -1, -1, -1};
    if (auto held = query<api::i_rgb_spectrum_t>(
            get_connected_node_as(query<iface::i_unknown_t>(node), plug, api::i_rgb_spectrum_t::iid))) {
        sml::float3 colour;
        held->get_value(value[0], colour);
        value = {value[0], colour[0], colour[1], colour[2]};
    }
    return value;
}

void expect_colour(const std::array<float, 4>& value, float intensity, const float3& colour)
{
    EXPECT_NEAR(value[0], intensity, 1e-4f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(value[std::size_t(i) + 1], colour[std::size_t(i)], 1e-4f) << i;
}

// The node feeding the plug, as a node-graph node.
iptr<GraphEditor::i_node_t> feeding(const iptr<GraphEditor::i_node_t>& node, const std::string& plug)
{
    return query<GraphEditor::i_node_t>(get_connected_node_as(query<iface::i_unknown_t>(node), plug, GraphEditor::i_node_t::iid));
}

// GoogleTest builds a new fixture for each test, so the project, the log and the scratch folder
// start fresh. The host is declared before the project and is therefore destroyed after it.
struct host_materials_test : ::testing::Test {
    void SetUp() override
    {
        QUORVEL_REQUIRE_CORE();
        project = build_host_project(host, "Rhino");
        // network() puts its containers into host.root, so the project's graph has to be set here
        // before a test body runs.
        host.root = project.project_root;
    }

    struct network_t {
        iptr<GraphEditor::i_node_t> container;
        iptr<GraphEditor::i_graph_t> inner;
        iptr<GraphEditor::i_node_t> material, scattering;
    };
    // Builds a material's network and finds its parts again by name. Each call adds another
    // container to host.root, so a test may call it repeatedly; the node counts the tests check
    // are those of the inner graph, which earlier calls do not change.
    network_t network(const iptr<i_material_t>& host_material)
    {
        network_t n;
        edit_scope_t bracket(host.engine_root());
        n.container = make_material_nodes(host, host.root, host_material, {{5, 7}});
        n.inner = GraphEditor::to_graph(n.container);
        n.material = named(n.inner, host_material ? host_material->name() : "");
        n.scattering = named(n.inner, "Scattering");
        return n;
    }

    link_host_t host;
    host_project_t project;
    scratch_folder folder;
};

TEST_F(host_materials_test, AMaterialWithoutTexturesIsThreeNodesCarryingItsValues)
{
    auto material = make<basic_material_t>();
    query<i_material_t>(material)->name() = "plaster";
    material->diffuse_color() = {0.5f, 0.25f, 0.125f};
    material->specular_color() = {0.1f, 0.2f, 0.3f};
    material->transparent_color() = {0.9f, 0.8f, 0.7f};
    material->opaqueness() = 0.75f;
    material->shininess() = 12;
    const network_t n = network(query<i_material_t>(material));
    ASSERT_TRUE(n.container && n.material && n.scattering);
    EXPECT_EQ(name_of(n.container), "plaster");
    EXPECT_EQ(host.root->nodes().count(n.container), 1u);
    EXPECT_EQ(GraphEditor::shape_position(GraphEditor::to_item(n.container)), (GraphEditor::vector2f{{5, 7}}));
    // Two inside plus the container outside make the three nodes; a plain colour counts as no node
    // of the graph here, although colour_value() reads it through a connected one.
    EXPECT_EQ(n.inner->nodes().size(), 2u);
    EXPECT_TRUE(feeds(n.scattering, n.material, "scattering"));
    EXPECT_EQ(GraphEditor::shape_position(GraphEditor::to_item(n.scattering)), (GraphEditor::vector2f{{0, 3}}));
    // The host colour is stored unscaled: intensity stays 1 and the components carry 0.5, 0.25 and
    // 0.125 as they are.
    expect_colour(colour_value(n.scattering, "diffuse"), 1, {0.5f, 0.25f, 0.125f});
    expect_colour(colour_value(n.scattering, "specular"), 1, {0.1f, 0.2f, 0.3f});
    expect_colour(colour_value(n.scattering, "transparent color"), 1, {0.9f, 0.8f, 0.7f});
    EXPECT_EQ(float_value(n.scattering, "opaqueness"), 0.75f);
    EXPECT_EQ(float_value(n.scattering, "shininess"), 12.0f);
    EXPECT_FALSE(feeding(n.material, "displacement"));
}

TEST_F(host_materials_test, AMaterialThatIsNoBasicMaterialKeepsTheDefaults)
{
    // Offers the name but none of the colours and scalars, so the builder has nothing to copy into
    // the scattering node.
    struct plain_material_t final : iface::listed_object_t<i_material_t> {
        std::string& name() override { return text; }
        const std::string& name() const override { return text; }
        std::string text = "other";
    };
    const network_t n = network(iptr<i_material_t>(new plain_material_t));
    ASSERT_TRUE(n.material && n.scattering);
    // A default basic material serves as the contrast: its own default colour is written to the
    // node, so equal diffuse values would mean that the plain material had been given it too.
    const network_t defaults = network(make<basic_material_t, i_material_t>());
    EXPECT_EQ(n.inner->nodes().size(), 2u);
    EXPECT_NE(colour_value(n.scattering, "diffuse"), colour_value(defaults.scattering, "diffuse"))
        << "a basic material's default colour is set; this one keeps the node's own";
}

TEST_F(host_materials_test, TexturesFeedTheirAttributeTintedAndPlacedByTheirMapping)
{
    const std::string wood = folder.write("wood.tga", tga_colour);
    auto mapping = make<uv_mapping_t>();
    mapping->translation() = {0.5f, 0.25f};
    mapping->scale() = {2, 3};
    mapping->rotation() = 30;
    auto material = make<basic_material_t>();
    material->diffuse_color() = {0.5f, 0.5f, 0.25f};
    material->opaqueness() = 0.5f;
    // The same file is used twice, once with a mapping and once without, to show that neither node
    // nor placement is shared between the two attributes.
    material->diffuse_texture() = texture(wood, 1, query<i_2d_mapping_t>(mapping));
    material->opaqueness_texture() = texture(wood);
    const network_t n = network(query<i_material_t>(material));

    const auto diffuse = feeding(n.scattering, "diffuse");
    const auto opaqueness = feeding(n.scattering, "opaqueness");
    ASSERT_TRUE(query<api::i_image_texture_t>(diffuse));
    ASSERT_TRUE(query<api::i_image_texture_t>(opaqueness));
    EXPECT_NE(diffuse, opaqueness) << "every reference reads its own file";
    EXPECT_EQ(name_of(diffuse), "wood");
    EXPECT_EQ(GraphEditor::shape_position(GraphEditor::to_item(diffuse)), (GraphEditor::vector2f{{-6, 6}}));
    EXPECT_EQ(GraphEditor::shape_position(GraphEditor::to_item(opaqueness)), (GraphEditor::vector2f{{6, 6}}));
    expect_colour(colour_value(diffuse, "scale"), 1, {0.5f, 0.5f, 0.25f});
    expect_colour(colour_value(opaqueness, "scale"), 1, {0.5f, 0.5f, 0.5f});

    // The second row is the texture without a mapping: it still gets a UV node, with values that
    // leave the picture in place.
    struct mapping_case {
        iptr<GraphEditor::i_node_t> texture;
        sml::float2 translation, scale;
        float rotation;
    } cases[] = {{diffuse, {0.5f, 0.25f}, {2, 3}, 30}, {opaqueness, {0, 0}, {1, 1}, 0}};
    for (const auto& c : cases) {
        const auto uv = get_connected_node_as(query<iface::i_unknown_t>(c.texture), "mapping", api::i_node1_t::iid);
        ASSERT_TRUE(uv);
        sml::float2 value;
        query<api::i_float2_t>(get_connected_node_as(uv, "translation", api::i_float2_t::iid))
            ->get_value(value);
        EXPECT_EQ(value, c.translation);
        query<api::i_float2_t>(get_connected_node_as(uv, "scale", api::i_float2_t::iid))
            ->get_value(value);
        EXPECT_EQ(value, c.scale);
        // Starting from -1 keeps an unread value from matching the expected 0. The 30 of the host
        // mapping has to arrive as 30, without a change of unit.
        float rotation = -1;
        query<api::i_float_t>(get_connected_node_as(uv, "rotation", api::i_float_t::iid))->get_value(rotation);
        EXPECT_EQ(rotation, c.rotation);
    }
}

TEST_F(host_materials_test, ChannelModeTwoTakesTheAlphaOfAPictureThatHasOne)
{
    const std::string with_alpha = folder.write("alpha.tga", tga_with_alpha);
    const std::string colour = folder.write("colour.tga", tga_colour);
    // Alpha is taken only when both hold: mode 2 and a picture with an alpha channel. Mode 2 on
    // the colour picture falls back to its colours, and modes 1 and 0 ignore an alpha that is
    // there.
    const struct {
        std::string file;
        std::uint32_t mode;
        bool alpha;
    } cases[] = {{with_alpha, 2, true}, {with_alpha, 1, false}, {with_alpha, 0, false}, {colour, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " mode " + std::to_string(c.mode));
        auto material = make<basic_material_t>();
        material->diffuse_texture() = texture(c.file, c.mode);
        const auto node = feeding(network(query<i_material_t>(material)).scattering, "diffuse");
        auto pixels = query<api::i_image_texture_t>(node);
        ASSERT_TRUE(pixels);
        float rgb[3];
        pixels->get_float_rgb(rgb);
        // One alpha value fills all three channels, whereas the picture's colours differ from each
        // other, so equal channels reveal which of the two was read.
        EXPECT_EQ(rgb[0] == rgb[1] && rgb[1] == rgb[2], c.alpha) << rgb[0] << " " << rgb[1] << " " << rgb[2];
        if (c.alpha) {
            // Alpha 77 of 255 reads as about 0.302.
            EXPECT_NEAR(rgb[0], 77.0f / 255.0f, 1e-3f);
        }
    }
}

TEST_F(host_materials_test, FilesThatCannotBeReadGiveNoTextureNodeAndNoMessage)
{
    const std::string fifo = folder.file("pipe.tga");
    // Opening a pipe for reading blocks until somebody opens it for writing, so a builder that
    // opened the file before checking its kind would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder_path = folder.file("");
    // Besides the missing file, each path exists but is no regular file; reading /dev/zero would
    // not reach an end.
    for (const std::string& file : {folder.file("missing.tga"), fifo, folder_path, std::string("/dev/zero")}) {
        SCOPED_TRACE(file);
        auto material = make<basic_material_t>();
        material->diffuse_color() = {0.25f, 0.5f, 1};
        material->diffuse_texture() = texture(file);
        const network_t n = network(query<i_material_t>(material));
        EXPECT_EQ(n.inner->nodes().size(), 2u);
        expect_colour(colour_value(n.scattering, "diffuse"), 1, {0.25f, 0.5f, 1});
    }
    EXPECT_TRUE(host.log_lines().empty());
}

TEST_F(host_materials_test, ABumpTextureDecidesTheDisplacement)
{
    const std::string height = folder.write("height.tga", tga_colour);
    struct other_texture_t final : iface::listed_object_t<i_texture_t> {};
    // The bump decides whenever it is set. With both set, the normal is ignored: material,
    // scattering, Bump and its picture make 4. An unusable bump gives no displacement at all, even
    // with a normal beside it, leaving 2. A missing file still gives the Bump node, but no
    // picture, hence 3.
    const struct {
        const char* what;
        iptr<i_texture_t> bump, normal;
        const char* made; // the displacement node's name, or null
        std::size_t nodes;
    } cases[] = {
        {"bump and normal", texture(height), texture(height), "Bump", 4},
        {"normal alone", nullptr, texture(height), "Normal", 4},
        {"a bump that is no image texture", iptr<i_texture_t>(new other_texture_t), texture(height), nullptr, 2},
        {"a bump whose file is missing", texture(folder.file("none.tga")), nullptr, "Bump", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto material = make<basic_material_t>();
        material->bump_texture() = c.bump;
        material->normal_texture() = c.normal;
        material->bump_amount() = 0.25f;
        const network_t n = network(query<i_material_t>(material));
        const auto displacement = feeding(n.material, "displacement");
        EXPECT_EQ(displacement ? name_of(displacement) : std::string("none"), c.made ? c.made : "none");
        EXPECT_EQ(n.inner->nodes().size(), c.nodes);
        if (!displacement)
            continue;
        const bool bump = name_of(displacement) == "Bump";
        if (bump) {
            EXPECT_EQ(float_value(displacement, "amount"), 0.25f);
        }
        // Only the rows with a picture reach this: it feeds the scale of a Bump and the normal of
        // a Normal, and its tint is white because no host colour belongs to either.
        if (c.nodes == 4) {
            const auto map = feeding(displacement, bump ? "scale" : "normal");
            ASSERT_TRUE(map);
            EXPECT_EQ(GraphEditor::shape_position(GraphEditor::to_item(map)), (GraphEditor::vector2f{{0, 12}}));
            expect_colour(colour_value(map, "scale"), 1, {1, 1, 1});
        }
    }
}

TEST_F(host_materials_test, ARelativeFileIsReadFromTheWorkingFolder)
{
    folder.write("relative.tga", tga_colour);
    const auto previous = std::filesystem::current_path();
    // The relative name is resolved while the network is built, so the folder has to be current at
    // that moment only; it is set back before the checks.
    std::filesystem::current_path(folder.file(""));
    auto material = make<basic_material_t>();
    material->specular_texture() = texture("relative.tga");
    const network_t n = network(query<i_material_t>(material));
    std::filesystem::current_path(previous);
    const auto specular = feeding(n.scattering, "specular");
    EXPECT_TRUE(query<api::i_image_texture_t>(specular));
    EXPECT_EQ(GraphEditor::shape_position(GraphEditor::to_item(specular)), (GraphEditor::vector2f{{6, 6}}));
}

} // namespace
