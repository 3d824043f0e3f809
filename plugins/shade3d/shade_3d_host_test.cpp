// The Shade3D adapter over scenes of the fake host: the walk, shape export, materials and texture files.
#include "shade_3d_host.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "integration/testing/scratch_folder.h"
#include "shade_scene.h"

namespace QuorvelShade3D {
namespace {

using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;
namespace fs = std::filesystem;

// A fragment of JSON members, not a whole object, so a test can splice it into a shape beside a
// name, a surface or a matrix. The cube has a side of 100 around the origin. Its 6 quads give 12
// triangles when divided.
const char* const cube_mesh = R"("vertices": [[-50,-50,-50],[50,-50,-50],[50,50,-50],[-50,50,-50],
                                              [-50,-50,50],[50,-50,50],[50,50,50],[-50,50,50]],
  "faces": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]])";

// Returns a copy of the child list. An object that does not answer as a group gives an empty list,
// which is what ends the recursion in instances_below.
std::vector<iptr<i_model_object_t>> children_of(const iptr<i_model_object_t>& object)
{
    const auto group = query<i_group_t>(object);
    if (!group)
        return {};
    return {group->children().begin(), group->children().end()};
}

// Looks one level down and does not recurse, so a test can tell a shape's own transform from those
// nested deeper.
template <class I>
std::vector<iptr<I>> below(const iptr<i_model_object_t>& object)
{
    std::vector<iptr<I>> out;
    for (const auto& child : children_of(object))
        if (auto found = query<I>(child))
            out.push_back(found);
    return out;
}

// Every instance anywhere below the object.
void instances_below(const iptr<i_model_object_t>& object, std::vector<iptr<i_instance_t>>& out)
{
    // An instance that is found is still descended into. The results are appended in the order of
    // the walk, a parent before its children.
    for (const auto& child : children_of(object)) {
        if (auto instance = query<i_instance_t>(child))
            out.push_back(instance);
        instances_below(child, out);
    }
}

iptr<i_triangle_mesh_t> mesh_of(const iptr<i_instance_t>& instance)
{
    return query<i_triangle_mesh_t>(instance->geometry());
}

iptr<i_basic_material_t> material_of(const iptr<i_instance_t>& instance, std::size_t index = 0)
{
    // at() throws on an index past the material list, so a material that is missing fails the test
    // instead of reading beyond the vector.
    return query<i_basic_material_t>(instance->materials().at(index));
}

// Gives a test its own TMPDIR, and with it its own texture root, and keeps every scene and adapter
// it makes until TearDown. Exported objects can therefore be inspected while their adapter still
// lives.
class ShadeHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* temp = std::getenv("TMPDIR");
        // The value is copied because the pointer from getenv may no longer hold once setenv
        // changes the variable. An unset variable is kept as nullopt, apart from an empty one.
        saved_temp_ = temp ? std::optional<std::string>(temp) : std::nullopt;
        ::setenv("TMPDIR", scratch_.path().c_str(), 1);
    }
    void TearDown() override
    {
        // Adapters go before scenes: an adapter holds its scene without a reference, so the scene
        // has to outlive it.
        for (auto* host : hosts_)
            host->release();
        for (auto* scene : scenes_)
            scene->release();
        // A variable that was unset before is removed again rather than set to an empty string, so
        // later tests find the environment as it was.
        saved_temp_ ? ::setenv("TMPDIR", saved_temp_->c_str(), 1) : ::unsetenv("TMPDIR");
    }

    // The newest scene becomes the current one. The reference from make_scene_from_json stays with
    // scenes_ and is given back in TearDown.
    shade_sim::scene_t* scene(const std::string& json)
    {
        scenes_.push_back(shade_sim::make_scene_from_json(shade_, json));
        shade_.current = scenes_.back();
        return scenes_.back();
    }
    shade_3d_host_t* host_for(shade_sim::scene_t* s)
    {
        // create_shade_3d_host releases the reference that the scene came with. This one pays for
        // that, so the reference in scenes_ stays valid and one scene can serve several adapters.
        s->add_ref();
        // The factory returns the interface; the cast down makes texture_folder() reachable for
        // the tests.
        hosts_.push_back(static_cast<shade_3d_host_t*>(create_shade_3d_host(s)));
        return hosts_.back();
    }
    iptr<i_model_object_t> export_scene(shade_3d_host_t* host, shade_sim::scene_t* s)
    {
        // create_scene receives a void* and reads a scene_interface* through it. The local
        // variable does the conversion to the base type; the address of `s` itself would skip it.
        sxsdk::scene_interface* holder = s;
        return host->create_scene(&holder);
    }
    // For tests that need neither the adapter nor the scene afterwards. A new adapter is made on
    // every call, so nothing cached carries over between the cases of a loop.
    iptr<i_model_object_t> export_json(const std::string& json)
    {
        shade_sim::scene_t* s = scene(json);
        return export_scene(host_for(s), s);
    }
    std::vector<iptr<i_instance_t>> instances(const iptr<i_model_object_t>& root)
    {
        std::vector<iptr<i_instance_t>> out;
        instances_below(root, out);
        return out;
    }

    QuorvelIntegration::scratch_folder_t scratch_;
    std::optional<std::string> saved_temp_;
    shade_sim::shade_t shade_;
    // Plain pointers that stand for references held by the fixture. The vectors free nothing
    // themselves; TearDown releases the entries.
    std::vector<shade_sim::scene_t*> scenes_;
    std::vector<shade_3d_host_t*> hosts_;
};

