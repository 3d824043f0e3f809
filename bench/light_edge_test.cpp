// The light's edge: a lamp panel standing on a grey floor, seen from 70 degrees off its normal, so that its
// edges cut pixels against the black background and against the floor it lights. Each pixel's expectation
// is known exactly: the panel's share of the pixel times its radiance, plus the floor's radiance integrated
// over the floor's share (Lambert's formula gives the light a polygon of uniform radiance sends to a point;
// the floor sees nothing else, and the panel reflects nothing). Both integrators render it through the
// public entry in blocks of passes, whose spread gives each pixel's standard error: the pixels the edge
// cuts, and the floor's pixels beside them, lie within their noise one by one and as groups.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bench/cornell_box_scene.h"
#include "bench/noise_figures.h"

namespace quorvel::bench {
namespace {

using boost::property_tree::ptree;
using point_t = std::array<double, 2>;
using polygon_t = std::vector<point_t>;

constexpr double pi = 3.14159265358979323846;
constexpr int size = 16;
constexpr double floor_reflectance = 0.5;

const std::vector<vec3_t> panel = {{-1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 0.0, 0.9}, {-1.0, 0.0, 0.75}};
const std::vector<vec3_t> floor_quad = {{-2.5, -2.5, 0.0}, {2.5, -2.5, 0.0}, {2.5, 0.0, 0.0}, {-2.5, 0.0, 0.0}};

ptree list_of(const vec3_t& v)
{
    ptree list;
    for (double x : v) {
        ptree item;
        item.put_value(x);
        list.push_back({"", item});
    }
    return list;
}

ptree quad_of(const std::vector<vec3_t>& corners, const char* colour_key, double colour)
{
    ptree quad, vertices;
    for (const vec3_t& c : corners)
        vertices.push_back({"", list_of(c)});
    quad.add_child("vertices", vertices);
    quad.add_child(colour_key, list_of({colour, colour, colour}));
    return quad;
}

// The panel faces the camera, which looks at it from 70 degrees off its normal; its top edge slopes, so
// the pixels it cuts are cut at many heights.
ptree description(const std::string& integrator, int samples_per_pixel)
{
    ptree d;
    d.add_child("camera.eye", list_of({-3.5, -1.3, 0.9}));
    d.add_child("camera.target", list_of({0.0, 0.0, 0.45}));
    d.add_child("camera.up", list_of({0.0, 0.0, 1.0}));
    d.put("camera.vertical_fov_degrees", 30.0);
    d.put("image.width", size);
    d.put("image.height", size);
    d.put("render.integrator", integrator);
    d.put("render.samples_per_pixel", samples_per_pixel);
    d.put("render.max_path_length", 8);
    ptree quads;
    quads.push_back({"", quad_of(floor_quad, "reflectance_rgb", floor_reflectance)});
    quads.push_back({"", quad_of(panel, "emitted_radiance_rgb", 1.0)});
    d.add_child("quads", quads);
    return d;
}

// The part of a convex polygon on the side of a line where `side` is not negative.
polygon_t clipped(const polygon_t& polygon, const std::array<double, 3>& line)
{
    const auto side = [&](const point_t& p) { return line[0] * p[0] + line[1] * p[1] + line[2]; };
    polygon_t out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const point_t& a = polygon[i];
        const point_t& b = polygon[(i + 1) % polygon.size()];
        const double sa = side(a), sb = side(b);
        if (sa >= 0.0)
            out.push_back(a);
        if ((sa >= 0.0) != (sb >= 0.0)) {
            const double t = sa / (sa - sb);
            out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
        }
    }
    return out;
}

polygon_t inside_pixel(polygon_t polygon, int column, int row)
{
    const double x = column, y = row;
    for (const std::array<double, 3>& line : {std::array<double, 3>{1.0, 0.0, -x}, {-1.0, 0.0, x + 1.0},
                                              {0.0, 1.0, -y}, {0.0, -1.0, y + 1.0}})
        polygon = clipped(polygon, line);
    return polygon;
}

double area_of(const polygon_t& p)
{
    double twice = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i)
        twice += p[i][0] * p[(i + 1) % p.size()][1] - p[(i + 1) % p.size()][0] * p[i][1];
    return 0.5 * std::fabs(twice);
}

polygon_t projected(const pinhole_view_t& view, const std::vector<vec3_t>& corners)
{
    polygon_t out;
    for (const vec3_t& c : corners) {
        point_t p{};
        EXPECT_TRUE(view.project(c, p[0], p[1]));
        out.push_back(p);
    }
    return out;
}

