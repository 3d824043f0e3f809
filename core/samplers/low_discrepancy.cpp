// LowDiscrepancySampler's class data, input and factory, and its registration.
#include "core/samplers/low_discrepancy.h"

#include "core/samplers/low_discrepancy_factory.h"

namespace quorvel {

const node_class_data_t& low_discrepancy_imp_t::class_data()
{
    // Built on the first call and shared by every later one. The plug's index 0 is the one that
    // `on_plug_update` tests for.
    static const node_class_data_t data(describe_sampler(
        clsids::LowDiscrepancySampler,
        "Sampler generating points using low-discrepancy sequences. This sampler generates good results in most "
        "situations.",
        "https://en.wikipedia.org/wiki/Quasi-Monte_Carlo_method",
        {sampler_plug(0, "samples per pixel", iids::i_float_t, float_t::default_source(default_samples_per_pixel),
                      "Samples Per Pixel", "Number of samples per pixels added in each iteration.")}));
    return data;
}

// Keeps the source of plug 0 as a float interface for `create_factory` to read; updates of other
// plugs change nothing here.
void low_discrepancy_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t)
{
    if (plug->index() == 0)
        spp_source_ = source_as<i_float_t>(0);
}

iface::iptr<i_sampler_factory_t> low_discrepancy_imp_t::create_factory()
{
    // The value is read now, as the factory is made, and handed on as a plain float. Without a
    // source it falls back to the same default that the plug declares.
    const float samples_per_pixel = spp_source_ ? spp_source_->value() : default_samples_per_pixel;
    return make_sampler_factory<low_discrepancy_factory_imp_t>(samples_per_pixel);
}

// Makes the node, sets it up and hands out the interface `iid`; false when the interface can't be
// given.
bool low_discrepancy_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    // Under COM's aggregation rule an outer object may ask only for the inner object's own
    // i_unknown_t at creation.
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    auto* made = new low_discrepancy_t(outer.get());
    // Holds the object through set-up and the query, and lets go at return, so a caller keeps it
    // only through `out`.
    iface::iptr<iface::i_unknown_t> hold(made);
    // The plugs must exist before the first update runs over them.
    made->imp().set_up_plugs();
    made->imp().update(nullptr, false);
    return hold->query_interface(iid, out);
}

// Adapts `create` to the signature that registration takes; the map is ignored.
bool low_discrepancy_t::create_registered(const iface::iptr<iface::i_unknown_t>& outer,
                                          const iface::iptr<iface::i_unknown_map_t>&, const iface::guid_t& iid,
                                          void* out)
{
    return create(outer, iid, out);
}

QUORVEL_NODE_CLASS(clsids::LowDiscrepancySampler, &low_discrepancy_t::create_registered,
                   &iface::deserialize_object<low_discrepancy_t>, &low_discrepancy_imp_t::class_info);

} // namespace quorvel
