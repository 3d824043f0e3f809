// Throughput of a Float read through each of its evaluation interfaces, as render-time code reads an input:
// one virtual call per evaluation, counted in evaluations per second on one core (items_per_second).
#include "core/values/float.h"

#include <benchmark/benchmark.h>

#include "core/scene/hit.h"

using namespace quorvel;

namespace {

// A Float reached through interface pointers, with the context, quadrature and hit the readings take.
struct float_inputs_t {
    float_inputs_t() : context(0, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
        quorvel::float_t::create(nullptr, 0.75f, api::i_node1_t::iid, node.slot());
        spectrum = iface::query<i_spectrum_t>(node);
        quadrature_spectrum = iface::query<i_pspectrum_t>(node);
        surface = iface::query<i_surface_numeric_t>(node);
        planar = iface::query<i_2d_numeric_t>(node);
        spectral_table_eval(quadrature);
        reset_hit(hit);
    }

    iface::iptr<api::i_node1_t> node;
    iface::iptr<i_spectrum_t> spectrum;
    iface::iptr<i_pspectrum_t> quadrature_spectrum;
    iface::iptr<i_surface_numeric_t> surface;
    iface::iptr<i_2d_numeric_t> planar;
    render_context_t context;
    wavelength_quadrature_t quadrature{};
    surface_hit_t hit;
};

// Runs `evaluate` once per iteration on an interface pointer the compiler cannot see through.
template <class Interface, class Evaluate>
void run(benchmark::State& state, Interface* input, Evaluate evaluate)
{
    benchmark::DoNotOptimize(input);
    for (auto _ : state) {
        auto result = evaluate(input);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

void spectrum_reflectance(benchmark::State& state)
{
    float_inputs_t in;
    run(state, in.spectrum.get(), [&](i_spectrum_t* s) { return s->evaluate_reflectance(in.context); });
}

void spectrum_illuminant(benchmark::State& state)
{
    float_inputs_t in;
    run(state, in.spectrum.get(), [&](i_spectrum_t* s) { return s->evaluate_illuminant(in.context); });
}

void quadrature_reflectance(benchmark::State& state)
{
    float_inputs_t in;
    run(state, in.quadrature_spectrum.get(),
        [&](i_pspectrum_t* s) { return s->evaluate_reflectance(in.quadrature); });
}

void surface_scalar(benchmark::State& state)
{
    float_inputs_t in;
    run(state, in.surface.get(), [&](i_surface_numeric_t* s) { return s->evaluate(in.hit, in.context); });
}

void surface_gradient(benchmark::State& state)
{
    float_inputs_t in;
    run(state, in.surface.get(), [&](i_surface_numeric_t* s) { return s->gradient(in.hit, in.context); });
}

void planar_scalar(benchmark::State& state)
{
    float_inputs_t in;
    const point_2d_t point{0.25f, 0.5f};
    run(state, in.planar.get(), [&](i_2d_numeric_t* s) { return s->evaluate(point, in.context); });
}

} // namespace

BENCHMARK(spectrum_reflectance)->Name("Float/i_spectrum_t/evaluate_reflectance");
BENCHMARK(spectrum_illuminant)->Name("Float/i_spectrum_t/evaluate_illuminant");
BENCHMARK(quadrature_reflectance)->Name("Float/i_pspectrum_t/evaluate_reflectance");
BENCHMARK(surface_scalar)->Name("Float/i_surface_numeric_t/evaluate");
BENCHMARK(surface_gradient)->Name("Float/i_surface_numeric_t/gradient");
BENCHMARK(planar_scalar)->Name("Float/i_2d_numeric_t/evaluate");
