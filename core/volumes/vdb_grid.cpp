// The volume-grid template: the default grid, attaching a grid, the plug hooks, lookups and line sums,
// and the stored body.
#include "core/volumes/vdb_grid.h"

#include <algorithm>
#include <cfloat>
#include <stdexcept>

#include "core/framework/class_table.h"
#include "core/values/mapping_3d.h"
#include "core/values/rgb_color.h"
#include "core/volumes/grid_stream.h"

namespace quorvel {

template <class Grid>
typename vdb_grid<Grid>::grid_ptr vdb_grid<Grid>::default_grid()
{
    const value_t voxel(traits_t::default_voxel);
    // The background is zero, so a lookup more than a voxel away from both set voxels reads 0, and
    // one exactly on either reads the traits' default value.
    grid_ptr grid = Grid::create(value_t(0.0f));
    grid->setTransform(openvdb::math::Transform::createLinearTransform(1.0));
    typename Grid::Accessor first = grid->getAccessor();
    first.setValueOn(openvdb::Coord(-10, -10, -10), voxel);
    typename Grid::Accessor second = grid->getAccessor();
    second.setValueOn(openvdb::Coord(10, 10, 10), voxel);
    return grid;
}

template <class Grid>
void vdb_grid<Grid>::attach_grid(const grid_ptr& grid)
{
    if (!grid)
        throw std::invalid_argument("a volume-grid node cannot hold a null grid");
    // the old state (records, then master, then the grid reference) goes when `fresh` does
    auto fresh = std::make_unique<state_t>(grid, state_t::default_record_count());
    // By here the new state is complete, so a throw above leaves the node as it was. The exchange
    // takes no lock here: it must not run while another thread is inside a lookup or line sum on
    // this node.
    state_.swap(fresh);
}

template <class Grid>
void vdb_grid<Grid>::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    case scale_plug:
        scale_spectrum_ = this->template source_as<i_spectrum_t>(scale_plug);
        break;
    case mapping_plug:
        surface_mapping_ = this->template source_as<i_surface_3d_mapping_t>(mapping_plug);
        // One source serves two roles: the surface mapping turns hits into volume points, while
        // the transform supplies the matrix used for points and rays. Only the pointer is taken
        // here; on_update reads the matrix through it, so this has to happen first.
        mapping_transform_ = this->template source_as<i_transform_t>(mapping_plug);
        break;
    default:
        break;
    }
}

template <class Grid>
void vdb_grid<Grid>::on_update(api::i_node1_t::update_context_t)
{
    const transform_data_t* record = mapping_transform_ ? mapping_transform_->matrices() : nullptr;
    // The matrix is copied, so lookups see a change in the mapping only after the next update.
    // With no transform or no matrices, the identity applies and world coordinates serve directly
    // as voxel coordinates.
    mapping_matrix_ = record ? *record : identity_transform_data;
}

template <class Grid>
void vdb_grid<Grid>::on_disconnect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>&)
{
    // the source may go with its connection: forget it until the next update reads the plug again
    if (plug->index() == scale_plug) {
        scale_spectrum_ = nullptr;
    } else if (plug->index() == mapping_plug) {
        surface_mapping_ = nullptr;
        // The copied mapping_matrix_ stays in force until the next on_update, so points, rays and
        // hits still go through the old matrix meanwhile.
        mapping_transform_ = nullptr;
    }
}

template <class Grid>
spectral_value_t vdb_grid<Grid>::spectrum(const vector4_t& p, const render_context_t& context, bool illuminant) const
{
    value_t v;
    {
        // The inner block gives the thread's record back before the colour conversion and the call
        // into the scale's source, which need no grid access.
        auto record = state_->lease(context.thread_index);
        v = sample(record->accessor, p);
    }
    const sml::float3 rgb = traits_t::rgb(v);
    const spectral_value_t colour = illuminant ? rgb_to_spectrum_basis2(context, rgb[0], rgb[1], rgb[2])
                                               : rgb_to_spectrum_basis1(context, rgb[0], rgb[1], rgb[2]);
    // both readings are scaled by the scale's reflectance; unconnected before the first update: 1
    return scale_spectrum_ ? scale_spectrum_->evaluate_reflectance(context) * colour : colour;
}

