#include "app/import/assimp_import.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/commands/view_helpers.h"
#include "app/image_io/fixture_writers.h"
#include "app/import/default_scene.h"
#include "app/import/import_testing.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi::testing {
namespace {

// The base may itself contain a marker: with two of them, everything before the second stays in
// the base. A name that starts with its only marker is returned whole with an empty kind, so the
// base never becomes empty.
TEST(assimp_pivots, NamesSplitAtTheLastMarker)
{
    const struct {
        const char* name;
        const char* base;
        const char* kind;
    } cases[] = {
        {"a_$AssimpFbx$_Scaling", "a", "_$AssimpFbx$_Scaling"},
        {"a", "a", ""},
        {"a_$AssimpFbx$_b_$AssimpFbx$_c", "a_$AssimpFbx$_b", "_$AssimpFbx$_c"},
        {"_$AssimpFbx$_Scaling", "_$AssimpFbx$_Scaling", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_pivot_name(c.name), (std::pair<std::string, std::string>{c.base, c.kind})) << c.name;
}

// A pivot matrix is divided between t, the node's own transform, and g, which applies to the
// geometry alone. The kind text decides which of the two receives it; the other must come back as
// identity.
TEST(assimp_pivots, ScalingPivotsTurnMirrorsIntoRotationsAndGeometricKindsMoveOnlyGeometry)
{
    // The last number is only the sign expected on the diagonal, that of the product of the three
    // factors. (-1, 1, 1) becomes (-1, -1, -1), which differs from it by a half turn about x; (-1,
    // -1, 1) is itself a half turn and becomes identity.
    const struct {
        float sx, sy, sz;
        float diagonal;
    } cases[] = {{-1, 1, 1, -1}, {-1, -1, 1, 1}, {1, 1, 1, 1}, {-2, -2, -2, -1}};
    for (const auto& c : cases) {
        aiMatrix4x4 m, t, g;
        aiMatrix4x4::Scaling(aiVector3D(c.sx, c.sy, c.sz), m);
        split_pivot_transform(m, "_$AssimpFbx$_Scaling", t, g);
        // The size is taken from x alone and expected on all three axes, so a new row needs
        // factors of equal magnitude. For (-2, -2, -2) the expected diagonal is -1 * 2 = -2.
        const float magnitude = std::fabs(c.sx);
        EXPECT_NEAR(t.a1, c.diagonal * magnitude, 1e-6f);
        EXPECT_NEAR(t.b2, c.diagonal * magnitude, 1e-6f);
        EXPECT_NEAR(t.c3, c.diagonal * magnitude, 1e-6f);
        EXPECT_TRUE(g.IsIdentity());
    }
    // The same translation is passed under two kinds: the geometric one must end up in g and the
    // plain one in t. Since t and g are reused, the second call must also reset g to identity.
    aiMatrix4x4 m, t, g;
    aiMatrix4x4::Translation(aiVector3D(1, 2, 3), m);
    split_pivot_transform(m, "_$AssimpFbx$_GeometricTranslation", t, g);
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_EQ(g, m);
    split_pivot_transform(m, "_$AssimpFbx$_Translation", t, g);
    EXPECT_EQ(t, m);
    EXPECT_TRUE(g.IsIdentity());
}

TEST(assimp_ply_headers, OnlyWellFormedHeadersReachTheLibrary)
{
    // Three vertices and a face are announced but a single row of data follows. The header is
    // still accepted, because the check judges the lines up to end_header and not the body.
    const std::string good = "ply\nformat ascii 1.0\ncomment made by hand\nelement vertex 3\nproperty float x\n"
                             "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n";
    // Rows vary one thing at a time, so a refusal points to one rule. Line ends may be CR LF, and
    // a list property needs a name after its two types. The count 99999999999 is well past
    // 4294967295, the largest 32-bit value.
    const struct {
        std::string header;
        bool accepted;
    } cases[] = {
        {good, true},
        {"ply\r\nformat binary_little_endian 1.0\r\nend_header\r\n", true},
        {"ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n", false},           // never ends
        {"ply\nformat ascii 1.0\nproperty floatply\nend_header\n", false},                // unknown type
        {"ply\nformat ascii 1.0\nelement oat x\nend_header\n", false},                    // a count that is no number
        {"ply\nformat ascii 1.0\nelement v 99999999999\nend_header\n", false},            // a count beyond 32 bits
        {"ply\nformat ascii 2.0\nend_header\n", false},
        {"ply\nformat ascii 1.0\nerpro\nend_header\n", false},
        {"plyx\nend_header\n", false},
        {"ply\nformat ascii 1.0\nproperty list uchar int\nend_header\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ply_header_acceptable(c.header.data(), c.header.size()), c.accepted) << c.header;
}

// The counts are weighed against the size of the file before the library may allocate for them. A
// thousand vertices, or a thousand faces, cannot be written in 309 bytes, while 8 and 6 fit in
// 200.
TEST(assimp_off_headers, CountsMustFitTheFile)
{
    // The size is given separately from the text, so a row needs just the first lines of a file
    // and not a body of matching length. Comments and a missing keyword are allowed; a missing
    // count line or a negative count is not.
    const struct {
        std::string header;
        std::uint64_t file_size;
        bool accepted;
    } cases[] = {
        {"OFF\n8 6 0\n", 200, true},
        {"OFF 8 6 0\n", 200, true},
        {"# made by hand\nCOFF\n# counts\n8 6 0\n", 200, true},
        {"8 6 0\n", 200, true}, // no keyword
        {"OFF\n353535235358 6 0\n", 309, false}, // the library's own OutOfMemory.off
        {"OFF\n1000 6 0\n", 309, false},
        {"OFF\n8 1000 0\n", 309, false},
        {"OFF\n-8 6 0\n", 200, false},
        {"OFF\n", 200, false},
        {"", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(off_header_acceptable(c.header.data(), c.header.size(), c.file_size), c.accepted) << c.header;
}

// The result is cut down, not rounded: 0.999 shows 99, so 100 is kept for a finished read. A
// negative estimate, meaning no estimate is known, shows 50.
TEST(assimp_progress, EstimatesBecomeWholePercentages)
{
    // NaN has its own row because converting it to an int is undefined in C++; it has to be caught
    // before the conversion and shows 0.
    const std::pair<float, int> cases[] = {{-1.0f, 50}, {0.5f, 50}, {0.999f, 99}, {0.0f, 0}, {1.0f, 100}, {NAN, 0}};
    for (const auto& [estimate, shown] : cases)
        EXPECT_EQ(reading_progress_value(estimate), shown) << estimate;
}

// --- scenes built in memory

aiMesh* triangle(unsigned material, float x = 0, bool normals = false)
{
    // The mesh and its arrays are made with new because the Assimp types release them in their
    // destructors; memory from elsewhere must not be put here.
    auto* mesh = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3;
    // The legs are 1 along x and 2 along y, so a test can tell the axes apart after scaling. The
    // offset x moves the whole triangle and keeps meshes distinct.
    mesh->mVertices = new aiVector3D[3]{{x, 0, 0}, {x + 1, 0, 0}, {x, 2, 0}};
    if (normals)
        mesh->mNormals = new aiVector3D[3]{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    // The index is stored unchecked, which lets a test name a material the scene does not have.
    mesh->mMaterialIndex = material;
    return mesh;
}

// Builds a node tree from the inside out: children are made first, as arguments, and then belong
// to the new parent. The mesh numbers are positions in the scene's mesh list and are not checked
// here.
aiNode* node(const char* name, std::vector<unsigned> meshes = {}, std::vector<aiNode*> children = {})
{
    auto* made = new aiNode(name);
    // Without meshes the count stays 0 and the array null, as aiNode's constructor leaves them.
    if (!meshes.empty()) {
        made->mNumMeshes = unsigned(meshes.size());
        made->mMeshes = new unsigned[meshes.size()];
        std::copy(meshes.begin(), meshes.end(), made->mMeshes);
    }
    // addChildren copies the pointers and sets each child's parent, so the vector may go away
    // afterwards while the nodes live on under the new parent.
    if (!children.empty())
        made->addChildren(unsigned(children.size()), children.data());
    return made;
}

// Gathers the parts of an aiScene in vectors and hands them over in finish, which is called once,
// after everything has been added. From then on the scene owns the meshes, materials, cameras and
// nodes, and the builder must outlive any use of the reference it returned.
struct scene_builder_t {
    std::unique_ptr<aiScene> scene = std::make_unique<aiScene>();
    // A mesh's position here is the number nodes refer to it by, just as a material's position is
    // its mMaterialIndex; the order of adding therefore matters.
    std::vector<aiMesh*> meshes;
    std::vector<aiMaterial*> materials;
    std::vector<aiCamera*> cameras;

    // Without a name the material carries no property at all, not even an empty name, which is how
    // the fallback name and default values are reached.
    aiMaterial* material(const char* name = nullptr)
    {
        auto* made = new aiMaterial;
        if (name) {
            aiString text(name);
            made->AddProperty(&text, AI_MATKEY_NAME);
        }
        materials.push_back(made);
        return made;
    }
    const aiScene& finish(aiNode* root)
    {
        scene->mRootNode = root;
        // Dereferencing the array gives a reference to a pointer, and new cannot create
        // references, so the reference is stripped to obtain the element type. Only pointers are
        // copied; the objects themselves stay where they are.
        auto copy = [](auto& list, auto*& array, unsigned& count) {
            count = unsigned(list.size());
            array = new std::remove_reference_t<decltype(*array)>[list.size()];
            std::copy(list.begin(), list.end(), array);
        };
        copy(meshes, scene->mMeshes, scene->mNumMeshes);
        copy(materials, scene->mMaterials, scene->mNumMaterials);
        // The camera array stays null when there are none, so the scene looks like one read from a
        // file without cameras.
        if (!cameras.empty())
            copy(cameras, scene->mCameras, scene->mNumCameras);
        return *scene;
    }
};

// A camera 40 degrees across, one unit up and five back, beside a triangle, in each format whose reader gives
// cameras; the 3D Studio file is built from its chunks (a 16-bit id and a 32-bit length that counts the
// six header bytes).
std::string chunk_3ds(std::uint16_t id, const std::string& body)
{
    // The six header bytes are reserved first and then filled in, the length at offset 2. A body
    // of 4 bytes gives a chunk of 10 bytes whose length field reads 10.
    std::string out(6, '\0');
    const std::uint32_t length = std::uint32_t(body.size() + 6);
    std::memcpy(out.data(), &id, 2);
    std::memcpy(out.data() + 2, &length, 4);
    return out + body;
}

// The width written follows from the argument's type, so 16-bit fields need the explicit casts: a
// bare 3 would take four bytes and shift everything behind it. Values go in one after another,
// left to right, without padding.
template <class... T>
std::string packed(T... values) // each value's bytes, little-endian as the machine's
{
    std::string out;
    (out.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
    return out;
}

// Chunks nest, and a parent's length includes its children, so the file is assembled from the
// innermost chunk outwards.
std::string camera_3ds()
{
    // The corner list is a 16-bit count and nine floats, 2 + 36 = 38 bytes, or 44 with its header.
    // The face list is a count of one and four 16-bit values, the first three being corner
    // numbers.
    const std::string triangle =
        chunk_3ds(0x4100, chunk_3ds(0x4110, packed(std::uint16_t(3), 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f)) +
                              chunk_3ds(0x4120, packed(std::uint16_t(1), std::uint16_t(0), std::uint16_t(1),
                                                       std::uint16_t(2), std::uint16_t(0))));
    // position, target, bank angle, lens angle
    const std::string camera = chunk_3ds(0x4700, packed(0.f, 1.f, 5.f, 0.f, 0.f, 0.f, 0.f, 40.f));
    // Length 4 for a name of three letters takes in the terminating zero, which the format needs
    // to find the end of the name before the nested chunks begin.
    const std::string editor = chunk_3ds(0x3D3D, chunk_3ds(0x3D3E, packed(std::uint32_t(3))) +
                                                     chunk_3ds(0x4000, std::string("tri", 4) + triangle) +
                                                     chunk_3ds(0x4000, std::string("cam", 4) + camera));
    return chunk_3ds(0x4D4D, chunk_3ds(0x0002, packed(std::uint32_t(3))) + editor);
}

// The index -3 is the bitwise complement of 2, the format's way of marking a polygon's last
// corner. The connections attach geometry 100 to model 200 and camera 300 to model 400, and both
// models to the root 0. Half this text also serves as the file cut short.
const char* const camera_fbx = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
Objects:  {
	Geometry: 100, "Geometry::tri", "Mesh" {
		Vertices: *9 {
			a: 0,0,0,1,0,0,0,1,0
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
	}
	Model: 200, "Model::tri", "Mesh" {
		Version: 232
	}
	NodeAttribute: 300, "NodeAttribute::cam", "Camera" {
		Properties70:  {
			P: "AspectWidth", "double", "Number", "",1920
			P: "AspectHeight", "double", "Number", "",1080
			P: "FieldOfView", "FieldOfView", "", "A",40
		}
		TypeFlags: "Camera"
	}
	Model: 400, "Model::cam", "Camera" {
		Version: 232
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",0,1,5
		}
	}
}
Connections:  {
	C: "OO",100,200
	C: "OO",200,0
	C: "OO",300,400
	C: "OO",400,0
}
)";

// The width, ratio and position match those of the FBX text, so both formats must give the same
// height angle and eye. With no up axis stated, COLLADA takes y as up and the position stays as
// written.
const char* const camera_dae = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <library_cameras>
    <camera id="cam-camera" name="cam"><optics><technique_common><perspective>
      <xfov>40</xfov><aspect_ratio>1.7777778</aspect_ratio><znear>0.1</znear><zfar>100</zfar>
    </perspective></technique_common></optics></camera>
  </library_cameras>
  <library_geometries>
    <geometry id="tri-mesh" name="tri"><mesh>
      <source id="tri-positions"><float_array id="tri-positions-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
        <technique_common><accessor source="#tri-positions-array" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common></source>
      <vertices id="tri-vertices"><input semantic="POSITION" source="#tri-positions"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#tri-vertices" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <node id="tri" name="tri"><instance_geometry url="#tri-mesh"/></node>
      <node id="cam" name="cam"><translate>0 1 5</translate><instance_camera url="#cam-camera"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";

// 40 degrees in radians, as the format stores it
const char* const camera_ase = R"(*3DSMAX_ASCIIEXPORT	200
*GEOMOBJECT {
	*NODE_NAME "tri"
	*NODE_TM {
		*NODE_NAME "tri"
		*TM_ROW0 1 0 0
		*TM_ROW1 0 1 0
		*TM_ROW2 0 0 1
		*TM_ROW3 0 0 0
	}
	*MESH {
		*MESH_NUMVERTEX 3
		*MESH_NUMFACES 1
		*MESH_VERTEX_LIST {
			*MESH_VERTEX 0 0 0 0
			*MESH_VERTEX 1 1 0 0
			*MESH_VERTEX 2 0 1 0
		}
		*MESH_FACE_LIST {
			*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0
		}
	}
}
*CAMERAOBJECT {
	*NODE_NAME "cam"
	*CAMERA_TYPE Free
	*NODE_TM {
		*NODE_NAME "cam"
		*TM_ROW0 1 0 0
		*TM_ROW1 0 1 0
		*TM_ROW2 0 0 1
		*TM_ROW3 0 1 5
	}
	*CAMERA_SETTINGS {
		*CAMERA_NEAR 0.1
		*CAMERA_FAR 1000
		*CAMERA_FOV 0.6981317
		*CAMERA_TDIST 10
	}
}
)";

// Gives each test a graph, a recording interface and a folder of its own. Members are destroyed in
// reverse order, so the working folder is switched back before the temporary folder goes away;
// keep working declared after folder.
struct assimp_import_test : ::testing::Test {
    void SetUp() override
    {
        QUORVEL_REQUIRE_CORE();
    }
    graph_fixture_t f;
    // Holds what an import showed or asked: messages, unit questions, progress and log lines.
    // These pile up within a test, so loops clear the lists they check before the next import.
    ui_scope_t ui;
    temp_folder_t folder;
    // the library's log goes to the working folder: each test has its own
    struct working_folder_t {
        explicit working_folder_t(const std::filesystem::path& to) { std::filesystem::current_path(to); }
        ~working_folder_t() { std::filesystem::current_path(before); }
        // Initialised before the constructor's body runs, so it holds the folder that was current
        // before the switch.
        std::filesystem::path before = std::filesystem::current_path();
    } working{folder.path};

    // A container is a node that also offers the graph interface; looking up names through it
    // finds the nodes inside, not those beside it.
    iptr<GraphEditor::i_graph_t> inner(const iptr<GraphEditor::i_node_t>& container)
    {
        return iface::query<GraphEditor::i_graph_t>(container);
    }
    template <class Value>
    iptr<Value> value(const iptr<GraphEditor::i_node_t>& node, const char* plug)
    {
        // Follows the link into the plug and asks the node at its other end for the wanted
        // interface. The result is tested for null by callers, since a plug may be fed by a node
        // of another type.
        return iface::query<Value>(get_connected_node_as(iface::query<iface::i_unknown_t>(node), plug, Value::iid));
    }
    float float_of(const iptr<GraphEditor::i_node_t>& node, const char* plug)
    {
        // NaN is the answer when no float node feeds the plug. It equals nothing and lies near
        // nothing, so a missing link fails the comparison instead of passing as 0.
        float v = NAN;
        if (auto found = value<api::i_float_t>(node, plug))
            found->get_value(v);
        return v;
    }
    // The mesh interface hands out all its data together; the other outputs are needed for the
    // call and dropped. The node passed in must be a triangle mesh, as the query's result is used
    // at once.
    std::vector<sml::float3> positions_of(const iptr<GraphEditor::i_node_t>& mesh)
    {
        std::vector<sml::float3> p, n;
        std::vector<sml::float2> uv;
        std::vector<std::uint32_t> t;
        std::uint64_t groups = 0;
        std::vector<std::int32_t> g;
        iface::query<api::i_triangle_mesh_t>(mesh)->get_mesh_data(p, n, uv, t, groups, g);
        return p;
    }
};

TEST_F(assimp_import_test, AnObjFileOpensBesideTheDefaultScene)
{
    // Four vertices on the axes at 1, 2 and 3 give a bounding box with a different size on each
    // axis, so swapped axes would show in the unit question.
    const auto path = folder.write("chair.obj", "o chair\nv 0 0 0\nv 1 0 0\nv 0 2 0\nv 0 0 3\nf 1 2 3\nf 1 3 4\n");
    open_assimp_project(path, f.host, f.root);
    EXPECT_TRUE(ui.ui->messages.empty());
    ASSERT_EQ(ui.ui->units.size(), 1u);
    EXPECT_EQ(ui.ui->units[0].unit, "meters");
    EXPECT_FALSE(ui.ui->units[0].detected);
    EXPECT_EQ(ui.ui->units[0].size, (std::array<float, 3>{1, 2, 3}));

    auto container = named(f.root, "Model (chair.obj)");
    ASSERT_TRUE(container);
    EXPECT_EQ(position_of(container), (vector2f{{-6, 6}}));
    // The link crosses the container's border: the instance lies inside it and the Scene node
    // outside, in the root graph.
    EXPECT_TRUE(f.feeds(named(inner(container), "chair - Instance"), named(f.root, "Scene"), "instances"));
    const auto model = inner(container);
    EXPECT_EQ(position_of(named(model, "chair - Instance")), (vector2f{{0, 0}}));
    EXPECT_EQ(position_of(named(model, "chair - Mesh")), (vector2f{{-4, 9}}));
    EXPECT_EQ(position_of(named(model, "chair - Transform")), (vector2f{{4, 15}}));
    EXPECT_EQ(position_of(named(model, "DefaultMaterial")), (vector2f{{6, 3}}));
    // flat normals give every face its own corners
    EXPECT_EQ(positions_of(named(model, "chair - Mesh")).size(), 6u);

    // the reading dialog ends at 100 with "Done", the build dialog at the node count
    ASSERT_EQ(ui.ui->progress.size(), 2u);
    EXPECT_EQ(ui.ui->progress[0].updates.back(), (std::pair<int, std::string>{100, "Done"}));
    EXPECT_EQ(ui.ui->progress[1].updates.back(), (std::pair<int, std::string>{ui.ui->progress[1].maximum, "Done"}));
}

TEST_F(assimp_import_test, APlyMeshOnTheUnnamedRootIsBuiltUnderTheFilesName)
{
    // the library's PLY reader hangs the mesh on a root node without a name
    std::string ply = "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\nproperty float z\n"
                      "element face 6\nproperty list uchar int vertex_indices\nend_header\n";
    // Corner v of the unit cube takes x from bit 2, y from bit 1 and z from bit 0: v = 5, binary
    // 101, is written as "1 0 1".
    for (int v = 0; v < 8; ++v)
        ply += std::to_string(v >> 2 & 1) + " " + std::to_string(v >> 1 & 1) + " " + std::to_string(v & 1) + "\n";
    // Each row is one side of the cube, whose corners agree in one bit: 0 1 3 2 all have x = 0.
    ply += "4 0 1 3 2\n4 4 6 7 5\n4 0 4 5 1\n4 2 3 7 6\n4 0 2 6 4\n4 1 5 7 3\n";
    auto container = import_assimp_into_scene(folder.write("box.ply", ply), f.host, vector2f{{0, 0}}, f.root);
    ASSERT_TRUE(container);
    EXPECT_TRUE(ui.ui->messages.empty());
    const auto model = inner(container);
    const auto transform = named(model, "box - Transform"), instance = named(model, "box - Instance"),
               mesh = named(model, "box - Mesh");
    ASSERT_TRUE(transform && instance && mesh);
    EXPECT_TRUE(f.feeds(transform, instance, "transform"));
    // Six quads become twelve triangles, each with three indices: 36.
    EXPECT_EQ(mesh_data_of(mesh).triangles.size(), 36u);
}

const std::string part_failure_text = "Unable to import the file. This file format version is not supported, please "
                                      "try another format.\n\nBest supported formats: fbx, 3dm, skp, obj.\n\n";

// The fixed text of a failure, then its reason.
std::string reason_of_failure(const recording_ui_t::message_t& message)
{
    // These expectations record a mismatch and let the caller go on. The size test keeps substr
    // within the text, which would throw if it started beyond the end; a message without a reason
    // gives an empty string.
    EXPECT_EQ(message.caption, "Import Failed");
    EXPECT_EQ(message.text.substr(0, part_failure_text.size()), part_failure_text);
    return message.text.size() > part_failure_text.size() ? message.text.substr(part_failure_text.size()) : "";
}

TEST_F(assimp_import_test, AMissingFileIsLoggedShownAndLeavesAnEmptyContainer)
{
    // the library's log goes beside the program's, not into the working folder
    ui.ui->library_log_folder = folder.path / "logs";
    std::filesystem::create_directory(ui.ui->library_log_folder);
    const auto path = folder.path / "gone.obj";
    open_assimp_project(path, f.host, f.root);
    ASSERT_EQ(ui.ui->messages.size(), 1u);
    EXPECT_EQ(reason_of_failure(ui.ui->messages[0]), "Unable to open file \"" + path.string() + "\".");
    auto container = named(f.root, "Model (gone.obj)");
    ASSERT_TRUE(container);
    EXPECT_TRUE(inner(container)->nodes().empty());
    // The count includes the empty container, so the rest of the default scene was still set up.
    // An import into an existing scene behaves differently on failure and adds nothing to the
    // root.
    EXPECT_EQ(f.root->nodes().size(), 6u);

    std::ifstream log(ui.ui->library_log_folder / "assimp_log.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("File doesn't exist: " + path.string()), std::string::npos);
    // The temporary folder is also the working folder during the test, so a log written to the
    // default place would turn up here.
    EXPECT_FALSE(std::filesystem::exists(folder.path / "assimp_log.txt"));
}

TEST_F(assimp_import_test, UnreadableFilesShowTheFailureWithItsReasonAndGiveAnEmptyContainer)
{
    // The same bytes are used under a .ply and an .stl name: the header check must go by content,
    // since the extension does not decide which reader takes the file.
    const std::string looping_header = "ply\nformat ascii 1.0\nelement vertex 3\nproperty floatply\nformat ascii 1.0\n";
    // Complete up to the one face row, which the cases append: "0" announces a face with no
    // corners, and "x 0 1 2" has no number where the corner count belongs.
    const std::string triangle_ply = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                     "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                     "end_header\n0 0 0\n1 0 0\n0 1 0\n";
    const std::string fbx = camera_fbx;
    const struct {
        const char* name;
        std::string bytes;
        const char* reason; // a part of the reason; empty: any
    } files[] = {
        {"header.ply", looping_header, "The PLY header holds lines or types the format does not know."},
        {"disguised.stl", looping_header, "The PLY header holds lines or types the format does not know."},
        {"empty.obj", "", ""},
        {"noise.fbx", "\x01\x02", ""},
        // an FBX file cut short: the library's own words
        {"cut.fbx", fbx.substr(0, fbx.size() / 2), "FBX"},
        // the library's RAW reader leaves a null node for these groups, which its mesh optimisation reads
        {"groups.raw", "\n0 0 0 0 1 0 1 0 0 a.png\n\nB\n0 0 0 0 1 0 1 0 0 b.png\n", ""},
        // faces without indices, which the library's own check lets through and its triangulation stops on
        {"no_indices.ply", triangle_ply + "0\n", "A face of the model lists no vertices."},
        {"no_count.ply", triangle_ply + "x 0 1 2\n", "A face of the model lists no vertices."}};
    for (const auto& [name, bytes, reason] : files) {
        // The interface is shared by the whole loop; without this the count of one message would
        // fail from the second file on.
        ui.ui->messages.clear();
        auto container = import_assimp_into_scene(folder.write(name, bytes), f.host, vector2f{{0, 0}}, f.root);
        ASSERT_TRUE(container) << name;
        EXPECT_TRUE(inner(container)->nodes().empty()) << name;
        ASSERT_EQ(ui.ui->messages.size(), 1u) << name;
        const std::string shown = reason_of_failure(ui.ui->messages[0]);
        // An empty expected reason is found in any text, so for those files this is the line that
        // checks that a reason was given.
        EXPECT_FALSE(shown.empty()) << name;
        EXPECT_NE(shown.find(reason), std::string::npos) << name << ": " << shown;
    }
    // Each failed import returned a container, yet none was placed in the root graph.
    EXPECT_TRUE(f.root->nodes().empty());
}

// What an import that succeeds leaves out of what the file refers to is listed in one message after it.
TEST_F(assimp_import_test, WhatASuccessfulImportLeftOutIsListedOnce)
{
    // Names both a material library and a material, so leaving out cube.mtl makes the reader miss
    // it while the geometry still loads.
    const std::string cube = "mtllib cube.mtl\no cube\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nf 1 2 3\n";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // the model first
        std::vector<std::string> lines;                           // the folder's path stands for "@"
    } cases[] = {
        {"no material library", {{"model.obj", cube}},
         {"OBJ: Unable to locate material file cube.mtl", "OBJ: Unable to locate fallback material file @/model.mtl"}},
        {"a texture not found, used twice",
         {{"model.obj", cube}, {"cube.mtl", "newmtl Red\nKd 1 0 0\nmap_Kd wood.png\nmap_Ks wood.png\n"}},
         {"Texture not found: @/wood.png"}},
        {"a texture that is no picture",
         {{"model.obj", cube}, {"cube.mtl", "newmtl Red\nKd 1 0 0\nmap_Kd noise.png\n"}, {"noise.png", "not a picture"}},
         {"Texture not read: @/noise.png"}},
        {"nothing left out", {{"model.obj", cube}, {"cube.mtl", "newmtl Red\nKd 1 0 0\n"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, as a cube.mtl left by an earlier one would be found and
        // hide the missing library.
        temp_folder_t files;
        for (const auto& [name, bytes] : c.files)
            files.write(name, bytes);
        ui.ui->messages.clear();
        ui.ui->logged.clear();
        auto container = import_assimp_into_scene(files.path / c.files[0].first, f.host, vector2f{{0, 0}}, f.root);
        ASSERT_TRUE(container);
        EXPECT_TRUE(named(inner(container), "cube - Instance"));
        if (c.lines.empty()) {
            EXPECT_TRUE(ui.ui->messages.empty());
            continue;
        }
        ASSERT_EQ(ui.ui->messages.size(), 1u);
        EXPECT_EQ(ui.ui->messages[0].caption, "Import Warnings");
        EXPECT_EQ(ui.ui->messages[0].icon, message_icon::warning);
        std::string expected = "The model was imported without some of what the file refers to:\n";
        std::vector<std::string> logged;
        // Taken by value because the "@" is replaced in it; the first one is replaced, and no line
        // here has more.
        for (std::string line : c.lines) {
            if (const auto at = line.find('@'); at != std::string::npos)
                line.replace(at, 1, files.path.string());
            // The heading ends with a line break and each entry starts with one, which leaves an
            // empty line between the heading and the list. The log gets the same entries with a
            // prefix and without the heading.
            expected += "\n" + line;
            logged.push_back("Model import: " + line);
        }
        // an unreadable picture's line ends with the reader's reason
        const std::string& text = ui.ui->messages[0].text;
        EXPECT_EQ(text.substr(0, expected.size()), expected);
        // The number of log lines is compared exactly, while texts are compared by their
        // beginning. A texture named by two maps and reported twice would be caught here.
        ASSERT_EQ(ui.ui->logged.size(), logged.size());
        for (std::size_t i = 0; i < logged.size(); ++i)
            EXPECT_EQ(ui.ui->logged[i].substr(0, logged[i].size()), logged[i]);
    }
}

TEST_F(assimp_import_test, MaterialsTakeTheirValuesAndShareOneReadOfATexture)
{
    // Two by two pixels of three bytes each: red, green, blue and white.
    const std::uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    image_io::testing::write_png((folder.path / "wood.png").string(), 2, 2, 8, 2, pixels);
    folder.write("broken.png", "not a picture");

    scene_builder_t b;
    b.material(); // no property at all
    auto* glass = b.material("Glass");
    // Fully transparent in the file; further down the material is expected to arrive with an
    // opaqueness of 0.3 and not 0.
    float zero = 0;
    glass->AddProperty(&zero, 1, AI_MATKEY_OPACITY);
    aiString wood("wood.png");
    glass->AddProperty(&wood, AI_MATKEY_TEXTURE_DIFFUSE(0));
    auto* table = b.material("Table");
    table->AddProperty(&wood, AI_MATKEY_TEXTURE_DIFFUSE(0));
    aiString broken("broken.png");
    table->AddProperty(&broken, AI_MATKEY_TEXTURE_SPECULAR(0));
    // One mesh for each material, so that all three are in use.
    for (unsigned m = 0; m < 3; ++m)
        b.meshes.push_back(triangle(m, float(m)));
    const aiScene& scene = b.finish(node("root", {}, {node("a", {0}), node("b", {1}), node("c", {2})}));

    // No room.obj is written: build_from works on the scene it is given, and the textures named
    // there lie in the same folder.
    assimp_import_t import(folder.path / "room.obj", f.host, vector2f{{0, 0}}, f.root);
    import.build_from(scene);
    // Two materials use wood.png and it counts once; the unreadable broken.png does not count.
    EXPECT_EQ(import.textures_read(), 1u);
    const auto model = inner(import.container());

    auto plain = named(model, "NoName");
    ASSERT_TRUE(plain);
    auto plain_scattering = named(inner(plain), "Scattering");
    ASSERT_TRUE(named(inner(plain), "NoName"));
    EXPECT_EQ(float_of(plain_scattering, "opaqueness"), 1.0f);
    EXPECT_EQ(float_of(plain_scattering, "shininess"), 1.0f);
    // Just the scattering node and the material node: a material without textures gets no texture
    // nodes.
    EXPECT_EQ(inner(plain)->nodes().size(), 2u);

    auto glass_graph = inner(named(model, "Glass"));
    EXPECT_NEAR(float_of(named(glass_graph, "Scattering"), "opaqueness"), 0.3f, 1e-6f);
    auto glass_texture = named(glass_graph, "wood.png");
    ASSERT_TRUE(glass_texture);
    EXPECT_EQ(position_of(glass_texture), (vector2f{{-10, 6}}));
    EXPECT_TRUE(f.feeds(glass_texture, named(glass_graph, "Scattering"), "diffuse"));

    auto table_graph = inner(named(model, "Table"));
    auto table_texture = named(table_graph, "wood.png");
    ASSERT_TRUE(table_texture);
    EXPECT_TRUE(f.feeds(table_texture, named(table_graph, "Scattering"), "diffuse"));
    // the unreadable specular texture leaves the colour value in place
    EXPECT_FALSE(named(table_graph, "broken.png"));
    EXPECT_TRUE(value<api::i_rgb_spectrum_t>(named(table_graph, "Scattering"), "specular"));
}

TEST_F(assimp_import_test, NodesWithTheSameMeshesShareOneMeshNode)
{
    scene_builder_t b;
    b.material("M");
    // Nodes a and b use the same list {0} and share a mesh node. Node c uses {0, 1}, a different
    // list, and needs its own, hence three instances but two meshes.
    b.meshes = {triangle(0), triangle(0, 5)};
    const aiScene& scene = b.finish(node("root", {}, {node("a", {0}), node("b", {0}), node("c", {0, 1})}));
    assimp_import_t import(folder.path / "x.obj", f.host, vector2f{{0, 0}}, f.root);
    import.build_from(scene);
    const auto model = inner(import.container());
    int instances = 0, meshes = 0, materials = 0;
    for (const auto& n : model->nodes()) {
        const std::string name = name_of(n);
        instances += name.find(" - Instance") != std::string::npos;
        meshes += name.find(" - Mesh") != std::string::npos;
        materials += name == "M";
    }
    EXPECT_EQ(instances, 3);
    EXPECT_EQ(meshes, 2);
    EXPECT_EQ(materials, 1);
    // The shared mesh node is named after the first node that used it, so b's instance is fed from
    // a's mesh.
    EXPECT_TRUE(f.feeds(named(model, "a - Mesh"), named(model, "b - Instance"), "geometry"));
    EXPECT_EQ(position_of(named(model, "c - Instance")), (vector2f{{40, 0}}));
}

TEST_F(assimp_import_test, UnitsScalePositionsAndCamerasFollowTheirNodes)
{
    // The factor the recorded interface answers to the unit question; it must be set before the
    // import asks. Vertex x = 101 then becomes 1.01 and y = 2 becomes 0.02.
    ui.ui->scale = 0.01f;
    scene_builder_t b;
    b.material("M");
    b.meshes = {triangle(0, 100)};
    auto* camera = new aiCamera;
    camera->mName = aiString("cam");
    // A direction seen from the camera and not a point: the target is the eye plus this vector,
    // scaled like everything else, so it lies 0.01 in front of the eye at z = 2.99.
    camera->mLookAt = aiVector3D(0, 0, -1);
    camera->mUp = aiVector3D(0, 1, 0);
    // The angle is across the frame and has to be turned into a height: tan(0.25) = 0.2553,
    // divided by the aspect 2 gives 0.1277, whose arctangent doubled is 0.254 radians, or 14.55
    // degrees.
    camera->mHorizontalFOV = 0.5f;
    camera->mAspect = 2.0f;
    b.cameras.push_back(camera);
    // Assimp ties a camera to the node of the same name, so both must be called "cam" for the
    // translation to reach it. Scaled by 0.01, (100, 200, 300) puts the eye at (1, 2, 3).
    auto* holder = node("cam");
    aiMatrix4x4::Translation(aiVector3D(100, 200, 300), holder->mTransformation);
    const aiScene& scene = b.finish(node("root", {}, {node("a", {0}), holder}));

    assimp_import_t import(folder.path / "x.obj", f.host, vector2f{{2, 4}}, f.root);
    import.build_from(scene);
    const auto p = positions_of(named(inner(import.container()), "a - Mesh"));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[1][0], 1.01f);
    EXPECT_FLOAT_EQ(p[2][1], 0.02f);

    ASSERT_EQ(import.cameras().size(), 1u);
    const auto cam = import.cameras()[0];
    // The import was placed at (2, 4), and the camera sits 12 to the left of that at the same
    // height.
    EXPECT_EQ(position_of(cam), (vector2f{{-10, 4}}));
    iptr<api::i_float3_t> eye, target, up;
    ASSERT_TRUE(get_camera_lookat(iface::query<iface::i_unknown_t>(cam), eye, target, up));
    sml::float3 e{}, t{};
    eye->get_value(e);
    target->get_value(t);
    EXPECT_NEAR(e[0], 1.0f, 1e-5f);
    EXPECT_NEAR(e[1], 2.0f, 1e-5f);
    EXPECT_NEAR(e[2], 3.0f, 1e-5f);
    EXPECT_NEAR(t[2], 3.0f - 0.01f, 1e-5f);
    // 0.5 radians across a frame twice as wide as high: 14.55 degrees high
    EXPECT_NEAR(float_of(cam, "fov"), 14.551294f, 1e-3f);
    // an import into a scene does not add its cameras
    EXPECT_EQ(f.root->nodes().count(cam), 0u);
}

TEST_F(assimp_import_test, FileCamerasKeepTheirAngleAcrossTheirOwnFrame)
{
    // Present only where the library's sample models are installed; otherwise the loop passes over
    // this case.
    const std::string blender_default = "/usr/share/assimp/models/BLEND/BlenderDefault_276.blend";
    const struct {
        const char* file;
        std::string bytes; // empty: the file named is read where it is
        // The height angle expected in degrees. For 40 across 16:9: tan(20) = 0.3640, times 9/16
        // is 0.2047, whose arctangent doubled is 23.14. A square frame leaves 40 unchanged.
        float fov;
        bool eye_known;
        sml::float3 eye; // (0, 1, 5) in the file's axes
    } cases[] = {
        // 40 degrees across 16:9 is 23.14 high
        {"camera.fbx", camera_fbx, 23.140917f, true, {0, 1, 5}},
        {"camera.dae", camera_dae, 23.140917f, true, {0, 1, 5}},
        // no frame given: 40 degrees across a square one; the readers turn the files' z-up axes to y-up
        {"camera.ase", camera_ase, 40.0f, true, {0, 5, -1}},
        {"camera.3ds", camera_3ds(), 40.0f, true, {0, 5, -1}},
        // the modeller's default camera, a 35 mm lens on a 32 mm film: 49.13 degrees across
        {blender_default.c_str(), "", 49.134343f, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::path path = c.file;
        if (c.bytes.empty()) {
            // With an error code the existence check reports trouble through it instead of
            // throwing, so a folder that cannot be read does not end the test.
            std::error_code missing;
            if (!std::filesystem::exists(path, missing))
                continue; // the library's collection of models is not installed
        } else {
            path = folder.write(c.file, c.bytes);
        }
        ui.ui->messages.clear();
        // The import object is used directly because its camera list is needed afterwards; cameras
        // are not put into the root graph.
        assimp_import_t import(path, f.host, vector2f{{0, 0}}, f.root);
        ASSERT_TRUE(import.import_file());
        EXPECT_TRUE(ui.ui->messages.empty()) << (ui.ui->messages.empty() ? "" : ui.ui->messages[0].text);
        ASSERT_EQ(import.cameras().size(), 1u);
        const auto camera = import.cameras()[0];
        EXPECT_NEAR(float_of(camera, "fov"), c.fov, 1e-3f);
        if (!c.eye_known)
            continue;
        iptr<api::i_float3_t> eye, target, up;
        ASSERT_TRUE(get_camera_lookat(iface::query<iface::i_unknown_t>(camera), eye, target, up));
        sml::float3 e{};
        eye->get_value(e);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(e[k], c.eye[k], 1e-5f) << k;
    }
    // angles that are none keep the default; very narrow and very wide ones are held to 1..89
    EXPECT_EQ(assimp_camera_fov(0.0f, 1.0f), 45.0f);
    // NaN fails ordinary range comparisons, so it needs its own path to the default of 45 degrees.
    EXPECT_EQ(assimp_camera_fov(std::nanf(""), 1.0f), 45.0f);
    EXPECT_EQ(assimp_camera_fov(0.001f, 1.0f), 1.0f);
    // 3 radians across a frame half as wide as high come to about 176 degrees of height, held to
    // 89. In the row above, 0.001 radians is about 0.06 degrees and is raised to 1.
    EXPECT_EQ(assimp_camera_fov(3.0f, 0.5f), 89.0f);
    // An aspect that is no number counts as a square frame: a right angle stays 90 degrees and is
    // then held to 89.
    EXPECT_NEAR(assimp_camera_fov(3.14159265f / 2, std::nanf("")), 89.0f, 1e-4f);
}

TEST_F(assimp_import_test, ScenesThatPointOutsideThemselvesAreRefused)
{
    // Each function spoils one thing in an otherwise usable scene. The root is passed by reference
    // because the function also builds the tree.
    const std::function<void(scene_builder_t&, aiNode*&)> breakers[] = {
        [](scene_builder_t& b, aiNode*& root) {
            // The mesh has three vertices, so corner number 7 points past the end of its array.
            b.meshes = {triangle(0)};
            b.meshes[0]->mFaces[0].mIndices[2] = 7;
            root = node("root", {}, {node("a", {0})});
        },
        [](scene_builder_t& b, aiNode*& root) {
            // The scene holds one mesh, number 0, and the node asks for number 3.
            b.meshes = {triangle(0)};
            root = node("root", {}, {node("a", {3})});
        },
        [](scene_builder_t& b, aiNode*& root) {
            // One material is added for every case, so number 4 does not exist.
            b.meshes = {triangle(4)};
            root = node("root", {}, {node("a", {0})});
        },
        [](scene_builder_t&, aiNode*& root) {
            // All references are valid here; the fault is the depth, a single chain of 2000 nodes.
            // It is grown from the deepest node downwards in a loop.
            root = node("n0");
            aiNode* deepest = root;
            for (int i = 1; i < 2000; ++i) {
                aiNode* child = node(("n" + std::to_string(i)).c_str());
                deepest->addChildren(1, &child);
                deepest = child;
            }
        },
    };
    for (const auto& breaker : breakers) {
        scene_builder_t b;
        b.material("M");
        aiNode* root = nullptr;
        breaker(b, root);
        const aiScene& scene = b.finish(root);
        assimp_import_t import(folder.path / "x.obj", f.host, vector2f{{0, 0}}, f.root);
        // build_from reports the refusal by throwing to its caller, unlike the import functions
        // above, which turn a failure into a message.
        EXPECT_THROW(import.build_from(scene), std::runtime_error);
    }
    // Checked after all the cases: a refused scene leaves nothing behind in the root graph.
    EXPECT_TRUE(f.root->nodes().empty());
}

} // namespace
} // namespace dorevezuvi::testing