vec3_t minus(const vec3_t& a, const vec3_t& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Irradiance at a floor point from the panel at unit radiance (Lambert's formula for a polygon).
double panel_irradiance(const vec3_t& point)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < panel.size(); ++i) {
        vec3_t a = minus(panel[i], point), b = minus(panel[(i + 1) % panel.size()], point);
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        const double cosine = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
        const double angle = std::acos(std::clamp(cosine, -1.0, 1.0));
        // the z component of a x b, over its length: the floor's normal is +z
        const vec3_t n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0)
            sum += angle * n[2] / length;
    }
    return 0.5 * std::fabs(sum);
}

// The floor's radiance, at unit panel radiance, where the ray through image position p meets it.
double floor_radiance(const pinhole_view_t& view, const point_t& p)
{
    const vec3_t d = view.direction(p[0], p[1]);
    const double t = -view.eye[2] / d[2];
    const vec3_t at{view.eye[0] + t * d[0], view.eye[1] + t * d[1], 0.0};
    return floor_reflectance / pi * panel_irradiance(at);
}

// The integral of the floor's radiance over a convex region of the image: a fan of triangles, each mapped
// from the unit square, 8 x 8 Gauss points on each.
double floor_integral(const pinhole_view_t& view, const polygon_t& region)
{
    static const double nodes[8] = {0.0198550717512319, 0.1016667612931866, 0.2372337950418355, 0.4082826787521751,
                                    0.5917173212478249, 0.7627662049581645, 0.8983332387068134, 0.9801449282487681};
    static const double weights[8] = {0.0506142681451881, 0.1111905172266872, 0.1568533229389436, 0.1813418916891810,
                                      0.1813418916891810, 0.1568533229389436, 0.1111905172266872, 0.0506142681451881};
    double sum = 0.0;
    for (std::size_t k = 1; k + 1 < region.size(); ++k) {
        const point_t &a = region[0], &b = region[k], &c = region[k + 1];
        const double twice_area = std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                const double u = nodes[i], v = nodes[j];
                const point_t p{a[0] + u * (b[0] - a[0]) + u * v * (c[0] - b[0]),
                                a[1] + u * (b[1] - a[1]) + u * v * (c[1] - b[1])};
                sum += weights[i] * weights[j] * twice_area * u * floor_radiance(view, p);
            }
    }
    return sum;
}

// One pixel's exact figures at unit panel radiance.
struct pixel_truth_t {
    double panel_share = 0.0; // of the pixel's area
    double floor_share = 0.0;
    double mean = 0.0;        // the pixel's expected value
};

std::vector<pixel_truth_t> truths(const pinhole_view_t& view)
{
    const polygon_t panel_image = projected(view, panel);
    const polygon_t floor_image = projected(view, floor_quad);
    std::vector<pixel_truth_t> out(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            pixel_truth_t& t = out[static_cast<std::size_t>(y * size + x)];
            t.panel_share = area_of(inside_pixel(panel_image, x, y));
            const polygon_t floor_part = inside_pixel(floor_image, x, y);
            t.floor_share = area_of(floor_part);
            // the panel stands on the floor's far edge: neither hides the other
            t.mean = t.panel_share + floor_integral(view, floor_part);
        }
    return out;
}

// The render after each of `blocks` runs of passes of `samples_per_block` samples per pixel: the mean of
// each pixel's red, green and blue (the scene is grey) and the samples per pixel behind each image.
struct blocks_t {
    std::vector<std::vector<double>> images;
    std::vector<double> samples;
};

blocks_t render_blocks(const std::string& integrator, int samples_per_block, int blocks)
{
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 4);
    const public_entry_t entry;
    const built_scene_t scene = build_quad_scene(entry, description(integrator, samples_per_block));
    blocks_t out;
    for (int b = 1; b <= blocks; ++b) {
        // each call resumes the render where the last one paused it
        const render_result_t result = render_to(scene, b * samples_per_block);
        std::vector<double> grey(static_cast<std::size_t>(size * size));
        for (std::size_t i = 0; i < grey.size(); ++i)
            grey[i] = (result.rgba[4 * i] + result.rgba[4 * i + 1] + result.rgba[4 * i + 2]) / 3.0;
        out.images.push_back(grey);
        out.samples.push_back(static_cast<double>(result.stats.total_samples) / (size * size));
    }
    return out;
}

// The mean of independent blocks of samples, given each block's mean and size, and its standard error
// from the blocks' spread.
struct estimate_t {
    double mean = 0.0;
    double error = 0.0;
};

estimate_t of_blocks(const std::vector<double>& means, const std::vector<double>& sizes)
{
    estimate_t e;
    double total = 0.0;
    for (std::size_t j = 0; j < means.size(); ++j) {
        e.mean += sizes[j] * means[j];
        total += sizes[j];
    }
    e.mean /= total;
    double spread = 0.0;
    for (std::size_t j = 0; j < means.size(); ++j)
        spread += sizes[j] * (means[j] - e.mean) * (means[j] - e.mean);
    e.error = std::sqrt(spread / static_cast<double>(means.size() - 1) / total);
    return e;
}

