// Surface instances at render time: hit completion, the world box and areas, the face-group table and
// the emission operations over the emitting face groups.
#include "core/scene/surface_instance_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/framework/memory_pool.h"
#include "core/framework/vector.h"
#include "core/scattering/bsdf.h"
#include "core/scene/shape.h"

namespace quorvel {

namespace {

// Every lobe of the light's scattering function.
constexpr std::uint32_t all_lobes = 0x7F;

// A record placed in the context's pool; null when the context has no pool or the pool no memory.
template <class T>
T* make_record(const render_context_t& context)
{
    return context.memory_pool ? make_in_pool<T>(*context.memory_pool) : nullptr;
}

// A transform the instance can place things with: both matrices finite (a singular or NaN transform
// has no finite inverse, and rays could not be carried into object space).
bool placeable_transform(const transform_data_t& m)
{
    for (const affine_matrix_t* matrix : {&m.matrix, &m.inverse_matrix})
        if (!finite(matrix->x_axis) || !finite(matrix->y_axis) || !finite(matrix->z_axis) || !finite(matrix->origin))
            return false;
    return true;
}

std::array<float, 6> six_floats(const bounding_box_t& box)
{
    return {box.minimum.x, box.minimum.y, box.minimum.z, box.maximum.x, box.maximum.y, box.maximum.z};
}

} // namespace

// The table starts with one entry because complete_in_world sends unknown face groups to index 0,
// which must exist even before the first update.
surface_instance_base_imp_t::surface_instance_base_imp_t(iface::i_unknown_t* controller) : controller_(controller)
{
    shading_.owner = controller;
    shading_.face_groups.resize(1);
}

// The matrices stay at the identity until place_copy runs, which must follow. The copied emitter
// is still the source's emission interface, and the geometry pointers are taken over without a
// reference, so the copy relies on the source's objects staying alive.
surface_instance_base_imp_t::surface_instance_base_imp_t(iface::i_unknown_t* controller,
                                                         const surface_instance_base_imp_t& source)
    : geometry_(source.geometry_),
      samplable_(source.samplable_),
      scale_(source.scale_),
      area_scale_(source.area_scale_),
      inverse_area_scale_(source.inverse_area_scale_),
      counts_(source.counts_),
      controller_(controller)
{
    shading_.owner = source.shading_.owner;
    shading_.emitter = source.shading_.emitter;
    shading_.face_groups = source.shading_.face_groups;
    shading_.flags = source.shading_.flags;
}

// Each static_cast moves the pointer to the matching base sub-object before it becomes void*,
// since the caller can no longer adjust it afterwards. No reference is added here.
void* surface_instance_base_imp_t::find_interface(const iface::guid_t& iid) noexcept
{
    if (iid == quorvel::i_surface_instance_t::iid)
        return static_cast<quorvel::i_surface_instance_t*>(this);
    if (iid == api::i_surface_instance_t::iid)
        return static_cast<api::i_surface_instance_t*>(this);
    if (iid == i_multi_surface_instance_t::iid)
        return static_cast<i_multi_surface_instance_t*>(this);
    if (iid == i_instance_t::iid)
        return static_cast<i_instance_t*>(this);
    if (iid == i_emission_t::iid)
        return static_cast<i_emission_t*>(this);
    return nullptr;
}

// --- hits ---

void surface_instance_base_imp_t::complete_in_world(surface_hit_t& hit) const
{
    // Saved before hit_to_world, so the final value is the geometry's own times scale_, whatever
    // the move does to the field: 0.5 from the geometry with scale_ 3 gives 1.5.
    const float epsilon_scale = hit.epsilon_scale;
    // the geometry completed the hit once; an untransformed instance need not move and reframe it again
    if (!identity_)
        hit_to_world(hit, matrices_);
    // the instance's own scale, which the deprecated instance keeps at 1
    hit.epsilon_scale = epsilon_scale * scale_;
    // every hit indexes the record with its face group; a geometry that reports one the record lacks
    // would send that read out of bounds
    if (!shading_.face_group(hit.face_group))
        hit.face_group = 0;
    hit.shading = &shading_;
    hit.instance = const_cast<surface_instance_base_imp_t*>(this);
}

void surface_instance_base_imp_t::fill_hit(const ray_t& world_ray, surface_hit_t& hit,
                                           const render_context_t& context) const
{
    // Without geometry the hit still gets its shading record and instance, so later readers find
    // both; its other fields stay as the caller left them.
    if (!geometry_) {
        hit.shading = &shading_;
        hit.instance = const_cast<surface_instance_base_imp_t*>(this);
        return;
    }
    // an untransformed instance's object space is world space (its inverse matrix, made with a refined
    // reciprocal, may be a hair off the identity)
    if (identity_)
        geometry_->fill_hit(world_ray, hit);
    else
        geometry_->fill_hit(ray_to_object(world_ray, matrices_.inverse_matrix), hit);
    // Displacement comes before complete_in_world because it works on the hit as the geometry
    // filled it, in object space. A face group outside the table finds no entry here and is
    // displaced by nothing; only afterwards is it set to 0.
    if (const face_group_t* group = shading_.face_group(hit.face_group))
        if (group->displacement)
            group->displacement->displace(hit, context, shading_.face_groups);
    complete_in_world(hit);
}

// --- the application's view ---

std::array<float, 6> surface_instance_base_imp_t::bounds() { return six_floats(world_bounds_); }

// Worked out from the geometry on each call, whereas bounds() returns the box stored by the last
// build_instance or place_copy.
std::array<float, 6> surface_instance_base_imp_t::face_group_bounds(std::int32_t group)
{
    return six_floats(geometry_ ? geometry_->face_group_bounds(group, matrices_.matrix) : bounding_box_t{});
}

// --- node side ---

std::int32_t surface_instance_base_imp_t::face_groups_of(const i_surface_geometry_t* geometry)
{
    if (!geometry)
        return 0;
    // A count of -1 becomes 0 and one of 2000000 becomes 1048576. The node sizes both its material
    // plugs and the face-group table with this function, so the two agree.
    return std::clamp(geometry->face_group_count(), 0, max_instance_face_groups);
}

void surface_instance_base_imp_t::set_geometry(i_surface_geometry_t* geometry, i_surface_samplable_t* samplable)
{
    geometry_ = geometry;
    // Without geometry the samplable side is dropped too, so a non-null samplable_ implies a
    // non-null geometry_. The emission methods rely on this and test samplable_ alone.
    samplable_ = geometry ? samplable : nullptr;
}

void surface_instance_base_imp_t::resize_face_groups(std::int32_t n)
{
    shading_.face_groups.resize(static_cast<std::size_t>(std::max(n, 1)));
    // Going from three groups to none, the resize keeps the old entry 0 with its material
    // pointers; this clears it.
    if (n == 0)
        shading_.face_groups[0] = face_group_t{};
}

void surface_instance_base_imp_t::set_face_group(std::size_t g, i_material_t* material)
{
    // A material for a group beyond the table is ignored, so the table has to be resized for a new
    // geometry before its materials are set.
    if (g >= shading_.face_groups.size())
        return;
    // Built from scratch and stored whole, so nothing of the previous material survives. The
    // material's parts are cached here, and a material that changes them must be set again to be
    // noticed.
    face_group_t group;
    if (material) {
        group.material_flags = static_cast<std::int32_t>(material->material_flags());
        group.material = material;
        group.scattering = material->scattering();
        group.displacement = material->displacement();
        group.area_emission = material->area_emission();
        group.directional_emission = material->directional_emission();
        group.medium = material->medium();
    }
    shading_.face_groups[g] = group;
}

// Runs after the plug changes and derives everything from the current geometry, matrices and face
// groups. Flags come first because the emitter and the list of emissive primitives depend on them.
void surface_instance_base_imp_t::build_instance(bool measure_scale)
{
    // Reset first, so a material since removed no longer counts. Each slot then takes its largest
    // value over the groups: {4, 1, 1} and {2, 8, 1} give {4, 8, 1}.
    counts_ = material_settings_t{};
    std::uint32_t flags = 0;
    for (const face_group_t& group : shading_.face_groups) {
        if (group.material_flags & material_emits)
            flags |= shading_record_t::emissive_flag;
        if (!group.material)
            continue;
        if (const material_settings_t* settings = group.material->material_settings())
            for (int i = 0; i < 3; ++i)
                counts_.counts[i] = std::max(counts_.counts[i], settings->counts[i]);
    }
    // The record names an emitter only while at least one group emits; a rebuild after the last
    // emitting material has gone sets it back to null.
    shading_.emitter = (flags & shading_record_t::emissive_flag) ? static_cast<i_emission_t*>(this) : nullptr;
    if (geometry_ && geometry_->is_point())
        flags |= shading_record_t::point_flag;
    shading_.flags = flags;

    identity_ = is_identity(matrices_.matrix);
    // This is a factor for areas, so its square root is the factor for lengths. A uniform scaling
    // by 3 gives s2 = 9, scale_ = 3 and an inverse of about 1/9, which turns densities per object
    // area into densities per world area.
    const float s2 = quorvel::area_scale(matrices_.matrix);
    if (measure_scale)
        scale_ = std::sqrt(s2);
    area_scale_ = s2;
    inverse_area_scale_ = scalar_reciprocal(s2);

    // an instance that cannot be placed gets the empty box, which keeps it out of every scene
    world_bounds_ = geometry_ && placeable_transform(matrices_) ? transformed_box(geometry_->bounds(), matrices_.matrix)
                                                                : bounding_box_t{};
    surface_instances_.assign(1, static_cast<quorvel::i_surface_instance_t*>(this));

    // Cleared ahead of the early returns, so an instance that has lost its geometry or its
    // emission keeps no light elements from an earlier build.
    emissive_primitives_.clear();
    if (!geometry_)
        return;
    // Holds one entry per primitive, giving that primitive's face group; the loop below uses the
    // position in it as the primitive's index.
    const std::vector<std::int32_t>& groups = geometry_->face_group_indices();
    if (groups.empty() || !(flags & shading_record_t::emissive_flag))
        return;
    // the emission weight belongs to the face group's material: asked once per group, not per primitive
    wavelength_quadrature_t quadrature;
    spectral_table_eval(quadrature);
    // Groups that do not emit keep weight 0, which is never read because their primitives are
    // skipped below.
    std::vector<float> weights(shading_.face_groups.size(), 0.0f);
    for (std::size_t g = 0; g < weights.size(); ++g) {
        const face_group_t& group = shading_.face_groups[g];
        if ((group.material_flags & material_emits) && group.material)
            weights[g] = group.material->emission_weight(quadrature);
    }
    for (std::size_t p = 0; p < groups.size(); ++p) {
        const std::int32_t g = groups[p];
        // a face-group index the table lacks names no material: the primitive does not emit
        if (g < 0 || static_cast<std::size_t>(g) >= shading_.face_groups.size() ||
            !(shading_.face_groups[static_cast<std::size_t>(g)].material_flags & material_emits))
            continue;
        // The element stores the primitive's own index, since its place in the list can differ.
        // With face groups {0, 1, 0, 1} and only group 1 emitting, the two elements carry
        // primitives 1 and 3.
        const auto primitive = static_cast<std::int32_t>(p);
        const bounding_box_t box = geometry_->primitive_bounds(primitive, matrices_.matrix);
        const float area = geometry_->primitive_area(primitive, matrices_.matrix);
        // The test fails for zero, negative and NaN areas alike, and the element then gets area 1,
        // so the stored area is always positive.
        emissive_primitives_.push_back(
            light_element_t{box.minimum, box.maximum, primitive, area > 0.0f ? area : 1.0f, weights[g]});
    }
}

// Counterpart of build_instance for copies, repeating just the steps that depend on the matrices.
// scale_ keeps the source's value, and no light elements are made, even when the copied flags mark
// the instance as emissive.
void surface_instance_base_imp_t::place_copy(const transform_data_t& matrices)
{
    matrices_ = matrices;
    identity_ = is_identity(matrices_.matrix);
    area_scale_ = quorvel::area_scale(matrices_.matrix);
    inverse_area_scale_ = scalar_reciprocal(area_scale_);
    world_bounds_ = geometry_ && placeable_transform(matrices_) ? transformed_box(geometry_->bounds(), matrices_.matrix)
                                                                : bounding_box_t{};
    surface_instances_.assign(1, static_cast<quorvel::i_surface_instance_t*>(this));
}

// --- emission ---

void surface_instance_base_imp_t::emission_at_hit(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                                                  float, float& weight_sum, emission_record_t**& tail,
                                                  render_context_t& context) const
{
    *tail = nullptr;
    // The list was ended with null first, so each early return below leaves it well formed and
    // weight_sum unchanged.
    const face_group_t* group = shading_.face_group(light_hit.face_group);
    if (!samplable_ || !group || !group->area_emission || !group->directional_emission)
        return;
    const vector4_t d = light_hit.P - receiver.P;
    const float r2 = length_squared3(d);
    const vector4_t omega = normalize(d);
    // Turns a density per object area into one per solid angle at the receiver. With pdf 0.5, area
    // scale 4, distance 2 and cosine 0.5 this is 0.5 * 4 / 0.5 * 0.25 = 1.
    const float density = samplable_->pdf(light_hit) * r2 / std::fabs(dot3(omega, light_hit.Ng)) * inverse_area_scale_;
    // Written as a negated comparison so that NaN, for instance from a receiver lying on the light
    // point, is rejected along with zero.
    if (!(density > 0.0f))
        return;
    bsdf_t* distribution = group->directional_emission->make_light_bsdf(light_hit, context);
    if (!distribution)
        return;
    spectral_value_t emitted;
    group->area_emission->eval_emission(emitted, light_hit, context);
    std::uint32_t lobe_flags = 0;
    label_t label;
    float own_density = 0.0f;
    // omega runs from receiver to light, so the light's scattering function gets -omega, the
    // direction the light leaves in. own_density is filled by the call but not used: the record's
    // density is the one for choosing the point by area.
    const spectral_value_t f =
        distribution->eval(light_hit.Ng, -omega, 0.0f, all_lobes, lobe_flags, label, own_density, context);
    const spectral_value_t value = emitted * f;
    const float weight = mean(value / density * context.lane_weight);
    // Also drops a light seen exactly edge-on: its cosine of 0 makes the density infinite, and a
    // finite value divided by that gives weight 0.
    if (!(weight > 0.0f))
        return;
    // The record is made last, so rejected hits take no pool memory for one. If none can be had,
    // the contribution is left out of both the list and weight_sum.
    auto* record = make_record<emission_record_t>(context);
    if (!record)
        return;
    *record = emission_record_t{value, weight, density, lobe_flags, label, nullptr};
    *tail = record;
    // tail now points at the new record's next field, so a later call appends there.
    tail = &record->next;
    weight_sum += weight;
}

light_sample_t* surface_instance_base_imp_t::prepare_light_sample(const float uv[2], float u3, std::int32_t element,
                                                                  render_context_t& context) const
{
    auto* sample = make_record<surface_light_sample_t>(context);
    if (!sample)
        return nullptr;
    // All the fields that sample_toward tests are set before the first early return. An area
    // density of 0 tells it that nothing was drawn, and a null distribution that the point gives
    // no light.
    sample->position[0] = uv[0];
    sample->position[1] = uv[1];
    sample->direction = u3;
    sample->primitive = element;
    sample->area_density = 0.0f;
    sample->area_emission = nullptr;
    sample->distribution = nullptr;
    sample->emission_kept = false;
    reset_hit(sample->point);
    if (!samplable_)
        return sample;
    float a = 0.0f;
    samplable_->sample(sample->point, uv[0], uv[1], element, a);
    if (!(a > 0.0f))
        return sample;
    // The sampled point is in object space until here. It must be in world space before the light
    // scattering function is made from its frame.
    complete_in_world(sample->point);
    // From object area to world area: a density of 0.5 under an area scale of 4 becomes 0.125.
    sample->area_density = a * inverse_area_scale_;
    // the light scattering function reads only the point's frame and its node, so one made now, in the
    // pool the sample lives in, serves every receiver
    const face_group_t* group = shading_.face_group(sample->point.face_group);
    if (!group || !group->area_emission || !group->directional_emission)
        return sample;
    sample->distribution = group->directional_emission->make_light_bsdf(sample->point, context);
    if (!sample->distribution)
        return sample;
    // Set only once the distribution is known to exist, so a non-null distribution implies a
    // non-null area emission. sample_toward tests the distribution alone and then uses both.
    sample->area_emission = group->area_emission;
    if (group->area_emission->reads_wavelengths_only()) {
        group->area_emission->eval_emission(sample->emission, sample->point, context);
        // Stored beside the value as its key: sample_toward reuses the emission only when the
        // context it is given has these same wavelengths.
        sample->emission_lambda = context.wavelengths().lambda;
        sample->emission_kept = true;
    }
    return sample;
}

namespace {

// The same bits in every lane: one wide comparison, and the same input to the emission bit for bit.
bool same_lanes(const spectral_value_t& a, const spectral_value_t& b)
{
    // Comparing bits tells 0.0 from -0.0, which costs no more than a fresh evaluation, and takes
    // identical NaNs as equal.
    return std::memcmp(&a, &b, sizeof(spectral_value_t)) == 0;
}

} // namespace

spectral_value_t& surface_instance_base_imp_t::sample_toward(spectral_value_t& out, const surface_hit_t& receiver,
                                                             surface_hit_t& light_hit, light_ray_t& ray,
                                                             std::uint32_t& lobe_flags, label_t& label,
                                                             float& emission_density, float& distance,
                                                             const light_sample_t* sample,
                                                             render_context_t& context) const
{
    out = spectral_value_t(0.0f);
    distance = 0.0f;
    // The cast is unchecked, so the sample must come from prepare_light_sample of this class. The
    // sample is only read, which lets one serve many receivers.
    const auto* own = static_cast<const surface_light_sample_t*>(sample);
    // On this return just out and distance have been set; the ray, label, lobe flags and emission
    // density keep what the caller had in them.
    if (!own || !(own->area_density > 0.0f))
        return out;
    light_hit = own->point;
    const float a = own->area_density;

    const vector4_t d = light_hit.P - receiver.P;
    const float length = std::sqrt(length_squared3(d));
    const float area_distance2 = a * length * length;
    // the two reciprocals this needs in one, each lane its own
    const vector4_t inverse = reciprocal(vector4_t{length, area_distance2, length, length});
    const vector4_t omega = d * inverse.x;
    // Density per solid angle: with a = 0.125 and length 2, area_distance2 is 0.5, and a cosine of
    // 0.5 at the light makes the density 1.
    const float density = area_distance2 / std::fabs(dot3(light_hit.Ng, omega));
    ray.direction = omega;
    ray.density = density;
    distance = length;

    // The ray, density and distance are already filled in, so a point that gives no light still
    // returns a usable direction with a black value.
    if (!own->distribution)
        return out;
    spectral_value_t emitted;
    if (own->emission_kept && same_lanes(own->emission_lambda, context.wavelengths().lambda))
        emitted = own->emission;
    else
        own->area_emission->eval_emission(emitted, light_hit, context);
    // the adjoint value already holds the cosine at the light: Le / density = emitted f |cos| / (pA d^2)
    const spectral_value_t f = own->distribution->eval_adjoint(light_hit.Ng, -omega, own->direction, all_lobes, lobe_flags,
                                                          label, emission_density, context);
    // Multiplies by 1 / area_distance2, not 1 / density, so the light's cosine is neither applied
    // twice nor divided by when close to 0. In the case above, emission 3 and an adjoint value of
    // 0.25 give 3 * 0.25 / 0.5 = 1.5.
    out = emitted * f * inverse.y;
    return out;
}

float surface_instance_base_imp_t::emission_position_pdf(const surface_hit_t& light_hit, render_context_t&) const
{
    // A density per world area, with no distance or cosine in it; 0 when the geometry cannot be
    // sampled.
    return samplable_ ? samplable_->pdf(light_hit) * inverse_area_scale_ : 0.0f;
}

// The receiver plays no part, because points are drawn by area alone. The result stays per area
// and is not converted to solid angle.
float surface_instance_base_imp_t::direct_position_pdf(const surface_hit_t&, const surface_hit_t& light_hit,
                                                       render_context_t& context) const
{
    return emission_position_pdf(light_hit, context);
}

spectral_value_t& surface_instance_base_imp_t::eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit,
                                                                 bsdf_t*& bsdf, float& area_density,
                                                                 render_context_t& context) const
{
    out = spectral_value_t(0.0f);
    bsdf = nullptr;
    // Set before the emission test, so a hit on a group that does not emit still reports the
    // density of its position.
    area_density = emission_position_pdf(light_hit, context);
    const face_group_t* group = shading_.face_group(light_hit.face_group);
    if (!group || !group->area_emission || !group->directional_emission)
        return out;
    bsdf = group->directional_emission->make_light_bsdf(light_hit, context);
    // The emission is returned undivided, with the density beside it, whereas sample_emission
    // returns it already divided by the density.
    return group->area_emission->eval_emission(out, light_hit, context);
}

