// GenericMaterial: the material of the system. Six plugs take its scattering, displacement, area and
// directional emission, enclosed medium and visibility; it answers the material interface from them and
// stores its thumbnails after its node body.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/framework/preview_requests.h"
#include "core/scattering/material.h"

namespace quorvel {

struct i_medium_t;

// One cached thumbnail: width x height RGB float triples, rows in the preview's order.
struct thumbnail_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::shared_ptr<const float> pixels;
};

// Bounds on a stored thumbnail block: a thumbnail is a small picture, and the block is read before
// anything is allocated for it.
constexpr std::int32_t max_stored_thumbnails = 64;
constexpr std::int32_t max_thumbnail_side = max_preview_side;
constexpr std::int64_t max_thumbnail_pixels = max_preview_pixels;

class generic_material_imp_t final
    : public previewable_node_t<generic_material_imp_t, i_material_t, api::i_material_t> {
public:
    enum plug_index_t : std::int32_t {
        scattering_plug,
        displacement_plug,
        area_emission_plug,
        directional_emission_plug,
        medium_plug,
        visible_plug,
    };
    // Plugs that older bodies may carry: three integer counts (6 to 8), then eight numbers without effect.
    static constexpr std::int32_t first_count_plug = 6;
    static constexpr std::int32_t last_stored_plug = 16;
    // The body version from which the thumbnail block follows the node body.
    static constexpr std::uint32_t thumbnail_version = 0x10002;

    using previewable_node_t::previewable_node_t;
    static const node_class_data_t& class_data();

    // i_material_t
    std::uint32_t material_flags() const override { return material_flags_; }
    const material_settings_t* material_settings() const override { return &settings_; }
    i_surface_scattering_t* scattering() const override { return scattering_; }
    i_surface_displacement_t* displacement() const override { return displacement_; }
    i_surface_area_emission_t* area_emission() const override { return area_emission_; }
    i_surface_directional_emission_t* directional_emission() const override { return directional_emission_; }
    i_medium_t* medium() const override { return medium_; }
    float emission_weight(const wavelength_quadrature_t& quadrature) const override;
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;
    // an invisible material, or one without scattering, lets everything through
    bool may_pass_straight() const override { return !visible_ || !scattering_ || scattering_->may_pass_straight(); }

    // The declared plugs' defaults, and for the plugs of older bodies an Integer 0 or a Float 1.
    iface::iptr<api::i_node1_t> default_value(const iface::iptr<api::i_plug1_t>& plug) override;
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    void on_update(update_context_t context) override;

    // The finished thumbnails are the engine core's preview manager's; without an initialised core the
    // node holds them itself, so that a body read and written again loses nothing.
    std::vector<thumbnail_t> thumbnails() const;
    void set_thumbnails(std::vector<thumbnail_t> thumbnails);

    // The thumbnail block: int32 count, then per thumbnail 8 zero bytes, int32 width and height and the
    // pixels. A block whose count or sizes are out of bounds, or that ends early, throws and leaves the
    // thumbnails as they were.
    void write_fields(const iface::iptr<iface::i_serializer_t>& serializer);
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t node_version);

private:
    i_surface_scattering_t* scattering_ = nullptr;
    i_surface_displacement_t* displacement_ = nullptr;
    i_surface_area_emission_t* area_emission_ = nullptr;
    i_surface_directional_emission_t* directional_emission_ = nullptr;
    i_medium_t* medium_ = nullptr;
    bool visible_ = true;
    std::uint32_t material_flags_ = material_visible;
    material_settings_t settings_;
    // only while there is no preview manager
    std::vector<thumbnail_t> held_thumbnails_;
};

class generic_material_t final : public node_object_t<generic_material_imp_t> {
public:
    using generic_material_imp_t = quorvel::generic_material_imp_t;
    using node_object_t<generic_material_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<generic_material_t>(outer, iid, out);
    }
};

} // namespace quorvel
