// Stand-in for the generic material until the materials are built: the least material that the surface
// instances need as the default of their "material" plugs. It is seen, emits nothing, has no scattering,
// displacement, emissions or medium and reports counts of 1. It is registered under the real class's id
// and stores the body the real class reads (the node body, then a thumbnail count of 0), so that what is
// saved with it loads now and once the real class has taken its place.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/scattering/material.h"

namespace quorvel::standins {

class generic_material_imp_t final : public node_t<generic_material_imp_t, i_material_t, api::i_material_t> {
public:
    explicit generic_material_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    std::uint32_t material_flags() const override { return material_visible; }
    const material_settings_t* material_settings() const override { return &settings_; }
    i_surface_scattering_t* scattering() const override { return nullptr; }
    i_surface_displacement_t* displacement() const override { return nullptr; }
    i_surface_area_emission_t* area_emission() const override { return nullptr; }
    i_surface_directional_emission_t* directional_emission() const override { return nullptr; }
    i_medium_t* medium() const override { return nullptr; }
    float emission_weight(const wavelength_quadrature_t&) const override { return 0.0f; }
    bsdf_t* create_bsdf(const ray_t&, const surface_hit_t&, render_context_t&) const override { return nullptr; }

    // No thumbnails are kept: the count is always 0.
    void write_fields(const iface::iptr<iface::i_serializer_t>& serializer);
    // Reads past the thumbnails of a stored body (from version 1.0.2 on): they are rendered again.
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t version);

private:
    material_settings_t settings_;
};

class generic_material_t final : public node_object_t<generic_material_imp_t> {
public:
    using generic_material_imp_t = standins::generic_material_imp_t;
    using core_object_t::core_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<generic_material_t>(outer, iid, out);
    }
};

} // namespace quorvel::standins
