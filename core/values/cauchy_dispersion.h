// CauchySpectrum: n(lambda) = B + C / lambda^2 from its "B" and "C" inputs, a wavelength-dependent index
// of refraction that lets dielectrics disperse light.
#pragma once

#include <cfloat>
#include <cmath>

#include "core/framework/wavelength_math.h"
#include "core/values/float.h"
#include "core/values/wavelength_node.h"

namespace quorvel {

// B + C / lambda^2 per lane, lambda and C in nm and nm^2; B alone when C is 0. A lane that would not be a
// finite number (NaN or infinite coefficients, a wavelength of 0) is 0.
template <int N>
basic_spectral_value_t<N> cauchy_index(const basic_spectral_value_t<N>& lambda, float b, float c_nm2)
{
    if (c_nm2 == 0.0f)
        return basic_spectral_value_t<N>(finite_or_zero(b));
    basic_spectral_value_t<N> result;
    for (int i = 0; i < N; ++i) {
        const float n = b + c_nm2 / (lambda.lane[i] * lambda.lane[i]);
        result.lane[i] = select_lane(std::fabs(n) <= FLT_MAX, n, 0.0f);
    }
    return result;
}

class cauchy_spectrum_imp_t final
    : public spectrum_node_t<cauchy_spectrum_imp_t, i_spectrum_t, i_surface_spectrum_t, i_surface_numeric_t,
                             i_2d_numeric_t, i_2d_spectrum_t, i_y_samplable_2d_t, i_latlong_spectrum_t,
                             i_y_samplable_latlong_t> {
public:
    enum plug_index_t : std::int32_t { b_plug, c_plug };
    // The coefficients until the first update reads the inputs (C in nm^2), and the inputs' defaults.
    static constexpr float initial_b = 1.4f;
    static constexpr float initial_c_nm2 = 0.043f;
    static constexpr float default_b = 1.5f;
    static constexpr float default_c = 0.0f;
    // C is entered in square micrometres and kept in square nanometres.
    static constexpr float nm2_per_um2 = 1000000.0f;

    using spectrum_node_t::spectrum_node_t;
    static const node_class_data_t& class_data();

    spectral_value_t illuminant(const render_context_t& context) const
    {
        return cauchy_index(context.wavelengths().lambda, b_, c_nm2_);
    }
    spectral_value_t reflectance(const render_context_t& context) const { return illuminant(context); }

    float b() const { return b_; }
    float c_nm2() const { return c_nm2_; }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    void on_update(update_context_t context) override;
    // The plugs take the names "B" and "C" again, whatever the stream called them.
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t node_version);

private:
    i_float_t* b_source_ = nullptr;
    i_float_t* c_source_ = nullptr;
    float b_ = initial_b;
    float c_nm2_ = initial_c_nm2;
};

class cauchy_spectrum_t final : public node_object_t<cauchy_spectrum_imp_t> {
public:
    using cauchy_spectrum_imp_t = quorvel::cauchy_spectrum_imp_t;
    using node_object_t<cauchy_spectrum_imp_t>::node_object_t;
};

} // namespace quorvel
