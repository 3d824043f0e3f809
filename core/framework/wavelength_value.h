// The value type of every render-time radiometric quantity: one float per wavelength lane.
#pragma once

#include "core/framework/lanes.h"

namespace quorvel {

// N float32 lanes, lane i at wavelength i of the wavelength set the value belongs to. The alignment lets
// a whole value be one vector load; arithmetic is lane by lane in loops the compiler vectorises.
template <int N>
struct alignas(N * sizeof(float) < 64 ? N * sizeof(float) : 64) basic_spectral_value_t {
    static constexpr int size = N;

    float lane[N];

    constexpr basic_spectral_value_t() : lane{} {}
    explicit basic_spectral_value_t(float value)
    {
        for (int i = 0; i < N; ++i)
            lane[i] = value;
    }
    static basic_spectral_value_t load(const float* values)
    {
        basic_spectral_value_t result;
        for (int i = 0; i < N; ++i)
            result.lane[i] = values[i];
        return result;
    }

    float& operator[](int i) { return lane[i]; }
    float operator[](int i) const { return lane[i]; }

    basic_spectral_value_t& operator+=(const basic_spectral_value_t& v)
    {
        for (int i = 0; i < N; ++i)
            lane[i] += v.lane[i];
        return *this;
    }
    basic_spectral_value_t& operator-=(const basic_spectral_value_t& v)
    {
        for (int i = 0; i < N; ++i)
            lane[i] -= v.lane[i];
        return *this;
    }
    basic_spectral_value_t& operator*=(const basic_spectral_value_t& v)
    {
        for (int i = 0; i < N; ++i)
            lane[i] *= v.lane[i];
        return *this;
    }
    basic_spectral_value_t& operator/=(const basic_spectral_value_t& v)
    {
        for (int i = 0; i < N; ++i)
            lane[i] /= v.lane[i];
        return *this;
    }
    basic_spectral_value_t& operator*=(float s)
    {
        for (int i = 0; i < N; ++i)
            lane[i] *= s;
        return *this;
    }
    basic_spectral_value_t& operator/=(float s)
    {
        for (int i = 0; i < N; ++i)
            lane[i] /= s;
        return *this;
    }

    friend basic_spectral_value_t operator+(basic_spectral_value_t a, const basic_spectral_value_t& b) { return a += b; }
    friend basic_spectral_value_t operator-(basic_spectral_value_t a, const basic_spectral_value_t& b) { return a -= b; }
    friend basic_spectral_value_t operator*(basic_spectral_value_t a, const basic_spectral_value_t& b) { return a *= b; }
    friend basic_spectral_value_t operator/(basic_spectral_value_t a, const basic_spectral_value_t& b) { return a /= b; }
    friend basic_spectral_value_t operator*(basic_spectral_value_t a, float s) { return a *= s; }
    friend basic_spectral_value_t operator*(float s, basic_spectral_value_t a) { return a *= s; }
    friend basic_spectral_value_t operator/(basic_spectral_value_t a, float s) { return a /= s; }
    friend basic_spectral_value_t operator-(basic_spectral_value_t a)
    {
        for (int i = 0; i < N; ++i)
            a.lane[i] = -a.lane[i];
        return a;
    }
};

// The scalar weight of a spectral value where one number must choose between alternatives.
template <int N>
float mean(const basic_spectral_value_t<N>& v)
{
    float sum = 0.0f;
    for (int i = 0; i < N; ++i)
        sum += v.lane[i];
    return sum * (1.0f / N);
}

using spectral_value_t = basic_spectral_value_t<lanes>;

// The 16 values of a spectrum at the wavelengths of the wavelength quadrature (the 16-band converter).
constexpr int quadrature_lanes = 16;
using spectral_value16_t = basic_spectral_value_t<quadrature_lanes>;

} // namespace quorvel
