// Instancer copies: what they take from their source and what they compute from their matrix, the
// interface lookup that hands the node id to the source, hits and emission through a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/scene/instancer_testing.h"

namespace quorvel {
namespace {

using namespace instancer_testing;

struct InstancerInstance : SceneTest {
};

// Takes the x, y and z axes and then the origin as plain triples and fills in the fourth
// components: 0 for the axes, which are directions, and 1 for the origin, which is a point.
affine_matrix_t matrix_of(const std::array<xyz_t, 4>& columns)
{
    affine_matrix_t m;
    // The table of member addresses lets the loop reach the four named columns by index.
    vector4_t* out[4] = {&m.x_axis, &m.y_axis, &m.z_axis, &m.origin};
    for (int c = 0; c < 4; ++c)
        *out[c] = vector4_t{columns[c][0], columns[c][1], columns[c][2], c == 3 ? 1.0f : 0.0f};
    return m;
}

// Scales by `scale`, turns a quarter about z and moves to `origin`.
affine_matrix_t placement(float scale, const xyz_t& origin)
{
    // The x axis goes to +y and the y axis to -x. With scale 3 and origin (1, 2, 3), the point (1,
    // 1, 0) lands at (1 - 3, 2 + 3, 3) = (-2, 5, 3).
    return matrix_of({{{0, scale, 0}, {-scale, 0, 0}, {0, 0, scale}, origin}});
}

// The copy holds its source without a reference, so the caller must keep `source` alive for as
// long as the result. A failed create is reported but does not stop the test; the pointer returned
// is then empty.
iptr<i_surface_instance_t> make_copy(const iptr<api::i_node1_t>& source, const affine_matrix_t& matrix)
{
    iptr<i_surface_instance_t> copy;
    EXPECT_TRUE(instancer_instance_t::create(nullptr, query<i_surface_instance_t>(source).get(), matrix,
                                             i_surface_instance_t::iid, copy.slot()));
    return copy;
}

// Takes the surface interface itself, which a copy of a copy needs: asking a copy for its node
// gives the source's node, so the overload above could not be handed a copy.
iptr<i_surface_instance_t> make_copy(i_surface_instance_t* source, const affine_matrix_t& matrix)
{
    iptr<i_surface_instance_t> copy;
    EXPECT_TRUE(instancer_instance_t::create(nullptr, source, matrix, i_surface_instance_t::iid, copy.slot()));
    return copy;
}

// The cast is to a reference, so an object of another class throws std::bad_cast instead of giving
// null. The result is valid while `copy` lives.
const surface_instance_base_imp_t& base_of(const iptr<i_surface_instance_t>& copy)
{
    return dynamic_cast<const surface_instance_base_imp_t&>(*copy);
}

// An implementation of the interface that is not one of the core's surface instances.
class foreign_instance_t final : public i_surface_instance_t {
public:
    // Answers two ids and refuses the rest, the node id among them. The slot is released before
    // the check, so a refusal does not leave an earlier pointer in it.
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        if (iid != iface::i_unknown_t::iid && iid != i_surface_instance_t::iid)
            return false;
        *static_cast<void**>(out) = static_cast<i_surface_instance_t*>(this);
        return true;
    }
    // The counts are constant because the tests keep this object on the stack: a release must not
    // delete it.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    // Placeholder answers that satisfy the interface; create turns the object down by its class
    // before it would ask for them.
    bounding_box_t bounds() const override { return {}; }
    RTCScene embree_scene() const override { return nullptr; }
    std::size_t primitive_count() const override { return 0; }
    affine_matrix_t transform() const override { return identity_affine_matrix; }
    float area() const override { return 0; }
    std::int32_t material_count_0() const override { return 1; }
    std::int32_t material_count_1() const override { return 1; }
    std::int32_t material_count_2() const override { return 1; }
};

// The three refusals come from three different places: the check of the outer object, the cast of
// the source, and the lookup of the requested id on a copy already under construction.
TEST_F(InstancerInstance, CreateRefusesWhatItCannotMake)
{
    auto source = quad_instance();
    i_surface_instance_t* instance = query<i_surface_instance_t>(source).get();

    // Any non-null outer object would do here, since create tests it together with the id before
    // it looks at the source. The source's identity is simply at hand.
    iptr<iface::i_unknown_t> outer = iface::identity(source);
    iptr<i_surface_instance_t> copy;
    EXPECT_FALSE(instancer_instance_t::create(outer, instance, identity_affine_matrix, i_surface_instance_t::iid,
                                              copy.slot()));
    EXPECT_FALSE(copy);

    foreign_instance_t foreign;
    EXPECT_FALSE(instancer_instance_t::create(nullptr, &foreign, identity_affine_matrix, i_surface_instance_t::iid,
                                              copy.slot()));
    EXPECT_FALSE(copy);

    // an id the copy does not answer: nothing is kept
    iptr<iface::i_serializable_t> serializable;
    // The source is acceptable this time, so the failure can come only from the id. The copy lists
    // this id among its supported interfaces, yet its lookup does not answer it.
    EXPECT_FALSE(instancer_instance_t::create(nullptr, instance, identity_affine_matrix,
                                              iface::i_serializable_t::iid, serializable.slot()));
    EXPECT_FALSE(serializable);
}

TEST_F(InstancerInstance, InterfaceLookup)
{
    auto source = quad_instance();
    auto copy = make_copy(source, identity_affine_matrix);
    struct case_t {
        const char* name;
        iface::guid_t iid;
        bool answered;
    };
    const case_t cases[] = {
        {"i_unknown_t", iface::i_unknown_t::iid, true},
        {"i_instance_t", i_instance_t::iid, true},
        {"i_surface_instance_t", i_surface_instance_t::iid, true},
        {"api::i_surface_instance_t", api::i_surface_instance_t::iid, true},
        {"i_multi_surface_instance_t", i_multi_surface_instance_t::iid, true},
        {"i_emission_t", i_emission_t::iid, true},
        // listed among the supported interfaces, yet a copy cannot be stored
        {"i_serializable_t", iface::i_serializable_t::iid, false},
        {"the unanswered marker", "{448BE3AD-68C6-406b-A028-4298E7CBFCB5}"_guid, false},
        {"i_transform_t", i_transform_t::iid, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        iptr<iface::i_unknown_t> answer;
        // The return value and the slot are checked separately, so a lookup that returns false but
        // leaves a pointer behind, or returns true with an empty slot, fails the test.
        EXPECT_EQ(copy->query_interface(c.iid, answer.slot()), c.answered);
        EXPECT_EQ(static_cast<bool>(answer), c.answered);
        if (answer) { // every part belongs to the copy itself
            // Interface pointers of one object may have different addresses, so sameness is judged
            // by comparing identities.
            EXPECT_EQ(iface::identity(answer), iface::identity(copy));
        }
    }

    // the node id leads to the source's node, through any chain of copies
    EXPECT_EQ(query<api::i_node1_t>(copy), source);
    // The lookup takes two hops: the outer copy passes the node id to `copy`, which passes it to
    // `source`. `copy` is declared first and so is destroyed last, as the unreferenced link to it
    // requires.
    auto copy_of_copy = make_copy(copy.get(), identity_affine_matrix);
    EXPECT_EQ(query<api::i_node1_t>(copy_of_copy), source);
    // and fails where the source's lookup fails
    foreign_instance_t foreign;
    EXPECT_FALSE(query<api::i_node1_t>(static_cast<i_surface_instance_t*>(&foreign)));
}

TEST_F(InstancerInstance, ItsNodePartIsAFormOnly)
{
    auto source = quad_instance();
    auto copy = make_copy(source, identity_affine_matrix);
    // The node part is reached by a cast, because a query for the node id would return the
    // source's node and the checks below would examine the wrong object.
    const auto& node = dynamic_cast<const instancer_instance_imp_t&>(*copy);
    const iface::guid_set listed{api::i_node1_t::iid,
                                 api::i_surface_instance_t::iid,
                                 i_surface_instance_t::iid,
                                 i_multi_surface_instance_t::iid,
                                 i_instance_t::iid,
                                 i_emission_t::iid,
                                 "{448BE3AD-68C6-406b-A028-4298E7CBFCB5}"_guid,
                                 iface::i_serializable_t::iid};
    // The list is compared as a whole, including the two ids that InterfaceLookup shows to be
    // refused: being listed does not mean being answered.
    EXPECT_EQ(node.supported_interfaces(), listed);
    EXPECT_TRUE(node.plugs().empty());
    EXPECT_EQ(iface::any_map_get<std::string>(*node.metadata(), "desc"), "Instancer instance.");
    EXPECT_EQ(iface::any_map_get<std::vector<std::string>>(*node.metadata(), "refs").size(), 1u);
    EXPECT_TRUE(iface::any_map_get<iface::any_map>(*node.metadata(), "plug_info").empty());
}

// Separates what follows the copy's matrix (box, area scale, inverse) from what is inherited (the
// scale). The rows vary the two scales independently, so a mix-up of them shows as a wrong number.
TEST_F(InstancerInstance, PlacedByItsMatrixWithTheSourcesScale)
{
    struct case_t {
        const char* name;
        iface::guid_t source_class;
        float source_scale;
        float copy_scale;
        float kept_scale; // the copy's scale: its source's
    };
    // In the third row the transform scales by 2 but the expected scale is 1, unlike the second
    // row with the same numbers: the two source classes differ in the scale they report.
    const case_t cases[] = {
        {"unscaled source, copy scaled by 3", api::clsids::SurfaceInstance, 1, 3, 1},
        {"source scaled by 2, copy scaled by 3", api::clsids::SurfaceInstance, 2, 3, 2},
        {"deprecated source scaled by 2", api::clsids::SurfaceInstance_Deprecated, 2, 3, 1},
        {"copy scaled by 0.5", api::clsids::SurfaceInstance, 1, 0.5f, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const float s = c.source_scale;
        auto source = make_instance(c.source_class, make_quad(), make_srt({s, s, s}, {0, 0, 0}, {0, 0, 0}));
        // This matrix replaces the source's own transform and is not combined with it, so the
        // expected values below contain copy_scale and never source_scale.
        const affine_matrix_t matrix = placement(c.copy_scale, {1, 2, 3});
        auto copy = make_copy(source, matrix);
        const surface_instance_base_imp_t& base = base_of(copy);

        // A comparison of bytes, not a tolerance: the matrix has to come back exactly as it was
        // given.
        EXPECT_EQ(std::memcmp(copy->transform().data(), matrix.data(), sizeof matrix), 0);
        // Compares addresses: the interface must hand out the matrix inside the copy's own record,
        // not that of the source.
        EXPECT_EQ(query<i_instance_t>(copy)->transform(), &base.matrices().matrix);
        EXPECT_EQ(base.scale(), c.kept_scale);
        // Area grows with the square of the scale: 3 gives 9 and an inverse of 1/9, 0.5 gives 0.25
        // and an inverse of 4.
        const float area_scale = c.copy_scale * c.copy_scale;
        EXPECT_TRUE(near_value(base.area_scale(), area_scale));
        EXPECT_TRUE(near_value(base.inverse_area_scale(), 1 / area_scale));
        EXPECT_TRUE(near_value(copy->area(), area_scale)); // the quad's area is 1

        // the inverse undoes the matrix; the normal matrix keeps the quad's normal a normal
        const vector4_t p{0.25f, -2, 7, 0};
        EXPECT_TRUE(near_xyz(apply_to_point(base.matrices().inverse_matrix, apply_to_point(matrix, p)),
                             {p.x, p.y, p.z}));
        EXPECT_TRUE(near_xyz(normalize(apply_to_direction(base.matrices().normal_matrix, vector4_t{0, 0, 1, 0})),
                             {0, 0, 1}));

        // the quad's box [0, 1]^2 x 0: x in [origin - scale, origin], y in [origin, origin + scale]
        const bounding_box_t box = copy->bounds();
        // With scale 3 the box runs from (-2, 2, 3) to (1, 5, 3). The quarter turn sends the
        // quad's y extent towards -x, which is why the scale is subtracted in x and added in y.
        EXPECT_TRUE(near_xyz(box.minimum, {1 - c.copy_scale, 2, 3}));
        EXPECT_TRUE(near_xyz(box.maximum, {1, 2 + c.copy_scale, 3}));

        // its only surface instance is itself
        const auto& list = query<i_multi_surface_instance_t>(copy)->surface_instances();
        // The assertion stops the test on an empty list, before element 0 is read.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0], copy.get());
        EXPECT_EQ(copy->embree_scene(), query<i_surface_instance_t>(source)->embree_scene());
    }
}

TEST_F(InstancerInstance, HitsThroughACopyKeepTheSourcesEpsilonScale)
{
    auto source = quad_instance();
    auto copy = make_copy(source, placement(3, {1, 2, 3}));
    // the copy's quad spans x in [-2, 1], y in [2, 5] at z = 3, facing +z
    const ray_t ray = ray_of({0, 4, 10}, {0, 0, -1});
    // The hit is filled in by hand as if a ray had been traced: from z = 10 down to the quad at z
    // = 3 is t = 7. With u and v at 0 the barycentric point would be a corner, so the expected (0,
    // 4, 3) has to come from the ray and t.
    surface_hit_t hit;
    hit.instance_id = 0;
    hit.primitive_id = 0;
    hit.u = 0;
    hit.v = 0;
    hit.t = 7;
    test_context_t ctx;
    query<i_instance_t>(copy)->fill_hit(ray, hit, ctx.context);
    EXPECT_TRUE(near_xyz(hit.P, {0, 4, 3}));
    EXPECT_TRUE(near_xyz(hit.Ng, {0, 0, 1}));
    // The hit names the copy and the copy's shading record, while the owner in that record is
    // still the source's.
    EXPECT_EQ(hit.instance, query<i_instance_t>(copy).get());
    EXPECT_EQ(hit.shading, &base_of(copy).shading());
    EXPECT_EQ(hit.shading->owner, iface::identity(source).get());
    // the quad's own epsilon scale in object space (the largest of |P| and t there) times the source's
    // scale 1, not the copy's 3
    const vector4_t object_p = apply_to_point(base_of(copy).matrices().inverse_matrix, hit.P);
    // The world point (0, 4, 3) is (2/3, 1/3, 0) in object space, so t is the largest value and
    // the result is 7. Had the copy's own scale been used, it would be 21.
    EXPECT_TRUE(near_value(hit.epsilon_scale, std::max(max_abs3(object_p), 7.0f)));
}

TEST_F(InstancerInstance, ACopyOfAnEmittingSourceEmitsWithTheSourcesList)
{
    material_setup_t glowing;
    glowing.flags = material_visible | material_emits;
    glowing.power = 2.0f;
    glowing.emitted = 1.0f;
    auto source = quad_instance();
    reconnect(source, 2, make_material(glowing));
    // The update must come before the copy is made: the copy takes over the source's emitter and
    // flags at construction.
    source->update(nullptr, false);
    const surface_instance_base_imp_t& source_base = scene_testing::base_of(source);
    ASSERT_TRUE(source_base.is_emissive());

    auto copy = make_copy(source, placement(3, {1, 2, 3}));
    const surface_instance_base_imp_t& base = base_of(copy);
    EXPECT_TRUE(base.is_emissive());
    EXPECT_EQ(base.shading().owner, source_base.shading().owner);
    EXPECT_EQ(base.shading().emitter, source_base.shading().emitter);
    ASSERT_EQ(base.shading().face_groups.size(), source_base.shading().face_groups.size());
    // Different arrays with equal entries: the copy has face groups of its own, but they point to
    // the same materials.
    EXPECT_NE(base.shading().face_groups.data(), source_base.shading().face_groups.data());
    EXPECT_EQ(base.shading().face_groups[0].material, source_base.shading().face_groups[0].material);
    // the very list of the source, not one of its own
    EXPECT_EQ(&query<i_emission_t>(copy)->light_elements(), &source_base.light_elements());

    // an emitter of the scene, sampled through its own matrix with its own area scale
    auto node = make_instancer({source});
    auto scene = make_scene({node});
    const auto& emitters = render_face(scene).emitters();
    // The size is asserted because the first emitter is read next. That emitter must be a copy,
    // not the source.
    ASSERT_EQ(emitters.size(), 4u);
    EXPECT_EQ(emitters[0], query<i_emission_t>(copies_of(node)[0]).get());

    test_context_t ctx;
    surface_hit_t light;
    bsdf_t* bsdf = nullptr;
    float density = 0;
    spectral_value_t out;
    const float uv[2] = {0.5f, 0.5f};
    // The sample (0.5, 0.5) is the quad's centre; the turn and the scale of 3 carry it to (1 -
    // 1.5, 2 + 1.5, 3). The density is one over the area, and the unit quad scaled by 3 has area
    // 9.
    query<i_emission_t>(copy)->sample_emission(out, light, bsdf, density, uv, 0, ctx.context);
    EXPECT_TRUE(near_xyz(light.P, {1 - 1.5f, 2 + 1.5f, 3}));
    EXPECT_TRUE(near_value(density, 1.0f / 9));
}

TEST_F(InstancerInstance, ACopyOfAQuietSourceListsNothing)
{
    auto source = quad_instance(); // outlives the copy, which holds it without a reference
    auto copy = make_copy(source, placement(2, {0, 0, 0}));
    EXPECT_FALSE(base_of(copy).is_emissive());
    // The query succeeds although nothing glows, so having the emission interface does not prove
    // that a copy emits; the flag or the list has to be consulted.
    EXPECT_TRUE(query<i_emission_t>(copy)->light_elements().empty());
}

TEST_F(InstancerInstance, ASingularMatrixLeavesTheCopyOutOfAScene)
{
    // flattened along z: no inverse
    auto source = quad_instance();
    // The quad lies at z = 0, so this matrix would still map its corners to a finite flat box. The
    // bounds are expected to be empty all the same, because the matrix has no inverse.
    auto copy = make_copy(source, matrix_of({{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}}}));
    EXPECT_TRUE(copy->bounds().empty());
    EXPECT_FALSE(placeable(*copy));
}

} // namespace
} // namespace quorvel
