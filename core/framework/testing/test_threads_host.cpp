// A host of the core's public entry alone that runs one case of calls that a host's threads and the core's
// callbacks make beside a render, and judges what the calls answered:
//     test_threads_host <core library> <case> [<seconds>]
// The cases are the rows of `cases` below; the seconds (8 unless given) are how long a case that keeps
// going runs. A case that finds a fault says what it saw on the standard error stream and ends with status 2;
// a call still waiting after a minute, or a render that announces no pass for a minute while it should, is a
// hang: every thread's stack is printed and the host ends with status 1. A case that ends well prints its
// counts and ends with status 0 through exit, every reference kept, as the application may.
//
// The stage of most cases: three grids of one square each, of their own materials, in front of one another
// (the first nearest), each under a translation that a mover thread changes in brackets, now and then hiding
// or showing a grid through its material; after every few changes the mover rests, so that the scene builds
// its hierarchy again in the background and takes it in beside the render. A judge knows where each grid
// stands and whether it shows, and checks every pick, selection mask and camera ray against that.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/api/output.h"
#include "core/api/renderer.h"
#include "core/framework/testing/host_entry.h"
#include "core/framework/testing/thread_stacks.h"

namespace {

using iface::iptr;
using namespace quorvel;
using quorvel::testing::attach;
using quorvel::testing::attach_material;
using quorvel::testing::host_fail;
using clock_type = std::chrono::steady_clock;

// --- the watch over calls and passes ---

// When each watched call in progress began (0 for none), and when the render last announced a pass. The
// watch ends the host with every thread's stack once a call has waited, or passes that should come have not
// come, for `hang_after`.
class watch_t {
public:
    static constexpr std::chrono::seconds hang_after{60};
    static constexpr int slots = 8;

    // Times `call` in `slot` (one slot a thread).
    template <class Call>
    void time(int slot, const char* what, Call&& call)
    {
        what_[slot] = what;
        started_[slot].store(clock_type::now().time_since_epoch().count());
        call();
        started_[slot].store(0);
    }
    void pass_announced() { last_pass_.store(clock_type::now().time_since_epoch().count()); }
    // Whether passes are to come: false while the case holds its renderer paused.
    void expect_passes(bool expected)
    {
        pass_announced();
        expect_passes_.store(expected);
    }
    // Runs on the main thread until `done` returns true, checking every 20 ms.
    void watch_until(const std::function<bool()>& done)
    {
        while (!done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const clock_type::rep now = clock_type::now().time_since_epoch().count();
            for (int slot = 0; slot < slots; ++slot) {
                const clock_type::rep since = started_[slot].load();
                if (since != 0 && now - since > std::chrono::nanoseconds(hang_after).count())
                    hang(std::string("a call (") + what_[slot] + ") has waited a minute");
            }
            if (expect_passes_.load() && now - last_pass_.load() > std::chrono::nanoseconds(hang_after).count())
                hang("the renderer has announced no pass for a minute");
        }
    }

private:
    [[noreturn]] static void hang(const std::string& what)
    {
        std::fprintf(stderr, "test_threads_host: %s: it hangs\n", what.c_str());
        std::fflush(stderr);
        quorvel::testing::print_thread_stacks();
        std::_Exit(1);
    }

    std::array<std::atomic<clock_type::rep>, slots> started_{};
    std::array<const char*, slots> what_{};
    std::atomic<clock_type::rep> last_pass_{clock_type::now().time_since_epoch().count()};
    std::atomic<bool> expect_passes_{true};
};

// The watch's slots, one a thread that calls.
enum slot_t { mover_slot, tracer_slot, progress_slot, update_slot, main_slot };

// --- where the grids stand ---

constexpr int grid_count = 3;
constexpr int grid_cells = 60;
// left edges of the grids where they stand first, and their depths: the first is nearest to the camera
constexpr float grid_left[grid_count] = {-1.6f, -0.5f, 0.6f};
constexpr float grid_depth[grid_count] = {0.0f, -0.4f, -0.8f};
// A grid is rippled by up to 0.06 towards the camera over its plane; a point of an image is judged only
// where its ray meets no grid within `edge_margin` of the grid's edge.
constexpr float ripple = 0.06f;
constexpr float edge_margin = 0.03f;

struct grid_place_t {
    float left = 0.0f, bottom = 0.0f, z = 0.0f;
    bool shown = true;
};

// What a host thread changes, published before the end of the bracket that changes it, and a version that
// is odd while a change is under way: a judgement stands only over a call during which the version stayed
// even and the same.
class world_t {
public:
    world_t()
    {
        for (int i = 0; i < grid_count; ++i)
            grids_[i] = grid_place_t{grid_left[i], -0.5f, -1.0f + grid_depth[i], true};
    }
    std::uint64_t version() const { return version_.load(); }
    std::array<grid_place_t, grid_count> grids() const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return grids_;
    }
    void begin_change() { version_.fetch_add(1); }
    void publish(const std::array<grid_place_t, grid_count>& grids)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        grids_ = grids;
    }
    void end_change() { version_.fetch_add(1); }

private:
    std::atomic<std::uint64_t> version_{0};
    mutable std::mutex lock_;
    std::array<grid_place_t, grid_count> grids_;
};

struct vec3_t {
    float x, y, z;
};