TEST_F(ShadeHost, NamesAndWindow)
{
    shade_sim::scene_t* s = scene(R"({"root": {}})");
    shade_3d_host_t* host = host_for(s);
    EXPECT_EQ("Shade3D", host->get_name());
    EXPECT_EQ("UnkVers", host->get_version());
    EXPECT_EQ(s->main_window, host->get_window());
}

TEST_F(ShadeHost, CubeArrivesInMetres)
{
    shade_sim::scene_t* s = scene(std::string(R"({"root": {"children": [{"name": "cube", )") + cube_mesh + "}]}}");
    auto root = export_scene(host_for(s), s);
    // The scale from millimetres to metres sits in the root's matrix alone. Vertex positions below
    // it stay in millimetres, as the width of 100 further down shows.
    EXPECT_EQ((matrix_t{0.001f, 0, 0, 0, 0, 0.001f, 0, 0, 0, 0, 0.001f, 0, 0, 0, 0, 1}),
              query<i_matrix_transform_t>(root)->matrix());
    // The export has to be opened and closed on the scene exactly once, as a pair.
    EXPECT_EQ(1, s->exports_begun);
    EXPECT_EQ(1, s->exports_ended);
    const auto all = instances(root);
    ASSERT_EQ(1u, all.size());
    const auto mesh = mesh_of(all[0]);
    // 6 quads times 2 triangles times 3 corners make 36. The 8 vertices of the cube are not shared
    // between corners.
    ASSERT_EQ(36u, mesh->positions().size());
    ASSERT_EQ(36u, mesh->normals().size());
    ASSERT_EQ(36u, mesh->uvs().size());
    // Since no corner is shared, the indices simply count up, and a corner can carry the normal
    // and the uv of its own face.
    for (std::uint32_t i = 0; i < 36; ++i)
        EXPECT_EQ(i, mesh->indices()[i]);
    // The start values lie outside the cube, so the first position replaces both.
    float low = 1e9f, high = -1e9f;
    for (const auto& p : mesh->positions()) {
        low = std::min(low, p[0]);
        high = std::max(high, p[0]);
    }
    EXPECT_EQ(100.0f, (high - low));   // 100 mm, 0.1 m after the root's scale
    // One entry for each of the 12 triangles. No face has a surface of its own, so all point at
    // the first material.
    EXPECT_EQ(std::vector<std::uint32_t>(12, 0), query<i_geometry_t>(mesh)->material_indices());
    // each corner's normal is its face's, of unit length
    EXPECT_NEAR(1.0f, std::fabs(mesh->normals()[0][2]), 1e-6f);
}

TEST_F(ShadeHost, WhatTheWalkLeavesOut)
{
    // `transforms` counts those directly below the root shape's transform, `instances` those at
    // any depth. 0 and 0 mean the shape is left out with its children; 1 and 0 mean its transform
    // is kept but holds no mesh.
    struct case_t {
        const char* what;
        std::string root;
        std::size_t transforms, instances;
    };
    // A std::string is needed here because two plain character pointers cannot be joined with +.
    const std::string mesh = cube_mesh;
    const case_t cases[] = {
        {"render flag 0", R"({"children": [{"render": 0, "children": [{)" + mesh + "}]}]}", 0, 0},
        {"part kind 100 with children", R"({"children": [{"part_kind": 100, "children": [{)" + mesh + "}]}]}", 0, 0},
        {"an empty part", R"({"children": [{"part_kind": 0}]})", 1, 0},
        {"type 3", R"({"children": [{"type": 3}]})", 1, 0},
        {"type 8", R"({"children": [{"type": 8}]})", 1, 0},
        {"a conversion that gives no polygons", R"({"children": [{"type": 5, "converts_to_nothing": true}]})", 1, 0},
    };
    for (const auto& c : cases) {
        const auto root = export_json(R"({"root": )" + c.root + "}");
        const auto top = children_of(root);
        ASSERT_EQ(1u, top.size()) << c.what;   // the root shape's own transform
        EXPECT_EQ(c.transforms, below<i_matrix_transform_t>(top[0]).size()) << c.what;
        EXPECT_EQ(c.instances, instances(root).size()) << c.what;
        // Runs for the cases that keep a transform. These shapes set no matrix, so the identity is
        // expected.
        for (const auto& transform : below<i_matrix_transform_t>(top[0]))
            EXPECT_EQ(transposed(sxsdk::identity_matrix()), transform->matrix()) << c.what;
    }
}

