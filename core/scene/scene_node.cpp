// The Scene node: class data, the gathering of surface instances, the build of the top-level Embree scene
// and the intersection, occlusion and environment queries.
#include "core/scene/scene_node.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <cmath>
#include <unordered_map>

#include "core/cameras/camera.h"
#include "core/framework/class_table.h"
#include "core/framework/core.h"
#include "core/framework/core_log.h"
#include "core/framework/joined_thread.h"
#include "core/framework/lock_order.h"
#include "core/framework/node_class.h"
#include "core/framework/vector.h"
#include "core/media/vacuum_medium.h"
#include "core/lights/environment.h"
#include "core/lights/null_environment.h"

namespace quorvel {

namespace {

iface::any_map plug_texts(const char* ui_name, const char* desc)
{
    iface::any_map info;
    info["ui-name"] = std::string(ui_name);
    info["desc"] = std::string(desc);
    return info;
}

iface::iptr<api::i_node1_t> make_default_environment()
{
    iface::iptr<api::i_node1_t> node;
    make_null_environment_node(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

iface::iptr<api::i_node1_t> make_default_medium()
{
    iface::iptr<api::i_node1_t> node;
    make_vacuum_medium_node(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}


} // namespace

bool placeable(i_surface_instance_t& instance)
{
    const bounding_box_t box = instance.bounds();
    if (box.empty() || !finite(box.minimum) || !finite(box.maximum))
        return false;
    if (!finite(instance.transform()) || !instance.embree_scene())
        return false;
    return static_cast<bool>(iface::query<i_instance_t>(&instance));
}

const node_class_data_t& scene_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::Scene,
        node_class_info(api::clsids::Scene, answered_interfaces()),
        "Node representing the scene to be rendered.",
        {},
        {plug_declaration_t{instances_plug, "instances", {iids::i_multi_surface_instance_t}, true, {},
                            plug_texts("Instances", "Objects that make up the scene.")},
         plug_declaration_t{environment_plug, "environment", {iids::i_environment_emission_t}, false,
                            make_default_environment,
                            plug_texts("Environment", "Illumination coming from the environment, such as the sky or "
                                                      "an environment map.")},
         plug_declaration_t{medium_plug, "medium", {iids::i_medium_t}, false, make_default_medium,
                            plug_texts("Medium", "The medium the scene is immersed in, could be air, or water, etc.")}}});
    return data;
}

void scene_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t context)
{
    switch (plug->index()) {
    case instances_plug:
        surface_instances_.clear();
        for (const auto& source : plug->connections()) {
            // no reference is kept: the connection keeps the node, and the node its list
            const auto multi = iface::query<i_multi_surface_instance_t>(source);
            if (multi)
                for (i_surface_instance_t* instance : multi->surface_instances())
                    if (instance)
                        surface_instances_.push_back(instance);
        }
        break;
    case environment_plug:
        environment_ = source_as<i_environment_emission_t>(environment_plug);
        if (plug->connections().empty())
            if (iface::iptr<api::i_node1_t> made = default_value(plug)) {
                made->update(context, false);
                environment_ = iface::query<i_environment_emission_t>(made).get();
                held_defaults_.push_back(made);
            }
        break;
    case medium_plug:
        medium_ = source_as<i_medium_t>(medium_plug);
        break;
    default:
        break;
    }
}

std::optional<scene_imp_t::placement_t> scene_imp_t::place_in(embree::scene_t& scene, RTCScene geometry,
                                                              const affine_matrix_t& transform, std::uint32_t id,
                                                              bool as_instance)
{
    float columns[4][4];
    to_columns(transform, columns);
    if (!as_instance) {
        if (is_identity(transform)) {
            if (scene.add_in_place(geometry, id) != embree::invalid_id)
                return placement_t::in_place;
        } else if (scene.add_world_copy(geometry, columns, id) != embree::invalid_id) {
            return placement_t::world_copy;
        }
    }
    // a shape moved by its transform, a geometry that holds nothing, or one placed as an instance
    if (scene.add_instance(geometry, columns, id) != embree::invalid_id)
        return placement_t::instance;
    return std::nullopt;
}

