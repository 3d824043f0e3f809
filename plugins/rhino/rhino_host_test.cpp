// The Rhino document walk and the document data chunk, on documents built from JSON as the fake host
// builds them.
#include "rhino_host.h"

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "document_json.h"

namespace QuorvelRhino {
namespace {

using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;

// Malformed JSON makes read_json throw, which fails the calling test. The caller owns the document
// and has to keep it alive while a scene is built from it, because the adapter gets a bare
// pointer.
std::unique_ptr<CRhinoDoc> document(const std::string& json)
{
    std::istringstream in(json);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(in, tree);
    return rhino_sim::build_document(tree);
}

// A host adapter and the scenes it builds; released with the test.
struct adapter_t {
    // A raw pointer, since the host's destructor is private: release() ends its life, and neither
    // delete nor a unique_ptr with the default deleter would compile here.
    rhino_host_t* host = new rhino_host_t();
    ~adapter_t() { host->release(); }
    iptr<i_scene_t> scene(CRhinoDoc& doc)
    {
        rhino_standin::set_current_document(&doc);
        // create_scene takes the address of a CRhinoDoc pointer passed as void*, not the
        // document's own address, so a named pointer is needed whose address can be taken.
        CRhinoDoc* handle = &doc;
        return query<i_scene_t>(host->create_scene(&handle));
    }
};

// Looks at direct children and does not descend, so what lies inside a block has to be asked for
// with that block as the group. Children that do not answer to the interface are dropped, and the
// rest keep their order. The argument must itself be a group, as the query's result is used
// unchecked.
template <class Interface>
std::vector<iptr<Interface>> children_as(const iptr<iface::i_unknown_t>& group)
{
    std::vector<iptr<Interface>> found;
    for (const auto& child : query<i_group_t>(group)->children())
        if (auto wanted = query<Interface>(child))
            found.push_back(wanted);
    return found;
}

std::vector<iptr<i_instance_t>> instances(const iptr<iface::i_unknown_t>& group)
{
    return children_as<i_instance_t>(group);
}

// Transforms right below a group that hold no camera: block instances.
std::vector<iptr<i_matrix_transform_t>> blocks(const iptr<iface::i_unknown_t>& group)
{
    // Cameras and block instances both hang below the scene as matrix transforms, so a camera
    // child is what tells them apart. A block with nothing in it still counts as a block.
    std::vector<iptr<i_matrix_transform_t>> found;
    for (const auto& transform : children_as<i_matrix_transform_t>(group))
        if (children_as<i_camera_t>(transform).empty())
            found.push_back(transform);
    return found;
}

// The cameras of the scene, each with the transform above it.
std::vector<std::pair<iptr<i_camera_t>, iptr<i_matrix_transform_t>>> cameras(const iptr<i_scene_t>& scene)
{
    std::vector<std::pair<iptr<i_camera_t>, iptr<i_matrix_transform_t>>> found;
    for (const auto& transform : children_as<i_matrix_transform_t>(scene))
        for (const auto& camera : children_as<i_camera_t>(transform))
            found.emplace_back(camera, transform);
    return found;
}

iptr<i_basic_material_t> material_of(const iptr<i_instance_t>& instance)
{
    // EXPECT_EQ records a wrong count and goes on, so the at(0) below matters: on an empty list it
    // throws instead of reading past the end.
    EXPECT_EQ(1u, instance->materials().size());
    return query<i_basic_material_t>(instance->materials().at(0));
}

std::string name_of(const iptr<i_instance_t>& instance) { return instance->materials().at(0)->name(); }

iptr<i_triangle_mesh_t> mesh_of(const iptr<i_instance_t>& instance)
{
    return query<i_triangle_mesh_t>(instance->geometry());
}

// Reads the matrix row by row, entry 4r + c being row r, column c, with the move in column 3. The
// bottom row is ignored, so this holds for affine matrices. The point (0, 0, 1) gives (m[2] +
// m[3], m[6] + m[7], m[10] + m[11]).
float3 apply(const matrix_t& m, const float3& p)
{
    float3 out{};
    for (std::size_t r = 0; r < 3; ++r)
        out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
    return out;
}

const char* const triangle = R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]})";

// Both arguments are raw JSON. The attributes are members without a leading comma, so "layer": 1
// ends up after the mesh list as a further member. The meshes are a comma-separated list, which
// lets one object carry several render meshes.
std::string mesh_object(const std::string& attributes, const std::string& meshes = triangle)
{
    return R"({"kind": "mesh", "meshes": [)" + meshes + "]" + (attributes.empty() ? "" : ", " + attributes) + "}";
}

