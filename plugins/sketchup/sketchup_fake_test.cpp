// The real extension in the fake SketchUp (Ruby), against the link recorder: what rendering, saving,
// reopening, clearing and quitting send, what the scene holds, and what the model keeps.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "integration/link_protocol.h"
#include "integration/scene_description.h"
#include "plugins/testing/fake_host_test.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"

#ifndef SKETCHUP_RUBY_ENVIRONMENT
#define SKETCHUP_RUBY_ENVIRONMENT ""
#endif

namespace {

namespace fs = std::filesystem;
using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;

// A face at (1, 2, 3) with projective coordinates (2, 4, 2) at its first point and polygons whose
// indices count from 1 either way; a group; two instances of one definition, one painted; an image of
// 100 by 50 inches; the camera at (10, 20, 30) looking down.
const char* const model_document = R"({
 "materials": [{"name": "red", "color": [255, 0, 0]},
               {"name": "checker", "texture": {"filename": "C:\\textures\\wood.png", "size": [10, 10],
                 "pixels": [[[255, 0, 0, 255], [0, 255, 0, 128]], [[0, 0, 255, 255], [255, 255, 0, 255]]]}}],
 "definitions": [{"name": "box", "entities": [{"type": "face", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]]}]}],
 "entities": [
  {"type": "face", "name": "f1", "points": [[1, 2, 3], [4, 2, 3], [4, 5, 3]], "material": "checker",
   "uvs": [[1, 2, 2], [1, 0, 1], [1, 1, 1]], "polygons": [[1, 2, -3], [-1, 2, 3]]},
  {"type": "group", "name": "g1", "entities": [{"type": "face", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0]], "material": "red"}]},
  {"type": "instance", "name": "i1", "definition": "box", "material": "red"},
  {"type": "instance", "name": "i2", "definition": "box"},
  {"type": "image", "name": "im", "path": "C:\\images\\pic.png", "width": 100, "height": 50, "pixels": [[[10, 20, 30, 255]]]}],
 "camera": {"eye": [10, 20, 30], "direction": [0, 0, -1], "up": [0, 1, 0], "fov": 40}
})";

iptr<iface::i_object_factory_t> registry()
{
    iptr<iface::i_object_factory_t> chain;
    iface::multi_object_factory_t::create(nullptr, {iface::make_basic_factory(), make_integration_factory()},
                                          iface::i_object_factory_t::iid, chain.slot());
    return chain;
}

matrix_t multiply(const matrix_t& a, const matrix_t& b)
{
    matrix_t out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[std::size_t(4 * r + c)] += a[std::size_t(4 * r + k)] * b[std::size_t(4 * k + c)];
    return out;
}

float3 transform_point(const matrix_t& m, const float3& p)
{
    float3 out{};
    for (int r = 0; r < 3; ++r)
        out[std::size_t(r)] = m[std::size_t(4 * r)] * p[0] + m[std::size_t(4 * r + 1)] * p[1] +
                              m[std::size_t(4 * r + 2)] * p[2] + m[std::size_t(4 * r + 3)];
    return out;
}

// Every instance below a group, with the product of the matrices above it.
void collect_instances(const iptr<i_group_t>& group, const matrix_t& above,
                       std::vector<std::pair<matrix_t, iptr<i_instance_t>>>& out)
{
    for (const auto& child : group->children()) {
        if (auto instance = query<i_instance_t>(child))
            out.emplace_back(above, instance);
        if (auto transform = query<i_matrix_transform_t>(child)) {
            if (query<i_camera_t>(child))
                continue;
            collect_instances(query<i_group_t>(child), multiply(above, transform->matrix()), out);
        }
    }
}

class SketchUpFake : public fake_host::fake_host_test_t {
protected:
    void SetUp() override
    {
        fake_host_test_t::SetUp();
        std::ofstream(path("model.json")) << model_document;
    }
    fs::path texture_folder() const { return temp_folder() / "QuorvelSketchUp"; }

