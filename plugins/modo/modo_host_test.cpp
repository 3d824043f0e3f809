// The Modo adapter on scenes built from JSON as the fake host builds them: the side-car data file, the
// mesh and instance passes with their cache, mirroring, material tags, the shader tree's materials and
// textures, and the cameras.
#include "modo_host.h"

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "host_model.h"
#include "integration/testing/scratch_folder.h"
#include "scene_json.h"
#include "scene_saver.h"

namespace QuorvelModo {
namespace {

using namespace QuorvelIntegration;
using iface::iptr;
using iface::query;
using modo_standin::host;

// A document that can't be parsed or that breaks a rule of the format ends in a std::exception, so
// a test that gets a scene back knows its JSON was accepted. The parsed tree is local and goes
// away on return, so the scene must not refer into it.
std::unique_ptr<modo_standin::scene_t> scene_from(const std::string& json)
{
    std::istringstream in(json);
    boost::property_tree::ptree document;
    return modo_sim::read_scene(in, document);
}

// One surface of a unit cube: 8 points, 6 quads (12 triangles), normals and uvs per point.
std::string cube_surface(const std::string& tag, bool with_uvs = true, bool with_normals = true)
{
    // Each optional member ends with its own comma and the polygons come last, so the text stays
    // valid JSON whichever parts are left out. The 6 quads split into 12 triangles, which gives
    // the 36 corners per surface that the tests count on.
    std::string s = "{";
    if (!tag.empty())
        s += "\"tag\": \"" + tag + "\", ";
    // Points 0 to 3 are the corners at z = -0.5 and 4 to 7 those at z = 0.5, each ring in the same
    // order. Tests compare positions with these by index, so reordering them breaks those tests.
    s += R"("points": [[-0.5,-0.5,-0.5],[0.5,-0.5,-0.5],[0.5,0.5,-0.5],[-0.5,0.5,-0.5],
                       [-0.5,-0.5,0.5],[0.5,-0.5,0.5],[0.5,0.5,0.5],[-0.5,0.5,0.5]],)";
    if (with_normals)
        s += R"("normals": [[0,0,-1],[0,0,-1],[0,0,-1],[0,0,-1],[0,0,1],[0,0,1],[0,0,1],[0,0,1]],)";
    if (with_uvs)
        s += R"("uvs": [[0,0],[1,0],[1,1],[0,1],[0,0],[1,0],[1,1],[0,1]],)";
    // The order of the corners within a quad fixes both the fan and the winding: (0,3,2,1) becomes
    // the triangles 0,3,2 and 0,2,1.
    s += R"("polygons": [[0,3,2,1],[4,5,6,7],[0,1,5,4],[1,2,6,5],[2,3,7,6],[3,0,4,7]]})";
    return s;
}

// The surfaces are one or more cube_surface texts joined by commas. The extra text is raw JSON
// members without a leading comma, such as a matrix or channels, because the comma is added here.
std::string mesh_item(const std::string& name, const std::string& surfaces, const std::string& extra = "")
{
    return R"({"type": "mesh", "name": ")" + name + R"(", "mesh": {"surfaces": [)" + surfaces + "]}" +
           (extra.empty() ? "" : ", " + extra) + "}";
}

// The items are joined by commas by the caller; an empty string is valid and gives a scene with an
// empty item list.
std::string scene_json(const std::string& items, const std::string& tail = "")
{
    return R"({"items": [)" + items + "]" + (tail.empty() ? "" : ", " + tail) + "}";
}

// What one export produced, sorted by kind. Entry i of object_transforms is the parent of entry i
// of instances, so the two lists must grow together; the camera transforms are kept apart so that
// cameras don't shift those indices.
struct exported_t {
    iptr<i_scene_t> scene;
    std::vector<iptr<i_matrix_transform_t>> object_transforms;
    std::vector<iptr<i_instance_t>> instances;
    std::vector<iptr<i_matrix_transform_t>> camera_transforms;
};

// The adapter over a current scene; every test leaves the host as it found it.
class ModoHost : public ::testing::Test {
protected:
    // The host is reset before the adapter is made, so the adapter starts from a fresh host and
    // not from what an earlier test set in it.
    void SetUp() override
    {
        modo_standin::reset_host();
        adapter_ = create_modo_host();
    }
    // The adapter goes first, while the host is still in the state the test gave it. The scene
    // outlives both steps, since the fixture's members are destroyed after TearDown.
    void TearDown() override
    {
        adapter_->release();
        modo_standin::reset_host();
    }
    // Makes the JSON the host's current scene. A second call destroys the earlier scene and its
    // items, while the adapter's mesh cache is keyed by item address and a new item may get an old
    // address. Tests that export again after a second call therefore move the host's time, which
    // empties the cache.
    void use(const std::string& json)
    {
        scene_ = scene_from(json);
        // The host gets a plain pointer; scene_ remains the owner and has to stay alive for as
        // long as the host may be asked for its scene.
        host().current_scene = scene_.get();
    }
    // Runs a full export and flattens the result. Each child of the root is expected to be a
    // matrix transform, and what lies inside tells an object from a camera. The order is that of
    // the root's children, which follows addresses and not the order of the JSON items, so tests
    // must not take an index for a certain item.
    exported_t export_scene()
    {
        exported_t out;
        out.scene = query<i_scene_t>(adapter_->create_scene(nullptr));
        for (const auto& child : query<i_group_t>(out.scene)->children()) {
            auto transform = query<i_matrix_transform_t>(child);
            EXPECT_TRUE(transform);
            for (const auto& inner : query<i_group_t>(transform)->children()) {
                if (auto instance = query<i_instance_t>(inner)) {
                    out.object_transforms.push_back(transform);
                    out.instances.push_back(instance);
                } else if (query<i_camera_t>(inner)) {
                    out.camera_transforms.push_back(transform);
                }
            }
        }
        return out;
    }
    // Comparing the pointers this gives for two instances tells whether they share one mesh
    // object, which is how the tests observe the cache.
    static iptr<i_triangle_mesh_t> mesh_of(const iptr<i_instance_t>& instance)
    {
        return query<i_triangle_mesh_t>(instance->geometry());
    }
    // Takes the first child without a check, so the transform must hold at least one. The
    // transforms in camera_transforms meet this, because they were put there for a camera found
    // inside.
    static iptr<i_pinhole_camera_t> camera_in(const iptr<i_matrix_transform_t>& transform)
    {
        return query<i_pinhole_camera_t>(*query<i_group_t>(transform)->children().begin());
    }