TEST(RhinoScene, RootTurnsModelUnitsIntoYUpMetres)
{
    struct units_case {
        const char* units;
        float k;
    } cases[] = {{"millimeters", 0.001f}, {"meters", 1.0f}, {"inches", 0.0254f}, {"kilometers", 1000.0f}};
    adapter_t adapter;
    for (const auto& c : cases) {
        auto doc = document(std::string(R"({"units": ")") + c.units + R"(", "layers": [{}]})");
        const matrix_t root = query<i_matrix_transform_t>(adapter.scene(*doc))->matrix();
        // Model up, (0, 0, 1), has to land on (0, k, 0). With inches k is 0.0254, so one unit up
        // becomes 0.0254 along y.
        const float3 up = apply(root, {0, 0, 1});
        EXPECT_FLOAT_EQ(0.0f, up[0]) << c.units;
        EXPECT_FLOAT_EQ(c.k, up[1]) << c.units;
        // Not exactly zero: the float cosine of -90 degrees leaves about -4.4e-8 x k here. The
        // tolerance grows with k so that it fits kilometres as well as millimetres.
        EXPECT_NEAR(0.0f, up[2], 1e-7f * c.k) << c.units;
        // Model y points away from the viewer after the turn, hence -k along z, while x below is
        // merely scaled. Together the three axes fix the direction of the turn; a turn by +90
        // degrees would flip the signs of y and z.
        EXPECT_FLOAT_EQ(-c.k, apply(root, {0, 1, 0})[2]) << c.units;
        EXPECT_FLOAT_EQ(c.k, apply(root, {1, 0, 0})[0]) << c.units;
    }
    // c = cos(-1.5707964f) in float, as the rows carry it
    const matrix_t root = root_transform(0.001f);
    // Entries 5 and 6 are row 1, columns 1 and 2; entry 9 is row 2, column 1. EXPECT_FLOAT_EQ
    // allows 4 units in the last place, so a matrix written with a clean zero instead of the tiny
    // cosine fails here.
    EXPECT_FLOAT_EQ(-4.371139e-8f * 0.001f, root[5]);
    EXPECT_FLOAT_EQ(0.001f, root[6]);
    EXPECT_FLOAT_EQ(-0.001f, root[9]);
}

TEST(RhinoScene, MeshesBecomeTriangleMeshes)
{
    adapter_t adapter;
    auto doc = document(R"({"layers": [{}], "objects": [)" +
                        mesh_object("", R"({"vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]],
                                            "faces": [[0,1,2,3],[0,2,3]]})") +
                        "," +
                        mesh_object("", R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
                                            "normals": [[0,0,1],[0,0,1],[0,0,1]], "uvs": [[0,0],[1,0],[0,1]]})") +
                        "]}");
    const auto found = instances(adapter.scene(*doc));
    ASSERT_EQ(2u, found.size());
    for (const auto& instance : found) {
        const auto mesh = mesh_of(instance);
        // The meshes are told apart by their vertex count, so the test does not depend on the
        // order of the scene's children.
        if (mesh->positions().size() == 4) {
            // the quad (0, 1, 2, 3) gives (0, 1, 2) and (0, 2, 3)
            EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 2, 3}), mesh->indices());
            // One entry per triangle, not per face: the quad gives two and the triangle face one,
            // and all three point at the instance's single material.
            EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0}), query<i_geometry_t>(mesh)->material_indices());
            // Missing normals and texture coordinates stay empty; the walk is not expected to
            // compute or pad them.
            EXPECT_TRUE(mesh->normals().empty());
            EXPECT_TRUE(mesh->uvs().empty());
            EXPECT_EQ((float3{1, 1, 0}), mesh->positions()[2]);
        } else {
            EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2}), mesh->indices());
            EXPECT_EQ((std::vector<float3>(3, float3{0, 0, 1})), mesh->normals());
            EXPECT_EQ((std::vector<float2>{{0, 0}, {1, 0}, {0, 1}}), mesh->uvs());
        }
    }
}

