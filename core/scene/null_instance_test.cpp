// The null instance: identity transforms, the two interfaces it answers, a fill that changes nothing, and
// the one shared by the process.
#include "core/scene/null_instance.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/framework/wavelengths.h"

namespace quorvel {
namespace {

// Exercises null_instance_t through i_instance_t, going to the concrete class only for the
// matrices the interface lacks and for the raw reference count. Most tests build their own
// instance here and hand it straight to an iptr, because a new one starts at zero references. The
// last test looks instead at the pointer returned by shared_null_instance.
iface::iptr<i_instance_t> make_null_instance() { return iface::iptr<i_instance_t>(new null_instance_t); }

TEST(NullInstance, IsNothingAnywhere)
{
    auto instance = make_null_instance();
    EXPECT_FALSE(instance->is_point());
    EXPECT_FALSE(instance->is_emissive());
    EXPECT_FALSE(instance->is_environment());
    EXPECT_EQ(instance->flags(), 0u);
    EXPECT_FALSE(instance->near_edge(make_ray({0, 0, 0, 0}, {0, 0, 1, 0}), surface_hit_t{}, 1.0f));
}

TEST(NullInstance, TransformsMapPointsAndNormalsToThemselves)
{
    auto instance = make_null_instance();
    // world_to_object and normal_matrix belong to null_instance_t alone, hence the cast from the
    // interface.
    const auto& null = static_cast<const null_instance_t&>(*instance);
    const affine_matrix_t* matrices[] = {instance->transform(), &null.world_to_object()};
    const vector4_t points[] = {{0, 0, 0, 0}, {1, -2, 3, 0}, {-1e6f, 0.5f, 7e-3f, 0}};
    for (const affine_matrix_t* m : matrices)
        for (const vector4_t& p : points) {
            // Compared without a tolerance, since multiplying by one and adding zeros is exact
            // even for -1e6 next to 7e-3.
            const vector4_t q = apply_to_point(*m, p);
            EXPECT_EQ(q.x, p.x);
            EXPECT_EQ(q.y, p.y);
            EXPECT_EQ(q.z, p.z);
            const vector4_t n = apply_to_direction(null.normal_matrix(), p);
            EXPECT_EQ(n.x, p.x);
            EXPECT_EQ(n.y, p.y);
            EXPECT_EQ(n.z, p.z);
        }
}

TEST(NullInstance, AnswersOnlyUnknownAndInstance)
{
    auto instance = make_null_instance();
    iface::iptr<iface::i_unknown_t> unknown;
    // A successful query adds a reference for the slot, which the receiving iptr then owns and
    // gives back.
    ASSERT_TRUE(instance->query_interface(iface::i_unknown_t::iid, unknown.slot()));
    EXPECT_EQ(unknown.get(), static_cast<iface::i_unknown_t*>(instance.get()));
    iface::iptr<i_instance_t> again;
    ASSERT_TRUE(instance->query_interface(i_instance_t::iid, again.slot()));
    EXPECT_EQ(again, instance);
    for (const iface::guid_t& iid : {iids::i_surface_instance_t, iids::i_emission_t, api::iids::i_node1_t}) {
        // the out-pointer is released and cleared even when the query fails
        iface::iptr<iface::i_unknown_t> out = unknown;
        EXPECT_FALSE(instance->query_interface(iid, out.slot()));
        // The slot held unknown's pointer before the call, so finding it empty shows that it is
        // cleared before the iid is looked at.
        EXPECT_FALSE(out);
    }
}

TEST(NullInstance, FillHitChangesNoField)
{
    auto instance = make_null_instance();
    surface_hit_t hit;
    hit.instance_id = 3;
    hit.primitive_id = 4;
    hit.t = 2.5f;
    hit.P = {1, 2, 3, 4};
    hit.face_group = 1;
    hit.shading = &default_shading_record();
    surface_hit_t before;
    // Raw bytes are copied because memcmp also compares padding, which a memberwise copy need not
    // preserve.
    std::memcpy(static_cast<void*>(&before), &hit, sizeof hit);
    render_context_t context(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    instance->fill_hit(make_ray({0, 0, 0, 0}, {0, 0, 1, 0}), hit, context);
    EXPECT_EQ(std::memcmp(&before, &hit, sizeof hit), 0);
}

TEST(NullInstance, CountsItsReferences)
{
    // Held by a raw pointer, as an iptr's own reference would shift the counts expected below.
    auto* instance = new null_instance_t;
    EXPECT_EQ(instance->add_ref(), 1);
    EXPECT_EQ(instance->add_ref(), 2);
    EXPECT_EQ(instance->release(), 1);
    // The returned count is a local of release, so it outlives the delete; the pointer must not be
    // used after this.
    EXPECT_EQ(instance->release(), 0); // and it is gone
}

TEST(NullInstance, OneIsSharedByTheProcess)
{
    i_instance_t* shared = shared_null_instance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared_null_instance(), shared);
    EXPECT_FALSE(shared->is_environment());
    EXPECT_EQ(shared->transform()->x_axis.x, 1.0f);
}

} // namespace
} // namespace quorvel