TEST_F(ShadeHost, TransformsKeptOnlyByPolygonMeshes)
{
    // Both shapes get the same matrix, so a difference in the result can come only from the kind
    // of shape. The translation stands in the last row here.
    const std::string moved = R"("transformation": [1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1])";
    const std::string json = R"({"sequence_mode": false, "root": {"children": [
        {"name": "mesh", )" + moved + ", " + cube_mesh + R"(},
        {"name": "ball", "type": 5, )" + moved + ", " + cube_mesh + "}]}}";
    shade_sim::scene_t* s = scene(json);
    // a shape that is not a polygon mesh goes through the conversion at the scene's level
    s->conversion_level = 4;
    auto root = export_scene(host_for(s), s);
    std::vector<matrix_t> kept;
    // Looks below the root shape's transform, which is itself the single child of the scaled root.
    for (const auto& transform : below<i_matrix_transform_t>(children_of(root)[0]))
        kept.push_back(transform->matrix());
    ASSERT_EQ(2u, kept.size());
    // The same translation after transposing: 10, 20, 30 move from the last row to the last
    // column, at positions 3, 7 and 11.
    const matrix_t translated = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    // The matrices are counted rather than compared by position, so the order of the two children
    // does not matter. The ball's own translation is replaced by the identity.
    EXPECT_EQ(1, std::count(kept.begin(), kept.end(), translated));
    EXPECT_EQ(1, std::count(kept.begin(), kept.end(), transposed(sxsdk::identity_matrix())));
    // A single entry shows that the ball was converted once and the polygon mesh not at all.
    EXPECT_EQ(std::vector<int>{4}, s->conversion_levels_asked);
    EXPECT_EQ(2u, instances(root).size());
}

TEST_F(ShadeHost, SequenceModeUsesTheCurrentTime)
{
    // The plain matrices and those at the sequence value differ on purpose: a translation of 1, 1,
    // 1 in the result would mean that the static matrix was taken instead of 7, 8, 9.
    const std::string json = R"({"sequence_mode": true, "sequence_value": 0.5, "root": {"children": [{)" +
                             std::string(cube_mesh) +
                             R"(, "transformation": [1,0,0,0, 0,1,0,0, 0,0,1,0, 1,1,1,1],
        "at_sequence": [1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1],
        "world_to_local_at_sequence": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,100,1],
        "skins": [{"vertex": 0, "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1],
                   "at_sequence": [1,0,0,0, 0,1,0,0, 0,0,1,0, 1000,0,0,1]}]}]}})";
    auto root = export_json(json);
    const auto transforms = below<i_matrix_transform_t>(children_of(root)[0]);
    ASSERT_EQ(1u, transforms.size());
    EXPECT_EQ((matrix_t{1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1}), transforms[0]->matrix());
    const auto mesh = mesh_of(instances(root).at(0));
    bool moved_corner = false;
    // Vertex 0 starts at (-50, -50, -50). The skin at 0.5 adds 1000 in x, giving (950, -50, -50),
    // and world-to-local adds 100 in z, giving (950, -50, 50). One matching corner is enough.
    for (const auto& p : mesh->positions())
        moved_corner |= p == sxsdk::vec3{950, -50, 50};   // (-50,-50,-50) by the skin and world-to-local at 0.5
    EXPECT_TRUE(moved_corner);
}