template <class Grid>
bool vdb_grid<Grid>::index_ray(const ray_t& ray, index_ray_t& out) const
{
    const vector4_t& d = ray.direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The comparisons are negated so that a NaN length fails them too; an infinite length fails
    // the second.
    if (!(length > 0.0f) || !(length <= FLT_MAX))
        return false;
    const float inverse = 1.0f / length;
    const affine_matrix_t& m = mapping_matrix_.matrix;
    const vector4_t origin = apply_to_point(m, ray.origin);
    vector4_t direction = apply_to_direction(m, d);
    // Dividing by the caller's length, not the mapped one, keeps s in world length. With direction
    // (0,0,2), t from 1 to 5 and a mapping that scales by 4, this gives (0,0,4), s from 2 to 10,
    // four voxels per unit and a step of 0.25.
    direction = vector4_t{direction.x * inverse, direction.y * inverse, direction.z * inverse, 0.0f};
    const float t0 = std::max(1e-9f, length * ray.t_near);
    // An interval whose end lies before its start collapses to zero length. An infinite end is
    // accepted, because the intersector clips the ray to the grid.
    const float t1 = std::max(t0, length * ray.t_far);
    const double voxels_per_unit = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                                             double(direction.z) * direction.z);
    const bool finite = std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z) &&
                        std::isfinite(voxels_per_unit) && std::isfinite(t0) && !std::isnan(t1);
    // A mapping that flattens the direction to nothing gives zero voxels per unit, which would
    // divide by zero in the step below.
    if (!finite || !(voxels_per_unit > 0.0))
        return false;
    out.ray = openvdb::math::Ray<double>(openvdb::Vec3R(origin.x, origin.y, origin.z),
                                         openvdb::Vec3R(direction.x, direction.y, direction.z), t0, t1);
    out.inverse_length = inverse;
    // a unit step where voxels are a unit or longer along the ray, one voxel's length where they are shorter
    out.step = std::min(1.0, 1.0 / voxels_per_unit);
    return true;
}

namespace {

// The samples of a span [a, b]: every multiple k h of the step with a <= k h <= b.
template <class Visit>
bool visit_samples(double a, double b, double step, Visit&& visit)
{
    // Samples are counted from s = 0, not from a, so they keep one spacing across gaps between
    // spans. For a = 2.1, b = 3 and step 0.25, k runs from 9 to 12, giving 2.25, 2.5, 2.75 and 3.
    const double last = std::floor(b / step);
    // beyond 2^53 steps from the origin a step no longer moves k: no sample can be placed there
    for (double k = std::ceil(a / step); k <= last && k + 1.0 != k; k += 1.0)
        if (!visit(k * step))
            return false;
    // Also the result for a span too short to contain a multiple of the step; false means only
    // that the visitor stopped.
    return true;
}

} // namespace

template <class Grid>
float vdb_grid<Grid>::integrate(const ray_t& ray, float limit, const render_context_t& context) const
{
    index_ray_t index;
    if (!index_ray(ray, index))
        return 0.0f;
    // The record is held for the whole walk, since its intersector keeps the position between
    // march calls as well as the ray.
    auto record = state_->lease(context.thread_index);
    if (!record->intersector.setIndexRay(index.ray))
        return 0.0f;
    const float weight = static_cast<float>(index.step);
    float sum = 0.0f;
    double a = 0.0, b = 0.0;
    // Each march yields the next stretch of active leaves or tiles as [a, b] in s; empty space
    // between them is never sampled and adds nothing.
    while (record->intersector.march(a, b)) {
        const bool going = visit_samples(a, b, index.step, [&](double s) {
            sum += weight * sample_number(record->accessor, index.ray(s));
            return !(sum > limit);
        });
        // Infinity tells the caller that the limit was passed. With step 0.25, values of 100 and
        // limit 60, the sum goes 25, 50, 75 and stops at the third sample; a sum equal to the
        // limit goes on.
        if (!going)
            return INFINITY;
    }
    return sum;
}