    // Runs the driver over the script with the given build of the extension; returns its log.
    std::vector<std::string> run(const std::string& script, const std::string& build = "QuorvelSketchUp2013")
    {
        return run_host(SKETCHUP_RUBY_ENVIRONMENT "ruby '" SKETCHUP_DRIVER "' '" SKETCHUP_FOLDER "/" + build + ".so'",
                        script);
    }
    // The scene sent in transfer n.
    iptr<i_scene_t> scene(int n) const
    {
        const std::string bytes = file(record() / ("transfer-" + std::to_string(n)));
        EXPECT_GT(bytes.size(), sizeof(transfer_header_t));
        auto stream = std::make_shared<std::stringstream>(bytes.substr(sizeof(transfer_header_t)));
        iptr<iface::i_serializable_t> root;
        iface::make_reader(stream, registry(), std::int32_t(scene_stream_version))->read_object(root);
        return query<i_scene_t>(root);
    }
};

TEST_F(SketchUpFake, RenderSaveReopenQuit)
{
    // a key of an earlier save that the next save must not keep
    const auto log = run("open " + path("model.json") + "\ndictionary stale 1\nrender\nrender\nsave " + path("saved.json") + "\nquit\n" +
                         "open " + path("saved.json") + "\nrender\nsave " + path("resaved.json") + "\nquit\n");
    EXPECT_TRUE(has(log, "toolbar Quorvel Render, Clear Quorvel, Close Quorvel shown"));
    EXPECT_EQ((std::vector<std::string>{
                  // the first render starts the application, sends the empty block and the scene; the
                  // second only the scene
                  "request 1 0 0", "request 2 0 0", "request 2 0 0",
                  // save: the data fetched; quit: fetched again, then the application quits
                  "request 5 0 0", "request 3 0 0", "request 5 0 0", "request 3 0 0", "request 0 0 0", "exit",
                  // reopened: the stored block first, then the scene
                  "request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0", "request 5 0 0",
                  "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
    EXPECT_EQ(std::string(16, '\0'), file(record() / "transfer-1"));
    // the recorder's block went into the model's dictionary and came back byte for byte
    const std::string sent_back = file(record() / "transfer-4");
    ASSERT_EQ(24u, sent_back.size());
    EXPECT_EQ("QVRECORD", sent_back.substr(16));
    EXPECT_NE(std::string::npos, file(path("saved.json")).find("\"QuorvelRT\""));
    EXPECT_EQ(std::string::npos, file(path("saved.json")).find("\"stale\""));
    EXPECT_EQ(file(path("saved.json")), file(path("resaved.json")));
    expect_link_gone();
    EXPECT_TRUE(fs::is_empty(texture_folder()));
}

// A render that finds the application killed says so, starts a new one and sends it the data and the scene.
TEST_F(SketchUpFake, RenderAfterTheApplicationWasKilledStartsItAnew)
{
    const auto log = run("open " + path("model.json") + "\nrender\nsave " + path("saved.json") + "\n" + kill_program() +
                         "render\nquit\n");
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        // the render after the kill: a new application, the kept block, the scene
                                        "request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        "request 0 0 0", "exit"}),
              requests());
    expect_started_anew_after_kill(log, 3);
    expect_link_gone();
}

TEST_F(SketchUpFake, SceneOfTheModel)
{
    run("open " + path("model.json") + "\nrender\nquit\n");
    const auto root = scene(2);
    ASSERT_TRUE(root);
    const matrix_t root_matrix = query<i_matrix_transform_t>(root)->matrix();

    std::vector<std::pair<matrix_t, iptr<i_instance_t>>> instances;
    collect_instances(query<i_group_t>(root), root_matrix, instances);
    // the model's faces, the group's, the two instances of the box, the image
    ASSERT_EQ(5u, instances.size());

    std::map<i_geometry_t*, int> geometries;
    bool found_face = false, found_image = false;
    std::set<std::string> box_materials;
    for (const auto& [matrix, instance] : instances) {
        ++geometries[instance->geometry().get()];
        auto mesh = query<i_triangle_mesh_t>(instance->geometry());
        ASSERT_TRUE(mesh);
        if (mesh->positions().size() == 3 && mesh->positions()[0] == float3{1, 2, 3}) {
            found_face = true;
            const float3 placed = transform_point(matrix, mesh->positions()[0]);
            EXPECT_NEAR(0.0254f, placed[0], 1e-6f);
            EXPECT_NEAR(0.0762f, placed[1], 1e-6f);
            EXPECT_NEAR(-0.0508f, placed[2], 1e-6f);
            EXPECT_FLOAT_EQ(1.0f, mesh->uvs()[0][0]);
            EXPECT_FLOAT_EQ(2.0f, mesh->uvs()[0][1]);
            // -3 and 3 both name the third point
            EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 1, 2}), mesh->indices());
            auto material = query<i_basic_material_t>(instance->materials().at(0));
            ASSERT_TRUE(material);
            auto texture = query<i_image_texture_t>(material->diffuse_texture());
            ASSERT_TRUE(texture);
            EXPECT_EQ(texture_folder().string(), fs::path(texture->file_name()).parent_path().string());
            // the checker has a half-transparent pixel: its opaqueness is a picture of its own
            auto opaqueness = query<i_image_texture_t>(material->opaqueness_texture());
            ASSERT_TRUE(opaqueness);
            EXPECT_NE(std::string::npos, opaqueness->file_name().find("_op.png"));
        }
        if (mesh->positions().size() == 4 && mesh->positions()[2] == float3{100, 50, 0}) {
            found_image = true;
            EXPECT_EQ((std::vector<float2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}), mesh->uvs());
            EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}), mesh->indices());
        }
        if (mesh->positions().size() == 4 && mesh->positions()[2] == float3{1, 1, 0})
            box_materials.insert(query<i_material_t>(instance->materials().at(0))->name());
    }
    EXPECT_TRUE(found_face);
    EXPECT_TRUE(found_image);
    // the two instances of the box share one mesh, each with its own material in the open slot
    EXPECT_EQ(4u, geometries.size());
    EXPECT_EQ((std::set<std::string>{"red", "no-name"}), box_materials);

    auto camera = query<i_pinhole_camera_t>(root->camera());
    ASSERT_TRUE(camera);
    EXPECT_FLOAT_EQ(40.0f, camera->fov());
    EXPECT_EQ("Sketchup Camera", query<i_camera_t>(camera)->name());
    // its transform: a look-at matrix of the eye (10, 20, 30) in inches looking down
    int camera_transforms = 0;
    for (const auto& child : query<i_group_t>(root)->children()) {
        auto group = query<i_group_t>(child);
        if (group->children().size() != 1 || !query<i_camera_t>(*group->children().begin()))
            continue;
        ++camera_transforms;
        const matrix_t view = query<i_matrix_transform_t>(child)->matrix();
        const matrix_t expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, -20, -30, 1};
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_NEAR(expected[i], view[i], 1e-4f) << i;
    }
    EXPECT_EQ(1, camera_transforms);
    const camera_id_t id = query<i_camera_t>(camera)->id();
    EXPECT_EQ(std::string("Sketchup Camera", 15) + '\0', std::string(id.begin(), id.end()));
}

