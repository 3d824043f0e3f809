// Surface instances, current and deprecated: class data, the first update's defaults, material plugs that
// follow the geometry's face groups, hits carried into world space, areas and densities, the emission
// operations, copies, bad input and stored bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/api/values.h"
#include "core/scene/scene_node_testing.h"
#include "core/scene/triangle_mesh_testing.h"
#include "core/values/int.h"

namespace quorvel {
namespace {

using namespace scene_testing;
using test_bytes::hex;

// The length is counted up to the terminating zero, so the text must be a null-terminated string
// and not a null pointer.
iface::guid_t parse_guid(const char* text) { return iface::guid_t::parse(text, std::char_traits<char>::length(text)); }

constexpr float pi = 3.14159265f;

// One row for each class under test. Many tests loop over these rows, so both classes are held to
// the same expectations except where they branch on the last two fields.
struct instance_class_t {
    const char* name;
    iface::guid_t clsid;
    // Face group g has its material on plug first_material + g. The value also equals the number
    // of fixed plugs, so range(0, first_material) is the plug set of a node without face groups.
    std::int32_t first_material; // plug of face group 0
    bool measures_scale;         // hits grow their epsilon scale with the instance's scale
};

// The order counts: the class data test pairs these rows by index with its own table, and some
// emission tests take row 0 as the current class.
const instance_class_t instance_classes[] = {
    {"SurfaceInstance", api::clsids::SurfaceInstance, 2, true},
    {"SurfaceInstance-Deprecated", api::clsids::SurfaceInstance_Deprecated, 3, false},
};

iptr<api::i_node1_t> as_node(const iptr<api::i_triangle_mesh_t>& mesh) { return query<api::i_node1_t>(mesh); }

// One triangle per face group, side by side along x.
iptr<api::i_node1_t> mesh_with_groups(std::int32_t groups)
{
    // Triangles share no corners. For g = 1 the corners are (1,0,0), (2,0,0) and (1,1,0), the
    // vertex indices are 3, 4 and 5, and the face group is 1.
    mesh_testing::mesh_input_t in;
    for (std::int32_t g = 0; g < groups; ++g) {
        const float x = static_cast<float>(g);
        in.positions.insert(in.positions.end(), {x, 0, 0, x + 1, 0, 0, x, 1, 0});
        // Three corners are appended per triangle, so triangle g starts at vertex 3 * g.
        const auto base = static_cast<std::uint32_t>(3 * g);
        in.triangles.insert(in.triangles.end(), {base, base + 1, base + 2});
        in.face_groups.push_back(g);
    }
    // The count is given separately from the per-triangle groups, and it is what decides how many
    // material plugs an instance of this mesh gets.
    in.face_group_count = groups;
    return as_node(mesh_testing::make_mesh(in));
}

// The indices are kept in the order in which plugs() is walked. Compared with range(), the result
// matches only if the plugs come in ascending order without a gap or an extra one.
std::vector<std::int32_t> active_indices(const iptr<api::i_node1_t>& node)
{
    std::vector<std::int32_t> indices;
    for (const auto& entry : node->plugs())
        indices.push_back(entry.first);
    return indices;
}

// The end is excluded, so range(0, 3) is 0, 1, 2, and a first that is not below end gives an empty
// list.
std::vector<std::int32_t> range(std::int32_t first, std::int32_t end)
{
    std::vector<std::int32_t> r;
    for (std::int32_t i = first; i < end; ++i)
        r.push_back(i);
    return r;
}

using SurfaceInstance = SceneTest;

// --- class data ---

TEST_F(SurfaceInstance, ClassInformationAndMetadata)
{
    // i_unknown_t is not part of this set although a node answers it; the interface test below
    // adds it as the eighth id.
    const iface::guid_set seven{api::i_node1_t::iid,   api::i_surface_instance_t::iid,
                                i_surface_instance_t::iid, i_multi_surface_instance_t::iid,
                                i_instance_t::iid,     i_emission_t::iid,
                                iface::i_serializable_t::iid};
    // Row c belongs to instance_classes[c], so the two tables must keep the same order.
    struct expected_t {
        const char* ui_name; // null: none
        iface::guid_set supported;
        std::vector<std::string> refs;
        std::vector<std::string> plug_info;
    };
    // The deprecated class names the marker among its supported interfaces, yet query_interface
    // refuses it, as the next test checks. Code that wants to recognise a deprecated class has to
    // look at the set, not query the node.
    iface::guid_set with_marker = seven;
    with_marker.insert(api::iids::i_deprecated_t);
    const expected_t expected[] = {
        {"Surface Instance", seven, {"http://en.wikipedia.org/wiki/Geometry_instancing"}, {"geometry", "material", "transform"}},
        {nullptr, with_marker, {}, {"geometry", "medium precedence", "transform"}},
    };
    for (std::size_t c = 0; c < 2; ++c) {
        const instance_class_t& cls = instance_classes[c];
        SCOPED_TRACE(cls.name);
        const iface::any_map& info = node_classes().at(cls.clsid).class_info();
        EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), cls.name);
        EXPECT_EQ(info.count("ui-name"), expected[c].ui_name ? 1u : 0u);
        // The guard is needed because comparing a std::string with a null character pointer is
        // undefined.
        if (expected[c].ui_name) {
            EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), expected[c].ui_name);
        }
        EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"), expected[c].supported);

        // The set is checked twice, in the registered class information and on a live node,
        // because callers can reach it either way.
        auto node = make_registered(cls.clsid);
        EXPECT_EQ(node->supported_interfaces(), expected[c].supported);
        const iface::any_map& metadata = *node->metadata();
        EXPECT_EQ(any_map_get<const std::vector<std::string>&>(metadata, "refs"), expected[c].refs);
        std::vector<std::string> plug_info;
        // The entries are walked by name and not by plug index, which is why "medium precedence"
        // stands before "transform" in the expected list although its plug comes after it. No
        // update has run on this node, so the texts do not depend on the material plugs being
        // there.
        for (const auto& entry : any_map_get<const iface::any_map&>(metadata, "plug_info")) {
            plug_info.push_back(entry.first);
            const auto& texts = boost::any_cast<const iface::any_map&>(entry.second);
            EXPECT_EQ(texts.size(), 2u) << entry.first << ": ui-name and desc only";
        }
        EXPECT_EQ(plug_info, expected[c].plug_info);
    }
    auto current = make_registered(api::clsids::SurfaceInstance);
    EXPECT_EQ(any_map_get<const std::string&>(current->plug_info("material"), "desc"),
              "The material assigned to each face group.");
    // A part of the description is searched for, not the whole text, so edits elsewhere in the
    // description leave this test passing.
    const std::string desc = any_map_get<const std::string&>(*current->metadata(), "desc");
    EXPECT_NE(desc.find("comes from the \"geometry\" input, the surface instance node"), std::string::npos);
    auto deprecated = make_registered(api::clsids::SurfaceInstance_Deprecated);
    EXPECT_EQ(any_map_get<const std::string&>(*deprecated->metadata(), "desc"),
              "Deprecated. Please create a new surface instance");
    EXPECT_EQ(any_map_get<const std::string&>(deprecated->plug_info("medium precedence"), "ui-name"),
              "Medium Precedence");
}

// Queries each class for the seven supported interfaces and i_unknown_t, and compares identities:
// whichever interface is asked for, the answer must lead back to the same object. A helper object
// that answered in the node's place would fail here.
TEST_F(SurfaceInstance, AnswersItsSevenInterfacesButNotTheMarker)
{
    const iface::guid_t answered[] = {iface::i_unknown_t::iid,          i_surface_instance_t::iid,
                                      api::i_surface_instance_t::iid,   i_multi_surface_instance_t::iid,
                                      i_instance_t::iid,                i_emission_t::iid,
                                      api::i_node1_t::iid,              iface::i_serializable_t::iid};
    for (const instance_class_t& cls : instance_classes) {
        SCOPED_TRACE(cls.name);
        auto node = make_registered(cls.clsid);
        for (const iface::guid_t& iid : answered) {
            iptr<iface::i_unknown_t> answer;
            EXPECT_TRUE(node->query_interface(iid, answer.slot()));
            EXPECT_EQ(iface::identity(answer), iface::identity(node));
        }
        // A refused query must also leave the pointer null, so that a caller who skips the return
        // value does not hold a stale interface.
        iptr<iface::i_unknown_t> marker;
        EXPECT_FALSE(node->query_interface(api::iids::i_deprecated_t, marker.slot()));
        EXPECT_FALSE(marker);

        // inside an outer object only i_unknown_t may be asked for
        iptr<iface::i_unknown_t> inner;
        EXPECT_FALSE(node_classes().at(cls.clsid).create(node, nullptr, i_instance_t::iid, inner.slot()));
        EXPECT_FALSE(inner);
    }
}

