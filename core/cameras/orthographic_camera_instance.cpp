// The orthographic camera's factory, instance and scattering function.
#include "core/cameras/orthographic_camera_instance.h"

#include <cmath>

namespace quorvel {

// Turns the camera's sources into an instance that starts parallel paths on a window. The factory
// reads the plug values when an instance is created, and the instance's constructor reduces them
// to a raster-to-world map, a view direction and a uniform density over the window. Path starts
// and rays then use only these results. The scattering function made at each path start allows a
// single direction, so it can be sampled but evaluates to zero.
orthographic_camera_factory_t::orthographic_camera_factory_t(const orthographic_sources_t& sources)
    : sources_(sources)
{
    // The sources struct holds bare pointers without references, so each one, the transform
    // included, is handed to keep. A source added to the struct needs the same here.
    for (i_float_t* source : sources_.window)
        keep(source);
    keep(sources_.transform);
}

i_camera_instance_t* orthographic_camera_factory_t::create_instance() const
{
    // Values are read at this moment; a later change of a window source does not reach an instance
    // that already exists.
    return new orthographic_camera_instance_t(sources_.read(), sources_.transform, sources_.label);
}

orthographic_camera_instance_t::orthographic_camera_instance_t(const orthographic_values_t& v,
                                                               const i_transform_t* transform, label_t label)
    : camera_instance_base_t(label)
{
    const affine_matrix_t camera_to_world = camera_transform(transform).camera_to_world;
    position_ = camera_to_world.origin;
    // raster to camera space is x = left + u (right - left), y = top - v (top - bottom),
    // z = -(near + w (far - near)); made directly rather than by inverting the camera-to-raster map, which
    // needs no division and stays finite whatever the depth range
    raster_to_world_.x_axis = (v.right - v.left) * camera_to_world.x_axis;
    // Bottom minus top makes the axis point down, so v = 0 is the window's top edge and v = 1 its
    // bottom edge.
    raster_to_world_.y_axis = (v.bottom - v.top) * camera_to_world.y_axis;
    raster_to_world_.z_axis = (v.near - v.far) * camera_to_world.z_axis;
    // Raster (0, 0, 0) is the top left corner on the near plane. With the default plugs and no
    // transform that is (-1, 1, 1), and u = v = 0.5 leads to (0, 0, 1), the window's middle.
    raster_to_world_.origin = apply_to_point(camera_to_world, vector4_t{v.left, v.top, -v.near, 1.0f});
    // The camera looks along its negative z axis.
    set_frame(-camera_to_world.z_axis);
    // a mirrored window (left above right) has the same area
    window_area_ = std::fabs((v.right - v.left) * (v.top - v.bottom));
    // Points are spread evenly, so the density is one over the area: 0.25 for the default 2 by 2
    // window. The widening in read() keeps the area from being 0.
    position_density_ = refined_reciprocal(window_area_);
}

spectral_value_t& orthographic_camera_instance_t::start_path(spectral_value_t& weight, surface_hit_t& vertex,
                                                             float& density, bsdf_t*& bsdf,
                                                             const camera_samples_t& samples, float,
                                                             render_context_t& context) const
{
    // Must come before the scattering function is made, since that is built from the filled
    // vertex.
    fill_vertex(vertex, window_point(samples.first));
    density = position_density_;
    weight = spectral_value_t(1.0f);
    // The object belongs to the context's memory pool, so it must not be deleted on its own or
    // used after the pool's memory is reused.
    bsdf = make_in_pool<orthographic_camera_bsdf_t>(*context.memory_pool, *this, vertex, label_);
    return weight;
}

void orthographic_camera_instance_t::generate_ray(const sml::float2& raster, const sml::float2&, ray_t* out) const
{
    // A null out asks for nothing. The second sample has no use here: all rays share one direction
    // and only their start on the window differs.
    if (out)
        set_ray(*out, as_register(window_point(raster)), as_register(view_direction_));
}

void orthographic_camera_instance_t::generate_ray_to_point(const vector4_t& point, const sml::float2&,
                                                           ray_t* out) const
{
    if (out)
        set_ray(*out, as_register(point), as_register(view_direction_));
}

// --- scattering function ---

spectral_value_t orthographic_camera_bsdf_t::eval(const vector4_t&, const vector4_t&, float, std::uint32_t,
                                                  std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                                  render_context_t&) const
{
    // All light goes into one exact direction, which an arbitrary pair of directions has no
    // density of hitting, so value and pdf are 0. Flags and label are still reported.
    flags_out = flags;
    label_out = label;
    pdf = 0.0f;
    return spectral_value_t(0.0f);
}

spectral_value_t orthographic_camera_bsdf_t::eval_pdf(const vector4_t&, const vector4_t&, std::uint32_t, float& pdf,
                                                      render_context_t&) const
{
    // Must agree with eval, which also gives 0 for both.
    pdf = 0.0f;
    return spectral_value_t(0.0f);
}

void orthographic_camera_bsdf_t::eval_lobes(const vector4_t&, const vector4_t&, std::uint32_t, float, float&,
                                            lobe_record_t**& tail, render_context_t&) const
{
    *tail = nullptr;
}

spectral_value_t orthographic_camera_bsdf_t::sample(const vector4_t&, bsdf_sample_t& sample_out, const sml::float2&,
                                                    float, std::uint32_t mask, std::uint32_t& flags_out,
                                                    label_t& label_out, render_context_t&) const
{
    // A lobe the mask excludes is reported as pdf 0 with flags and label cleared; the direction is
    // not written, so test the pdf before using it.
    if (!matches(mask)) {
        sample_out.pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        return spectral_value_t(0.0f);
    }
    sample_out.direction = Ng;
    // The one direction is chosen with certainty, so 1 is a discrete probability, not a density
    // over solid angle. The random numbers are not needed.
    sample_out.pdf = 1.0f;
    flags_out = flags;
    label_out = label;
    return spectral_value_t(1.0f);
}

} // namespace quorvel