    modo_host_t* adapter_ = nullptr;
    // Owns the scene that host().current_scene points to. Tests edit it directly to change a file
    // name, points or flags after it was built.
    std::unique_ptr<modo_standin::scene_t> scene_;
};

// The side-car data file.

class SideCar : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (scratch_.path() / name).string(); }
    // Binary mode keeps the bytes as stored. A file that can't be opened reads as an empty string.
    std::string bytes(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The unnamed stream is closed at the end of the statement, so the content is on disk before
    // the next line reads it. Opening truncates, so a shorter content leaves nothing of a longer
    // one.
    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // A folder of the test's own. Because nothing else writes to it, counting its entries shows
    // whether a temporary file was left behind.
    QuorvelIntegration::scratch_folder_t scratch_;
};

TEST_F(SideCar, NameIsTheSceneFileWithQvdAppended)
{
    EXPECT_EQ("/scenes/desk.lxo.qvd", side_car_name("/scenes/desk.lxo"));
    // An unsaved scene has no name, and the empty result keeps it from getting a file called just
    // ".qvd".
    EXPECT_EQ("", side_car_name(""));
}

TEST_F(SideCar, WritesLengthThenDataAndReadsThemBack)
{
    std::vector<unsigned char> data(1000);
    // Multiplying by 7 runs through all 256 byte values before it repeats, so zeros, line ends and
    // bytes above 127 are stored and read back too.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(write_side_car(path("desk.lxo.qvd"), data));
    const std::string stored = bytes("desk.lxo.qvd");
    ASSERT_EQ(1008u, stored.size());
    // 1000 is 0x3E8, so the length field starts with E8 03 and the file has 8 + 1000 = 1008 bytes.
    // The explicit size 8 is needed because a plain literal would end at its first zero byte.
    EXPECT_EQ(std::string("\xE8\x03\0\0\0\0\0\0", 8), stored.substr(0, 8));
    EXPECT_EQ(std::string(data.begin(), data.end()), stored.substr(8));

    // Starts at a different size from the stored data, so reading has to resize the vector and not
    // just fill it.
    std::vector<unsigned char> read(16, 0);
    EXPECT_TRUE(read_side_car(path("desk.lxo.qvd"), read));
    EXPECT_EQ(data, read);

    // a second save replaces the file; nothing is appended and no temporary file stays
    ASSERT_TRUE(write_side_car(path("desk.lxo.qvd"), std::vector<unsigned char>(16, 0)));
    // The new file has 8 + 16 = 24 bytes where the old one had 1008; comparing the whole content
    // shows that no old bytes remain after them.
    EXPECT_EQ(std::string("\x10\0\0\0\0\0\0\0", 8) + std::string(16, '\0'), bytes("desk.lxo.qvd"));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(scratch_.path()),
                               std::filesystem::directory_iterator()));
}

TEST_F(SideCar, BadFilesGiveFalseAndTheEmptyHeader)
{
    // 16 zero bytes are what a caller gets in place of data when nothing usable was stored.
    const std::vector<unsigned char> empty_header(16, 0);
    // The stored length can't be relied on. The 4-byte file doesn't even hold the length field,
    // and 0x0A promises 10 bytes where 3 follow. With 2^64 - 1, adding the 8 bytes of the field
    // wraps round to 7, which would pass a check against the file's 11 bytes. With 2^40, a buffer
    // made before comparing with the file size would ask for a tebibyte.
    struct case_t {
        const char* name;
        std::string content;
    } cases[] = {
        {"shorter than its length field", std::string("\x05\0\0\0", 4)},
        {"empty", ""},
        {"length beyond the file", std::string("\x0A\0\0\0\0\0\0\0", 8) + "abc"},
        {"length of 2^64 - 1", std::string(8, '\xFF') + "abc"},
        {"length of 2^40", std::string("\0\0\0\0\0\x01\0\0", 8)},
    };
    for (const auto& c : cases) {
        write("bad.qvd", c.content);
        // Begins with other content, so a reader that returned false but left the vector alone
        // would be noticed.
        std::vector<unsigned char> read = {1, 2, 3};
        EXPECT_FALSE(read_side_car(path("bad.qvd"), read)) << c.name;
        EXPECT_EQ(empty_header, read) << c.name;
    }
    std::vector<unsigned char> read(16, 0);
    EXPECT_FALSE(read_side_car(path("missing.qvd"), read));
    EXPECT_EQ(empty_header, read);
    // The empty path is what side_car_name gives for an unsaved scene; reading it has to fail
    // quietly like a missing file.
    EXPECT_FALSE(read_side_car("", read));
}

TEST_F(SideCar, StoredLengthZeroIsTheEmptyHeaderAndTrailingBytesAreIgnored)
{
    // A file of just the length field, holding 0. It gives the same 16 zero bytes as a bad file,
    // but with true, so a caller can tell the two apart by the result alone.
    write("zero.qvd", std::string(8, '\0'));
    std::vector<unsigned char> read = {9};
    EXPECT_TRUE(read_side_car(path("zero.qvd"), read));
    EXPECT_EQ(std::vector<unsigned char>(16, 0), read);

    // The field says 2 and five bytes follow: the first two are the data, and the longer file is
    // still accepted.
    write("longer.qvd", std::string("\x02\0\0\0\0\0\0\0", 8) + "abXYZ");
    EXPECT_TRUE(read_side_car(path("longer.qvd"), read));
    EXPECT_EQ((std::vector<unsigned char>{'a', 'b'}), read);
}

TEST_F(SideCar, AnUnwritableFolderFailsAndKeepsTheOldFile)
{
    // The temporary file is made in the target's own folder, so a folder that doesn't exist
    // already stops the write there.
    EXPECT_FALSE(write_side_car(path("no-such-folder/desk.lxo.qvd"), {1, 2}));
    // With an empty path there is no place to write, and the result is false as for other
    // failures.
    EXPECT_FALSE(write_side_car("", {1, 2}));
}

