// Writing and reading back an object map of many text objects, each referenced twice.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <sstream>

#include "object_model/basic_serializer.h"
#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"
#include "object_model/object_factory.h"

using namespace iface;

namespace {

// Two maps over the same objects: the second map writes only back-references.
struct graph_t {
    iptr<i_unknown_t> first, second;
};

graph_t make_graph(int objects)
{
    graph_t graph;
    basic_unknown_map_t::create(nullptr, i_unknown_t::iid, graph.first.slot());
    basic_unknown_map_t::create(nullptr, i_unknown_t::iid, graph.second.slot());
    auto first = query<i_unknown_map_t>(graph.first);
    auto second = query<i_unknown_map_t>(graph.second);
    for (int i = 0; i < objects; ++i) {
        iptr<i_unknown_t> text;
        basic_string_t::create(nullptr, "object " + std::to_string(i), i_unknown_t::iid, text.slot());
        const std::string key = std::to_string(i);
        first->set(key, text);
        second->set(key, text);
    }
    return graph;
}

std::string write_graph(const graph_t& graph)
{
    auto bytes = std::make_shared<std::stringstream>();
    auto writer = make_writer(bytes, 66052);
    writer->write_object(query<i_serializable_t>(graph.first));
    writer->write_object(query<i_serializable_t>(graph.second));
    return bytes->str();
}

double current_megabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1048576.0);
}

double peak_megabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_WriteObjectGraph(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    const double before = current_megabytes();
    const graph_t graph = make_graph(objects);
    state.counters["graph_MB"] = current_megabytes() - before;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string stream = write_graph(graph);
        bytes = stream.size();
        benchmark::DoNotOptimize(stream.data());
        state.PauseTiming();
        stream = std::string();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["stream_MB"] = bytes / 1e6;
    state.counters["peak_rss_MB"] = peak_megabytes();
}

void BM_ReadObjectGraph(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    const std::string stream = write_graph(make_graph(objects));
    auto registry = make_basic_factory();
    for (auto _ : state) {
        auto input = std::make_shared<std::stringstream>(stream);
        iptr<i_serializer_t> reader;
        iptr<i_serializable_t> first, second;
        reader = make_reader(input, registry, 66052);
        reader->read_object(first);
        reader->read_object(second);
        benchmark::DoNotOptimize(second.get());
        // tearing the graph down is not part of reading it
        state.PauseTiming();
        reader.reset();
        first.reset();
        second.reset();
        input.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["peak_rss_MB"] = peak_megabytes();
}

} // namespace

BENCHMARK(BM_WriteObjectGraph)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjectGraph)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
