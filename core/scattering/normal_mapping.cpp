// NormalMapping: class data, plugs and the frame around a normal-map normal.
#include "core/scattering/normal_mapping.h"

#include <cmath>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/scattering/scattering_node.h"
#include "core/scene/hit.h"
#include "core/textures/image_texture.h"

namespace quorvel {

void normal_frame(surface_hit_t& hit, const vector4_t& n, float amount)
{
    const vector4_t scaled{amount * n.x, amount * n.y, n.z, 0.0f};
    const float length2 = length_squared3(scaled);
    // a normal of no length, or not a number, leaves the frame as it was
    if (!(length2 > 0.0f) || !(length2 <= FLT_MAX))
        return;
    const vector4_t m = approx_normalize(scaled);
    vector4_t l = m.x * hit.S + m.y * hit.T + m.z * hit.Ns;
    if (!(dot3(l, hit.Ng) > 0.0f))
        l = -l;
    const vector4_t s = approx_normalize(cross(hit.T, l));
    hit.Ns = l;
    hit.S = s;
    hit.T = cross(l, s);
}

const node_class_data_t& normal_displacement_imp_t::class_data()
{
    // the default map decodes to the unperturbed normal (0, 0, 1): a new texture's texels (1, 1, 1) would
    // decode to (-1, -1, -1) and tilt every normal by 55 degrees, and no 8-bit texel holds exactly 0.5
    static const node_class_data_t data(node_class_description_t{
        api::clsids::NormalMapping,
        node_class_info(api::clsids::NormalMapping, answered_interfaces()),
        "Displacement implementing the Normal Mapping normal perturbation. It uses a normal map texture to give the "
        "appearance of bumps and wrinkles on the surface.",
        {"http://en.wikipedia.org/wiki/Normal_mapping"},
        {
            {map_plug, "normal", {iids::i_surface_normal_t}, false,
             [] {
                 iface::iptr<api::i_node1_t> node;
                 image_texture_rgb32f_t::create(nullptr, api::i_node1_t::iid, node.slot());
                 const float upright[3] = {0.5f, 0.5f, 1.0f};
                 iface::query<api::i_image_texture_rgb32f_t>(node)->set_data(1, 1, upright, 1.0f);
                 return node;
             },
             scattering_plug_info("Normal Map", "Normal map texture.")},
            {amount_plug, "amount", {iids::i_float_t}, false, float_t::default_source(1.0f),
             scattering_slider_info("Amount", "Scale of normal mapping perturbation.", "linear", 0.0f, 10.0f, 0.0f,
                                    2.0f)},
        }});
    return data;
}

void normal_displacement_imp_t::displace(surface_hit_t& hit, const render_context_t& context,
                                         const line_vector<face_group_t>&) const
{
    if (map_)
        normal_frame(hit, map_->normal(hit, context), amount());
}

QUORVEL_NODE_CLASS(node_class_of<normal_displacement_t>());

} // namespace quorvel