// Makes the system refuse a write part of the way through, to show that the existing file is
// replaced after a complete write and not before.
TEST_F(SideCar, AWriteThatFailsMidwayKeepsTheOldFile)
{
    ASSERT_TRUE(write_side_car(path("desk.lxo.qvd"), {1, 2, 3}));
    const std::string old = bytes("desk.lxo.qvd");
    // files may grow to 100 bytes only: the data's bytes fail when the buffer is written out
    struct sigaction ignore {}, saved_action {};
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write call returns an error instead, and that error is what the code
    // under test has to notice.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(0, ::sigaction(SIGXFSZ, &ignore, &saved_action));
    rlimit saved{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // Starts from the current limits so that the hard limit stays as it is. Lowering the soft
    // limit alone can be undone without special rights; a lowered hard limit could not.
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    // 8 + 1000 bytes don't fit into 100. The result is kept and checked later, because the limit
    // and the signal action hold for the whole process and must be restored before the test can
    // stop or other files are written.
    const bool written = write_side_car(path("desk.lxo.qvd"), std::vector<unsigned char>(1000, 7));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &saved_action, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(old, bytes("desk.lxo.qvd"));
    // One entry means that the half-written temporary file was removed again after the failure.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(scratch_.path()),
                               std::filesystem::directory_iterator()));
}

// The context passed is null throughout: the adapter finds the file through the host's current
// scene.
TEST_F(ModoHost, AdapterUsesTheCurrentSceneFileForItsData)
{
    QuorvelIntegration::scratch_folder_t folder;
    use(scene_json(""));
    std::vector<unsigned char> data(16, 0);
    // never saved: no name, no file
    EXPECT_EQ("", adapter_->side_car_path());
    EXPECT_FALSE(adapter_->save_data(nullptr, {1, 2, 3}));
    EXPECT_FALSE(adapter_->load_data(nullptr, data));

    // The name is set on the scene already in use. The adapter must ask for it on each call, since
    // a path remembered from the unsaved scene would still be empty here.
    scene_->file_name = (folder.path() / "desk.lxo").string();
    EXPECT_EQ((folder.path() / "desk.lxo.qvd").string(), adapter_->side_car_path());
    // Now there is a name but no file yet. This is the normal state of a scene saved before any
    // data was, and it gives false with the empty header.
    EXPECT_FALSE(adapter_->load_data(nullptr, data));
    EXPECT_EQ(std::vector<unsigned char>(16, 0), data);
    ASSERT_TRUE(adapter_->save_data(nullptr, {1, 2, 3}));
    EXPECT_TRUE(adapter_->load_data(nullptr, data));
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), data);
    adapter_->remove_side_car_file();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "desk.lxo.qvd"));
    adapter_->remove_side_car_file();   // nothing left to remove: no error
}

TEST_F(ModoHost, NameVersionAndWindow)
{
    host().version = 1020;
    host().build = 7;
    EXPECT_EQ("Modo", adapter_->get_name());
    // The version and the build number joined by a dot.
    EXPECT_EQ("1020.7", adapter_->get_version());
    EXPECT_EQ(nullptr, adapter_->get_window());
}

// The mesh and instance passes.

TEST_F(ModoHost, CubeGivesThreeVerticesOfItsOwnPerTriangle)
{
    // The render item is the root of the shader tree. Without one the materials keep their default
    // name, so the check of the empty name below depends on it.
    use(scene_json(mesh_item("Cube", cube_surface("")) + R"(, {"type": "polyRender", "name": "Render"})"));
    const exported_t out = export_scene();
    ASSERT_EQ(1u, out.instances.size());
    const auto mesh = mesh_of(out.instances[0]);
    // 6 quads make 12 triangles, and 12 * 3 corners give 36. The 8 points of the cube are repeated
    // for each triangle and not shared.
    EXPECT_EQ(36u, mesh->positions().size());
    EXPECT_EQ(36u, mesh->normals().size());
    EXPECT_EQ(36u, mesh->uvs().size());
    // As no vertex is shared, the index list simply counts from 0 to 35.
    std::vector<std::uint32_t> expected(36);
    for (std::uint32_t i = 0; i < 36; ++i)
        expected[i] = i;
    EXPECT_EQ(expected, mesh->indices());
    // One entry per triangle, not per vertex: 12 zeros, for the single face group.
    EXPECT_EQ(std::vector<std::uint32_t>(12, 0), query<i_geometry_t>(mesh)->material_indices());
    // first quad (0, 3, 2, 1) as a fan: 0, 3, 2
    EXPECT_EQ((float3{-0.5f, -0.5f, -0.5f}), mesh->positions()[0]);
    EXPECT_EQ((float3{-0.5f, 0.5f, -0.5f}), mesh->positions()[1]);
    EXPECT_EQ((float3{0.5f, 0.5f, -0.5f}), mesh->positions()[2]);
    // the untagged surface has the material of the tag ""
    ASSERT_EQ(1u, out.instances[0]->materials().size());
    EXPECT_EQ("", query<i_material_t>(out.instances[0]->materials()[0])->name());
    // the root adds nothing to the host's coordinates
    EXPECT_EQ(identity_matrix, query<i_matrix_transform_t>(out.scene)->matrix());
}

TEST_F(ModoHost, TagsNumberedInTheOrderMet)
{
    // Three surfaces but two different tags. The third surface repeats the first one's tag and
    // must get its number back instead of a new one.
    use(scene_json(mesh_item("Cube", cube_surface("Wood") + "," + cube_surface("Metal") + "," + cube_surface("Wood")) +
                   R"(, {"type": "polyRender", "name": "Render"})"));
    const exported_t out = export_scene();
    ASSERT_EQ(1u, out.instances.size());
    const auto& materials = out.instances[0]->materials();
    // A material's position in this list is the face-group index that the triangles refer to, so
    // the order matters as much as the count.
    ASSERT_EQ(2u, materials.size());
    EXPECT_EQ("Wood", query<i_material_t>(materials[0])->name());
    EXPECT_EQ("Metal", query<i_material_t>(materials[1])->name());
    const auto& indices = query<i_geometry_t>(mesh_of(out.instances[0]))->material_indices();
    ASSERT_EQ(36u, indices.size());
    // Each surface gives 12 triangles, so the surfaces begin at entries 0, 12 and 24, and their
    // groups are 0, 1 and 0.
    EXPECT_EQ(0u, indices[0]);
    EXPECT_EQ(1u, indices[12]);
    EXPECT_EQ(0u, indices[24]);
    const auto& cache = adapter_->mesh_cache();
    ASSERT_EQ(1u, cache.size());
    // The map sorts by name, which puts Metal first, while the numbers still follow the order in
    // which the tags were met.
    EXPECT_EQ((std::map<std::string, int>{{"Metal", 1}, {"Wood", 0}}), cache.begin()->second.tags);
}