TEST_F(ShadeHost, SkinnedWithoutSmoothingKeepsTheFaceNormals)
{
    // The normals have length 2, so a result of length 1 proves that they were normalised and not
    // just copied.
    const std::string faces_with_normals = R"("vertices": [[0,0,0],[100,0,0],[0,100,0]], "faces": [[0,1,2]],
        "normals": [[[0,0,2],[0,0,2],[0,0,2]]])";
    // Moves vertex 1 by 100 in z, from (100, 0, 0) to (100, 0, 100), which tilts the triangle. A
    // kept normal and a recomputed one then differ.
    const std::string skin = R"("skins": [{"vertex": 1, "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,100,1]}])";
    for (bool smooth : {false, true}) {
        const auto root = export_json(R"({"root": {"children": [{)" + faces_with_normals + ", " + skin +
                                      R"(, "smooth": )" + (smooth ? "true" : "false") + "}]}}");
        const auto mesh = mesh_of(instances(root).at(0));
        ASSERT_EQ(3u, mesh->normals().size());
        EXPECT_EQ((sxsdk::vec3{100, 0, 100}), mesh->positions()[1]);
        if (!smooth) {
            EXPECT_EQ((sxsdk::vec3{0, 0, 1}), mesh->normals()[0]);   // normalised, not recomputed
        } else {
            // the deformed triangle's own normal, tilted away from z
            EXPECT_NEAR(-0.7071f, mesh->normals()[0][0], 1e-3f);
            // The edges from the first corner are (100, 0, 100) and (0, 100, 0). Their cross
            // product is (-10000, 0, 10000), which has x = -0.7071 and z = 0.7071 at unit length.
            EXPECT_NEAR(0.7071f, mesh->normals()[0][2], 1e-3f);
        }
    }
}

TEST_F(ShadeHost, LinkedPartsShareOneMesh)
{
    // The cube's parent has render flag 0, so the cube is not exported where it stands, yet the
    // links still reach it. That is why 3 instances are expected and not 4.
    const std::string json = R"({"surfaces": {"red": {"diffuse": [1,0,0]}, "blue": {"diffuse": [0,0,1]}},
      "root": {"children": [
        {"name": "hidden", "render": 0, "children": [{"name": "cube", "surface": "red",
          "transformation": [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1], )" + std::string(cube_mesh) + R"(}]},
        {"type": 2, "part_kind": 101, "link": "cube"},
        {"type": 2, "part_kind": 101, "link": "cube"},
        {"type": 2, "part_kind": 101, "link": "cube", "surface": "blue"}]}})";
    const auto root = export_json(json);
    const auto links = below<i_matrix_transform_t>(children_of(root)[0]);
    EXPECT_EQ(3u, links.size());
    for (const auto& link : links) {
        const auto inner = below<i_matrix_transform_t>(query<i_model_object_t>(link));
        ASSERT_EQ(1u, inner.size());
        EXPECT_EQ(5.0f, inner[0]->matrix()[3]);   // the mesh's own transform below the link
    }
    const auto all = instances(root);
    ASSERT_EQ(3u, all.size());
    // one triangle mesh for all three; the materials under the blue link stay its own
    EXPECT_EQ(all[0]->geometry(), all[1]->geometry());
    // These compare pointers: the instances must hold the same geometry object, not merely equal
    // vertices.
    EXPECT_EQ(all[0]->geometry(), all[2]->geometry());
    int red = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& instance : all)
        red += material_of(instance)->diffuse_color() == float3{1, 0, 0};
    EXPECT_EQ(3, red);   // the cube's own surface wins over either link's
}

TEST_F(ShadeHost, SameMeshUnderOtherMaterialsKeepsItsOwnList)
{
    // The cube has no surface here, unlike in the test above, so it takes the one of the link it
    // is reached through. A mesh cache keyed by the shape alone would give both instances the
    // colour met first.
    const std::string json = R"({"surfaces": {"red": {"diffuse": [1,0,0]}, "blue": {"diffuse": [0,0,1]}},
      "root": {"children": [
        {"name": "hidden", "render": 0, "children": [{"name": "cube", )" + std::string(cube_mesh) + R"(}]},
        {"type": 2, "part_kind": 101, "link": "cube", "surface": "red"},
        {"type": 2, "part_kind": 101, "link": "cube", "surface": "blue"}]}})";
    const auto all = instances(export_json(json));
    ASSERT_EQ(2u, all.size());
    // A set makes the check independent of the order in which the links are walked.
    std::set<float3> colours;
    for (const auto& instance : all)
        colours.insert(material_of(instance)->diffuse_color());
    EXPECT_EQ((std::set<float3>{{1, 0, 0}, {0, 0, 1}}), colours);
}

