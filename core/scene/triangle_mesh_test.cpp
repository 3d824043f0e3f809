// The triangle mesh node: its default triangle and registration, taking and refusing mesh data, the
// derived data and Embree scene, hit completion, edges, bounds and area sampling.
#include "core/scene/triangle_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/framework/testing/chi2.h"
#include "core/framework/testing/node_body.h"
#include "object_model/basic_string.h"
#include "core/scene/triangle_mesh_testing.h"
#include "core/values/value_node_testing.h"

namespace {

using namespace mesh_testing;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// One value holding the six things get_mesh_data hands out. The group count is 64-bit here because
// that call gives it so, while set_mesh_data takes an int32; a round trip therefore needs a cast.
struct mesh_contents_t {
    std::vector<sml::float3> positions, normals;
    std::vector<sml::float2> texcoords;
    std::vector<std::uint32_t> triangles;
    std::uint64_t face_group_count = 0;
    std::vector<std::int32_t> face_groups;
};

// Reads the mesh through its public interface rather than through data(), so the tests see what a
// caller would see, with positions and normals reduced to three floats.
mesh_contents_t contents_of(const iptr<api::i_triangle_mesh_t>& mesh)
{
    mesh_contents_t c;
    mesh->get_mesh_data(c.positions, c.normals, c.texcoords, c.triangles, c.face_group_count, c.face_groups);
    return c;
}

// Unpacks points to consecutive floats, which compare directly with a literal list and can be
// handed back to set_mesh_data with a stride of 12 bytes.
std::vector<float> flat(const std::vector<sml::float3>& items)
{
    std::vector<float> out;
    for (const auto& p : items)
        out.insert(out.end(), {p[0], p[1], p[2]});
    return out;
}

// The right triangle (0,0,0), (2,0,0), (0,4,0): area 4, edges e1 = (2,0,0) and e2 = (0,4,0).
mesh_input_t right_triangle() { return mesh_input_t{{0, 0, 0, 2, 0, 0, 0, 4, 0}, {}, {}, {0, 1, 2}, 1, {0}}; }

using TriangleMesh = embree_fixture;

TEST_F(TriangleMesh, NewNodeHoldsTheDefaultTriangle)
{
    auto mesh = make_mesh();
    const mesh_contents_t c = contents_of(mesh);
    EXPECT_EQ(flat(c.positions), (std::vector<float>{-1, -1, 0, 1, -1, 0, 0, 1, 0}));
    EXPECT_TRUE(c.normals.empty());
    EXPECT_TRUE(c.texcoords.empty());
    EXPECT_EQ(c.triangles, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(c.face_group_count, 1u);
    EXPECT_EQ(c.face_groups, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(mesh->get_flags(), 0);

    const auto geometry = query<i_surface_geometry_t>(mesh);
    ASSERT_TRUE(geometry);
    expect_near3(geometry->bounds().minimum, -1, -1, 0);
    expect_near3(geometry->bounds().maximum, 1, 1, 0);
    // Base 2 and height 2 give 2 * 2 / 2 = 2, which a float holds exactly. Later tests use this
    // area as the sign that a mesh still holds its default triangle.
    EXPECT_EQ(geometry->area(), 2.0f);
    EXPECT_FALSE(geometry->is_point());
    EXPECT_NE(geometry->embree_scene(), nullptr);
}

TEST_F(TriangleMesh, RegistrationAndInterfaces)
{
    // at() throws when the class is not registered, so a lost registration fails here and not in
    // the checks that follow.
    const node_class_t& announced = node_classes().at(api::clsids::TriangleMeshSurface);
    const iface::any_map& info = announced.class_info();
    EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), "TriangleMeshSurface");
    EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), "Triangle Mesh Surface");
    const iface::guid_set expected_ids{api::iids::i_node1_t,        api::iids::i_surface_geometry_t,
                                       iids::i_surface_geometry_t,  api::iids::i_triangle_mesh_t,
                                       iids::i_surface_samplable_t, iface::i_serializable_t::iid};
    for (const iface::guid_t& id : expected_ids)
        EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces").count(id), 1u);

    iptr<api::i_node1_t> node;
    // Null for outer means the node stands alone; the aggregated case comes further down with a
    // real outer object.
    ASSERT_TRUE(announced.create(nullptr, nullptr, api::i_node1_t::iid, node.slot()));
    EXPECT_EQ(node->supported_interfaces(), any_map_get<const iface::guid_set&>(info, "supported_interfaces"));
    EXPECT_TRUE(node->plugs().empty());
    EXPECT_EQ(any_map_get<const std::string&>(*node->metadata(), "desc"),
              "Geometry made up of a series of triangular faces.");
    for (const iface::guid_t& id : expected_ids) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_TRUE(node->query_interface(id, answer.slot()));
    }
    iptr<iface::i_unknown_t> other;
    // An interface the mesh does not implement, to show that query_interface can also refuse.
    EXPECT_FALSE(node->query_interface(iids::i_scene_t, other.slot()));
    EXPECT_EQ(query<iface::i_serializable_t>(node)->clsid(), api::clsids::TriangleMeshSurface);

    iptr<iface::i_unknown_t> outer;
    // Any object can play the outer one here; a string serves because it needs no setup. The check
    // then gets one interface the mesh has and one it lacks.
    ASSERT_TRUE(iface::basic_string_t::create(nullptr, "outer", iface::i_unknown_t::iid, outer.slot()));
    EXPECT_TRUE(quorvel::testing::aggregates_only_through_unknown(
        quorvel::testing::registered_create(api::clsids::TriangleMeshSurface), outer, api::i_node1_t::iid,
        iids::i_scene_t));

    // made to be read from a stream: empty, without a scene
    iptr<iface::i_unknown_t> to_read;
    // Unlike create, this path sets no default triangle: the node waits for its body. The scene is
    // therefore null and the group count 0, and users of embree_scene() have to expect null.
    ASSERT_TRUE(announced.deserialize(nullptr, nullptr, to_read));
    EXPECT_EQ(query<i_surface_geometry_t>(to_read)->embree_scene(), nullptr);
    EXPECT_EQ(query<i_surface_geometry_t>(to_read)->face_group_count(), 0);
}

