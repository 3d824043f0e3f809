// NullEnvironment: an environment instance that is never an emitter, zero answers from every emission
// operation, light points on the environment sphere and a scattering function that is zero everywhere.
#include "core/lights/null_environment.h"

#include <gtest/gtest.h>

#include "core/framework/class_table.h"
#include "core/lights/lights_testing.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::light_context_t;
using scene_testing::near_xyz;

// Checks that a node made from its class id acts as an environment instance without light
// elements, and that its emission operations write zeros to the outputs they own and leave the
// others alone. Outputs are preset to other values before the calls, so a missing write or an
// unwanted one shows up. The second test supplies a fake scene, because light points are placed on
// that scene's environment sphere.
TEST(NullEnvironment, IsAnEnvironmentThatNeverEmits)
{
    auto node = scene_testing::make_registered(clsids::NullEnvironment);
    node->update(nullptr, false);
    const auto instance = iface::query<i_instance_t>(node);
    const auto emission = iface::query<i_emission_t>(node);
    const auto environment = iface::query<i_environment_emission_t>(node);
    ASSERT_TRUE(instance && emission && environment);
    // Compares addresses after the upcast, so both queries must reach the same emission base and
    // not two separate ones.
    EXPECT_EQ(emission.get(), static_cast<i_emission_t*>(environment.get()));
    EXPECT_TRUE(iface::query<api::i_environment_emission_t>(node));
    // listed by every environment class, answered by none
    EXPECT_TRUE(node->supported_interfaces().count(api::iids::i_environment_t));
    EXPECT_FALSE(iface::query<iface::i_unknown_t>(node)->query_interface(api::iids::i_environment_t,
                                                                          iface::iptr<iface::i_unknown_t>().slot()));
    EXPECT_FALSE(instance->is_emissive());
    EXPECT_TRUE(instance->is_environment());
    EXPECT_EQ(instance->flags(), 4u);
    EXPECT_TRUE(emission->light_elements().empty());
    // Updates again with the other flag value, as a list that was empty after the first update
    // could still be filled by a later one.
    node->update(nullptr, true);
    EXPECT_TRUE(emission->light_elements().empty());

    surface_hit_t hit;
    instance->fill_hit(ray_t{}, hit, light_context_t().context);
    EXPECT_EQ(hit.instance, instance.get());
    ASSERT_NE(hit.shading, nullptr);
    EXPECT_EQ(hit.shading->flags, 4u);
    // The shading record has to agree with is_emissive(): it names no emitter, even though the
    // instance and a face group are present.
    EXPECT_EQ(hit.shading->emitter, nullptr);
    EXPECT_EQ(hit.shading->face_groups.size(), 1u);
}