// --- plugs ---

TEST_F(SurfaceInstance, FirstUpdateMakesAUnitSphereWithDefaultSources)
{
    // Each node starts without any source. The update has to fill the fixed plugs first, since the
    // number of material plugs follows from the geometry it finds there.
    for (const instance_class_t& cls : instance_classes) {
        SCOPED_TRACE(cls.name);
        auto node = make_registered(cls.clsid);
        // Before the update there are just the fixed plugs, 0 and 1 for the current class and 0 to
        // 2 for the deprecated one. The default sphere has one face group, so the update adds one
        // material plug, index 2 or 3.
        EXPECT_EQ(active_indices(node), range(0, cls.first_material));
        node->update(nullptr, false);

        EXPECT_EQ(active_indices(node), range(0, cls.first_material + 1));
        EXPECT_EQ(node->plugs().at(0)->name(), "geometry");
        EXPECT_EQ(node->plugs().at(1)->name(), "transform");
        EXPECT_EQ(node->plugs().at(cls.first_material)->name(), "material");
        EXPECT_EQ(node->plugs().at(cls.first_material)->accepted_interfaces(), iface::guid_set{i_material_t::iid});
        EXPECT_EQ(clsid_of(source_of(node, 0)), api::clsids::SphereSurface);
        EXPECT_EQ(clsid_of(source_of(node, 1)), api::clsids::SRTTransform);
        EXPECT_EQ(clsid_of(source_of(node, cls.first_material)), api::clsids::GenericMaterial);
        // A first material plug of 3 is how these tests tell the deprecated class apart; only
        // there is index 2 the precedence plug.
        if (cls.first_material == 3) {
            EXPECT_EQ(node->plugs().at(2)->name(), "medium precedence");
            EXPECT_EQ(query<i_int_t>(source_of(node, 2))->value(), 1);
        }

        const surface_instance_base_imp_t& base = base_of(node);
        // The default sphere has radius 1 and the default transform leaves it in place, so the box
        // runs from -1 to 1 and the area is 4 pi, about 12.57.
        EXPECT_TRUE(near_xyz(base.bounds().minimum, {-1, -1, -1}));
        EXPECT_TRUE(near_xyz(base.bounds().maximum, {1, 1, 1}));
        EXPECT_TRUE(near_value(base.area(), 4 * pi));
        ASSERT_EQ(base.shading().face_groups.size(), 1u);
        // The face group holds the same material object that the plug's source answers with,
        // compared by address.
        EXPECT_EQ(base.shading().face_groups[0].material,
                  query<i_material_t>(source_of(node, cls.first_material)).get());
        EXPECT_EQ(base.flags(), 0u);
        // The owner is compared through identity() because the interfaces of one object may have
        // different addresses; only the identity pointer is the same for all of them.
        EXPECT_EQ(base.shading().owner, iface::identity(node).get());
        // A single instance counts as a list of instances with itself as the one entry.
        EXPECT_EQ(base.surface_instances(),
                  std::vector<i_surface_instance_t*>{query<i_surface_instance_t>(node).get()});
    }
}

// Takes a node from many face groups to few and back. Plugs beyond the new count leave the active
// set, but their connections must be remembered, or a user who swaps the geometry for a moment
// would lose the assigned materials.
TEST_F(SurfaceInstance, MaterialPlugsFollowTheFaceGroupsAndComeBackWithTheirConnections)
{
    // The geometry goes from many groups to few and then back to many. With {3, 1} on the current
    // class the active plugs are 0 to 4, then 0 to 2, then 0 to 4 again.
    struct row_t {
        std::int32_t many, few;
    };
    for (const instance_class_t& cls : instance_classes)
        for (const row_t row : {row_t{3, 1}, row_t{4, 2}}) {
            SCOPED_TRACE(std::string(cls.name) + " " + std::to_string(row.many) + " -> " + std::to_string(row.few));
            const auto many = mesh_with_groups(row.many);
            const auto few = mesh_with_groups(row.few);
            auto node = make_instance(cls.clsid, many);
            const std::int32_t end_many = cls.first_material + row.many;
            EXPECT_EQ(active_indices(node), range(0, end_many));
            // Holds the expected source for each face group in order. The references also keep the
            // sources alive while their plugs are inactive, so a new object cannot turn up at an
            // old address and pass as the same one.
            std::vector<iptr<api::i_node1_t>> materials;
            for (std::int32_t index = cls.first_material; index < end_many; ++index) {
                EXPECT_EQ(node->plugs().at(index)->name(), "material");
                materials.push_back(source_of(node, index));
                EXPECT_EQ(clsid_of(materials.back()), api::clsids::GenericMaterial);
            }
            // a user's own material on the last plug
            auto own = make_material({});
            // The last plug is among those dropped in both rows, so the user's material has to
            // survive a spell on an inactive plug.
            reconnect(node, end_many - 1, own);
            materials.back() = own;
            node->update(nullptr, false);
            EXPECT_EQ(base_of(node).shading().face_groups.back().material, query<i_material_t>(own).get());

            reconnect(node, 0, few);
            node->update(nullptr, false);
            EXPECT_EQ(active_indices(node), range(0, cls.first_material + row.few));
            // The shading record and the application's face count must shrink together with the
            // plugs; a longer record would keep materials of groups that the new geometry does not
            // have.
            EXPECT_EQ(base_of(node).shading().face_groups.size(), static_cast<std::size_t>(row.few));
            EXPECT_EQ(query<api::i_surface_instance_t>(node)->face_group_count(), row.few);

            reconnect(node, 0, many);
            node->update(nullptr, false);
            EXPECT_EQ(active_indices(node), range(0, end_many));
            const auto& groups = base_of(node).shading().face_groups;
            // This stops the test on a size mismatch, since the loop below would otherwise index
            // past the end of the vector.
            ASSERT_EQ(groups.size(), static_cast<std::size_t>(row.many));
            for (std::int32_t g = 0; g < row.many; ++g) {
                // The same objects must come back, not new ones of the same class. A fresh default
                // material would pass a class id check and still have lost the user's settings.
                EXPECT_EQ(source_of(node, cls.first_material + g), materials[static_cast<std::size_t>(g)]) << g;
                EXPECT_EQ(groups[static_cast<std::size_t>(g)].material,
                          query<i_material_t>(materials[static_cast<std::size_t>(g)]).get());
            }
        }
}

// Asks for defaults directly, without an update. The mesh has two face groups, so the valid
// indices are 0 to 3 for the current class and 0 to 4 for the deprecated one.
TEST_F(SurfaceInstance, DefaultSourcesByPlugIndex)
{
    for (const instance_class_t& cls : instance_classes) {
        SCOPED_TRACE(cls.name);
        auto node = make_instance(cls.clsid, mesh_with_groups(2));
        // Builds a plug that belongs to no node and is named "material" whatever its index. As
        // index 0 still yields a sphere and index 1 a transform, the default must be chosen by
        // index and not by name.
        auto plug_at = [](std::int32_t index) {
            iptr<api::i_plug1_t> plug;
            EXPECT_TRUE(plug_t::create(nullptr, nullptr, index, plug_type_id, "material", {}, false,
                                       api::i_plug1_t::iid, plug.slot()));
            return plug;
        };
        EXPECT_EQ(clsid_of(node->default_value(plug_at(0))), api::clsids::SphereSurface);
        EXPECT_EQ(clsid_of(node->default_value(plug_at(1))), api::clsids::SRTTransform);
        EXPECT_EQ(clsid_of(node->default_value(plug_at(cls.first_material))), api::clsids::GenericMaterial);
        EXPECT_EQ(clsid_of(node->default_value(plug_at(cls.first_material + 1))), api::clsids::GenericMaterial);
        // one past the last material plug, and indices no plug of the class has
        EXPECT_FALSE(node->default_value(plug_at(cls.first_material + 2)));
        // A negative index must give null and must not be turned into a face group number by
        // subtracting the first material plug.
        EXPECT_FALSE(node->default_value(plug_at(-1)));
        if (cls.first_material == 3) {
            EXPECT_EQ(query<i_int_t>(node->default_value(plug_at(2)))->value(), 1);
        } else {
            // For the current class index 2 is the plug of face group 0, so the same index that
            // gives an integer on the deprecated class gives a material here.
            EXPECT_EQ(clsid_of(node->default_value(plug_at(2))), api::clsids::GenericMaterial);
        }
    }
}