TEST_F(TriangleMesh, StridedRecordsAreCopiedAndGivenBack)
{
    // one interleaved record per vertex: position, normal, texture coordinate, padding
    struct vertex_t {
        // Nine floats, so records are 36 bytes apart and vertex 3's position starts at byte 108.
        // The padding holds 9, a value found nowhere in the expected arrays, so a misread stride
        // shows up at once.
        float position[3], normal[3], uv[2], padding;
    };
    // The third normal (0, 1, 1) is not of unit length and is expected back unchanged: the mesh
    // stores normals as given and leaves normalising to the hit.
    const vertex_t vertices[4] = {{{0, 0, 0}, {0, 0, 1}, {0, 0}, 9},
                                  {{1, 0, 0}, {0, 0, 1}, {1, 0}, 9},
                                  {{1, 1, 0}, {0, 1, 1}, {1, 1}, 9},
                                  {{0, 1, 5}, {1, 0, 0}, {0, 1}, 9}};
    // triangles with a face group word beside each
    struct triangle_t {
        std::uint32_t indices[3];
        std::int32_t face_group;
    };
    // The first triangle has group 1 and the second group 0, so group words that were swapped,
    // sorted or replaced by the triangle's index would not match.
    const triangle_t triangles[2] = {{{0, 1, 2}, 1}, {{0, 2, 3}, 0}};
    auto mesh = make_mesh();
    // Each array is given as the address of its field in the first record, with the size of the
    // whole record as its stride: 36 bytes for the vertex fields, 16 for the indices and the group
    // word.
    mesh->set_mesh_data(4, vertices[0].position, sizeof(vertex_t), vertices[0].normal, sizeof(vertex_t),
                        vertices[0].uv, sizeof(vertex_t), 2, triangles[0].indices, sizeof(triangle_t), 2,
                        &triangles[0].face_group, sizeof(triangle_t));
    const mesh_contents_t c = contents_of(mesh);
    EXPECT_EQ(flat(c.positions), (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 5}));
    EXPECT_EQ(flat(c.normals), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0}));
    ASSERT_EQ(c.texcoords.size(), 4u);
    EXPECT_EQ(c.texcoords[2], (sml::float2{1, 1}));
    EXPECT_EQ(c.triangles, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(c.face_group_count, 2u);
    EXPECT_EQ(c.face_groups, (std::vector<std::int32_t>{1, 0}));

    // what get_mesh_data gives back, set again, is the same mesh (the smoothing command's undo)
    auto copy = make_mesh();
    // Tightly packed arrays this time: the strides below are 12 for three floats or three indices,
    // 8 for two floats and 4 for one group word.
    const std::vector<float> positions = flat(c.positions), normals = flat(c.normals);
    copy->set_mesh_data(4, positions.data(), 12, normals.data(), 12, c.texcoords.data(), 8, 2, c.triangles.data(),
                        12, static_cast<std::int32_t>(c.face_group_count), c.face_groups.data(), 4);
    const mesh_contents_t again = contents_of(copy);
    EXPECT_EQ(flat(again.positions), positions);
    EXPECT_EQ(flat(again.normals), normals);
    EXPECT_EQ(again.triangles, c.triangles);
    EXPECT_EQ(again.face_groups, c.face_groups);
}

TEST_F(TriangleMesh, DerivedDataFollowsEveryChange)
{
    // two groups of one triangle each and a third group that no triangle uses
    auto mesh = make_mesh(mesh_input_t{{0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 3, 1, 0, 3, 0, 1, 3},
                                       {},
                                       {},
                                       {0, 1, 2, 3, 4, 5},
                                       3,
                                       {0, 2}});
    // This interface pointer is kept across the later set_mesh, so the checks at the end also show
    // that it sees the new data without being queried again.
    const auto geometry = query<i_surface_geometry_t>(mesh);
    // The first triangle has area 2 * 4 / 2 = 4, the second, with legs of 1 in the plane z = 3,
    // has 0.5.
    EXPECT_FLOAT_EQ(geometry->area(), 4.5f);
    expect_near3(geometry->bounds().minimum, 0, 0, 0);
    expect_near3(geometry->bounds().maximum, 2, 4, 3);
    EXPECT_EQ(geometry->face_group_count(), 3);
    EXPECT_EQ(geometry->face_group_indices(), (std::vector<std::int32_t>{0, 2}));

    const affine_matrix_t& identity = identity_affine_matrix;
    const bounding_box_t group2 = geometry->face_group_bounds(2, identity);
    expect_near3(group2.minimum, 0, 0, 3);
    expect_near3(group2.maximum, 1, 1, 3);
    // the unused group and groups outside the count are empty boxes, not NaN
    for (std::int32_t group : {1, 3, -1}) {
        // An empty box is made of infinities, and a matrix multiplies some of them by its zeros; 0
        // * inf is NaN. Such a box therefore cannot simply go through the transform, even under
        // the identity.
        const bounding_box_t box = geometry->face_group_bounds(group, identity);
        EXPECT_TRUE(box.empty()) << group;
        EXPECT_FALSE(std::isnan(box.minimum.x)) << group;
    }

    // under a scale by 2 and a shift along x by 10
    const affine_matrix_t m{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 0, 0, 1}};
    // Translation sits in the matrix's last row. Group 0 spans (0,0,0) to (2,4,0), so its largest
    // x becomes 2 * 2 + 10 = 14 and its largest y 4 * 2 = 8.
    const bounding_box_t group0 = geometry->face_group_bounds(0, m);
    expect_near3(group0.minimum, 10, 0, 0);
    expect_near3(group0.maximum, 14, 8, 0);
    // The second triangle lies at z = 3 with x and y from 0 to 1: x becomes 10 to 12, y 0 to 2 and
    // z 6.
    const bounding_box_t triangle1 = geometry->primitive_bounds(1, m);
    expect_near3(triangle1.minimum, 10, 0, 6);
    expect_near3(triangle1.maximum, 12, 2, 6);
    // A uniform scale by 2 multiplies an area by 4, so 4 becomes 16; the shift has no part in it.
    EXPECT_FLOAT_EQ(geometry->primitive_area(0, m), 16.0f);
    EXPECT_FLOAT_EQ(geometry->primitive_area(1, identity), 0.5f);
    // With two triangles, 2 is the first id past the end and -1 the first below zero, the two
    // borders of the range a primitive id is checked against.
    EXPECT_TRUE(geometry->primitive_bounds(2, identity).empty());
    EXPECT_EQ(geometry->primitive_area(-1, identity), 0.0f);

    // a change replaces every derived item at once
    set_mesh(*mesh, right_triangle());
    EXPECT_EQ(geometry->area(), 4.0f);
    EXPECT_EQ(geometry->face_group_count(), 1);
    // The largest z is back to 0. A box that was grown from the old one, instead of started anew,
    // would still reach z = 3.
    expect_near3(geometry->bounds().maximum, 2, 4, 0);
    // Group 2 had a box before the change. The count is now 1, so the same index lies outside and
    // must not find the old box.
    EXPECT_TRUE(geometry->face_group_bounds(2, identity).empty());
}

