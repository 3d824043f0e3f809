// Writing and reading back an object map of many text objects, each referenced twice.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>

#include "object_model/basic_serializer.h"
#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"
#include "object_model/object_factory.h"

// Every allocation of this program goes through these. While `tracking` is on, the heap in use and its peak
// are counted exactly, however briefly a buffer lived (a growing string holds its old and new blocks at
// once); the timed loops run with it off, so that counting costs them nothing.
namespace heap {

std::atomic<bool> tracking{false};
std::atomic<std::int64_t> in_use{0};
std::atomic<std::int64_t> peak{0};

void* allocate(std::size_t size, std::size_t alignment = 0)
{
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t))
        p = std::malloc(size ? size : 1);
    else if (posix_memalign(&p, alignment, size ? size : 1) != 0)
        p = nullptr;
    if (p && tracking.load(std::memory_order_relaxed)) {
        const auto block = static_cast<std::int64_t>(malloc_usable_size(p));
        const std::int64_t now = in_use.fetch_add(block, std::memory_order_relaxed) + block;
        std::int64_t high = peak.load(std::memory_order_relaxed);
        while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment = 0)
{
    if (void* p = allocate(size, alignment))
        return p;
    throw std::bad_alloc();
}

void free(void* p) noexcept
{
    if (!p)
        return;
    if (tracking.load(std::memory_order_relaxed))
        in_use.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

double megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// Runs `work` with counting on; the most heap it held at once beyond what was in use when it started
// (blocks made before and released inside only lower the count, never raise the peak).
template <class Work>
std::int64_t peak_of(Work&& work)
{
    in_use.store(0);
    peak.store(0);
    tracking.store(true);
    work();
    tracking.store(false);
    return peak.load();
}

// What `work` left allocated, counted as above.
template <class Work>
std::int64_t added_by(Work&& work)
{
    in_use.store(0);
    tracking.store(true);
    work();
    tracking.store(false);
    return in_use.load();
}

} // namespace heap

void* operator new(std::size_t size) { return heap::allocate_or_throw(size); }
void* operator new[](std::size_t size) { return heap::allocate_or_throw(size); }
void* operator new(std::size_t size, std::align_val_t a) { return heap::allocate_or_throw(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return heap::allocate_or_throw(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return heap::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return heap::allocate(size); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return heap::allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return heap::allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { heap::free(p); }
void operator delete[](void* p) noexcept { heap::free(p); }
void operator delete(void* p, std::size_t) noexcept { heap::free(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { heap::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { heap::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { heap::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { heap::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { heap::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { heap::free(p); }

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

// Reads bytes held elsewhere without copying them, standing for a file being read.
struct view_buffer_t : std::streambuf {
    explicit view_buffer_t(const std::string& bytes)
    {
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};

void write_graph(const graph_t& graph, std::ostream& out)
{
    auto writer = make_writer(std::shared_ptr<std::ostream>(&out, [](std::ostream*) {}), 66052);
    writer->write_object(query<i_serializable_t>(graph.first));
    writer->write_object(query<i_serializable_t>(graph.second));
}

std::string write_graph(const graph_t& graph)
{
    std::ostringstream out;
    write_graph(graph, out);
    return out.str();
}

// The counters every run reports: the stream's size, the graph's, and the most heap that writing or
// reading held at once beyond what was there before, in megabytes and against the stream.
void report(benchmark::State& state, std::size_t stream_bytes, std::int64_t graph_bytes, std::int64_t peak_bytes)
{
    state.counters["stream_MB"] = heap::megabytes(static_cast<std::int64_t>(stream_bytes));
    state.counters["graph_MB"] = heap::megabytes(graph_bytes);
    state.counters["peak_MB"] = heap::megabytes(peak_bytes);
    state.counters["peak_over_stream"] = static_cast<double>(peak_bytes) / static_cast<double>(stream_bytes);
    state.counters["peak_over_graph"] = static_cast<double>(peak_bytes) / static_cast<double>(graph_bytes);
}

// Writes the graph to a sink that keeps nothing (as a file would) or into a string in memory; the size
// of what was written.
std::size_t write_once(const graph_t& graph, bool into_memory)
{
    if (into_memory) {
        std::ostringstream out;
        write_graph(graph, out);
        return static_cast<std::size_t>(out.tellp());
    }
    counting_buffer_t sink;
    std::ostream out(&sink);
    write_graph(graph, out);
    return sink.count;
}

void BM_WriteObjectGraph(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    const bool into_memory = state.range(1) != 0;
    graph_t graph;
    const std::int64_t graph_bytes = heap::added_by([&] { graph = make_graph(objects); });
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = write_once(graph, into_memory);
    const std::int64_t peak = heap::peak_of([&] { write_once(graph, into_memory); });
    state.SetItemsProcessed(state.iterations() * objects);
    report(state, bytes, graph_bytes, peak);
}

// Reads both maps from bytes held elsewhere, in place; the graph is torn down when the reader goes.
struct read_graph_t {
    explicit read_graph_t(const std::string& stream, const iptr<i_object_factory_t>& registry)
        : bytes(stream), input(std::make_shared<std::istream>(&bytes)), reader(make_reader(input, registry, 66052))
    {
        reader->read_object(first);
        reader->read_object(second);
    }
    view_buffer_t bytes;
    std::shared_ptr<std::istream> input;
    iptr<i_serializer_t> reader;
    iptr<i_serializable_t> first, second;
};

void BM_ReadObjectGraph(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    std::string stream;
    std::int64_t graph_bytes = 0;
    {
        graph_t graph;
        graph_bytes = heap::added_by([&] { graph = make_graph(objects); });
        stream = write_graph(graph);
    }
    auto registry = make_basic_factory();
    for (auto _ : state) {
        auto read = std::make_unique<read_graph_t>(stream, registry);
        benchmark::DoNotOptimize(read->second.get());
        // tearing the graph down is not part of reading it
        state.PauseTiming();
        read.reset();
        state.ResumeTiming();
    }
    // only the graph read and the reader's tables count: the bytes are read in place
    const std::int64_t peak = heap::peak_of([&] { read_graph_t read(stream, registry); });
    state.SetItemsProcessed(state.iterations() * objects);
    report(state, stream.size(), graph_bytes, peak);
}

} // namespace

// second argument: 0 writes to a sink that keeps nothing (as a file would), 1 into a string in memory
BENCHMARK(BM_WriteObjectGraph)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjectGraph)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
