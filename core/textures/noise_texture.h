// The noise textures written once: a scalar pattern at the texture-space point that the "mapping" node
// makes of a hit, remapped into [low, low + span] and multiplied into what the "scale" node gives. The
// current classes (fBm, turbulence, windy) also evaluate at 2D points and remap by "min" and "max"; the
// deprecated ones have neither (low 0, span 1). A class states its plug indices, its interfaces and
// its pattern:
//     static float pattern(const vector4_t& p, const noise_settings_t& settings);
//     static vector4_t pattern_with_gradient(const vector4_t& p, const noise_settings_t& settings);
// (the second gives the value, then d/dx, d/dy, d/dz).
#pragma once

#include <cstdint>

#include "core/framework/wavelengths.h"
#include "core/scene/hit.h"
#include "core/textures/improved_noise.h"
#include "core/textures/texture_node.h"

namespace quorvel {

// Octave count and roughness as the last update read them.
struct noise_settings_t {
    std::int32_t octave_count = 8;
    float roughness = 0.5f;
};

// Where a class keeps each input; -1 for an input it does not have.
struct noise_plugs_t {
    std::int32_t scale, octaves, roughness, min, max, mapping;
};

// The surface evaluations, the plug refresh and the cached numbers of every noise texture.
template <class Class, class... Interfaces>
class noise_texture_base_t : public texture_node_t<Class, previewable_node_t<Class, Interfaces...>> {
    using base_t = texture_node_t<Class, previewable_node_t<Class, Interfaces...>>;

public:
    using base_t::base_t;

    spectral_value_t evaluate_illuminant(const surface_hit_t& hit, const render_context_t& context) const override
    {
        return scale_spectrum_->evaluate_illuminant(hit, context) * at(surface_mapping_->map(hit));
    }
    spectral_value_t evaluate_reflectance(const surface_hit_t& hit, const render_context_t& context) const override
    {
        return scale_spectrum_->evaluate_reflectance(hit, context) * at(surface_mapping_->map(hit));
    }
    float evaluate(const surface_hit_t& hit, const render_context_t& context) const override
    {
        return scale_numeric_->evaluate(hit, context) * at(surface_mapping_->map(hit));
    }
    // The product rule on scale x pattern, the pattern's gradient taken along the mapped point's derivatives.
    gradient_t gradient(const surface_hit_t& hit, const render_context_t& context) const override
    {
        vector4_t d_du, d_dv;
        const vector4_t p = surface_mapping_->map_with_derivatives(hit, d_du, d_dv);
        const float x = scale_numeric_->evaluate(hit, context);
        const gradient_t dx = scale_numeric_->gradient(hit, context);
        const vector4_t n = Class::pattern_with_gradient(p, settings_);
        const float c = n.x * span_ + low_;
        const float du = span_ * (n.y * d_du.x + n.z * d_du.y + n.w * d_du.z);
        const float dv = span_ * (n.y * d_dv.x + n.z * d_dv.y + n.w * d_dv.z);
        return gradient_t{x * du + c * dx[0], x * dv + c * dx[1]};
    }

    const noise_settings_t& settings() const { return settings_; }
    float low() const { return low_; }
    float span() const { return span_; }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t context) override
    {
        constexpr noise_plugs_t plugs = Class::plugs;
        const std::int32_t index = plug->index();
        if (index == plugs.scale) {
            scale_spectrum_ = this->template borrow<i_surface_spectrum_t>(plug, context);
            scale_numeric_ = this->template borrow<i_surface_numeric_t>(plug, context);
            if constexpr (Class::planar) {
                scale_2d_spectrum_ = this->template borrow<i_2d_spectrum_t>(plug, context);
                scale_2d_numeric_ = this->template borrow<i_2d_numeric_t>(plug, context);
            }
        } else if (index == plugs.octaves) {
            octaves_input_ = this->template borrow<i_int_t>(plug, context);
        } else if (index == plugs.roughness) {
            roughness_input_ = this->template borrow<i_float_t>(plug, context);
        } else if (index == plugs.min) {
            min_input_ = this->template borrow<i_float_t>(plug, context);
        } else if (index == plugs.max) {
            max_input_ = this->template borrow<i_float_t>(plug, context);
        } else if (index == plugs.mapping) {
            surface_mapping_ = this->template borrow<i_surface_3d_mapping_t>(plug, context);
            if constexpr (Class::planar)
                point_mapping_ = this->template borrow<i_3d_mapping_t>(plug, context);
        }
    }

    // Min and max may come in either order: the range is never negative.
    void on_update(api::i_node1_t::update_context_t) override
    {
        if (octaves_input_)
            settings_.octave_count = octaves_input_->value();
        if (roughness_input_)
            settings_.roughness = roughness_input_->value();
        if (min_input_ && max_input_) {
            const float a = min_input_->value(), b = max_input_->value();
            low_ = a < b ? a : b;
            span_ = (a > b ? a : b) - low_;
        }
    }

protected:
    // The remapped pattern at a texture-space point.
    float at(const vector4_t& p) const { return Class::pattern(p, settings_) * span_ + low_; }

    i_surface_spectrum_t* scale_spectrum_ = nullptr;
    i_surface_numeric_t* scale_numeric_ = nullptr;
    i_2d_spectrum_t* scale_2d_spectrum_ = nullptr;
    i_2d_numeric_t* scale_2d_numeric_ = nullptr;
    i_int_t* octaves_input_ = nullptr;
    i_float_t* roughness_input_ = nullptr;
    i_float_t* min_input_ = nullptr;
    i_float_t* max_input_ = nullptr;
    i_surface_3d_mapping_t* surface_mapping_ = nullptr;
    i_3d_mapping_t* point_mapping_ = nullptr;
    noise_settings_t settings_;
    float low_ = 0.0f;
    float span_ = 1.0f;
};

