// What bump and normal mapping share: a map plug and a constant "amount" plug, the amount read once per
// update (1 until the first), and the normalisation they use on the shading frame.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/scattering/material.h"
#include "core/values/float.h"

namespace quorvel {

// `Class` supplies class_data() and displace(); `Map` is the interface its map plug (index 0) accepts.
template <class Class, class Map>
class displacement_node_t
    : public node_t<Class, i_surface_displacement_t, api::i_surface_displacement_t> {
public:
    enum plug_index_t : std::int32_t { map_plug, amount_plug };

    explicit displacement_node_t(iface::i_unknown_t* controller)
        : node_t<Class, i_surface_displacement_t, api::i_surface_displacement_t>(controller)
    {
    }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        if (plug->index() == map_plug)
            map_ = this->template source_as<Map>(map_plug);
        else if (plug->index() == amount_plug)
            amount_source_ = this->template source_as<i_float_t>(amount_plug);
    }
    void on_update(api::i_node1_t::update_context_t) override
    {
        amount_cache_ = amount_source_ ? amount_source_->value() : 1.0f;
    }

    float amount() const { return amount_cache_; }

protected:
    const Map* map_ = nullptr;

private:
    const i_float_t* amount_source_ = nullptr;
    float amount_cache_ = 1.0f;
};

} // namespace quorvel
