// Chi-square goodness-of-fit between a sampling routine's samples and its own density, shared by the
// tests of every sampling routine: histogram the samples, integrate the density over the same cells,
// pool the cells whose expected count is small, and read the p-value of the statistic; on an interval or
// over the sphere of directions.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace quorvel::sampling_test {

// Upper tail of the chi-square distribution, Q(dof / 2, x / 2): the probability of a statistic at least
// x when the samples follow the density.
inline double chi2_survival(double x, int degrees_of_freedom)
{
    if (degrees_of_freedom < 1)
        throw std::invalid_argument("chi-square needs at least one degree of freedom");
    if (std::isnan(x))
        return 0.0;
    if (x <= 0.0)
        return 1.0;
    if (std::isinf(x))
        return 0.0;
    const double a = 0.5 * degrees_of_freedom;
    const double z = 0.5 * x;
    const double log_prefix = a * std::log(z) - z - std::lgamma(a);
    if (z < a + 1.0) {
        // series for the lower regularised gamma P(a, z)
        double term = 1.0 / a, sum = term;
        for (int n = 1; n < 10000 && std::fabs(term) > std::fabs(sum) * 1e-16; ++n) {
            term *= z / (a + n);
            sum += term;
        }
        return std::max(0.0, 1.0 - sum * std::exp(log_prefix));
    }
    // continued fraction for Q(a, z) (modified Lentz)
    const double tiny = 1e-300;
    double b = z + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
    for (int n = 1; n < 10000; ++n) {
        const double an = -n * (n - a);
        b += 2.0;
        d = an * d + b;
        d = std::fabs(d) < tiny ? tiny : d;
        c = b + an / c;
        c = std::fabs(c) < tiny ? tiny : c;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < 1e-16)
            break;
    }
    return std::exp(log_prefix) * h;
}

struct chi2_result_t {
    double statistic = 0.0;
    int degrees_of_freedom = 0;
    double p_value = 1.0;
    // cells whose expected count was below the minimum, pooled into one
    int pooled_cells = 0;
};

// Compares observed with expected counts cell by cell. Cells expecting fewer than min_expected samples
// are pooled into one cell (Pearson's statistic needs a few expected samples per cell); an observation
// where nothing is expected makes the statistic infinite and the p-value 0.
inline chi2_result_t chi2_test(const std::vector<double>& observed, const std::vector<double>& expected,
                               double min_expected = 5.0)
{
    if (observed.size() != expected.size())
        throw std::invalid_argument("chi-square needs as many observed as expected cells");
    chi2_result_t result;
    double pooled_observed = 0.0, pooled_expected = 0.0;
    int cells = 0;
    const auto add_cell = [&](double o, double e) {
        ++cells;
        if (e <= 0.0) {
            if (o > 0.0)
                result.statistic = std::numeric_limits<double>::infinity();
            return;
        }
        result.statistic += (o - e) * (o - e) / e;
    };
    for (std::size_t i = 0; i < observed.size(); ++i) {
        if (expected[i] < min_expected) {
            pooled_observed += observed[i];
            pooled_expected += expected[i];
            ++result.pooled_cells;
        } else {
            add_cell(observed[i], expected[i]);
        }
    }
    if (result.pooled_cells > 0)
        add_cell(pooled_observed, pooled_expected);
    result.degrees_of_freedom = std::max(1, cells - 1);
    result.p_value = chi2_survival(result.statistic, result.degrees_of_freedom);
    return result;
}

// Counts of samples in `bins` equal cells over [low, high), with one more cell (the last) for samples
// outside it or NaN.
inline std::vector<double> histogram_1d(const std::vector<double>& samples, double low, double high, int bins)
{
    std::vector<double> counts(static_cast<std::size_t>(bins) + 1, 0.0);
    for (double x : samples) {
        const double t = (x - low) / (high - low) * bins;
        if (t >= 0.0 && t < bins)
            counts[static_cast<std::size_t>(t)] += 1.0;
        else
            counts[static_cast<std::size_t>(bins)] += 1.0;
    }
    return counts;
}

// The expected counts of histogram_1d for sample_count samples of the density: each cell's integral by
// composite Simpson's rule, and the last cell the mass the density leaves outside [low, high).
inline std::vector<double> expected_counts_1d(const std::function<double(double)>& pdf, double low, double high,
                                              int bins, double sample_count, int steps_per_bin = 16)
{
    std::vector<double> counts(static_cast<std::size_t>(bins) + 1, 0.0);
    const double width = (high - low) / bins;
    const int steps = 2 * std::max(1, steps_per_bin / 2);
    double total = 0.0;
    for (int bin = 0; bin < bins; ++bin) {
        const double a = low + bin * width;
        const double h = width / steps;
        double sum = pdf(a) + pdf(a + width);
        for (int k = 1; k < steps; ++k)
            sum += (k % 2 ? 4.0 : 2.0) * pdf(a + k * h);
        const double mass = sum * h / 3.0;
        counts[static_cast<std::size_t>(bin)] = mass * sample_count;
        total += mass;
    }
    counts[static_cast<std::size_t>(bins)] = std::max(0.0, 1.0 - total) * sample_count;
    return counts;
}