// Large meshes derive their data beside Embree's build; the results are those of any mesh.
TEST_F(TriangleMesh, LargeMeshDerivesTheSameData)
{
    // 256 x 128 unit squares in z = 0, two triangles each (65536 triangles of area 0.5); the left half in
    // face group 0, the right half in group 1
    constexpr std::uint32_t columns = 256, rows = 128;
    mesh_input_t grid;
    // Only groups 0 and 1 get triangles; the third keeps its empty box, which is checked at the
    // end.
    grid.face_group_count = 3;
    // Both loops include their upper limit: 256 by 128 squares need 257 by 129 vertices.
    for (std::uint32_t y = 0; y <= rows; ++y)
        for (std::uint32_t x = 0; x <= columns; ++x)
            grid.positions.insert(grid.positions.end(), {static_cast<float>(x), static_cast<float>(y), 0.0f});
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < columns; ++x) {
            // A row of vertices is columns + 1 long. The first square has a = 0, b = 1, c = 257
            // and d = 258.
            const std::uint32_t a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
            // Both triangles share the diagonal from a to d and wind the same way, so their
            // normals agree.
            grid.triangles.insert(grid.triangles.end(), {a, b, d, a, d, c});
            const std::int32_t group = x < columns / 2 ? 0 : 1;
            grid.face_groups.insert(grid.face_groups.end(), {group, group});
        }
    auto mesh = make_mesh(grid);
    const triangle_mesh_imp_t& imp = imp_of(mesh);
    ASSERT_EQ(imp.data().triangles.size(), 65536u);
    // Exact equality holds in whatever order the areas are added: 65536 * 0.5 = 32768, and each
    // partial sum is a multiple of 0.5 small enough for a float to hold without rounding.
    EXPECT_EQ(imp.area(), 32768.0f);
    expect_near3(imp.bounds().minimum, 0, 0, 0, 0.0f);
    expect_near3(imp.bounds().maximum, 256, 128, 0, 0.0f);
    // The two halves meet at x = 128: group 0 ends there and group 1 begins there. The tolerance
    // is 0 because the coordinates are small whole numbers.
    expect_near3(imp.face_group_bounds(0, identity_affine_matrix).maximum, 128, 128, 0, 0.0f);
    expect_near3(imp.face_group_bounds(1, identity_affine_matrix).minimum, 128, 0, 0, 0.0f);
    EXPECT_TRUE(imp.face_group_bounds(2, identity_affine_matrix).empty());
}

TEST_F(TriangleMesh, EveryPointerNullEmptiesTheMeshWhateverTheCounts)
{
    auto mesh = make_mesh();
    // Both counts are far beyond the mesh's limits, yet the call succeeds: with no array given
    // there is nothing to count. The face-group count is not tied to an array and is kept.
    mesh->set_mesh_data(UINT64_MAX, nullptr, 12, nullptr, 12, nullptr, 8, UINT64_MAX, nullptr, 12, 4, nullptr, 4);
    const mesh_contents_t c = contents_of(mesh);
    EXPECT_TRUE(c.positions.empty() && c.normals.empty() && c.texcoords.empty() && c.triangles.empty() &&
                c.face_groups.empty());
    EXPECT_EQ(c.face_group_count, 4u);
    const auto geometry = query<i_surface_geometry_t>(mesh);
    EXPECT_TRUE(geometry->bounds().empty());
    // Minimum +inf and maximum -inf is the empty box to start from, since growing it by a first
    // point gives exactly that point.
    EXPECT_EQ(geometry->bounds().minimum.x, inf);
    EXPECT_EQ(geometry->bounds().maximum.x, -inf);
    EXPECT_EQ(geometry->area(), 0.0f);
    // An emptied mesh still has a scene, unlike a node that waits to be read from a stream, so it
    // can be placed as an instance. The scene merely holds no geometry, which the invalid id below
    // tells.
    EXPECT_NE(geometry->embree_scene(), nullptr);
    EXPECT_EQ(imp_of(mesh).data().geometry_id, embree::invalid_id);
    // One box per group even without triangles; face_group_bounds can then index the boxes by any
    // group below the count.
    EXPECT_EQ(imp_of(mesh).data().face_group_boxes.size(), 4u);
}

// Each case breaks one invariant; the call throws and the mesh keeps the default triangle.
TEST_F(TriangleMesh, InconsistentDataIsRefusedAndChangesNothing)
{
    struct case_t {
        const char* name;
        mesh_input_t input;
    };
    const mesh_input_t good = right_triangle();
    // Changes a copy of the good input, so a refusal can only come from the one thing the case
    // alters.
    const auto with = [&](auto change) {
        mesh_input_t input = good;
        change(input);
        return input;
    };
    // The values sit on the borders where they can. With three vertices the valid indices are 0 to
    // 2, so 3 is the first wrong one; with one group only 0 is valid, so 1 and -1 are its nearest
    // wrong neighbours. Entry 4 of the positions is the y of the second vertex.
    const std::vector<case_t> cases{
        {"index at the vertex count", with([](mesh_input_t& m) { m.triangles[2] = 3; })},
        {"index far out", with([](mesh_input_t& m) { m.triangles[0] = 0xFFFFFFFFu; })},
        {"face group at the count", with([](mesh_input_t& m) { m.face_groups[0] = 1; })},
        {"negative face group", with([](mesh_input_t& m) { m.face_groups[0] = -1; })},
        {"negative face-group count", with([](mesh_input_t& m) { m.face_group_count = -2; })},
        {"face-group count beyond the limit", with([](mesh_input_t& m) { m.face_group_count = INT32_MAX; })},
        {"triangles without face groups", with([](mesh_input_t& m) { m.face_groups.clear(); })},
        {"triangles without positions", with([](mesh_input_t& m) { m.positions.clear(); })},
        {"NaN position", with([](mesh_input_t& m) { m.positions[4] = nan; })},
        {"infinite position", with([](mesh_input_t& m) { m.positions[0] = -inf; })},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A new mesh for each case, so that a wrongly accepted input cannot disturb the next one.
        auto mesh = make_mesh();
        EXPECT_THROW(set_mesh(*mesh, c.input), api::invalid_mesh);
        EXPECT_EQ(contents_of(mesh).triangles, (std::vector<std::uint32_t>{0, 1, 2}));
        // The area is what tells the meshes apart: the refused inputs derive from a triangle of
        // area 4, and many of them share the default's indices 0, 1, 2.
        EXPECT_EQ(query<i_surface_geometry_t>(mesh)->area(), 2.0f);
    }

    // counts and strides that no array can have are refused before anything is read or allocated
    const float one_vertex[3] = {0, 0, 0};
    const std::uint32_t triangle[3] = {0, 0, 0};
    const std::int32_t group = 0;
    auto mesh = make_mesh();
    // 2^40 vertices exceed the limit of INT32_MAX. The array really holds one vertex, so the count
    // has to be refused before the first copy.
    EXPECT_THROW(mesh->set_mesh_data(std::uint64_t{1} << 40, one_vertex, 12, nullptr, 0, nullptr, 0, 0, nullptr, 0,
                                     1, nullptr, 0),
                 api::invalid_mesh);
    // The same for triangles: the vertex data is valid here, and only the triangle count is out of
    // range.
    EXPECT_THROW(mesh->set_mesh_data(1, one_vertex, 12, nullptr, 0, nullptr, 0, std::uint64_t{1} << 40, triangle, 12,
                                     1, &group, 4),
                 api::invalid_mesh);
    // Three vertices are a fair count, but the third record would start at 2 * (2^63 - 1) = 2^64 -
    // 2, and its 12 bytes would run past what 64 bits can address. The stride has to be judged
    // together with the count.
    EXPECT_THROW(mesh->set_mesh_data(3, one_vertex, UINT64_MAX / 2, nullptr, 0, nullptr, 0, 0, nullptr, 0, 1,
                                     nullptr, 0),
                 api::invalid_mesh);
    // normals are one per vertex: per-vertex arrays read vertex_count records, so a normal array given
    // without positions is a mismatch
    EXPECT_THROW(mesh->set_mesh_data(1, nullptr, 12, one_vertex, 12, nullptr, 0, 0, nullptr, 0, 1, nullptr, 0),
                 api::invalid_mesh);
    // The same mesh went through all the refused calls above and still has the default triangle's
    // area.
    EXPECT_EQ(query<i_surface_geometry_t>(mesh)->area(), 2.0f);
}

