// Image textures measured beside their controls in one run: `color` lookups on a 2048 x 2048 rgb8 texture
// (gamma 2.2, random points) against a plain loop of the same decode, filter and power and against
// OpenImageIO's texture system on the same pixels in a tiled TIFF (bilinear, no MIP, periodic); the
// lat-long table of a 4096 x 2048 rgb32f image and its draws against std::upper_bound on the same arrays;
// a 4096 x 2048 rgb8 texture saved and loaded in mode 2 against zlib alone on its bytes.
#include <benchmark/benchmark.h>

#include <OpenImageIO/imageio.h>
#include <OpenImageIO/texture.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "core/framework/object_factory.h"
#include "core/textures/image_texture_testing.h"
#include "core/textures/importance_tables.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"

namespace {

using namespace image_texture_testing;

constexpr std::uint32_t lookup_size = 2048;
constexpr std::size_t point_count = 1 << 20;

std::vector<unsigned char> photo_like(std::uint32_t width, std::uint32_t height)
{
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    std::mt19937 noise(5);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(std::size_t(y) * width + x) * 3 + c] = static_cast<unsigned char>(
                    100 + 80 * std::sin(x / (20.0 + 7 * c)) * std::cos(y / 33.0) + (noise() & 15));
    return rgb;
}

const std::vector<point_2d_t>& random_points()
{
    static const std::vector<point_2d_t> points = [] {
        std::mt19937 generator(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<point_2d_t> made(point_count);
        for (auto& p : made)
            p = point_2d_t{{unit(generator), unit(generator)}};
        return made;
    }();
    return points;
}

struct lookup_scene_t {
    std::vector<unsigned char> rgb = photo_like(lookup_size, lookup_size);
    iptr<api::i_node1_t> node;
    std::string tiff_path;

    lookup_scene_t()
    {
        node = texture_with<rgb8_pixel_t>(lookup_size, lookup_size, rgb, 2.2f);
        node->update(nullptr, false);
        char path[] = "/tmp/quorvel-texture-benchmark-XXXXXX";
        const int fd = mkstemp(path);
        close(fd);
        tiff_path = std::string(path) + ".tif";
        std::remove(path);
        auto out = OIIO::ImageOutput::create(tiff_path);
        OIIO::ImageSpec layout(lookup_size, lookup_size, 3, OIIO::TypeDesc::UINT8);
        layout.tile_width = layout.tile_height = 64;
        out->open(tiff_path, layout);
        out->write_image(OIIO::TypeDesc::UINT8, rgb.data());
        out->close();
    }
    ~lookup_scene_t() { std::remove(tiff_path.c_str()); }
};

lookup_scene_t& lookup_scene()
{
    static lookup_scene_t scene;
    return scene;
}

constexpr std::size_t batch = 8192;

// The calling thread's processor time in milliseconds: the machine is shared, and time spent waiting for
// a core would otherwise fall on whichever routine happened to run.
double thread_ms()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec * 1e-6;
}

// Runs the routines batch after batch, alternating, so that the machine's noise falls on all of them
// alike; each routine's total time in milliseconds. Each routine takes its own batch of points, and
// the order turns every iteration: a routine given the batch its predecessor just read would find the
// texels that one fetched still in the cache.
template <std::size_t N>
std::array<double, N> alternate(benchmark::State& state, const std::array<std::function<void(std::size_t)>, N>& runs)
{
    std::array<double, N> totals{};
    std::size_t first = 0, turn = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < N; ++k) {
            const std::size_t r = (turn + k) % N;
            const double start = thread_ms();
            runs[r]((first + r * batch) & (point_count - 1));
            totals[r] += thread_ms() - start;
        }
        first = (first + N * batch) & (point_count - 1);
        turn = (turn + 1) % N;
    }
    return totals;
}