// `count` uniform numbers in [0, 1) from a fixed seed, each exactly a float (24 random bits), so that a
// float32 routine sees them unrounded.
inline std::vector<double> uniform_numbers(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<double> numbers(count);
    for (double& u : numbers)
        u = static_cast<double>(generator() >> 8) * 0x1p-24;
    return numbers;
}

// Maps the uniform numbers through `sample` and tests the samples against `pdf` over [low, high) in
// `bins` cells.
inline chi2_result_t chi2_test_1d(const std::function<double(double)>& sample,
                                  const std::function<double(double)>& pdf, double low, double high, int bins,
                                  const std::vector<double>& uniforms)
{
    std::vector<double> samples;
    samples.reserve(uniforms.size());
    for (double u : uniforms)
        samples.push_back(sample(u));
    return chi2_test(histogram_1d(samples, low, high, bins),
                     expected_counts_1d(pdf, low, high, bins, static_cast<double>(uniforms.size())));
}

// A direction on the unit sphere, or none for a sample the routine rejected.
struct sphere_draw_t {
    bool valid = false;
    std::array<double, 3> direction{};
};

// Tests a sampler of directions against its density per unit solid angle over cells of equal solid angle
// (cos_bins in cos(theta) about +z by phi_bins in azimuth): each of `count` draws takes three uniform
// numbers; rejected draws go to one more cell, which expects the mass the density leaves off the sphere.
// Each cell's expected mass is the density integrated by Simpson's rule with `steps` intervals a side.
inline chi2_result_t chi2_test_sphere(const std::function<sphere_draw_t(double, double, double)>& draw,
                                      const std::function<double(const std::array<double, 3>&)>& pdf,
                                      int count, int cos_bins, int phi_bins, unsigned seed, int steps)
{
    constexpr double two_pi = 6.283185307179586;
    const std::vector<double> u = uniform_numbers(static_cast<std::size_t>(count) * 3, seed);
    const int cells = cos_bins * phi_bins;
    std::vector<double> observed(static_cast<std::size_t>(cells) + 1, 0.0);
    for (int k = 0; k < count; ++k) {
        const sphere_draw_t d = draw(u[3 * k], u[3 * k + 1], u[3 * k + 2]);
        if (!d.valid) {
            observed[static_cast<std::size_t>(cells)] += 1.0;
            continue;
        }
        const double z = std::fmax(-1.0, std::fmin(1.0, d.direction[2]));
        double phi = std::atan2(d.direction[1], d.direction[0]);
        if (phi < 0.0)
            phi += two_pi;
        const int i = std::min(cos_bins - 1, static_cast<int>((z + 1.0) / 2.0 * cos_bins));
        const int j = std::min(phi_bins - 1, static_cast<int>(phi / two_pi * phi_bins));
        observed[static_cast<std::size_t>(i * phi_bins + j)] += 1.0;
    }
    // Simpson's weights 1, 4, 2, ..., 4, 1 over an even number of steps, over cos(theta) and phi (the solid
    // angle is d cos dphi)
    steps = 2 * std::max(1, steps / 2);
    std::vector<double> weights(static_cast<std::size_t>(steps) + 1, 2.0);
    for (int a = 1; a < steps; a += 2)
        weights[static_cast<std::size_t>(a)] = 4.0;
    weights.front() = weights.back() = 1.0;
    std::vector<double> expected(static_cast<std::size_t>(cells) + 1, 0.0);
    double total = 0.0;
    const double dz = 2.0 / cos_bins, dphi = two_pi / phi_bins;
    for (int i = 0; i < cos_bins; ++i)
        for (int j = 0; j < phi_bins; ++j) {
            double sum = 0.0;
            for (int a = 0; a <= steps; ++a)
                for (int b = 0; b <= steps; ++b) {
                    // the poles themselves have no azimuth; a node just off them keeps its phi
                    const double z = std::fmax(-1.0 + 1e-6, std::fmin(1.0 - 1e-6, -1.0 + dz * (i + static_cast<double>(a) / steps)));
                    const double phi = dphi * (j + static_cast<double>(b) / steps);
                    const double r = std::sqrt(std::fmax(0.0, 1.0 - z * z));
                    sum += weights[static_cast<std::size_t>(a)] * weights[static_cast<std::size_t>(b)] *
                           pdf({r * std::cos(phi), r * std::sin(phi), z});
                }
            const double mass = sum * (dz / (3.0 * steps)) * (dphi / (3.0 * steps));
            expected[static_cast<std::size_t>(i * phi_bins + j)] = mass * count;
            total += mass;
        }
    expected[static_cast<std::size_t>(cells)] = std::fmax(0.0, 1.0 - total) * count;
    return chi2_test(observed, expected);
}

} // namespace quorvel::sampling_test