TEST_F(TriangleMesh, ChangesPauseTheEnginesOnceAndInvalidateDownstream)
{
    auto mesh = make_mesh();
    auto downstream = node_testing::make<node_testing::mixer_t>("downstream");
    ASSERT_TRUE(downstream->connect(node_testing::plug(downstream, "second"), query<api::i_node1_t>(mesh)));
    // The update leaves the downstream node clean, so the dirty state seen later can only come
    // from set_mesh.
    downstream->update(nullptr, false);
    auto& mixer = dynamic_cast<node_testing::mixer_imp_t&>(*downstream);
    ASSERT_FALSE(mixer.is_dirty());

    value_testing::registered_engine_t engine;
    // The log is shared and already holds entries from the setup; it is emptied after the engine
    // is registered and right before the call under test.
    node_testing::hook_log().clear();
    set_mesh(*mesh, right_triangle());
    EXPECT_TRUE(mixer.is_dirty());
    // The log also takes entries of other kinds. rfind with position 0 looks only at the start of
    // the string, so this keeps the entries that begin with the engine prefix.
    std::vector<std::string> engine_events;
    for (const std::string& entry : node_testing::hook_log())
        if (entry.rfind("engine ", 0) == 0)
            engine_events.push_back(entry);
    // One pause and one resume, in that order, although the call replaces several arrays and
    // everything derived from them. The edit depth of 0 shows that the edit was closed again.
    EXPECT_EQ(engine_events, (std::vector<std::string>{"engine pause@1", "engine resume@1"}));
    EXPECT_EQ(core().edit_depth(), 0);

    // a refused call pauses nothing and leaves the downstream node as it was
    downstream->update(nullptr, false);
    // The update above has cleaned the downstream node again and may have logged something itself,
    // so the log is emptied after it.
    node_testing::hook_log().clear();
    mesh_input_t bad = right_triangle();
    bad.triangles[0] = 7;
    EXPECT_THROW(set_mesh(*mesh, bad), api::invalid_mesh);
    EXPECT_FALSE(mixer.is_dirty());
    // The whole log must be empty, not only its engine entries: the data is judged before the edit
    // begins, so a refused call never reaches the engines or the nodes downstream.
    EXPECT_TRUE(node_testing::hook_log().empty());
    EXPECT_EQ(core().edit_depth(), 0);
}

TEST_F(TriangleMesh, FlagsChangeNothingElse)
{
    auto mesh = make_mesh();
    // Kept for comparison: the same handle after set_flags means that the scene was not built
    // again.
    const RTCScene scene = query<i_surface_geometry_t>(mesh)->embree_scene();
    mesh->set_flags(1);
    EXPECT_EQ(mesh->get_flags(), 1);
    EXPECT_EQ(query<i_surface_geometry_t>(mesh)->embree_scene(), scene);
    EXPECT_EQ(contents_of(mesh).triangles, (std::vector<std::uint32_t>{0, 1, 2}));
    // The flags are stored as a plain int32 without a mask or range check, so a negative value
    // comes back unchanged.
    mesh->set_flags(-1);
    EXPECT_EQ(mesh->get_flags(), -1);
}