// Shoots one ray with the precedence at 1 and again with it at 7, and expects the same hit. The
// disconnection in between also shows that an emptied fixed plug is given a fresh default.
TEST_F(SurfaceInstance, MediumPrecedenceIsStoredButChangesNoHit)
{
    auto node = make_instance(api::clsids::SurfaceInstance_Deprecated, nullptr);
    auto scene = make_scene({node});
    test_context_t ctx({0, 0, 10});
    const ray_t ray = ray_of({0.3f, 0.2f, 5}, {0, 0, -1});
    surface_hit_t before;
    render_face(scene).intersect(ray, before, ctx.context);

    // disconnected: a new Int holding 1 at the next update
    const auto old = source_of(node, 2);
    node->disconnect(node->plugs().at(2), old);
    node->update(nullptr, false);
    const auto made = source_of(node, 2);
    // The new source must exist before it is compared and read. The old one is still referenced by
    // this test, so the two cannot share an address and the inequality below is meaningful.
    ASSERT_TRUE(made);
    EXPECT_NE(made, old);
    EXPECT_EQ(query<i_int_t>(made)->value(), 1);

    // Values are set through the application's interface and read through the internal one; both
    // belong to the same object.
    query<api::i_int_t>(made)->set_value(7);
    // The update goes through the scene, so the edit takes the route on which a change of the hit
    // would appear.
    scene->update(nullptr, false);
    surface_hit_t after;
    render_face(scene).intersect(ray, after, ctx.context);
    EXPECT_EQ(after.instance_id, before.instance_id);
    // A tolerance of 0 demands the same position to the last bit, because a value that is not read
    // cannot cause even a rounding difference.
    EXPECT_TRUE(near_xyz(after.P, {before.P.x, before.P.y, before.P.z}, 0));
    EXPECT_EQ(after.epsilon_scale, before.epsilon_scale);
}

// --- hits in world space ---

TEST_F(SurfaceInstance, FillHitCarriesTheGeometryHitIntoWorldSpace)
{
    // Each row is one placement and one ray with the world-space hit worked out by hand. S and T
    // left at zero mean that no tangents are listed for that row.
    struct row_t {
        const char* what;
        bool quad; // the test quad, else the unit sphere
        xyz_t scale, rotation, translation;
        xyz_t origin, direction;
        float t;
        xyz_t P, Ng, S, T;
        float object_epsilon; // the geometry's own: max(|P|, |t|) in object space
        // The stretched sphere has factor 1 although its z scale is 2, as the first column holds
        // the x scale alone.
        float scale_factor;   // the length of the first column
    };
    // Normalises the stretched sphere's normal. The ray at x = 0.6 meets object point (0.6, 0,
    // 0.8), world z 1.6, so t = 10 - 1.6 = 8.4. The inverse transpose halves the normal's z to
    // (0.6, 0, 0.4), whose length is the square root of 0.52. Using the point matrix instead would
    // double z and tilt the normal the wrong way.
    const float n = 1.0f / std::sqrt(0.36f + 0.16f);
    // In the second row the ray falls from z = 10 to the sphere's top at z = 2, so t is 8. The
    // same t is valid in object space because the ray's direction is scaled along with its origin,
    // hence the object epsilon of 8. In the last row the rotation takes object y to world z and
    // the quad's normal from +z to -y.
    const row_t rows[] = {
        {"sphere, identity", false, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, -1}, 4, {0, 0, 1}, {0, 0, 1},
         {0, 0, 0}, {0, 0, 0}, 4, 1},
        {"sphere, scaled by 2 and moved", false, {2, 2, 2}, {0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, -1}, 8,
         {10, 0, 2}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, 8, 2},
        {"sphere stretched along z: the normal matrix", false, {1, 1, 2}, {0, 0, 0}, {0, 0, 0}, {0.6f, 0, 10},
         {0, 0, -1}, 8.4f, {0.6f, 0, 1.6f}, {0.6f * n, 0, 0.4f * n}, {0, 0, 0}, {0, 0, 0}, 8.4f, 1},
        {"quad turned 90 degrees about x", true, {1, 1, 1}, {90, 0, 0}, {0, 0, 0}, {0.5f, -5, 0.5f}, {0, 1, 0}, 5,
         {0.5f, 0, 0.5f}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 5, 1},
    };
    for (const instance_class_t& cls : instance_classes)
        for (const row_t& row : rows) {
            SCOPED_TRACE(std::string(cls.name) + ": " + row.what);
            auto node = make_instance(cls.clsid, row.quad ? make_quad() : nullptr,
                                      make_srt(row.scale, row.rotation, row.translation));
            auto scene = make_scene({node});
            test_context_t ctx;
            surface_hit_t hit;
            render_face(scene).intersect(ray_of(row.origin, row.direction), hit, ctx.context);
            // On a miss the remaining fields would mean nothing, so the test stops here unless the
            // one placed instance was hit.
            ASSERT_EQ(hit.instance_id, 0);
            EXPECT_TRUE(near_value(hit.t, row.t, 1e-4f));
            EXPECT_TRUE(near_xyz(hit.P, row.P, 1e-4f));
            EXPECT_TRUE(near_xyz(hit.Ng, row.Ng, 1e-4f));
            // The default material displaces nothing, so the shading normal equals the geometric
            // normal in all rows.
            EXPECT_TRUE(near_xyz(hit.Ns, row.Ng, 1e-4f));
            // A sphere row lists no tangent and is held just to the relation with dPdv below. For
            // the turned quad dPdv is along +z, and (0,0,1) x (0,-1,0) gives the listed S of
            // (1,0,0).
            if (row.S[0] != 0 || row.S[1] != 0 || row.S[2] != 0) {
                EXPECT_TRUE(near_xyz(hit.S, row.S, 1e-4f));
                EXPECT_TRUE(near_xyz(hit.T, row.T, 1e-4f));
            }
            const vector4_t S = normalize(cross(hit.dPdv, hit.Ns));
            EXPECT_TRUE(near_xyz(hit.S, {S.x, S.y, S.z}, 1e-5f));
            // For the sphere scaled by 2 the object epsilon is 8, so the current class expects 16
            // and the deprecated one stays at 8.
            const float expected_epsilon = row.object_epsilon * (cls.measures_scale ? row.scale_factor : 1.0f);
            EXPECT_TRUE(near_value(hit.epsilon_scale, expected_epsilon, 1e-4f));
            // The hit points at the node's own record instead of a copy, so it can be used only
            // while that node is alive.
            EXPECT_EQ(hit.shading, &base_of(node).shading());
            EXPECT_EQ(hit.instance, query<i_instance_t>(node).get());
            EXPECT_EQ(hit.face_group, 0);
        }
}

