// The deprecated pinhole camera: the earlier form of PinholeCamera, kept under its own class id so that
// stored scenes load into it and are written back unchanged. Seven plugs (no shift or tilt, which read as
// 0), the same rendering and views as the current class.
#pragma once

#include "core/cameras/pinhole_camera.h"

namespace quorvel {

class pinhole_camera_deprecated_imp_t final : public pinhole_camera_base_imp_t<pinhole_camera_deprecated_imp_t> {
public:
    using pinhole_camera_base_imp_t::pinhole_camera_base_imp_t;
    static const node_class_data_t& class_data();
    // fov, aspect ratio, lens radius, focal distance, auto focus, transform, label.
    static const std::vector<pinhole_input_t>& inputs();

    // A "transform" source that is not a transform gives way to a private LookAtTransform at its defaults,
    // made once and kept for the camera's life: later updates that need it reuse it.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;

    // The private transform, when the camera has needed one.
    const iface::iptr<api::i_node1_t>& private_transform() const { return private_transform_; }

private:
    iface::iptr<api::i_node1_t> private_transform_;
};

class pinhole_camera_deprecated_t final : public node_object_t<pinhole_camera_deprecated_imp_t> {
public:
    using pinhole_camera_deprecated_imp_t = quorvel::pinhole_camera_deprecated_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
