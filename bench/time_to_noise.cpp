// Time to noise on a quad scene (the Cornell box by default): renders it at a small size with the path
// tracer and the bidirectional integrator at several sample counts, and gives beside each render's time
// its mean squared error against a high-sample reference of the same integrator, over the whole image,
// over the image with the light and 2 pixels around it left out (the flat regions), and over the pixels
// the light's edge cuts. When a `blender` program is on the PATH, the same figures for Cycles through the
// shared comparison script, and the time each of our integrators needs to reach Cycles' noise.
//
//   time_to_noise [--scene cornell_box.json] [--size 128] [--spp 64,256,1024] [--reference-spp 16384]
//                 [--integrators path,bidirectional] [--threads N] [--references DIR]
//                 [--cycles-script ../shared/bench/cycles_cornell_box.py] [--cycles-reference-spp N]
//
// With --references, each reference is kept in DIR and read back by later runs of the same integrator,
// size, path length and sample count (remove the files after a change that alters the image).
#include <sys/stat.h>
#include <unistd.h>

#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/property_tree/json_parser.hpp>

#include <tbb/global_control.h>

#include "bench/cornell_box_scene.h"
#include "bench/noise_figures.h"

using namespace quorvel;

namespace {

struct options_t {
    std::string scene = "bench/cornell_box.json";
    int size = 128;
    std::vector<int> spp{64, 256, 1024};
    int reference_spp = 16384;
    int cycles_reference_spp = 0; // 0: the same as --reference-spp
    std::vector<std::string> integrators{"path", "bidirectional"};
    int threads = 0;
    std::string references;
    std::string cycles_script = "../shared/bench/cycles_cornell_box.py";
};

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

int positive(const std::string& text, const char* what)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value < 1)
        throw std::runtime_error(std::string(what) + " must be a positive whole number, not \"" + text + "\"");
    return value;
}

options_t parse(int argc, char** argv)
{
    options_t o;
    for (int i = 1; i < argc; i += 2) {
        const std::string key = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("the option " + key + " has no value");
        const std::string value = argv[i + 1];
        if (key == "--scene")
            o.scene = value;
        else if (key == "--size")
            o.size = positive(value, "--size");
        else if (key == "--spp") {
            o.spp.clear();
            for (const std::string& s : split(value))
                o.spp.push_back(positive(s, "--spp"));
        } else if (key == "--reference-spp")
            o.reference_spp = positive(value, "--reference-spp");
        else if (key == "--cycles-reference-spp")
            o.cycles_reference_spp = positive(value, "--cycles-reference-spp");
        else if (key == "--integrators")
            o.integrators = split(value);
        else if (key == "--threads")
            o.threads = positive(value, "--threads");
        else if (key == "--references")
            o.references = value;
        else if (key == "--cycles-script")
            o.cycles_script = value;
        else
            throw std::runtime_error("unknown option " + key);
    }
    if (o.spp.empty() || o.integrators.empty())
        throw std::runtime_error("no sample count or no integrator to measure");
    if (o.threads == 0)
        o.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (o.cycles_reference_spp == 0)
        o.cycles_reference_spp = o.reference_spp;
    return o;
}

double load_average()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

struct render_t {
    std::vector<float> rgba;
    double seconds = 0.0;
    double load = 0.0; // one-minute load average when the render ended
    double spp = 0.0;  // samples per pixel the render reached
};

render_t render_ours(const bench::public_entry_t& entry, boost::property_tree::ptree description,
                     const std::string& integrator, int spp)
{
    description.put("render.integrator", integrator);
    description.put("render.samples_per_pixel", spp);
    const bench::built_scene_t scene = bench::build_quad_scene(entry, description);
    const bench::render_result_t result = bench::render_to(scene, spp);
    render_t r;
    r.rgba = result.rgba;
    r.seconds = result.seconds;
    r.load = load_average();
    r.spp = static_cast<double>(result.stats.total_samples) / (static_cast<double>(scene.size[0]) * scene.size[1]);
    return r;
}

// References keep their pixels as raw floats behind a small header.
bool read_reference(const std::string& path, int width, int height, std::vector<float>& rgba)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::int32_t header[2] = {0, 0};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (!in || header[0] != width || header[1] != height)
        throw std::runtime_error("the stored reference " + path + " is not of this size");
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0.0f);
    in.read(reinterpret_cast<char*>(rgba.data()), static_cast<std::streamsize>(rgba.size() * sizeof(float)));
    if (!in)
        throw std::runtime_error("the stored reference " + path + " is cut short");
    return true;
}

void write_reference(const std::string& path, int width, int height, const std::vector<float>& rgba)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::int32_t header[2] = {width, height};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size() * sizeof(float)));
        out.close();
        if (!out)
            throw std::runtime_error("could not write the reference " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("could not rename the reference to " + path);
}

bool on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream in(path ? path : "");
    std::string dir;
    while (std::getline(in, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::string quoted(const std::string& text)
{
    if (text.find('\'') != std::string::npos)
        throw std::runtime_error("a path with a single quote: " + text);
    return "'" + text + "'";
}

std::vector<float> read_exr(const std::string& path, int width, int height)
{
    Imf::RgbaInputFile file(path.c_str());
    const Imath::Box2i window = file.dataWindow();
    const int w = window.max.x - window.min.x + 1, h = window.max.y - window.min.y + 1;
    if (w != width || h != height)
        throw std::runtime_error(path + " is not of the image size");
    Imf::Array2D<Imf::Rgba> pixels(h, w);
    file.setFrameBuffer(&pixels[0][0] - window.min.x - window.min.y * w, 1, static_cast<std::size_t>(w));
    file.readPixels(window.min.y, window.max.y);
    std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Imf::Rgba& p = pixels[y][x];
            float* out = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
        }
    return rgba;
}

render_t render_cycles(const options_t& o, const std::string& description_file, const std::string& work, int spp)
{
    const std::string out = work + "/cycles_" + std::to_string(spp) + ".exr";
    const std::string command = "blender -b --factory-startup -P " + quoted(o.cycles_script) + " -- " +
                                quoted(description_file) + " " + quoted(out) + " " + std::to_string(o.threads) + " " +
                                std::to_string(spp) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("could not start blender");
    render_t r;
    r.seconds = -1.0;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "CYCLES_RENDER_SECONDS %lf", &r.seconds) == 1)
            r.load = load_average();
    if (pclose(pipe) != 0 || r.seconds < 0.0)
        throw std::runtime_error("blender failed or printed no render time: " + command);
    r.rgba = read_exr(out, o.size, o.size);
    r.spp = spp;
    return r;
}

