// Time to noise on a quad scene (the Cornell box by default): renders it at a small size with the path
// tracer and the bidirectional integrator at several sample counts, and gives beside each render's time
// its mean squared error against a high-sample reference of the same integrator, over the whole image,
// over the image with the light and 2 pixels around it left out (the flat regions), and over the pixels
// the light's edge cuts. When a `blender` program is on the PATH, the same figures for Cycles through the
// shared comparison script, and the time each of our integrators needs to reach Cycles' noise. Renders
// alternate between ours and Cycles' at each sample count, each with its wall and CPU seconds and the load
// average, so that a figure and the one it is set beside saw the same machine.
// Two more sections set the path tracer beside Cycles: "speed" renders --speed-size at --speed-spp in
// --speed-pairs alternating pairs (wall and CPU seconds), "scaling" renders --scaling-size at --scaling-spp
// on each of --scaling-threads and gives samples per second against the first count.
//
//   time_to_noise [--scene cornell_box.json] [--size 128] [--spp 64,256,1024] [--reference-spp 16384]
//                 [--integrators path,bidirectional] [--threads N] [--references DIR]
//                 [--cycles-script ../shared/bench/cycles_cornell_box.py] [--cycles-reference-spp N]
//                 [--sections noise,speed,scaling] [--speed-size 512] [--speed-spp 256] [--speed-pairs 3]
//                 [--scaling-size 256] [--scaling-spp 32] [--scaling-threads 1,N]
//
// With --references, each reference is kept in DIR and read back by later runs of the same integrator,
// size, path length and sample count (remove the files after a change that alters the image).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <algorithm>
#include <climits>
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
#include "bench/description_json.h"
#include "bench/noise_figures.h"

using namespace quorvel;

namespace {

// Zero or an empty list stands for "not given" in some fields. parse() replaces threads,
// cycles_reference_spp and scaling_threads with real values before it returns, so the sections can
// use them as they are.
struct options_t {
    std::string scene = "bench/cornell_box.json";
    int size = 128;
    std::vector<int> spp{64, 256, 1024};
    int reference_spp = 16384;
    int cycles_reference_spp = 0; // 0: the same as --reference-spp
    std::vector<std::string> integrators{"path", "bidirectional"};
    int threads = 0;
    // When empty, no reference is read or kept, and main puts its working files in the current
    // directory instead.
    std::string references;
    std::string cycles_script = "../shared/bench/cycles_cornell_box.py";
    std::vector<std::string> sections{"noise"};
    int speed_size = 512;
    int speed_spp = 256;
    int speed_pairs = 3;
    int scaling_size = 256;
    int scaling_spp = 32;
    std::vector<int> scaling_threads; // empty: 1 and --threads
};

// Empty items are dropped, so "64,,256," gives {64, 256}, while "" or "," gives an empty list. The
// callers decide what an empty list means: parse() refuses it for --spp and --integrators and
// falls back to the default for --scaling-threads.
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

// std::stoi stops at the first character that is not part of the number, so the count of
// characters it used is compared with the length of the text. "128x" yields 128 with 3 characters
// used out of 4 and is refused.
int positive(const std::string& text, const char* what)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        // Text that is no number and a number too large for int both end here with value still 0.
        // That matters for an empty text, where used equals the size and only value < 1 refuses
        // it.
        used = 0;
    }
    if (used != text.size() || value < 1)
        throw std::runtime_error(std::string(what) + " must be a positive whole number, not \"" + text + "\"");
    return value;
}