TEST(RhinoScene, VisibilityAndBlocks)
{
    adapter_t adapter;
    // Layer 1 is off. The block holds a mesh with two render meshes that is hidden and on the off layer.
    auto doc = document(std::string(R"({"layers": [{"name": "On"}, {"name": "Off", "visible": false}],
        "definitions": [{"objects": [)") +
                        mesh_object(R"("layer": 1, "hidden": true)", std::string(triangle) + "," + triangle) +
                        R"(]}], "objects": [)" + mesh_object(R"("layer": 1)") + "," +
                        mesh_object(R"("hidden": true)") + "," + R"({"kind": "curve", "meshes": [)" + triangle + "]}" + "," +
                        mesh_object("") + "," +
                        R"({"kind": "instance", "definition": 0, "xform": [1,0,0,5, 0,1,0,0, 0,0,1,0, 0,0,0,1]},
                           {"kind": "instance", "definition": 0},
                           {"kind": "instance", "definition": 0, "layer": 1}]})");
    const auto scene = adapter.scene(*doc);
    // Of the four objects that are not blocks, the mesh on the off layer, the hidden mesh and the
    // curve are left out, the curve even though it has a render mesh. The plain mesh remains.
    EXPECT_EQ(1u, instances(scene).size());
    const auto placed = blocks(scene);
    // The third block instance sits on the off layer and is dropped whole. Visibility is thus
    // judged on the instance, whereas inside the definition neither the hidden flag nor the off
    // layer counts.
    ASSERT_EQ(2u, placed.size());
    std::set<i_geometry_t*> meshes;
    bool moved = false;
    for (const auto& block : placed) {
        // Entry 3 is row 0, column 3, the move along x. One of the two placements has to carry the
        // 5, whichever comes first.
        moved = moved || block->matrix()[3] == 5.0f;
        const auto inside = instances(block);
        // One object with two render meshes becomes two instances.
        ASSERT_EQ(2u, inside.size());
        for (const auto& instance : inside)
            meshes.insert(instance->geometry().get());
    }
    EXPECT_TRUE(moved);
    // Two placements times two render meshes make four different addresses. The scene is still
    // held at this point, so an address cannot have been freed and used again.
    EXPECT_EQ(4u, meshes.size());   // nothing shared between repetitions
}

TEST(RhinoScene, RenderMeshesAreMadeOnlyWhenMissing)
{
    adapter_t adapter;
    auto doc = document(R"({"layers": [{}], "objects": [)" + mesh_object("") + "," +
                        mesh_object(R"("has_render_meshes": true)") + "]}");
    // The scene is thrown away at once; what counts is the trace the walk leaves in the document's
    // call counters.
    adapter.scene(*doc);
    // The first object does not claim to have render meshes, so the walk asks for them exactly
    // once. The second claims them and must not be asked again.
    EXPECT_EQ(1, doc->m_objects[0]->m_create_calls);
    EXPECT_EQ(0, doc->m_objects[1]->m_create_calls);
}

TEST(RhinoScene, MaterialSources)
{
    adapter_t adapter;
    auto doc = document(std::string(R"({"layers": [{"name": "Walls", "material": 0}, {"name": "Plain"}],
        "materials": [{"name": "Brick"}, {"name": "Glass"}, {"name": "Steel"}],
        "definitions": [{"objects": [)") +
                        mesh_object(R"("material_source": 3, "layer": 1)") + R"(]}], "objects": [)" +
                        mesh_object(R"("material_source": 0, "layer": 0)") + "," +
                        mesh_object(R"("material_source": 1, "material": 1, "layer": 1)") + "," +
                        mesh_object(R"("material_source": 3, "layer": 1)") + "," +
                        mesh_object(R"("material_source": 2, "layer": 1)") + "," +
                        mesh_object(R"("material_source": 1, "material": 7, "layer": 1)") + "," +
                        mesh_object(R"("material_source": 1, "material": 9, "layer": 5)") + "," +
                        R"({"kind": "instance", "definition": 0, "material_source": 1, "material": 2, "layer": 1}]})");
    const auto scene = adapter.scene(*doc);
    // A multiset, because three objects share one name and the number of times it turns up is part
    // of the check, while the order is not.
    std::multiset<std::string> names;
    for (const auto& instance : instances(scene))
        names.insert(name_of(instance));
    // from the layer, from the object, from the parent at the top (the layer's), an unknown source (the
    // layer's), an index past the table (the layer's), and no layer either (the default material)
    const std::string default_name = make<basic_material_t, i_material_t>()->name();
    // In the order of the objects: source 0 on layer 0 gives Brick, source 1 with index 1 gives
    // Glass, and sources 3 and 2 and index 7 in a table of three fall back to layer 1. That layer
    // has no material of its own, so one is made and named after it, "Plain" becoming "Plain
    // Material". Index 9 with layer 5 finds neither.
    EXPECT_EQ((std::multiset<std::string>{"Brick", "Glass", "Plain Material", "Plain Material", "Plain Material",
                                          default_name}),
              names);
    // inside a block whose own material comes from the object, "from the parent" is the block's material
    const auto placed = blocks(scene);
    ASSERT_EQ(1u, placed.size());
    ASSERT_EQ(1u, instances(placed[0]).size());
    // The inner object says "from the parent" and lies on layer 1. Had the parent's index not been
    // passed down, it would be called "Plain Material" like its twin at the top level.
    EXPECT_EQ("Steel", name_of(instances(placed[0])[0]));

    // One layer material per layer and build, shared by its objects.
    std::set<i_material_t*> plain;
    for (const auto& instance : instances(scene))
        if (name_of(instance) == "Plain Material")
            plain.insert(instance->materials()[0].get());
    // Three objects, one address: equal names alone would not show that the material is shared.
    EXPECT_EQ(1u, plain.size());
}

TEST(RhinoScene, LayerMaterialsAreNamedInTheOrderTheyAreMade)
{
    adapter_t adapter;
    // The second object has no render mesh: its material is made all the same and moves the numbering.
    auto doc = document(std::string(R"({"layers": [{"name": "", "color": [255, 0, 0]}, {"name": "Named"}, {}, {}],
        "objects": [)") +
                        mesh_object(R"("layer": 0)") + "," + R"({"kind": "mesh", "meshes": [], "layer": 1},)" +
                        mesh_object(R"("layer": 2)") + "," + mesh_object(R"("layer": 0)") + "," +
                        mesh_object(R"("layer": 3)") + "]}");
    std::multiset<std::string> names;
    iptr<i_basic_material_t> red;
    // The scene is a temporary that is gone once the list is made; the references in the list keep
    // the instances, and through them their materials, alive for the loop.
    for (const auto& instance : instances(adapter.scene(*doc))) {
        names.insert(name_of(instance));
        if (name_of(instance) == "Layer Material 0")
            red = material_of(instance);
    }
    // Layer 0 has an empty name and gets number 0. Layer 1 has a name, yet its material uses up
    // number 1. Layer 2 then gets 2, the second object on layer 0 reuses what is there, and layer
    // 3 gets 3. Skipping the object without a mesh before its material is made would shift the
    // later numbers down.
    EXPECT_EQ((std::multiset<std::string>{"Layer Material 0", "Layer Material 0", "Layer Material 2",
                                          "Layer Material 3"}),
              names);
    ASSERT_TRUE(red);
    // The layer colour 255, 0, 0 is divided by 255. The rest of the material is plain: no
    // highlight, no texture, fully opaque.
    EXPECT_EQ((float3{1, 0, 0}), red->diffuse_color());
    EXPECT_EQ((float3{0, 0, 0}), red->specular_color());
    EXPECT_EQ((float3{1, 1, 1}), red->transparent_color());
    EXPECT_EQ(0.0f, red->shininess());
    EXPECT_EQ(1.0f, red->opaqueness());
    EXPECT_FALSE(red->diffuse_texture());

    // A new build numbers from 0 again.
    names.clear();
    for (const auto& instance : instances(adapter.scene(*doc)))
        names.insert(name_of(instance));
    // Both objects on layer 0 carry the name again, so the numbering is part of a single build and
    // not of the adapter's lifetime.
    EXPECT_EQ(2u, names.count("Layer Material 0"));
}

TEST(RhinoScene, DocumentMaterialConversion)
{
    // The diffuse colour expected where a case's JSON names none: 128 of 255, about 0.502.
    const float grey = 128 / 255.0f;
    // Shine 0 makes the specular colour black. Otherwise it is colour times reflectivity, but at
    // least 0.01 per channel: (255, 0, 102) at 0.5 gives 0.5, 0.01 and 0.2. Opaqueness is 1 minus
    // transparency held to 0..1, so 1.5 gives 0 and -0.5 gives 1. A bitmap in use turns the
    // diffuse colour white; one switched off leaves the red.
    struct material_case {
        const char* what;
        std::string json;
        float3 diffuse, specular;
        float opaqueness, shininess;
        bool diffuse_texture, bump_texture;
    } cases[] = {
        {"shine 0", R"({"diffuse": [51, 102, 255], "specular": [255, 255, 255], "shine": 0, "reflectivity": 1})",
         {0.2f, 0.4f, 1.0f}, {0, 0, 0}, 1, 0, false, false},
        {"reflectivity 0", R"({"specular": [255, 255, 255], "shine": 40, "reflectivity": 0})", {grey, grey, grey},
         {0.01f, 0.01f, 0.01f}, 1, 40, false, false},
        {"half reflective", R"({"specular": [255, 0, 102], "shine": 10, "reflectivity": 0.5})", {grey, grey, grey},
         {0.5f, 0.01f, 0.2f}, 1, 10, false, false},
        {"transparency 1.5", R"({"transparency": 1.5})", {grey, grey, grey}, {0, 0, 0}, 0, 0, false, false},
        {"transparency -0.5", R"({"transparency": -0.5})", {grey, grey, grey}, {0, 0, 0}, 1, 0, false, false},
        {"bitmap switched off", R"({"diffuse": [255, 0, 0], "textures": [{"type": 1, "file": "a.png", "on": false}]})",
         {1, 0, 0}, {0, 0, 0}, 1, 0, false, false},
        {"bitmap and bump",
         R"({"diffuse": [255, 0, 0], "textures": [{"type": 2, "file": "bump.png"}, {"type": 1, "file": "a.png"}]})",
         {1, 1, 1}, {0, 0, 0}, 1, 0, true, true},
    };
    // Taken from a fresh material, so the cases without a bump texture check that the amount was
    // left alone, whatever the default is.
    const float default_bump = make<basic_material_t, i_basic_material_t>()->bump_amount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        adapter_t adapter;
        auto doc = document(R"({"layers": [{}], "materials": [)" + c.json + R"(], "objects": [)" +
                            mesh_object(R"("material_source": 1, "material": 0)") + "]}");
        const auto found = instances(adapter.scene(*doc));
        ASSERT_EQ(1u, found.size());
        const auto material = material_of(found[0]);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(c.diffuse[i], material->diffuse_color()[i]);
            EXPECT_FLOAT_EQ(c.specular[i], material->specular_color()[i]);
        }
        EXPECT_EQ(c.opaqueness, material->opaqueness());
        EXPECT_EQ(c.shininess, material->shininess());
        EXPECT_EQ(c.diffuse_texture, bool(material->diffuse_texture()));
        EXPECT_EQ(c.bump_texture, bool(material->bump_texture()));
        // A bump texture sets the amount to 1; the diffuse bitmap has no influence on it.
        EXPECT_EQ(c.bump_texture ? 1.0f : default_bump, material->bump_amount());
        // Entered just for the case with a bitmap in use. The other cases hand a null texture to
        // query and count on getting null back. The bump texture comes first in that case's list,
        // so the file name also shows that textures are picked by type and not by position.
        if (auto texture = query<i_image_texture_t>(material->diffuse_texture())) {
            EXPECT_EQ("a.png", texture->file_name());
            EXPECT_EQ(1u, texture->channel_mode());
            EXPECT_TRUE(query<i_uv_mapping_t>(texture->mapping()));
        }
    }
}

TEST(RhinoScene, MaterialsAreSharedByContent)
{
    struct sharing_case {
        const char* what;
        std::string first, second;
        std::size_t exported;
    } cases[] = {
        {"equal in everything", R"({"name": "A", "diffuse": [1, 2, 3]})", R"({"name": "A", "diffuse": [1, 2, 3]})", 1},
        {"apart in the name", R"({"name": "A"})", R"({"name": "B"})", 2},
        {"apart in the specular colour", R"({"name": "A", "specular": [1, 1, 1], "shine": 5})",
         R"({"name": "A", "specular": [9, 9, 9], "shine": 5})", 2},
        {"apart in a texture's switch", R"({"name": "A", "textures": [{"file": "t.png", "on": false}]})",
         R"({"name": "A", "textures": [{"file": "t.png"}]})", 2},
        {"apart in a texture's file", R"({"name": "A", "textures": [{"file": "t.png"}]})",
         R"({"name": "A", "textures": [{"file": "u.png"}]})", 2},
        {"only one has a texture", R"({"name": "A"})", R"({"name": "A", "textures": [{"file": "t.png"}]})", 2},
    };
    // The two materials are separate table entries in every case. The adapter's cache is keyed by
    // compare_materials and not by address, so they share one exported material just when that
    // function returns 0. A property left out of the comparison would make the second object
    // silently take on the first one's look.
    for (const auto& c : cases) {
        adapter_t adapter;
        auto doc = document(R"({"layers": [{}], "materials": [)" + c.first + "," + c.second + R"(], "objects": [)" +
                            mesh_object(R"("material_source": 1, "material": 0)") + "," +
                            mesh_object(R"("material_source": 1, "material": 1)") + "]}");
        std::set<i_material_t*> exported;
        // Bare addresses are compared, which is sound because the list being looped over keeps
        // both instances alive until the last insertion.
        for (const auto& instance : instances(adapter.scene(*doc)))
            exported.insert(instance->materials()[0].get());
        EXPECT_EQ(c.exported, exported.size()) << c.what;
    }
}

// Rows 2 and 3 stay those of the identity. For 30 degrees with scales 2 and 3 the upper rows start
// (1.732, -1.5) and (1.0, 2.598).
ON_Xform rotation_about_w(double degrees, double scale_u, double scale_v)
{
    const double angle = degrees * M_PI / 180.0;
    ON_Xform out = ON_Xform::Identity();
    // R x S: the scale is applied first
    out.m_xform[0][0] = std::cos(angle) * scale_u;
    out.m_xform[0][1] = -std::sin(angle) * scale_v;
    out.m_xform[1][0] = std::sin(angle) * scale_u;
    out.m_xform[1][1] = std::cos(angle) * scale_v;
    return out;
}

TEST(RhinoScene, TexturePlacementFromTheUvwTransform)
{
    // Different scales on u and v show that scale is read from columns: column 0, (1.732, 1.0),
    // has length 2 and column 1, (-1.5, 2.598), length 3. Row 0 would give about 2.29.
    uv_placement_t placement = uv_placement(rotation_about_w(30, 2, 3));
    EXPECT_NEAR(2.0f, placement.scale[0], 1e-5f);
    EXPECT_NEAR(3.0f, placement.scale[1], 1e-5f);
    EXPECT_NEAR(30.0f, placement.rotation, 1e-4f);
    EXPECT_EQ((float2{0, 0}), placement.translation);

    // The move sits in column 3 of rows 0 and 1. These values are exact in float, hence the exact
    // comparisons.
    ON_Xform moved = ON_Xform::Identity();
    moved.m_xform[0][3] = 0.25;
    moved.m_xform[1][3] = 0.5;
    placement = uv_placement(moved);
    EXPECT_EQ((float2{0.25f, 0.5f}), placement.translation);
    EXPECT_EQ((float2{1, 1}), placement.scale);
    EXPECT_EQ(0.0f, placement.rotation);

    // The branches of the quaternion rule besides the trace's: half turns about u, v and w, and -150
    // degrees about w; the angle read is the turn about w.
    ON_Xform about_u = ON_Xform::Identity(), about_v = ON_Xform::Identity();
    // A matrix turned by angle a has trace 1 + 2 cos a: about 2.73 for the 30 degrees above, but
    // -1 for a half turn and -0.73 for -150 degrees. With such a trace the largest diagonal entry
    // decides, and the cases make that u, v and w in turn.
    about_u.m_xform[1][1] = about_u.m_xform[2][2] = -1;
    about_v.m_xform[0][0] = about_v.m_xform[2][2] = -1;
    struct branch_case {
        ON_Xform uvw;
        float rotation;
    } branches[] = {{about_u, 0.0f}, {about_v, 180.0f}, {rotation_about_w(180, 1, 1), 180.0f},
                    {rotation_about_w(-150, 1, 1), -150.0f}};
    // The half turn about v reads as 180 because it sends u to -u; the one about u leaves u in
    // place and reads as 0.
    for (const auto& b : branches) {
        const float rotation = uv_placement(b.uvw).rotation;
        // +180 and -180 are one turn
        EXPECT_NEAR(b.rotation, std::fabs(b.rotation) == 180.0f ? std::fabs(rotation) : rotation, 1e-3f);
    }

    // Through a document: the texture's mapping carries the placement.
    adapter_t adapter;
    std::ostringstream uvw;
    const ON_Xform rotated = rotation_about_w(30, 2, 3);
    // Sixteen numbers row by row: i = 6 is row 1, column 2. The stream writes six significant
    // digits, so 1.7320508 arrives as 1.73205, which the wider tolerance at the end allows for.
    for (int i = 0; i < 16; ++i)
        uvw << (i ? "," : "") << rotated.m_xform[i / 4][i % 4];
    auto doc = document(R"({"layers": [{}], "materials": [{"textures": [{"file": "w.png", "uvw": [)" + uvw.str() +
                        R"(]}]}], "objects": [)" + mesh_object(R"("material_source": 1, "material": 0)") + "]}");
    const auto texture = query<i_image_texture_t>(material_of(instances(adapter.scene(*doc))[0])->diffuse_texture());
    ASSERT_TRUE(texture);
    EXPECT_NEAR(30.0f, query<i_uv_mapping_t>(texture->mapping())->rotation(), 1e-3f);
}

TEST(RhinoScene, CamerasFromViews)
{
    // A frustum is left, right, bottom, top, near, far. The field of view is the full vertical
    // angle, 2 atan(top / near): 0.5 / 1 gives about 53.13 degrees. The tiny ratio 0.001 / 10
    // would give about 0.011 and is raised to 1; the huge one, 1000 / 0.01, comes close to 180 and
    // is lowered to 89. The fov of the parallel case is not looked at.
    struct view_case {
        const char* what;
        std::string view;
        bool made;
        float fov;
    } cases[] = {
        {"perspective", R"("frustum": [-1, 1, -0.5, 0.5, 1, 100])", true, std::atan(0.5f) * 2.0f * 180.0f / 3.1415927f},
        {"tiny ratio", R"("frustum": [-1, 1, -0.001, 0.001, 10, 100])", true, 1.0f},
        {"huge ratio", R"("frustum": [-1, 1, -1000, 1000, 0.01, 100])", true, 89.0f},
        {"parallel", R"("projection": "parallel", "frustum": [-2, 2, -1, 1, -5, 5])", true, 0},
        {"unknown projection", R"("projection": "other")", false, 0},
        {"no frustum", R"("frustum_valid": false)", false, 0},
    };
    const ON_UUID id = ON_UuidFromString("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        adapter_t adapter;
        auto doc = document(std::string(R"({"layers": [{}], "views": [{"name": "Top", "active": true,
            "id": "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9", )") + c.view + "}]}");
        const auto scene = adapter.scene(*doc);
        const auto found = cameras(scene);
        ASSERT_EQ(c.made ? 1u : 0u, found.size());
        if (found.empty()) {
            // A view that cannot be turned into a camera must leave the scene without one, even
            // though it is the active view.
            EXPECT_FALSE(scene->camera());
            continue;
        }
        // The scene's camera is the same object as the one below the transform, not a second
        // camera with equal values.
        EXPECT_EQ(found[0].first, scene->camera());
        EXPECT_EQ("Top", found[0].first->name());
        // The view's id is carried over as its 16 bytes in memory order, not by way of its text
        // form.
        EXPECT_EQ(0, std::memcmp(&id, found[0].first->id().data(), 16));
        if (auto pinhole = query<i_pinhole_camera_t>(found[0].first)) {
            EXPECT_FLOAT_EQ(c.fov, pinhole->fov());
        } else {
            auto orthographic = query<i_orthographic_camera_t>(found[0].first);
            ASSERT_TRUE(orthographic);
            EXPECT_EQ((std::vector<float>{-2, 2, -1, 1, -5, 5}),
                      (std::vector<float>{orthographic->left(), orthographic->right(), orthographic->bottom(),
                                          orthographic->top(), orthographic->near_plane(),
                                          orthographic->far_plane()}));
        }
    }
}

TEST(RhinoScene, CameraPlacementAndTheActiveView)
{
    adapter_t adapter;
    auto doc = document(R"({"layers": [{}], "views": [
        {"name": "Perspective", "location": [0, -10, 0], "direction": [0, 1, 0], "up": [0, 0, 1],
         "frustum": [-2, 2, -1, 1, 1, 100]},
        {"name": "Origin", "location": [0, 0, 0], "direction": [1, 0, 0], "up": [0, 0, 1], "active": true,
         "model_xform": [1,0,0,3, 0,1,0,0, 0,0,1,0, 0,0,0,1]},
        {"name": "Layout", "page": true}]})");
    const auto scene = adapter.scene(*doc);
    const auto found = cameras(scene);
    ASSERT_EQ(3u, found.size());   // model views and page views
    ASSERT_TRUE(scene->camera());
    // The active view is second in the list, so taking the first or the last camera would be
    // noticed.
    EXPECT_EQ("Origin", scene->camera()->name());
    for (const auto& [camera, transform] : found) {
        if (camera->name() == "Perspective") {
            // Width over height of the frustum: (2 - -2) / (1 - -1) = 2.
            EXPECT_FLOAT_EQ(2.0f, query<i_pinhole_camera_t>(camera)->aspect_ratio());
            // the target is eye + dir x |eye|: the look-at form of (0, -10, 0) towards the origin
            EXPECT_EQ(look_at_matrix({0, -10, 0}, {0, 0, 0}, {0, 0, 1}), transform->matrix());
        } else if (camera->name() == "Origin") {
            // With the eye at the origin |eye| is 0 and the target would fall onto the eye,
            // leaving no direction to look in. The distance is then 0.01, which puts the target at
            // (0.01, 0, 0).
            matrix_t expected = look_at_matrix({0, 0, 0}, {0.01f, 0, 0}, {0, 0, 1});
            // X x L with X a move by 3 along x: row 0 gains 3 x row 3
            for (std::size_t c = 0; c < 4; ++c)
                expected[c] += 3.0f * expected[12 + c];
            // The model transform goes on the left, so its move is applied after the camera's own
            // placement, in model space.
            EXPECT_EQ(expected, transform->matrix());
        }
    }
}

