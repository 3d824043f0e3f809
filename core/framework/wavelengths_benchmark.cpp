// Throughput of RGB-to-spectrum conversion and wavelength sampling, counted in lane values per second on
// one core (items_per_second): N per spectral value, 16 per wavelength-quadrature value.
#include "core/framework/wavelengths.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

using namespace quorvel;

namespace {

constexpr int batch = 1024;

std::vector<std::array<float, 3>> random_colours()
{
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> component(0.0f, 1.0f);
    std::vector<std::array<float, 3>> colours(batch);
    for (auto& c : colours)
        c = {component(generator), component(generator), component(generator)};
    return colours;
}

std::vector<spectral_value_t> random_numbers()
{
    std::mt19937 generator(6);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::vector<spectral_value_t> numbers(batch);
    for (spectral_value_t& u : numbers)
        for (int i = 0; i < lanes; ++i)
            u[i] = uniform(generator);
    return numbers;
}

// A render context whose pixel sample holds a filled path set.
struct context_fixture_t {
    context_fixture_t() : context(0, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
        fill_wavelength_set(sample.wavelengths, random_numbers()[0], 0.5f);
        context.pixel_sample = &sample;
    }
    pixel_sample_t sample{};
    render_context_t context;
};

// The reflectance and illuminant readings of an RGB input at every evaluation.
template <spectral_value_t (*convert)(const render_context_t&, float, float, float)>
void rgb_to_spectrum_path_set(benchmark::State& state)
{
    const context_fixture_t fixture;
    const auto colours = random_colours();
    std::vector<spectral_value_t> out(batch);
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k)
            out[k] = convert(fixture.context, colours[k][0], colours[k][1], colours[k][2]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch * lanes);
}
BENCHMARK_TEMPLATE(rgb_to_spectrum_path_set, rgb_to_spectrum_basis1)->Name("rgb_to_spectrum_basis1");
BENCHMARK_TEMPLATE(rgb_to_spectrum_path_set, rgb_to_spectrum_basis2)->Name("rgb_to_spectrum_basis2");

void rgb_to_spectrum_quadrature(benchmark::State& state)
{
    wavelength_quadrature_t set;
    spectral_table_eval(set);
    const auto colours = random_colours();
    std::vector<spectral_value16_t> out(batch);
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k)
            out[k] = rgb_to_spectrum_table_a(set, colours[k][0], colours[k][1], colours[k][2]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch * quadrature_lanes);
}
BENCHMARK(rgb_to_spectrum_quadrature)->Name("rgb_to_spectrum_table_a");

// Wavelengths and their inverse densities for all lanes at once.
void sample_wavelengths(benchmark::State& state)
{
    const auto numbers = random_numbers();
    std::vector<spectral_value_t> lambda(batch), inv_pdf(batch);
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k) {
            lambda[k] = sample_wavelength(numbers[k]);
            inv_pdf[k] = wavelength_inv_pdf(lambda[k]);
        }
        benchmark::DoNotOptimize(lambda.data());
        benchmark::DoNotOptimize(inv_pdf.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * batch * lanes);
}
BENCHMARK(sample_wavelengths)->Name("sample_wavelength_and_inv_pdf");

// The whole path set of a pixel sample: sampling, ordering, and the 17 table lookups per lane.
void fill_path_sets(benchmark::State& state)
{
    const auto numbers = random_numbers();
    path_wavelength_set_t set;
    int k = 0;
    for (auto _ : state) {
        fill_wavelength_set(set, numbers[k], 0.5f);
        benchmark::DoNotOptimize(&set);
        benchmark::ClobberMemory();
        k = (k + 1) % batch;
    }
    state.SetItemsProcessed(state.iterations() * lanes);
}
BENCHMARK(fill_path_sets)->Name("fill_wavelength_set");

} // namespace
