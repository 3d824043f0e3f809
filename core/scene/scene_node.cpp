// The Scene node: class data, the gathering of surface instances, the build of the top-level Embree scene
// and the intersection, occlusion and environment queries.
#include "core/scene/scene_node.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/cameras/camera.h"
#include "core/framework/class_table.h"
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

bool scene_imp_t::place_still(placed_t& entry, std::uint32_t id)
{
    embree::scene_t& scene = *embree_scene_;
    RTCScene geometry = entry.geometry.get();
    std::uint32_t placed = embree::invalid_id;
    if (is_identity(entry.transform)) {
        placed = scene.add_in_place(geometry, id);
        entry.placement = placement_t::in_place;
    } else {
        float columns[4][4];
        to_columns(entry.transform, columns);
        placed = scene.add_world_copy(geometry, columns, id);
        entry.placement = placement_t::world_copy;
    }
    // a shape moved by its transform, or a geometry that holds nothing
    if (placed == embree::invalid_id)
        return place_as_instance(entry, id);
    return true;
}

bool scene_imp_t::place_as_instance(placed_t& entry, std::uint32_t id)
{
    float columns[4][4];
    to_columns(entry.transform, columns);
    entry.placement = placement_t::instance;
    return embree_scene_->add_instance(entry.geometry.get(), columns, id) != embree::invalid_id;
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
        if (entry.shared ? place_as_instance(entry, id) : place_still(entry, id))
            placed_.push_back(std::move(entry));
    }
}

bool scene_imp_t::place_moves(const std::vector<i_surface_instance_t*>& candidates, const std::vector<bool>& shared)
{
    if (!embree_scene_ || placed_.size() != candidates.size())
        return false;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (placed_[i].surface != candidates[i] || placed_[i].geometry.get() != candidates[i]->embree_scene() ||
            placed_[i].shared != shared[i])
            return false;
    bool changed = false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        placed_t& entry = placed_[i];
        const affine_matrix_t transform = candidates[i]->transform();
        if (same_matrix(transform, entry.transform))
            continue;
        // hidden where it stood, an instance in the scene's second hierarchy until the scene is placed anew
        const auto id = static_cast<std::uint32_t>(i);
        embree_scene_->remove(id);
        entry.transform = transform;
        if (!place_as_instance(entry, id))
            return false;
        changed = true;
    }
    if (changed)
        embree_scene_->commit();
    return true;
}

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
    try {
        if (!place_moves(candidates, shared)) {
            place_anew(candidates, shared);
            embree_scene_->commit();
        }
    } catch (...) {
        embree_scene_.reset();
        placed_.clear();
        surface_instances_.clear();
        throw;
    }

    std::vector<i_surface_instance_t*> placed;
    std::vector<i_instance_t*> instances;
    std::vector<i_emission_t*> emitters;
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