// Defaults that depend on other options are filled in after the loop, so the order of options on
// the command line does not matter. An option given twice keeps its later value.
options_t parse(int argc, char** argv)
{
    options_t o;
    // Options come in pairs, the name at i and its value at i + 1, so a name in the last place has
    // no value and is an error.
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
            // Clearing first makes the given list replace the default 64, 256 and 1024 instead of
            // adding to them.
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
        else if (key == "--sections")
            o.sections = split(value);
        else if (key == "--speed-size")
            o.speed_size = positive(value, "--speed-size");
        else if (key == "--speed-spp")
            o.speed_spp = positive(value, "--speed-spp");
        else if (key == "--speed-pairs")
            o.speed_pairs = positive(value, "--speed-pairs");
        else if (key == "--scaling-size")
            o.scaling_size = positive(value, "--scaling-size");
        else if (key == "--scaling-spp")
            o.scaling_spp = positive(value, "--scaling-spp");
        else if (key == "--scaling-threads") {
            o.scaling_threads.clear();
            for (const std::string& s : split(value))
                o.scaling_threads.push_back(positive(s, "--scaling-threads"));
        }
        else
            throw std::runtime_error("unknown option " + key);
    }
    // noise_section takes the middle Cycles row and the last row of an integrator without testing
    // for empty lists, so at least one sample count has to get through here.
    if (o.spp.empty() || o.integrators.empty())
        throw std::runtime_error("no sample count or no integrator to measure");
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound of 1.
    if (o.threads == 0)
        o.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (o.cycles_reference_spp == 0)
        o.cycles_reference_spp = o.reference_spp;
    // This has to follow the choice of o.threads above, which it uses: with 8 threads the list
    // becomes {1, 8}.
    if (o.scaling_threads.empty())
        o.scaling_threads = {1, o.threads};
    // A misspelt section is refused here, before any time has gone into rendering.
    for (const std::string& section : o.sections)
        if (section != "noise" && section != "speed" && section != "scaling")
            throw std::runtime_error("the sections are noise, speed and scaling, not \"" + section + "\"");
    return o;
}

// Returns -1 when the system gives no figure, which cannot be mistaken for a real load.
double load_average()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// RUSAGE_SELF adds up all threads of this process but not its children, so Blender's time is not
// in it. The counter runs from the start of the process, so only the difference of two readings
// measures a render.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time are added: 2 s and 500000 µs of the one with 1 s and 700000 µs of the
    // other give 3 + 1.2 = 4.2 s.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Both renderers report in this form, so the tables and ratios need not know which one made the
// image. The pixels are four floats each (RGBA), row after row.
struct render_t {
    std::vector<float> rgba;
    double seconds = 0.0;
    double cpu = -1.0; // CPU seconds of every thread over the render; negative when unknown
    double load = 0.0; // one-minute load average when the render ended
    double spp = 0.0;  // samples per pixel the render reached
    double pixels = 0.0;
    // For example 128 x 128 pixels at 256 samples in 2 s are 4194304 samples, or 2097152 per
    // second. A render with no time gives 0 instead of a division by zero.
    double samples_per_second() const { return seconds > 0.0 ? spp * pixels / seconds : 0.0; }
};

// `threads` limits the render's parallelism below the program's own limit (0: that limit).
render_t render_ours(const bench::public_entry_t& entry, boost::property_tree::ptree description,
                     const std::string& integrator, int spp, int threads = 0)
{
    // TBB applies the smallest of the limits alive at one time, so this one can lower main's limit
    // but not raise it. The pointer keeps it in force to the end of the function, through the
    // scene's building and the render, and then main's limit holds again.
    std::unique_ptr<tbb::global_control> parallelism;
    if (threads > 0)
        parallelism = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                            static_cast<std::size_t>(threads));
    // The description was passed by value, so these changes stay in this render and the caller can
    // reuse its own for the next one.
    description.put("render.integrator", integrator);
    description.put("render.samples_per_pixel", spp);
    const bench::built_scene_t scene = bench::build_quad_scene(entry, description);
    // Read after the scene is built, so that the CPU seconds cover render_to() alone.
    const double cpu_before = cpu_seconds();
    const bench::render_result_t result = bench::render_to(scene, spp);
    render_t r;
    r.cpu = cpu_seconds() - cpu_before;
    r.rgba = result.rgba;
    r.seconds = result.seconds;
    r.load = load_average();
    r.pixels = static_cast<double>(scene.size[0]) * scene.size[1];
    // The count comes from the samples really taken, not from the spp asked for: 1048576 samples
    // over 128 x 128 pixels are 64 per pixel.
    r.spp = static_cast<double>(result.stats.total_samples) / r.pixels;
    return r;
}