TEST_F(SketchUpFake, ClearAsksAndIgnoresTheToolbarWhileAsking)
{
    const auto log = run("open " + path("model.json") + "\nrender\nanswer cancel\nclear\n" +
                         "press-while-shown render\nanswer ok\nclear\nsave " + path("saved.json") + "\nquit\n");
    const std::string warning = "message Warning | You are about to clean all Quorvel RT data from this file.\\n"
                                "You will loose all the work done inside Quorvel RT | ok-cancel";
    EXPECT_EQ(2, std::count(log.begin(), log.end(), warning));
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0",
                                        // the confirmed clear: empty data, the scene, the framing, then close;
                                        // the render pressed while the box was up did nothing
                                        "request 1 0 0", "request 2 0 0", "request 6 0 0", "request 5 0 0",
                                        "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
    // the record was dropped: saving does not reach the cleared record, and nothing is stored
    EXPECT_EQ(std::string::npos, file(path("saved.json")).find("QuorvelRT"));
}

TEST_F(SketchUpFake, NewModelClosesTheApplicationOfTheModelBefore)
{
    run("open " + path("model.json") + "\nrender\nnew\nquit\n");
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        "request 0 0 0", "exit"}),
              requests());
    expect_link_gone();
}

// A textured face at the top level; a group painted red whose face inherits it; two instances of a box,
// painted red and blue, whose definition holds a face and a group ("lid") that both inherit the instance's
// material.
const char* const edited_document = R"({
 "materials": [{"name": "red", "color": [255, 0, 0]}, {"name": "blue", "color": [0, 0, 255]},
               {"name": "checker", "texture": {"filename": "C:\\textures\\wood.png", "size": [10, 10],
                 "pixels": [[[255, 0, 0, 255], [0, 255, 0, 255]], [[0, 0, 255, 255], [255, 255, 0, 255]]]}}],
 "definitions": [{"name": "box", "entities": [
   {"type": "face", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]]},
   {"type": "group", "name": "lid", "entities": [{"type": "face", "points": [[0, 0, 1], [1, 0, 1], [1, 1, 1]]}]}]}],
 "entities": [
  {"type": "face", "name": "f1", "points": [[1, 2, 3], [4, 2, 3], [4, 5, 3]], "material": "checker",
   "uvs": [[1, 2, 2], [1, 0, 1], [1, 1, 1]]},
  {"type": "group", "name": "g1", "material": "red", "transformation": [30, 0, 0],
   "entities": [{"type": "face", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0]]}]},
  {"type": "instance", "name": "i1", "definition": "box", "material": "red", "transformation": [10, 0, 0]},
  {"type": "instance", "name": "i2", "definition": "box", "material": "blue", "transformation": [20, 0, 0]}],
 "camera": {"eye": [10, 20, 30], "direction": [0, 0, -1], "up": [0, 1, 0], "fov": 40}
})";