void scene_imp_t::place_anew(const std::vector<i_surface_instance_t*>& candidates, const std::vector<bool>& shared)
{
    placed_.clear();
    embree_scene_.emplace(embree::build_t::pieces);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        i_surface_instance_t* surface = candidates[i];
        placed_t entry{surface, embree::scene_hold_t(surface->embree_scene()), surface->transform(),
                       placement_t::instance, shared[i]};
        // the geometry id Embree gives is the index into `instances`; a transform that no ray could be
        // traced against adds nothing
        const auto id = static_cast<std::uint32_t>(placed_.size());
        if (const auto way = place_in(*embree_scene_, entry.geometry.get(), entry.transform, id, entry.shared)) {
            entry.placement = *way;
            placed_.push_back(std::move(entry));
        }
    }
}

bool scene_imp_t::place_moves(const std::vector<i_surface_instance_t*>& candidates, const std::vector<bool>& shared,
                              bool& moved)
{
    moved = false;
    if (!embree_scene_ || placed_.size() != candidates.size())
        return false;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (placed_[i].surface != candidates[i] || placed_[i].geometry.get() != candidates[i]->embree_scene() ||
            placed_[i].shared != shared[i])
            return false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        placed_t& entry = placed_[i];
        const affine_matrix_t transform = candidates[i]->transform();
        if (same_matrix(transform, entry.transform))
            continue;
        // hidden where it stood, an instance in the scene's second hierarchy until the first is built again
        const auto id = static_cast<std::uint32_t>(i);
        embree_scene_->remove(id);
        entry.transform = transform;
        const auto way = place_in(*embree_scene_, entry.geometry.get(), transform, id, true);
        if (!way)
            return false;
        entry.placement = *way;
        moved = true;
    }
    if (moved)
        embree_scene_->commit();
    return true;
}

// --- the first hierarchy built again in the background ---

std::optional<scene_imp_t::still_scene_t>
scene_imp_t::build_still(const std::function<bool()>& cancelled) const
{
    still_scene_t built{embree::scene_t(embree::build_t::pieces), {}};
    for (std::size_t i = 0; i < placed_.size(); ++i) {
        const placed_t& entry = placed_[i];
        const auto way =
            place_in(built.scene, entry.geometry.get(), entry.transform, static_cast<std::uint32_t>(i), entry.shared);
        // Embree took each of them before, where they stand now
        if (!way)
            throw std::runtime_error("a placed instance was refused");
        built.placements.push_back(*way);
        if (cancelled())
            return std::nullopt;
    }
    if (!built.scene.commit_unless(cancelled))
        return std::nullopt;
    return built;
}

bool scene_imp_t::placement_current() const
{
    // a change upstream marks the scene dirty at once; until its update, a placed surface instance may
    // hand out another geometry, or be gone
    if (is_dirty())
        return false;
    return std::all_of(placed_.begin(), placed_.end(), [](const placed_t& entry) {
        return entry.surface->embree_scene() == entry.geometry.get() &&
               same_matrix(entry.surface->transform(), entry.transform);
    });
}

void scene_imp_t::take_still(still_scene_t&& built)
{
    // the hierarchy it replaces goes after the exchange, outside the lock
    std::optional<embree::scene_t> replaced = std::move(built.scene);
    {
        const lock_order::held_t order(lock_order::hierarchy, hierarchy_lock_.get());
        const std::unique_lock<std::shared_mutex> exchange(*hierarchy_lock_);
        embree_scene_.swap(replaced);
        for (std::size_t i = 0; i < placed_.size(); ++i)
            placed_[i].placement = built.placements[i];
    }
}

namespace {

// One background build takes the edit gate at a time: two builds that each waited for the other's gate
// would give way to each other. (Polled with try_lock rather than a timed mutex, whose timed wait the thread
// checker cannot follow.)
lock_order::ranked_mutex_t rebuild_turn{lock_order::build_turn};

constexpr std::chrono::milliseconds rebuild_poll{50};

} // namespace

