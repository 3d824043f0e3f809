// Noise figures of a rendered quad scene against a reference image: which pixels the light covers as the
// scene's pinhole camera sees it, and mean squared errors over the whole image, over the image with the
// light and a margin around it left out, and over the pixels the light's edge cuts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <boost/property_tree/ptree.hpp>

namespace quorvel::bench {

using vec3_t = std::array<double, 3>;

// The scene description's pinhole camera (eye, target, up, vertical field of view) over an image of
// width × height pixels, rows from the top.
struct pinhole_view_t {
    vec3_t eye{}, target{}, up{};
    double vertical_fov_degrees = 0.0;
    int width = 0;
    int height = 0;

    // The point's position in pixels (x to the right, y down); false when it lies behind the camera.
    bool project(const vec3_t& point, double& x, double& y) const;
    // The direction from the eye through the image position (x, y) in pixels, whose projection that
    // position is; its component along the view axis is 1.
    vec3_t direction(double x, double y) const;
};

pinhole_view_t view_of(const boost::property_tree::ptree& description);

// Per pixel: 0 where the light covers nothing of the pixel, 2 where it covers all of it, 1 where its edge
// cuts the pixel; read from 8 × 8 points inside each pixel. `quads` are the light's polygons (convex, their
// corners in order); a polygon with a corner behind the camera throws std::runtime_error.
std::vector<std::uint8_t> light_coverage(const pinhole_view_t& view, const std::vector<std::vector<vec3_t>>& quads);

// The quads of the description that emit.
std::vector<std::vector<vec3_t>> emitting_quads(const boost::property_tree::ptree& description);

// True for pixels within `margin` pixels (in rows and columns, diagonals included) of a covered pixel.
std::vector<bool> grow_mask(const std::vector<std::uint8_t>& coverage, int width, int height, int margin);

struct error_figures_t {
    double whole = 0.0;   // mean over every pixel and the three colour channels
    double masked = 0.0;  // the same over the pixels the mask leaves
    double edge = 0.0;    // the same over the pixels the light's edge cuts (0 when there are none)
    std::size_t masked_pixels = 0;
    std::size_t edge_pixels = 0;
};

// Squared errors of RGBA images (alpha not read), equal in size. Throws std::runtime_error when the sizes
// differ or the mask leaves no pixel.
error_figures_t error_figures(const std::vector<float>& image, const std::vector<float>& reference,
                              const std::vector<bool>& mask, const std::vector<std::uint8_t>& coverage);

} // namespace quorvel::bench