// The order under test is displacement first, then the transform, then the tangents. Displacing
// after the transform would hand the material a world-space normal and give a different result as
// soon as the instance is turned.
TEST_F(SurfaceInstance, DisplacementRunsInObjectSpaceAndTangentsAreRebuilt)
{
    material_setup_t setup;
    setup.displaces = true;
    // a hit on the sphere's +x side, whose displaced normal is object +z: turned 90 degrees about x it is -y
    auto node = make_instance(api::clsids::SurfaceInstance, nullptr, make_srt({2, 2, 2}, {90, 0, 0}, {0, 0, 0}));
    // Plug 2 is face group 0 on the current class. The update is needed so that the shading record
    // picks up the new material before the scene is hit.
    reconnect(node, 2, make_material(setup));
    node->update(nullptr, false);
    auto scene = make_scene({node});
    test_context_t ctx;
    surface_hit_t hit;
    render_face(scene).intersect(ray_of({5, 0, 0}, {-1, 0, 0}), hit, ctx.context);
    ASSERT_EQ(hit.instance_id, 0);
    // The ray meets the sphere of radius 2 at (2, 0, 0). The turn about x leaves this normal
    // alone, and displacement must not touch the geometric normal either.
    EXPECT_TRUE(near_xyz(hit.Ng, {1, 0, 0}, 1e-5f));
    // Had the material worked in world space, the displaced normal would have stayed at (0, 0, 1).
    EXPECT_TRUE(near_xyz(hit.Ns, {0, -1, 0}, 1e-5f));
    const vector4_t S = normalize(cross(hit.dPdv, hit.Ns));
    // S and T must be perpendicular to the displaced normal. Tangents kept from the undisplaced
    // hit would fit Ng and no longer form a frame with Ns.
    EXPECT_TRUE(near_xyz(hit.S, {S.x, S.y, S.z}, 1e-5f));
    const vector4_t T = cross(hit.Ns, hit.S);
    EXPECT_TRUE(near_xyz(hit.T, {T.x, T.y, T.z}, 1e-5f));
}

// The quad has area 1, so its world area equals the squared length of the transform's first
// column. The other columns do not enter: {3, 1, 1} gives 9 and {1, 5, 5} gives 1.
TEST_F(SurfaceInstance, ScaleOfTheFirstColumnGivesAreaDensityAndEpsilon)
{
    struct row_t {
        xyz_t scale;
        float area_factor;
    };
    for (const instance_class_t& cls : instance_classes)
        for (const row_t row : {row_t{{2, 2, 2}, 4}, row_t{{3, 1, 1}, 9}, row_t{{1, 5, 5}, 1}}) {
            SCOPED_TRACE(std::string(cls.name) + " scale " + std::to_string(row.scale[0]));
            auto node = make_instance(cls.clsid, make_quad(), make_srt(row.scale, {0, 0, 0}, {0, 0, 0}));
            const surface_instance_base_imp_t& base = base_of(node);
            EXPECT_TRUE(near_value(base.area(), row.area_factor));
            EXPECT_TRUE(near_value(base.area_scale(), row.area_factor));
            // The area scale follows the transform in both classes. Only scale(), which feeds the
            // epsilon of a hit, stays at 1 in the deprecated one.
            EXPECT_TRUE(near_value(base.scale(), cls.measures_scale ? row.scale[0] : 1.0f));
            test_context_t ctx;
            surface_hit_t light;
            // The densities are asked for a hit that names nothing but its primitive. With scale 2
            // the object density 1 is divided by the area scale 4, giving 0.25.
            light.primitive_id = 0;
            auto emission = query<i_emission_t>(node);
            EXPECT_TRUE(near_value(emission->emission_position_pdf(light, ctx.context), 1.0f / row.area_factor));
            EXPECT_TRUE(near_value(emission->direct_position_pdf(light, light, ctx.context), 1.0f / row.area_factor));
        }
}

// Checks what the application reads through its own interface: boxes in world space, with an index
// outside the face groups answered by an empty box and not by an error.
TEST_F(SurfaceInstance, TheApplicationsViewOfBoxesAndEdges)
{
    auto quad = make_quad();
    // The count is set before the instance is made, so that its first update already sees two face
    // groups.
    quad_of(quad).groups = 2;
    auto node = make_instance(api::clsids::SurfaceInstance, quad, make_srt({2, 2, 2}, {0, 0, 0}, {1, 0, 0}));
    auto view = query<api::i_surface_instance_t>(node);
    // The six values are the minimum followed by the maximum. The unit quad, scaled by 2 and moved
    // by 1 along x, spans 1 to 3 in x and 0 to 2 in y, and stays flat at z = 0.
    EXPECT_EQ(view->bounds(), (std::array<float, 6>{1, 0, 0, 3, 2, 0}));
    EXPECT_EQ(view->face_group_count(), 2);
    EXPECT_EQ(view->face_group_bounds(1), (std::array<float, 6>{1, 0, 0, 3, 2, 0}));
    // An empty box has its minimum at plus infinity and its maximum at minus infinity, so joining
    // it with another box gives that other box unchanged.
    const std::array<float, 6> empty{INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    EXPECT_EQ(view->face_group_bounds(2), empty);
    // With two groups the valid indices are 0 and 1, so both 2 and -1 lie just outside.
    EXPECT_EQ(view->face_group_bounds(-1), empty);
    // edges are the geometry's, whatever it answers
    EXPECT_TRUE(base_of(node).near_edge(ray_of({0, 0, 1}, {0, 0, -1}), surface_hit_t{}, 0.01f));
    auto none = make_instance(api::clsids::SurfaceInstance, make_impostor(i_surface_geometry_t::iid));
    // Without a usable geometry there is nothing to ask, so the answers are no edge, no face
    // groups and the empty box.
    EXPECT_FALSE(base_of(none).near_edge(ray_of({0, 0, 1}, {0, 0, -1}), surface_hit_t{}, 0.01f));
    EXPECT_EQ(query<api::i_surface_instance_t>(none)->face_group_count(), 0);
    EXPECT_EQ(query<api::i_surface_instance_t>(none)->bounds(), empty);
}

// --- emission ---

TEST_F(SurfaceInstance, AnInstanceWithoutEmittingMaterialsIsNoEmitter)
{
    for (const instance_class_t& cls : instance_classes) {
        SCOPED_TRACE(cls.name);
        auto node = make_instance(cls.clsid, nullptr);
        const surface_instance_base_imp_t& base = base_of(node);
        // The flag, the emitter pointer, the list of light elements and the scene's list of
        // emitters must agree. If one of them still reported an emitter, the renderer would sample
        // a light that has no elements.
        EXPECT_FALSE(base.is_emissive());
        EXPECT_EQ(base.flags() & shading_record_t::emissive_flag, 0u);
        EXPECT_EQ(base.shading().emitter, nullptr);
        EXPECT_TRUE(base.light_elements().empty());
        auto scene = make_scene({node});
        EXPECT_TRUE(render_face(scene).emitters().empty());
    }
}

// Gives one of two face groups an emitting material and checks that the instance lists just the
// primitives of that group, with area, power and box already in world space.
TEST_F(SurfaceInstance, EmittingFaceGroupsListTheirPrimitives)
{
    material_setup_t glowing;
    glowing.flags = material_visible | material_emits;
    glowing.power = 3.0f;
    // The instance reports the largest value per position over its materials: from {2, 5, 1} and
    // {4, 1, 1} it takes 4, 5 and 1. The 4 comes from the material that does not emit, so all
    // materials count.
    glowing.counts = {2, 5, 1};
    material_setup_t dull;
    dull.counts = {4, 1, 1};

    auto quad = make_quad();
    quad_of(quad).groups = 2;
    // Primitive 0 lies in group 1 and primitive 1 in group 0. As the groups are crossed, code that
    // took the primitive's number for its group would list the wrong one.
    quad_of(quad).primitive_groups = {1, 0};
    auto node = make_instance(api::clsids::SurfaceInstance, quad, make_srt({2, 2, 2}, {0, 0, 0}, {1, 0, 0}));
    // Group 0 gets the dull material and group 1 the glowing one, which leaves primitive 0 as the
    // single emitting one.
    reconnect(node, 2, make_material(dull));
    reconnect(node, 3, make_material(glowing));
    node->update(nullptr, false);

    const surface_instance_base_imp_t& base = base_of(node);
    EXPECT_TRUE(base.is_emissive());
    EXPECT_EQ(base.shading().emitter, query<i_emission_t>(node).get());
    EXPECT_EQ(base.material_count_0(), 4);
    EXPECT_EQ(base.material_count_1(), 5);
    EXPECT_EQ(base.material_count_2(), 1);
    ASSERT_EQ(base.light_elements().size(), 1u);
    const light_element_t& element = base.light_elements()[0];
    EXPECT_EQ(element.element, 0);
    // Half the unit quad is 0.5 in object space, and scale 2 multiplies areas by 4, so the
    // element's area is 2.
    EXPECT_TRUE(near_value(element.area, 0.5f * 4));
    EXPECT_EQ(element.power, 3.0f);
    EXPECT_TRUE(near_xyz(element.minimum, {1, 0, 0}));
    EXPECT_TRUE(near_xyz(element.maximum, {3, 2, 0}));

    // The instance without emission comes first, so the emitter's place in the list differs from
    // its place among the instances.
    auto scene = make_scene({make_instance(api::clsids::SurfaceInstance, nullptr), node});
    const auto& emitters = render_face(scene).emitters();
    ASSERT_EQ(emitters.size(), 1u);
    EXPECT_EQ(emitters[0], query<i_emission_t>(node).get());
}

TEST_F(SurfaceInstance, EmittingPrimitivesOfNoAreaCountAsOneAndUnknownGroupsDoNotEmit)
{
    material_setup_t glowing;
    glowing.flags = material_visible | material_emits;
    // a degenerate triangle (its corners on one line) and a proper one
    mesh_testing::mesh_input_t in;
    // The first triangle uses (0,0,0), (1,0,0) and (2,0,0), which lie on the x axis. The second
    // uses (0,0,0), (1,0,0) and (0,1,0) and has area 0.5.
    in.positions = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0};
    in.triangles = {0, 1, 2, 0, 1, 3};
    in.face_groups = {0, 0};
    auto node = make_instance(api::clsids::SurfaceInstance, as_node(mesh_testing::make_mesh(in)));
    reconnect(node, 2, make_material(glowing));
    node->update(nullptr, false);
    const auto& elements = base_of(node).light_elements();
    // Both triangles must be listed, so that element numbers keep matching the mesh's triangles.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].area, 1.0f);
    EXPECT_TRUE(near_value(elements[1].area, 0.5f));

    // a geometry naming a face group the instance has no plug for: that primitive is not listed
    auto quad = make_quad();
    // Group 7 has no entry in an instance with one face group, so looking up its material without
    // a range check would read past the end.
    quad_of(quad).primitive_groups = {0, 7};
    auto other = make_instance(api::clsids::SurfaceInstance, quad);
    reconnect(other, 2, make_material(glowing));
    other->update(nullptr, false);
    ASSERT_EQ(base_of(other).light_elements().size(), 1u);
    EXPECT_EQ(base_of(other).light_elements()[0].element, 0);
}