// The first hierarchy built again over every placed instance where it stands, on a thread of its own, once
// no move has come for `rebuild_quiet_time`. The build holds the edit gate, so that no geometry it reads
// changes meanwhile, while the engines render on with the hierarchy they have; it gives way to any thread
// that waits for the gate (an edit, a pick, a thumbnail): Embree's build is cancelled, and tried again after
// the next quiet time, until `rebuild_patience` has gone by since the first try, after which the build runs
// to its end and the waiting threads wait for it. A scene whose sources changed since its update is not
// built: its placements may name geometry that is gone; its next update tells. The finished hierarchy is
// taken in while the engines that render the scene pause between two of their tiles (the others render
// on), which changes nothing they read but the hierarchy: the render goes on. The process's end stops the
// build and waits for its thread (i_background_work_t).
struct scene_imp_t::rebuild_t final : i_background_work_t {
    explicit rebuild_t(scene_imp_t& owner) : scene(owner)
    {
        // Once the process's end has begun nothing is built: the libraries a build calls may be gone. An end that
        // comes between the registration and the thread's start waits for the start and joins it.
        thread.start_if([this] { return core().add_background_work(this); }, [this] { run(); });
    }
    ~rebuild_t()
    {
        core().remove_background_work(this);
        stop_and_join();
    }
    rebuild_t(const rebuild_t&) = delete;
    rebuild_t& operator=(const rebuild_t&) = delete;

    void stop_and_join() override
    {
        {
            const std::lock_guard<lock_order::ranked_mutex_t> lock(mutex);
            stop.store(true);
        }
        wake.notify_all();
        thread.join();
    }

    // The scene's update moved an instance, or placed the scene anew.
    void moved()
    {
        {
            const std::lock_guard<lock_order::ranked_mutex_t> lock(mutex);
            wanted = true;
            ++changes;
            last_change = std::chrono::steady_clock::now();
        }
        wake.notify_all();
    }
    void placed_anew()
    {
        const std::lock_guard<lock_order::ranked_mutex_t> lock(mutex);
        wanted = false;
        ++changes;
    }
    // Any update of the scene: a build that found the scene changed since its last one may try again.
    void updated()
    {
        {
            const std::lock_guard<lock_order::ranked_mutex_t> lock(mutex);
            if (!awaits_update)
                return;
            awaits_update = false;
        }
        wake.notify_all();
    }

private:
    enum class outcome_t { taken, stale, not_current, gave_way, failed, stopped };

    void run()
    {
        std::unique_lock<lock_order::ranked_mutex_t> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop.load() || (wanted && !awaits_update); });
            if (stop.load())
                return;
            const auto now = std::chrono::steady_clock::now();
            const auto due = last_change + rebuild_quiet_time;
            if (now < due) {
                wake.wait_until(lock, due);
                continue;
            }
            const std::uint64_t seen = changes;
            if (seen != first_try_changes) {
                first_try_changes = seen;
                first_try = now;
            }
            const bool gives_way = now - first_try < rebuild_patience;
            lock.unlock();
            const outcome_t outcome = attempt(seen, gives_way);
            lock.lock();
            if (outcome == outcome_t::gave_way)
                last_change = std::chrono::steady_clock::now();
            else if (outcome == outcome_t::not_current && changes == seen)
                awaits_update = true;
            else if ((outcome == outcome_t::taken || outcome == outcome_t::failed) && changes == seen)
                wanted = false;
        }
    }

    bool stale(std::uint64_t seen)
    {
        const std::lock_guard<lock_order::ranked_mutex_t> lock(mutex);
        return stop.load() || changes != seen;
    }

    outcome_t attempt(std::uint64_t seen, bool gives_way)
    {
        while (!rebuild_turn.try_lock()) {
            std::this_thread::sleep_for(rebuild_poll);
            if (stop.load())
                return outcome_t::stopped;
        }
        const std::lock_guard<lock_order::ranked_mutex_t> turn(rebuild_turn, std::adopt_lock);
        while (!core().try_hold_edits_for(rebuild_poll))
            if (stop.load())
                return outcome_t::stopped;
        const edit_hold_t hold(edit_hold_t::adopt);
        if (stale(seen))
            return outcome_t::stale;
        if (!scene.placement_current())
            return outcome_t::not_current;
        // once asked, for good: a build cancelled for a thread that has had the gate since is no failure
        std::atomic<bool> asked{false};
        const std::function<bool()> cancelled = [this, gives_way, &asked] {
            if (stop.load() || (gives_way && core().edits_waiting()))
                asked.store(true);
            return asked.load();
        };
        std::optional<still_scene_t> built;
        try {
            built = scene.build_still(cancelled);
        } catch (const std::exception& e) {
            if (cancelled())
                return outcome_t::gave_way;
            core_log(std::string("Scene: the hierarchy was not built again: ") + e.what());
            return outcome_t::failed;
        }
        if (!built)
            return stop.load() ? outcome_t::stopped : outcome_t::gave_way;
        // The engines that render the scene pause between two tiles; the hierarchy changes hands while none of
        // them reads it. A pick holds the gate, which this thread holds throughout.
        core().change_scene_paused(static_cast<const quorvel::i_scene_t*>(&scene), [&] {
            if (!stale(seen))
                scene.take_still(std::move(*built));
        });
        return outcome_t::taken;
    }

    scene_imp_t& scene;
    lock_order::ranked_mutex_t mutex{lock_order::scene_build};
    std::condition_variable_any wake;
    std::atomic<bool> stop{false};
    // the scene holds moved instances outside its first hierarchy
    bool wanted = false;
    // the scene changed after its last update: no build until the next one
    bool awaits_update = false;
    // counts the scene's updates that changed its placement
    std::uint64_t changes = 0;
    std::chrono::steady_clock::time_point last_change;
    // the first try at the placement of `first_try_changes`, from which the patience counts
    std::uint64_t first_try_changes = 0;
    std::chrono::steady_clock::time_point first_try;
    // the process's end and the destruction may both join the thread
    joined_thread_t thread;
};

