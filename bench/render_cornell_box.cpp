// Renders the Cornell box of cornell_box.json through the core's public entry alone (the engine root, its
// class registry, nodes and plugs) with the path tracer until the asked samples per pixel, prints the
// time and the render statistics, and writes the image as EXR (linear) and PNG (for a person to look at).
// A description with meshes (make_mesh_scene.py's) reads their files relative to its own folder.
//
//   render_cornell_box [scene.json] [samples per pixel] [output name without extension] [threads]
//                      [path|bidirectional|bidirectional11]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <tbb/global_control.h>

#include "bench/cornell_box_scene.h"
#include "bench/mesh_file.h"
#include "image_files/writers.h"

using namespace quorvel;
using image_files::write_image_file;

namespace {

// The values of two fields of /proc/self/status ("VmRSS: 123 kB"), as "123 kB, 456 kB".
std::string status_fields(const std::string& first, const std::string& second)
{
    std::ifstream status("/proc/self/status");
    std::string line, a = "?", b = "?";
    while (std::getline(status, line)) {
        const auto colon = line.find(':');
        const auto start = colon == std::string::npos ? colon : line.find_first_not_of(" \t", colon + 1);
        if (start == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        const std::string value = line.substr(start);
        if (key == first)
            a = value;
        else if (key == second)
            b = value;
    }
    return a + ", " + b;
}

} // namespace

int main(int argc, char** argv)
try {
    const std::string scene_file = argc > 1 ? argv[1] : "bench/cornell_box.json";
    boost::property_tree::ptree description;
    boost::property_tree::read_json(scene_file, description);
    if (argc > 2)
        description.put("render.samples_per_pixel", std::atoi(argv[2]));
    const std::string output = argc > 3 ? argv[3] : "cornell_box";
    const int threads = argc > 4 ? std::atoi(argv[4]) : description.get<int>("render.threads");
    if (threads < 1)
        throw std::runtime_error("the thread count must be positive");
    if (argc > 5)
        description.put("render.integrator", std::string(argv[5]));
    // the task scheduler's thread count is the one every pass fans out to
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));

    bench::public_entry_t entry;
    const auto build_start = std::chrono::steady_clock::now();
    const std::string folder = std::filesystem::path(scene_file).parent_path().string();
    const bench::built_scene_t scene = bench::build_quad_scene(
        entry, description, [&](const std::string& file) { return bench::read_mesh_file(file, folder); });
    const auto build_end = std::chrono::steady_clock::now();
    const bench::render_result_t result = bench::render_to(scene, scene.samples_per_pixel);
    // what the process holds with the scene built and rendered, and the most it held (the reading of the
    // model files included)
    const std::string resident = status_fields("VmRSS", "VmHWM");

    const int width = scene.size[0];
    const int height = scene.size[1];
    boost::gil::rgba32f_image_t floats(width, height);
    boost::gil::rgba8_image_t bytes(width, height);
    const auto f = boost::gil::view(floats);
    const auto b = boost::gil::view(bytes);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                const float v = result.rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c];
                f(x, y)[c] = v;
                const float shown = c == 3 ? v : std::pow(v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f, 1.0f / 2.2f);
                b(x, y)[c] = static_cast<unsigned char>(std::lround(255.0f * (shown < 1.0f ? shown : 1.0f)));
            }
    write_image_file(output + ".exr", boost::make_shared<any_image>(std::move(floats)));
    write_image_file(output + ".png", boost::make_shared<any_image>(std::move(bytes)));

    const auto& stats = result.stats;
    std::printf("scene %s: %d x %d, %d samples per pixel, path length %d, %s integrator, %d threads\n",
                scene_file.c_str(), width, height, scene.samples_per_pixel, scene.path_length,
                description.get<std::string>("render.integrator", "path").c_str(), threads);
    std::printf("build %.1f ms (end_edit with the set-up %.1f ms), resume to first pass %.1f ms, render %.3f s in "
                "%llu passes\n",
                std::chrono::duration<double, std::milli>(build_end - build_start).count(),
                scene.end_edit_milliseconds, result.setup_milliseconds, result.seconds,
                static_cast<unsigned long long>(result.passes));
    std::printf("samples %llu (%.2f M/s), rays %lld (%.2f M/s), last pass %.1f ms, smoothed rate %.2f M samples/s\n",
                static_cast<unsigned long long>(stats.total_samples),
                static_cast<double>(stats.total_samples) * 1e-6 / result.seconds,
                static_cast<long long>(stats.total_rays), static_cast<double>(stats.total_rays) * 1e-6 / result.seconds,
                static_cast<double>(stats.last_pass_duration.total_microseconds()) * 1e-3,
                static_cast<double>(stats.msamples_per_second));
    std::printf("RENDER_SECONDS %.3f\n", result.seconds);
    std::printf("resident after the render, and at most: %s\n", resident.c_str());
    std::printf("mean luminance %.6f; wrote %s.exr and %s.png\n", bench::mean_luminance(result.rgba), output.c_str(),
                output.c_str());
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "render_cornell_box: %s\n", e.what());
    return 1;
}
