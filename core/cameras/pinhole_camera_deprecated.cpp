// The deprecated pinhole camera: its plugs, its transform fallback, class data and registration. Reading
// a stored body that lacks the "label" plug adds it, connected to an empty String (the node base completes
// every declared plug that a body lacks).
#include "core/cameras/pinhole_camera_deprecated.h"

#include "core/framework/node_class.h"

namespace quorvel {

const std::vector<pinhole_input_t>& pinhole_camera_deprecated_imp_t::inputs()
{
    static const std::vector<pinhole_input_t> seven{pinhole_input_t::fov,         pinhole_input_t::aspect_ratio,
                                                    pinhole_input_t::lens_radius, pinhole_input_t::focal_distance,
                                                    pinhole_input_t::auto_focus,  pinhole_input_t::transform,
                                                    pinhole_input_t::label};
    return seven;
}

void pinhole_camera_deprecated_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context)
{
    pinhole_camera_base_imp_t::on_plug_update(plug, context);
    const pinhole_input_t* input = input_at(plug->index());
    if (!input || *input != pinhole_input_t::transform || sources_.transform)
        return;
    if (!private_transform_) {
        private_transform_ = new_look_at_transform();
        // its record is the identity until it has read its defaults
        private_transform_->update(context, false);
    }
    sources_.transform = iface::query<i_transform_t>(private_transform_).get();
}

const node_class_data_t& pinhole_camera_deprecated_imp_t::class_data()
{
    static const node_class_data_t data(
        describe_pinhole_camera(clsids::PinholeCamera_Deprecated, answered_interfaces(), inputs()));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<pinhole_camera_deprecated_t>());

} // namespace quorvel