// The document data chunk: a chunk version 1.0, then the block as a compressed buffer.
class DocumentChunk : public ::testing::Test {
protected:
    bool save(const std::vector<unsigned char>& block, ON_BinaryArchive& archive)
    {
        ON_BinaryArchive* handle = &archive;
        return adapter_.host->save_data(&handle, block);
    }
    // Each call reads from a new archive that starts at the first byte, so the position left
    // behind by an earlier save or load plays no part.
    bool load(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& block)
    {
        ON_BinaryArchive archive(bytes);
        ON_BinaryArchive* handle = &archive;
        // Stands for the empty header a caller holds before loading. A refused chunk has to leave
        // these 16 zeros, while a good one replaces the whole block, size included.
        block.assign(16, 0);
        return adapter_.host->load_data(&handle, block);
    }
    // A 16-byte header followed by the payload, filled with 7 so that it cannot be mistaken for
    // zeroed memory. The header's length counts the payload alone: data_block(40) is 56 bytes long
    // and says 40.
    static std::vector<unsigned char> data_block(std::size_t payload)
    {
        std::vector<unsigned char> block(16 + payload, 7);
        const transfer_header_t header{application_data_version, 0, payload};
        std::memcpy(block.data(), &header, 16);
        return block;
    }
    adapter_t adapter_;
};