scene_imp_t::scene_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}

// the background build stops before the scene it reads goes
scene_imp_t::~scene_imp_t() { rebuild_.reset(); }

std::vector<scene_imp_t::placement_t> scene_imp_t::placements() const
{
    std::vector<placement_t> ways;
    for (const placed_t& entry : placed_)
        ways.push_back(entry.placement);
    return ways;
}

void scene_imp_t::on_update(api::i_node1_t::update_context_t)
{
    // Every table is made apart and taken over whole; a failure leaves no scene behind: the queries then
    // find no Embree scene and no instances.
    instances_.clear();
    emitters_.clear();
    environment_instance_ = nullptr;
    bounds_ = bounding_box_t{};
    sphere_ = bounding_sphere_t{};
    total_area_ = 0.0f;
    std::fill(std::begin(max_counts_), std::end(max_counts_), 1);

    std::vector<i_surface_instance_t*> candidates;
    for (i_surface_instance_t* surface : surface_instances_)
        if (placeable(*surface))
            candidates.push_back(surface);
    // a geometry that several surface instances place stays one hierarchy, under an instance each
    std::unordered_map<RTCScene, int> uses;
    for (i_surface_instance_t* surface : candidates)
        ++uses[surface->embree_scene()];
    std::vector<bool> shared;
    for (i_surface_instance_t* surface : candidates)
        shared.push_back(uses[surface->embree_scene()] > 1);
    if (rebuild_)
        rebuild_->updated();
    try {
        bool moved = false;
        if (!place_moves(candidates, shared, moved)) {
            if (rebuild_)
                rebuild_->placed_anew();
            place_anew(candidates, shared);
            embree_scene_->commit();
        } else if (moved) {
            if (!rebuild_)
                rebuild_ = std::make_unique<rebuild_t>(*this);
            rebuild_->moved();
        }
    } catch (...) {
        if (rebuild_)
            rebuild_->placed_anew();
        embree_scene_.reset();
        placed_.clear();
        surface_instances_.clear();
        throw;
    }

    std::vector<i_surface_instance_t*> placed;
    instance_list_t instances;
    emitter_list_t emitters;
    bounding_box_t bounds;
    float total_area = 0.0f;
    std::int32_t max_counts[3] = {1, 1, 1};
    for (const placed_t& entry : placed_) {
        i_surface_instance_t* surface = entry.surface;
        placed.push_back(surface);
        i_instance_t* instance = iface::query<i_instance_t>(surface).get();
        instances.push_back(instance);
        if (instance->flags() & shading_record_t::emissive_flag)
            if (i_emission_t* emission = iface::query<i_emission_t>(surface).get())
                emitters.push_back(emission);
        bounds.extend(surface->bounds());
        total_area += surface->area();
        max_counts[0] = std::max(max_counts[0], surface->material_count_0());
        max_counts[1] = std::max(max_counts[1], surface->material_count_1());
        max_counts[2] = std::max(max_counts[2], surface->material_count_2());
    }

    i_instance_t* environment_instance = nullptr;
    if (environment_) {
        i_emission_t* emission = environment_;
        environment_instance = iface::query<i_instance_t>(emission).get();
        if (environment_instance) {
            instances.push_back(environment_instance);
            if (environment_instance->is_emissive())
                emitters.push_back(emission);
        }
    }

    surface_instances_ = std::move(placed);
    instances_ = std::move(instances);
    emitters_ = std::move(emitters);
    environment_instance_ = environment_instance;
    bounds_ = bounds;
    sphere_ = sphere_around(bounds);
    total_area_ = total_area;
    std::copy(std::begin(max_counts), std::end(max_counts), max_counts_);
}