struct row_t {
    std::string renderer;
    render_t render;
    bench::error_figures_t errors;
};

void print_row(const row_t& row)
{
    std::printf("%-14s %7.0f %9.3f %6.2f %12.5g %12.5g %12.5g %12.5g %10.6f\n", row.renderer.c_str(), row.render.spp,
                row.render.seconds, row.render.load, row.errors.masked, row.errors.whole, row.errors.edge,
                row.render.seconds * row.errors.masked, bench::mean_luminance(row.render.rgba));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
try {
    const options_t o = parse(argc, argv);
    boost::property_tree::ptree description;
    boost::property_tree::read_json(o.scene, description);
    description.put("image.width", o.size);
    description.put("image.height", o.size);
    description.put("render.threads", o.threads);
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(o.threads));

    const bench::pinhole_view_t view = bench::view_of(description);
    const std::vector<std::uint8_t> coverage = bench::light_coverage(view, bench::emitting_quads(description));
    const std::vector<bool> mask = bench::grow_mask(coverage, o.size, o.size, 2);
    if (!o.references.empty())
        mkdir(o.references.c_str(), 0777);

    std::printf("%s at %d x %d, path length %d, %d threads, references of %d samples per pixel\n", o.scene.c_str(),
                o.size, o.size, description.get<int>("render.max_path_length"), o.threads, o.reference_spp);
    std::printf("MSE per colour channel against the reference; masked: without the light and 2 pixels around it; "
                "edge: the pixels the light's edge cuts\n");
    std::printf("%-14s %7s %9s %6s %12s %12s %12s %12s %10s\n", "renderer", "spp", "seconds", "load", "masked MSE",
                "whole MSE", "edge MSE", "s x masked", "mean lum");

    std::map<std::string, std::vector<row_t>> rows;
    const bench::public_entry_t entry;
    for (const std::string& integrator : o.integrators) {
        const std::string name = "reference_" + integrator + "_" + std::to_string(o.size) + "_" +
                                 std::to_string(description.get<int>("render.max_path_length")) + "_" +
                                 std::to_string(o.reference_spp) + ".bin";
        const std::string stored = o.references.empty() ? std::string() : o.references + "/" + name;
        std::vector<float> reference;
        if (stored.empty() || !read_reference(stored, o.size, o.size, reference)) {
            const render_t r = render_ours(entry, description, integrator, o.reference_spp);
            reference = r.rgba;
            std::printf("(%s reference: %.1f s at load %.2f, mean luminance %.6f)\n", integrator.c_str(), r.seconds,
                        r.load, bench::mean_luminance(reference));
            if (!stored.empty())
                write_reference(stored, o.size, o.size, reference);
        }
        for (const int spp : o.spp) {
            row_t row{integrator, render_ours(entry, description, integrator, spp), {}};
            row.errors = bench::error_figures(row.render.rgba, reference, mask, coverage);
            print_row(row);
            rows[integrator].push_back(row);
        }
    }

    if (!on_path("blender")) {
        std::printf("no blender on the PATH: Cycles not measured\n");
        return 0;
    }
    const std::string work = o.references.empty() ? std::string(".") : o.references;
    const std::string description_file = work + "/time_to_noise_scene.json";
    boost::property_tree::write_json(description_file, description);
    const render_t cycles_reference = render_cycles(o, description_file, work, o.cycles_reference_spp);
    std::printf("(Cycles reference: %.1f s at load %.2f, mean luminance %.6f)\n", cycles_reference.seconds,
                cycles_reference.load, bench::mean_luminance(cycles_reference.rgba));
    for (const int spp : o.spp) {
        row_t row{"cycles", render_cycles(o, description_file, work, spp), {}};
        row.errors = bench::error_figures(row.render.rgba, cycles_reference.rgba, mask, coverage);
        print_row(row);
        rows["cycles"].push_back(row);
    }
    // Time to Cycles' noise at 256 samples per pixel (else its middle sample count), from each of our renders at its largest sample
    // count (the error falls as 1/samples, so time × error is what a render needs per unit of noise).
    const std::vector<row_t>& cycles = rows["cycles"];
    const row_t* target = &cycles[cycles.size() / 2];
    for (const row_t& row : cycles)
        if (row.render.spp == 256.0)
            target = &row;
    std::printf("time to Cycles' masked MSE at %.0f spp (%.5g, %.3f s):\n", target->render.spp,
                target->errors.masked, target->render.seconds);
    for (const std::string& integrator : o.integrators) {
        const row_t& last = rows[integrator].back();
        const double seconds = last.render.seconds * last.errors.masked / target->errors.masked;
        std::printf("  %-14s %.3f s, %.2f x Cycles' time\n", integrator.c_str(), seconds,
                    seconds / target->render.seconds);
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "time_to_noise: %s\n", e.what());
    return 1;
}