TEST_F(ShadeHost, QuadsAreDividedTrianglesAreNot)
{
    struct case_t {
        const char* faces;
        std::size_t corners;
        int divisions;
    };
    // The quad is divided once into 2 triangles, so 6 corners. The triangle is passed on with its
    // 3 corners and no call to the division.
    const case_t cases[] = {
        {"[[0,1,2,3]]", 6, 1},
        {"[[0,1,2]]", 3, 0},
    };
    for (const auto& c : cases) {
        // The counter belongs to the fixture's shade_ and would otherwise add up over the cases.
        shade_.divisions = 0;
        const auto root = export_json(R"({"root": {"children": [{"vertices": [[0,0,0],[10,0,0],[10,10,0],[0,10,0]],
            "faces": )" + std::string(c.faces) + "}]}}");
        const auto mesh = mesh_of(instances(root).at(0));
        EXPECT_EQ(c.corners, mesh->positions().size()) << c.faces;
        // One material index per triangle, not per corner or per original face.
        EXPECT_EQ(c.corners / 3, query<i_geometry_t>(mesh)->material_indices().size()) << c.faces;
        EXPECT_EQ(c.divisions, shade_.divisions) << c.faces;
    }
}

TEST_F(ShadeHost, FacesAndFaceGroups)
{
    // Faces 0 and 4 are wood, face 3 is steel, and the empty names fall back to the shape's own
    // material. In face 2 all four points lie on the line y = 0, so it has no area.
    const std::string json = R"({"surfaces": {"wood": {"diffuse": [0.5,0.3,0.1]}, "steel": {"diffuse": [0.6,0.6,0.6]}},
      "root": {"children": [{"vertices": [[0,0,0],[10,0,0],[10,10,0],[0,10,0],[20,0,0],[30,0,0]],
        "faces": [[0,1,2,3],[0,1,2],[0,4,5,1],[1,2,3],[2,3,0]],
        "face_surfaces": ["wood", "", "", "steel", "wood"]}]}})";
    const auto all = instances(export_json(json));
    ASSERT_EQ(1u, all.size());
    const auto mesh = mesh_of(all[0]);
    // the quad gives two triangles, the flat quad (0, 4, 5, 1) none
    EXPECT_EQ(15u, mesh->positions().size());
    // Index 0 is the shape's own material; the face surfaces follow in the order they are first
    // met, wood as 1 and steel as 2. The last face reuses 1 rather than adding a second wood.
    EXPECT_EQ((std::vector<std::uint32_t>{1, 1, 0, 2, 1}), query<i_geometry_t>(mesh)->material_indices());
    ASSERT_EQ(3u, all[0]->materials().size());
    EXPECT_EQ((float3{0.5f, 0.3f, 0.1f}), material_of(all[0], 1)->diffuse_color());
    EXPECT_EQ((float3{0.6f, 0.6f, 0.6f}), material_of(all[0], 2)->diffuse_color());
}

TEST_F(ShadeHost, PlanarProjectionFromTheShapeTree)
{
    // The mapped surface sits on the root shape and not on the mesh, so the projection has to come
    // down the tree. The mesh's own uvs of 9 are there to show up if they were used instead.
    const std::string json = R"({"images": {"grid": {"width": 4, "height": 4}},
      "surfaces": {"mapped": {"layers": [{"kind": 0, "image": "grid", "projection": 2, "size": [200, 100]}]}},
      "root": {"surface": "mapped", "children": [{"vertices": [[50,25,0],[60,25,0],[50,35,0]], "faces": [[0,1,2]],
        "uvs": [[[9,9],[9,9],[9,9]]]}]}})";
    const auto mesh = mesh_of(instances(export_json(json)).at(0));
    // The position is divided by the layer's size of 200 by 100: x = 50 gives 0.25 and y = 25
    // gives 0.25. For the second corner x = 60 gives 0.3.
    EXPECT_EQ((float2{0.25f, 0.25f}), mesh->uvs()[0]);
    EXPECT_EQ((float2{0.3f, 0.25f}), mesh->uvs()[1]);
}

