// The two-source textures written once: at every point they pick source 0 or source 1 by where the
// mapped 2D point lies and hand the evaluation, unchanged, to that source. A class states its plugs,
// how plug 2's value is kept and its choice:
//     static float kept_value(float plug_2_value);
//     static bool picks_source_1(const point_2d_t& uv, float kept);
//     static constexpr bool white_on_source_1;  // the thumbnail's colour of source 1
//     static constexpr bool plain_point_without_2d_mapping;
#pragma once

#include <cmath>
#include <cstdint>

#include "core/framework/wavelengths.h"
#include "core/scene/hit.h"
#include "core/textures/texture_node.h"

namespace quorvel {

template <class Class>
class two_source_texture_t
    : public texture_node_t<Class, previewable_node_t<Class, i_surface_spectrum_t, i_2d_numeric_t, i_surface_numeric_t,
                                                      i_2d_rgb_color_t, api::i_texture_t>> {
    using base_t = texture_node_t<Class, previewable_node_t<Class, i_surface_spectrum_t, i_2d_numeric_t,
                                                            i_surface_numeric_t, i_2d_rgb_color_t, api::i_texture_t>>;

public:
    enum plug_index_t : std::int32_t { source_0_plug, source_1_plug, value_plug, mapping_plug };

    using base_t::base_t;

    spectral_value_t evaluate_illuminant(const surface_hit_t& hit, const render_context_t& context) const override
    {
        return sources_[at_hit(hit)].spectrum->evaluate_illuminant(hit, context);
    }
    spectral_value_t evaluate_reflectance(const surface_hit_t& hit, const render_context_t& context) const override
    {
        return sources_[at_hit(hit)].spectrum->evaluate_reflectance(hit, context);
    }
    float evaluate(const surface_hit_t& hit, const render_context_t& context) const override
    {
        return sources_[at_hit(hit)].numeric->evaluate(hit, context);
    }
    gradient_t gradient(const surface_hit_t& hit, const render_context_t& context) const override
    {
        point_2d_t d_du, d_dv;
        const point_2d_t uv = surface_mapping_->map_with_derivatives(hit, d_du, d_dv);
        return sources_[Class::picks_source_1(uv, kept_) ? 1 : 0].numeric->gradient(hit, context);
    }
    float evaluate(const point_2d_t& point, const render_context_t& context) const override
    {
        const point_2d_t uv = point_mapping_ ? point_mapping_->map(point) : point;
        return sources_[Class::picks_source_1(uv, kept_) ? 1 : 0].planar->evaluate(point, context);
    }
    // The choice at the mapped point, without the sources: the thumbnail shows the pattern as often as
    // the mapping repeats it over the unit square (unmapped, a checker's square is one black cell).
    vector4_t color(const point_2d_t& point) const override
    {
        const point_2d_t uv = point_mapping_ ? point_mapping_->map(point) : point;
        const float c = Class::picks_source_1(uv, kept_) == Class::white_on_source_1 ? 1.0f : 0.0f;
        return vector4_t{c, c, c, c};
    }

    float kept() const { return kept_; }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t context) override
    {
        const std::int32_t index = plug->index();
        if (index == source_0_plug || index == source_1_plug) {
            source_t& source = sources_[index];
            source.spectrum = this->template borrow<i_surface_spectrum_t>(plug, context);
            source.numeric = this->template borrow<i_surface_numeric_t>(plug, context);
            source.planar = this->template borrow<i_2d_numeric_t>(plug, context);
        } else if (index == value_plug) {
            value_input_ = this->template borrow<i_float_t>(plug, context);
        } else if (index == mapping_plug) {
            surface_mapping_ = this->template borrow<i_surface_2d_mapping_t>(plug, context);
            point_mapping_ = Class::plain_point_without_2d_mapping
                                 ? this->template connected_as<i_2d_mapping_t>(plug)
                                 : this->template borrow<i_2d_mapping_t>(plug, context);
        }
    }
    void on_update(api::i_node1_t::update_context_t) override
    {
        if (value_input_)
            kept_ = Class::kept_value(value_input_->value());
    }

private:
    struct source_t {
        i_surface_spectrum_t* spectrum = nullptr;
        i_surface_numeric_t* numeric = nullptr;
        i_2d_numeric_t* planar = nullptr;
    };

    int at_hit(const surface_hit_t& hit) const { return Class::picks_source_1(surface_mapping_->map(hit), kept_) ? 1 : 0; }

    source_t sources_[2];
    i_float_t* value_input_ = nullptr;
    i_surface_2d_mapping_t* surface_mapping_ = nullptr;
    i_2d_mapping_t* point_mapping_ = nullptr;
    float kept_ = Class::initial_kept;
};

// The two sources' plugs and the mapping plug; `mapping_accepts` is the mapping plug's accepted set.
plug_declaration_t two_source_plug(std::int32_t index);
plug_declaration_t two_source_mapping_plug(std::int32_t index, iface::guid_set mapping_accepts);

} // namespace quorvel
