// Building and writing the scene of a document that holds one mesh of about a million triangles, against
// the serializer writing a triangle mesh of the same arrays alone: what the walk adds to the write.
#include <memory>
#include <ostream>
#include <streambuf>

#include <benchmark/benchmark.h>

#include "object_model/basic_serializer.h"
#include "rhino_host.h"

namespace {

using namespace QuorvelIntegration;

constexpr int side = 708;   // 707 x 707 quads, 999,698 triangles

// Appends to a reused vector, as the client writes a scene.
class vector_buffer_t : public std::streambuf {
public:
    // Keeps a reference, so the vector must outlive the buffer.
    explicit vector_buffer_t(std::vector<char>& bytes) : bytes_(bytes) {}

protected:
    // No put area is ever set, so the stream's output arrives here in runs or in overflow one
    // character at a time, and nothing waits for a flush.
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        bytes_.insert(bytes_.end(), data, data + count);
        return count;
    }
    int_type overflow(int_type c) override
    {
        // An end-of-file argument appends nothing but still reports success through not_eof.
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            bytes_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

private:
    std::vector<char>& bytes_;
};

struct vector_stream_t : std::ostream {
    // The base class is constructed before the buffer member exists, so it starts with a null
    // buffer, which sets the stream's bad state. The later rdbuf call attaches the buffer and
    // clears that state; without it nothing would be written.
    explicit vector_stream_t(std::vector<char>& bytes) : std::ostream(nullptr), buffer(bytes) { rdbuf(&buffer); }
    vector_buffer_t buffer;
};

std::size_t write(const iface::iptr<iface::i_unknown_t>& object, std::vector<char>& bytes)
{
    // Clearing keeps the capacity, so repeated writes of the same object stop paying for growth
    // after the first.
    bytes.clear();
    iface::make_writer(std::make_shared<vector_stream_t>(bytes), std::int32_t(scene_stream_version))
        ->write_object(iface::query<iface::i_serializable_t>(object));
    return bytes.size();
}

ON_Mesh grid()
{
    ON_Mesh mesh;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            mesh.m_V.push_back({float(x), float(y), float((x * y) % 7)});
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            ON_MeshFace face;
            // The face's first corner in row-major order. The first quad is 0, 1, 709, 708, so its
            // corners run around the square, as the split along the 0-2 diagonal needs.
            const int corner = y * side + x;
            face.vi[0] = corner;
            face.vi[1] = corner + 1;
            face.vi[2] = corner + side + 1;
            face.vi[3] = corner + side;
            mesh.m_F.push_back(face);
        }
    return mesh;
}

struct world_t {
    CRhinoDoc document;
    QuorvelRhino::rhino_host_t* host = new QuorvelRhino::rhino_host_t();
    iface::iptr<i_triangle_mesh_t> alone = make<triangle_mesh_t, i_triangle_mesh_t>();

    world_t()
    {
        // The walk asks an object's layer whether it is visible, so the document needs one.
        document.m_layer_table.m_layers.emplace_back();
        auto object = std::make_unique<CRhinoObject>();
        object->m_render_meshes.push_back(grid());
        document.AddObject(std::move(object));
        rhino_standin::set_current_document(&document);
        // the same arrays, made once
        const ON_Mesh& mesh = document.m_objects[0]->m_render_meshes[0];
        for (const ON_3fPoint& p : mesh.m_V)
            alone->positions().push_back({p.x, p.y, p.z});
        for (const ON_MeshFace& f : mesh.m_F) {
            const auto* v = f.vi;
            // Splits quads into 0-1-2 and 0-2-3 exactly as add_mesh_instance does; otherwise the
            // two benchmarks would not write the same arrays.
            alone->indices().insert(alone->indices().end(), {std::uint32_t(v[0]), std::uint32_t(v[1]),
                                                             std::uint32_t(v[2]), std::uint32_t(v[0]),
                                                             std::uint32_t(v[2]), std::uint32_t(v[3])});
            // One entry for each triangle, so two for a quad.
            iface::query<i_geometry_t>(alone)->material_indices().insert(
                iface::query<i_geometry_t>(alone)->material_indices().end(), {0u, 0u});
        }
    }
};

world_t& world()
{
    // Built on first use and shared by the benchmarks, which call world() before their timed
    // loops, so the setup is not measured.
    static world_t made;
    return made;
}

void create_scene_and_write(benchmark::State& state)
{
    world_t& w = world();
    std::vector<char> bytes;
    CRhinoDoc* handle = &w.document;
    for (auto _ : state) {
        // The scene lives inside the loop body, so its destruction is timed as well.
        auto scene = w.host->create_scene(&handle);
        benchmark::DoNotOptimize(write(scene, bytes));
    }
    state.counters["bytes"] = double(bytes.size());
}

// The walk without the write: where the difference between the two above goes.
void create_scene_alone(benchmark::State& state)
{
    world_t& w = world();
    CRhinoDoc* handle = &w.document;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.host->create_scene(&handle));
}

void write_mesh_alone(benchmark::State& state)
{
    world_t& w = world();
    std::vector<char> bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(write(w.alone, bytes));
    state.counters["bytes"] = double(bytes.size());
}

BENCHMARK(create_scene_and_write)->Unit(benchmark::kMillisecond);
BENCHMARK(write_mesh_alone)->Unit(benchmark::kMillisecond);
BENCHMARK(create_scene_alone)->Unit(benchmark::kMillisecond);
// Registers the pair a second time under new names; a gap between the first and second readings
// shows how far the machine drifts.
BENCHMARK(create_scene_and_write)->Unit(benchmark::kMillisecond)->Name("create_scene_and_write/again");
BENCHMARK(write_mesh_alone)->Unit(benchmark::kMillisecond)->Name("write_mesh_alone/again");

} // namespace

BENCHMARK_MAIN();
