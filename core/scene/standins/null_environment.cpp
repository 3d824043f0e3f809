// The null environment stand-in: class data, its instance record and the zero answers of its emission.
#include "core/scene/standins/null_environment.h"

#include "core/framework/class_table.h"

namespace quorvel::standins {

null_environment_imp_t::null_environment_imp_t(iface::i_unknown_t* controller) : node_t(controller)
{
    // Each cast picks the base subobject that the field stands for; with several bases their
    // addresses can differ. The record points back into the object that holds it, so it is of use
    // only while that object lives.
    record_.owner = static_cast<i_instance_t*>(this);
    record_.emitter = static_cast<quorvel::i_environment_emission_t*>(this);
    record_.face_groups.resize(1);
    // `flags()` returns this field, so the value set here is also what the instance reports.
    record_.flags = shading_record_t::environment_flag;
}

const node_class_data_t& null_environment_imp_t::class_data()
{
    // Built once, on the first call, and shared by every later one. The lambda lets the interface
    // set be extended before the description is made from it.
    static const node_class_data_t data([] {
        iface::guid_set interfaces = answered_interfaces();
        interfaces.insert(i_emission_t::iid);
        interfaces.insert(api::iids::i_environment_t);
        return node_class_description_t{clsids::NullEnvironment, node_class_info(clsids::NullEnvironment, interfaces),
                                        "Null environment emission, which doesn't emit any light. Used to disable "
                                        "lighting coming from the environment."};
    }());
    return data;
}

// `i_emission_t` is not among the bases handed to `node_t`, so it is answered here; every other id
// goes on to the base lookup. The cast by way of `i_environment_emission_t` keeps both interfaces
// on the same subobject.
void* null_environment_imp_t::find_interface(const iface::guid_t& iid) noexcept
{
    if (iid == i_emission_t::iid)
        return static_cast<i_emission_t*>(static_cast<quorvel::i_environment_emission_t*>(this));
    return node_t::find_interface(iid);
}

// The hit receives pointers to this object and its record, not copies, so the environment has to
// outlive the hit. The `const_cast` is needed because the method is const while `hit.instance`
// takes a mutable pointer.
void null_environment_imp_t::fill_hit(const ray_t&, surface_hit_t& hit, const render_context_t&) const
{
    hit.shading = &record_;
    hit.instance = const_cast<null_environment_imp_t*>(this);
}

// Sets each scalar result to zero, so that a caller reusing its variables finds no values from an
// earlier light. Of the ray only the density is written, and the second hit is left as it came.
spectral_value_t& null_environment_imp_t::sample_toward(spectral_value_t& out, const surface_hit_t&, surface_hit_t&,
                                                        light_ray_t& ray, std::uint32_t& lobe_flags, label_t& label,
                                                        float& emission_density, float& distance,
                                                        const light_sample_t*, render_context_t&) const
{
    out = spectral_value_t(0.0f);
    ray.density = 0.0f;
    lobe_flags = 0;
    label = label_t();
    emission_density = 0.0f;
    distance = 0.0f;
    return out;
}

// `bsdf` comes back null along with the zero density, so a caller has to test it before use.
spectral_value_t& null_environment_imp_t::eval_light_vertex(spectral_value_t& out, const surface_hit_t&, bsdf_t*& bsdf,
                                                            float& area_density, render_context_t&) const
{
    out = spectral_value_t(0.0f);
    bsdf = nullptr;
    area_density = 0.0f;
    return out;
}

spectral_value_t& null_environment_imp_t::sample_emission(spectral_value_t& out, surface_hit_t&, bsdf_t*& bsdf,
                                                          float& area_density, const float*, std::int32_t,
                                                          render_context_t& context) const
{
    // An empty hit will do, as `eval_light_vertex` ignores it. The caller's own hit is not filled
    // in: no light point is drawn.
    return eval_light_vertex(out, surface_hit_t{}, bsdf, area_density, context);
}

bool make_null_environment_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<null_environment_t>(outer, iid, out);
}

// Stored environments are found by the class id given in `class_data()`, so changing that id would
// cut them off from this class.
QUORVEL_NODE_CLASS(node_class_of<null_environment_t>());

} // namespace quorvel::standins
