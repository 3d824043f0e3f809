// The interfaces through which render-time code reads whatever node drives one of its inputs: spectra
// with or without a position, scalars, luminance-samplable 2D functions and plain RGB colours.
#pragma once

#include <cfloat>
#include <cmath>

#include "core/framework/ids.h"
#include "core/framework/wavelengths.h"
#include "core/values/transform.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel {

// The surface hit record belongs to the scene code.
struct surface_hit_t;

// (u, v) of a 2D function.
using point_2d_t = sml::float2;
// (x, y, z) of a 3D function.
using point_3d_t = sml::float3;
// (u, v): u runs once around the sphere and repeats outside [0, 1); v runs from one pole (0) to the other (1).
using latlong_point_t = sml::float2;
// How a scalar changes along the surface's two texture parameters: d/du, then d/dv.
using gradient_t = sml::float2;

// A point drawn in proportion to a function's luminance, with its probability density.
struct sample_2d_t {
    point_2d_t point;
    float pdf;
};

// The value that render-time evaluation uses for a stored number: the number itself when finite, 0 for
// NaN and the infinities, so that no input from a file or a host can turn a pixel into NaN.
inline float finite_or_zero(float value) { return std::fabs(value) <= FLT_MAX ? value : 0.0f; }

// A spectrum with no position: emitters and environments read it as emitted light, everything else as
// a reflectance. The two differ only for inputs defined by an RGB colour.
struct i_spectrum_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_spectrum_t;
    virtual spectral_value_t evaluate_illuminant(const render_context_t& context) const = 0;
    virtual spectral_value_t evaluate_reflectance(const render_context_t& context) const = 0;
};

// The same two readings at the 16 wavelengths of the wavelength quadrature, for estimates made once when
// a scene is prepared (the power of emitters, the sun and sky).
struct i_pspectrum_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_pspectrum_t;
    virtual spectral_value16_t evaluate_illuminant(const wavelength_quadrature_t& quadrature) const = 0;
    virtual spectral_value16_t evaluate_reflectance(const wavelength_quadrature_t& quadrature) const = 0;
};

struct i_surface_spectrum_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_spectrum_t;
    virtual spectral_value_t evaluate_illuminant(const surface_hit_t& hit, const render_context_t& context) const = 0;
    virtual spectral_value_t evaluate_reflectance(const surface_hit_t& hit, const render_context_t& context) const = 0;
};

// A scalar at a hit (roughness, index, bump height, mix weight). An input that does not vary has the
// gradient (0, 0), which leaves a bumped shading frame unchanged.
struct i_surface_numeric_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_numeric_t;
    virtual float evaluate(const surface_hit_t& hit, const render_context_t& context) const = 0;
    virtual gradient_t gradient(const surface_hit_t& hit, const render_context_t& context) const = 0;
};

struct i_2d_numeric_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_2d_numeric_t;
    virtual float evaluate(const point_2d_t& point, const render_context_t& context) const = 0;
};

struct i_2d_spectrum_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_2d_spectrum_t;
    virtual spectral_value_t evaluate_illuminant(const point_2d_t& point, const render_context_t& context) const = 0;
    virtual spectral_value_t evaluate_reflectance(const point_2d_t& point, const render_context_t& context) const = 0;
};

struct i_3d_spectrum_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_3d_spectrum_t;
    virtual spectral_value_t evaluate_illuminant(const point_3d_t& point, const render_context_t& context) const = 0;
    virtual spectral_value_t evaluate_reflectance(const point_3d_t& point, const render_context_t& context) const = 0;
};

// An implementer whose value does not depend on the position answers this exactly as i_2d_spectrum_t.
struct i_latlong_spectrum_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_latlong_spectrum_t;
    virtual spectral_value_t evaluate_illuminant(const latlong_point_t& point,
                                                 const render_context_t& context) const = 0;
    virtual spectral_value_t evaluate_reflectance(const latlong_point_t& point,
                                                  const render_context_t& context) const = 0;
};

// A 2D function importance-sampled by its luminance. One that does not vary returns the uniform point
// itself with density 1, and `pdf` 1.
struct i_y_samplable_2d_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_y_samplable_2d_t;
    virtual sample_2d_t sample(const point_2d_t& uniform) const = 0;
    virtual float pdf(const point_2d_t& point) const = 0;
};

// The same over the latitude-longitude square; a position-independent implementer answers it exactly
// as i_y_samplable_2d_t.
struct i_y_samplable_latlong_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_y_samplable_latlong_t;
    virtual sample_2d_t sample(const point_2d_t& uniform) const = 0;
    virtual float pdf(const latlong_point_t& point) const = 0;
};

// A normal in the tangent space of a hit: x along S, y along T, z along Ns, a fourth lane that carries
// nothing; as the source stores it, not normalised. Only image textures offer it.
struct i_surface_normal_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_normal_t;
    virtual vector4_t normal(const surface_hit_t& hit, const render_context_t& context) const = 0;
};

// The colour itself, with no spectral conversion: red, green, blue and a fourth lane that is not part of it.
struct i_rgb_color_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_rgb_color_t;
    virtual vector4_t color() const = 0;
};

// A texture's colour at (u, v), with no spectral conversion: red, green, blue (linear) and a fourth lane that
// is not part of it. Thumbnails of textures are made from it.
struct i_2d_rgb_color_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_2d_rgb_color_t;
    virtual vector4_t color(const point_2d_t& point) const = 0;
};

} // namespace quorvel
