// Reading a 1,000,000-line, 3-column spectrum table beside a plain strtof loop over the same bytes.
#include "widgets/wavelength_curves/curve_text.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

const std::string& table_text()
{
    static const std::string text = [] {
        std::string t = "wl n k\n";
        for (int i = 0; i < 1000000; ++i)
            t += std::to_string(0.3 + i * 1e-6) + " " + std::to_string(1.5 - i * 1e-7) + " " + std::to_string(i * 1e-8) + "\n";
        return t;
    }();
    return text;
}

void spectrum_reader(benchmark::State& state)
{
    const std::string& text = table_text();
    for (auto _ : state) {
        const auto table = OstrandWidgets::read_spectrum_text(text, true);
        benchmark::DoNotOptimize(table.columns.data());
    }
}

// The floor: every number read with strtof into three columns, nothing else checked.
void strtof_loop(benchmark::State& state)
{
    const std::string& text = table_text();
    for (auto _ : state) {
        std::vector<float> columns[3];
        const char* p = text.c_str() + text.find('\n') + 1;
        int column = 0;
        for (;;) {
            char* end = nullptr;
            const float value = std::strtof(p, &end);
            if (end == p)
                break;
            columns[column].push_back(value);
            column = (column + 1) % 3;
            p = end;
        }
        benchmark::DoNotOptimize(columns[0].data());
    }
}

BENCHMARK(spectrum_reader)->Unit(benchmark::kMillisecond);
BENCHMARK(strtof_loop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