// References keep their pixels as raw floats behind a small header.
bool read_reference(const std::string& path, int width, int height, std::vector<float>& rgba)
{
    // A file that cannot be opened is the normal first run: false tells the caller to render the
    // reference and store it. A file that opens but does not fit throws instead, so it is not
    // silently replaced.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The layout is width and height as 32-bit integers, then width * height * 4 floats, all in
    // the machine's own byte order. At 128 x 128 that is 8 bytes and then 262144.
    // write_reference() must keep to the same layout.
    std::int32_t header[2] = {0, 0};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // A file too short for the header also ends here, since the read then leaves the stream in a
    // failed state.
    if (!in || header[0] != width || header[1] != height)
        throw std::runtime_error("the stored reference " + path + " is not of this size");
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0.0f);
    in.read(reinterpret_cast<char*>(rgba.data()), static_cast<std::streamsize>(rgba.size() * sizeof(float)));
    if (!in)
        throw std::runtime_error("the stored reference " + path + " is cut short");
    return true;
}

// The data goes to a ".part" file that takes the final name only once complete. A run stopped
// midway leaves no half-written file under the name read_reference() opens, and a long reference
// render is not confused with a broken one.
void write_reference(const std::string& path, int width, int height, const std::vector<float>& rgba)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::int32_t header[2] = {width, height};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size() * sizeof(float)));
        // Closing flushes the last buffered bytes, so a full disk may show only now. The stream is
        // therefore tested after close(), and before the rename.
        out.close();
        if (!out)
            throw std::runtime_error("could not write the reference " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("could not rename the reference to " + path);
}

// Looks through the PATH folders in order for a file this process may execute. An unset PATH
// counts as empty, and empty entries are skipped.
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

// Between single quotes the shell takes every character as it is, except the single quote that
// ends them, so a text holding one is refused. The Cycles wrapper also uses the result as a Python
// string.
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
    // The data window includes both its corners, hence the + 1: from 0 to 127 are 128 pixels.
    const int w = window.max.x - window.min.x + 1, h = window.max.y - window.min.y + 1;
    if (w != width || h != height)
        throw std::runtime_error(path + " is not of the image size");
    Imf::Array2D<Imf::Rgba> pixels(h, w);
    // OpenEXR finds pixel (x, y) at base + x + y * w in the file's own coordinates, so the base is
    // moved back by the window's origin. With an origin of (10, 5) and w = 100 it moves back 510
    // elements, and pixel (10, 5) lands on the first element of the array.
    file.setFrameBuffer(&pixels[0][0] - window.min.x - window.min.y * w, 1, static_cast<std::size_t>(w));
    file.readPixels(window.min.y, window.max.y);
    std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The file's pixels are half floats. They are widened here into the RGBA order that
            // our renders use, so the error figures can compare the two images element by element.
            const Imf::Rgba& p = pixels[y][x];
            float* out = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
        }
    return rgba;
}

// The shared script times the render's wall clock alone; this wrapper around it adds the CPU seconds of
// Blender's process from the start of the render to its end (every thread's).
std::string write_cycles_wrapper(const std::string& work, const std::string& script)
{
    char absolute[PATH_MAX];
    // The wrapper holds the script's full path, so it does not depend on the folder Blender runs
    // in. realpath() also fails when the script does not exist, which stops the program before the
    // first render.
    if (!realpath(script.c_str(), absolute))
        throw std::runtime_error("no comparison script at " + script);
    const std::string path = work + "/time_to_noise_cycles.py";
    std::ofstream out(path, std::ios::trunc);
    // The two handlers are registered before the shared script is executed, because that script
    // starts the render and they must be in place by then. _cpu is a list so that _began can
    // change its element without a global declaration. process_time() counts the user and system
    // time of the whole process.
    out << "import bpy, time\n"
           "_cpu = [0.0]\n"
           "def _began(*args):\n"
           "    _cpu[0] = time.process_time()\n"
           "def _ended(*args):\n"
           "    print('CYCLES_CPU_SECONDS', time.process_time() - _cpu[0], flush=True)\n"
           "bpy.app.handlers.render_init.append(_began)\n"
           "bpy.app.handlers.render_complete.append(_ended)\n"
           "_script = "
        << quoted(absolute)
        << "\n"
           "exec(compile(open(_script).read(), _script, 'exec'))\n";
    out.close();
    if (!out)
        throw std::runtime_error("could not write " + path);
    return path;
}

