// Reading 4096 x 2048 PNG, JPEG, TIFF and OpenEXR files through our readers and through the bare codec
// libraries, alternating within each iteration so that both see the same machine; and the parallel
// conversion of a float RGBA picture to 8-bit texture pixels, its scaling from 1 to 16 threads set
// against that of a pure-arithmetic control loop run through the same row loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <OpenEXR/ImfRgbaFile.h>

#include "app/image_io/fixture_writers.h"
#include "app/image_io/read_image_file.h"
#include "app/pixel_conversion/row_functors.h"
#include "image_files/test_files.h"

namespace {

namespace gil = boost::gil;
// Both sizes are shared by the fixtures, the scaling benchmark and its control loop, which must
// all cover the same number of pixels.
constexpr int width = 4096;
constexpr int height = 2048;

using clock_type = std::chrono::steady_clock;

// Wall time of one call. The steady clock never runs backwards, so a system clock adjustment
// cannot spoil a sample.
double milliseconds(const std::function<void()>& run)
{
    const auto start = clock_type::now();
    run();
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Takes its own copy because sorting reorders it. With an even count this is the upper of the two
// middle values, for example the fifth smallest of 8. The list must not be empty, since index 0 is
// read even then.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A smooth picture with some noise, so that the codecs work as they do on photographs.
std::vector<std::uint8_t> photograph()
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 3);
    // A fixed seed gives the same picture on each run, so the file contents do not vary between
    // measurements.
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The unsigned arithmetic is meant to wrap modulo 2^32.
                noise = noise * 1664525u + 1013904223u;
                // The wave stays within 27..227, and the top three noise bits add 0..7, so the sum
                // is at most 234 and fits a byte. The factor c + 1 gives each channel its own
                // frequency.
                const double wave = 127 + 100 * std::sin(x * 0.003 * (c + 1)) * std::cos(y * 0.004);
                pixels[(std::size_t(y) * width + x) * 3 + c] = std::uint8_t(wave + (noise >> 29));
            }
    return pixels;
}

// Writes one picture in four formats. The paths lie in the scratch folder that the same object
// holds, so they are to be used only while it lives.
struct files_t {
    image_files::testing::scratch_folder folder;
    std::string png, jpeg, tiff, exr;
    files_t()
    {
        const auto pixels = photograph();
        png = folder.file("big.png");
        jpeg = folder.file("big.jpg");
        tiff = folder.file("big.tif");
        exr = folder.file("big.exr");
        image_io::testing::write_png(png, width, height, 8, PNG_COLOR_TYPE_RGB, pixels.data());
        image_io::testing::write_jpeg(jpeg, width, height, 3, pixels.data(), 90);
        image_io::testing::write_tiff(tiff, width, height, 8, PHOTOMETRIC_RGB, 3, pixels.data());
        // OpenEXR stores half floats here, so the bytes are scaled to 0..1 and given an alpha of
        // 1.
        std::vector<Imf::Rgba> halves(std::size_t(width) * height);
        for (std::size_t i = 0; i < halves.size(); ++i)
            halves[i] = Imf::Rgba(half(pixels[3 * i] / 255.0f), half(pixels[3 * i + 1] / 255.0f),
                                  half(pixels[3 * i + 2] / 255.0f), half(1.0f));
        image_io::testing::write_exr(exr, 0, 0, width, height, halves);
    }
};

// The static is built on the first call and then reused, so the encoding cost is paid once per
// process.
const files_t& files()
{
    static const files_t made;
    return made;
}