// The camera's rays as a pinhole makes them: from the eye, through a window whose point for image position
// (px, py) is affine in px and py, measured once from three rays of the renderer.
struct camera_model_t {
    vec3_t eye{0.0f, 0.0f, 5.0f};
    float x0 = 0.0f, x_per_pixel = 0.0f, y0 = 0.0f, y_per_pixel = 0.0f;

    vec3_t direction(float px, float py) const
    {
        const float x = x0 + x_per_pixel * px, y = y0 + y_per_pixel * py;
        const float length = std::sqrt(x * x + y * y + 1.0f);
        return vec3_t{x / length, y / length, -1.0f / length};
    }
};

// The expected answer at one image point: the grid that shows there (-1 for none), or no answer where the
// point lies too near an edge to tell.
struct expected_t {
    bool judged = false;
    int grid = -1;
};

expected_t expected_at(const camera_model_t& camera, const std::array<grid_place_t, grid_count>& grids, float px,
                       float py)
{
    const vec3_t d = camera.direction(px, py);
    // grid 0 is nearest: the first that shows where the ray meets it is what is seen
    for (int i = 0; i < grid_count; ++i) {
        const grid_place_t& g = grids[i];
        if (!g.shown)
            continue;
        const float s = (g.z + 0.5f * ripple - camera.eye.z) / d.z;
        const float x = camera.eye.x + s * d.x, y = camera.eye.y + s * d.y;
        const float across = std::min(x - g.left, g.left + 1.0f - x);
        const float up = std::min(y - g.bottom, g.bottom + 1.0f - y);
        const float inside = std::min(across, up);
        if (std::fabs(inside) < edge_margin)
            return expected_t{};
        if (inside > 0.0f)
            return expected_t{true, i};
    }
    return expected_t{true, -1};
}

// --- the stage ---

// A scene of the three grids, each of its own material, visibility and translation.
struct grid_set_t {
    grid_set_t(const quorvel::testing::host_entry_t& entry, const std::array<grid_place_t, grid_count>& places)
    {
        scene = entry.make(api::clsids::Scene);
        attach(scene, "environment", entry.make(api::clsids::SunSkyEnvironment));
        for (int i = 0; i < grid_count; ++i) {
            grids[i] = entry.make(api::clsids::SurfaceInstance);
            attach(grids[i], "geometry", quorvel::testing::make_grid(entry, grid_cells, 0.0f));
            materials[i] = entry.make(api::clsids::GenericMaterial);
            shown[i] = entry.make(api::clsids::Bool);
            iface::query<api::i_bool_t>(shown[i])->set_value(places[i].shown);
            attach(materials[i], "visible", shown[i]);
            attach_material(grids[i], materials[i]);
            const auto place = entry.make(api::clsids::SRTTransform);
            // the grid's own square is [0, 1] x [-0.5, 0.5] at z = -1
            translations[i] = entry.float3(places[i].left, places[i].bottom + 0.5f, places[i].z + 1.0f);
            attach(place, "translation", translations[i]);
            attach(grids[i], "transform", place);
            attach(scene, "instances", grids[i]);
        }
    }

    int grid_of(const iptr<api::i_node1_t>& object) const
    {
        for (int i = 0; i < grid_count; ++i)
            if (object.get() == grids[i].get())
                return i;
        return -1;
    }

    iptr<api::i_node1_t> scene;
    std::array<iptr<api::i_node1_t>, grid_count> grids, materials, shown, translations;
};

// A renderer of a set, through the stage's camera.
struct view_t {
    view_t(const grid_set_t& set, const iptr<api::i_node1_t>& node)
        : set(&set),
          renderer_node(node),
          renderer(iface::query<api::i_renderer_t>(node)),
          picking(iface::query<api::i_screen_interceptor_t>(node)),
          masking(iface::query<api::i_selection_mask_t>(node))
    {
    }

    const grid_set_t* set;
    iptr<api::i_node1_t> renderer_node;
    iptr<api::i_renderer_t> renderer;
    iptr<api::i_screen_interceptor_t> picking;
    iptr<api::i_selection_mask_t> masking;
};

// The grid sets, all placed alike and changed together, and a renderer of the first.
struct stage_t {
    static constexpr std::int32_t width = 96, height = 72;

    explicit stage_t(const char* library, int set_count = 1) : entry(library)
    {
        const iptr<api::i_quorvel_t>& root = entry.root;
        root->begin_edit();
        for (int i = 0; i < set_count; ++i)
            sets.emplace_back(entry, world.grids());
        const iptr<api::i_node1_t> node = quorvel::testing::make_renderer(entry, sets[0].scene, width, height);
        root->end_edit();
        views.emplace_back(sets[0], node);
    }

    // Another renderer of set `set`, rendering, which views.back() then holds.
    const view_t& add_view(int set)
    {
        entry.root->begin_edit();
        const iptr<api::i_node1_t> node = quorvel::testing::make_renderer(entry, sets[set].scene, width, height);
        entry.root->end_edit();
        views.emplace_back(sets[set], node);
        views.back().renderer->resume();
        return views.back();
    }

