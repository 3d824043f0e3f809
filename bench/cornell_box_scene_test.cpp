// The quad-scene builder and the renderer give light and surfaces the brightness their description states:
// an emitter seen head-on reads its radiance, a Lambertian floor under an emitting ceiling that fills its
// sky reads reflectance times radiance, and one beside a small light the analytic value of its cosines.
// Textures keep their shape on the quads, and an environment map stands upright around them.
#include "bench/cornell_box_scene.h"
#include "bench/cornell_box_scene_testing.h"
#include "bench/mesh_file.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/api/edit_scope.h"
#include "core/api/image_texture.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "core/framework/class_table.h"

namespace quorvel::bench {
namespace {

using boost::property_tree::ptree;

ptree triple(const std::array<float, 3>& v)
{
    ptree list;
    for (const float x : v) {
        ptree item;
        item.put_value(x);
        list.push_back({"", item});
    }
    return list;
}

// A floor of reflectance `albedo` at z = 0 and, at z = 1 facing down, an emitter 2000 units wide of
// radiance `radiance`; the camera at z = 0.5 looks down at the floor or up at the emitter.
ptree floor_under_sky(const std::array<float, 3>& radiance, float albedo, bool look_up)
{
    ptree d;
    d.put("image.width", 16);
    d.put("image.height", 16);
    d.put("render.samples_per_pixel", 64);
    d.put("render.max_path_length", 8);
    ptree camera;
    camera.add_child("eye", triple({0.0f, 0.0f, 0.5f}));
    camera.add_child("target", triple({0.0f, 0.0f, look_up ? 1.0f : 0.0f}));
    camera.add_child("up", triple({0.0f, 1.0f, 0.0f}));
    camera.put("vertical_fov_degrees", 30.0f);
    d.add_child("camera", camera);
    const float a = 1000.0f;
    ptree quads;
    ptree floor;
    ptree floor_vertices;
    for (const auto& v : {std::array<float, 3>{-a, -a, 0.0f}, {a, -a, 0.0f}, {a, a, 0.0f}, {-a, a, 0.0f}})
        floor_vertices.push_back({"", triple(v)});
    floor.add_child("vertices", floor_vertices);
    floor.add_child("reflectance_rgb", triple({albedo, albedo, albedo}));
    quads.push_back({"", floor});
    // the winding of the Cornell box's light, whose normal points down
    ptree light;
    ptree light_vertices;
    for (const auto& v : {std::array<float, 3>{a, -a, 1.0f}, {-a, -a, 1.0f}, {-a, a, 1.0f}, {a, a, 1.0f}})
        light_vertices.push_back({"", triple(v)});
    light.add_child("vertices", light_vertices);
    light.add_child("emitted_radiance_rgb", triple(radiance));
    quads.push_back({"", light});
    d.add_child("quads", quads);
    return d;
}

double luminance(const std::array<float, 3>& c) { return 0.212671 * c[0] + 0.71516 * c[1] + 0.072169 * c[2]; }

TEST(QuadSceneBrightness, EmittersAndLambertianSurfacesReadTheirAnalyticValues)
{
    struct case_t {
        std::array<float, 3> radiance;
        float albedo;
        bool look_up;
        double expected; // mean luminance
    } const cases[] = {
        {{1.0f, 1.0f, 1.0f}, 0.5f, true, 1.0},
        {{17.0f, 12.0f, 4.0f}, 0.5f, true, luminance({17.0f, 12.0f, 4.0f})},
        {{1.0f, 1.0f, 1.0f}, 0.5f, false, 0.5},
        {{17.0f, 12.0f, 4.0f}, 0.73f, false, 0.73 * luminance({17.0f, 12.0f, 4.0f})},
    };
    const public_entry_t entry;
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.look_up ? "emitter" : "floor") + " under radiance " + std::to_string(c.radiance[0]));
        const built_scene_t scene = build_quad_scene(entry, floor_under_sky(c.radiance, c.albedo, c.look_up));
        const render_result_t result = render_to(scene, scene.samples_per_pixel);
        // the emitter's edge is 1000 units away, so the floor's sky is full to within a thousandth
        EXPECT_NEAR(mean_luminance(result.rgba), c.expected, 0.03 * c.expected);
    }
}