// Keeps together what an emission test needs. The node's connection is what keeps the material
// alive, so the raw pointer may be used only while the node still holds it.
struct emission_case_t {
    iptr<api::i_node1_t> node;
    iptr<api::i_node1_t> scene;
    test_material_imp_t* material;
};

// A sphere of radius `scale` at the origin whose material emits `emitted` with light value `value`.
emission_case_t emitting_sphere(const instance_class_t& cls, float scale, float emitted, float value)
{
    material_setup_t setup;
    setup.flags = material_visible | material_emits;
    setup.emitted = emitted;
    setup.value = value;
    // The adjoint value differs from the plain one, so a call of the wrong function changes the
    // result: with value 0.5 it would give 2 instead of 1 for an emission of 2.
    setup.adjoint = 2 * value;
    auto node = make_instance(cls.clsid, nullptr, make_srt({scale, scale, scale}, {0, 0, 0}, {0, 0, 0}));
    auto material = make_material(setup);
    reconnect(node, cls.first_material, material);
    // The update carries the emitting material into the shading record before the scene is made
    // from the node.
    node->update(nullptr, false);
    return {node, make_scene({node}), &material_of(material)};
}

// Lights a receiver at height 3 from the top of a sphere and checks the one record that is
// appended: its value, its density per solid angle and its selection weight.
TEST_F(SurfaceInstance, EmissionAtHitGivesOneRecordWithTheSolidAngleDensity)
{
    for (const instance_class_t& cls : instance_classes)
        for (float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::string(cls.name) + " scale " + std::to_string(scale));
            emission_case_t c = emitting_sphere(cls, scale, 2.0f, 0.5f);
            test_context_t ctx;
            // The lanes get different weights so that a result built from one lane alone, or
            // without the weights, does not match.
            for (int i = 0; i < lanes; ++i)
                ctx.context.lane_weight.lane[i] = static_cast<float>(i + 1);
            surface_hit_t receiver;
            receiver.P = {0, 0, 3, 0};
            surface_hit_t light;
            render_face(c.scene).intersect(ray_of({0, 0, 3}, {0, 0, -1}), light, ctx.context);
            ASSERT_EQ(light.instance_id, 0);

            // The list starts out pointing at a sentinel, so the call has to write through tail to
            // change head. After one record, tail must point at that record's next field, ready
            // for the next light to append.
            emission_record_t sentinel{};
            emission_record_t* head = &sentinel;
            emission_record_t** tail = &head;
            // A starting sum other than 0 shows that the call adds its weight and does not
            // overwrite what earlier lights left there.
            float weight_sum = 0.5f;
            query<i_emission_t>(c.node)->emission_at_hit(receiver, light, 1.0f, weight_sum, tail, ctx.context);
            ASSERT_NE(head, nullptr);
            EXPECT_EQ(tail, &head->next);
            EXPECT_EQ(head->next, nullptr);
            // pdf 1 / (4 pi) per object area, over the area scale; distance 3 - scale; cosine 1
            const float density = (3 - scale) * (3 - scale) / (4 * pi) / (scale * scale);
            // With scale 1 the distance is 2 and the density 4 / (4 pi), about 0.318. With scale 2
            // the distance is 1 and the area is four times as large, so the density is about
            // 0.0199.
            EXPECT_TRUE(near_value(head->density, density, 1e-5f));
            // The stored value is emission times light function, 2 x 0.5 = 1, not yet divided by
            // the density; the division enters only the weight.
            for (int i = 0; i < lanes; ++i)
                EXPECT_TRUE(near_value(head->value.lane[i], 2.0f * 0.5f));
            // the mean of value / density times the lane weights 1 .. N, over the build's N lanes
            const float mean_weight = (lanes + 1) / 2.0f;
            // With four lanes the weights 1 to 4 average 2.5, so the record's weight would be 2.5
            // / density.
            EXPECT_TRUE(near_value(head->weight, 1.0f / density * mean_weight, 1e-5f));
            EXPECT_TRUE(near_value(weight_sum, 0.5f + head->weight, 1e-5f));
            EXPECT_EQ(head->lobe_flags, lobe_flags::diffuse | lobe_flags::reflection);
            EXPECT_EQ(head->label, label_t::intern("light"));
            // the light's function is asked from its normal toward the receiver
            const bsdf_call_t& call = c.material->last_call;
            // Here the light is reached by a hit, so the plain function is asked. sample_toward,
            // tested further down, asks the adjoint one.
            EXPECT_FALSE(call.adjoint);
            EXPECT_TRUE(near_xyz(call.wo, {0, 0, 1}, 1e-4f));
            EXPECT_TRUE(near_xyz(call.wi, {0, 0, 1}, 1e-4f));
            EXPECT_EQ(call.u, 0.0f);
            EXPECT_EQ(call.mask, lobe_flags::all);
        }
}

// In each of these cases the call must still end the list by writing null through tail, but leave
// tail and the weight sum as they were, so that the lights after it carry on correctly.
TEST_F(SurfaceInstance, EmissionAtHitAppendsNothingWithoutADensityOrAPool)
{
    emission_case_t c = emitting_sphere(instance_classes[0], 1.0f, 2.0f, 0.5f);
    // the sphere's top as its fill leaves it, exactly
    surface_hit_t light;
    // The hit is filled in by hand because a traced one could carry a small rounding error, and
    // the first row needs a cosine of exactly 0.
    light.primitive_id = 0;
    light.face_group = 0;
    light.P = {0, 0, 1, 0};
    light.Ng = {0, 0, 1, 0};
    light.Ns = light.Ng;
    struct row_t {
        const char* what;
        xyz_t receiver;
        bool pool;
        float value;
    };
    // In the first row the receiver lies at the light point's height, so the direction (1, 0, 0)
    // is perpendicular to the normal (0, 0, 1). A cosine of 0 would mean dividing by zero in the
    // solid-angle density.
    const row_t rows[] = {
        {"receiver on the light's tangent plane", {3, 0, 1}, true, 0.5f},
        {"a light function of value 0", {0, 0, 3}, true, 0.0f},
        {"no pool to place the record in", {0, 0, 3}, false, 0.5f},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        // The material reads its setup when it is called, so no update is needed. Every row sets
        // the value, which also undoes the 0 of the row before.
        c.material->setup.value = row.value;
        test_context_t context({0, 0, 0}, row.pool);
        surface_hit_t receiver;
        receiver.P = vec(row.receiver);
        emission_record_t sentinel{};
        emission_record_t* head = &sentinel;
        emission_record_t** tail = &head;
        float weight_sum = 0.25f;
        query<i_emission_t>(c.node)->emission_at_hit(receiver, light, 1.0f, weight_sum, tail, context.context);
        // The head no longer points at the sentinel, which shows that the list was ended and not
        // simply left alone.
        EXPECT_EQ(head, nullptr);
        EXPECT_EQ(tail, &head);
        EXPECT_EQ(weight_sum, 0.25f);
    }
}