    // One change in a bracket: a grid moved to a new place, or hidden or shown, in every set alike.
    void change(std::mt19937& random)
    {
        std::array<grid_place_t, grid_count> places = world.grids();
        const int which = static_cast<int>(random() % grid_count);
        std::uniform_real_distribution<float> offset(-0.6f, 0.6f);
        const bool visibility = random() % 4 == 0;
        if (visibility) {
            places[which].shown = !places[which].shown;
        } else {
            places[which].left = grid_left[which] + offset(random);
            places[which].bottom = -0.5f + offset(random);
        }
        world.begin_change();
        entry.root->begin_edit();
        for (const grid_set_t& set : sets)
            if (visibility)
                iface::query<api::i_bool_t>(set.shown[which])->set_value(places[which].shown);
            else
                iface::query<api::i_float3_t>(set.translations[which])->set_value(
                    sml::float3{{places[which].left, places[which].bottom + 0.5f, places[which].z + 1.0f}});
        world.publish(places);
        entry.root->end_edit();
        world.end_change();
    }

    // The first set and its renderer, which most cases use alone.
    const grid_set_t& set() const { return sets.front(); }
    const view_t& view() const { return views.front(); }
    const iptr<api::i_node1_t>& renderer_node() const { return view().renderer_node; }
    const iptr<api::i_renderer_t>& renderer() const { return view().renderer; }

    quorvel::testing::host_entry_t entry;
    world_t world;
    // never resized once made: the views point into it
    std::vector<grid_set_t> sets;
    std::deque<view_t> views;
};

// --- the judge ---

// Judges picks, masks, camera rays and bounds against where the grids stand, from any thread, and keeps the
// counts and the first faults.
class judge_t {
public:
    // Judges what `view` answers (the stage's first renderer unless given).
    explicit judge_t(const stage_t& stage) : judge_t(stage, stage.view()) {}
    judge_t(const stage_t& stage, const view_t& view) : stage_(stage), view_(view) {}

    // Through another renderer than the pass's, a trace finds nothing while that renderer is set up. An answer
    // that found nothing (a zero ray, a pick of nothing where a grid shows, a mask of zeros) is counted rather
    // than judged only where `set_ups`, which that renderer's observer counts at the end of each of its
    // set-ups, changed during the call; every other answer is judged, and those counted may be a few of all.
    void allow_nothing_during_set_ups(const std::atomic<int>& set_ups) { set_ups_ = &set_ups; }

    // The camera model, from three rays of the renderer once it has been set up; a fourth checks it.
    void measure_camera()
    {
        const auto ray = [&](float x, float y) { return view_.renderer->get_camera_ray(sml::float2{{x, y}}); };
        const auto slope = [](const api::i_renderer_t::camera_ray_t& r, int axis) {
            return r.direction[axis] / -r.direction[2];
        };
        const float w = stage_t::width, h = stage_t::height;
        const auto corner = ray(0.0f, 0.0f), right = ray(w, 0.0f), down = ray(0.0f, h);
        camera_.eye = vec3_t{corner.origin[0], corner.origin[1], corner.origin[2]};
        camera_.x0 = slope(corner, 0);
        camera_.x_per_pixel = (slope(right, 0) - camera_.x0) / w;
        camera_.y0 = slope(corner, 1);
        camera_.y_per_pixel = (slope(down, 1) - camera_.y0) / h;
        if (std::fabs(camera_.eye.z - 5.0f) > 1e-3f || camera_.x_per_pixel == 0.0f || camera_.y_per_pixel == 0.0f)
            host_fail("the camera's rays are not those of the stage's pinhole");
        judge_ray(sml::float2{{w * 0.75f, h * 0.25f}});
        if (wrong_.load() != 0)
            host_fail("the camera's rays are not affine across the image");
    }

    // One pick at `point`, and the camera ray there.
    void judge_pick(const sml::float2& point)
    {
        judge_ray(point);
        const std::uint64_t before = stage_.world.version();
        const int set_ups = set_ups_seen();
        const auto grids = stage_.world.grids();
        api::screen_hit_t hit;
        const bool found = view_.picking->pick(point, hit);
        if (!settled(before))
            return;
        const expected_t expected = expected_at(camera_, grids, point[0], point[1]);
        if (!expected.judged)
            return;
        picks_.fetch_add(1);
        if (set_up_since(set_ups) && !found && expected.grid >= 0) {
            nothing_.fetch_add(1);
            return;
        }
        const int grid = found ? view_.set->grid_of(hit.object) : -1;
        if (found && grid < 0) {
            fault("a pick at " + where(point) + " found an object that is no grid");
            return;
        }
        if (grid != expected.grid) {
            fault("a pick at " + where(point) + " found " + grid_name(grid) + " where " + grid_name(expected.grid) +
                  " shows (" + describe(grids) + ")");
            return;
        }
        if (grid >= 0) {
            const float z = hit.position[2];
            if (z < grids[grid].z - 1e-3f || z > grids[grid].z + ripple + 1e-3f)
                fault("a pick at " + where(point) + " put its hit at z = " + std::to_string(z) + ", off " +
                      grid_name(grid) + " (" + describe(grids) + ")");
        }
    }

