// The textures over a list of sources (multiply, sum), written once: the "sources" plug takes any number
// of nodes, kept in connection order as two parallel arrays. A class states its plug's texts and
//     static constexpr float identity;
//     static void combine(spectral_value_t& total, const spectral_value_t& term);
//     static void combine(float& total, float term);
//     gradient_t gradient(hit, context) const override;
#pragma once

#include <vector>

#include "core/framework/wavelengths.h"
#include "core/scene/hit.h"
#include "core/textures/texture_node.h"

namespace quorvel {

template <class Class>
class source_list_texture_t
    : public texture_node_t<Class, node_t<Class, i_surface_spectrum_t, i_surface_numeric_t, api::i_texture_t>> {
    using base_t = texture_node_t<Class, node_t<Class, i_surface_spectrum_t, i_surface_numeric_t, api::i_texture_t>>;

public:
    static constexpr std::int32_t sources_plug = 0;

    using base_t::base_t;

    spectral_value_t evaluate_illuminant(const surface_hit_t& hit, const render_context_t& context) const override
    {
        spectral_value_t total(Class::identity);
        for (const i_surface_spectrum_t* source : spectra_)
            Class::combine(total, source->evaluate_illuminant(hit, context));
        return total;
    }
    spectral_value_t evaluate_reflectance(const surface_hit_t& hit, const render_context_t& context) const override
    {
        spectral_value_t total(Class::identity);
        for (const i_surface_spectrum_t* source : spectra_)
            Class::combine(total, source->evaluate_reflectance(hit, context));
        return total;
    }
    float evaluate(const surface_hit_t& hit, const render_context_t& context) const override
    {
        float total = Class::identity;
        for (const i_surface_numeric_t* source : numerics_)
            Class::combine(total, source->evaluate(hit, context));
        return total;
    }

    // The sources in connection order. A source restored from a stored body that lacks either interface
    // is left out.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        if (plug->index() != sources_plug)
            return;
        spectra_.clear();
        numerics_.clear();
        for (const auto& source : plug->connections()) {
            i_surface_spectrum_t* spectrum = iface::query<i_surface_spectrum_t>(source).get();
            i_surface_numeric_t* numeric = iface::query<i_surface_numeric_t>(source).get();
            if (!spectrum || !numeric)
                continue;
            spectra_.push_back(spectrum);
            numerics_.push_back(numeric);
        }
    }

    std::size_t source_count() const { return numerics_.size(); }

protected:
    std::vector<i_surface_spectrum_t*> spectra_;
    std::vector<i_surface_numeric_t*> numerics_;
};

// The "sources" plug: both surface interfaces, several connections, no default.
plug_declaration_t sources_plug_declaration(const char* desc);

} // namespace quorvel
