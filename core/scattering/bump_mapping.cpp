// BumpMapping: class data, plugs and the tilt of a hit's shading frame.
#include "core/scattering/bump_mapping.h"

#include <cmath>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/scattering/scattering_node.h"
#include "core/scene/hit.h"
#include "core/textures/image_texture.h"

namespace quorvel {

// Turns a heightfield's slopes into a tilted shading frame. For each hit, displace scales the
// map's gradient by the amount and passes both slopes to bump_frame, which rewrites Ns, S and T in
// place and leaves the other fields alone. With S, T and Ns along x, y and z, slopes (1, 0) give
// Ns = (-0.71, 0, 0.71), S = (0.71, 0, 0.71) and an unchanged T.
void bump_frame(surface_hit_t& hit, float b, float c)
{
    // Both tilted tangents need the old normal, so they are computed before hit.Ns is overwritten.
    const vector4_t s1 = hit.S + b * hit.Ns;
    const vector4_t t1 = hit.T + c * hit.Ns;
    const vector4_t ns = approx_normalize(cross(s1, t1));
    const vector4_t s = approx_normalize(cross(t1, ns));
    hit.Ns = ns;
    hit.S = s;
    // Needs no normalising: ns and s are already perpendicular and of about unit length.
    hit.T = cross(ns, s);
}

const node_class_data_t& bump_displacement_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::BumpMapping,
        node_class_info(api::clsids::BumpMapping, answered_interfaces()),
        "Displacement implementing the Bump Mapping normal perturbation. It uses a heightfield texture to give the "
        "appearance of bumps and wrinkles on the surface.",
        {"http://en.wikipedia.org/wiki/Bump_mapping"},
        {
            {map_plug, "scale", {iids::i_surface_numeric_t}, false,
             [] {
                 iface::iptr<api::i_node1_t> node;
                 image_texture_rgb8_t::create(nullptr, api::i_node1_t::iid, node.slot());
                 return node;
             },
             scattering_plug_info("Map", "Heightfield texture.")},
            {amount_plug, "amount", {iids::i_float_t}, false, float_t::default_source(10.0f),
             scattering_slider_info("Amount", "Scale of the bump mapping perturbation.", "log", 1e-05f, 100000.0f,
                                    1e-05f, 1000000.0f)},
        }});
    return data;
}

void bump_displacement_imp_t::displace(surface_hit_t& hit, const render_context_t& context,
                                       const line_vector<face_group_t>&) const
{
    // Without a map the slopes are zero and an orthonormal frame comes back unchanged.
    const gradient_t g = map_ ? map_->gradient(hit, context) : gradient_t{0.0f, 0.0f};
    // The test below is a negated <= because NaN fails every comparison, so it is caught along
    // with infinities.
    float b = amount() * g[0], c = amount() * g[1];
    // slopes that are not finite numbers would leave no normal at all: the frame is kept upright instead
    if (!(std::fabs(b) <= FLT_MAX) || !(std::fabs(c) <= FLT_MAX))
        b = c = 0.0f;
    bump_frame(hit, b, c);
}

QUORVEL_NODE_CLASS(node_class_of<bump_displacement_t>());

} // namespace quorvel