    // A mask of `size` over the whole image for one grid's material.
    void judge_mask(int grid, const sml::int2& size)
    {
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(size[0]) * size[1], 7);
        const api::selection_t selection{view_.set->materials[grid].get()};
        const std::uint64_t before = stage_.world.version();
        const int set_ups = set_ups_seen();
        const auto grids = stage_.world.grids();
        view_.masking->get_selection_mask(selection, sml::int2{{0, 0}}, sml::int2{{stage_t::width, stage_t::height}},
                                           size, size[0], mask.data());
        if (!settled(before))
            return;
        masks_.fetch_add(1);
        const float sx = float(stage_t::width) / float(size[0]), sy = float(stage_t::height) / float(size[1]);
        const auto shown_in_it = [&] {
            for (std::int32_t y = 0; y < size[1]; ++y)
                for (std::int32_t x = 0; x < size[0]; ++x) {
                    const expected_t expected =
                        expected_at(camera_, grids, (float(x) + 0.5f) * sx, (float(y) + 0.5f) * sy);
                    if (expected.judged && expected.grid == grid)
                        return true;
                }
            return false;
        };
        if (set_up_since(set_ups) && std::all_of(mask.begin(), mask.end(), [](std::uint8_t byte) { return byte == 0; }) &&
            shown_in_it()) {
            nothing_.fetch_add(1);
            return;
        }
        std::int64_t judged = 0;
        for (std::int32_t y = 0; y < size[1]; ++y)
            for (std::int32_t x = 0; x < size[0]; ++x) {
                const float px = (float(x) + 0.5f) * sx, py = (float(y) + 0.5f) * sy;
                const expected_t expected = expected_at(camera_, grids, px, py);
                if (!expected.judged)
                    continue;
                ++judged;
                const std::uint8_t byte = mask[std::size_t(y) * size[0] + x];
                const std::uint8_t wanted = expected.grid == grid ? 255 : 0;
                if (byte != wanted) {
                    fault("a mask of " + grid_name(grid) + "'s material holds " + std::to_string(byte) + " at " +
                          where(sml::float2{{px, py}}) + " where " + grid_name(expected.grid) + " shows (" +
                          describe(grids) + ")");
                    break;
                }
            }
        mask_pixels_.fetch_add(judged);
    }

    // The camera ray at `point` is the model's.
    void judge_ray(const sml::float2& point)
    {
        const std::uint64_t before = stage_.world.version();
        const int set_ups = set_ups_seen();
        const api::i_renderer_t::camera_ray_t ray = view_.renderer->get_camera_ray(point);
        // (through another renderer than the pass's, a trace finds nothing while an edit's end sets it up)
        if (!settled(before))
            return;
        rays_.fetch_add(1);
        if (set_up_since(set_ups) && ray.origin[0] == 0.0f && ray.origin[1] == 0.0f && ray.origin[2] == 0.0f &&
            ray.direction[0] == 0.0f && ray.direction[1] == 0.0f && ray.direction[2] == 0.0f) {
            nothing_.fetch_add(1);
            return;
        }
        const vec3_t d = camera_.direction(point[0], point[1]);
        const float off = std::max({std::fabs(ray.origin[0] - camera_.eye.x), std::fabs(ray.origin[1] - camera_.eye.y),
                                    std::fabs(ray.origin[2] - camera_.eye.z), std::fabs(ray.direction[0] - d.x),
                                    std::fabs(ray.direction[1] - d.y), std::fabs(ray.direction[2] - d.z)});
        if (!(off < 1e-4f))
            fault("the camera ray at " + where(point) + " is off the pinhole's by " + std::to_string(off) + ": from (" +
                  std::to_string(ray.origin[0]) + ", " + std::to_string(ray.origin[1]) + ", " +
                  std::to_string(ray.origin[2]) + ") towards (" + std::to_string(ray.direction[0]) + ", " +
                  std::to_string(ray.direction[1]) + ", " + std::to_string(ray.direction[2]) + ")");
    }

    // Inside the set-up of the judged renderer, which replaces what a trace reads, a trace from another
    // renderer's pass finds nothing: no object at `point`, a zero ray, a mask of zeros.
    void judge_nothing_during_set_up(const sml::float2& point)
    {
        api::screen_hit_t hit;
        if (view_.picking->pick(point, hit))
            fault("a pick at " + where(point) + " during the renderer's set-up found " +
                  grid_name(view_.set->grid_of(hit.object)));
        const api::i_renderer_t::camera_ray_t ray = view_.renderer->get_camera_ray(point);
        if (ray.direction[0] != 0.0f || ray.direction[1] != 0.0f || ray.direction[2] != 0.0f)
            fault("the camera ray at " + where(point) + " during the renderer's set-up is not a zero ray");
        const sml::int2 size{{24, 18}};
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(size[0]) * size[1], 7);
        const api::selection_t selection{view_.set->materials[0].get(), view_.set->materials[1].get(),
                                         view_.set->materials[2].get()};
        view_.masking->get_selection_mask(selection, sml::int2{{0, 0}}, sml::int2{{stage_t::width, stage_t::height}},
                                          size, size[0], mask.data());
        if (std::any_of(mask.begin(), mask.end(), [](std::uint8_t byte) { return byte != 0; }))
            fault("a mask during the renderer's set-up is not all zeros");
    }

    // The scene's bounds hold every grid, shown or not, and little more.
    void judge_bounds()
    {
        const std::uint64_t before = stage_.world.version();
        const auto grids = stage_.world.grids();
        const api::i_renderer_t::bounds_t bounds = view_.renderer->get_scene_bounds();
        if (!settled(before))
            return;
        float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
        for (const grid_place_t& g : grids) {
            const float from[3] = {g.left, g.bottom, g.z}, to[3] = {g.left + 1.0f, g.bottom + 1.0f, g.z + ripple};
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], from[axis]);
                high[axis] = std::max(high[axis], to[axis]);
            }
        }
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(bounds.min[axis] - low[axis]) > 0.02f || std::fabs(bounds.max[axis] - high[axis]) > 0.02f) {
                fault("the scene's bounds on axis " + std::to_string(axis) + " are " + std::to_string(bounds.min[axis]) +
                      " to " + std::to_string(bounds.max[axis]) + " around grids from " + std::to_string(low[axis]) +
                      " to " + std::to_string(high[axis]));
                return;
            }
        bounds_.fetch_add(1);
    }

    void fault(const std::string& what)
    {
        if (wrong_.fetch_add(1) < 5) {
            std::fprintf(stderr, "test_threads_host: %s\n", what.c_str());
            std::fflush(stderr);
        }
    }
    std::int64_t faults() const { return wrong_.load(); }

    // Prints the counts; fails when anything was judged wrong, or when nothing was judged.
    void report(bool masks_expected) const
    {
        std::printf("%lld picks, %lld masks of %lld pixels, %lld camera rays and %lld bounds judged, %lld wrong\n",
                    static_cast<long long>(picks_.load()), static_cast<long long>(masks_.load()),
                    static_cast<long long>(mask_pixels_.load()), static_cast<long long>(rays_.load()),
                    static_cast<long long>(bounds_.load()), static_cast<long long>(wrong_.load()));
        std::fflush(stdout);
        if (set_ups_)
            std::printf("%lld answers found nothing during a set-up of the renderer (%d set-ups)\n",
                        static_cast<long long>(nothing_.load()), set_ups_->load());
        // host_fail ends the process without flushing
        std::fflush(stdout);
        if (wrong_.load() != 0)
            host_fail(std::to_string(wrong_.load()) + " answers were wrong");
        if (nothing_.load() * 20 > picks_.load() + masks_.load() + rays_.load())
            host_fail(std::to_string(nothing_.load()) + " answers found nothing: more than one in twenty");
        if (picks_.load() == 0 || rays_.load() == 0 || (masks_expected && mask_pixels_.load() == 0))
            host_fail("nothing was judged");
    }