// A small square light of side 0.2 facing down at height 1 over a floor of reflectance 0.5, and a camera of a
// narrow view looking straight down at the floor point `offset` to the side of the light.
ptree floor_beside_small_light(float offset)
{
    ptree d = floor_under_sky({1.0f, 1.0f, 1.0f}, 0.5f, false);
    d.put("image.width", 8);
    d.put("image.height", 8);
    ptree& camera = d.get_child("camera");
    camera.put_child("eye", triple({offset, 0.0f, 0.5f}));
    camera.put_child("target", triple({offset, 0.0f, 0.0f}));
    camera.put("vertical_fov_degrees", 1.0f);
    ptree light_vertices;
    const float s = 0.1f;
    for (const auto& v : {std::array<float, 3>{s, -s, 1.0f}, {-s, -s, 1.0f}, {-s, s, 1.0f}, {s, s, 1.0f}})
        light_vertices.push_back({"", triple(v)});
    d.get_child("quads").back().second.put_child("vertices", light_vertices);
    return d;
}

TEST(QuadSceneBrightness, SmallLightsIlluminateByTheCosinesAtBothEnds)
{
    // the light is small against its distance d: E = L A cos(light) cos(floor) / d^2, seen as 0.5 E / pi;
    // sideways both cosines are 1 / d
    const public_entry_t entry;
    for (const float offset : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(offset);
        const double d2 = 1.0 + double(offset) * offset;
        const double expected = 0.5 / 3.14159265358979 * 0.04 / (d2 * d2);
        const built_scene_t scene = build_quad_scene(entry, floor_beside_small_light(offset));
        const render_result_t result = render_to(scene, 2048);
        EXPECT_NEAR(mean_luminance(result.rgba), expected, 0.03 * expected);
    }
}

TEST(QuadSceneBrightness, DescriptionsItCannotBuildAreRefused)
{
    const public_entry_t entry;
    ptree no_size = floor_under_sky({1.0f, 1.0f, 1.0f}, 0.5f, true);
    no_size.put("image.width", 0);
    EXPECT_THROW(build_quad_scene(entry, no_size), std::runtime_error);
    ptree triangle = floor_under_sky({1.0f, 1.0f, 1.0f}, 0.5f, true);
    triangle.get_child("quads").front().second.get_child("vertices").pop_back();
    EXPECT_THROW(build_quad_scene(entry, triangle), std::runtime_error);
    ptree neither = floor_under_sky({1.0f, 1.0f, 1.0f}, 0.5f, true);
    neither.get_child("quads").front().second.erase("reflectance_rgb");
    EXPECT_THROW(build_quad_scene(entry, neither), std::runtime_error);
}

// A folder of its own under the system's temporary folder, removed with everything in it.
struct temporary_folder_t {
    std::filesystem::path path;
    temporary_folder_t()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quad-scene-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        path = pattern;
    }
    ~temporary_folder_t() { std::filesystem::remove_all(path); }
};

// The floor of `floor_under_sky` given instead as a mesh read from a model file: one quad polygon in an OBJ
// file, the importer cutting it into triangles, at the quad's corners (z = 0 up to the file's own axes).
TEST(QuadSceneMeshes, AMeshFromItsFileLightsAsTheQuadItReplaces)
{
    const temporary_folder_t folder;
    {
        std::ofstream obj(folder.path / "floor.obj");
        obj << "v -1000 -1000 0\nv 1000 -1000 0\nv 1000 1000 0\nv -1000 1000 0\nf 1 2 3 4\n";
    }
    ptree d = floor_under_sky({1.0f, 1.0f, 1.0f}, 0.5f, false);
    ptree floor = d.get_child("quads").front().second;
    floor.erase("vertices");
    floor.put("name", "floor");
    floor.put("file", "floor.obj");
    d.get_child("quads").pop_front();
    ptree meshes;
    meshes.push_back({"", floor});
    d.add_child("meshes", meshes);

    const public_entry_t entry;
    const mesh_reader_t reader = [&](const std::string& file) { return read_mesh_file(file, folder.path.string()); };
    const mesh_arrays_t arrays = reader("floor.obj");
    EXPECT_EQ(arrays.positions.size(), 4u);
    EXPECT_EQ(arrays.triangles.size(), 6u);
    const built_scene_t scene = build_quad_scene(entry, d, reader);
    const render_result_t result = render_to(scene, scene.samples_per_pixel);
    EXPECT_NEAR(mean_luminance(result.rgba), 0.5, 0.03 * 0.5);

    // a description with meshes and nothing to read them, and a file that is not there
    EXPECT_THROW(build_quad_scene(entry, d), std::runtime_error);
    d.get_child("meshes").front().second.put("file", "missing.obj");
    EXPECT_THROW(build_quad_scene(entry, d, reader), std::runtime_error);
}

