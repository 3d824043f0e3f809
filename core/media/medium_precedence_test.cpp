// The precedence contract between real medium nodes, the integrators' medium stack and the dielectric
// surface: which medium is current where media nest, and which index lies on the far side of a surface.
#include <gtest/gtest.h>

#include "core/api/values.h"
#include "core/framework/testing/node_body.h"
#include "core/media/medium_stack.h"
#include "core/media/vacuum_medium.h"
#include "core/scattering/dielectric.h"
#include "core/values/wavelength_node_testing.h"

namespace quorvel {
namespace {

using iface::iptr;
using iface::query;

// A medium node of the class with its first update done, its precedence and (plug 1, a Float) its index set.
iptr<api::i_node1_t> medium_node(const iface::guid_t& clsid, std::int32_t precedence, float eta = 0.0f)
{
    auto node = testing::make_node(clsid);
    node->update(nullptr, false);
    const std::int32_t precedence_plug = clsid == clsids::VacuumMedium ? 0 : 2;
    query<api::i_int_t>(*node->plugs().at(precedence_plug)->connections().begin())->set_value(precedence);
    if (eta > 0.0f)
        query<api::i_float_t>(*node->plugs().at(1)->connections().begin())->set_value(eta);
    node->update(nullptr, false);
    return node;
}

i_medium_t* medium_of(const iptr<api::i_node1_t>& node) { return query<i_medium_t>(node).get(); }

TEST(MediumPrecedence, NestedMediaAndTheFarSideOfSurfaces)
{
    auto scene = medium_node(clsids::VacuumMedium, 1);
    auto water = medium_node(clsids::DielectricMedium, 1, 1.33f);
    auto glass = medium_node(clsids::DielectricMedium, 10, 1.5f);
    auto film = medium_node(clsids::DielectricMedium, 10, 1.2f);
    auto hollow = medium_node(clsids::VacuumMedium, -3);
    memory_pool_t pool;
    spectrum_testing::context_at_t at(550.0f);
    at.context.memory_pool = &pool;
    medium_stack_t& stack = at.context.medium_stack;
    stack.memory_pool = &pool;

    // the scene's medium is kept at 0 whatever its own precedence, so water of precedence 1 replaces it
    medium_stack_reset(stack, 0, -1, nullptr, medium_of(scene));
    EXPECT_EQ(current_medium_sides(stack).precedence, 0);
    medium_stack_toggle(stack, 4, nullptr, medium_of(water));
    EXPECT_EQ(current_medium(stack), medium_of(water));
    // a medium of negative precedence inside never becomes current
    medium_stack_toggle(stack, 6, nullptr, medium_of(hollow));
    EXPECT_EQ(current_medium(stack), medium_of(water));
    medium_stack_toggle(stack, 6, nullptr, medium_of(hollow));

    // glass in the water: current; its surface seen from inside leads back to the water
    medium_stack_toggle(stack, 7, nullptr, medium_of(glass));
    medium_sides_t sides = current_medium_sides(stack);
    EXPECT_EQ(sides.current, medium_of(glass));
    EXPECT_EQ(other_side_medium(sides, medium_of(glass)), medium_of(water));
    // a film of the same precedence met from inside the glass keeps the glass: relative index 1
    i_medium_t* far = other_side_medium(sides, medium_of(film));
    EXPECT_EQ(far, medium_of(glass));
    const spectral_value_t ratio = medium_index(sides.current, at.context) / medium_index(far, at.context);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(ratio[i], 1.0f);
    // the film entered as well: the lower instance index of the two decides, and stays decided
    medium_stack_toggle(stack, 2, nullptr, medium_of(film));
    EXPECT_EQ(current_medium(stack), medium_of(film));
    medium_stack_toggle(stack, 2, nullptr, medium_of(film));
    EXPECT_EQ(current_medium(stack), medium_of(glass));
    // leaving the glass and the water drops their levels: the scene's medium again
    medium_stack_toggle(stack, 7, nullptr, medium_of(glass));
    medium_stack_toggle(stack, 4, nullptr, medium_of(water));
    sides = current_medium_sides(stack);
    EXPECT_EQ(sides.current, medium_of(scene));
    EXPECT_EQ(sides.precedence, 0);
    EXPECT_EQ(sides.below, nullptr);
}

} // namespace
} // namespace quorvel
