// Throughput of the spectrum nodes as render code reads them: one evaluation is one spectral value (N
// lanes, or 16 on the wavelength quadrature) through the node's interface pointer, on one core
// (items_per_second = evaluations per second).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "core/values/blackbody_spd.h"
#include "core/values/cauchy_dispersion.h"
#include "core/values/regular_spd.h"
#include "core/values/rgb_color.h"

using namespace quorvel;
using iface::iptr;

namespace {

// Path sets of different wavelengths, each with a context pointing at it, as a render thread sees them.
class contexts_t {
public:
    // The table size is also the batch size: one pass of a benchmark loop reads each of the 64
    // contexts once.
    static constexpr int count = 64;
    // The samples get their full size here because the contexts keep raw pointers into this
    // vector; growing it later could move the elements and leave those pointers dangling.
    contexts_t() : samples_(count)
    {
        // The fixed seed gives each benchmark the same wavelength sets, since each one builds its
        // own table, so their figures can be compared.
        std::mt19937 generator(11);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        for (pixel_sample_t& sample : samples_) {
            spectral_value_t u;
            for (int i = 0; i < lanes; ++i)
                u[i] = uniform(generator);
            // One random number per lane has been drawn by now, and one more is drawn for this
            // call; changing the order or number of draws changes every later set.
            fill_wavelength_set(sample.wavelengths, u, uniform(generator));
            contexts_.push_back(std::make_unique<render_context_t>(0, nullptr, nullptr, nullptr, nullptr, nullptr));
            contexts_.back()->pixel_sample = &sample;
        }
    }
    // There is no range check: k must lie in [0, count).
    const render_context_t& operator[](int k) const { return *contexts_[static_cast<std::size_t>(k)]; }

private:
    std::vector<pixel_sample_t> samples_;
    std::vector<std::unique_ptr<render_context_t>> contexts_;
};

// Creates a default node of the class and updates it once, so that the first update falls outside
// the timed loops.
template <class Outer>
iptr<api::i_node1_t> made()
{
    iptr<api::i_node1_t> node;
    create_default_node<Outer>(nullptr, nullptr, api::i_node1_t::iid, node.slot());
    node->update(nullptr, false);
    return node;
}

iptr<api::i_node1_t> blackbody() { return made<blackbody_spd_t>(); }

iptr<api::i_node1_t> cauchy()
{
    auto node = made<cauchy_spectrum_t>();
    auto c = node->find_plug("C");
    // Relies on the default node having a value node connected to this plug. The value changes
    // after the update in made(), hence the second update.
    iface::query<api::i_float_t>(*c->connections().begin())->set_value(0.0042f);
    node->update(nullptr, false);
    return node;
}

// A 30-sample table, as an imported spectrum file gives it, times the default white scale.
iptr<api::i_node1_t> regular_spd()
{
    auto node = made<regular_spd_t>();
    std::vector<float> values(30);
    // A rising ramp: 0.2 at k = 0, up to 0.2 + 0.02 * 29 = 0.78 at k = 29.
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = 0.2f + 0.02f * static_cast<float>(k);
    iface::query<api::i_regular_spd_t>(node)->set_regular(30, 380.0f, 720.0f, values.data(), 1.0f);
    return node;
}

iptr<api::i_node1_t> rgb_spectrum()
{
    iptr<api::i_node1_t> node;
    // Scale and colour are given at creation, so this node does not go through made().
    rgb_spectrum_t::create_scaled(nullptr, 2.0f, {0.8f, 0.4f, 0.1f}, api::i_node1_t::iid, node.slot());
    return node;
}

void path_set(benchmark::State& state, iptr<api::i_node1_t> (*make)(), bool illuminant)
{
    const contexts_t contexts;
    const auto node = make();
    const auto spectrum = iface::query<i_spectrum_t>(node);
    // The raw pointer keeps smart-pointer work out of the loop; `spectrum` holds the reference and
    // must outlive it.
    const i_spectrum_t* reader = spectrum.get();
    std::vector<spectral_value_t> out(contexts_t::count);
    for (auto _ : state) {
        for (int k = 0; k < contexts_t::count; ++k)
            out[k] = illuminant ? reader->evaluate_illuminant(contexts[k]) : reader->evaluate_reflectance(contexts[k]);
        // Lets the results escape and counts memory as read, so the compiler cannot drop the
        // evaluations as unused.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One iteration is 64 evaluations: 1000 iterations count as 64000 items.
    state.SetItemsProcessed(state.iterations() * contexts_t::count);
}

void quadrature(benchmark::State& state, iptr<api::i_node1_t> (*make)())
{
    wavelength_quadrature_t set;
    // Filled once before timing. All 64 reads of a pass use this one set, whereas path_set changes
    // wavelengths with each read.
    spectral_table_eval(set);
    const auto node = make();
    const auto spectrum = iface::query<i_pspectrum_t>(node);
    const i_pspectrum_t* reader = spectrum.get();
    std::vector<spectral_value16_t> out(64);
    for (auto _ : state) {
        for (int k = 0; k < 64; ++k)
            out[k] = reader->evaluate_illuminant(set);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

// The scalar reading at a hit: luminance, or RGB's weighted sum.
void luminance(benchmark::State& state, iptr<api::i_node1_t> (*make)())
{
    const contexts_t contexts;
    const auto node = make();
    const auto numeric = iface::query<i_2d_numeric_t>(node);
    const i_2d_numeric_t* reader = numeric.get();
    std::vector<float> out(contexts_t::count);
    for (auto _ : state) {
        // The point stays fixed and only the context varies; a node built on spectrum_node_t
        // ignores the point anyway.
        for (int k = 0; k < contexts_t::count; ++k)
            out[k] = reader->evaluate(point_2d_t{0.5f, 0.5f}, contexts[k]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * contexts_t::count);
}

// Arguments after the label are passed on after the state, and the label joins the function's
// name, as in path_set/BlackbodySPD. The last one picks illuminant (true) or reflectance (false).
BENCHMARK_CAPTURE(path_set, BlackbodySPD, blackbody, true);
BENCHMARK_CAPTURE(path_set, CauchySpectrum, cauchy, true);
BENCHMARK_CAPTURE(path_set, RegularSPD, regular_spd, true);
BENCHMARK_CAPTURE(path_set, RGBSpectrum_illuminant, rgb_spectrum, true);
BENCHMARK_CAPTURE(path_set, RGBSpectrum_reflectance, rgb_spectrum, false);
BENCHMARK_CAPTURE(quadrature, BlackbodySPD, blackbody);
BENCHMARK_CAPTURE(quadrature, RegularSPD, regular_spd);
BENCHMARK_CAPTURE(quadrature, RGBSpectrum, rgb_spectrum);
BENCHMARK_CAPTURE(luminance, BlackbodySPD, blackbody);
BENCHMARK_CAPTURE(luminance, CauchySpectrum, cauchy);
BENCHMARK_CAPTURE(luminance, RegularSPD, regular_spd);
BENCHMARK_CAPTURE(luminance, RGBSpectrum, rgb_spectrum);

} // namespace