private:
    bool settled(std::uint64_t before) const { return before % 2 == 0 && stage_.world.version() == before; }
    int set_ups_seen() const { return set_ups_ ? set_ups_->load() : 0; }
    // whether the judged renderer's set-up ended during a call that began when `seen` set-ups had
    bool set_up_since(int seen) const { return set_ups_ && set_ups_->load() != seen; }
    static std::string where(const sml::float2& point)
    {
        return "(" + std::to_string(point[0]) + ", " + std::to_string(point[1]) + ")";
    }
    static std::string grid_name(int grid) { return grid < 0 ? std::string("nothing") : "grid " + std::to_string(grid); }
    static std::string describe(const std::array<grid_place_t, grid_count>& grids)
    {
        std::string text;
        for (int i = 0; i < grid_count; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "%sgrid %d at (%.3f, %.3f, %.2f)%s", i ? "; " : "", i, grids[i].left,
                          grids[i].bottom, grids[i].z, grids[i].shown ? "" : " hidden");
            text += line;
        }
        return text;
    }

    const stage_t& stage_;
    const view_t& view_;
    camera_model_t camera_;
    std::atomic<std::int64_t> picks_{0}, masks_{0}, mask_pixels_{0}, rays_{0}, bounds_{0}, wrong_{0}, nothing_{0};
    // the judged renderer's set-ups, where an answer of nothing may be allowed
    const std::atomic<int>* set_ups_ = nullptr;
};

// --- what the cases share ---

struct run_t {
    const char* library;
    std::chrono::seconds seconds;
    watch_t watch;
};

// Counts the renderer's announced passes for the watch and for the case.
class pass_counter_t {
public:
    pass_counter_t(const iptr<api::i_renderer_t>& renderer, watch_t& watch) : renderer_(renderer)
    {
        id_ = renderer_->add_progress_callback([this, &watch](const api::i_renderer_t::stats_t&) {
            passes_.fetch_add(1);
            watch.pass_announced();
        });
    }
    ~pass_counter_t() { renderer_->remove_progress_callback(id_); }
    int passes() const { return passes_.load(); }
    // Waits for `more` passes after `seen`, as long as passes keep coming; the watch ends the host otherwise.
    void wait_for(int seen, int more, watch_t& watch) const
    {
        watch.watch_until([&] { return passes_.load() >= seen + more; });
    }

private:
    iptr<api::i_renderer_t> renderer_;
    std::int32_t id_ = -1;
    std::atomic<int> passes_{0};
};

// Runs the mover until `end`, changing the stage every 150 to 400 ms and resting 1.2 to 1.6 s after every
// sixth change, so that the scene builds its hierarchy again and takes it in beside the render.
std::thread start_mover(stage_t& stage, watch_t& watch, clock_type::time_point end, unsigned seed,
                        std::function<void()> between = {})
{
    return std::thread([&stage, &watch, end, seed, between] {
        std::mt19937 random(seed);
        for (int round = 1; clock_type::now() < end; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(150, 400)(random)));
            watch.time(mover_slot, "a change in a bracket", [&] { stage.change(random); });
            if (between) {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 150)(random)));
                watch.time(mover_slot, "a step between the changes", between);
            }
            if (round % 6 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1200, 1600)(random)));
        }
    });
}