// One placed mesh of a scene: where its first vertex lands along x (in inches), its vertex count, its
// material's name and diffuse colour, and its first texture coordinate.
struct placed_mesh_t {
    long x;
    std::size_t vertices;
    std::string material;
    float3 colour;
    float2 uv;
};

std::vector<placed_mesh_t> placed_meshes(const iptr<i_scene_t>& root)
{
    std::vector<std::pair<matrix_t, iptr<i_instance_t>>> instances;
    collect_instances(query<i_group_t>(root), query<i_matrix_transform_t>(root)->matrix(), instances);
    std::vector<placed_mesh_t> out;
    for (const auto& [matrix, instance] : instances) {
        auto mesh = query<i_triangle_mesh_t>(instance->geometry());
        auto material = query<i_basic_material_t>(instance->materials().at(0));
        out.push_back({std::lround(transform_point(matrix, mesh->positions().at(0))[0] / 0.0254f),
                       mesh->positions().size(), query<i_material_t>(material)->name(), material->diffuse_color(),
                       mesh->uvs().at(0)});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::tie(a.x, a.vertices) < std::tie(b.x, b.vertices);
    });
    return out;
}

// Edits reach the extension through the model's observers, as the driver makes them; every render after
// one sends the model as it now is, materials, texture coordinates and placements included.
TEST_F(SketchUpFake, EditsBetweenRendersShowInTheNextScene)
{
    std::ofstream(path("edited.json")) << edited_document;
    const struct {
        const char* edit;
        std::vector<std::pair<long, std::string>> meshes;   // (x, material) in x order, face before lid
    } steps[] = {
        {"", {{1, "checker"}, {10, "red"}, {10, "red"}, {20, "blue"}, {20, "blue"}, {30, "red"}}},
        {"paint g1 blue", {{1, "checker"}, {10, "red"}, {10, "red"}, {20, "blue"}, {20, "blue"}, {30, "blue"}}},
        {"move g1 5 0 0", {{1, "checker"}, {10, "red"}, {10, "red"}, {20, "blue"}, {20, "blue"}, {35, "blue"}}},
        {"recolor blue 0 255 0", {{1, "checker"}, {10, "red"}, {10, "red"}, {20, "blue"}, {20, "blue"}, {35, "blue"}}},
        {"hide i2", {{1, "checker"}, {10, "red"}, {10, "red"}, {35, "blue"}}},
        {"show i2", {{1, "checker"}, {10, "red"}, {10, "red"}, {20, "blue"}, {20, "blue"}, {35, "blue"}}},
        {"paint i1 blue", {{1, "checker"}, {10, "blue"}, {10, "blue"}, {20, "blue"}, {20, "blue"}, {35, "blue"}}},
        {"erase i1", {{1, "checker"}, {20, "blue"}, {20, "blue"}, {35, "blue"}}},
    };
    std::string script = "open " + path("edited.json") + "\n";
    for (const auto& step : steps)
        script += std::string(step.edit) + "\nrender\n";
    run(script + "quit\n");
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE(steps[k].edit);
        const auto root = scene(int(k) + 2);
        ASSERT_TRUE(root);
        const auto meshes = placed_meshes(root);
        std::vector<std::pair<long, std::string>> seen;
        for (const auto& mesh : meshes)
            seen.emplace_back(mesh.x, mesh.material);
        EXPECT_EQ(steps[k].meshes, seen);
        for (const auto& mesh : meshes) {
            // the checker is on the face's front, also when the face is walked again after an edit
            if (mesh.material == "checker") {
                EXPECT_EQ((float2{1, 2}), mesh.uv);
            }
            if (mesh.material == "blue") {
                EXPECT_EQ(k >= 3 ? (float3{0, 1, 0}) : (float3{0, 0, 1}), mesh.colour);
            }
        }
    }
    expect_link_gone();
}