// Blender runs as a child process. Its times come from the lines it prints and its pixels from the
// EXR it writes, so the names matched below must stay the same as those the shared script and the
// wrapper print.
render_t render_cycles(const std::string& wrapper, const std::string& description_file, const std::string& work,
                       int size, int threads, int spp)
{
    const std::string out = work + "/cycles_" + std::to_string(size) + "_" + std::to_string(spp) + ".exr";
    // Blender leaves the arguments after "--" to the script, which gets the description, the
    // output file, the threads and the samples in this order. Error output is merged into the pipe
    // and read along with the rest.
    const std::string command = "blender -b --factory-startup -P " + quoted(wrapper) + " -- " +
                                quoted(description_file) + " " + quoted(out) + " " + std::to_string(threads) + " " +
                                std::to_string(spp) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("could not start blender");
    render_t r;
    // The negative start value shows after the loop whether a render time was ever printed.
    r.seconds = -1.0;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        // sscanf leaves the number alone when a line does not match, so Blender's other output
        // changes nothing and the two lines may come in either order. The load is read as the time
        // arrives, close to the end of the render.
        if (std::sscanf(line, "CYCLES_RENDER_SECONDS %lf", &r.seconds) == 1)
            r.load = load_average();
        std::sscanf(line, "CYCLES_CPU_SECONDS %lf", &r.cpu);
    }
    // pclose() waits for Blender to end, so the EXR is read only after that. Blender can exit with
    // 0 although its script failed, which is why a missing time counts as a failure too.
    if (pclose(pipe) != 0 || r.seconds < 0.0)
        throw std::runtime_error("blender failed or printed no render time: " + command);
    r.rgba = read_exr(out, size, size);
    // This is the count asked for, whereas render_ours() reports the count reached.
    r.spp = spp;
    r.pixels = static_cast<double>(size) * size;
    return r;
}

// One line of the noise table. The errors are filled in after the render, since they are computed
// from its pixels.
struct row_t {
    std::string renderer;
    render_t render;
    bench::error_figures_t errors;
};

// The "s x masked" column stays about level as samples grow, because time rises while the error
// falls: 2 s at 0.004 and 4 s at 0.002 both give 0.008. A lower value means less time for the same
// noise.
void print_row(const row_t& row)
{
    std::printf("%-14s %7.0f %9.3f %9.2f %6.2f %12.5g %12.5g %12.5g %12.5g %10.6f\n", row.renderer.c_str(),
                row.render.spp, row.render.seconds, row.render.cpu, row.render.load, row.errors.masked,
                row.errors.whole, row.errors.edge, row.render.seconds * row.errors.masked,
                bench::mean_luminance(row.render.rgba));
    // Flushed so that finished rows show during a long run even when the output goes to a file or
    // pipe.
    std::fflush(stdout);
}

void print_timing(const char* renderer, int threads, const render_t& r)
{
    std::printf("  %-8s %3d threads %9.3f s %9.2f CPU s  load %6.2f  %10.4g samples/s  mean lum %.6f\n", renderer,
                threads, r.seconds, r.cpu, r.load, r.samples_per_second(), bench::mean_luminance(r.rgba));
    std::fflush(stdout);
}

bool wanted(const options_t& o, const char* section)
{
    return std::find(o.sections.begin(), o.sections.end(), section) != o.sections.end();
}

// The description at another size, written where Blender reads it.
boost::property_tree::ptree sized(boost::property_tree::ptree description, int size)
{
    // Width and height get the same value because render_cycles() and the reference files of the
    // noise section count on a square image.
    description.put("image.width", size);
    description.put("image.height", size);
    return description;
}

// The size is part of the name, so sections working at different sizes do not overwrite each
// other's description.
std::string write_description(const boost::property_tree::ptree& description, const std::string& work, int size)
{
    const std::string path = work + "/time_to_noise_scene_" + std::to_string(size) + ".json";
    std::ofstream out(path, std::ios::trunc);
    bench::write_description_json(out, description);
    out.close();
    if (!out)
        throw std::runtime_error("could not write " + path);
    return path;
}