sml::float2 random_point(std::mt19937& random)
{
    std::uniform_real_distribution<float> x(0.0f, float(stage_t::width)), y(0.0f, float(stage_t::height));
    return sml::float2{{x(random), y(random)}};
}

unsigned announced_seed()
{
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    std::fflush(stdout);
    return seed;
}

// The stage rendering, its first pass announced and the camera measured.
void start_rendering(stage_t& stage, judge_t& judge, const pass_counter_t& passes, run_t& run)
{
    stage.renderer()->resume();
    passes.wait_for(0, 1, run.watch);
    judge.measure_camera();
}

// --- the cases ---

// The host's thread and the renderer's progress callback pick, mask and ask for camera rays while the mover
// moves, hides and shows the grids: every answer is where the grids stand.
void traces_after_moves(run_t& run)
{
    stage_t& stage = *new stage_t(run.library);
    judge_t judge(stage);
    pass_counter_t passes(stage.renderer(), run.watch);
    start_rendering(stage, judge, passes, run);
    const unsigned seed = announced_seed();
    const std::int32_t id = stage.renderer()->add_progress_callback([&](const api::i_renderer_t::stats_t&) {
        thread_local std::mt19937 random(seed + 7);
        run.watch.time(progress_slot, "a progress callback's picks and mask", [&] {
            for (int i = 0; i < 8; ++i)
                judge.judge_pick(random_point(random));
            judge.judge_mask(static_cast<int>(random() % grid_count), sml::int2{{24, 18}});
        });
    });
    const auto end = clock_type::now() + run.seconds;
    std::thread mover = start_mover(stage, run.watch, end, seed);
    std::thread tracer([&] {
        std::mt19937 random(seed + 1);
        for (int round = 0; clock_type::now() < end; ++round)
            run.watch.time(tracer_slot, "a pick or mask of the host's", [&] {
                if (round % 16 == 15)
                    judge.judge_mask(round / 16 % grid_count, sml::int2{{stage_t::width / 2, stage_t::height / 2}});
                else
                    judge.judge_pick(random_point(random));
                if (round % 64 == 0)
                    judge.judge_bounds();
            });
    });
    run.watch.watch_until([&] { return clock_type::now() > end; });
    mover.join();
    tracer.join();
    stage.renderer()->remove_progress_callback(id);
    passes.wait_for(passes.passes(), 2, run.watch);
    judge.report(true);
}

// An output's update callback makes, at every delivery, every call that the headers allow it while the mover
// changes the stage: of its renderer is_paused, pause and resume, a camera ray, the bounds, a progress
// callback added and removed, the outputs, a pick and a mask, all judged; of its output a region read and an
// update callback added and removed, itself now and then. The render goes on throughout.
void update_callback_calls(run_t& run)
{
    stage_t& stage = *new stage_t(run.library);
    judge_t judge(stage);
    pass_counter_t passes(stage.renderer(), run.watch);
    start_rendering(stage, judge, passes, run);
    const unsigned seed = announced_seed();
    const iptr<api::i_output_t> output =
        iface::query<api::i_output_list_t>(stage.renderer_node())->get_outputs().at("beauty(rgba)");
    const iptr<api::i_output_image_t> image = iface::query<api::i_output_image_t>(output);
    std::atomic<std::int32_t> own_id{-1};
    std::atomic<bool> ending{false};
    std::atomic<int> deliveries{0};
    std::vector<float> pixels(std::size_t(stage_t::width) * stage_t::height * 4);
    std::function<void(api::i_output_t::UpdateType, const boost::posix_time::ptime&)> deliver;
    deliver = [&](api::i_output_t::UpdateType, const boost::posix_time::ptime&) {
        thread_local std::mt19937 random(seed + 3);
        const int delivery = deliveries.fetch_add(1) + 1;
        run.watch.time(update_slot, "an update callback's calls", [&] {
            if (stage.renderer()->is_paused())
                judge.fault("the renderer reads as paused inside its pass's delivery");
            if (delivery % 5 == 0) {
                // the pass in hand is the last until the resume
                stage.renderer()->pause();
                if (!stage.renderer()->is_paused())
                    judge.fault("a pause from an update callback left the renderer running");
                stage.renderer()->resume();
                if (stage.renderer()->is_paused())
                    judge.fault("a resume from an update callback left the renderer paused");
            }
            judge.judge_pick(random_point(random));
            judge.judge_ray(random_point(random));
            judge.judge_bounds();
            judge.judge_mask(delivery % grid_count, sml::int2{{24, 18}});
            const std::int32_t progress = stage.renderer()->add_progress_callback([](const api::i_renderer_t::stats_t&) {});
            stage.renderer()->remove_progress_callback(progress);
            if (iface::query<api::i_output_list_t>(stage.renderer_node())->get_outputs().count("beauty(rgba)") != 1)
                judge.fault("an update callback's renderer lists no beauty(rgba)");
            const sml::int2 size = image->get_size();
            if (size[0] != stage_t::width || size[1] != stage_t::height) {
                judge.fault("the output's size is " + std::to_string(size[0]) + " x " + std::to_string(size[1]));
            } else {
                const auto region = image->create_region(sml::int2{{0, 0}}, size, size);
                std::fill(pixels.begin(), pixels.end(), -1.0f);
                region->get_pixels(api::channel_float32, api::layout_rgba, size[0] * 16, pixels.data(), 1.0f);
                if (std::any_of(pixels.begin(), pixels.end(), [](float v) { return !std::isfinite(v) || v < 0.0f; }))
                    judge.fault("a region read inside an update callback left pixels unwritten or not finite");
            }
            const std::int32_t other = output->add_update_callback([](api::i_output_t::UpdateType,
                                                                       const boost::posix_time::ptime&) {});
            output->remove_update_callback(other);
            if (delivery % 7 == 0 && !ending.load()) {
                // itself, then itself again under a new id
                output->remove_update_callback(own_id.load());
                own_id.store(output->add_update_callback(deliver));
            }
        });
    };
    own_id.store(output->add_update_callback(deliver));
    const auto end = clock_type::now() + run.seconds;
    std::thread mover = start_mover(stage, run.watch, end, seed);
    run.watch.watch_until([&] { return clock_type::now() > end; });
    mover.join();
    const int seen = deliveries.load();
    run.watch.watch_until([&] { return deliveries.load() >= seen + 2; });
    // a delivery under way may have added itself again under a new id, once
    ending.store(true);
    for (std::int32_t id = own_id.load();; id = own_id.load()) {
        output->remove_update_callback(id);
        if (own_id.load() == id)
            break;
    }
    judge.report(true);
    std::printf("%d deliveries\n", deliveries.load());
}

