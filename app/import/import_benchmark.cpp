// A model of a million triangles (a binary PLY grid) imported by the translation against the model
// library reading the same file with the same steps alone, in one run: "library" reads it, "import" reads
// it and builds the container of nodes from it (the units answered at once, no dialogs shown). The ratio
// import / library is the translation's cost on top of the reading.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <assimp/Importer.hpp>

#include "app/import/assimp_import.h"
#include "app/import/headless_import_host.h"

namespace {

using namespace dorevezuvi;

// A grid of (n + 1)² vertices and 2n² triangles.
std::filesystem::path grid_ply(int n)
{
    static const std::filesystem::path file = [n] {
        const auto path = std::filesystem::temp_directory_path() / ("qv-import-grid-" + std::to_string(::getpid()) + ".ply");
        std::ofstream out(path, std::ios::binary);
        const int side = n + 1;
        out << "ply\nformat binary_little_endian 1.0\nelement vertex " << side * side
            << "\nproperty float x\nproperty float y\nproperty float z\nelement face " << 2 * n * n
            << "\nproperty list uchar int vertex_indices\nend_header\n";
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const float p[3] = {float(x), float(y), float((x * 7 + y * 13) % 5) * 0.1f};
                out.write(reinterpret_cast<const char*>(p), sizeof p);
            }
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const std::int32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
                const std::uint8_t three = 3;
                const std::int32_t first[3] = {a, b, d}, second[3] = {a, d, c};
                out.write(reinterpret_cast<const char*>(&three), 1);
                out.write(reinterpret_cast<const char*>(first), sizeof first);
                out.write(reinterpret_cast<const char*>(&three), 1);
                out.write(reinterpret_cast<const char*>(second), sizeof second);
            }
        return path;
    }();
    return file;
}

constexpr int grid_side = 708; // 2 * 708² = 1,002,528 triangles

void library(benchmark::State& state)
{
    const auto file = grid_ply(grid_side);
    for (auto _ : state) {
        Assimp::Importer importer;
        // the library alone: its check and its steps in one read
        benchmark::DoNotOptimize(importer.ReadFile(file.string(), assimp_read_flags | assimp_import_flags));
    }
}

void import(benchmark::State& state)
{
    const auto file = grid_ply(grid_side);
    auto& host = headless_import_host();
    for (auto _ : state) {
        host.new_project();
        assimp_import_t model(file, host, vector2f{{0, 0}}, host.root);
        auto& importer = model.importer();
        const aiScene* scene = assimp_process(importer, importer.ReadFile(file.string(), assimp_read_flags));
        if (!scene) {
            state.SkipWithError("the grid was not read");
            break;
        }
        model.build_from(*scene);
    }
}

} // namespace

BENCHMARK(library)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(import)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    std::filesystem::remove(grid_ply(grid_side), ignored);
    return 0;
}