inline embree::query_hit_t scene_imp_t::trace(const ray_t& ray) const
{
    if (!embree_scene_)
        return embree::query_hit_t{};
    embree::query_hit_t found =
        embree_scene_->intersect(as_register(ray.origin), as_register(ray.direction), ray.t_near, ray.t_far);
    // a hit must name one of the placed instances; anything else is no hit
    if (found.hit() && found.instance_id >= surface_instances_.size())
        return embree::query_hit_t{};
    return found;
}

void scene_imp_t::intersect(const ray_t& ray, surface_hit_t& hit, const render_context_t& context) const
{
    reset_hit(hit);
    const embree::query_hit_t found = trace(ray);
    if (!found.hit()) {
        intersect_environment(ray, hit, context);
        return;
    }
    hit.instance_id = static_cast<std::int32_t>(found.instance_id);
    hit.primitive_id = static_cast<std::int32_t>(found.primitive_id);
    hit.u = found.u;
    hit.v = found.v;
    hit.t = found.t;
    instances_[found.instance_id]->fill_hit(ray, hit, context);
}

void scene_imp_t::intersect_ids(const ray_t& ray, surface_hit_t& hit) const
{
    reset_hit_ids(hit);
    const embree::query_hit_t found = trace(ray);
    if (!found.hit())
        return;
    hit.instance_id = static_cast<std::int32_t>(found.instance_id);
    hit.primitive_id = static_cast<std::int32_t>(found.primitive_id);
    hit.t = found.t;
}

bool scene_imp_t::occluded(const ray_t& ray) const
{
    if (!embree_scene_)
        return false;
    return embree_scene_->occluded(as_register(ray.origin), as_register(ray.direction), ray.t_near, ray.t_far);
}

void scene_imp_t::intersect_environment(const ray_t& ray, surface_hit_t& hit, const render_context_t& context) const
{
    if (!environment_instance_)
        return;
    // the sphere the environment's own light points lie on, so that an empty scene seen from its centre
    // meets the sky at a distance rather than at the camera
    const bounding_sphere_t sphere = environment_sphere(sphere_, context.camera_instance);
    // the far intersection: the origin is inside the sphere
    const vector4_t& O = ray.origin;
    const vector4_t& D = ray.direction;
    const vector4_t to_centre = sphere.centre - O;
    const float b = dot3(to_centre, D);
    const float t =
        b + std::sqrt(std::max(0.0f, sphere.radius * sphere.radius + b * b - length_squared3(to_centre)));
    if (t > ray.t_far)
        return;
    hit.t = t;
    hit.P = O + D * t;
    hit.Ng = normalize(sphere.centre - hit.P);
    hit.Ns = hit.Ng;
    set_frame_from_normal(hit, hit.Ng);
    hit.tex_u = 0.0f;
    hit.tex_v = 0.0f;
    hit.epsilon_scale = 0.0f;
    hit.face_group = 0;
    hit.shading = &default_shading_record();
    hit.instance = nullptr;
    environment_instance_->fill_hit(ray, hit, context);
    hit.instance_id = static_cast<std::int32_t>(instances_.size() - 1);
    hit.primitive_id = 0;
}

QUORVEL_NODE_CLASS(node_class_of<scene_t>());

} // namespace quorvel