// `color` through the node's interface, the same decode, filter and power in a plain loop (no interface,
// no mapping), and OpenImageIO's bilinear lookup of the same pixels followed by the same power.
void BM_ColorLookup(benchmark::State& state)
{
    auto colour = iface::query<i_2d_rgb_color_t>(lookup_scene().node);
    const auto& image = imp_of<rgb8_pixel_t>(lookup_scene().node).image();
    OIIO::TextureSystem* system = OIIO::TextureSystem::create(false);
    system->attribute("automip", 0);
    system->attribute("max_memory_MB", 1024.0f);
    OIIO::TextureOpt options;
    options.interpmode = OIIO::TextureOpt::InterpBilinear;
    options.mipmode = OIIO::TextureOpt::MipModeNoMIP;
    options.swrap = options.twrap = OIIO::TextureOpt::WrapPeriodic;
    auto* handle = system->get_texture_handle(OIIO::ustring(lookup_scene().tiff_path));
    auto* thread = system->get_perthread_info();
    const auto& points = random_points();
    const auto totals = alternate<3>(
        state, {[&](std::size_t first) {
                    for (std::size_t i = first; i < first + batch; ++i)
                        benchmark::DoNotOptimize(colour->color(points[i]));
                },
                [&](std::size_t first) {
                    for (std::size_t i = first; i < first + batch; ++i)
                        benchmark::DoNotOptimize(
                            filtered_texel(image, 2.2f, points[i][0], points[i][1], texel_addressing::planar));
                },
                [&](std::size_t first) {
                    for (std::size_t i = first; i < first + batch; ++i) {
                        alignas(16) float rgb[4] = {0, 0, 0, 0};
                        system->texture(handle, thread, options, points[i][0], points[i][1], 0, 0, 0, 0, 3, rgb);
                        benchmark::DoNotOptimize(pow4(_mm_load_ps(rgb), 2.2f));
                    }
                }});
    OIIO::TextureSystem::destroy(system);
    const double lookups = double(state.iterations()) * batch;
    state.counters["ours_per_s"] = lookups / totals[0] * 1e3;
    state.counters["plain_per_s"] = lookups / totals[1] * 1e3;
    state.counters["oiio_per_s"] = lookups / totals[2] * 1e3;
    state.counters["ours_over_plain"] = totals[1] / totals[0];
    state.counters["ours_over_oiio"] = totals[2] / totals[0];
}
BENCHMARK(BM_ColorLookup)->Iterations(200);

// --- tables ---

const ImageT<rgb32f_pixel_t>& environment()
{
    static const iptr<api::i_node1_t> node = [] {
        const std::uint32_t width = 4096, height = 2048;
        std::vector<float> rgb(std::size_t(width) * height * 3);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(std::size_t(y) * width + x) * 3 + c] =
                        0.2f + std::pow(std::fabs(std::sin(x * 0.003f + c) * std::cos(y * 0.005f)), 8.0f) * 50.0f;
        return float_texture(width, height, rgb, 1.0f);
    }();
    return imp_of<rgb32f_pixel_t>(node).image();
}

void BM_LatLongTableBuild(benchmark::State& state)
{
    const auto& image = environment();
    const importance_grid_t grid = importance_grid(image.width(), image.height());
    for (auto _ : state)
        benchmark::DoNotOptimize(build_importance_table(image, 1.0f, texel_addressing::latlong));
    // luminance samples a second
    state.SetItemsProcessed(state.iterations() * std::int64_t(grid.columns) * grid.rows * grid.samples *
                            grid.samples);
}
BENCHMARK(BM_LatLongTableBuild)->Unit(benchmark::kMillisecond);

