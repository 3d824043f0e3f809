// Images of scenes whose still geometry the scene traces in its one hierarchy, beside the same scenes with
// that geometry placed as Embree instances, and a moved mesh beside a scene made with the mesh where it went.
// Each render runs on one thread, its samples drawn from each pass's index, and each image is read in the
// announcement of its pass, so that two renders of one scene hold the same samples, pass for pass.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/api/edit_scope.h"
#include "core/api/mesh.h"
#include "core/api/values.h"
#include "core/framework/class_table.h"
#include "core/framework/core.h"
#include "core/renderer/renderer_testing.h"
#include "core/scene/scene_interfaces.h"
#include "core/scene/scene_node.h"
#include "core/scene/triangle_mesh_testing.h"

namespace quorvel {
namespace {

using namespace renderer_testing;
using iface::iptr;
using iface::query;
using placement_t = scene_imp_t::placement_t;

// The images of a render's announced passes by their samples in all, each read in its pass's announcement.
using pass_images_t = std::map<std::uint64_t, std::vector<float>>;

// Renders until `samples` samples were announced and pauses.
pass_images_t render_passes(const iptr<api::i_node1_t>& renderer, std::uint64_t samples)
{
    const auto control = query<api::i_renderer_t>(renderer);
    std::mutex mutex;
    std::condition_variable reached;
    pass_images_t images;
    bool done = false;
    const std::int32_t id = control->add_progress_callback([&](const api::i_renderer_t::stats_t& stats) {
        sml::int2 size{};
        std::vector<float> image = read_output(renderer, "beauty(rgba)", size);
        std::lock_guard<std::mutex> hold(mutex);
        if (done)
            return;
        images[stats.total_samples] = std::move(image);
        done = stats.total_samples >= samples;
        reached.notify_all();
    });
    control->resume();
    {
        std::unique_lock<std::mutex> hold(mutex);
        EXPECT_TRUE(reached.wait_for(hold, std::chrono::minutes(5), [&] { return done; }))
            << "the render did not reach " << samples << " samples";
    }
    control->pause();
    control->remove_progress_callback(id);
    return images;
}

// A mesh of one face group.
iptr<api::i_node1_t> mesh_of(const public_entry_t& entry, std::vector<float> positions,
                             std::vector<std::uint32_t> triangles)
{
    const iptr<api::i_node1_t> mesh = entry.make(api::clsids::TriangleMeshSurface);
    mesh_testing::mesh_input_t in;
    in.face_groups.assign(triangles.size() / 3, 0);
    in.positions = std::move(positions);
    in.triangles = std::move(triangles);
    mesh_testing::set_mesh(*query<api::i_triangle_mesh_t>(mesh), in);
    return mesh;
}

// The small scene (a ball under a lamp, rendered at 32 x 32) on a floor mesh where it stands, with a tent
// mesh turned and moved beside the ball by a transform whose translation `tent_at` holds.
// `users_below` places both meshes once more each far under the floor, where no path of the render reaches
// them, so that the scene places every user of theirs as an instance.
struct floor_and_tent_t {
    floor_and_tent_t(const public_entry_t& entry, const sml::float3& tent_at, bool users_below) : scene(entry, size)
    {
        floor = mesh_of(entry, {-10, -1, -10, 10, -1, -10, 10, -1, 10, -10, -1, 10}, {0, 2, 1, 0, 3, 2});
        tent = mesh_of(entry, {0, 0, 0, 1, 0.4f, 0, 1, 0, 1, 0, 0.2f, 1}, {0, 1, 2, 0, 2, 3});
        floor_user = place(entry, floor, nullptr);
        const iptr<api::i_node1_t> turn = entry.make(api::clsids::SRTTransform);
        attach(turn, "rotation", entry.float3(20, -35, 10));
        tent_translation = entry.float3(tent_at[0], tent_at[1], tent_at[2]);
        attach(turn, "translation", tent_translation);
        tent_user = place(entry, tent, turn);
        if (users_below)
            for (const auto& mesh : {floor, tent}) {
                const iptr<api::i_node1_t> below = entry.make(api::clsids::SRTTransform);
                attach(below, "translation", entry.float3(0, -1000, 0));
                place(entry, mesh, below);
            }
        // a large, dim lamp: the edge of a small bright one, grazed a hair apart, would part whole samples
        attach(scene.lamp_place, "scale", entry.float3(1.2f, 1.2f, 1.2f));
        query<api::i_float_t>(scene.lamp_power)->set_value(2.0f);
        attach(scene.renderer, "num threads", entry.make_value<api::i_int_t>(api::clsids::Int, 1));
        // its passes each sample every pixel once, drawn from the pass's index alone
        attach(scene.renderer, "sampler", entry.make(clsids::MultiJitteredSampler));
    }

    iptr<api::i_node1_t> place(const public_entry_t& entry, const iptr<api::i_node1_t>& mesh,
                               const iptr<api::i_node1_t>& transform) const
    {
        const iptr<api::i_node1_t> user = entry.make(api::clsids::SurfaceInstance);
        attach(user, "geometry", mesh);
        if (transform)
            attach(user, "transform", transform);
        attach(scene.scene, "instances", user);
        return user;
    }

    // How the scene traces the floor and the tent where the render sees them.
    std::vector<placement_t> placements() const
    {
        const edit_hold_t hold;
        const auto& imp = dynamic_cast<const scene_imp_t&>(*query<i_scene_t>(scene.scene));
        const std::vector<i_surface_instance_t*>& placed = imp.surface_instances();
        const std::vector<placement_t> all = imp.placements();
        std::vector<placement_t> found;
        for (const auto& user : {floor_user, tent_user})
            for (std::size_t i = 0; i < placed.size(); ++i)
                if (placed[i] == query<i_surface_instance_t>(user).get())
                    found.push_back(all.at(i));
        return found;
    }