spectral_value_t& surface_instance_base_imp_t::sample_emission(spectral_value_t& out, surface_hit_t& light_hit,
                                                               bsdf_t*& bsdf, float& area_density, const float uv[2],
                                                               std::int32_t element, render_context_t& context) const
{
    out = spectral_value_t(0.0f);
    bsdf = nullptr;
    area_density = 0.0f;
    if (!samplable_)
        return out;
    samplable_->sample(light_hit, uv[0], uv[1], element, area_density);
    complete_in_world(light_hit);
    // Has to follow complete_in_world, which sets the instance. The shading record set by the same
    // call stays in place.
    light_hit.instance = nullptr;
    area_density *= inverse_area_scale_;
    const face_group_t* group = shading_.face_group(light_hit.face_group);
    if (!group || !group->area_emission || !group->directional_emission)
        return out;
    // Made before the density test, so a point drawn with zero density can return a scattering
    // function together with a black value.
    bsdf = group->directional_emission->make_light_bsdf(light_hit, context);
    // a point drawn with no density carries nothing (its reciprocal would be the largest float)
    if (!(area_density > 0.0f))
        return out;
    spectral_value_t emitted;
    group->area_emission->eval_emission(emitted, light_hit, context);
    // A density of 0.125 per world area multiplies the emission by 8.
    out = emitted * scalar_reciprocal(area_density);
    return out;
}

} // namespace quorvel