TEST(NullEnvironment, EveryEmissionOperationGivesNoLight)
{
    // The environment sphere has radius 2 and centre (1, 0, 0); the expected points in the table
    // below follow from these numbers.
    lights_testing::fake_scene_t scene({}, 2.0f, {1, 0, 0});
    light_context_t lc(&scene, {1, 0, 0});
    auto node = scene_testing::make_registered(clsids::NullEnvironment);
    const auto emission = iface::query<i_emission_t>(node);
    const surface_hit_t receiver = lights_testing::hit_with_normal({0, 0, 1, 0});

    // A junk address that is compared but not dereferenced; finding null afterwards proves that
    // the call ended the list itself.
    emission_record_t* head = reinterpret_cast<emission_record_t*>(&lc);
    emission_record_t** tail = &head;
    float weight_sum = 0.25f;
    emission->emission_at_hit(receiver, receiver, 1.0f, weight_sum, tail, lc.context);
    EXPECT_EQ(head, nullptr);
    // With no record added there is no new end to move to, so tail still refers to head.
    EXPECT_EQ(tail, &head);
    EXPECT_EQ(weight_sum, 0.25f);

    const float uv[2] = {0.5f, 0.5f};
    EXPECT_EQ(emission->prepare_light_sample(uv, 0.5f, 0, lc.context), nullptr);

    spectral_value_t out(1.0f);
    surface_hit_t light_hit;
    // The point (7, 7, 7) and the ray direction (0, 1, 0) are expected to survive the call, while
    // the other presets must be overwritten.
    light_hit.P = {7, 7, 7, 0};
    light_ray_t ray{{0, 1, 0, 0}, 3.0f};
    std::uint32_t flags = 9;
    label_t label = label_t::intern("x");
    float emission_density = 1.0f, distance = 1.0f;
    emission->sample_toward(out, receiver, light_hit, ray, flags, label, emission_density, distance, nullptr,
                            lc.context);
    EXPECT_TRUE(all_lanes(out, 0.0f));
    EXPECT_EQ(ray.density, 0.0f);
    EXPECT_TRUE(near_xyz(ray.direction, {0, 1, 0}));
    EXPECT_TRUE(near_xyz(light_hit.P, {7, 7, 7}));
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(label.is_null());
    EXPECT_EQ(emission_density, 0.0f);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(emission->emission_position_pdf(receiver, lc.context), 0.0f);
    EXPECT_EQ(emission->direct_position_pdf(receiver, receiver, lc.context), 0.0f);

    // P is centre + 2d and N is -d. At u1 = 0, d is the pole (0, 0, 1), giving (1, 0, 2). At u1 =
    // 0.5 it lies on the equator, where u0 = 0.25 is a quarter turn to (0, 1, 0), giving (1, 2,
    // 0).
    struct { float u0, u1; scene_testing::xyz_t P, N; } points[] = {
        {0.0f, 0.0f, {1, 0, 2}, {0, 0, -1}},
        {0.0f, 0.5f, {3, 0, 0}, {-1, 0, 0}},
        {0.25f, 0.5f, {1, 2, 0}, {0, -1, 0}},
    };
    for (const auto& p : points) {
        const float pair[2] = {p.u0, p.u1};
        bsdf_t* bsdf = nullptr;
        float area_density = 1.0f;
        // Set back to 1 for each point, because the previous round left zeros that would hide a
        // missing write.
        out = spectral_value_t(1.0f);
        // The element index 3 has no effect, as the implementation leaves that parameter unused.
        emission->sample_emission(out, light_hit, bsdf, area_density, pair, 3, lc.context);
        EXPECT_TRUE(near_xyz(light_hit.P, p.P, 1e-5f));
        EXPECT_TRUE(near_xyz(light_hit.Ng, p.N, 1e-5f));
        EXPECT_EQ(light_hit.instance, iface::query<i_instance_t>(node).get());
        EXPECT_EQ(light_hit.instance_id, -1);
        // The tangent must stay perpendicular to the normal at the pole too, which is where the
        // first point lies.
        EXPECT_NEAR(dot3(light_hit.dPdu, light_hit.Ng), 0.0f, 1e-6f);
        EXPECT_TRUE(all_lanes(out, 0.0f));
        EXPECT_EQ(area_density, 0.0f);
        ASSERT_NE(bsdf, nullptr);
        EXPECT_EQ(bsdf->matches(127), 0);

        // the zero forms: value and density 0, flags and label as the caller left them
        std::uint32_t f = 9;
        label_t l = label_t::intern("kept");
        float pdf = 1.0f;
        EXPECT_TRUE(all_lanes(bsdf->eval(light_hit.Ng, light_hit.Ng, 0.0f, 127, f, l, pdf, lc.context), 0.0f));
        EXPECT_EQ(pdf, 0.0f);
        EXPECT_EQ(f, 9u);
        EXPECT_EQ(l, label_t::intern("kept"));
        bsdf_sample_t s;
        s.pdf = 1.0f;
        EXPECT_TRUE(all_lanes(bsdf->sample_adjoint(light_hit.Ng, s, sml::float2{0.5f, 0.5f}, 0.0f, 127, f, l, lc.context), 0.0f));
        EXPECT_EQ(s.pdf, 0.0f);
        lobe_record_t* lobes = reinterpret_cast<lobe_record_t*>(&lc);
        lobe_record_t** lobe_tail = &lobes;
        float total = 2.0f;
        // The list is ended without a record, so the incoming total of 2 must come back unchanged.
        bsdf->eval_lobes(light_hit.Ng, light_hit.Ng, 127, 1.0f, total, lobe_tail, lc.context);
        EXPECT_EQ(lobes, nullptr);
        EXPECT_EQ(total, 2.0f);

        bsdf_t* vertex_bsdf = nullptr;
        area_density = 1.0f;
        // Runs the vertex step alone on the hit that sample_emission has just filled; it has to
        // build a function from that frame and bring the density from 1 down to 0.
        emission->eval_light_vertex(out, light_hit, vertex_bsdf, area_density, lc.context);
        ASSERT_NE(vertex_bsdf, nullptr);
        EXPECT_EQ(area_density, 0.0f);
    }
}

} // namespace
} // namespace quorvel
