// NullEnvironment: class data and the zero answers of its emission.
#include "core/lights/null_environment.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/lights/light_bsdf.h"

namespace quorvel {

// Answers the emission operations of an environment without light: values and densities come out
// as zero, yet a caller that asks for a light point still gets a real position and a scattering
// function. sample_emission places the point on the environment sphere and hands it to
// eval_light_vertex, which builds the function on the point's frame. The operations are const and
// keep nothing in the node.
const node_class_data_t& null_environment_imp_t::class_data()
{
    // Uses the listed interfaces, not the answered ones: i_environment_t appears in the list
    // although a query for it fails.
    static const node_class_data_t data(node_class_description_t{
        clsids::NullEnvironment, node_class_info(clsids::NullEnvironment, listed_interfaces()),
        "Null environment emission, which doesn't emit any light. Used to disable lighting coming from the "
        "environment."});
    return data;
}

spectral_value_t& null_environment_imp_t::sample_toward(spectral_value_t& out, const surface_hit_t&, surface_hit_t&,
                                                        light_ray_t& ray, std::uint32_t& lobe_flags, label_t& label,
                                                        float& emission_density, float& distance,
                                                        const light_sample_t*, render_context_t&) const
{
    // The sample argument can be ignored, since prepare_light_sample returns null for this node.
    ray.density = 0.0f;
    lobe_flags = 0;
    label = label_t();
    emission_density = 0.0f;
    distance = 0.0f;
    return out = spectral_value_t(0.0f);
}

spectral_value_t& null_environment_imp_t::eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit,
                                                            bsdf_t*& bsdf, float& area_density,
                                                            render_context_t& context) const
{
    // The hit's frame has to be filled by now, because null_bsdf_t copies Ng, Ns, S and T when it
    // is built.
    bsdf = make_in_context<null_bsdf_t>(context, light_hit);
    area_density = 0.0f;
    return out = spectral_value_t(0.0f);
}

spectral_value_t& null_environment_imp_t::sample_emission(spectral_value_t& out, surface_hit_t& light_hit,
                                                          bsdf_t*& bsdf, float& area_density, const float uv[2],
                                                          std::int32_t, render_context_t& context) const
{
    const bounding_sphere_t sphere = environment_sphere(context);
    const vector4_t d = uniform_sphere_direction(uv[0], uv[1]);
    // The normal is -d, pointing into the sphere. With centre (1, 0, 0) and radius 2, uv = (0,
    // 0.5) gives d = (1, 0, 0), the point (3, 0, 0) and the normal (-1, 0, 0).
    fill_light_hit(light_hit, sphere.centre + d * sphere.radius, -d, 0.0f);
    return eval_light_vertex(out, light_hit, bsdf, area_density, context);
}

bool make_null_environment_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<null_environment_t>(outer, iid, out);
}

QUORVEL_NODE_CLASS(node_class_of<null_environment_t>());

} // namespace quorvel
