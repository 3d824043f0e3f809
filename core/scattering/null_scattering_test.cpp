// NullScattering: its class data, a body without plugs, and the pass-through function it builds: exactly
// the opposite direction with weight 1 under any shading frame, nothing elsewhere, under a partial mask
// or from a grazing direction.
#include "core/scattering/null_scattering.h"

#include <gtest/gtest.h>

#include "core/framework/node_class.h"
#include "core/scattering/scattering_testing.h"
#include "core/scene/scene_node_testing.h"
#include "object_model/test_bytes.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

// Checks the pass-through node from two sides: as a registered class whose stored body must
// survive a read and a write, and as a function that is sampled and evaluated directly. The helper
// here supplies an updated node, and bsdf_at builds the function of a hit from it in the fixture's
// context, so the fixture has to outlive the reference. The tests then cover the line straight
// through in four sampling forms, the cases in which nothing may come back, and a context that has
// nothing to allocate from.
iptr<api::i_node1_t> updated_null()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(null_scattering_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    return node;
}

// The cast is unchecked, so the node must be a NullScattering one: its create_bsdf makes this
// exact type. The default ray is enough because that method ignores its ray argument.
const null_scattering_bsdf_t& bsdf_at(const iptr<api::i_node1_t>& node, const surface_hit_t& hit, context_fixture_t& f)
{
    const bsdf_t* bsdf = query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit, f.context);
    EXPECT_TRUE(bsdf);
    return *static_cast<const null_scattering_bsdf_t*>(bsdf);
}

TEST(NullScattering, ClassDataAndABodyWithoutPlugs)
{
    const node_class_t& registered = node_classes().at(api::clsids::NullScattering);
    EXPECT_EQ(iface::any_map_get<std::string>(registered.class_info(), "class_name"), "NullScattering");
    EXPECT_EQ(iface::any_map_get<std::string>(registered.class_info(), "ui-name"), "Null Scattering");
    const iface::any_map& metadata = null_scattering_imp_t::class_data().metadata();
    EXPECT_EQ(iface::any_map_get<std::string>(metadata, "desc"),
              "A BSDF that doesn't scatter any light i.e. it lets all light pass through. It can be used in "
              "conbination with the MixScattering to apply alpha masking.");
    EXPECT_EQ(iface::any_map_get<std::vector<std::string>>(metadata, "refs").size(), 1u);

    iptr<api::i_node1_t> node;
    ASSERT_TRUE(registered.create(nullptr, nullptr, api::i_node1_t::iid, node.slot()));
    EXPECT_EQ(node->supported_interfaces(), scattering_node_interfaces());
    node->update(nullptr, false);
    EXPECT_TRUE(node->plugs().empty());
    const iptr<iface::i_unknown_t> outer = iface::identity(updated_null());
    iptr<api::i_node1_t> refused;
    EXPECT_FALSE(registered.create(outer, nullptr, api::i_node1_t::iid, refused.slot()));

    // the body alone; reading it adds nothing
    const std::string body = stored_node(api::clsids::NullScattering, {});
    // No plugs are passed to stored_node, so a plug gained by the class would show up as a
    // difference in the bytes.
    iptr<api::i_node1_t> fresh;
    ASSERT_TRUE(null_scattering_t::create(nullptr, api::i_node1_t::iid, fresh.slot()));
    EXPECT_EQ(test_bytes::to_hex(scene_testing::write_stream(fresh)), test_bytes::to_hex(body));
    auto read = scene_testing::read_stream(body);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->plugs().empty());
    EXPECT_EQ(test_bytes::to_hex(scene_testing::write_stream(read)), test_bytes::to_hex(body));
}

TEST(NullScattering, PathsContinueAlongTheirOwnDirectionUnweighted)
{
    auto node = updated_null();
    context_fixture_t f;
    // The direction through is -wo whatever the shading normal is, so tilting the hit must change
    // neither weight nor density.
    for (float tilt : {0.0f, 0.3f, -0.7f}) {
        const null_scattering_bsdf_t& bsdf = bsdf_at(node, hit_with_tilt(tilt), f);
        // 66 is 64 + 2, the straight bit and the transmission bit that the mask cases of the next
        // test clear one at a time.
        EXPECT_EQ(bsdf.flags, 66u);
        EXPECT_EQ(bsdf.label, label_t());
        // The third direction has a polar angle of 2.6, past a right angle (about 1.57), so it
        // lies on the other side of the untilted surface.
        for (const vector4_t& wo : {direction_at(0.2f, 0.5f), direction_at(1.4f, 2.0f), direction_at(2.6f, -1.0f)}) {
            SCOPED_TRACE(::testing::Message() << "tilt " << tilt << " wo.z " << wo.z);
            const vector4_t through = -wo;
            for (int form = 0; form < 4; ++form) {
                bsdf_sample_t s;
                std::uint32_t flags = 0;
                label_t label = label_t::intern("x");
                spectral_value_t reverse(0.0f);
                float reverse_pdf = 0.0f;
                const sml::float2 u{{0.37f, 0.81f}};
                const spectral_value_t w =
                    form == 0   ? bsdf.sample(wo, s, u, 0.5f, 127, flags, label, f.context)
                    : form == 1 ? bsdf.sample_adjoint(wo, s, u, 0.5f, 127, flags, label, f.context)
                    : form == 2 ? bsdf.sample_bidir(wo, s, u, 0.5f, 127, flags, label, reverse, reverse_pdf, f.context)
                                : bsdf.sample_adjoint_bidir(wo, s, u, 0.5f, 127, flags, label, reverse, reverse_pdf,
                                                            f.context);
                expect_lanes_near(w, spectral_value_t(1.0f), 1e-5f, "weight");
                EXPECT_EQ(s.pdf, 1.0f);
                EXPECT_EQ(flags, 66u);
                EXPECT_EQ(label, label_t());
                EXPECT_NEAR(dot3(s.direction, through), 1.0f, 1e-6f) << form;
                // Only forms 2 and 3 take the reverse arguments; in the others they keep their
                // starting zeros.
                if (form >= 2) {
                    expect_lanes_near(reverse, spectral_value_t(1.0f), 1e-5f, "reverse weight");
                    EXPECT_EQ(reverse_pdf, 1.0f);
                }
            }
            float pdf = 0.0f;
            expect_lanes_near(bsdf.eval_pdf(wo, through, 127, pdf, f.context), spectral_value_t(1.0f), 1e-6f, "eval");
            EXPECT_EQ(pdf, 1.0f);
            expect_lanes_near(bsdf.eval_adjoint_pdf(wo, through, 127, pdf, f.context), spectral_value_t(1.0f), 1e-5f,
                              "adjoint eval");
            EXPECT_EQ(pdf, 1.0f);
        }
    }
}

