// A map of 100,000 tagged values (mixed types, nested three deep) saved and loaded, beside the same values
// stored untagged in typed containers through the same archive.
#include "widgets/kx/archive_io.h"
#include "widgets/kx/tagged_any.h"

#include <benchmark/benchmark.h>

namespace {

// 100 groups of 100 maps of 10 values: doubles, ints and short strings in turn.
constexpr int groups = 100, maps_per_group = 100, values_per_map = 10;

kx::parameter_map tagged_values()
{
    kx::parameter_map root;
    for (int g = 0; g < groups; ++g) {
        std::vector<kx::parameter_map> maps;
        for (int m = 0; m < maps_per_group; ++m) {
            kx::parameter_map leaf;
            for (int v = 0; v < values_per_map; ++v) {
                const std::string key = "value " + std::to_string(v);
                const int n = (g * maps_per_group + m) * values_per_map + v;
                if (v % 3 == 0)
                    leaf[key] = double(n) * 0.5;
                else if (v % 3 == 1)
                    leaf[key] = int32_t(n);
                else
                    leaf[key] = std::string("text ") + std::to_string(n);
            }
            maps.push_back(std::move(leaf));
        }
        root["group " + std::to_string(g)] = std::move(maps);
    }
    return root;
}

// The same keys and values without tags: each leaf keeps its three kinds in typed maps, so every value is
// still one keyed entry of the archive.
struct typed_leaf {
    std::map<std::string, double> doubles;
    std::map<std::string, int32_t> ints;
    std::map<std::string, std::string> texts;
    template <class Archive>
    void serialize(Archive& archive, const unsigned int)
    {
        archive & doubles & ints & texts;
    }
};
using untagged_values = std::map<std::string, std::vector<typed_leaf>>;

untagged_values plain_values()
{
    untagged_values root;
    for (int g = 0; g < groups; ++g) {
        std::vector<typed_leaf> leaves;
        for (int m = 0; m < maps_per_group; ++m) {
            typed_leaf leaf;
            for (int v = 0; v < values_per_map; ++v) {
                const std::string key = "value " + std::to_string(v);
                const int n = (g * maps_per_group + m) * values_per_map + v;
                if (v % 3 == 0)
                    leaf.doubles[key] = double(n) * 0.5;
                else if (v % 3 == 1)
                    leaf.ints[key] = n;
                else
                    leaf.texts[key] = std::string("text ") + std::to_string(n);
            }
            leaves.push_back(std::move(leaf));
        }
        root["group " + std::to_string(g)] = std::move(leaves);
    }
    return root;
}

template <class T>
void save(benchmark::State& state, const T& values)
{
    size_t bytes = 0;
    for (auto _ : state)
        bytes = kx::save_to_bytes(values).size();
    state.counters["bytes"] = double(bytes);
}

template <class T>
void load(benchmark::State& state, const T& values)
{
    const std::string bytes = kx::save_to_bytes(values);
    for (auto _ : state) {
        T loaded;
        kx::load_from_bytes(bytes, loaded);
        benchmark::DoNotOptimize(loaded);
    }
}

void tagged_save(benchmark::State& state) { save(state, tagged_values()); }
void untagged_save(benchmark::State& state) { save(state, plain_values()); }
void tagged_load(benchmark::State& state) { load(state, tagged_values()); }
void untagged_load(benchmark::State& state) { load(state, plain_values()); }

BENCHMARK(tagged_save)->Unit(benchmark::kMillisecond);
BENCHMARK(untagged_save)->Unit(benchmark::kMillisecond);
BENCHMARK(tagged_load)->Unit(benchmark::kMillisecond);
BENCHMARK(untagged_load)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