// The mesh's Embree scene, placed as an instance, answers rays over the mesh's own arrays.
TEST_F(TriangleMesh, EmbreeSceneTracesTheMeshArraysInPlace)
{
    // Two equal triangles, one at z = 0 and its copy at z = -1, so that a ray from above meets
    // them at different distances.
    auto mesh = make_mesh(mesh_input_t{{0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, -1, 2, 0, -1, 0, 4, -1},
                                       {},
                                       {},
                                       {0, 1, 2, 3, 4, 5},
                                       1,
                                       {0, 0}});
    const triangle_mesh_imp_t& imp = imp_of(mesh);
    ASSERT_NE(imp.scene(), nullptr);
    EXPECT_EQ(imp.scene()->handle(), imp.embree_scene());

    // no second copy: Embree reads the mesh's own position and triangle arrays
    const auto [vertices, indices] = imp.scene()->triangle_mesh_buffers(imp.data().geometry_id);
    // Equal addresses mean the buffers are shared. The arrays must therefore keep their storage
    // for as long as the scene lives: a vector that reallocates would leave Embree reading freed
    // memory, whereas moving the vector keeps its buffer.
    EXPECT_EQ(vertices, static_cast<const void*>(imp.data().positions.data()));
    EXPECT_EQ(indices, static_cast<const void*>(imp.data().triangles.data()));

    embree::scene_t top;
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The mesh's own scene is not traced directly. Its hierarchy is built only when it gets its
    // first instance, so it has to be placed before rays can find it.
    top.add_instance(*imp.scene(), identity);
    // Embree answers queries on a scene only after its changes are committed.
    top.commit();

    const float origin[3] = {0.5f, 1.0f, 5.0f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    // The ray drops from z = 5 to z = 0, hence t = 5. It meets (0.5, 1), and with edges (2,0,0)
    // and (0,4,0) that is u = 0.5 / 2 = 0.25 and v = 1 / 4 = 0.25.
    const embree::query_hit_t found = top.intersect(origin, down, 0.0f, inf);
    ASSERT_TRUE(found.hit());
    EXPECT_EQ(found.primitive_id, 0u);
    EXPECT_NEAR(found.t, 5.0f, 1e-5f);
    EXPECT_NEAR(found.u, 0.25f, 1e-5f);
    EXPECT_NEAR(found.v, 0.25f, 1e-5f);
    // the far interval reaches the lower triangle only
    const embree::query_hit_t lower = top.intersect(origin, down, 5.5f, inf);
    ASSERT_TRUE(lower.hit());
    EXPECT_EQ(lower.primitive_id, 1u);
    // The interval up to 5.5 contains the upper triangle at t = 5; the one up to 4.9 ends before
    // it, so nothing blocks the ray there.
    EXPECT_TRUE(top.occluded(origin, down, 0.0f, 5.5f));
    EXPECT_FALSE(top.occluded(origin, down, 0.0f, 4.9f));

    // what Embree reports completes to the same point
    surface_hit_t hit;
    // Embree's ids are unsigned and the record's are signed. The cast loses nothing, because the
    // mesh takes at most INT32_MAX triangles.
    hit.primitive_id = static_cast<std::int32_t>(found.primitive_id);
    hit.u = found.u;
    hit.v = found.v;
    hit.t = found.t;
    const ray_t ray = make_ray(vector4_t{0.5f, 1.0f, 5.0f, 0}, vector4_t{0, 0, -1, 0});
    imp.fill_hit(ray, hit);
    expect_near3(hit.P, 0.5f, 1.0f, 0.0f);
}

TEST_F(TriangleMesh, EmptyMeshHasASceneWithoutGeometry)
{
    auto mesh = make_mesh();
    mesh->set_mesh_data(0, nullptr, 12, nullptr, 12, nullptr, 8, 0, nullptr, 12, 0, nullptr, 4);
    const triangle_mesh_imp_t& imp = imp_of(mesh);
    ASSERT_NE(imp.scene(), nullptr);
    embree::scene_t top;
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    top.add_instance(*imp.scene(), identity);
    top.commit();
    const float origin[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    // This ray passes through (0, 0, 0), inside the default triangle the mesh held before, so a
    // miss also shows that the old geometry is gone.
    EXPECT_FALSE(top.intersect(origin, down, 0.0f, inf).hit());
}

// One row of the table below: a mesh, the hit as a tracer would report it, and the whole record
// fill_hit should make of it.
struct fill_case_t {
    const char* name;
    mesh_input_t mesh;
    std::int32_t primitive;
    float u, v;
    vector4_t Ng, Ns, dPdu, dPdv, S, T;
    float tex_u, tex_v;
    std::int32_t face_group;
};

// A ray straight down from (1, 2, 5), hitting at t = 5 on the plane z = 0, at u = 0.25, v = 0.5 of the
// right triangle unless a case says otherwise (b0 = 0.25).
TEST_F(TriangleMesh, FillHitGivesTheFrameTheTriangleDefines)
{
    const auto with = [](auto change) {
        mesh_input_t input = right_triangle();
        change(input);
        return input;
    };
    // The weights are b0 = 0.25, b1 = 0.25 and b2 = 0.5. Normals (0,0,1), (1,0,1), (0,0,1) then
    // blend to (0.25, 0, 1), and n is one over the length of that vector, about 0.970.
    const float n = 1.0f / std::sqrt(0.25f * 0.25f + 1.0f);
    // In these rows T points along dPdv and S is T x Ns, so S may run against dPdu. That happens
    // with the swapped texture coordinates: tex_u equals b2 and tex_v equals 2 * b1, so dPdu is e2
    // = (0,4,0), dPdv is e1 / 2 = (1,0,0), and S becomes (0,-1,0). Where the texture coordinates
    // are all equal, no tangents can be solved from them and unit tangents are expected instead.
    const std::vector<fill_case_t> cases{
        {"plain: Ns is Ng, texture coordinates are u and v", right_triangle(), 0, 0.25f, 0.5f,
         {0, 0, 1, 0}, {0, 0, 1, 0}, {2, 0, 0, 0}, {0, 4, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 0.25f, 0.5f, 0},
        {"interpolated normals", with([](mesh_input_t& m) { m.normals = {0, 0, 1, 1, 0, 1, 0, 0, 1}; }), 0, 0.25f,
         0.5f, {0, 0, 1, 0}, {0.25f * n, 0, n, 0}, {2, 0, 0, 0}, {0, 4, 0, 0}, {n, 0, -0.25f * n, 0}, {0, 1, 0, 0},
         0.25f, 0.5f, 0},
        {"normals facing away are turned", with([](mesh_input_t& m) { m.normals = {0, 0, -3, 0, 0, -1, 0, 0, -2}; }),
         0, 0.25f, 0.5f, {0, 0, 1, 0}, {0, 0, 1, 0}, {2, 0, 0, 0}, {0, 4, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 0.25f,
         0.5f, 0},
        {"normals interpolating to zero give Ng",
         with([](mesh_input_t& m) { m.normals = {0, 0, 1, 0, 0, -1, 0, 0, 0}; }), 0, 0.5f, 0.0f, {0, 0, 1, 0},
         {0, 0, 1, 0}, {2, 0, 0, 0}, {0, 4, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 0.5f, 0.0f, 0},
        {"NaN normals give Ng", with([](mesh_input_t& m) { m.normals = {nan, 0, 1, nan, 0, 1, nan, 0, 1}; }), 0,
         0.25f, 0.5f, {0, 0, 1, 0}, {0, 0, 1, 0}, {2, 0, 0, 0}, {0, 4, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 0.25f,
         0.5f, 0},
        {"texture coordinates swapped and scaled", with([](mesh_input_t& m) { m.texcoords = {0, 0, 0, 2, 1, 0}; }),
         0, 0.25f, 0.5f, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 4, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {1, 0, 0, 0}, 0.5f,
         0.5f, 0},
        {"equal texture coordinates take the frame from Ng",
         with([](mesh_input_t& m) { m.texcoords = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}; }), 0, 0.25f, 0.5f,
         {0, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 0.5f, 0.5f, 0},
        {"reversed winding: Ng is not turned towards the ray",
         mesh_input_t{{0, 0, 0, 0, 4, 0, 2, 0, 0}, {}, {}, {0, 1, 2}, 1, {0}}, 0, 0.5f, 0.25f, {0, 0, -1, 0},
         {0, 0, -1, 0}, {0, 4, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, 0.5f, 0.25f, 0},
        {"second triangle's face group",
         mesh_input_t{{9, 9, 9, 0, 0, 0, 2, 0, 0, 0, 4, 0}, {}, {}, {0, 0, 0, 1, 2, 3}, 5, {1, 4}}, 1, 0.25f, 0.5f,
         {0, 0, 1, 0}, {0, 0, 1, 0}, {2, 0, 0, 0}, {0, 4, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 0.25f, 0.5f, 4},
    };
    const ray_t ray = make_ray(vector4_t{1, 2, 5, 0}, vector4_t{0, 0, -1, 0});
    for (const fill_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = make_mesh(c.mesh);
        surface_hit_t hit;
        hit.primitive_id = c.primitive;
        hit.u = c.u;
        hit.v = c.v;
        hit.t = 5.0f;
        // The address is never followed; it only has to be non-null, so that a pointer left over
        // from an earlier use of the record would be noticed.
        hit.instance = reinterpret_cast<i_instance_t*>(&hit); // must be cleared
        imp_of(mesh).fill_hit(ray, hit);
        // P comes from the ray, origin + 5 * direction, not from u and v. The row with u = 0.5 and
        // v = 0 shows it: its barycentrics would give (1, 0, 0), yet (1, 2, 0) is expected there
        // too.
        expect_near3(hit.P, 1, 2, 0);
        expect_near3(hit.Ng, c.Ng.x, c.Ng.y, c.Ng.z);
        expect_near3(hit.Ns, c.Ns.x, c.Ns.y, c.Ns.z);
        expect_near3(hit.dPdu, c.dPdu.x, c.dPdu.y, c.dPdu.z);
        expect_near3(hit.dPdv, c.dPdv.x, c.dPdv.y, c.dPdv.z);
        expect_near3(hit.S, c.S.x, c.S.y, c.S.z);
        expect_near3(hit.T, c.T.x, c.T.y, c.T.z);
        EXPECT_NEAR(hit.tex_u, c.tex_u, 1e-6f);
        EXPECT_NEAR(hit.tex_v, c.tex_v, 1e-6f);
        EXPECT_EQ(hit.epsilon_scale, 5.0f); // |t| exceeds every coordinate of P
        EXPECT_EQ(hit.face_group, c.face_group);
        // Compared by address: hits share one default shading record instead of carrying their
        // own.
        EXPECT_EQ(hit.shading, &default_shading_record());
        EXPECT_EQ(hit.instance, nullptr);
    }
}

// Every field of two records, bit for bit (the record's padding aside).
void expect_same_bits(const surface_hit_t& a, const surface_hit_t& b)
{
    // Comparing bytes is stricter than ==, which takes 0 and -0 as equal, and it also accepts two
    // NaNs of the same bits. It goes field by field because padding bytes may differ between equal
    // records.
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    EXPECT_TRUE(same(a.u, b.u) && same(a.v, b.v) && same(a.t, b.t));
    EXPECT_TRUE(same(a.P, b.P));
    EXPECT_TRUE(same(a.Ng, b.Ng));
    EXPECT_TRUE(same(a.Ns, b.Ns));
    EXPECT_TRUE(same(a.dPdu, b.dPdu));
    EXPECT_TRUE(same(a.dPdv, b.dPdv));
    EXPECT_TRUE(same(a.S, b.S));
    EXPECT_TRUE(same(a.T, b.T));
    EXPECT_TRUE(same(a.tex_u, b.tex_u) && same(a.tex_v, b.tex_v) && same(a.epsilon_scale, b.epsilon_scale));
    EXPECT_EQ(a.face_group, b.face_group);
    EXPECT_EQ(a.shading, b.shading);
    EXPECT_EQ(a.instance, b.instance);
}

// A small mesh without normals keeps its triangles' frames; a hit on it copies them. The same triangles at
// the head of a mesh too large to keep frames give the same records bit for bit, with and without texture
// coordinates, on the mesh as built and after its data is replaced.
TEST_F(TriangleMesh, KeptFramesGiveTheBitsOfFramesComputedAtTheHit)
{
    // Two independent sets of 64 triangles, each triangle taking 9 numbers for its positions and 6
    // for its texture coordinates: 15 * 64 = 960 numbers per set.
    const auto uniforms = sampling_test::uniform_numbers(2 * 15 * 64, 11);
    // Captured by reference, so random_triangles follows its value at the time of the call; the
    // loop below has to set it first.
    bool textured = false;
    // The argument is where a set starts in the uniform numbers: 0 for the first, 960 for the
    // second.
    const auto random_triangles = [&](std::size_t first) {
        mesh_input_t m;
        m.face_group_count = 2;
        for (std::size_t i = 0; i < 9 * 64; ++i)
            m.positions.push_back(static_cast<float>(uniforms[first + i] * 200.0 - 100.0));
        // Texture coordinates are drawn from behind the set's 576 position numbers. Without
        // texturing the condition is false at once and the array stays empty.
        for (std::size_t i = 0; textured && i < 6 * 64; ++i)
            m.texcoords.push_back(static_cast<float>(uniforms[first + 9 * 64 + i] * 4.0 - 2.0));
        for (std::uint32_t t = 0; t < 64; ++t) {
            // No vertex is shared: triangle t uses vertices 3t to 3t + 2, so appending further
            // triangles cannot alter the first 64.
            m.triangles.insert(m.triangles.end(), {3 * t, 3 * t + 1, 3 * t + 2});
            m.face_groups.push_back(static_cast<std::int32_t>(t % 2));
        }
        return m;
    };
    // the same mesh followed by copies of its first triangle, past the number of frames a mesh keeps
    const auto padded = [](mesh_input_t m) {
        // Ends at 4097 triangles, the first count past the limit of 4096. The vertices stay as
        // they are, as only indices and group words are added.
        while (m.triangles.size() / 3 <= max_kept_frames) {
            m.triangles.insert(m.triangles.end(), {0, 1, 2});
            m.face_groups.push_back(0);
        }
        return m;
    };
    const auto expect_same_hits = [](const triangle_mesh_imp_t& kept, const triangle_mesh_imp_t& computed) {
        // These two checks prove that the meshes really take different paths; without them the
        // comparison could pass with both copying or both computing.
        ASSERT_EQ(kept.data().frames.size(), 64u);
        ASSERT_TRUE(computed.data().frames.empty());
        const ray_t ray = make_ray(vector4_t{1, 2, 300, 0}, vector4_t{0, 0, -1, 0});
        for (std::int32_t t = 0; t < 64; ++t) {
            SCOPED_TRACE(t);
            surface_hit_t a, b;
            a.primitive_id = b.primitive_id = t;
            a.u = b.u = 0.25f;
            a.v = b.v = 0.125f;
            a.t = b.t = 300.0f;
            kept.fill_hit(ray, a);
            computed.fill_hit(ray, b);
            expect_same_bits(a, b);
            float density_a = 0.0f, density_b = 0.0f;
            // The records filled by fill_hit are used again, so sample starts from equal contents
            // on both sides and whatever it leaves alone stays equal.
            kept.sample(a, 0.3f, 0.6f, t, density_a);
            computed.sample(b, 0.3f, 0.6f, t, density_b);
            expect_same_bits(a, b);
            EXPECT_EQ(density_a, density_b);
        }
    };
    for (const bool with_texcoords : {false, true}) {
        SCOPED_TRACE(with_texcoords ? "texture coordinates" : "none");
        textured = with_texcoords;
        auto kept = make_mesh(random_triangles(0));
        // The padded mesh is a temporary. It lives until the end of the full statement, so the
        // reference taken from it stays valid throughout the call.
        expect_same_hits(imp_of(kept), imp_of(make_mesh(padded(random_triangles(0)))));
        // Replaces the data on the same node with the second set. Frames kept from the first set
        // would differ from those the new padded mesh computes.
        set_mesh(*kept, random_triangles(15 * 64));
        expect_same_hits(imp_of(kept), imp_of(make_mesh(padded(random_triangles(15 * 64)))));
    }

    // normals make a frame that differs over a triangle: none is kept
    mesh_input_t smooth = right_triangle();
    // One vertex normal leans along x, so the interpolated normal, and S with it, changes from
    // point to point; one frame per triangle cannot express that.
    smooth.normals = {0, 0, 1, 1, 0, 1, 0, 0, 1};
    EXPECT_TRUE(imp_of(make_mesh(smooth)).data().frames.empty());
    EXPECT_EQ(imp_of(make_mesh(right_triangle())).data().frames.size(), 1u);
}

TEST_F(TriangleMesh, EpsilonScaleIsTheLargestOfCoordinatesAndDistance)
{
    auto mesh = make_mesh(mesh_input_t{{-8, 0, 0, 2, 0, 0, 0, 4, 0}, {}, {}, {0, 1, 2}, 1, {0}});
    surface_hit_t hit;
    hit.primitive_id = 0;
    hit.u = 0.0f;
    hit.v = 0.0f;
    hit.t = 1.0f;
    imp_of(mesh).fill_hit(make_ray(vector4_t{-8, 0, 1, 0}, vector4_t{0, 0, -1, 0}), hit);
    // The hit point is (-8, 0, 0) and t is 1, so the result is |-8| = 8. Taking the largest
    // coordinate without its sign would give only 1.
    EXPECT_EQ(hit.epsilon_scale, 8.0f);
}

TEST_F(TriangleMesh, DegenerateTrianglesAndForeignPrimitivesGiveFiniteRecords)
{
    // a triangle of zero area stays in the mesh but adds nothing and is never drawn
    auto mesh = make_mesh(mesh_input_t{{0, 0, 0, 1, 1, 1, 2, 2, 2}, {}, {}, {0, 1, 2}, 1, {0}});
    // The vertices lie on one line: the edges (1,1,1) and (2,2,2) have a zero cross product, hence
    // area 0 and no normal of their own.
    const triangle_mesh_imp_t& imp = imp_of(mesh);
    EXPECT_EQ(imp.area(), 0.0f);
    EXPECT_EQ(imp.primitive_area(0, identity_affine_matrix), 0.0f);
    surface_hit_t hit;
    hit.primitive_id = 0;
    // The density is one over the area, and with area 0 that is infinity. The triangle does belong
    // to the mesh, so it is not treated like a foreign primitive, whose density is 0.
    EXPECT_EQ(imp.pdf(hit), inf);
    hit.u = hit.v = 0.25f;
    hit.t = 1.0f;
    imp.fill_hit(make_ray(vector4_t{0, 0, 1, 0}, vector4_t{0.5f, 0.5f, -0.5f, 0}), hit);
    // Normalising a zero cross product would divide 0 by 0. The frame must avoid that, as a NaN in
    // it would spread through the vectors derived from it.
    for (const vector4_t* v : {&hit.Ng, &hit.Ns, &hit.dPdu, &hit.dPdv, &hit.S, &hit.T})
        EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));

    // a primitive the mesh does not hold reads nothing and yields a safe record
    auto triangle = make_mesh(right_triangle());
    const triangle_mesh_imp_t& one = imp_of(triangle);
    // The first id past the single triangle, a negative id, and the largest int32.
    for (std::int32_t primitive : {1, -1, INT32_MAX}) {
        SCOPED_TRACE(primitive);
        surface_hit_t outside;
        outside.primitive_id = primitive;
        outside.t = 2.0f;
        one.fill_hit(make_ray(vector4_t{0, 0, 2, 0}, vector4_t{0, 0, -1, 0}), outside);
        EXPECT_EQ(outside.face_group, 0);
        EXPECT_EQ(outside.shading, &default_shading_record());
        EXPECT_EQ(one.pdf(outside), 0.0f);
        // Starts at a value no density can have, so that the 0 found afterwards must have been
        // written by sample.
        float density = -1.0f;
        one.sample(outside, 0.5f, 0.5f, primitive, density);
        EXPECT_EQ(density, 0.0f);
        EXPECT_EQ(outside.shading, &default_shading_record());
    }
}

TEST_F(TriangleMesh, NearEdgeComparesTheSmallestBarycentricStrictly)
{
    auto mesh = make_mesh();
    const triangle_mesh_imp_t& imp = imp_of(mesh);
    // A hit is near an edge when min(b0, u, v) < width. For u = v = 0.25 the minimum is 0.25:
    // width 0.25 says no and 0.2501 says yes. For u = 0.5, v = 0.375 it is b0 = 0.125 that
    // decides. Width 0 never matches, not even at a corner, and width 1 always does for a point of
    // the triangle, whose smallest weight is at most 1/3.
    struct case_t {
        float u, v, width;
        bool near;
    };
    // b0 = 1 - u - v; values are exact in binary
    const std::vector<case_t> cases{
        {0.25f, 0.25f, 0.0f, false},  {0.0f, 0.0f, 0.0f, false},     {0.25f, 0.25f, 0.25f, false},
        {0.25f, 0.25f, 0.2501f, true}, {0.125f, 0.5f, 0.25f, true},  {0.5f, 0.125f, 0.25f, true},
        {0.5f, 0.375f, 0.25f, true},   {0.375f, 0.375f, 0.25f, false}, {0.25f, 0.25f, 1.0f, true},
    };
    const ray_t ray = make_ray(vector4_t{0, 0, 1, 0}, vector4_t{0, 0, -1, 0});
    for (const case_t& c : cases) {
        surface_hit_t hit;
        hit.primitive_id = 0;
        hit.u = c.u;
        hit.v = c.v;
        EXPECT_EQ(imp.near_edge(ray, hit, c.width), c.near) << c.u << " " << c.v << " " << c.width;
    }
}

TEST_F(TriangleMesh, SampleReachesTheCornersWithTheAreaDensity)
{
    // Three groups with the triangle in the last one, so a face group that is left at 0 would be
    // noticed.
    auto mesh = make_mesh(mesh_input_t{{0, 0, 0, 2, 0, 0, 0, 4, 0}, {}, {}, {0, 1, 2}, 3, {2}});
    const triangle_mesh_imp_t& imp = imp_of(mesh);
    struct case_t {
        float u0, u1;
        vector4_t P;
        float u, v;
    };
    // The rows fit u = sqrt(u0) * u1 and v = sqrt(u0) * (1 - u1). For (0.25, 0.5) the root is 0.5,
    // so u = v = 0.25 and P = 0.25 * (2,0,0) + 0.25 * (0,4,0) = (0.5, 1, 0). With u0 = 0 the point
    // is the first vertex whatever u1 is.
    const std::vector<case_t> cases{
        {0.0f, 0.7f, {0, 0, 0, 0}, 0.0f, 0.0f},       {1.0f, 1.0f, {2, 0, 0, 0}, 1.0f, 0.0f},
        {1.0f, 0.0f, {0, 4, 0, 0}, 0.0f, 1.0f},       {0.25f, 0.5f, {0.5f, 1, 0, 0}, 0.25f, 0.25f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.u0) + " " + std::to_string(c.u1));
        surface_hit_t hit;
        float density = 0.0f;
        imp.sample(hit, c.u0, c.u1, 0, density);
        expect_near3(hit.P, c.P.x, c.P.y, c.P.z);
        EXPECT_NEAR(hit.u, c.u, 1e-6f);
        EXPECT_NEAR(hit.v, c.v, 1e-6f);
        EXPECT_EQ(hit.instance_id, 0);
        EXPECT_EQ(hit.primitive_id, 0);
        // One over the area of 4. pdf has to give the same number for the sampled record, or
        // weights that combine the two would be wrong.
        EXPECT_FLOAT_EQ(density, 0.25f);
        EXPECT_FLOAT_EQ(imp.pdf(hit), 0.25f);
        // A sample has no ray and so no distance: only the coordinates count, and at the origin
        // the scale is 0.
        EXPECT_FLOAT_EQ(hit.epsilon_scale, std::fmax(std::fabs(c.P.x), std::fabs(c.P.y)));
        expect_near3(hit.Ng, 0, 0, 1);
        expect_near3(hit.dPdu, 2, 0, 0);
        // Without texture coordinates on the mesh, the barycentrics u and v stand in for them.
        EXPECT_NEAR(hit.tex_u, c.u, 1e-6f);
        EXPECT_EQ(hit.face_group, 2);
        EXPECT_EQ(hit.shading, &default_shading_record());
        EXPECT_EQ(hit.instance, nullptr);
    }
}

// Samples of a slanted triangle against the uniform density over it, in cells of the (b1, b2) square:
// a cell inside the triangle expects its area, a cell on the diagonal half of it.
TEST_F(TriangleMesh, SamplesAreUniformByArea)
{
    // Slanted and without a right angle, so uniformity is not owed to a special shape. The map
    // from (b1, b2) to the triangle is affine, so points uniform by area are also uniform in the
    // barycentrics, where they are counted.
    auto mesh = make_mesh(mesh_input_t{{0, 0, 0, 3, 0, 1, 1, 2, 0}, {}, {}, {0, 1, 2}, 1, {0}});
    const triangle_mesh_imp_t& imp = imp_of(mesh);
    constexpr int cells = 12;
    // Two numbers for each sample, 40000 samples in all.
    const auto uniforms = sampling_test::uniform_numbers(2 * 40000, 7);
    const double count = static_cast<double>(uniforms.size() / 2);
    std::vector<double> observed(cells * cells, 0.0), expected(cells * cells, 0.0);
    for (std::size_t i = 0; i < uniforms.size(); i += 2) {
        surface_hit_t hit;
        float density = 0.0f;
        imp.sample(hit, static_cast<float>(uniforms[i]), static_cast<float>(uniforms[i + 1]), 0, density);
        // A barycentric of exactly 1 would give index 12, one past the last cell, so it is counted
        // in cell 11.
        const int a = std::min(cells - 1, static_cast<int>(hit.u * cells));
        const int b = std::min(cells - 1, static_cast<int>(hit.v * cells));
        observed[static_cast<std::size_t>(a * cells + b)] += 1.0;
    }
    for (int a = 0; a < cells; ++a)
        for (int b = 0; b < cells; ++b) {
            // With 12 cells a side, cells with a + b < 11 lie wholly inside b1 + b2 < 1, those
            // with a + b = 11 are cut in half by the diagonal, and the rest lie outside.
            const double area = a + b < cells - 1 ? 1.0 : a + b == cells - 1 ? 0.5 : 0.0;
            // The triangle covers half the square, hence the factor 2: a whole cell expects 40000
            // * 2 / 144, about 555.6 samples, and a half cell 277.8. The 66 whole and 12 half
            // cells add up to all 40000.
            expected[static_cast<std::size_t>(a * cells + b)] = count * 2.0 * area / (cells * cells);
        }
    const sampling_test::chi2_result_t result = sampling_test::chi2_test(observed, expected);
    // The test fails only if truly uniform samples would stray this far less than once in a
    // thousand tries, which leaves room for ordinary scatter.
    EXPECT_GT(result.p_value, 1e-3) << "statistic " << result.statistic;
}

} // namespace