template <class Grid>
float vdb_grid<Grid>::integrate_to(const ray_t& ray, float target, float& partial_sum, float& start_value,
                                   float& end_value, const render_context_t& context) const
{
    // The outputs are cleared first so that every early return leaves them defined; a ray that
    // misses the grid reports zeros.
    partial_sum = 0.0f;
    start_value = 0.0f;
    end_value = 0.0f;
    index_ray_t index;
    if (!index_ray(ray, index))
        return 0.0f;
    auto record = state_->lease(context.thread_index);
    // the segment's own start, before clipping to the grid
    const double start = index.ray.t0();
    if (!record->intersector.setIndexRay(index.ray))
        return 0.0f;
    start_value = sample_number(record->accessor, index.ray(start));
    if (!(target > 0.0f)) {
        // nothing to accumulate: reached where the segment starts
        end_value = start_value;
        // Multiplying by inverse_length turns s back into the caller's ray parameter, as for the
        // crossing distance below.
        return static_cast<float>(start) * index.inverse_length;
    }
    const float weight = static_cast<float>(index.step);
    float sum = 0.0f;
    float reached_at = 0.0f;
    double a = 0.0, b = 0.0;
    while (record->intersector.march(a, b)) {
        const bool going = visit_samples(a, b, index.step, [&](double s) {
            const float v = sample_number(record->accessor, index.ray(s));
            const float next = sum + weight * v;
            // The crossing is interpolated linearly within the last step. With step 0.25, values
            // of 100, target 60 and samples at 2.25, 2.5 and 2.75, sum is 50 and next is 75, so
            // back is 0.25 * 15 / 25 = 0.15 and s is 2.6.
            if (next >= target) {
                // next > sum here, as sum < target <= next: the division is safe
                const double back = index.step * (double(next) - target) / (double(next) - sum);
                // a span's first step reaches back before the span: the distance stays on the segment
                reached_at = static_cast<float>(std::max(s - back, a) * index.inverse_length);
                // This is the value at the sample that crossed the target, not at the interpolated
                // distance.
                end_value = v;
                return false;
            }
            sum = next;
            return true;
        });
        if (!going) {
            // The sum excludes the crossing step, so it stays below the target: 50 in the example
            // above.
            partial_sum = sum;
            return reached_at;
        }
    }
    partial_sum = sum;
    // The target was not reached: partial_sum holds the total along the ray and end_value stays 0.
    return 0.0f;
}

template <class Grid>
void vdb_grid<Grid>::write_fields(const iface::iptr<iface::i_serializer_t>& serializer)
{
    serializer->write_string(write_grid_stream(grid()));
}

template <class Grid>
void vdb_grid<Grid>::read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t)
{
    std::string bytes;
    serializer->read_string(bytes);
    // Goes past set_grid on purpose of effect: an empty stored grid replaces the current one here,
    // where set_grid would ignore it, and a null one throws.
    attach_grid(read_grid<Grid>(bytes));
}

node_class_description_t describe_vdb_grid_class(const iface::guid_t& clsid, const iface::guid_t& public_iid)
{
    iface::any_map scale_info{{"ui-name", std::string("Scale")},
                              {"desc", std::string("Overall scale factor applied to the values in the volume.")}};
    iface::any_map mapping_info{
        {"ui-name", std::string("Mapping")},
        {"desc", std::string("Mapping used to map a point in world space to a point in volume space.")}};
    // A function rather than a node, so each call makes a separate mapping.
    const auto new_mapping = [] {
        iface::iptr<api::i_node1_t> node;
        if (!mapping_3d_t::create(nullptr, api::i_node1_t::iid, node.slot()))
            throw std::logic_error("no Mapping3D made");
        return node;
    };
    // the texture, grid and preview markers are listed although query_interface answers none of them
    return node_class_description_t{
        clsid,
        node_class_info(clsid, {api::iids::i_node1_t, api::iids::i_texture_t, api::iids::i_vdb_grid_t,
                                api::iids::i_image_preview_t, public_iid, iface::i_serializable_t::iid,
                                iids::i_surface_spectrum_t, iids::i_3d_spectrum_t, iids::i_line_integrable_3d_t,
                                iids::i_3d_numeric_t}),
        "A Dreamworks' OpenVDB sparse volume grid. It's normally used to store volumetric data such as fog "
        "densities or clouds.",
        {"https://www.openvdb.org/documentation/doxygen/"},
        {
            {vdb_grid<openvdb::FloatGrid>::scale_plug, "scale", {iids::i_spectrum_t}, false,
             rgb_spectrum_t::default_source({1.0f, 1.0f, 1.0f}), std::move(scale_info)},
            {vdb_grid<openvdb::FloatGrid>::mapping_plug, "mapping", {iids::i_surface_3d_mapping_t, iids::i_transform_t},
             false, new_mapping, std::move(mapping_info)},
        }};
}

// The member templates are defined only in this file and the header declares these two
// instantiations extern, so another grid type needs its own traits and a line here.
template class vdb_grid<openvdb::FloatGrid>;
template class vdb_grid<openvdb::Vec3SGrid>;

bool vdb_grid_float_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<vdb_grid_float_t>(outer, iid, out);
}

bool make_vdb_grid_float_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return vdb_grid_float_t::create(outer, iid, out);
}

} // namespace quorvel
