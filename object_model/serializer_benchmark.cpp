// Writing and reading back an object map of many text objects, each referenced twice.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <sstream>

#include "object_model/basic_serializer.h"
#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"
#include "object_model/object_factory.h"

using namespace iface;

namespace {

// Heap bytes in use, in megabytes: the graph's own size, and what writing or reading adds to it.
double heap_megabytes()
{
    const auto info = mallinfo2();
    return (info.uordblks + info.hblkhd) / 1048576.0; // small blocks and mapped ones
}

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

// A sink that only counts, standing for a file: what the writer itself holds is what is measured.
struct counting_buffer_t : std::streambuf {
    std::size_t count = 0;
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        count += static_cast<std::size_t>(n);
        return n;
    }
    int_type overflow(int_type c) override
    {
        ++count;
        return c;
    }
};

// Returns the heap in use once everything is written, while the writer still holds its tables.
double write_graph(const graph_t& graph, std::ostream& out)
{
    auto writer = make_writer(std::shared_ptr<std::ostream>(&out, [](std::ostream*) {}), 66052);
    writer->write_object(query<i_serializable_t>(graph.first));
    writer->write_object(query<i_serializable_t>(graph.second));
    return heap_megabytes();
}

std::string write_graph(const graph_t& graph)
{
    std::ostringstream out;
    write_graph(graph, out);
    return out.str();
}


void BM_WriteObjectGraph(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    const double before = heap_megabytes();
    const graph_t graph = make_graph(objects);
    const double graph_size = heap_megabytes() - before;
    std::size_t bytes = 0;
    double peak = 0;
    const bool into_memory = state.range(1) != 0;
    for (auto _ : state) {
        if (into_memory) {
            std::ostringstream out;
            peak = write_graph(graph, out) - before;
            bytes = static_cast<std::size_t>(out.tellp());
        } else {
            counting_buffer_t sink;
            std::ostream out(&sink);
            peak = write_graph(graph, out) - before;
            bytes = sink.count;
        }
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["stream_MB"] = bytes / 1048576.0;
    state.counters["graph_MB"] = graph_size;
    state.counters["peak_over_graph"] = peak / graph_size;
}

void BM_ReadObjectGraph(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    const double empty = heap_megabytes();
    double graph_size = 0;
    std::string stream;
    {
        const graph_t graph = make_graph(objects);
        graph_size = heap_megabytes() - empty;
        stream = write_graph(graph);
    }
    const double before = heap_megabytes() - (stream.capacity() / 1048576.0);
    double peak = 0;
    auto registry = make_basic_factory();
    for (auto _ : state) {
        auto input = std::make_shared<std::stringstream>(stream);
        iptr<i_serializer_t> reader;
        iptr<i_serializable_t> first, second;
        reader = make_reader(input, registry, 66052);
        reader->read_object(first);
        reader->read_object(second);
        benchmark::DoNotOptimize(second.get());
        // the input stream, the graph read and the reader's table, over what was there before
        peak = heap_megabytes() - before;
        // tearing the graph down is not part of reading it
        state.PauseTiming();
        reader.reset();
        first.reset();
        second.reset();
        input.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["graph_MB"] = graph_size;
    state.counters["peak_over_graph"] = peak / graph_size;
}

} // namespace

// second argument: 0 writes to a sink that keeps nothing (as a file would), 1 into a string in memory
BENCHMARK(BM_WriteObjectGraph)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjectGraph)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