// An entry that makes its nodes through the registry and keeps each under its name.
struct recording_entry_t : public_entry_t {
    std::map<std::string, iface::iptr<api::i_node1_t>> made;
    recording_entry_t()
    {
        maker = [this](const iface::guid_t& clsid, const std::string& name) {
            iface::iptr<api::i_node1_t> node;
            if (!registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()))
                throw std::runtime_error("the registry made no node of a class the scene needs");
            made[name] = node;
            return node;
        };
    }
    const iface::iptr<api::i_node1_t>& operator[](const std::string& name) const { return made.at(name); }
};

ptree quad(const std::string& name, const std::vector<std::array<float, 3>>& corners)
{
    ptree q, vertices;
    q.put("name", name);
    for (const auto& v : corners)
        vertices.push_back({"", triple(v)});
    q.add_child("vertices", vertices);
    q.add_child("reflectance_rgb", triple({0.5f, 0.5f, 0.5f}));
    return q;
}

// Every quad's texture coordinates are its plane's coordinates, scaled alike on all quads: each distance
// between two corners is the distance of their texture coordinates times the one scene length (a shear or
// a fit of the corners onto the unit square changes some distance), and the largest wall spans about
// the unit square.
TEST(QuadTextureCoordinates, AreASimilarityOfEachQuadsPlaneWithOneScale)
{
    ptree box;
    boost::property_tree::read_json(std::string(QUORVEL_SOURCE_DIR) + "/bench/cornell_box.json", box);
    // a slanted trapezoid and a square seen edge on, beside the box's walls and blocks
    ptree& quads = box.get_child("quads");
    quads.push_back({"", quad("slanted", {{100, 100, 100}, {300, 100, 200}, {230, 250, 330}, {90, 250, 260}})});
    quads.push_back({"", quad("edge on", {{278, -700, 0}, {278, -700, 100}, {378, -700, 100}, {378, -700, 0}})});
    std::vector<std::string> names;
    for (const auto& q : quads)
        names.push_back(q.second.get<std::string>("name"));

    recording_entry_t entry;
    build_quad_scene(entry, box);
    double scale = 0.0; // scene length per unit of texture space, from the first pair of corners
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        std::vector<sml::float2> texcoords;
        ASSERT_NO_FATAL_FAILURE(
            expect_planar_texcoords(*iface::query<api::i_triangle_mesh_t>(entry[name + " mesh"]), scale, texcoords));
        for (const auto& t : texcoords) {
            EXPECT_GE(t[0], -1e-4f);
            EXPECT_GE(t[1], -1e-4f);
            EXPECT_LE(t[0], 1.0f + 1e-4f);
            EXPECT_LE(t[1], 1.0f + 1e-4f);
        }
        if (name == "back") { // the largest wall: nearly the whole unit square
            float high_u = 0, high_v = 0;
            for (const auto& t : texcoords) {
                high_u = std::max(high_u, t[0]);
                high_v = std::max(high_v, t[1]);
            }
            EXPECT_GT(high_u, 0.95f);
            EXPECT_GT(high_v, 0.95f);
        }
    }
}

