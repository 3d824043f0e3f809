/*
 * Turns a scene description and two rendered images into error figures kept apart by where the
 * light falls. The description yields a pinhole view and the emitting quads; these are projected
 * to pixel polygons and sampled into a coverage value per pixel. That coverage is used twice:
 * grown by a margin it becomes the mask of pixels to leave out, and unchanged it picks out the
 * edge pixels. Nothing is kept between calls, so the caller passes each result on, with every
 * array in the same row-by-row order. Malformed input ends in std::runtime_error.
 */
#include "bench/noise_figures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvel::bench {

namespace {

vec3_t sub(const vec3_t& a, const vec3_t& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const vec3_t& a, const vec3_t& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec3_t cross(const vec3_t& a, const vec3_t& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
vec3_t normalised(const vec3_t& a)
{
    const double l = std::sqrt(dot(a, a));
    // Written as a negated comparison so that a NaN length is refused along with zero.
    if (!(l > 0.0))
        throw std::runtime_error("the camera's view has a zero-length axis");
    return {a[0] / l, a[1] / l, a[2] / l};
}

vec3_t vec3_of(const boost::property_tree::ptree& list)
{
    vec3_t v{};
    std::size_t i = 0;
    for (const auto& item : list) {
        // Tested before the write, so a fourth number throws instead of landing past the end of v.
        if (i == 3)
            throw std::runtime_error("a vector of more than three numbers");
        v[i++] = item.second.get_value<double>();
    }
    if (i != 3)
        throw std::runtime_error("a vector of fewer than three numbers");
    return v;
}

// Inside a convex polygon given in either winding (points on an edge count as inside).
bool inside(const std::vector<std::array<double, 2>>& polygon, double x, double y)
{
    // The cross product's sign tells on which side of an edge the point lies. An inside point sees
    // one sign all the way round, whichever the winding, and a zero sets neither flag.
    bool negative = false, positive = false;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        const double side = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        negative = negative || side < 0.0;
        positive = positive || side > 0.0;
    }
    return !(negative && positive);
}

// The camera's axes, and the half height and half width of its image at unit distance.
struct camera_frame_t {
    vec3_t forward, right, upward;
    double half_height, half_width;
};

camera_frame_t frame_of(const pinhole_view_t& view)
{
    camera_frame_t f;
    f.forward = normalised(sub(view.target, view.eye));
    // The cross product of forward and up is shorter than 1 unless they are perpendicular, so it
    // needs normalising; if they are parallel it is zero and this throws. The next cross product
    // joins two perpendicular unit vectors and is already of unit length.
    f.right = normalised(cross(f.forward, view.up));
    f.upward = cross(f.right, f.forward);
    // Dividing by 360 rather than 180 halves the angle as it converts to radians: 90 degrees gives
    // tan(45°) = 1.
    f.half_height = std::tan(view.vertical_fov_degrees * 3.14159265358979323846 / 360.0);
    f.half_width = f.half_height * static_cast<double>(view.width) / static_cast<double>(view.height);
    return f;
}

} // namespace

bool pinhole_view_t::project(const vec3_t& point, double& x, double& y) const
{
    const camera_frame_t f = frame_of(*this);
    const vec3_t d = sub(point, eye);
    const double z = dot(d, f.forward);
    // A point level with the eye is refused too, since z divides below. x and y are then left
    // unwritten.
    if (!(z > 0.0))
        return false;
    const double nx = dot(d, f.right) / (z * f.half_width);
    const double ny = dot(d, f.upward) / (z * f.half_height);
    // nx and ny run from -1 to 1 across the image, and ny is flipped because rows count downwards.
    // With a width of 8, nx = 0.5 gives x = 6. Points outside the image still get a position,
    // beyond its bounds.
    x = 0.5 * (nx + 1.0) * width;
    y = 0.5 * (1.0 - ny) * height;
    return true;
}

vec3_t pinhole_view_t::direction(double x, double y) const
{
    const camera_frame_t f = frame_of(*this);
    const double nx = (2.0 * x / width - 1.0) * f.half_width;
    const double ny = (1.0 - 2.0 * y / height) * f.half_height;
    // Left unnormalised: the forward part keeps weight 1, so scaling the result by a point's depth
    // leads from the eye to that point.
    return {f.forward[0] + nx * f.right[0] + ny * f.upward[0], f.forward[1] + nx * f.right[1] + ny * f.upward[1],
            f.forward[2] + nx * f.right[2] + ny * f.upward[2]};
}

pinhole_view_t view_of(const boost::property_tree::ptree& description)
{
    pinhole_view_t view;
    const auto& camera = description.get_child("camera");
    view.eye = vec3_of(camera.get_child("eye"));
    view.target = vec3_of(camera.get_child("target"));
    view.up = vec3_of(camera.get_child("up"));
    view.vertical_fov_degrees = camera.get<double>("vertical_fov_degrees");
    view.width = description.get<int>("image.width");
    view.height = description.get<int>("image.height");
    if (view.width < 1 || view.height < 1)
        throw std::runtime_error("the image has no pixel");
    return view;
}

std::vector<std::vector<vec3_t>> emitting_quads(const boost::property_tree::ptree& description)
{
    std::vector<std::vector<vec3_t>> quads;
    for (const auto& quad : description.get_child("quads")) {
        // Only the key's presence is tested, so a quad that lists zero radiance still counts as a
        // light.
        if (!quad.second.get_child_optional("emitted_radiance_rgb"))
            continue;
        std::vector<vec3_t> corners;
        for (const auto& vertex : quad.second.get_child("vertices"))
            corners.push_back(vec3_of(vertex.second));
        quads.push_back(std::move(corners));
    }
    return quads;
}

std::vector<std::uint8_t> light_coverage(const pinhole_view_t& view, const std::vector<std::vector<vec3_t>>& quads)
{
    constexpr int points = 8;
    const std::size_t pixels = static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height);
    std::vector<int> covered(pixels, 0);
    for (const auto& quad : quads) {
        std::vector<std::array<double, 2>> polygon;
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const vec3_t& corner : quad) {
            double x = 0.0, y = 0.0;
            if (!view.project(corner, x, y))
                throw std::runtime_error("a light's corner lies behind the camera");
            polygon.push_back({x, y});
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        // With no corners there is no side to disagree, so inside() would accept every point, and
        // the bounds would still hold their 1e300 start values.
        if (polygon.size() < 3)
            continue;
        // Clamping keeps the indexes within the image. A quad wholly off it gives an empty range:
        // x from 12 to 16 on a width of 8 yields first_x 12 and last_x 7, and the loop does not
        // run.
        const int first_x = std::max(0, static_cast<int>(std::floor(x0))), last_x = std::min(view.width - 1, static_cast<int>(std::floor(x1)));
        const int first_y = std::max(0, static_cast<int>(std::floor(y0))), last_y = std::min(view.height - 1, static_cast<int>(std::floor(y1)));
        for (int py = first_y; py <= last_y; ++py)
            for (int px = first_x; px <= last_x; ++px) {
                int in = 0;
                for (int j = 0; j < points; ++j)
                    for (int i = 0; i < points; ++i)
                        in += inside(polygon, px + (i + 0.5) / points, py + (j + 0.5) / points) ? 1 : 0;
                int& total = covered[static_cast<std::size_t>(py) * view.width + px];
                // Counts add up over the quads, so two that take 32 points each make a full pixel.
                // The cap holds overlapping quads at 64, the exact value tested for full coverage
                // below.
                total = std::min(points * points, total + in);
            }
    }
    std::vector<std::uint8_t> coverage(pixels, 0);
    for (std::size_t i = 0; i < pixels; ++i)
        coverage[i] = covered[i] == 0 ? 0 : covered[i] == points * points ? 2 : 1;
    return coverage;
}