// One triangle of a scene: where its placement puts the triangle's first vertex (x and height, in inches),
// the material of its slot in its instance, and the texture coordinate of that vertex.
struct placed_triangle_t {
    long x;
    long height;
    std::string material;
    float2 uv;
    bool operator==(const placed_triangle_t& other) const
    {
        return std::tie(x, height, material, uv) == std::tie(other.x, other.height, other.material, other.uv);
    }
};

std::ostream& operator<<(std::ostream& out, const placed_triangle_t& t)
{
    return out << "(" << t.x << ", " << t.height << ", " << t.material << ", " << t.uv[0] << " " << t.uv[1] << ")";
}

std::vector<placed_triangle_t> placed_triangles(const iptr<i_scene_t>& root)
{
    std::vector<std::pair<matrix_t, iptr<i_instance_t>>> instances;
    collect_instances(query<i_group_t>(root), query<i_matrix_transform_t>(root)->matrix(), instances);
    std::vector<placed_triangle_t> out;
    for (const auto& [matrix, instance] : instances) {
        auto mesh = query<i_triangle_mesh_t>(instance->geometry());
        const auto& slots = instance->geometry()->material_indices();
        for (std::size_t t = 0; t < slots.size(); ++t) {
            const std::uint32_t first = mesh->indices().at(3 * t);
            // the root turns inches into metres and SketchUp's z into y
            const float3 placed = transform_point(matrix, mesh->positions().at(first));
            out.push_back({std::lround(placed[0] / 0.0254f), std::lround(placed[1] / 0.0254f),
                           query<i_material_t>(instance->materials().at(slots[t]))->name(), mesh->uvs().at(first)});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return std::tie(a.x, a.height) < std::tie(b.x, b.height); });
    return out;
}

// A definition whose face on the ground is painted red and whose face above it has no material, placed by
// an instance painted red and one painted blue: equal colours share one material record, so the face's own
// red is the very object that the red instance hands down.
const char* const shared_definition_document = R"({
 "materials": [{"name": "red", "color": [255, 0, 0]}, {"name": "blue", "color": [0, 0, 255]}],
 "definitions": [{"name": "box", "entities": [
   {"type": "face", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0]], "material": "red"},
   {"type": "face", "points": [[0, 0, 1], [1, 0, 1], [1, 1, 1]]}]}],
 "entities": [
  {"type": "instance", "name": "i1", "definition": "box", "material": "red", "transformation": [10, 0, 0]},
  {"type": "instance", "name": "i2", "definition": "box", "material": "blue", "transformation": [20, 0, 0]}]
})";