// Light sampling has two halves: prepare_light_sample takes the random numbers and the element,
// and sample_toward then connects the result to one receiver. The test follows one light point
// through both, then reuses it for a second receiver.
TEST_F(SurfaceInstance, SampleTowardDrawsTheLightPointInWorldSpace)
{
    for (const instance_class_t& cls : instance_classes) {
        SCOPED_TRACE(cls.name);
        material_setup_t setup;
        setup.flags = material_visible | material_emits;
        setup.emitted = 3.0f;
        setup.value = 0.25f; // not read: the adjoint value holds the cosine at the light
        setup.adjoint = 0.5f;
        // This density comes back unchanged as emission_density. It differs from the other
        // expected numbers, so a mix-up between the densities would show.
        setup.bsdf_pdf = 0.125f;
        auto quad = make_quad();
        auto node = make_instance(cls.clsid, quad, make_srt({2, 2, 2}, {0, 0, 0}, {1, 0, 0}));
        auto material = make_material(setup);
        reconnect(node, cls.first_material, material);
        node->update(nullptr, false);
        auto emission = query<i_emission_t>(node);

        test_context_t ctx;
        // an element beyond what a float holds exactly reaches the geometry unchanged
        const std::int32_t element = (1 << 24) + 1;
        const float uv[2] = {0.25f, 0.5f};
        // The element and all random numbers go in here. sample_toward takes none, which is what
        // allows one sample to serve several receivers.
        light_sample_t* sample = emission->prepare_light_sample(uv, 0.75f, element, ctx.context);
        ASSERT_NE(sample, nullptr);

        surface_hit_t receiver;
        receiver.P = {2, 1, 4, 0};
        surface_hit_t light;
        light_ray_t ray{};
        std::uint32_t flags = 0;
        label_t label;
        float emission_density = 0, distance = 0;
        spectral_value_t out;
        emission->sample_toward(out, receiver, light, ray, flags, label, emission_density, distance, sample,
                                ctx.context);
        // The element is 16777217. A float has 24 bits of precision and would turn it into
        // 16777216, so the number has to travel as an integer.
        EXPECT_EQ(quad_of(quad).last_sampled_primitive, element);
        // object (0.25, 0.5, 0) scaled by 2 and moved by (1, 0, 0)
        EXPECT_TRUE(near_xyz(light.P, {1.5f, 1, 0}));
        EXPECT_EQ(light.instance, query<i_instance_t>(node).get());
        EXPECT_EQ(light.shading, &base_of(node).shading());
        // From the light point (1.5, 1, 0) to the receiver (2, 1, 4) the offset is (0.5, 0, 4), so
        // the squared distance is 16.25 and the length about 4.031. The ray's direction runs from
        // the receiver to the light, hence the minus signs below.
        const float length = std::sqrt(0.25f + 0 + 16);
        EXPECT_TRUE(near_value(distance, length, 1e-5f));
        EXPECT_TRUE(near_xyz(ray.direction, {-0.5f / length, 0, -4 / length}, 1e-5f));
        // area density 1 / 4 in world area; cosine 4 / length at the light
        const float density = 0.25f * length * length / (4 / length);
        // The numbers are 0.25 x 16.25 = 4.0625, divided by the cosine of about 0.992, which gives
        // about 4.094 per solid angle.
        EXPECT_TRUE(near_value(ray.density, density, 1e-4f));
        // the adjoint value 0.5 holds the cosine at the light already: emitted x f / (pA d^2), which is the
        // radiance over the solid-angle density
        for (int i = 0; i < lanes; ++i)
            EXPECT_TRUE(near_value(out.lane[i], 3.0f * 0.5f / (0.25f * length * length), 1e-4f));
        EXPECT_EQ(emission_density, 0.125f);
        EXPECT_EQ(label, label_t::intern("light"));
        const bsdf_call_t& call = material_of(material).last_call;
        EXPECT_TRUE(call.adjoint);
        // wo is the light's normal and wi points from the light to the receiver, the reverse of
        // the ray's direction.
        EXPECT_TRUE(near_xyz(call.wo, {0, 0, 1}));
        EXPECT_TRUE(near_xyz(call.wi, {0.5f / length, 0, 4 / length}, 1e-5f));
        // The third random number given at preparation arrives at the light function unchanged.
        EXPECT_EQ(call.u, 0.75f);
        EXPECT_EQ(call.mask, lobe_flags::all);

        // the prepared half is read-only: a second receiver gets the same light point, drawn once
        quad_of(quad).last_sampled_primitive = -1;
        surface_hit_t other_receiver;
        other_receiver.P = {1.5f, 1, 2, 0};
        surface_hit_t other_light;
        emission->sample_toward(out, other_receiver, other_light, ray, flags, label, emission_density, distance,
                                sample, ctx.context);
        // The marker set above is still -1, so the geometry was not asked again for this receiver.
        EXPECT_EQ(quad_of(quad).last_sampled_primitive, -1);
        EXPECT_TRUE(near_xyz(other_light.P, {1.5f, 1, 0}));
        // This receiver stands straight above the light point at height 2, so the distance is 2
        // and the direction points straight down.
        EXPECT_TRUE(near_value(distance, 2.0f, 1e-5f));
        EXPECT_TRUE(near_xyz(ray.direction, {0, 0, -1}, 1e-5f));

        // a geometry that draws no point: zero and distance 0
        quad_of(quad).density = 0.0f;
        // A new sample is needed, because the earlier one still holds the point that was drawn
        // while the density was positive. Preparing succeeds even now; the failure shows in
        // sample_toward.
        sample = emission->prepare_light_sample(uv, 0.75f, element, ctx.context);
        ASSERT_NE(sample, nullptr);
        // The 7 is there to be overwritten: the call must report distance 0 itself and not leave
        // the caller's old value standing.
        distance = 7;
        emission->sample_toward(out, receiver, light, ray, flags, label, emission_density, distance, sample,
                                ctx.context);
        EXPECT_EQ(distance, 0.0f);
        for (int i = 0; i < lanes; ++i)
            EXPECT_EQ(out.lane[i], 0.0f);
    }
}