TEST(NullScattering, NothingPassesOffTheLineUnderAPartialMaskOrFromAGrazingDirection)
{
    auto node = updated_null();
    context_fixture_t f;
    const null_scattering_bsdf_t& bsdf = bsdf_at(node, hit_with_tilt(0.2f), f);
    const vector4_t wo = direction_at(0.5f, 1.0f);
    const float degree = static_cast<float>(M_PI / 180.0);
    struct case_t {
        const char* what;
        vector4_t wo, wi;
        std::uint32_t mask;
    };
    // Each row fails for a different reason: off the line, on the wrong side, missing one of the
    // two lobe bits, or lying in the surface. Turning the azimuth by pi at the same polar angle
    // gives the mirror direction, which stays on wo's side. The two reduced masks come to 125 and
    // 63.
    const case_t cases[] = {
        {"one degree off", wo, -direction_at(0.5f + degree, 1.0f), 127},
        {"same side", wo, direction_at(0.5f, 1.0f + static_cast<float>(M_PI)), 127},
        {"no transmission bit", wo, -wo, 127 & ~2u},
        {"no straight bit", wo, -wo, 127 & ~64u},
        {"grazing", direction_at(static_cast<float>(M_PI / 2), 0.0f), -direction_at(static_cast<float>(M_PI / 2), 0.0f),
         127},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.what);
        float pdf = 1.0f;
        std::uint32_t flags = 0;
        label_t label = label_t::intern("x");
        EXPECT_EQ(mean(bsdf.eval(k.wo, k.wi, 0.5f, k.mask, flags, label, pdf, f.context)), 0.0f);
        EXPECT_EQ(pdf, 0.0f);
        // eval still reports the lobe's flags and label when the value is zero, unlike the failed
        // sample further down, which clears its flags.
        EXPECT_EQ(flags, 66u);
        EXPECT_EQ(label, label_t());
        EXPECT_EQ(mean(bsdf.eval_adjoint_pdf(k.wo, k.wi, k.mask, pdf, f.context)), 0.0f);
        EXPECT_EQ(pdf, 0.0f);
        // tail points at head, so the first record appended would make head non-null; none may be
        // added, and total must stay at 0.
        lobe_record_t* head = nullptr;
        lobe_record_t** tail = &head;
        float total = 0.0f;
        bsdf.eval_lobes(k.wo, k.wi, k.mask, 1.0f, total, tail, f.context);
        EXPECT_EQ(head, nullptr);
        EXPECT_EQ(total, 0.0f);
    }
    // Both lobe bits have to be in the mask: 125 keeps 64 but lacks 2, 63 keeps 2 but lacks 64,
    // and matches gives 0 for each. A mask of 66 has just the two and gives 1.
    for (std::uint32_t mask : {127u & ~2u, 127u & ~64u}) {
        bsdf_sample_t s;
        std::uint32_t flags = 1;
        label_t label;
        EXPECT_EQ(mean(bsdf.sample(wo, s, {{0.5f, 0.5f}}, 0.5f, mask, flags, label, f.context)), 0.0f);
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(bsdf.matches(mask), 0);
    }
    EXPECT_EQ(bsdf.matches(66), 1);
    // a grazing first direction fails every sampling form but the one that only tests where it goes
    const vector4_t grazing = direction_at(static_cast<float>(M_PI / 2), 0.3f);
    bsdf_sample_t s;
    std::uint32_t flags = 0;
    label_t label;
    EXPECT_EQ(mean(bsdf.sample(grazing, s, {{0.5f, 0.5f}}, 0.5f, 127, flags, label, f.context)), 0.0f);
    EXPECT_EQ(mean(bsdf.sample_adjoint(grazing, s, {{0.5f, 0.5f}}, 0.5f, 127, flags, label, f.context)), 0.0f);
}

TEST(NullScattering, NoPoolGivesNoFunction)
{
    auto node = updated_null();
    // With the context's pointers all null there is no storage for the function, and create_bsdf
    // reports that by returning null.
    render_context_t bare{0, nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), bare), nullptr);
}

} // namespace