TEST_F(ShadeHost, MaterialsFromSurfaces)
{
    // Shape f has no mesh of its own; it is there so that g, whose layer has a broken image and no
    // colour, has a red parent to inherit from. That leaves six instances for seven surfaces.
    const std::string json = R"({"images": {"ok": {}, "broken": {"valid": false}},
      "surfaces": {
        "plain": {},
        "shiny": {"specular": [1, 0.5, 0], "specular_intensity": 0.5, "highlight": 0.1},
        "glass": {"transparency": 0.25, "transparency_color": [0.1, 0.2, 0.3]},
        "opaque beyond": {"transparency": 1.5},
        "mapped": {"diffuse": [0.2, 0.2, 0.2], "layers": [{"kind": 0, "image": "ok"}, {"kind": 4, "image": "ok"}]},
        "broken map": {"layers": [{"kind": 0, "image": "broken"}]},
        "red": {"diffuse": [1, 0, 0], "diffuse_intensity": 0.5}},
      "root": {"children": [
        {"name": "a", "surface": "plain", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
        {"name": "b", "surface": "shiny", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
        {"name": "c", "surface": "glass", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
        {"name": "d", "surface": "opaque beyond", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
        {"name": "e", "surface": "mapped", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
        {"name": "f", "surface": "red", "children": [
           {"name": "g", "surface": "broken map", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}]}]}})";
    const auto all = instances(export_json(json));
    ASSERT_EQ(6u, all.size());
    std::vector<iptr<i_basic_material_t>> materials;
    for (const auto& instance : all)
        materials.push_back(material_of(instance));
    // Materials are found by their values, so the order of the walk does not matter. Without a
    // match the result is an empty pointer, which the assertions catch before it is used.
    auto find = [&](auto predicate) {
        for (const auto& m : materials)
            if (predicate(*m))
                return m;
        return iptr<i_basic_material_t>();
    };
    for (const auto& m : materials) {
        EXPECT_EQ("material", query<i_material_t>(m)->name());
        EXPECT_EQ(100.0f, m->bump_amount());
        EXPECT_EQ(1.0f, m->normal_amount());
        EXPECT_FALSE(m->shininess_texture());
    }
    const auto plain = find([](const i_basic_material_t& m) {
        return m.diffuse_color() == float3{0.8f, 0.8f, 0.8f} && m.opaqueness() == 1.0f && m.shininess() == 1.0f &&
               !m.diffuse_texture();
    });
    EXPECT_TRUE(plain) << "a bare surface inherits the defaults";
    // The colour is multiplied by its intensity: 1, 0.5, 0 times 0.5 gives 0.5, 0.25, 0.
    const auto shiny = find([](const i_basic_material_t& m) { return m.specular_color() == float3{0.5f, 0.25f, 0}; });
    ASSERT_TRUE(shiny);
    EXPECT_NEAR(1800.0f, shiny->shininess(), 1e-3f);
    // Opaqueness is 1 minus the transparency, here 1 - 0.25.
    const auto glass = find([](const i_basic_material_t& m) { return m.opaqueness() == 0.75f; });
    ASSERT_TRUE(glass);
    EXPECT_EQ((float3{0.1f, 0.2f, 0.3f}), glass->transparent_color());
    // A transparency of 1.5 would give -0.5; the result is held at 0.
    EXPECT_TRUE(find([](const i_basic_material_t& m) { return m.opaqueness() == 0.0f; }));
    const auto mapped = find([](const i_basic_material_t& m) { return bool(m.diffuse_texture()); });
    ASSERT_TRUE(mapped);
    // With a diffuse texture the colour becomes white, and the surface's own 0.2 grey is dropped.
    EXPECT_EQ((float3{1, 1, 1}), mapped->diffuse_color());
    EXPECT_EQ(1.0f, mapped->opaqueness());
    // This texture comes from the layer of kind 4, while the layer of kind 0 fills the diffuse
    // one.
    ASSERT_TRUE(mapped->opaqueness_texture());
    EXPECT_EQ(0u, query<i_image_texture_t>(mapped->opaqueness_texture())->channel_mode());
    // a layer whose only image is broken leaves the texture empty; the colour comes from the parent's surface
    const auto under_red = find([](const i_basic_material_t& m) { return m.diffuse_color() == float3{0.5f, 0, 0}; });
    // The parent's red of 1 times its diffuse intensity of 0.5.
    ASSERT_TRUE(under_red);
    EXPECT_FALSE(under_red->diffuse_texture());
}

TEST_F(ShadeHost, TextureFilesAreNumberedAndRenewed)
{
    // "one" and "two" have no file, so the adapter must write them. "own" names a file and is
    // referred to in place, which is why two files are expected for three images.
    const std::string json = R"({"images": {"one": {"color": [255, 0, 0]}, "two": {"color": [0, 255, 0]},
                                            "own": {"file": "/textures/wood.png"}},
      "surfaces": {
        "a": {"layers": [{"kind": 0, "image": "one", "repetition": [3, 2], "projection": 2}]},
        "b": {"layers": [{"kind": 0, "image": "own"}, {"kind": 1, "image": "two"}]}},
      "root": {"children": [
        {"surface": "a", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
        {"surface": "b", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}]}})";
    shade_sim::scene_t* s = scene(json);
    shade_3d_host_t* host = host_for(s);
    const fs::path folder = host->texture_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(scratch_.path() / "QuorvelShade3D", folder.parent_path());
    struct stat status {};
    // lstat looks at the folder entry itself; stat would follow a link and report on its target.
    ASSERT_EQ(0, ::lstat(folder.c_str(), &status));
    EXPECT_EQ(0700u, status.st_mode & 0777);

    // Reads the folder anew on each call, so the same lambda serves before and after the second
    // export.
    auto files = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    };
    std::set<std::string> texture_names;
    {
        // The inner block lets go of the exported objects before the next export removes the files
        // that their textures name.
        const auto root = export_scene(host, s);
        EXPECT_EQ((std::set<std::string>{"0.bmp", "1.bmp"}), files());
        for (const auto& instance : instances(root)) {
            const auto m = material_of(instance);
            for (const auto& texture : {m->diffuse_texture(), m->specular_texture()})
                if (texture)
                    texture_names.insert(query<i_image_texture_t>(texture)->file_name());
            // Picks out surface "a": "b" has a specular texture as well. Only "a" sets a
            // repetition, which has to arrive as the scale of the mapping.
            if (m->diffuse_texture() && !m->specular_texture()) {
                const auto mapping = query<i_uv_mapping_t>(query<i_image_texture_t>(m->diffuse_texture())->mapping());
                EXPECT_EQ((float2{3, 2}), mapping->scale());
                EXPECT_EQ(0.0f, mapping->rotation());
            }
        }
    }
    // Written textures are named by their full path in the adapter's folder; the image with a file
    // of its own keeps its path unchanged.
    EXPECT_EQ((std::set<std::string>{(folder / "0.bmp").string(), (folder / "1.bmp").string(), "/textures/wood.png"}),
              texture_names);
    // the next export removes its files first and numbers from 0 again
    fs::rename(folder / "1.bmp", folder / "kept.bmp");
    export_scene(host, s);
    // The renamed file survives because removal goes by the names the adapter wrote and does not
    // empty the folder. That 1.bmp was already gone does not stop the export.
    EXPECT_EQ((std::set<std::string>{"0.bmp", "1.bmp", "kept.bmp"}), files());

    // a second adapter writes into a folder of its own and leaves the first one's files alone
    shade_3d_host_t* other = host_for(s);
    EXPECT_NE(folder, other->texture_folder());
    EXPECT_EQ(3u, files().size());
}

