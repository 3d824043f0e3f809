// RegularSPD: a spectrum tabulated at regularly spaced wavelengths, times the spectrum of its "scale"
// input; spectrum files are imported into it.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/api/wavelength_values.h"
#include "core/framework/wavelength_math.h"
#include "core/framework/wavelength_tables.h"
#include "core/values/wavelength_node.h"

namespace quorvel {

// S(lambda) of `table` at every lane, times `scale` lane by lane: the rule of value_at (0 outside the
// range, for NaN and for a table of fewer than two samples; linear interpolation inside), split into
// loops the compiler vectorises around the one that loads the samples. A lane that would not be a
// finite number is 0.
template <int N>
basic_spectral_value_t<N> scaled_table_values(const regular_spectrum_table_t& table,
                                              const basic_spectral_value_t<N>& lambda,
                                              const basic_spectral_value_t<N>& scale)
{
    basic_spectral_value_t<N> result;
    if (table.count() < 2)
        return result;
    const float* values = table.values();
    const float lambda_min = table.lambda_min(), lambda_max = table.lambda_max(), inv_step = table.inv_step();
    const float last_cell = static_cast<float>(table.count() - 2);
    alignas(64) std::int32_t cell[N];
    alignas(64) float fraction[N], first[N], second[N];
    for (int i = 0; i < N; ++i) {
        const float l = lambda.lane[i];
        const bool inside = (l >= lambda_min) & (l <= lambda_max);
        // outside lanes read cell 0 with weight 0; a zero-width range gives 0 x infinity, NaN: cell 0 too
        float t = select_lane(inside, (l - lambda_min) * inv_step, 0.0f);
        t = select_lane(t >= 0.0f, t, 0.0f);
        cell[i] = static_cast<std::int32_t>(select_lane(t < last_cell, t, last_cell));
        fraction[i] = t - static_cast<float>(cell[i]);
        result.lane[i] = select_lane(inside, scale.lane[i], 0.0f);
    }
    for (int i = 0; i < N; ++i) {
        first[i] = values[cell[i]];
        second[i] = values[cell[i] + 1];
    }
    for (int i = 0; i < N; ++i) {
        const float s = (first[i] + fraction[i] * (second[i] - first[i])) * result.lane[i];
        result.lane[i] = select_lane(std::fabs(s) <= FLT_MAX, s, 0.0f);
    }
    return result;
}

class regular_spd_imp_t final
    : public spectrum_node_t<regular_spd_imp_t, i_spectrum_t, i_pspectrum_t, i_surface_spectrum_t,
                             i_surface_numeric_t, i_2d_numeric_t, i_2d_spectrum_t, i_y_samplable_2d_t,
                             i_latlong_spectrum_t, i_y_samplable_latlong_t, api::i_spd_t, api::i_regular_spd_t> {
public:
    enum plug_index_t : std::int32_t { scale_plug };

    using spectrum_node_t::spectrum_node_t;
    static const node_class_data_t& class_data();

    // 0 in every lane until the first update has found the scale input.
    spectral_value_t illuminant(const render_context_t& context) const
    {
        if (!scale_spectrum_)
            return spectral_value_t();
        return scaled_table_values(table_, context.wavelengths().lambda, scale_spectrum_->evaluate_illuminant(context));
    }
    spectral_value_t reflectance(const render_context_t& context) const
    {
        if (!scale_spectrum_)
            return spectral_value_t();
        return scaled_table_values(table_, context.wavelengths().lambda,
                                   scale_spectrum_->evaluate_reflectance(context));
    }

    using spectrum_node_t::evaluate_illuminant;
    using spectrum_node_t::evaluate_reflectance;
    // i_pspectrum_t
    spectral_value16_t evaluate_illuminant(const wavelength_quadrature_t& quadrature) const override
    {
        if (!scale_pspectrum_)
            return spectral_value16_t();
        return scaled_table_values(table_, quadrature.lambda, scale_pspectrum_->evaluate_illuminant(quadrature));
    }
    spectral_value16_t evaluate_reflectance(const wavelength_quadrature_t& quadrature) const override
    {
        if (!scale_pspectrum_)
            return spectral_value16_t();
        return scaled_table_values(table_, quadrature.lambda, scale_pspectrum_->evaluate_reflectance(quadrature));
    }

    // i_spd_t and the third slot of i_regular_spd_t
    void reserved() override {}

    // i_regular_spd_t: see core/api/wavelength_values.h
    void set_from_pairs(std::int32_t count, std::int32_t n, const float* wavelengths, const float* values,
                        float scale) override;
    void set_regular(std::int32_t count, float lambda_min, float lambda_max, const float* values,
                     float scale) override;

    const regular_spectrum_table_t& table() const { return table_; }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    // The body after the node body: count, lambda_min, lambda_max and the values.
    void write_fields(const iface::iptr<iface::i_serializer_t>& serializer);
    // A count below 0 or above api::max_spectrum_samples is refused before anything is allocated; the
    // table is replaced only once the whole body has been read.
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t node_version);

private:
    regular_spectrum_table_t table_;
    i_spectrum_t* scale_spectrum_ = nullptr;
    i_pspectrum_t* scale_pspectrum_ = nullptr;
};

class regular_spd_t final : public node_object_t<regular_spd_imp_t> {
public:
    using regular_spd_imp_t = quorvel::regular_spd_imp_t;
    using node_object_t<regular_spd_imp_t>::node_object_t;
};

// The resampling behind set_from_pairs, on pairs already checked: `n` >= 2 pairs in ascending order of
// wavelength with w[0] < w[n - 1], onto `count` >= 2 samples from w[0] to w[n - 1]. One pass over the
// pairs: a running wavelength grows by the step (float additions, held at w[n - 1]) and each sample is
// the value at an equal wavelength or the linear interpolation between the pairs around it.
void resample_pairs(std::int32_t count, std::int32_t n, const float* wavelengths, const float* values, float* out);

} // namespace quorvel