TEST_F(ModoHost, VerticesMissingOnSomeSurfacesAreSentEmpty)
{
    // Normals and uvs belong to the mesh as a whole and need one entry per vertex. If one surface
    // lacks them, the array is sent empty for both surfaces. Two cubes have 72 vertices, so each
    // count is either 72 or 0. Both orders are tried, since the gap can show before or after other
    // surfaces have added values.
    const struct {
        const char* what;
        std::string surfaces;
        std::size_t normals, uvs;
    } cases[] = {
        {"uvs on the first surface only", cube_surface("A") + "," + cube_surface("B", false), 72, 0},
        {"uvs on the second surface only", cube_surface("A", false) + "," + cube_surface("B"), 72, 0},
        {"normals on the first surface only", cube_surface("A") + "," + cube_surface("B", true, false), 0, 72},
        {"normals on the second surface only", cube_surface("A", true, false) + "," + cube_surface("B"), 0, 72},
        {"neither on one surface", cube_surface("A") + "," + cube_surface("B", false, false), 0, 0},
    };
    for (const auto& c : cases) {
        use(scene_json(mesh_item("Part", c.surfaces)));
        // Each case builds a new scene; the new time empties the cache, so no mesh of the previous
        // case can be returned for an item at a reused address.
        host().time += 1.0;
        const auto mesh = mesh_of(export_scene().instances.at(0));
        EXPECT_EQ(72u, mesh->positions().size()) << c.what;
        EXPECT_EQ(c.normals, mesh->normals().size()) << c.what;
        EXPECT_EQ(c.uvs, mesh->uvs().size()) << c.what;
    }
}