std::vector<bool> grow_mask(const std::vector<std::uint8_t>& coverage, int width, int height, int margin)
{
    if (coverage.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::runtime_error("the coverage does not match the image size");
    std::vector<bool> mask(coverage.size(), false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Cut pixels grow the mask just as full ones do. A pixel at column 1, row 5 of an 8 ×
            // 8 image with margin 2 marks columns 0 to 3 and rows 3 to 7.
            if (!coverage[static_cast<std::size_t>(y) * width + x])
                continue;
            for (int v = std::max(0, y - margin); v <= std::min(height - 1, y + margin); ++v)
                for (int u = std::max(0, x - margin); u <= std::min(width - 1, x + margin); ++u)
                    mask[static_cast<std::size_t>(v) * width + u] = true;
        }
    return mask;
}

error_figures_t error_figures(const std::vector<float>& image, const std::vector<float>& reference,
                              const std::vector<bool>& mask, const std::vector<std::uint8_t>& coverage)
{
    const std::size_t pixels = image.size() / 4;
    // The remainder is checked as well because the division above rounds down and would hide an
    // incomplete last pixel.
    if (image.size() != reference.size() || image.size() % 4 != 0 || mask.size() != pixels ||
        coverage.size() != pixels)
        throw std::runtime_error("the images, mask and coverage differ in size");
    double whole = 0.0, masked = 0.0, edge = 0.0;
    error_figures_t figures;
    for (std::size_t p = 0; p < pixels; ++p) {
        double e = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double d = static_cast<double>(image[4 * p + c]) - static_cast<double>(reference[4 * p + c]);
            e += d * d;
        }
        whole += e;
        // A true mask entry means left out, so this sums the pixels away from the light. The edge
        // sum below ignores the mask, as cut pixels normally lie under it.
        if (!mask[p]) {
            masked += e;
            ++figures.masked_pixels;
        }
        if (coverage[p] == 1) {
            edge += e;
            ++figures.edge_pixels;
        }
    }
    if (pixels == 0 || figures.masked_pixels == 0)
        throw std::runtime_error("the mask leaves no pixel to measure");
    // Each sum holds three channels per pixel, hence the 3: squared errors of 9, 4 and 1 over four
    // pixels give 14 / 12.
    figures.whole = whole / (3.0 * static_cast<double>(pixels));
    figures.masked = masked / (3.0 * static_cast<double>(figures.masked_pixels));
    figures.edge = figures.edge_pixels ? edge / (3.0 * static_cast<double>(figures.edge_pixels)) : 0.0;
    return figures;
}

} // namespace quorvel::bench