// A run that crashed left its adapter's folder: the next adapter removes it, and only it.
TEST_F(ShadeHost, FoldersOfEndedRunsAreSwept)
{
    // Yields the number of a process that existed and has ended, for the name of a folder that may
    // be swept.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    // The child leaves through _exit, so it runs none of the test program's clean-up.
    if (ended == 0)
        ::_exit(0);
    // Until the child has been waited for, its number still belongs to a process entry and would
    // not count as ended.
    ASSERT_EQ(ended, ::waitpid(ended, nullptr, 0));
    const fs::path root = scratch_.path() / "QuorvelShade3D";
    fs::create_directories(root);
    // The root must be open to its owner alone, or the adapter refuses it, as
    // TextureRootThatIsNotOursIsRefused shows with 0755.
    fs::permissions(root, fs::perms::owner_all);
    // To be removed, a folder needs both the adapter prefix with a process number and a process
    // that has ended. The running test, its parent, a name without a number and another prefix all
    // stay.
    struct folder_case {
        std::string name;
        bool kept;
    } cases[] = {
        {"adapter-" + std::to_string(ended) + "-a1b2c3", false},
        {"adapter-" + std::to_string(::getpid()) + "-d4e5f6", true},
        {"adapter-" + std::to_string(::getppid()) + "-g7h8i9", true},
        {"adapter-x1y2z3", true},
        {"other-" + std::to_string(ended) + "-a1b2c3", true},
    };
    for (const auto& c : cases) {
        fs::create_directories(root / c.name);
        std::ofstream(root / c.name / "0.bmp") << "texture";
    }
    // Making the adapter is enough to start the sweep; no export is needed.
    shade_3d_host_t* host = host_for(scene(R"({"root": {"children": []}})"));
    ASSERT_FALSE(host->texture_folder().empty());
    for (const auto& c : cases)
        EXPECT_EQ(c.kept, fs::exists(root / c.name / "0.bmp")) << c.name;
    // 9 is the 8 characters of "adapter-" plus the dash after the process number. The rest of the
    // name is not compared.
    EXPECT_EQ("adapter-" + std::to_string(::getpid()) + "-",
              host->texture_folder().filename().string().substr(0, 9 + std::to_string(::getpid()).size()));
}

