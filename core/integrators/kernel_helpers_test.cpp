// What the integrators learn of a scene before they trace it: whether every surface blocks shadow rays.
#include "core/integrators/kernel_helpers.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/framework/class_table.h"
#include "core/renderer/renderer_testing.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {
namespace {

using namespace renderer_testing;
using iface::iptr;
using iface::query;

// The small scene (a default ball and an emitting lamp) with a third sphere whose material `dress` sets up.
bool blocks_shadows_with(const std::function<void(const public_entry_t&, const iptr<api::i_node1_t>&)>& dress)
{
    public_entry_t entry;
    entry.root->begin_edit();
    small_scene_t scene(entry);
    // The first case passes an empty function, so its scene keeps the ball and the lamp alone and
    // shows what the defaults answer.
    if (dress) {
        const auto pane = entry.make(api::clsids::SurfaceInstance);
        const auto material = entry.make(api::clsids::GenericMaterial);
        dress(entry, material);
        pane->update(nullptr, false); // its material plug comes with its face group
        attach(pane, "material", material);
        // The pane joins the scene once its material is in place, and all of it happens before
        // `end_edit`, so the scan below sees the finished scene.
        attach(scene.scene, "instances", pane);
    }
    entry.root->end_edit();
    // The answer is copied into a plain bool before the engines stop, so the return value depends
    // on nothing that `entry` owns.
    const bool blocked = scene_blocks_shadows(*query<i_scene_t>(scene.scene));
    entry.root->stop_engines();
    return blocked;
}

TEST(SceneBlocksShadows, OnlyWhenNoSurfaceCanPassLightStraightThrough)
{
    using dress_t = std::function<void(const public_entry_t&, const iptr<api::i_node1_t>&)>;
    // The inner lambda copies `clsid`, since it runs in the loop at the end, after the reference
    // parameter of this call is gone.
    const auto scattering = [](const iface::guid_t& clsid) -> dress_t {
        return [clsid](const public_entry_t& e, const iptr<api::i_node1_t>& m) {
            attach(m, "scattering", e.make(clsid));
        };
    };
    // Both Obj cases share this builder, so 1.0 and 0.5 differ in the opaqueness number alone and
    // the flip from blocked to unblocked comes from it.
    const auto obj_of_opaqueness = [](float opaqueness) -> dress_t {
        return [opaqueness](const public_entry_t& e, const iptr<api::i_node1_t>& m) {
            const auto obj = e.make(api::clsids::ObjScattering);
            attach(obj, "opaqueness", e.make_value<api::i_float_t>(api::clsids::Float, opaqueness));
            attach(m, "scattering", obj);
        };
    };
    // `blocked` is the expected answer. Glass expects true because it bends light, which is not a
    // straight pass; the thin pane expects false.
    const struct {
        const char* label;
        dress_t dress;
        bool blocked;
    } cases[] = {
        {"the default materials alone", nullptr, true},
        {"a matte sphere", scattering(clsids::DiffuseScattering), true},
        {"a glass sphere", scattering(clsids::DielectricScattering), true},
        {"an opaque Obj sphere", obj_of_opaqueness(1.0f), true},
        {"a half-transparent Obj sphere", obj_of_opaqueness(0.5f), false},
        {"a thin pane", scattering(clsids::ThinDielectricScattering), false},
        {"a null-scattering sphere", scattering(api::clsids::NullScattering), false},
        {"a textured Obj sphere",
         [](const public_entry_t& e, const iptr<api::i_node1_t>& m) {
             const auto obj = e.make(api::clsids::ObjScattering);
             // A texture stands where the other Obj cases have a number. With no single opaqueness
             // to judge by, the expected answer is the cautious one, not blocked.
             attach(obj, "opaqueness", e.make(api::clsids::Checker2DTexture));
             attach(m, "scattering", obj);
         },
         false},
        {"a mix of matte and null",
         [](const public_entry_t& e, const iptr<api::i_node1_t>& m) {
             const auto mix = e.make(clsids::MixScattering);
             // Just "source 1" is set here. One part that lets light straight through is enough to
             // make the whole mix unblocked.
             attach(mix, "source 1", e.make(api::clsids::NullScattering));
             attach(m, "scattering", mix);
         },
         false},
        {"an invisible matte sphere",
         [](const public_entry_t& e, const iptr<api::i_node1_t>& m) {
             attach(m, "scattering", e.make(clsids::DiffuseScattering));
             // The scattering is the same as in the matte case, which blocks, so `visible` being
             // false is what turns the answer to false.
             attach(m, "visible", e.make_value<api::i_bool_t>(api::clsids::Bool, false));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case builds its own entry and scene, so a failing one leaves nothing behind for the
        // next.
        EXPECT_EQ(blocks_shadows_with(c.dress), c.blocked);
    }
}

} // namespace
} // namespace quorvel
