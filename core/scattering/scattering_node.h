// What every scattering node shares: the interfaces it answers and lists, plug declarations for colours,
// numbers and the light-path label, the label read from its "label" plug, and the evaluation of cached
// sources at a hit. A node class states its plugs, caches its sources and builds its scattering function.
#pragma once

#include <cfloat>
#include <cmath>
#include <string>

#include "core/framework/class_table.h"
#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/scattering/label.h"
#include "core/scattering/lobe.h"
#include "core/scattering/material.h"
#include "core/values/evaluation.h"
#include "core/values/text.h"
#include "object_model/sml.h"

namespace quorvel {

// api::i_node1_t, both scattering interfaces and i_serializable_t: what every scattering node lists.
iface::guid_set scattering_node_interfaces();

// A plug's information for the editors: "ui-name" and "desc" alone, or with a slider.
iface::any_map scattering_plug_info(const char* ui_name, const char* desc);
iface::any_map scattering_slider_info(const char* ui_name, const char* desc, const char* slider_scale, float min, float max,
                                 float slider_min, float slider_max);

// The declarations of the plug kinds of scattering nodes, each with its default source.
plug_declaration_t spectrum_plug(std::int32_t index, const char* name, const sml::float3& color, iface::any_map info);
plug_declaration_t numeric_plug(std::int32_t index, const char* name, float value, iface::any_map info);
// A colour plug whose default is white at `intensity`.
plug_declaration_t scaled_spectrum_plug(std::int32_t index, const char* name, float intensity, iface::any_map info);
plug_declaration_t bool_plug(std::int32_t index, const char* name, bool value, iface::any_map info);
plug_declaration_t label_plug_declaration(std::int32_t index);

// A colour source read at a hit, as it comes (a missing source reads as black).
inline spectral_value_t evaluate_colour(const i_surface_spectrum_t* source, const surface_hit_t& hit,
                                        const render_context_t& context)
{
    return source ? source->evaluate_reflectance(hit, context) : spectral_value_t(0.0f);
}

// Every lane that is not a finite number taken as 0: for values that no clamp bounds.
inline spectral_value_t finite_lanes(spectral_value_t v)
{
    for (int i = 0; i < lanes; ++i)
        v.lane[i] = std::fabs(v.lane[i]) <= FLT_MAX ? v.lane[i] : 0.0f;
    return v;
}

// A number source read at a hit, as it comes (the nodes' clamps decide what NaN means); a missing source
// reads as `fallback`.
inline float evaluate_number(const i_surface_numeric_t* source, const surface_hit_t& hit,
                             const render_context_t& context, float fallback)
{
    return source ? source->evaluate(hit, context) : fallback;
}

// The inner object of a scattering node. `Class` supplies `class_data()`, the index `label_plug`,
// `cache_source(index)` for its other plugs and `create_bsdf`.
template <class Class>
class scattering_node_t : public node_t<Class, i_surface_scattering_t, api::i_surface_scattering_t> {
public:
    explicit scattering_node_t(iface::i_unknown_t* controller)
        : node_t<Class, i_surface_scattering_t, api::i_surface_scattering_t>(controller), label_(label_t::intern(""))
    {
    }

    label_t label() const { return label_; }

    // Plugs without a source were given their defaults by the update already.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        const std::int32_t index = plug->index();
        if (index == Class::label_plug) {
            const i_string_t* text = this->template source_as<i_string_t>(index);
            label_ = label_t::intern(text ? text->value() : std::string());
            return;
        }
        static_cast<Class*>(this)->cache_source(index);
    }

private:
    label_t label_;
};

} // namespace quorvel
