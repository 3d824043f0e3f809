// The application's interfaces to the spectrum nodes: the RGB colour node, the tabulated spectrum that
// spectrum files are imported into, and the markers by which the node menus sort spectra.
#pragma once

#include <cstdint>

#include "core/api/ids.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel::api {

// A spectral power distribution. Its one operation does nothing; it keeps the slot the application was
// built against.
struct i_spd_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_spd_t;
    virtual void reserved() = 0;
};

// Marks a blackbody spectrum; no operations.
struct i_blackbody_spd_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_blackbody_spd_t;
};

// A spectrum tabulated at regularly spaced wavelengths (nm). Neither setter opens an edit bracket or
// invalidates the node: they fill a node that is not yet part of a project. A caller that changes a node
// renderers may be using brackets the call and invalidates the node itself.
struct i_regular_spd_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_regular_spd_t;

    // Resamples `n` wavelength-value pairs onto `count` samples from the shortest to the longest given
    // wavelength, interpolating linearly. Pairs out of order are taken in ascending order of wavelength.
    // `count` below 2 empties the table. `scale` is not applied. Throws std::invalid_argument, leaving
    // the table as it was, for fewer than two distinct wavelengths, a wavelength or value that is not a
    // finite number, a missing array or a count above max_spectrum_samples.
    virtual void set_from_pairs(std::int32_t count, std::int32_t n, const float* wavelengths, const float* values,
                                float scale) = 0;
    // `count` values evenly spaced from lambda_min to lambda_max, each times `scale`. `count` below 2
    // empties the table. Throws std::invalid_argument, leaving the table as it was, when lambda_max is
    // not above lambda_min, for a bound, value or scale that is not a finite number (or a product that
    // overflows), a missing array or a count above max_spectrum_samples.
    virtual void set_regular(std::int32_t count, float lambda_min, float lambda_max, const float* values,
                             float scale) = 0;
    // Does nothing; keeps the slot the application was built against.
    virtual void reserved() = 0;
};

// The most samples a tabulated spectrum takes, from the application or from a stream.
constexpr std::int32_t max_spectrum_samples = 1 << 20;

// A constant colour: an intensity times an RGB colour. Colours cross this interface gamma-encoded with
// exponent 2.2; the node keeps them linear.
struct i_rgb_spectrum_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_rgb_spectrum_t;

    // Opens an edit bracket and invalidates the node. A negative or NaN intensity or component is taken
    // as 0; very large values are limited so that intensity times colour stays a finite number.
    virtual void set_value(float intensity, const sml::float3& color) = 0;
    // The intensity and the gamma-encoded colour, as set up to rounding.
    virtual void get_value(float& intensity, sml::float3& color) const = 0;
};

} // namespace quorvel::api