// Both integrators and Cycles at each sample count, alternating, against references of their own.
void noise_section(const options_t& o, const bench::public_entry_t& entry, const boost::property_tree::ptree& description,
                   const std::string& work, const std::string* cycles_wrapper)
{
    // main has already set the description to o.size, so the view and the light's coverage lie on
    // the same pixel grid as the images and the mask.
    const bench::pinhole_view_t view = bench::view_of(description);
    const std::vector<std::uint8_t> coverage = bench::light_coverage(view, bench::emitting_quads(description));
    const std::vector<bool> mask = bench::grow_mask(coverage, o.size, o.size, 2);

    std::printf("%s at %d x %d, path length %d, %d threads, references of %d samples per pixel\n", o.scene.c_str(),
                o.size, o.size, description.get<int>("render.max_path_length"), o.threads, o.reference_spp);
    std::printf("MSE per colour channel against the reference; masked: without the light and 2 pixels around it; "
                "edge: the pixels the light's edge cuts\n");

    // Each renderer is measured against a reference of its own, so a lasting difference between
    // two renderers' images does not count as noise. Entries of a std::map stay in place when
    // others are added, so the references taken to them below remain valid.
    std::map<std::string, std::vector<float>> references;
    for (const std::string& integrator : o.integrators) {
        // Integrator, size, path length and sample count are in the name because the file's header
        // holds only the size. With a path length of 8 the defaults give
        // reference_path_128_8_16384.bin.
        const std::string name = "reference_" + integrator + "_" + std::to_string(o.size) + "_" +
                                 std::to_string(description.get<int>("render.max_path_length")) + "_" +
                                 std::to_string(o.reference_spp) + ".bin";
        const std::string stored = o.references.empty() ? std::string() : o.references + "/" + name;
        std::vector<float>& reference = references[integrator];
        // With no folder given the first test already decides, and no file is looked for.
        // Otherwise a successful read fills the map entry directly and the costly render is
        // skipped.
        if (stored.empty() || !read_reference(stored, o.size, o.size, reference)) {
            const render_t r = render_ours(entry, description, integrator, o.reference_spp);
            reference = r.rgba;
            std::printf("(%s reference: %.1f s at load %.2f, mean luminance %.6f)\n", integrator.c_str(), r.seconds,
                        r.load, bench::mean_luminance(reference));
            if (!stored.empty())
                write_reference(stored, o.size, o.size, reference);
        }
    }
    std::string description_file;
    if (cycles_wrapper) {
        // Written before the Cycles reference is rendered, as that render and the later ones at
        // this size read the same file.
        description_file = write_description(description, work, o.size);
        const std::string stored =
            o.references.empty() ? std::string()
                                 : o.references + "/reference_cycles_" + std::to_string(o.size) + "_" +
                                       std::to_string(description.get<int>("render.max_path_length")) + "_" +
                                       std::to_string(o.cycles_reference_spp) + ".bin";
        std::vector<float>& reference = references["cycles"];
        if (stored.empty() || !read_reference(stored, o.size, o.size, reference)) {
            const render_t r =
                render_cycles(*cycles_wrapper, description_file, work, o.size, o.threads, o.cycles_reference_spp);
            reference = r.rgba;
            std::printf("(Cycles reference of %d samples per pixel: %.1f s at load %.2f, mean luminance %.6f)\n",
                        o.cycles_reference_spp, r.seconds, r.load, bench::mean_luminance(r.rgba));
            if (!stored.empty())
                write_reference(stored, o.size, o.size, reference);
        }
        // the two renderers' references agree within their own noise where the scenes agree
        for (const std::string& integrator : o.integrators) {
            const bench::error_figures_t e = bench::error_figures(reference, references[integrator], mask, coverage);
            std::printf("(Cycles' reference against the %s reference: masked MSE %.5g, whole %.5g, mean luminance "
                        "%.6f against %.6f)\n",
                        integrator.c_str(), e.masked, e.whole, bench::mean_luminance(reference),
                        bench::mean_luminance(references[integrator]));
        }
    }
    std::printf("%-14s %7s %9s %9s %6s %12s %12s %12s %12s %10s\n", "renderer", "spp", "seconds", "CPU s", "load",
                "masked MSE", "whole MSE", "edge MSE", "s x masked", "mean lum");

    // Rows are added in the order of o.spp, so with each integrator listed once, index k belongs
    // to o.spp[k] for all renderers. The comparisons below rely on this.
    std::map<std::string, std::vector<row_t>> rows;
    // The sample count is the outer loop and the renderer the inner one, which keeps the renders
    // to be compared close together in time.
    for (const int spp : o.spp) {
        for (const std::string& integrator : o.integrators) {
            row_t row{integrator, render_ours(entry, description, integrator, spp), {}};
            row.errors = bench::error_figures(row.render.rgba, references[integrator], mask, coverage);
            print_row(row);
            rows[integrator].push_back(row);
        }
        if (cycles_wrapper) {
            row_t row{"cycles", render_cycles(*cycles_wrapper, description_file, work, o.size, o.threads, spp), {}};
            row.errors = bench::error_figures(row.render.rgba, references["cycles"], mask, coverage);
            print_row(row);
            rows["cycles"].push_back(row);
        }
    }
    // The rest compares with Cycles and picks a row from its list, which would be empty here.
    if (!cycles_wrapper)
        return;
    const std::vector<row_t>& cycles = rows["cycles"];
    std::printf("at equal samples per pixel, ours over Cycles' (masked MSE, edge MSE):\n");
    for (std::size_t k = 0; k < cycles.size(); ++k) {
        std::printf("  %5d spp", o.spp[k]);
        for (const std::string& integrator : o.integrators) {
            const row_t& row = rows[integrator][k];
            // A ratio below 1 means less error than Cycles at that count. The edge ratio is
            // printed as 0 when Cycles' edge error is 0, as there is nothing to divide by.
            std::printf("   %s %.3g, %.3g", integrator.c_str(), row.errors.masked / cycles[k].errors.masked,
                        cycles[k].errors.edge > 0.0 ? row.errors.edge / cycles[k].errors.edge : 0.0);
        }
        std::printf("\n");
    }
    // Time to Cycles' noise at 256 samples per pixel (else its middle sample count), from each of our renders at
    // its largest sample count (the error falls as 1/samples, so time × error is what a render needs per unit of
    // noise).
    const row_t* target = &cycles[cycles.size() / 2];
    for (const row_t& row : cycles)
        if (row.render.spp == 256.0)
            target = &row;
    std::printf("time to Cycles' masked MSE at %.0f spp (%.5g, %.3f s at load %.2f):\n", target->render.spp,
                target->errors.masked, target->render.seconds, target->render.load);
    // CPU seconds as well: on a machine shared with other work they vary less than the wall clock
    for (const std::string& integrator : o.integrators) {
        // This is the last count as given, so --spp has to be in ascending order for it to be the
        // largest.
        const row_t& last = rows[integrator].back();
        // For example 8 s at an error of 0.001 against a target of 0.004 give 8 * 0.001 / 0.004 =
        // 2 s.
        const double seconds = last.render.seconds * last.errors.masked / target->errors.masked;
        const double cpu = last.render.cpu * last.errors.masked / target->errors.masked;
        std::printf("  %-14s %.3f s, %.2f x Cycles' time; %.2f CPU s, %.2f x Cycles' CPU seconds\n",
                    integrator.c_str(), seconds, seconds / target->render.seconds, cpu,
                    target->render.cpu > 0.0 ? cpu / target->render.cpu : 0.0);
    }
}