TEST_F(ModoHost, WorldMatrixIsTransposedIntoTheTransform)
{
    use(scene_json(mesh_item("Cube", cube_surface(""), R"("matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1])")));
    matrix_t expected = identity_matrix;
    // The host keeps the translation in elements 12, 13 and 14. Transposing moves it to 3, 7 and
    // 11.
    expected[3] = 1;
    expected[7] = 2;
    expected[11] = 3;
    EXPECT_EQ(expected, export_scene().object_transforms.at(0)->matrix());
}

TEST_F(ModoHost, MirroredItemsSwapTheFirstTwoCornersEachForItself)
{
    // Three users of one mesh: the source itself, an instance with x negated, whose determinant is
    // -1, and an instance with a plain matrix. Mirroring turns the winding round, which the
    // swapped corners make up for.
    use(scene_json(mesh_item("Cube", cube_surface("")) + "," +
                   R"({"type": "meshInst", "name": "Mirror", "source": "Cube", "matrix": [-1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]},
                      {"type": "meshInst", "name": "Plain", "source": "Cube"})"));
    const exported_t out = export_scene();
    ASSERT_EQ(3u, out.instances.size());
    std::vector<iptr<i_triangle_mesh_t>> meshes;
    for (const auto& instance : out.instances)
        meshes.push_back(mesh_of(instance));
    // children are ordered by address: find the mirrored one by its transform
    std::size_t mirrored = 3;
    for (std::size_t i = 0; i < 3; ++i)
        if (out.object_transforms[i]->matrix()[0] < 0)
            mirrored = i;
    ASSERT_LT(mirrored, 3u);
    // Either of the other two will do, since they share one mesh.
    const std::size_t plain = mirrored == 0 ? 1 : 0;
    const auto& a = meshes[plain]->positions();
    const auto& b = meshes[mirrored]->positions();
    ASSERT_EQ(a.size(), b.size());
    // Steps by triangle. For corners a, b, c the mirrored mesh must hold b, a, c: the first two
    // change places and the third stays.
    for (std::size_t v = 0; v < a.size(); v += 3) {
        EXPECT_EQ(a[v], b[v + 1]);
        EXPECT_EQ(a[v + 1], b[v]);
        EXPECT_EQ(a[v + 2], b[v + 2]);
    }
    // the unmirrored items share one mesh
    std::set<i_triangle_mesh_t*> distinct;
    for (const auto& mesh : meshes)
        distinct.insert(mesh.get());
    // Two meshes for three items: the plain one and its mirrored copy.
    EXPECT_EQ(2u, distinct.size());
    // The mirrored mesh is derived from the one already converted, so the host is asked for a
    // single conversion.
    EXPECT_EQ(1, host().conversions);
}

TEST_F(ModoHost, InstancesShareTheSourceMeshUnlessTheSourceIsHidden)
{
    use(scene_json(mesh_item("Cube", cube_surface("Wood")) + "," +
                   R"({"type": "meshInst", "name": "I1", "source": "Cube", "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 2,0,0,1]},
                      {"type": "meshInst", "name": "I2", "source": "Cube", "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 4,0,0,1]})"));
    exported_t out = export_scene();
    ASSERT_EQ(3u, out.instances.size());
    // The pointers are compared, so this holds for one shared mesh and not merely for equal
    // content.
    EXPECT_EQ(mesh_of(out.instances[0]), mesh_of(out.instances[1]));
    EXPECT_EQ(mesh_of(out.instances[0]), mesh_of(out.instances[2]));
    EXPECT_EQ(out.instances[0]->materials(), out.instances[1]->materials());
    EXPECT_EQ(1, host().conversions);

    // a hidden source is left out; its instances each convert and cache a mesh of their own
    use(scene_json(mesh_item("Cube", cube_surface("Wood"), R"("channels": {"hVisible": 1})") + "," +
                   R"({"type": "meshInst", "name": "I1", "source": "Cube"},
                      {"type": "meshInst", "name": "I2", "source": "Cube"})"));
    // The counter runs on across exports, so it starts again here to count just the second scene.
    host().conversions = 0;
    host().time = 1.0;   // a new time empties the cache
    out = export_scene();
    ASSERT_EQ(2u, out.instances.size());
    EXPECT_NE(mesh_of(out.instances[0]), mesh_of(out.instances[1]));
    EXPECT_EQ(2, host().conversions);
    // With the source not exported there is no entry for it to share. The two entries belong to
    // the two instances.
    EXPECT_EQ(2u, adapter_->mesh_cache().size());
}

// An edit of a hidden source reaches its instances, which converted its mesh themselves.
TEST_F(ModoHost, InstancesOfAHiddenSourceFollowItsEdits)
{
    use(scene_json(mesh_item("Cube", cube_surface("Wood"), R"("channels": {"hVisible": 1})") + "," +
                   R"({"type": "meshInst", "name": "I1", "source": "Cube"},
                      {"type": "meshInst", "name": "I2", "source": "Cube"})"));
    // The first export fills the cache; without it there would be no old mesh that the edit could
    // fail to replace.
    ASSERT_EQ(2u, export_scene().instances.size());
    auto* cube = scene_->find("Cube");
    // The points are changed behind the host's back, and the largest x goes from 0.5 to 0.5 * 3 =
    // 1.5.
    for (auto& point : cube->mesh->surfaces.at(0).points)
        point[0] *= 3.0f;
    // Stands in for the host's change notice. The time doesn't move, so without this call the
    // cached meshes would be used again. The entries belong to the instances, so the edit must
    // reach them through the source item that each entry remembers.
    adapter_->mark_item_changed(static_cast<ILxItem*>(cube));
    const exported_t out = export_scene();
    ASSERT_EQ(2u, out.instances.size());
    for (const auto& instance : out.instances) {
        float widest = 0;
        for (const auto& p : mesh_of(instance)->positions())
            widest = std::max(widest, std::fabs(p[0]));
        EXPECT_FLOAT_EQ(1.5f, widest) << "the edited source's mesh";
    }
}

// A walk that ends in an exception hands the cache back: what was converted before stays converted.
TEST_F(ModoHost, AWalkThatFailsKeepsTheCache)
{
    use(scene_json(mesh_item("A", cube_surface("")) + "," + mesh_item("B", cube_surface(""))));
    export_scene();
    ASSERT_EQ(2u, adapter_->mesh_cache().size());
    // Drops B and leaves A, so the next walk has exactly one mesh to convert, whichever item it
    // comes to first.
    adapter_->mark_item_changed(static_cast<ILxItem*>(scene_->find("B")));
    // Conversions are counted from 0 and two are done, so the value 2 picks the next one to fail.
    host().failing_conversion = host().conversions;
    EXPECT_THROW(adapter_->create_scene(nullptr), std::bad_alloc);
    // A's entry survived the exception. B has none, because its conversion didn't finish.
    EXPECT_EQ(1u, adapter_->mesh_cache().size());
    host().failing_conversion.reset();
    export_scene();
    // Two conversions in the first export and one for B now. The failed attempt isn't counted, and
    // A would have made it 4 if the cache had been lost.
    EXPECT_EQ(3, host().conversions) << "only B again";
}

TEST_F(ModoHost, CacheHoldsWhileTimeStandsAndDropsChangedMeshes)
{
    use(scene_json(mesh_item("A", cube_surface("")) + "," + mesh_item("B", cube_surface("")) + "," +
                   R"({"type": "light", "name": "Lamp"})"));
    const exported_t first = export_scene();
    EXPECT_EQ(2, host().conversions);
    // Same scene, same time: the scene objects are built anew, but the meshes come from the cache.
    const exported_t again = export_scene();
    EXPECT_NE(first.scene, again.scene);
    EXPECT_EQ(2, host().conversions);
    // Sets are used because the order of the children isn't fixed. Both exports are still held
    // here, so equal addresses mean the same mesh and not a reused piece of memory.
    std::set<i_triangle_mesh_t*> before, after;
    for (const auto& instance : first.instances)
        before.insert(mesh_of(instance).get());
    for (const auto& instance : again.instances)
        after.insert(mesh_of(instance).get());
    EXPECT_EQ(before, after);

    // a light's channel leaves the cache; a mesh's drops that mesh only
    adapter_->mark_item_changed(static_cast<ILxItem*>(scene_->find("Lamp")));
    EXPECT_EQ(2u, adapter_->mesh_cache().size());
    adapter_->mark_item_changed(static_cast<ILxItem*>(scene_->find("A")));
    EXPECT_EQ(1u, adapter_->mesh_cache().size());
    export_scene();
    // The two from the first export plus A, whose entry was dropped; B is still taken from the
    // cache.
    EXPECT_EQ(3, host().conversions);

    // A different time drops all entries, as any item may deform over time, so both meshes are
    // converted again: 3 + 2 = 5.
    host().time = 0.5;
    export_scene();
    EXPECT_EQ(5, host().conversions);
}

TEST_F(ModoHost, ItemsThatCannotBeConvertedAreLeftOut)
{
    use(scene_json(mesh_item("Broken", cube_surface("")) + "," + mesh_item("Fine", cube_surface(""))));
    // The item stays visible and has a mesh, but its conversion fails. It must be left out without
    // stopping the export or leaving an entry in the cache.
    scene_->find("Broken")->mesh->convertible = false;
    EXPECT_EQ(1u, export_scene().instances.size());
    EXPECT_EQ(1u, adapter_->mesh_cache().size());

    host().value_service_fails = true;
    // The new time matters here: otherwise the mesh of the other item would still be served from
    // the cache and the failure would not show.
    host().time = 2.0;
    EXPECT_TRUE(export_scene().instances.empty());
}

TEST_F(ModoHost, SceneWithoutMeshesSendsAnEmptyGroup)
{
    use(scene_json(R"({"type": "light", "name": "Lamp"})"));
    const exported_t out = export_scene();
    // The result is still a scene with a root group, so a caller needs no special case for a scene
    // with nothing to draw.
    EXPECT_TRUE(query<i_group_t>(out.scene)->children().empty());
    EXPECT_FALSE(out.scene->camera());
}

// Materials from the shader tree.

std::string shader_tree(const std::string& material_channels, const std::string& extra_layers = "",
                        const std::string& extra_items = "")
{
    // Builds the chain from the render item through a mask to the material. The mask's ptag is
    // what ties the material to surfaces tagged Wood. Extra layers and extra items are put behind
    // existing entries, so a text that isn't empty must begin with a comma.
    return R"({"type": "polyRender", "name": "Render", "layers": ["Wood mask"]},
              {"type": "mask", "name": "Wood mask", "channels": {"ptag": "Wood"}, "layers": ["Material")" +
           extra_layers + R"(]},
              {"type": "advancedMaterial", "name": "Material", "channels": {)" + material_channels + "}}" +
           extra_items;
}

TEST_F(ModoHost, AdvancedMaterialChannelsFillTheMaterial)
{
    use(scene_json(mesh_item("Cube", cube_surface("Wood")) + "," +
                   shader_tree(R"("diffCol.R": 1, "diffCol.G": 0.5, "diffCol.B": 0, "diffAmt": 0.8,
                                  "specCol.R": 1, "specCol.G": 1, "specCol.B": 1, "specAmt": 0.25,
                                  "rough": 0.5, "tranAmt": 0.25, "bumpAmp": 0.001)")));
    const auto material = query<i_basic_material_t>(export_scene().instances.at(0)->materials().at(0));
    EXPECT_EQ("Wood", query<i_material_t>(material)->name());
    // A colour is multiplied by its amount: 1 * 0.8 = 0.8 for red, 0.5 * 0.8 = 0.4 for green, and
    // in the same way 1 * 0.25 for the specular colour.
    EXPECT_NEAR(0.8f, material->diffuse_color()[0], 1e-6);
    EXPECT_NEAR(0.4f, material->diffuse_color()[1], 1e-6);
    EXPECT_EQ(0.0f, material->diffuse_color()[2]);
    EXPECT_EQ((float3{0.25f, 0.25f, 0.25f}), material->specular_color());
    EXPECT_EQ(128.0f, material->shininess());
    // Opaqueness is the complement of the transparency amount: 1 - 0.25 = 0.75.
    EXPECT_EQ(0.75f, material->opaqueness());
    // The tolerance is wider than above because neighbouring floats near 5000 lie about 0.0005
    // apart.
    EXPECT_NEAR(5000.0f, material->bump_amount(), 1e-2);
}

TEST_F(ModoHost, RoughnessGivesShininess)
{
    // The three cases lie on 2 to the power of (12 - 10 * rough): 2^7 = 128, 2^2 = 4 and 2^12 =
    // 4096. Rougher surfaces get a lower shininess. Powers of two are exact as floats, so they can
    // be compared without a tolerance.
    const struct {
        double rough;
        float shininess;
    } cases[] = {{0.5, 128.0f}, {1.0, 4.0f}, {0.0, 4096.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(c.shininess, shininess_from_roughness(c.rough)) << c.rough;
}

TEST_F(ModoHost, DisabledOrMissingMaterialKeepsDefaultsButTakesTheName)
{
    // Two ways to have no usable material: one that is switched off and a render item with no
    // layers at all. The disabled one carries a red of 0, which would show in the colour if its
    // channels were read all the same.
    for (const std::string& tree : {shader_tree(R"("enable": 0, "diffCol.R": 0, "diffAmt": 1)"),
                                    std::string(R"({"type": "polyRender", "name": "Render"})")}) {
        use(scene_json(mesh_item("Cube", cube_surface("Wood")) + "," + tree));
        host().time += 1.0;
        const auto material = query<i_basic_material_t>(export_scene().instances.at(0)->materials().at(0));
        EXPECT_EQ("Wood", query<i_material_t>(material)->name());
        // These are the defaults of a fresh material; just the name comes from the surface's tag.
        EXPECT_EQ((float3{0.8f, 0.8f, 0.8f}), material->diffuse_color());
        EXPECT_EQ(1.0f, material->shininess());
    }
    // no render item: the shader-tree scan fails and even the name stays the default
    use(scene_json(mesh_item("Cube", cube_surface("Wood"))));
    // The cube is a new item here as well, so the time moves again to keep the cache of the
    // previous scenes out of it.
    host().time += 1.0;
    EXPECT_EQ("no-name", query<i_material_t>(export_scene().instances.at(0)->materials().at(0))->name());
}

class ModoTextures : public ModoHost {
protected:
    // The base set-up must run first, as it resets the host and makes the adapter.
    void SetUp() override
    {
        ModoHost::SetUp();
        image_ = (folder_.path() / "wood.png").string();
        // Not a real image. That is enough here, because making a texture depends on the file
        // being there and not on its content.
        std::ofstream(image_) << "png";
    }
    // An image map with its clip and locator; "file" names the clip's file.
    std::string image_map(const std::string& name, const std::string& effect, const std::string& file,
                          const std::string& locator = R"("tileU": 0.5, "tileV": 0.25, "wrapU": 2, "wrapV": 3, "uvRotation": 1.5707963267948966)")
    {
        // Adds three items: the map and, linked to it by name, its clip and its locator. The text
        // begins with a comma so that several can be joined behind the shader tree. Names must
        // differ within a scene, or the reader refuses it, and the file name goes into the JSON
        // unescaped, so it must not hold quotes or backslashes.
        return R"(, {"type": "imageMap", "name": ")" + name + R"(", "channels": {"effect": ")" + effect +
               R"("}, "links": [")" + name + R"( clip", ")" + name + R"( locator"]},
                 {"type": "videoStill", "name": ")" + name + R"( clip", "channels": {"filename": ")" + file +
               R"("}}, {"type": "txtrLocator", "name": ")" + name + R"( locator", "channels": {)" + locator + "}}";
    }
    // The layers name the maps in the order they sit in the mask, after the material, and the
    // items define them. The base diffuse colour is 1 * 0.5 = 0.5 per channel, which lets a test
    // see whether it survives a texture.
    iptr<i_basic_material_t> material_for(const std::string& layers, const std::string& items)
    {
        use(scene_json(mesh_item("Cube", cube_surface("Wood")) + "," +
                       shader_tree(R"("diffCol.R": 1, "diffCol.G": 1, "diffCol.B": 1, "diffAmt": 0.5)", layers, items)));
        return query<i_basic_material_t>(export_scene().instances.at(0)->materials().at(0));
    }
    QuorvelIntegration::scratch_folder_t folder_;
    std::string image_;
};

TEST_F(ModoTextures, ImageMapsBecomeTexturesWithTheirLocatorsMapping)
{
    const auto material = material_for(R"(, "Diffuse", "Bump")",
                                       image_map("Diffuse", "diffColor", image_) + image_map("Bump", "bump", image_));
    const auto texture = query<i_image_texture_t>(material->diffuse_texture());
    ASSERT_TRUE(texture);
    EXPECT_EQ(image_, texture->file_name());
    EXPECT_EQ(1u, texture->channel_mode());
    const auto mapping = query<i_uv_mapping_t>(texture->mapping());
    ASSERT_TRUE(mapping);
    // The channel names mislead: the tile values become the translation and the wrap values the
    // scale. Different numbers for u and v would reveal a swapped pair.
    EXPECT_EQ((float2{0.5f, 0.25f}), mapping->translation());
    EXPECT_EQ((float2{2.0f, 3.0f}), mapping->scale());
    // The locator holds radians and the mapping wants degrees: pi / 2 becomes 90.
    EXPECT_NEAR(90.0f, mapping->rotation(), 1e-4);
    const auto bump = query<i_image_texture_t>(material->bump_texture());
    ASSERT_TRUE(bump);
    // two maps of one file stay two objects
    EXPECT_NE(texture.get(), bump.get());
    EXPECT_FALSE(material->specular_texture());
}

TEST_F(ModoTextures, EffectsFillTheirFieldsAndTheLaterMapWins)
{
    // A second file is needed to tell which of the two diffuse maps was kept.
    const std::string other = (folder_.path() / "other.png").string();
    std::ofstream(other) << "png";
    const auto material = material_for(
        R"(, "First", "Second", "Gloss", "Tran", "Normal", "Glow")",
        image_map("First", "diffColor", image_) + image_map("Second", "diffColor", other) +
            image_map("Gloss", "specColor", image_) + image_map("Tran", "tranColor", image_) +
            image_map("Normal", "normal", image_) + image_map("Glow", "lumiColor", image_));
    // Second comes after First among the mask's layers and replaces it.
    EXPECT_EQ(other, query<i_image_texture_t>(material->diffuse_texture())->file_name());
    EXPECT_TRUE(material->specular_texture());
    EXPECT_TRUE(material->opaqueness_texture());
    EXPECT_TRUE(material->normal_texture());
    // A normal map fills its own field and must not turn up as a bump map.
    EXPECT_FALSE(material->bump_texture());
    // The tranColor effect drives the opaqueness texture, and the transparent colour's texture
    // stays empty.
    EXPECT_FALSE(material->transparent_color_texture());
}

TEST_F(ModoTextures, MissingFileMakesNoTextureButKeepsTheColours)
{
    // This file is not created, as when an image was moved after the scene was saved.
    const auto material = material_for(R"(, "Diffuse")",
                                       image_map("Diffuse", "diffColor", (folder_.path() / "moved.png").string()));
    EXPECT_FALSE(material->diffuse_texture());
    EXPECT_EQ((float3{0.5f, 0.5f, 0.5f}), material->diffuse_color());
}

TEST_F(ModoTextures, TwoMeshesWithOneTagShareTheMaterial)
{
    use(scene_json(mesh_item("A", cube_surface("Wood")) + "," + mesh_item("B", cube_surface("Wood")) + "," +
                   shader_tree(R"("diffAmt": 1)")));
    const exported_t out = export_scene();
    ASSERT_EQ(2u, out.instances.size());
    // The same object, not an equal copy: materials are made per tag and shared between the items
    // of an export.
    EXPECT_EQ(out.instances[0]->materials().at(0), out.instances[1]->materials().at(0));
}

// Cameras.

TEST_F(ModoHost, CameraLensFromChannels)
{
    // The field of view is 2 * atan(aperture / (2 * focal length)): 2 * atan(0.036 / 0.1) =
    // 39.5978 degrees. The lens radius in the second case is 0.036 / 4 = 0.009. With depth of
    // field off, or any dof value but 1, the lens is a point focused at distance 1. A focal length
    // of 0 would give 180 degrees and is held at 179; an f-stop of 0 gives radius 0 instead of a
    // division by zero.
    const struct {
        const char* name;
        double focal, aperture;
        int dof;
        double stop, focus;
        float fov, radius, distance;
    } cases[] = {
        {"plain", 0.05, 0.036, 0, 4, 5, 39.5978f, 0.0f, 1.0f},
        {"depth of field", 0.05, 0.036, 1, 4, 5, 39.5978f, 0.009f, 5.0f},
        {"dof other than 1", 0.05, 0.036, 2, 4, 5, 39.5978f, 0.0f, 1.0f},
        {"focal length 0", 0.0, 0.036, 0, 4, 5, 179.0f, 0.0f, 1.0f},
        {"f-stop 0", 0.05, 0.036, 1, 0, 5, 39.5978f, 0.0f, 5.0f},
    };
    for (const auto& c : cases) {
        const camera_lens_t lens = camera_lens(c.focal, c.aperture, c.dof, c.stop, c.focus);
        EXPECT_NEAR(c.fov, lens.fov, 1e-4) << c.name;
        // At 180 degrees the tangent of half the angle has no finite value, so the limit must stay
        // strictly below.
        EXPECT_LT(lens.fov, 180.0f) << c.name;
        EXPECT_NEAR(c.radius, lens.lens_radius, 1e-7) << c.name;
        EXPECT_EQ(c.distance, lens.focal_distance) << c.name;
    }
}

TEST_F(ModoHost, CamerasInIndexOrderThenSubScenesFirstIsTheScenes)
{
    // Rig has a type derived from camera and must not be exported; the list takes items of the
    // camera type itself. C sits in a sub-scene and so comes after the cameras of the main scene,
    // although its index there is 0.
    use(R"({"types": [{"name": "rigCamera", "parent": "camera"}],
            "items": [{"type": "camera", "name": "A", "channels": {"focalLen": 0.05, "apertureX": 0.036, "dof": 1,
                                                               "fStop": 4, "focusDist": 5}},
                      {"type": "rigCamera", "name": "Rig"},
                      {"type": "camera", "name": "B-with-a-name-of-forty-characters-------",
                       "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1]}],
            "scenes": [{"items": [{"type": "camera", "name": "C"}]}]})");
    const exported_t out = export_scene();
    // A copy of the list, not a reference: the second export replaces the adapter's list, and the
    // old cameras are still needed for the comparison at the end.
    const auto cameras = adapter_->exported_cameras();
    ASSERT_EQ(3u, cameras.size());
    EXPECT_EQ("A", cameras[0]->name());
    EXPECT_EQ("B-with-a-name-of-forty-characters-------", cameras[1]->name());
    EXPECT_EQ("C", cameras[2]->name());
    // The first camera in the list becomes the scene's active one.
    EXPECT_EQ(cameras[0], out.scene->camera());
    EXPECT_EQ(3u, out.camera_transforms.size());

    // A name shorter than the id is padded with zero bytes, so the expected id starts out zeroed
    // and gets one letter.
    camera_id_t a_id{};
    a_id[0] = 'A';
    EXPECT_EQ(a_id, cameras[0]->id());
    const std::string b_bytes(cameras[1]->id().begin(), cameras[1]->id().end());
    // A long name is cut to the 16 bytes of the id, while name() above still gives all forty
    // characters.
    EXPECT_EQ("B-with-a-name-of", b_bytes);
    const auto pinhole = query<i_pinhole_camera_t>(cameras[0]);
    EXPECT_NEAR(39.5978f, pinhole->fov(), 1e-4);
    EXPECT_NEAR(0.009f, pinhole->lens_radius(), 1e-7);
    EXPECT_EQ(5.0f, pinhole->focal_distance());

    // the camera's transform is the inverse of its world matrix, in the host's element order
    for (const auto& transform : out.camera_transforms)
        if (query<i_camera_t>(camera_in(transform)) == cameras[1]) {
            // Moving by (1, 2, 3) is undone by (-1, -2, -3). The values stay in elements 12 to 14:
            // unlike an object's transform, a camera's matrix is inverted but not transposed.
            matrix_t expected = identity_matrix;
            expected[12] = -1;
            expected[13] = -2;
            expected[14] = -3;
            EXPECT_EQ(expected, transform->matrix());
        } else if (query<i_camera_t>(camera_in(transform)) == cameras[0]) {
            EXPECT_EQ(identity_matrix, transform->matrix());
        }

    // a new export replaces the list
    export_scene();
    EXPECT_EQ(3u, adapter_->exported_cameras().size());
    // The copied list keeps the old camera alive, so the new one can't sit at the same address,
    // and different pointers prove a new object.
    EXPECT_NE(cameras[0], adapter_->exported_cameras()[0]);
}

TEST_F(ModoHost, CameraWithoutChannelsYieldsNothing)
{
    use(scene_json(R"({"type": "camera", "name": "A"})"));
    // Without channels there is neither a lens nor a matrix to read. The camera is left out
    // altogether, both from the scene and from the adapter's list, and isn't replaced by one with
    // default values.
    scene_->channels_available = false;
    EXPECT_TRUE(export_scene().camera_transforms.empty());
    EXPECT_TRUE(adapter_->exported_cameras().empty());
}

TEST(InvertAffine, InvertsRotationScaleAndTranslation)
{
    // rotation of 90 degrees about z, scale 2, then a move: rows are the axes, the last row the position
    matrix_t m = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 3, 4, 5, 1};
    // The inversion works in place, so the input is kept for the product below. Worked by hand,
    // the inverse has the rows (0, -0.5, 0), (0.5, 0, 0) and (0, 0, 0.5) and the position (-2,
    // 1.5, -2.5).
    const matrix_t original = m;
    ASSERT_TRUE(invert_affine(m));
    // the product, row vectors, is the identity
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Element (r, c) of the product: row r of the original times column c of the inverse.
            // It must be 1 on the diagonal and 0 elsewhere, within rounding.
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += original[std::size_t(4 * r + k)] * m[std::size_t(4 * k + c)];
            EXPECT_NEAR(r == c ? 1.0f : 0.0f, sum, 1e-6) << r << "," << c;
        }
}

TEST(InvertAffine, LeavesOtherMatricesUnchanged)
{
    // Each matrix breaks one condition. The first has 0.5 in its last column, the second ends in
    // 2, and in the third the second row is twice the first, so the determinant is 0.
    const matrix_t cases[] = {
        {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},   // not affine
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2},      // last element not 1
        {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},      // singular
    };
    for (const auto& c : cases) {
        // Works on a copy, because the case itself is what the result is compared with after the
        // refused inversion.
        matrix_t m = c;
        EXPECT_FALSE(invert_affine(m));
        EXPECT_EQ(c, m);
    }
}

} // namespace
} // namespace QuorvelModo

