// What the UVW and 3D mappings share: one "transform" plug whose default is a new SRTTransform, a copy of
// that transform's matrix taken at every update, the 3D point mapping through the copy, and the transform
// interface that hands on the connected transform's own record.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "core/api/transform.h"
#include "core/framework/class_table.h"
#include "core/framework/node.h"
#include "core/framework/vector.h"
#include "core/values/mapping.h"
#include "core/values/transform.h"
#include "core/values/transform_node.h"

namespace quorvel {

// The "transform" plug: index 0, accepting i_transform_t, its default a new SRTTransform (the identity).
plug_declaration_t mapping_transform_plug(const char* ui_name);

// The inner object of a matrix mapping. `Class` derives from it and supplies
//     static const node_class_data_t& class_data();      (made with `describe`)
// and the two operations of i_surface_3d_mapping_t over `matrix()`. Its outer object is a
// transform_object_t, which gives the create function (outer, iid, out) and the registry's functions.
template <class Class>
class matrix_mapping_node_t : public node_t<Class, i_3d_mapping_t, i_surface_3d_mapping_t, i_transform_t> {
    using base_t = node_t<Class, i_3d_mapping_t, i_surface_3d_mapping_t, i_transform_t>;

public:
    explicit matrix_mapping_node_t(iface::i_unknown_t* controller) : base_t(controller) {}

    // The point carried by the copied matrix, translation included.
    vector4_t map(const point_3d_t& point) const override
    {
        return apply_to_point(matrix_, vector4_t{point[0], point[1], point[2], 0.0f});
    }

    // The connected transform's own record (not the copy), so the live record of that node. Before the
    // first update, or after the transform was disconnected and before the next update, the identity.
    const transform_data_t* matrices() const override
    {
        const transform_data_t* record = input_ ? input_->matrices() : nullptr;
        return record ? record : &identity_transform_data;
    }

    // The node base has connected the default SRTTransform to an unconnected plug before this runs.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        if (plug->index() == 0)
            input_ = this->template source_as<i_transform_t>(0);
    }

    // A matrix that is not finite (a transform whose numbers overflowed) would make every mapped point,
    // and with it the pixel, NaN: the mapping then falls back to the identity.
    void on_update(api::i_node1_t::update_context_t) override
    {
        const transform_data_t* record = input_ ? input_->matrices() : nullptr;
        matrix_ = record && finite(record->matrix) ? record->matrix : identity_affine_matrix;
    }

    // The source may go with its connection: forget it until the next update reads the plug again.
    void on_disconnect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>&) override
    {
        if (plug->index() == 0)
            input_ = nullptr;
    }

    // Class information lists api::i_transform_t too, so that the application's menus offer the mapping
    // among the transforms; query_interface does not answer it.
    static node_class_description_t describe(const iface::guid_t& clsid, std::string desc,
                                             std::vector<std::string> refs, const char* plug_ui_name)
    {
        iface::guid_set listed = base_t::answered_interfaces();
        listed.insert(api::iids::i_transform_t);
        return node_class_description_t{clsid, node_class_info(clsid, listed), std::move(desc), std::move(refs),
                                        {mapping_transform_plug(plug_ui_name)}};
    }

protected:
    // The copy taken at the last update: x_axis, y_axis, z_axis, origin.
    const affine_matrix_t& matrix() const { return matrix_; }

private:
    affine_matrix_t matrix_ = identity_affine_matrix;
    // The source of "transform"; no reference: the connection keeps it alive.
    i_transform_t* input_ = nullptr;
};

} // namespace quorvel
