// The evaluation interfaces of a spectrum node whose value does not depend on where it is read: every hit,
// 2D, 3D and latitude-longitude point reads the one spectrum, the scalar readings are its luminance, the
// gradient is 0 and sampling is uniform. A spectrum class supplies only the spectrum itself.
#pragma once

#include "core/framework/node.h"
#include "core/values/evaluation.h"

namespace quorvel {

// `Class` derives from this and supplies
//     spectral_value_t illuminant(const render_context_t&) const;
//     spectral_value_t reflectance(const render_context_t&) const;
// and may hide `luminance` (the scalar of every numeric reading). `Interfaces` are the class's bases in
// its order; they must include i_spectrum_t, i_surface_spectrum_t, i_surface_numeric_t, i_2d_numeric_t,
// i_2d_spectrum_t, i_y_samplable_2d_t, i_latlong_spectrum_t and i_y_samplable_latlong_t. A latitude-
// longitude point has the type of a 2D point, so one operation answers both interfaces alike.
template <class Class, class... Interfaces>
class spectrum_node_t : public node_t<Class, Interfaces...> {
public:
    using node_t<Class, Interfaces...>::node_t;

    // i_spectrum_t
    spectral_value_t evaluate_illuminant(const render_context_t& context) const override
    {
        return self().illuminant(context);
    }
    spectral_value_t evaluate_reflectance(const render_context_t& context) const override
    {
        return self().reflectance(context);
    }

    // i_surface_spectrum_t: the hit is not read
    spectral_value_t evaluate_illuminant(const surface_hit_t&, const render_context_t& context) const override
    {
        return self().illuminant(context);
    }
    spectral_value_t evaluate_reflectance(const surface_hit_t&, const render_context_t& context) const override
    {
        return self().reflectance(context);
    }

    // i_2d_spectrum_t and i_latlong_spectrum_t
    spectral_value_t evaluate_illuminant(const point_2d_t&, const render_context_t& context) const override
    {
        return self().illuminant(context);
    }
    spectral_value_t evaluate_reflectance(const point_2d_t&, const render_context_t& context) const override
    {
        return self().reflectance(context);
    }

    // i_surface_numeric_t and i_2d_numeric_t
    float evaluate(const surface_hit_t&, const render_context_t& context) const override
    {
        return self().luminance(context);
    }
    gradient_t gradient(const surface_hit_t&, const render_context_t&) const override
    {
        return gradient_t{0.0f, 0.0f};
    }
    float evaluate(const point_2d_t&, const render_context_t& context) const override
    {
        return self().luminance(context);
    }

    // i_y_samplable_2d_t and i_y_samplable_latlong_t: a constant samples uniformly
    sample_2d_t sample(const point_2d_t& uniform) const override { return sample_2d_t{uniform, 1.0f}; }
    float pdf(const point_2d_t&) const override { return 1.0f; }

    // The scalar reading: the luminance of the illuminant reading at the context's wavelengths.
    float luminance(const render_context_t& context) const
    {
        return spectral_luminance(self().illuminant(context), context);
    }

private:
    const Class& self() const { return static_cast<const Class&>(*this); }
};

} // namespace quorvel