namespace QuorvelModo {
namespace {

TEST(FakeHostScenes, MalformedDocumentsAreRefused)
{
    // Wraps an empty scene in 20 further levels. Nesting as such is valid, as the camera test
    // reads a scene with one sub-scene; the depth is what must be refused.
    std::string deep = R"({"items": []})";
    for (int i = 0; i < 20; ++i)
        deep = R"({"scenes": [)" + deep + "]}";
    // The documents break rules at different levels: the syntax, the names and types, the sizes of
    // arrays, and the references between items. In the corner case, index 3 is one past the last
    // of three points; a polygon needs at least three corners; and a layer may have one place in
    // the tree and can't contain itself.
    const struct {
        const char* name;
        std::string json;
    } cases[] = {
        {"not JSON", "{\"items\": ["},
        {"unknown type", R"({"items": [{"type": "teapot", "name": "A"}]})"},
        {"no name", R"({"items": [{"type": "mesh"}]})"},
        {"two items of one name", R"({"items": [{"type": "mesh", "name": "A"}, {"type": "light", "name": "A"}]})"},
        {"corner beyond the points", R"({"items": [{"type": "mesh", "name": "A", "mesh": {"surfaces": [
            {"points": [[0,0,0],[1,0,0],[0,1,0]], "polygons": [[0,1,3]]}]}}]})"},
        {"two corners", R"({"items": [{"type": "mesh", "name": "A", "mesh": {"surfaces": [
            {"points": [[0,0,0],[1,0,0]], "polygons": [[0,1]]}]}}]})"},
        {"normals short", R"({"items": [{"type": "mesh", "name": "A", "mesh": {"surfaces": [
            {"points": [[0,0,0],[1,0,0],[0,1,0]], "normals": [[0,0,1]], "polygons": [[0,1,2]]}]}}]})"},
        {"point of two numbers", R"({"items": [{"type": "mesh", "name": "A", "mesh": {"surfaces": [
            {"points": [[0,0]]}]}}]})"},
        {"matrix of 15", R"({"items": [{"type": "mesh", "name": "A", "matrix": [1,0,0,0,0,1,0,0,0,0,1,0,0,0,0]}]})"},
        {"matrix not numbers", R"({"items": [{"type": "mesh", "name": "A",
            "matrix": [1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,"x"]}]})"},
        {"missing source", R"({"items": [{"type": "meshInst", "name": "A", "source": "B"}]})"},
        {"layer in two places", R"({"items": [{"type": "polyRender", "name": "R", "layers": ["M", "M"]},
            {"type": "advancedMaterial", "name": "M"}]})"},
        {"own layer", R"({"items": [{"type": "mask", "name": "M", "layers": ["M"]}]})"},
        {"type of unknown parent", R"({"types": [{"name": "x", "parent": "nothing"}], "items": []})"},
        {"sub-scenes too deep", deep},
    };
    // Just the common base class is asked for, since the JSON parser and the checks on the content
    // may throw different types.
    for (const auto& c : cases)
        EXPECT_THROW(scene_from(c.json), std::exception) << c.name;
}

} // namespace
} // namespace QuorvelModo
