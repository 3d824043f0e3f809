// NullScattering: class data and the pass-through scattering function of a hit.
#include "core/scattering/null_scattering.h"

namespace quorvel {

const node_class_data_t& null_scattering_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::NullScattering,
        node_class_info(api::clsids::NullScattering, scattering_node_interfaces()),
        "A BSDF that doesn't scatter any light i.e. it lets all light pass through. It can be used in conbination "
        "with the MixScattering to apply alpha masking.",
        {"http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function"},
        {}});
    return data;
}

bsdf_t* null_scattering_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    straight_transmission_t lobe;
    lobe.flags = straight_transmission_t::default_flags;
    lobe.label = label_t(); // no label: light-path expressions see an unlabelled pass
    lobe.transmittance = spectral_value_t(1.0f);
    return make_bsdf<null_scattering_bsdf_t>(context, hit, lobe);
}

QUORVEL_NODE_CLASS(node_class_of<null_scattering_t>());

} // namespace quorvel