// The current noise textures: also at 2D points (u, v), placed at (u, v, 0) through the mapping, and a
// grey thumbnail of the remapped pattern without the scale.
template <class Class>
class noise_texture_t
    : public noise_texture_base_t<Class, i_surface_spectrum_t, i_2d_numeric_t, i_2d_spectrum_t, i_surface_numeric_t,
                                  i_2d_rgb_color_t, api::i_texture_t> {
    using base_t = noise_texture_base_t<Class, i_surface_spectrum_t, i_2d_numeric_t, i_2d_spectrum_t,
                                        i_surface_numeric_t, i_2d_rgb_color_t, api::i_texture_t>;

public:
    static constexpr bool planar = true;
    using base_t::base_t;
    using base_t::evaluate;
    using base_t::evaluate_illuminant;
    using base_t::evaluate_reflectance;

    spectral_value_t evaluate_illuminant(const point_2d_t& point, const render_context_t& context) const override
    {
        return this->scale_2d_spectrum_->evaluate_illuminant(point, context) * at_point(point);
    }
    spectral_value_t evaluate_reflectance(const point_2d_t& point, const render_context_t& context) const override
    {
        return this->scale_2d_spectrum_->evaluate_reflectance(point, context) * at_point(point);
    }
    float evaluate(const point_2d_t& point, const render_context_t& context) const override
    {
        return this->scale_2d_numeric_->evaluate(point, context) * at_point(point);
    }
    vector4_t color(const point_2d_t& point) const override
    {
        const float c = at_point(point);
        return vector4_t{c, c, c, c};
    }

private:
    float at_point(const point_2d_t& point) const
    {
        return this->at(this->point_mapping_->map(point_3d_t{point[0], point[1], 0.0f}));
    }
};

// The deprecated noise textures: surface evaluations and a thumbnail of the bare pattern at (u, v, 0),
// neither mapped nor remapped; they list the deprecation marker, which no node answers.
template <class Class>
class deprecated_noise_texture_t
    : public noise_texture_base_t<Class, i_surface_spectrum_t, i_surface_numeric_t, i_2d_rgb_color_t,
                                  api::i_texture_t> {
    using base_t =
        noise_texture_base_t<Class, i_surface_spectrum_t, i_surface_numeric_t, i_2d_rgb_color_t, api::i_texture_t>;

public:
    static constexpr bool planar = false;
    using base_t::base_t;

    vector4_t color(const point_2d_t& point) const override
    {
        const float c = Class::pattern(vector4_t{point[0], point[1], 0.0f, 0.0f}, this->settings_);
        return vector4_t{c, c, c, c};
    }
};

// The windy pattern: |fBm(0.1 p, 0.5, 3)|, smoothed within 1e-5, times fBm(p, 0.5, 6).
struct windy_pattern_t {
    static constexpr float threshold = 1e-5f;
    static constexpr float coarse_scale = 0.1f;

    static float pattern(const vector4_t& p, const noise_settings_t&)
    {
        const vector4_t q{p.x * coarse_scale, p.y * coarse_scale, p.z * coarse_scale, p.w * coarse_scale};
        return smoothed_abs(fbm_sum(q, 0.5f, 3), threshold).value * fbm_sum(p, 0.5f, 6);
    }
    static vector4_t pattern_with_gradient(const vector4_t& p, const noise_settings_t&)
    {
        const vector4_t q{p.x * coarse_scale, p.y * coarse_scale, p.z * coarse_scale, p.w * coarse_scale};
        vector4_t w, h;
        fbm_sum_with_derivatives(w, q, 0.5f, 3);
        fbm_sum_with_derivatives(h, p, 0.5f, 6);
        const smoothed_abs_t m = smoothed_abs(w.x, threshold);
        const float coarse = h.x * m.slope * coarse_scale;
        return vector4_t{m.value * h.x, coarse * w.y + m.value * h.y, coarse * w.z + m.value * h.z,
                         coarse * w.w + m.value * h.w};
    }
};

struct fbm_pattern_t {
    static float pattern(const vector4_t& p, const noise_settings_t& s)
    {
        return fbm_sum(p, s.roughness, s.octave_count);
    }
    static vector4_t pattern_with_gradient(const vector4_t& p, const noise_settings_t& s)
    {
        vector4_t out;
        return fbm_sum_with_derivatives(out, p, s.roughness, s.octave_count);
    }
};

struct turbulence_pattern_t {
    static float pattern(const vector4_t& p, const noise_settings_t& s)
    {
        return turbulence_sum(p, s.roughness, s.octave_count);
    }
    static vector4_t pattern_with_gradient(const vector4_t& p, const noise_settings_t& s)
    {
        vector4_t out;
        return turbulence_sum_with_derivatives(out, p, s.roughness, s.octave_count);
    }
};

// The plug declarations the noise textures share. `current` selects the current classes' accepted
// interfaces and ui-names.
plug_declaration_t noise_scale_plug(std::int32_t index, bool current);
plug_declaration_t noise_octaves_plug(std::int32_t index, bool current);
plug_declaration_t noise_roughness_plug(std::int32_t index, bool current);
plug_declaration_t noise_min_plug(std::int32_t index);
plug_declaration_t noise_max_plug(std::int32_t index);
plug_declaration_t noise_mapping_plug(std::int32_t index, bool current);

} // namespace quorvel