TEST_F(ShadeHost, OneMaterialPerSurfaceAndTheLastValidLayer)
{
    // "layered" has no colour of its own, so its material depends on the parent it is first met
    // under. The broken image is placed last to show that it is passed over.
    const std::string json = R"({"images": {"first": {"file": "/textures/first.png"},
                                            "second": {"file": "/textures/second.png"}, "broken": {"valid": false}},
      "surfaces": {"red": {"diffuse": [1, 0, 0]}, "blue": {"diffuse": [0, 0, 1]},
        "layered": {"layers": [{"kind": 0, "image": "first"}, {"kind": 0, "image": "second"},
                               {"kind": 0, "image": "broken"}]}},
      "root": {"children": [
        {"surface": "red", "children": [
          {"surface": "layered", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}]},
        {"surface": "blue", "children": [
          {"surface": "layered", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}]}]}})";
    const auto all = instances(export_json(json));
    ASSERT_EQ(2u, all.size());
    // the surface met first under red keeps that material under blue too
    EXPECT_EQ(all[0]->materials()[0], all[1]->materials()[0]);
    const auto texture = query<i_image_texture_t>(material_of(all[0])->diffuse_texture());
    ASSERT_TRUE(texture);
    // Of the two valid layers of the same kind the later one wins over "first.png".
    EXPECT_EQ("/textures/second.png", texture->file_name());
}

TEST_F(ShadeHost, TextureRootThatIsNotOursIsRefused)
{
    const std::string json = R"({"images": {"one": {}},
      "surfaces": {"a": {"layers": [{"kind": 0, "image": "one"}]}},
      "root": {"children": [{"surface": "a", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}]}})";
    // Stands outside the texture root and has to stay empty, which shows that nothing was written
    // through the link.
    const fs::path elsewhere = scratch_.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path root = scratch_.path() / "QuorvelShade3D";
    struct case_t {
        const char* what;
        std::function<void()> prepare;
    };
    const case_t cases[] = {
        {"a link to another folder", [&] { fs::create_directory_symlink(elsewhere, root); }},
        {"a folder open to others", [&] { fs::create_directory(root); fs::permissions(root, fs::perms(0755)); }},
        {"a file", [&] { std::ofstream(root) << "x"; }},
    };
    for (const auto& c : cases) {
        // remove_all does not follow a link, so the link from the first case goes and its target
        // folder stays. In the first round there is nothing to remove yet.
        fs::remove_all(root);
        // Has to run before host_for, because the adapter settles its texture folder when it is
        // made.
        c.prepare();
        shade_sim::scene_t* s = scene(json);
        shade_3d_host_t* host = host_for(s);
        EXPECT_TRUE(host->texture_folder().empty()) << c.what;
        // the texture that would need a file is left out; the mesh still goes
        const auto all = instances(export_scene(host, s));
        ASSERT_EQ(1u, all.size()) << c.what;
        // Image "one" has no file of its own, so without a folder there is nowhere to write it.
        EXPECT_FALSE(material_of(all[0])->diffuse_texture()) << c.what;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    }
    fs::remove_all(root);
}

TEST_F(ShadeHost, DataGoesThroughTheStreamHolder)
{
    shade_sim::scene_t* s = scene(R"({"root": {}})");
    shade_3d_host_t* host = host_for(s);
    const std::vector<unsigned char> blob = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
    // The holder is valid but the stream in it is null. Both calls must report failure, and
    // load_data must leave the caller's bytes as they were.
    sxsdk::stream_interface* none = nullptr;
    std::vector<unsigned char> untouched(16, 0);
    EXPECT_FALSE(host->load_data(&none, untouched));
    EXPECT_EQ(std::vector<unsigned char>(16, 0), untouched);
    EXPECT_FALSE(host->save_data(&none, blob));

    std::vector<unsigned char> bytes;
    shade_sim::memory_stream_t written(&bytes);
    sxsdk::stream_interface* holder = &written;
    EXPECT_TRUE(host->save_data(&holder, blob));
    // A second stream over the same bytes reads from the start, apart from the position where
    // writing ended.
    shade_sim::memory_stream_t reading(&bytes);
    holder = &reading;
    // Starts with 16 bytes while the blob has 19, so load_data has to resize the vector as well as
    // fill it.
    std::vector<unsigned char> back(16, 0);
    EXPECT_TRUE(host->load_data(&holder, back));
    EXPECT_EQ(blob, back);
}

} // namespace
} // namespace QuorvelShade3D