// The path tracer beside Cycles in alternating pairs at one size and sample count.
void speed_section(const options_t& o, const bench::public_entry_t& entry, const boost::property_tree::ptree& base,
                   const std::string& work, const std::string* cycles_wrapper)
{
    const boost::property_tree::ptree description = sized(base, o.speed_size);
    std::printf("speed: path tracer at %d x %d, %d spp, %d threads, %d pairs\n", o.speed_size, o.speed_size,
                o.speed_spp, o.threads, o.speed_pairs);
    // One file serves all pairs, as the samples and threads are passed on the command line.
    const std::string description_file = cycles_wrapper ? write_description(description, work, o.speed_size) : "";
    for (int pair = 0; pair < o.speed_pairs; ++pair) {
        // The integrator is fixed to "path" whatever --integrators says. No thread count is
        // passed, so main's limit of o.threads applies, the same number Cycles is given.
        const render_t ours = render_ours(entry, description, "path", o.speed_spp);
        print_timing("ours", o.threads, ours);
        // Without Cycles our renders are still repeated, which shows how much their time varies.
        if (!cycles_wrapper)
            continue;
        const render_t theirs =
            render_cycles(*cycles_wrapper, description_file, work, o.speed_size, o.threads, o.speed_spp);
        print_timing("cycles", o.threads, theirs);
        // 3 s of ours against 4 s of Cycles print as 0.750, so a value below 1 means ours was
        // faster.
        std::printf("  pair %d: time %.3f, CPU seconds %.3f (ours over Cycles')\n", pair + 1,
                    ours.seconds / theirs.seconds, theirs.cpu > 0.0 ? ours.cpu / theirs.cpu : 0.0);
    }
}