// The renderer's progress callback picks, masks and asks for camera rays through a second renderer, of the same
// scene or of a second one placed alike, while the mover changes both: every answer is where the grids stand,
// and no call waits for the edit gate or a set-up of the second renderer, which wait for the first one's pass.
// Between the brackets the mover sets a cap on the second renderer that changes no size, and the renderer's
// observer holds each such set-up until the callback has traced through it (or for half a second, as when a
// take-in has paused the first renderer): those traces find nothing.
void traces_through_another_renderer(run_t& run, bool one_scene)
{
    stage_t& stage = *new stage_t(run.library, one_scene ? 1 : 2);
    const view_t& other = stage.add_view(one_scene ? 0 : 1);
    judge_t judge(stage, other);
    // the other renderer's set-ups so far, counted by its observer at the end of each
    std::atomic<int> set_ups{0};
    judge.allow_nothing_during_set_ups(set_ups);
    pass_counter_t passes(stage.renderer(), run.watch);
    start_rendering(stage, judge, passes, run);
    const unsigned seed = announced_seed();

    // open while the observer holds a capped set-up of the other renderer; held through each trace in it
    std::mutex window;
    bool window_open = false;
    std::atomic<bool> capping{false};
    std::atomic<int> traced_in_set_up{0};
    const std::int32_t observer = other.renderer_node->add_observer([&] {
        set_ups.fetch_add(1);
        if (!capping.load())
            return;
        const int before = traced_in_set_up.load();
        {
            const std::lock_guard<std::mutex> hold(window);
            window_open = true;
        }
        const auto give_up = clock_type::now() + std::chrono::milliseconds(500);
        while (traced_in_set_up.load() == before && clock_type::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::lock_guard<std::mutex> hold(window);
        window_open = false;
    });
    const std::int32_t id = stage.renderer()->add_progress_callback([&](const api::i_renderer_t::stats_t&) {
        thread_local std::mt19937 random(seed + 5);
        run.watch.time(progress_slot, "a progress callback's traces through another renderer", [&] {
            {
                const std::lock_guard<std::mutex> hold(window);
                if (window_open) {
                    judge.judge_nothing_during_set_up(random_point(random));
                    traced_in_set_up.fetch_add(1);
                }
            }
            for (int i = 0; i < 8; ++i)
                judge.judge_pick(random_point(random));
            judge.judge_ray(random_point(random));
            judge.judge_mask(static_cast<int>(random() % grid_count), sml::int2{{24, 18}});
            judge.judge_bounds();
        });
    });
    const auto end = clock_type::now() + run.seconds;
    // the cap as a change of the world's, so that nothing found during its set-up is judged against the grids
    std::thread mover = start_mover(stage, run.watch, end, seed, [&] {
        stage.world.begin_change();
        capping.store(true);
        other.renderer->set_max_pixels(stage_t::width * stage_t::height);
        capping.store(false);
        stage.world.end_change();
    });
    run.watch.watch_until([&] { return clock_type::now() > end; });
    mover.join();
    stage.renderer()->remove_progress_callback(id);
    other.renderer_node->remove_observer(observer);
    passes.wait_for(passes.passes(), 2, run.watch);
    std::printf("%d traces during the other renderer's set-ups\n", traced_in_set_up.load());
    judge.report(true);
    if (traced_in_set_up.load() == 0)
        host_fail("no trace ran during the other renderer's set-up");
}

// What an observer calls of its renderer, inside the renderer's set-up at the end of a bracket.
enum class observer_call_t { resume, pause_then_resume, pause, cap };

// Three moves in brackets while an observer of `observed` (the scene, or the renderer node itself, whose
// observers run once its set-up has read what it reads) calls the renderer that it is set up for: a resume or
// a pause then a resume leave the render going, a pause holds once the bracket has ended, and a cap is
// applied by the end of the bracket; the render goes on after each. (The set-up ran a second set-up inside
// itself, which failed with a cycle that the graph does not hold, and the render stopped for good.)
void observer_calls(run_t& run, bool on_renderer, observer_call_t call)
{
    stage_t& stage = *new stage_t(run.library);
    judge_t judge(stage);
    pass_counter_t passes(stage.renderer(), run.watch);
    start_rendering(stage, judge, passes, run);
    const iptr<api::i_node1_t>& observed = on_renderer ? stage.renderer_node() : stage.set().scene;
    std::atomic<bool> armed{false};
    std::atomic<int> observed_calls{0};
    std::atomic<std::int32_t> cap{0};
    observed->add_observer([&] {
        if (!armed.load())
            return;
        observed_calls.fetch_add(1);
        switch (call) {
        case observer_call_t::resume: stage.renderer()->resume(); break;
        case observer_call_t::pause_then_resume:
            stage.renderer()->pause();
            stage.renderer()->resume();
            break;
        case observer_call_t::pause: stage.renderer()->pause(); break;
        case observer_call_t::cap: stage.renderer()->set_max_pixels(cap.load()); break;
        }
    });
    std::mt19937 random(announced_seed());
    // the caps of the three moves, and the image sizes they leave of 96 x 72
    const std::int32_t caps[] = {96 * 72 / 4, 96 * 72 / 9, 96 * 72 / 16};
    const sml::int2 capped[] = {{{48, 36}}, {{32, 24}}, {{24, 18}}};
    for (int move = 0; move < 3; ++move) {
        const std::string after = "after move " + std::to_string(move + 1) + ", ";
        cap.store(caps[move]);
        armed.store(true);
        run.watch.time(main_slot, "a move in a bracket", [&] { stage.change(random); });
        armed.store(false);
        if (observed_calls.load() == 0)
            host_fail(after + "the observer was not called");
        if (call == observer_call_t::pause) {
            if (!stage.renderer()->is_paused())
                host_fail(after + "an observer's pause inside the set-up did not hold");
            run.watch.expect_passes(false);
            const int seen = passes.passes();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (passes.passes() != seen)
                host_fail(after + "the renderer paused by its observer announced passes");
            run.watch.expect_passes(true);
            stage.renderer()->resume();
        } else if (stage.renderer()->is_paused()) {
            host_fail(after + "the renderer is paused");
        }
        if (call == observer_call_t::cap) {
            const sml::int2 size = iface::query<api::i_output_image_t>(
                iface::query<api::i_output_list_t>(stage.renderer_node())->get_outputs().at("beauty(rgba)"))->get_size();
            if (size[0] != capped[move][0] || size[1] != capped[move][1])
                host_fail(after + "the image is " + std::to_string(size[0]) + " x " + std::to_string(size[1]) +
                          " under a cap of " + std::to_string(caps[move]) + " pixels, not " +
                          std::to_string(capped[move][0]) + " x " + std::to_string(capped[move][1]));
        }
        // the render goes on: the watch ends the host when no pass comes for a minute
        passes.wait_for(passes.passes(), 3, run.watch);
        // and traces where the grids stand (a capped image has other pixels: its picks are not judged)
        for (int pick = 0; pick < 20 && call != observer_call_t::cap; ++pick)
            judge.judge_pick(random_point(random));
    }
    if (call != observer_call_t::cap)
        judge.report(false);
    std::printf("%d passes, %d observer calls\n", passes.passes(), observed_calls.load());
}

// --- the table ---

struct case_t {
    const char* name;
    void (*run)(run_t& run);
};

// One row a case, `{"name", function},` on a line of its own: the build registers a test of each row's name
// (core/CMakeLists.txt reads them from here).
const case_t cases[] = {
    {"traces-after-moves", &traces_after_moves},
    {"update-callback-calls", &update_callback_calls},
    {"scene-observer-resumes", [](run_t& run) { observer_calls(run, false, observer_call_t::resume); }},
    {"scene-observer-pauses-and-resumes", [](run_t& run) { observer_calls(run, false, observer_call_t::pause_then_resume); }},
    {"scene-observer-pauses", [](run_t& run) { observer_calls(run, false, observer_call_t::pause); }},
    {"scene-observer-caps-pixels", [](run_t& run) { observer_calls(run, false, observer_call_t::cap); }},
    {"renderer-observer-caps-pixels", [](run_t& run) { observer_calls(run, true, observer_call_t::cap); }},
    {"traces-through-another-renderer-of-one-scene", [](run_t& run) { traces_through_another_renderer(run, true); }},
    {"traces-through-another-renderer-of-two-scenes", [](run_t& run) { traces_through_another_renderer(run, false); }},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4)
        host_fail("usage: test_threads_host <core library> <case> [<seconds>]");
    const std::string name = argv[2];
    const auto found = std::find_if(std::begin(cases), std::end(cases), [&](const case_t& c) { return name == c.name; });
    if (found == std::end(cases))
        host_fail("no case " + name);
    static run_t run{argv[1], std::chrono::seconds(argc > 3 ? std::atoi(argv[3]) : 8), {}};
    found->run(run);
    std::fflush(stdout);
    // every reference the case kept stays: exit runs no destructor of its frames
    std::exit(0);
}