TEST_F(DocumentChunk, RoundTripsWholeBlocks)
{
    // Payload 0 is a block of nothing but its header and still has to load; the last size is 1
    // MiB.
    for (std::size_t payload : {std::size_t(0), std::size_t(1), std::size_t(100), std::size_t(1) << 20}) {
        const auto block = data_block(payload);
        ON_BinaryArchive archive;
        ASSERT_TRUE(save(block, archive));
        // The first byte packs the major version into the high four bits and the minor into the
        // low four.
        EXPECT_EQ(0x10, archive.Bytes().at(0));   // version 1.0
        std::vector<unsigned char> read;
        EXPECT_TRUE(load(archive.Bytes(), read)) << payload;
        EXPECT_EQ(block, read) << payload;
    }
}

TEST_F(DocumentChunk, RefusedChunksLeaveTheEmptyHeader)
{
    const auto block = data_block(40);
    ON_BinaryArchive good;
    ASSERT_TRUE(save(block, good));
    std::vector<unsigned char> version_1_1 = good.Bytes();
    // The same packing makes 0x11 version 1.1 and 0x20 version 2.0. Even a newer minor version is
    // refused, with the rest of the chunk unchanged.
    version_1_1[0] = 0x11;
    std::vector<unsigned char> version_2_0 = good.Bytes();
    version_2_0[0] = 0x20;
    const std::vector<unsigned char> truncated(good.Bytes().begin(), good.Bytes().end() - 3);
    // whole buffers that are no data block
    ON_BinaryArchive odd;
    // Saving does not check the block's form, so three bytes go through. Loading has to notice
    // that they are shorter than the header.
    ASSERT_TRUE(save(std::vector<unsigned char>{1, 2, 3}, odd));
    ON_BinaryArchive long_header;
    auto bad_length = block;
    // Byte 8 is the low byte of the payload length on a little-endian machine. It goes from 40 to
    // 41, one byte more than the block holds, which is the smallest overrun there is.
    bad_length[8] = 41;
    ASSERT_TRUE(save(bad_length, long_header));

    struct chunk_case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"nothing", {}},
        {"version 1.1", version_1_1},
        {"version 2.0", version_2_0},
        {"cut short", truncated},
        {"three bytes", odd.Bytes()},
        {"a length past the end", long_header.Bytes()},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> read;
        EXPECT_FALSE(load(c.bytes, read)) << c.what;
        // The false result is not enough: the last two cases unpack without trouble and fail
        // afterwards, and their bytes must not reach the caller's block.
        EXPECT_EQ(std::vector<unsigned char>(16, 0), read) << c.what;
    }
}

} // namespace
} // namespace QuorvelRhino