// A face's own material shows in every placement of its definition; only the face without one takes the
// instance's, also when an edit has one instance walked again while the other is reused.
TEST_F(SketchUpFake, AFacesOwnMaterialShowsInEveryInstance)
{
    std::ofstream(path("shared.json")) << shared_definition_document;
    const struct {
        const char* edit;
        std::vector<std::pair<long, std::string>> triangles;   // (x, material), ground face first
    } steps[] = {
        {"", {{10, "red"}, {10, "red"}, {20, "red"}, {20, "blue"}}},
        {"paint i1 blue", {{10, "red"}, {10, "blue"}, {20, "red"}, {20, "blue"}}},
        {"paint i2 red", {{10, "red"}, {10, "blue"}, {20, "red"}, {20, "red"}}},
    };
    std::string script = "open " + path("shared.json") + "\n";
    for (const auto& step : steps)
        script += std::string(step.edit) + "\nrender\n";
    run(script + "quit\n");
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE(steps[k].edit);
        const auto root = scene(int(k) + 2);
        ASSERT_TRUE(root);
        std::vector<std::pair<long, std::string>> seen;
        for (const auto& triangle : placed_triangles(root))
            seen.emplace_back(triangle.x, triangle.material);
        EXPECT_EQ(steps[k].triangles, seen);
    }
}

// Faces without a material of their own inside a group and inside an instance whose material is
// textured, each with given texture coordinates (its back side's are those mirrored in u).
const char* const inherited_texture_document = R"({
 "materials": [{"name": "checker", "texture": {"filename": "checker.png", "size": [10, 10],
                 "pixels": [[[255, 0, 0, 255], [0, 255, 0, 255]], [[0, 0, 255, 255], [255, 255, 0, 255]]]}}],
 "definitions": [{"name": "tile", "entities": [
   {"type": "face", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0]], "uvs": [[0.25, 0.5, 1], [1, 0, 1], [1, 1, 1]]}]}],
 "entities": [
  {"type": "group", "name": "g1", "material": "checker", "transformation": [10, 0, 0],
   "entities": [{"type": "face", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0]], "uvs": [[1, 2, 2], [1, 0, 1], [1, 1, 1]]}]},
  {"type": "instance", "name": "i1", "definition": "tile", "material": "checker", "transformation": [20, 0, 0]}]
})";

// The inherited texture is shown on the face's front: it is mapped with the front's coordinates, not
// mirrored by the back's.
TEST_F(SketchUpFake, AnInheritedTextureTakesTheFrontsCoordinates)
{
    std::ofstream(path("inherited.json")) << inherited_texture_document;
    run("open " + path("inherited.json") + "\nrender\nquit\n");
    const auto root = scene(2);
    ASSERT_TRUE(root);
    EXPECT_EQ((std::vector<placed_triangle_t>{{10, 0, "checker", {1.0f, 2.0f}}, {20, 0, "checker", {0.25f, 0.5f}}}),
              placed_triangles(root));
}

// Opening another model ends the application of the one before, whose texture folder goes with it.
TEST_F(SketchUpFake, OpeningAnotherModelClosesTheApplicationOfTheModelBefore)
{
    std::ofstream(path("edited.json")) << edited_document;
    run("open " + path("model.json") + "\nrender\nopen " + path("edited.json") + "\nrender\nquit\n");
    // the first application has quit before the second model's render starts the next one
    EXPECT_EQ((std::vector<std::string>{"request 1 0 0", "request 2 0 0", "request 5 0 0", "request 3 0 0",
                                        "request 0 0 0", "exit", "request 1 0 0", "request 2 0 0", "request 5 0 0",
                                        "request 3 0 0", "request 0 0 0", "exit"}),
              requests());
    expect_link_gone();
}