// Whether each pixel of the rendered picture is brighter than half the brightest, rows from the top.
std::vector<std::vector<bool>> bright_pixels(const render_result_t& result, int width, int height)
{
    float brightest = 0.0f;
    for (std::size_t i = 0; i < result.rgba.size(); i += 4)
        brightest = std::max(brightest, result.rgba[i + 1]);
    std::vector<std::vector<bool>> bright(static_cast<std::size_t>(height), std::vector<bool>(static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bright[y][x] = result.rgba[(std::size_t(y) * width + x) * 4 + 1] > 0.5f * brightest;
    return bright;
}

// Where a line of pixels changes between bright and dark.
std::vector<int> changes(const std::vector<bool>& line, int from, int to)
{
    std::vector<int> at;
    for (int i = from + 1; i < to; ++i)
        if (line[i] != line[i - 1])
            at.push_back(i);
    return at;
}

// A checker on a square wall seen head on: its cells are squares standing on the wall's edges. The wall
// shows the checker as its emission, with paths of one segment, so each pixel reads its cell exactly
// (only pixels on a cell's edge blend). The mesh's own barycentric coordinates, which it falls back on
// without texture coordinates, gave parallelograms and triangles, a different shear in each triangle.
TEST(QuadTextureCoordinates, ACheckerOnAWallShowsSquares)
{
    constexpr int size = 96;
    ptree d;
    d.put("image.width", size);
    d.put("image.height", size);
    d.put("render.samples_per_pixel", 4);
    d.put("render.max_path_length", 1);
    ptree camera;
    camera.add_child("eye", triple({0.0f, 0.0f, 5.0f}));
    camera.add_child("target", triple({0.0f, 0.0f, 0.0f}));
    camera.add_child("up", triple({0.0f, 1.0f, 0.0f}));
    camera.put("vertical_fov_degrees", 30.0f);
    d.add_child("camera", camera);
    ptree wall = quad("wall", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}); // facing the camera
    wall.erase("reflectance_rgb");
    wall.add_child("emitted_radiance_rgb", triple({1.0f, 1.0f, 1.0f}));
    ptree quads;
    quads.push_back({"", wall});
    d.add_child("quads", quads);

    recording_entry_t entry;
    const built_scene_t scene = build_quad_scene(entry, d);
    {
        const api::edit_scope_t edit{entry.root};
        // four cells across the wall, its emission the checker's white and black
        auto scale = entry.make(api::clsids::Float2, "repeats");
        iface::query<api::i_float2_t>(scale)->set_value(sml::float2{{4.0f, 4.0f}});
        auto mapping = entry.make(api::clsids::UVMapping, "mapping");
        entry.connect(mapping, "scale", scale);
        auto checker = entry.make(api::clsids::Checker2DTexture, "checker");
        entry.connect(checker, "mapping", mapping);
        auto emission = entry.make(clsids::NonuniformEmission, "checker emission");
        entry.connect(emission, "map", checker);
        entry.connect(entry["wall material"], "area_emission", emission);
    }
    const render_result_t result = render_to(scene, scene.samples_per_pixel);

    // the wall spans 2 of the view's 2 tan(15 deg) 5 = 2.68 units: 71.6 of the 96 pixels, cells of 17.9
    const int low = size / 2 - 32, high = size / 2 + 32;
    const auto bright = bright_pixels(result, size, size);
    std::vector<bool> column(size);
    const auto column_at = [&](int x) {
        for (int y = 0; y < size; ++y)
            column[y] = bright[y][x];
        return column;
    };
    const std::vector<int> across = changes(bright[low], low, high), down = changes(column_at(low), low, high);
    ASSERT_EQ(across.size(), 3u) << "cell edges across the wall's first row of the window";
    ASSERT_EQ(down.size(), 3u) << "cell edges down its first column";
    for (int line = low; line < high; ++line) {
        SCOPED_TRACE(line);
        // every row meets the cells' upright edges at the same places, every column their level edges
        const std::vector<int> row_changes = changes(bright[line], low, high), column_changes = changes(column_at(line), low, high);
        ASSERT_EQ(row_changes.size(), across.size());
        ASSERT_EQ(column_changes.size(), down.size());
        for (std::size_t i = 0; i < across.size(); ++i) {
            EXPECT_NEAR(row_changes[i], across[i], 1);
            EXPECT_NEAR(column_changes[i], down[i], 1);
        }
    }
    // and a cell is as high as it is wide
    for (std::size_t i = 1; i < across.size(); ++i)
        EXPECT_NEAR(across[i] - across[i - 1], down[i] - down[i - 1], 2);
    EXPECT_NEAR(across[1] - across[0], 2.0 / 4.0 / (2.0 * std::tan(15.0 * 3.14159265358979 / 180.0) * 5.0) * size, 2);
}

// A scene of no quad at all, `size` pixels square, seen from `eye` toward `eye + forward` through a 60 degree
// view, rendered by `integrator`.
ptree empty_scene(int size, const std::array<float, 3>& eye, const std::array<float, 3>& forward,
                  const std::string& integrator)
{
    ptree d;
    d.put("image.width", size);
    d.put("image.height", size);
    d.put("render.samples_per_pixel", 4);
    d.put("render.max_path_length", 1);
    d.put("render.integrator", integrator);
    ptree camera;
    camera.add_child("eye", triple(eye));
    camera.add_child("target", triple({eye[0] + forward[0], eye[1] + forward[1], eye[2] + forward[2]}));
    camera.add_child("up", triple({0.0f, 1.0f, 0.0f}));
    camera.put("vertical_fov_degrees", 60.0f);
    d.add_child("camera", camera);
    d.add_child("quads", ptree());
    return d;
}

// Builds the description through `entry` and hangs an environment of the RGB map `pixels` (rows from the
// bottom) on its scene.
built_scene_t build_under_map(const recording_entry_t& entry, const ptree& description, int map_width,
                              int map_height, const std::vector<float>& pixels)
{
    const built_scene_t scene = build_quad_scene(entry, description);
    const api::edit_scope_t edit{entry.root};
    auto map = entry.make(api::clsids::ImageTextureRGB32F, "map");
    iface::query<api::i_image_texture_rgb32f_t>(map)->set_data(map_width, map_height, pixels.data(), 1.0f);
    auto environment = entry.make(api::clsids::HDRIEnvironment, "environment");
    entry.connect(environment, "environment", map);
    entry.connect(entry["Scene"], "environment", environment);
    return scene;
}

// With nothing in the scene every camera ray leaves it at once and shows the sky: a map of one colour reads
// that colour in every pixel, from the scene's centre (where its bounding sphere has no size) as from
// elsewhere, with either integrator. The colour's way through spectra and back holds it to a few percent;
// the wavelengths a sample draws scatter a pixel's colour by more, the image's mean by less.
TEST(QuadSceneEnvironment, AnEmptySceneShowsTheEnvironmentsColour)
{
    constexpr int size = 8;
    const std::array<float, 3> sky{0.3f, 0.5f, 0.8f};
    std::vector<float> pixels;
    for (int i = 0; i < 4; ++i)
        pixels.insert(pixels.end(), sky.begin(), sky.end());
    for (const char* integrator : {"path", "bidirectional"}) {
        for (const std::array<float, 3> eye : {std::array<float, 3>{0, 0, 0}, {0, 0, 5}}) {
            SCOPED_TRACE(std::string(integrator) + ", eye at z = " + std::to_string(eye[2]));
            ptree d = empty_scene(size, eye, {0, 0, -1}, integrator);
            // the bidirectional walk stores the sky as the eye path's second vertex
            d.put("render.max_path_length", 4);
            d.put("render.samples_per_pixel", 16);
            const recording_entry_t entry;
            const built_scene_t scene = build_under_map(entry, d, 2, 2, pixels);
            const render_result_t result = render_to(scene, scene.samples_per_pixel);
            for (int c = 0; c < 3; ++c) {
                SCOPED_TRACE(c);
                double sum = 0.0;
                int farthest = 0; // the pixel farthest from the sky's colour
                const auto channel = [&](int i) { return result.rgba[std::size_t(i) * 4 + c]; };
                for (int i = 0; i < size * size; ++i) {
                    sum += channel(i);
                    if (!(std::fabs(channel(i) - sky[c]) <= std::fabs(channel(farthest) - sky[c])))
                        farthest = i;
                }
                EXPECT_NEAR(channel(farthest), sky[c], 0.25f * sky[c]) << "pixel " << farthest;
                EXPECT_NEAR(sum / (size * size), sky[c], 0.05 * sky[c]);
            }
        }
    }
}

// An environment map whose top half is blue and bottom half brown, the rows of its texture from the
// picture's bottom up as every loaded picture's are: a camera looking at the horizon sees the blue above
// it and the brown below, in an empty scene and with the map turned about its vertical axis alike.
TEST(QuadSceneEnvironment, TheMapsTopHalfIsAboveTheHorizon)
{
    constexpr int size = 16, map_width = 8, map_height = 8;
    const std::array<float, 3> blue{0.1f, 0.2f, 0.9f}, brown{0.4f, 0.25f, 0.1f};
    std::vector<float> pixels;
    for (int row = 0; row < map_height; ++row)
        for (int x = 0; x < map_width; ++x)
            for (const float c : row < map_height / 2 ? brown : blue)
                pixels.push_back(c);
    for (const std::array<float, 3> forward : {std::array<float, 3>{0, 0, -1}, {1, 0, 0}, {0.6f, 0, 0.8f}}) {
        SCOPED_TRACE(forward[0]);
        const recording_entry_t entry;
        const built_scene_t scene =
            build_under_map(entry, empty_scene(size, {0, 0, 0}, forward, "path"), map_width, map_height, pixels);
        const render_result_t result = render_to(scene, scene.samples_per_pixel);
        // the top and bottom quarters lie more than 15 degrees off the horizon, past the rows' blend
        for (int y = 0; y < size; ++y) {
            if (y >= size / 4 && y < size - size / 4)
                continue;
            for (int x = 0; x < size; ++x) {
                const float* p = &result.rgba[(std::size_t(y) * size + x) * 4];
                if (y < size / 4) {
                    EXPECT_GT(p[2], 2.0f * p[0]) << "above the horizon, pixel " << x << "," << y;
                } else {
                    EXPECT_GT(p[0], 2.0f * p[2]) << "below the horizon, pixel " << x << "," << y;
                }
            }
        }
    }
}

} // namespace
} // namespace quorvel::bench