// An emission that depends on nothing but the wavelengths may be evaluated once at preparation and
// reused. The counter of emission calls shows when the kept value is used and when the material is
// asked again.
TEST_F(SurfaceInstance, SampleTowardKeepsTheEmissionOnlyForTheWavelengthsItWasPreparedAt)
{
    const instance_class_t& cls = instance_classes[0];
    material_setup_t setup;
    setup.flags = material_visible | material_emits;
    setup.emitted = 2.0f;
    setup.adjoint = 1.0f;
    auto node = make_instance(cls.clsid, make_quad(), make_srt({1, 1, 1}, {0, 0, 0}, {0, 0, 0}));
    auto material = make_material(setup);
    reconnect(node, cls.first_material, material);
    node->update(nullptr, false);
    auto emission = query<i_emission_t>(node);
    test_material_imp_t& m = material_of(material);

    // Two pixel samples whose wavelengths differ in every lane: 400, 410, ... against 405, 415,
    // ... A kept value used for the wrong set is off by the ratio of the two.
    pixel_sample_head_t first{}, second{};
    for (int i = 0; i < lanes; ++i) {
        first.wavelengths.lambda.lane[i] = 400.0f + 10.0f * static_cast<float>(i);
        second.wavelengths.lambda.lane[i] = 405.0f + 10.0f * static_cast<float>(i);
    }
    // Each row names the pixel sample in force while the light is prepared and the one in force
    // while it is used, and how often the emission must then be read for one receiver.
    struct row_t {
        const char* what;
        bool by_wavelength;
        const pixel_sample_head_t* prepared_at;
        const pixel_sample_head_t* lit_at;
        float emitted_at_preparation;
        int emissions_read_per_receiver;
    };
    const row_t rows[] = {
        {"the same wavelengths read the kept value", true, &first, &first, 2.0f, 0},
        {"another wavelength set reads the emission again", true, &first, &second, 2.0f, 1},
        {"one sample's wavelengths are not another's", true, &second, &first, 2.0f, 1},
        {"an emission that reads more than the wavelengths is read every time", false, &first, &first, 2.0f, 1},
        // a new pass prepares its samples anew, so an edit between passes is seen
        {"a sample prepared after an edit reads the edited emission", true, &first, &first, 5.0f, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        // The setup is changed directly on the material, without an update of the node. The last
        // row's new emission is seen because the light sample is prepared after the change.
        m.setup.by_wavelength = row.by_wavelength;
        m.setup.emitted = row.emitted_at_preparation;
        test_context_t ctx;
        ctx.context.pixel_sample = row.prepared_at;
        const float uv[2] = {0.5f, 0.5f};
        light_sample_t* sample = emission->prepare_light_sample(uv, 0.5f, 0, ctx.context);
        ASSERT_NE(sample, nullptr);

        // The swap between the two halves is the point of the test: the same light sample may be
        // used under another pixel sample, and then the kept emission no longer applies.
        ctx.context.pixel_sample = row.lit_at;
        // Two receivers share one light sample. In the rows that expect a read it must happen for
        // the second receiver too, so the first one's reading has not been kept in its place.
        for (const xyz_t& at : {xyz_t{0.5f, 0.5f, 1}, xyz_t{0.5f, 0.5f, 2}}) {
            surface_hit_t receiver;
            receiver.P = vec(at);
            surface_hit_t light;
            light_ray_t ray{};
            std::uint32_t flags = 0;
            label_t label;
            float emission_density = 0, distance = 0;
            spectral_value_t out;
            // The count is taken after the preparation, so the read made there is not charged to
            // the receiver.
            const int calls = m.emission_calls;
            emission->sample_toward(out, receiver, light, ray, flags, label, emission_density, distance, sample,
                                    ctx.context);
            EXPECT_EQ(m.emission_calls - calls, row.emissions_read_per_receiver);
            // straight above the point: density 1 and cosine 1, so the value is emitted / d^2
            const float d2 = distance * distance;
            for (int i = 0; i < lanes; ++i) {
                // With dependence on wavelength the emission is the set value times lambda. In the
                // second row lane 0 expects 2 x 405 = 810, while the value kept from preparation
                // would give 800.
                const float lambda = row.by_wavelength ? row.lit_at->wavelengths.lambda.lane[i] : 1.0f;
                EXPECT_TRUE(near_value(out.lane[i] * d2, row.emitted_at_preparation * lambda, 1e-5f)) << "lane " << i;
            }
        }
    }
}

// Covers paths that start on the light: drawing a point with its emission, and evaluating the
// light vertex again at that point. Unlike sample_toward, neither needs a receiver.
TEST_F(SurfaceInstance, LightVertexAndLightPathStart)
{
    material_setup_t setup;
    setup.flags = material_visible | material_emits;
    setup.emitted = 3.0f;
    auto quad = make_quad();
    auto node = make_instance(api::clsids::SurfaceInstance, quad, make_srt({2, 2, 2}, {0, 0, 0}, {0, 0, 0}));
    reconnect(node, 2, make_material(setup));
    node->update(nullptr, false);
    auto emission = query<i_emission_t>(node);
    test_context_t ctx;

    surface_hit_t light;
    bsdf_t* bsdf = nullptr;
    float area_density = 0;
    spectral_value_t out;
    const float uv[2] = {0.5f, 0.25f};
    emission->sample_emission(out, light, bsdf, area_density, uv, 1, ctx.context);
    // uv (0.5, 0.25) is scaled by 2. The hit has no instance here, unlike the one from
    // sample_toward, but it does carry the shading record.
    EXPECT_TRUE(near_xyz(light.P, {1, 0.5f, 0}));
    EXPECT_EQ(light.instance, nullptr);
    EXPECT_EQ(light.shading, &base_of(node).shading());
    // The object-space epsilon is 0.5, the largest coordinate of the drawn point, and the
    // instance's scale of 2 makes it 1.
    EXPECT_EQ(light.epsilon_scale, 0.5f * 2);
    EXPECT_NE(bsdf, nullptr);
    EXPECT_TRUE(near_value(area_density, 0.25f));
    // The emission comes back already divided by the area density: 3 / 0.25 = 12.
    for (int i = 0; i < lanes; ++i)
        EXPECT_TRUE(near_value(out.lane[i], 3.0f / 0.25f));

    bsdf = nullptr;
    // This call reads the hit that sample_emission filled in, so the order of the two matters. It
    // returns the plain emission of 3 and reports the density separately.
    emission->eval_light_vertex(out, light, bsdf, area_density, ctx.context);
    EXPECT_NE(bsdf, nullptr);
    EXPECT_TRUE(near_value(area_density, 0.25f));
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(out.lane[i], 3.0f);

    // a point drawn with density 0 starts no light path (rather than one of the largest float)
    quad_of(quad).density = 0.0f;
    // Both outputs held other values before, 0.25 and 3, so the zeros must be written by this
    // call. Dividing by the density of 0 is what the early end avoids.
    emission->sample_emission(out, light, bsdf, area_density, uv, 1, ctx.context);
    EXPECT_EQ(area_density, 0.0f);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(out.lane[i], 0.0f);
}

// A copy has a shading record of its own, but its owner and emitter still lead to the source, so a
// hit on the copy is credited to the node the user knows.
TEST_F(SurfaceInstance, CopyReportsTheSourceAsOwnerAndEmitter)
{
    material_setup_t setup;
    setup.flags = material_visible | material_emits;
    auto node = make_instance(api::clsids::SurfaceInstance, make_quad(), make_srt({3, 3, 3}, {0, 0, 0}, {0, 0, 0}));
    reconnect(node, 2, make_material(setup));
    node->update(nullptr, false);
    const surface_instance_base_imp_t& source = base_of(node);

    surface_instance_base_imp_t copy(iface::identity(node).get(), source);
    EXPECT_EQ(copy.shading().owner, source.shading().owner);
    EXPECT_EQ(copy.shading().emitter, source.shading().emitter);
    EXPECT_EQ(copy.shading().flags, source.shading().flags);
    ASSERT_EQ(copy.shading().face_groups.size(), 1u);
    EXPECT_EQ(copy.shading().face_groups[0].material, source.shading().face_groups[0].material);
    // The scale is taken over from the source while the matrices start as identity. The two
    // therefore do not match in a fresh copy, and the scale cannot have been computed from the
    // copy's matrix.
    EXPECT_EQ(copy.scale(), 3.0f);
    EXPECT_EQ(copy.geometry(), source.geometry());
    EXPECT_TRUE(near_xyz(copy.matrices().matrix.x_axis, {1, 0, 0}, 0));
    // The copy keeps the emitter pointer but lists neither itself nor any light elements; asking
    // it for these gives nothing, where the source would answer.
    EXPECT_TRUE(copy.surface_instances().empty());
    EXPECT_TRUE(copy.light_elements().empty());
}

// --- bad input ---

TEST_F(SurfaceInstance, SourcesThatDoNotAnswerTheirPlugsInterface)
{
    for (const instance_class_t& cls : instance_classes) {
        SCOPED_TRACE(cls.name);
        // a "geometry" that is none: no face groups, no material plugs, an empty box, nothing to fill
        auto node = make_instance(cls.clsid, make_impostor(i_surface_geometry_t::iid));
        // No face groups means no material plugs, so the fixed plugs alone are active.
        EXPECT_EQ(active_indices(node), range(0, cls.first_material));
        const surface_instance_base_imp_t& base = base_of(node);
        EXPECT_TRUE(base.bounds().empty());
        EXPECT_EQ(base.area(), 0.0f);
        EXPECT_EQ(base.embree_scene(), nullptr);
        // The shading record keeps one face group even when the geometry has none, so looking up
        // group 0 stays within the vector.
        EXPECT_EQ(base.shading().face_groups.size(), 1u);
        surface_hit_t hit;
        test_context_t ctx;
        // With no geometry to ask, fill_hit must return without a crash and still set the shading
        // record, so the hit does not carry a null one.
        base.fill_hit(ray_of({0, 0, 0}, {0, 0, 1}), hit, ctx.context);
        EXPECT_EQ(hit.shading, &base.shading());
        auto scene = make_scene({node});
        // An instance without geometry is left out of the scene's list and takes up no instance
        // id.
        EXPECT_TRUE(render_face(scene).surface_instances().empty());

        // a "material" that is none clears its face group rather than keeping the last material
        auto sphere = make_instance(cls.clsid, nullptr);
        // The default material must be in place first, or the null check after the reconnection
        // would prove nothing.
        EXPECT_NE(base_of(sphere).shading().face_groups[0].material, nullptr);
        reconnect(sphere, cls.first_material, make_impostor(i_material_t::iid));
        sphere->update(nullptr, false);
        EXPECT_EQ(base_of(sphere).shading().face_groups[0].material, nullptr);
        // The flags are cleared together with the pointer; flags left behind would describe a
        // material that is no longer there.
        EXPECT_EQ(base_of(sphere).shading().face_groups[0].material_flags, 0);

        // a "transform" that is none keeps the last matrices
        auto moved = make_instance(cls.clsid, nullptr, make_srt({1, 1, 1}, {0, 0, 0}, {5, 0, 0}));
        // The impostor takes the transform plug after a translation of 5 was in effect. Unlike a
        // material, a transform without an answer changes nothing, so the instance stays where it
        // was.
        reconnect(moved, 1, make_impostor(i_transform_t::iid));
        moved->update(nullptr, false);
        EXPECT_TRUE(near_xyz(base_of(moved).matrices().matrix.origin, {5, 0, 0}, 0));
    }
}

// Hits are carried between object and world space with the matrix and its inverse. Where one of
// them is not finite the instance gets an empty box and the scene leaves it out, without
// disturbing its neighbours.
TEST_F(SurfaceInstance, TransformsWithoutAFiniteInverseLeaveTheInstanceUnplaced)
{
    transform_data_t nan_record = identity_transform_data;
    nan_record.matrix.origin.x = std::numeric_limits<float>::quiet_NaN();
    struct row_t {
        const char* what;
        iptr<api::i_node1_t> transform;
    };
    // The rows cover a matrix that is not a number, one that cannot be inverted because x
    // collapses to 0, and one with an infinite entry.
    const row_t rows[] = {
        {"NaN translation", make_test_transform(nan_record)},
        {"scale 0", make_srt({0, 1, 1}, {0, 0, 0}, {0, 0, 0})},
        {"infinite scale", make_test_transform(make_transform_data(
                               identity_affine_matrix, {{INFINITY, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}))},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        // The bad instance comes first in the scene, so the good one gets id 0 only if ids are
        // given to placed instances alone.
        auto bad = make_instance(api::clsids::SurfaceInstance, nullptr, row.transform);
        EXPECT_TRUE(base_of(bad).bounds().empty());
        auto good = make_instance(api::clsids::SurfaceInstance, nullptr, make_srt({1, 1, 1}, {0, 0, 0}, {0, 0, 4}));
        auto scene = make_scene({bad, good});
        ASSERT_EQ(render_face(scene).surface_instances().size(), 1u);
        EXPECT_EQ(placement_of(scene, good), 0);
        test_context_t ctx;
        surface_hit_t hit;
        render_face(scene).intersect(ray_of({0, 0, 10}, {0, 0, -1}), hit, ctx.context);
        EXPECT_EQ(hit.instance_id, 0);
        // The good sphere is centred at z = 4, so the ray from z = 10 meets its top at z = 5.
        EXPECT_TRUE(near_xyz(hit.P, {0, 0, 5}));
    }
}

// Covers a geometry that breaks its own limits: it reports face group 5 while it has one group,
// and later a count of -3.
TEST_F(SurfaceInstance, AFaceGroupTheGeometryShouldNotReportFallsBackToTheFirst)
{
    auto quad = make_quad();
    quad_of(quad).reported_group = 5;
    auto node = make_instance(api::clsids::SurfaceInstance, quad);
    auto scene = make_scene({node});
    test_context_t ctx;
    surface_hit_t hit;
    render_face(scene).intersect(ray_of({0.5f, 0.5f, 1}, {0, 0, -1}), hit, ctx.context);
    ASSERT_EQ(hit.instance_id, 0);
    // The number is brought back to 0, which has an entry, before it is used to look up a
    // material.
    EXPECT_EQ(hit.face_group, 0);

    // and a negative face-group count is none
    quad_of(quad).groups = -3;
    // The count was changed on the geometry behind the node's back. Connecting it again and
    // updating makes the instance read the new count.
    reconnect(node, 0, quad);
    node->update(nullptr, false);
    // A count of -3 is treated as 0. Added to the first material plug unchecked, it would give an
    // end of -1, below the fixed plugs.
    EXPECT_EQ(active_indices(node), range(0, 2));
}

// --- stored bodies ---

TEST_F(SurfaceInstance, FreshBodiesAreTheNodeBodyWithTheFixedPlugs)
{
    // The ids are spelled out as text and not taken from the constants in the code, so a constant
    // changed by accident fails here before it makes stored scenes unreadable.
    const stored_plug_t geometry{"geometry", {parse_guid("{EF53DA7E-6247-4a1e-A3A2-12545544D701}")}};
    const stored_plug_t transform{"transform", {parse_guid("{7EC45240-04A2-49ad-AE7D-06202F2C09FC}")}};
    const stored_plug_t precedence{"medium precedence", {parse_guid("{C80D5890-A36C-454f-9C85-98F2E955BFC1}")}};
    struct row_t {
        const char* clsid;
        std::vector<stored_plug_t> plugs;
    };
    // The plugs are listed in index order. The deprecated class differs from the current one by
    // the third plug alone, which is why the two bodies cannot be swapped.
    const row_t rows[] = {
        {"{3BCBCA98-5616-401C-B128-8DBE36439C43}", {geometry, transform}},
        {"{BE1D696C-E64D-4e2e-8197-2DEC1F91C57B}", {geometry, transform, precedence}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.clsid);
        auto read = testing::read_back_new_node(parse_guid(row.clsid), row.plugs);
        ASSERT_TRUE(read);
        // The body holds fixed plugs without sources, so the update has to supply the defaults,
        // and an area of 4 pi shows that the sphere arrived.
        read->update(nullptr, false);
        EXPECT_TRUE(near_value(base_of(read).area(), 4 * pi));
    }
}

// Writes a deprecated instance with four face groups, reads it back and checks that it did not
// turn into the current class, which would move its materials from plugs 3 to 6 onto 2 to 5.
TEST_F(SurfaceInstance, ADeprecatedInstanceReadBackKeepsItsClassAndMaterialPlugs)
{
    auto node = make_instance(api::clsids::SurfaceInstance_Deprecated, mesh_with_groups(4));
    // The 9 differs from the default of 1, so finding it after reading shows that it came from the
    // stream and not from a new default source.
    query<api::i_int_t>(source_of(node, 2))->set_value(9);
    node->update(nullptr, false);
    auto read = read_stream(write_stream(node));
    ASSERT_TRUE(read);
    EXPECT_EQ(clsid_of(read), api::clsids::SurfaceInstance_Deprecated);
    // This is checked before any update, so the four material plugs and their sources were
    // restored from the stored body and not rebuilt from the mesh.
    EXPECT_EQ(active_indices(read), range(0, 7));
    for (std::int32_t index = 3; index < 7; ++index) {
        EXPECT_EQ(read->plugs().at(index)->name(), "material");
        EXPECT_EQ(clsid_of(source_of(read, index)), api::clsids::GenericMaterial);
    }
    EXPECT_EQ(query<i_int_t>(source_of(read, 2))->value(), 9);
    // The update after reading must find the stored plugs already fitting the four face groups and
    // neither add nor drop one.
    read->update(nullptr, false);
    EXPECT_EQ(base_of(read).shading().face_groups.size(), 4u);
    EXPECT_EQ(active_indices(read), range(0, 7));
    // written again under its own class id
    EXPECT_EQ(write_stream(read).substr(8, 16), hex("{BE1D696C-E64D-4e2e-8197-2DEC1F91C57B}"));
}

} // namespace
} // namespace quorvel