// Decodes with plain libpng calls, one row at a time into a single buffer, as the yardstick for
// our PNG reader.
void bare_png(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    // The row size is known only once png_read_info has parsed the header.
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    std::vector<png_byte> pixels(row_bytes * png_get_image_height(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
        png_read_row(png, pixels.data() + y * row_bytes, nullptr);
    // Reads on past the pixels to the end of the PNG stream, so the whole file is part of the
    // measured work.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    benchmark::DoNotOptimize(pixels.data());
}

void bare_jpeg(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output size and component count are settled by jpeg_start_decompress, so the buffer
    // cannot be sized earlier.
    const std::size_t row_bytes = std::size_t(info.output_width) * info.output_components;
    std::vector<JSAMPLE> pixels(row_bytes * info.output_height);
    // jpeg_read_scanlines advances output_scanline itself, which makes it both the loop counter
    // and the index of the next row.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + info.output_scanline * row_bytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    benchmark::DoNotOptimize(pixels.data());
}

void bare_tiff(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    // The size of one decoded row, not of its compressed form. Rows are then read in ascending
    // order, which suits compressed strips that can only be decoded forwards.
    const std::size_t row_bytes = TIFFScanlineSize64(tiff);
    std::vector<std::uint8_t> pixels(row_bytes * h);
    for (std::uint32_t y = 0; y < h; ++y)
        TIFFReadScanline(tiff, pixels.data() + y * row_bytes, y, 0);
    TIFFClose(tiff);
    benchmark::DoNotOptimize(pixels.data());
}

void bare_exr(const std::string& path)
{
    Imf::RgbaInputFile in(path.c_str());
    const Imath::Box2i window = in.dataWindow();
    // The corners of an OpenEXR data window are inclusive, hence the + 1.
    const int w = window.max.x - window.min.x + 1, h = window.max.y - window.min.y + 1;
    std::vector<Imf::Rgba> pixels(std::size_t(w) * h);
    // OpenEXR addresses pixel (x, y) as base + x + y * w in file coordinates, so the base is
    // shifted back by the window's corner. With a corner of (2, 3) and w = 10 the base lies 32
    // elements before the buffer, and pixel (2, 3) lands on element 0.
    in.setFrameBuffer(pixels.data() - window.min.x - std::ptrdiff_t(window.min.y) * w, 1, w);
    in.readPixels(window.min.y, window.max.y);
    benchmark::DoNotOptimize(pixels.data());
}

// The picture goes out of scope inside the timed call, just as the bare readers release their
// buffers within theirs.
void ours(const std::string& path)
{
    std::shared_ptr<any_image> image;
    float gamma = 0;
    read_image_file(path, image, gamma);
    benchmark::DoNotOptimize(image.get());
}

// Times both readers on the same file and reports medians as counters. The time that the benchmark
// library itself prints covers both readers together, so only the counters compare them.
void side_by_side(benchmark::State& state, const std::string& path, void (*bare)(const std::string&))
{
    std::vector<double> our_times, bare_times;
    for (auto _ : state) {
        // The second turn swaps the order, so that neither reader always profits from what the
        // other left in the caches.
        for (int turn = 0; turn < 2; ++turn) {
            if (turn == 0) {
                our_times.push_back(milliseconds([&] { ours(path); }));
                bare_times.push_back(milliseconds([&] { bare(path); }));
            } else {
                bare_times.push_back(milliseconds([&] { bare(path); }));
                our_times.push_back(milliseconds([&] { ours(path); }));
            }
        }
    }
    state.counters["ours_ms"] = median(our_times);
    state.counters["bare_ms"] = median(bare_times);
    // speed of ours relative to the bare library: 1 is as fast, above 1 faster
    state.counters["bare_over_ours"] = median(bare_times) / median(our_times);
}

// files() is evaluated as an argument, so the fixtures are written before the timed loop begins.
void read_png(benchmark::State& state) { side_by_side(state, files().png, bare_png); }
void read_jpeg(benchmark::State& state) { side_by_side(state, files().jpeg, bare_jpeg); }
void read_tiff(benchmark::State& state) { side_by_side(state, files().tiff, bare_tiff); }
void read_exr(benchmark::State& state) { side_by_side(state, files().exr, bare_exr); }

// The control: per row, arithmetic on registers only, of about the conversion's cost per pixel.
struct arithmetic_rows {
    // A pointer, because each worker gets its own copy of the body and all copies must fill one
    // vector. It needs an element for each row; bands do not overlap, so no lock is needed.
    std::vector<float>* sums;
    void operator()(const qtbb::blocked_range<int>& rows) const
    {
        for (int y = rows.begin(); y < rows.end(); ++y) {
            float a = float(y), b = 0.5f;
            for (int x = 0; x < width; ++x) {
                // Each step depends on the one before it, and the stored sum keeps the loop from
                // being dropped as unused.
                a = a * 0.999f + b;
                b = b * 1.0001f - a * 1e-6f;
            }
            (*sums)[y] = a + b;
        }
    }
};

// Runs the conversion and the control with 1 and with 16 workers in each iteration, so the ratios
// compare samples taken close together.
void convert_scaling(benchmark::State& state)
{
    gil::rgba32f_image_t source(width, height, 0);
    std::uint32_t noise = 7;
    for (auto& pixel : gil::view(source)) {
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 noise bits divided by 2^24 give a red in 0..1 that never reaches 1; the low
        // 8 bits give the alpha.
        pixel = gil::rgba32f_pixel_t((noise >> 8) / 16777216.0f, 0.5f, 0.25f, (noise & 255) / 255.0f);
    }
    std::vector<gil::rgb8_pixel_t> buffer(std::size_t(width) * height);
    const auto flipped = gil::flipped_up_down_view(gil::const_view(source));
    const auto target = gil::interleaved_view(width, height, buffer.data(), width * 3);
    // The body keeps references to both views, so they have to be named locals that outlive the
    // calls below; a temporary view would dangle.
    const gilext::detail::v_parallel_copy_pixels_fn<decltype(flipped), decltype(target)> convert(flipped, target);
    std::vector<float> sums(height);
    const arithmetic_rows control{&sums};
    const qtbb::blocked_range<int> rows(0, height);

    std::vector<double> convert_1, convert_16, control_1, control_16;
    for (auto _ : state) {
        // Even with a count of 1 a worker thread is started, so both settings include thread start
        // and join. With 16, each band has 2048 / 16 = 128 rows.
        convert_1.push_back(milliseconds([&] { qtbb::parallel_for(rows, convert, 1); }));
        control_1.push_back(milliseconds([&] { qtbb::parallel_for(rows, control, 1); }));
        convert_16.push_back(milliseconds([&] { qtbb::parallel_for(rows, convert, 16); }));
        control_16.push_back(milliseconds([&] { qtbb::parallel_for(rows, control, 16); }));
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::DoNotOptimize(sums.data());
    const double pixels = double(width) * height;
    // Pixels per millisecond divided by 1000 are megapixels per second: 8388608 pixels in 10 ms
    // give about 839.
    state.counters["mpixels_per_s_16"] = pixels / (median(convert_16) * 1e3);
    state.counters["mpixels_per_s_1"] = pixels / (median(convert_1) * 1e3);
    const double scaling = median(convert_1) / median(convert_16);
    const double control_scaling = median(control_1) / median(control_16);
    state.counters["scaling"] = scaling;
    state.counters["control_scaling"] = control_scaling;
    // Sets the conversion's speed-up against what the machine grants pure arithmetic. A speed-up
    // of 12 beside a control of 15 gives 0.8, and a value well below 1 points to a limit other
    // than the number of cores.
    state.counters["scaling_over_control"] = scaling / control_scaling;
}

// Four iterations of two turns each give 8 samples per reader for the medians.
BENCHMARK(read_png)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(read_jpeg)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(read_tiff)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(read_exr)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
// Real time matters here because the work is done on worker threads, which the main thread's CPU
// time would miss.
BENCHMARK(convert_scaling)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

}  // namespace