// Dictionaries hold any Ruby value: none of these may stop the host, and each loads as no data.
TEST_F(SketchUpFake, HostileDictionariesLoadAsNoData)
{
    const std::vector<std::string> cases = {
        "dictionary buffer_size \"100\"\ndictionary compressed_size 10\ndictionary 0 [10, 1, 2, 3, 4]",
        "dictionary buffer_size 100.5\ndictionary compressed_size 10\ndictionary 0 [10, 1, 2, 3, 4]",
        "dictionary buffer_size null\ndictionary compressed_size 10",
        "dictionary buffer_size -5\ndictionary compressed_size 10\ndictionary 0 [10, 1, 2, 3, 4]",
        "dictionary buffer_size 4611686018427387904\ndictionary compressed_size 10\ndictionary 0 [10, 1, 2, 3, 4]",
        "dictionary buffer_size 2147483647\ndictionary compressed_size 2147483647\ndictionary 0 [1, 1]",
        "dictionary buffer_size 100\ndictionary compressed_size 10",
        "dictionary buffer_size 100\ndictionary compressed_size 10\ndictionary 0 \"text\"",
        "dictionary buffer_size 100\ndictionary compressed_size 10\ndictionary 0 [10, \"a\", 2, 3, 4]",
        "dictionary serialization_v \"2\"\ndictionary buffer_size 100\ndictionary compressed_size 10",
        "dictionary buffer_size 100\ndictionary compressed_size 5\ndictionary 0 [5, 1, 2]",
    };
    for (const std::string& values : cases) {
        fs::remove_all(record());
        fs::create_directories(record());
        const auto log = run("open " + path("model.json") + "\n" + values + "\nrender\nquit\n");
        EXPECT_TRUE(has(log, "end")) << values;
        EXPECT_EQ(std::string(16, '\0'), file(record() / "transfer-1")) << values;
    }
}

// Each build, run by the command the README gives (from the source folder, paths relative to it), loads,
// makes its folder current and finds its icons there: the module's own folder for 2013 and 2014,
// "QuorvelSketchUp" in the plug-in folder that holds the module for SketchUp 8, wherever that lies. With no
// model, a command does nothing.
TEST_F(SketchUpFake, EveryBuildLoadsByTheReadmeCommandAndFindsItsIcons)
{
    const fs::path source = SKETCHUP_SOURCE_FOLDER;
    const fs::path built = fs::relative(SKETCHUP_FOLDER, source);
    const fs::path installed = scratch_.path() / "SketchUp/plugins";
    fs::create_directories(installed / "QuorvelSketchUp");
    fs::copy_file(fs::path(SKETCHUP_FOLDER) / "QuorvelSketchUp8.so", installed / "QuorvelSketchUp8.so");
    fs::copy(fs::path(SKETCHUP_FOLDER) / "icons", installed / "QuorvelSketchUp/icons");
    const struct {
        fs::path extension;   // as the command names it
        fs::path folder;      // made current
    } cases[] = {
        {built / "QuorvelSketchUp8.so", fs::path(SKETCHUP_FOLDER) / "QuorvelSketchUp"},
        {built / "QuorvelSketchUp2013.so", SKETCHUP_FOLDER},
        {built / "QuorvelSketchUp2014_win32.so", SKETCHUP_FOLDER},
        {installed / "QuorvelSketchUp8.so", installed / "QuorvelSketchUp"},
    };
    for (const auto& c : cases) {
        const auto log = run_host("cd '" + source.string() + "' && " SKETCHUP_RUBY_ENVIRONMENT
                                  "ruby plugins/sketchup/fake/driver.rb '" + c.extension.string() + "'",
                                  "call render\n");
        EXPECT_TRUE(has(log, "toolbar Quorvel Render, Clear Quorvel, Close Quorvel shown")) << c.extension;
        EXPECT_TRUE(has(log, "toolbar icons read")) << c.extension;
        const auto current = std::find_if(log.begin(), log.end(),
                                          [](const std::string& line) { return line.rfind("current folder ", 0) == 0; });
        ASSERT_NE(log.end(), current) << c.extension;
        EXPECT_TRUE(fs::equivalent(c.folder, current->substr(15))) << c.extension << ": " << *current;
        EXPECT_TRUE(has(log, "end")) << c.extension;
    }
    EXPECT_FALSE(fs::exists(record() / "argv"));
}

} // namespace