// `sample` and `pdf` through the texture's interface against std::upper_bound over the same cumulative
// arrays with the density read by cell.
void BM_TableSampleAndPdf(benchmark::State& state)
{
    static const auto node = [] {
        auto made = make_texture<rgb32f_pixel_t>();
        auto& image = environment();
        std::vector<float> rgb(image.width() * image.height() * 3);
        for (std::size_t i = 0; i < image.width() * image.height(); ++i)
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + c] = image.pixels()[i][c];
        pixels_of<rgb32f_pixel_t>(made).set_data(std::uint32_t(image.width()), std::uint32_t(image.height()),
                                                 rgb.data(), 1.0f);
        return made;
    }();
    auto sampler = iface::query<i_y_samplable_latlong_t>(node);
    const regular_distribution_2d& table = *imp_of<rgb32f_pixel_t>(node).distribution_latlong();
    const regular_distribution_1d& marginal = table.marginal;
    const auto& xi = random_points();
    const auto totals = alternate<2>(
        state, {[&](std::size_t first) {
                    for (std::size_t i = first; i < first + batch; ++i) {
                        const sample_2d_t s = sampler->sample(xi[i]);
                        benchmark::DoNotOptimize(s);
                        benchmark::DoNotOptimize(sampler->pdf(s.point));
                    }
                },
                [&](std::size_t first) {
                    for (std::size_t i = first; i < first + batch; ++i) {
                        const float* m = marginal.cdf;
                        const int row = std::min<int>(
                            int(std::upper_bound(m, m + marginal.count + 1, xi[i][1]) - m) - 1, marginal.count - 1);
                        const regular_distribution_1d& q = table.rows[row];
                        const int column = std::min<int>(
                            int(std::upper_bound(q.cdf, q.cdf + q.count + 1, xi[i][0]) - q.cdf) - 1, q.count - 1);
                        const float dv = m[row + 1] - m[row], du = q.cdf[column + 1] - q.cdf[column];
                        const float v = (row + (xi[i][1] - m[row]) / dv) * marginal.inv_count;
                        const float u = (column + (xi[i][0] - q.cdf[column]) / du) * q.inv_count;
                        benchmark::DoNotOptimize(u);
                        benchmark::DoNotOptimize(v);
                        const int pr = std::min(int(v * marginal.count), marginal.count - 1);
                        const regular_distribution_1d& pq = table.rows[pr];
                        const int pc = std::min(int(u * pq.count), pq.count - 1);
                        benchmark::DoNotOptimize(pq.cell_mass(pc) * pq.count * marginal.cell_mass(pr) * marginal.count);
                    }
                }});
    const double draws = double(state.iterations()) * batch;
    state.counters["ours_per_s"] = draws / totals[0] * 1e3;
    state.counters["upper_bound_per_s"] = draws / totals[1] * 1e3;
    state.counters["ours_over_upper_bound"] = totals[1] / totals[0];
}
BENCHMARK(BM_TableSampleAndPdf)->Iterations(200);

// --- stream ---

iptr<api::i_node1_t> stream_texture()
{
    static const iptr<api::i_node1_t> node = texture_with<rgb8_pixel_t>(4096, 2048, photo_like(4096, 2048), 2.2f);
    return node;
}

// The texture written to a stream and read back through the registry, against compress and uncompress of
// its packed bytes.
void BM_StreamSaveLoadMode2(benchmark::State& state)
{
    auto node = stream_texture();
    auto registry = iface::make_basic_factory();
    register_node_classes(*registry, node_classes());
    const auto& image = imp_of<rgb8_pixel_t>(node).image();
    const std::size_t size = image.width() * image.height() * 3;
    const auto* packed = reinterpret_cast<const Bytef*>(image.pixels());
    std::vector<Bytef> out(size);
    const auto totals = alternate<2>(
        state, {[&](std::size_t) {
                    auto bytes = std::make_shared<std::stringstream>();
                    iface::make_writer(bytes, 0x10204)->write_object(iface::query<iface::i_serializable_t>(node));
                    iptr<iface::i_serializable_t> read;
                    iface::make_reader(bytes, registry, 0x10204)->read_object(read);
                    benchmark::DoNotOptimize(read);
                },
                [&](std::size_t) {
                    uLongf length = compressBound(size);
                    std::vector<Bytef> compressed(length);
                    compress(compressed.data(), &length, packed, size);
                    uLongf back = size;
                    uncompress(out.data(), &back, compressed.data(), length);
                    benchmark::DoNotOptimize(out.data());
                }});
    state.counters["ours_ms"] = totals[0] / state.iterations();
    state.counters["zlib_ms"] = totals[1] / state.iterations();
    state.counters["ours_over_zlib"] = totals[1] / totals[0];
}
BENCHMARK(BM_StreamSaveLoadMode2)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