    static constexpr sml::int2 size{{32, 32}};
    small_scene_t scene;
    iptr<api::i_node1_t> floor, tent, floor_user, tent_user, tent_translation;
};

constexpr std::uint64_t pixels = 32 * 32;
constexpr std::uint64_t samples = 6 * pixels;

// Where two renders hold the same samples: the passes of `a` and `b` whose sample totals are equal, the
// largest such (each pass of the sampler samples every pixel once: the totals of the two run together).
std::uint64_t common_total(const pass_images_t& a, const pass_images_t& b)
{
    std::uint64_t common = 0;
    for (const auto& [total, image] : a)
        if (b.count(total) != 0)
            common = total;
    return common;
}

// The share of the two images' values more than 5 % apart (of the larger, and of 1e-3 in the dark).
double share_apart(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1.0;
    std::size_t apart = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        apart += std::fabs(a[i] - b[i]) > 0.05f * std::max({std::fabs(a[i]), std::fabs(b[i]), 1e-3f});
    return static_cast<double>(apart) / static_cast<double>(a.size());
}

// The two images of the largest total both renders hold, at least two samples a pixel.
std::pair<const std::vector<float>*, const std::vector<float>*> same_samples(const pass_images_t& a,
                                                                             const pass_images_t& b)
{
    const std::uint64_t common = common_total(a, b);
    EXPECT_GE(common, 2 * pixels) << "the two renders hold the same samples only up to " << common;
    if (common == 0)
        return {nullptr, nullptr};
    return {&a.at(common), &b.at(common)};
}

// A turned mesh placed as an instance is met a hair off its copy in world space (the scene tests bound the
// hits within 1e-5), and the paths from there stay near each other (every one of the 4,096 values within
// 1.3 % here), while the tent drawn where it was, or missing where it is, parts 4 % of the values by more
// than 5 %.
constexpr double near_same = 0.005;
constexpr double tent_shows = 0.02;

// A mesh on an identity transform is traced in place and a turned one as a copy in world space; with more
// users each, both are instances. The render sees the same image either way.
TEST(PlacementImages, GeometryInOneHierarchyRendersAsItsInstancesRenderIt)
{
    const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    public_entry_t entry;
    const sml::float3 beside{{1.2f, -0.8f, 0.5f}};
    pass_images_t images[2];
    for (const bool as_instances : {false, true}) {
        SCOPED_TRACE(as_instances ? "as instances" : "in one hierarchy");
        std::unique_ptr<floor_and_tent_t> s;
        {
            const api::edit_scope_t edit(entry.root);
            s = std::make_unique<floor_and_tent_t>(entry, beside, as_instances);
        }
        images[as_instances] = render_passes(s->scene.renderer, samples);
        const std::vector<placement_t> expected =
            as_instances ? std::vector<placement_t>{placement_t::instance, placement_t::instance}
                         : std::vector<placement_t>{placement_t::in_place, placement_t::world_copy};
        EXPECT_EQ(s->placements(), expected);
    }
    const auto [in_one, as_instances] = same_samples(images[0], images[1]);
    ASSERT_TRUE(in_one);
    EXPECT_LE(share_apart(*in_one, *as_instances), near_same);
}

// A tent moved between two renders is traced outside the first hierarchy until the scene is quiet, and its
// image is that of a scene made with the tent where it went and the floor where it was; the move shows.
TEST(PlacementImages, AMovedMeshRendersWhereItWentAndTheFloorWhereItWas)
{
    const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    public_entry_t entry;
    const sml::float3 first{{1.2f, -0.8f, 0.5f}}, then{{-2.0f, -0.9f, -0.5f}};
    std::unique_ptr<floor_and_tent_t> moved;
    {
        const api::edit_scope_t edit(entry.root);
        moved = std::make_unique<floor_and_tent_t>(entry, first, false);
    }
    const pass_images_t before = render_passes(moved->scene.renderer, samples);
    {
        const api::edit_scope_t edit(entry.root);
        query<api::i_float3_t>(moved->tent_translation)->set_value(then);
        // a sampler of its own again: a sampler keeps its workers' random streams from one render to the next
        attach(moved->scene.renderer, "sampler", entry.make(clsids::MultiJitteredSampler));
    }
    pass_images_t after;
    {
        // the gate held, the scene's background build cannot take the tent back into the first hierarchy
        // (nor cut a pass short, whose samples would then be drawn again from other streams): the whole
        // render traces the tent in the second
        const edit_hold_t hold;
        const auto& scene = dynamic_cast<const scene_imp_t&>(*query<i_scene_t>(moved->scene.scene));
        EXPECT_TRUE(scene.holds_moves());
        after = render_passes(moved->scene.renderer, samples);
        EXPECT_TRUE(scene.holds_moves());
    }

    std::unique_ptr<floor_and_tent_t> made;
    {
        const api::edit_scope_t edit(entry.root);
        made = std::make_unique<floor_and_tent_t>(entry, then, false);
    }
    pass_images_t there;
    {
        // the moved scene's background build, due by now, takes its hierarchy in inside an edit bracket,
        // which would pause this render too and cut its pass short: the gate held, it waits
        const edit_hold_t hold;
        there = render_passes(made->scene.renderer, samples);
    }

    const auto [moved_image, made_image] = same_samples(after, there);
    ASSERT_TRUE(moved_image);
    EXPECT_LE(share_apart(*moved_image, *made_image), near_same);
    const auto [first_image, moved_again] = same_samples(before, after);
    ASSERT_TRUE(first_image);
    EXPECT_GT(share_apart(*first_image, *moved_again), tent_shows) << "the move does not show";
}

} // namespace
} // namespace quorvel