TEST(LightEdge, EdgePixelsOfBothIntegratorsLieWithinTheirNoise)
{
    const pinhole_view_t view = view_of(description("path", 1));
    const std::vector<pixel_truth_t> truth = truths(view);
    const auto cut = [](const pixel_truth_t& t) { return t.panel_share > 1e-6 && t.panel_share < 1.0 - 1e-9; };
    // the pixels the panel's edge cuts, and the floor's whole pixels beside them, where the panel's light
    // reaches the floor at its brightest
    std::vector<std::size_t> panel_pixels, tested, against_background, against_floor, floor_beside;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * size + x);
            const pixel_truth_t& t = truth[i];
            bool beside = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    beside = beside || (x + dx >= 0 && x + dx < size && y + dy >= 0 && y + dy < size &&
                                        cut(truth[static_cast<std::size_t>((y + dy) * size + x + dx)]));
            if (t.panel_share >= 1.0 - 1e-9)
                panel_pixels.push_back(i);
            else if (cut(t))
                (t.floor_share > 1e-6 ? against_floor : against_background).push_back(i);
            else if (t.floor_share >= 1.0 - 1e-9 && beside)
                floor_beside.push_back(i);
            if (cut(t) || (t.floor_share >= 1.0 - 1e-9 && beside))
                tested.push_back(i);
        }
    // the scene shows what the test is about: a panel whose edges cut many pixels, against both
    ASSERT_GE(panel_pixels.size(), 10u);
    ASSERT_GE(against_background.size(), 10u);
    ASSERT_GE(against_floor.size(), 5u);
    ASSERT_GE(floor_beside.size(), 5u);

    // Passes are independent: the spread of blocks of them gives each pixel's standard error, whatever
    // the correlations the sampler makes inside a pass or between pixels. 32 blocks leave 31 degrees of
    // freedom, under which 5.5 standard errors or more happen about once in 200,000 times.
    constexpr int blocks = 32;
    constexpr double bound = 5.5;
    for (const char* integrator : {"bidirectional", "path"}) {
        SCOPED_TRACE(integrator);
        const blocks_t render = render_blocks(integrator, 32, blocks);
        // each block's own mean, and its residual from the truth at the panel's radiance as this block
        // rendered it (the radiance went through the spectra and back)
        std::vector<double> sizes;
        std::vector<std::vector<double>> residuals(truth.size());
        for (int j = 0; j < blocks; ++j) {
            const double before = j == 0 ? 0.0 : render.samples[j - 1];
            const double size_j = render.samples[j] - before;
            ASSERT_GT(size_j, 0.0);
            sizes.push_back(size_j);
            std::vector<double> block(truth.size());
            for (std::size_t i = 0; i < truth.size(); ++i)
                block[i] = (render.samples[j] * render.images[j][i] -
                            (j == 0 ? 0.0 : before * render.images[j - 1][i])) / size_j;
            double radiance = 0.0;
            for (std::size_t i : panel_pixels)
                radiance += block[i];
            radiance /= static_cast<double>(panel_pixels.size());
            for (std::size_t i = 0; i < truth.size(); ++i)
                residuals[i].push_back(block[i] - radiance * truth[i].mean);
        }

        double largest = 0.0;
        for (std::size_t i : tested) {
            const estimate_t e = of_blocks(residuals[i], sizes);
            largest = std::max(largest, std::fabs(e.mean) / e.error);
            EXPECT_LE(std::fabs(e.mean), bound * e.error)
                << "pixel " << i % size << ", " << i / size << " (panel share " << truth[i].panel_share
                << ", floor share " << truth[i].floor_share << ") is off by " << e.mean << ", standard error " << e.error;
        }
        // a bias along a whole edge shows in the mean of its pixels long before it shows in any one
        const struct {
            const char* name;
            const std::vector<std::size_t>& pixels;
        } groups[] = {{"where the panel's edge lies against the background", against_background},
                      {"where the panel's edge lies against the floor", against_floor},
                      {"of the floor beside the panel's edge", floor_beside}};
        for (const auto& group : groups) {
            std::vector<double> means(blocks, 0.0);
            for (std::size_t i : group.pixels)
                for (int j = 0; j < blocks; ++j)
                    means[j] += residuals[i][j] / static_cast<double>(group.pixels.size());
            const estimate_t e = of_blocks(means, sizes);
            largest = std::max(largest, std::fabs(e.mean) / e.error);
            EXPECT_LE(std::fabs(e.mean), bound * e.error)
                << "the pixels " << group.name << " are off by " << e.mean
                << " on average, standard error " << e.error;
        }
        RecordProperty(std::string(integrator) + "_largest_deviation", std::to_string(largest));
    }
}

} // namespace
} // namespace quorvel::bench