// Samples per second of the path tracer and of Cycles on each thread count, against the first count.
void scaling_section(const options_t& o, const bench::public_entry_t& entry, const boost::property_tree::ptree& base,
                     const std::string& work, const std::string* cycles_wrapper)
{
    const boost::property_tree::ptree description = sized(base, o.scaling_size);
    std::printf("scaling: path tracer at %d x %d, %d spp\n", o.scaling_size, o.scaling_size, o.scaling_spp);
    const std::string description_file = cycles_wrapper ? write_description(description, work, o.scaling_size) : "";
    // Zero means "not measured yet". The first count in the list sets the base for both renderers,
    // whatever that count is, so its own line shows 1.00 x.
    double ours_first = 0.0, theirs_first = 0.0;
    for (const int threads : o.scaling_threads) {
        const render_t ours = render_ours(entry, description, "path", o.scaling_spp, threads);
        print_timing("ours", threads, ours);
        if (ours_first == 0.0)
            ours_first = ours.samples_per_second();
        // Stays 0 without Cycles, and its column then prints 0.00.
        double theirs_scaling = 0.0;
        if (cycles_wrapper) {
            const render_t theirs =
                render_cycles(*cycles_wrapper, description_file, work, o.scaling_size, threads, o.scaling_spp);
            print_timing("cycles", threads, theirs);
            if (theirs_first == 0.0)
                theirs_first = theirs.samples_per_second();
            // Each renderer is set against its own first rate, so this shows how well it uses more
            // threads and not which one is faster. From 1 to 6.8 million samples per second is
            // 6.80 x.
            theirs_scaling = theirs.samples_per_second() / theirs_first;
        }
        std::printf("  %d threads: ours %.2f x, Cycles %.2f x the samples per second of %d threads\n", threads,
                    ours.samples_per_second() / ours_first, theirs_scaling, o.scaling_threads.front());
    }
}

} // namespace

// The try block covers the whole body, so a bad option, an unreadable scene or a failed Blender
// run ends in one message on stderr and exit code 1.
int main(int argc, char** argv)
try {
    const options_t o = parse(argc, argv);
    boost::property_tree::ptree description;
    boost::property_tree::read_json(o.scene, description);
    description = sized(description, o.size);
    // Goes into the description before any section copies it, so the scenes built and the files
    // written for Blender carry the same thread count.
    description.put("render.threads", o.threads);
    // Must live as long as main does, because the limit ends when this object is destroyed.
    tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(o.threads));
    // mkdir() fails harmlessly when the folder is already there from an earlier run. It makes only
    // the last folder of the path, so the parent has to exist.
    if (!o.references.empty())
        mkdir(o.references.c_str(), 0777);
    const std::string work = o.references.empty() ? std::string(".") : o.references;
    std::string wrapper;
    if (on_path("blender"))
        wrapper = write_cycles_wrapper(work, o.cycles_script);
    else
        std::printf("no blender on the PATH: Cycles not measured\n");
    // A null pointer tells all three sections that Cycles is not measured.
    const std::string* cycles = wrapper.empty() ? nullptr : &wrapper;

    // Shared by all renders of the run, while render_ours() builds a new scene from it each time.
    const bench::public_entry_t entry;
    if (wanted(o, "noise"))
        noise_section(o, entry, description, work, cycles);
    if (wanted(o, "speed"))
        speed_section(o, entry, description, work, cycles);
    if (wanted(o, "scaling"))
        scaling_section(o, entry, description, work, cycles);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "time_to_noise: %s\n", e.what());
    return 1;
}
