// Writers against the libraries alone, on one 1920 x 1080 rgba32f image: EXR through write_image_file
// against Imf::RgbaOutputFile with the same pixels, header, ZIP and threads; PNG against libpng writing the
// same 8-bit rows with the same zlib level and filters. Ours and the control alternate in every iteration;
// the counters give the medians and the ratio control / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "image_files/writers.h"

namespace {

using namespace image_files;
constexpr int width = 1920;
constexpr int height = 1080;

const std::vector<float>& image()
{
    static const std::vector<float> pixels = [] {
        std::vector<float> made(std::size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float* p = &made[(std::size_t(y) * width + x) * 4];
                p[0] = float(x) / width;
                p[1] = float(y) / height;
                p[2] = 0.5f + 0.5f * float((x * 7 + y * 13) % 17) / 17.0f;
                p[3] = 1.0f;
            }
        return made;
    }();
    return pixels;
}

std::string scratch(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void alternate(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& control)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> ours_ms, control_ms;
    for (auto _ : state) {
        auto start = clock::now();
        ours();
        auto middle = clock::now();
        control();
        auto end = clock::now();
        ours_ms.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        control_ms.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    state.counters["ours_ms"] = median(ours_ms);
    state.counters["library_ms"] = median(control_ms);
    state.counters["library_over_ours"] = median(control_ms) / median(ours_ms);
}

void exr_versus_openexr(benchmark::State& state)
{
    const std::string ours_path = scratch("quorvel-bench-ours.exr");
    const std::string library_path = scratch("quorvel-bench-library.exr");
    alternate(
        state, [&] { write_image_file(ours_path, packed_view(width, height, 4, channel_kind_t::f32, image().data())); },
        [&] {
            std::vector<Imf::Rgba> pixels(std::size_t(width) * height);
            const std::vector<float>& source = image();
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = Imf::Rgba(source[i * 4], source[i * 4 + 1], source[i * 4 + 2], source[i * 4 + 3]);
            Imf::Header header(width, height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                               Imf::ZIP_COMPRESSION);
            Imf::RgbaOutputFile file(library_path.c_str(), header, Imf::WRITE_RGBA, Imf::globalThreadCount());
            file.setFrameBuffer(pixels.data(), 1, width);
            file.writePixels(height);
        });
    std::filesystem::remove(ours_path);
    std::filesystem::remove(library_path);
}

void png_versus_libpng(benchmark::State& state)
{
    const std::string ours_path = scratch("quorvel-bench-ours.png");
    const std::string library_path = scratch("quorvel-bench-library.png");
    std::vector<png_byte> rows(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<png_byte>(static_cast<int>(255.0f * std::min(std::max(image()[i], 0.0f), 1.0f) + 0.5f));
    alternate(
        state, [&] { write_image_file(ours_path, packed_view(width, height, 4, channel_kind_t::f32, image().data())); },
        [&] {
            std::FILE* file = std::fopen(library_path.c_str(), "wb");
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            png_init_io(png, file);
            png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_set_compression_level(png, png_compression_level);
            png_write_info(png, info);
            for (int y = 0; y < height; ++y)
                png_write_row(png, &rows[std::size_t(y) * width * 4]);
            png_write_end(png, info);
            png_destroy_write_struct(&png, &info);
            std::fclose(file);
        });
    std::filesystem::remove(ours_path);
    std::filesystem::remove(library_path);
}

BENCHMARK(exr_versus_openexr)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(png_versus_libpng)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
