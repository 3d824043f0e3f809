// ThinDielectricScattering: a thin slice of dielectric such as a window pane: a Fresnel mirror on its
// front face and a straight pass-through attenuated by the slice's thickness.
#pragma once

#include "core/scattering/composite_bsdf.h"
#include "core/scattering/fresnel.h"
#include "core/scattering/glossy.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/thin_transmission.h"

namespace quorvel {

using thin_transmission_lobe_t = thin_transmission<fresnel_dielectric_t>;
using thin_dielectric_bsdf_t = composite_bsdf<dielectric_mirror_lobe_t, thin_transmission_lobe_t>;

// The transmittance a slice keeps: not below 0.00001, so that ln stays finite (NaN ends at that bound).
constexpr float least_slice_transmittance = 0.00001f;

class thin_dielectric_imp_t final : public scattering_node_t<thin_dielectric_imp_t> {
public:
    enum plug_index_t : std::int32_t { reflectance_plug, transmittance_plug, eta_plug, thickness_plug, label_plug };

    using scattering_node_t::scattering_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const override;

private:
    const i_surface_spectrum_t* reflectance_ = nullptr;
    const i_surface_spectrum_t* transmittance_ = nullptr;
    const i_surface_numeric_t* eta_ = nullptr;
    const i_surface_numeric_t* thickness_ = nullptr;
};

class thin_dielectric_t final : public node_object_t<thin_dielectric_imp_t> {
public:
    using thin_dielectric_imp_t = quorvel::thin_dielectric_imp_t;
    using node_object_t<thin_dielectric_imp_t>::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<thin_dielectric_t>(outer, iid, out);
    }
};

} // namespace quorvel
