// What the X server shows of a render view, for the end-to-end test of the real program.
//   view_screen grab out.ppm                 the whole screen as a binary PPM
//   view_screen check early.ppm late.ppm reference.pfm [canvas.txt]
// `check` finds the Cornell box by its walls (strongly red and strongly green pixels), requires both walls
// on the later grab, requires the two grabs to differ inside the box (the render went on converging), and
// compares each wall's mean colour with the same wall of the program's own picture (a PFM of the renderer's
// output, shown with gamma 1/2.2). With a fourth argument it writes the centre of the walls' bounding box
// there ("x y"), where the test aims its drag. Exit 0 when every check holds; the findings are printed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/application/x_screen.h"

namespace {

struct picture_t {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3]; }
};

bool grab(picture_t& picture)
{
    dorevezuvi::x_screen_t screen;
    if (!dorevezuvi::grab_x_screen(screen))
        return false;
    picture.width = screen.width;
    picture.height = screen.height;
    picture.rgb = std::move(screen.rgb);
    return true;
}

bool write_ppm(const std::string& path, const picture_t& picture)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    return bool(out);
}

bool read_ppm(const std::string& path, picture_t& picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0 || picture.width > 16384 ||
        picture.height > 16384)
        return false;
    picture.rgb.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    return bool(in);
}

// A colour PFM (rows from the bottom, little-endian for a negative scale) shown as 8 bits with gamma 1/2.2.
bool read_pfm(const std::string& path, picture_t& picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    double scale = 0;
    in >> magic >> picture.width >> picture.height >> scale;
    in.get();
    if (magic != "PF" || scale >= 0 || picture.width <= 0 || picture.height <= 0 || picture.width > 16384 ||
        picture.height > 16384)
        return false;
    std::vector<float> values(std::size_t(picture.width) * std::size_t(picture.height) * 3);
    in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
    if (!in)
        return false;
    picture.rgb.resize(values.size());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width * 3; ++x) {
            const float v = values[std::size_t(picture.height - 1 - y) * std::size_t(picture.width) * 3 + std::size_t(x)];
            const float shown = 255.0f * std::clamp(std::pow(std::max(v, 0.0f), 1.0f / 2.2f), 0.0f, 1.0f);
            picture.rgb[std::size_t(y) * std::size_t(picture.width) * 3 + std::size_t(x)] = static_cast<unsigned char>(shown);
        }
    return true;
}

bool is_red(const unsigned char* p) { return p[0] > 60 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; }
bool is_green(const unsigned char* p) { return p[1] > 40 && p[1] * 10 > 14 * p[0] && p[1] > 2 * p[2]; }

struct walls_t {
    long red = 0, green = 0;
    double red_mean[3] = {0, 0, 0}, green_mean[3] = {0, 0, 0};
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

walls_t find_walls(const picture_t& picture)
{
    walls_t walls;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.at(x, y);
            const bool red = is_red(p), green = is_green(p);
            if (!red && !green)
                continue;
            double* mean = red ? walls.red_mean : walls.green_mean;
            (red ? walls.red : walls.green) += 1;
            for (int c = 0; c < 3; ++c)
                mean[c] += p[c];
            walls.left = std::min(walls.left, x), walls.right = std::max(walls.right, x);
            walls.top = std::min(walls.top, y), walls.bottom = std::max(walls.bottom, y);
        }
    for (int c = 0; c < 3; ++c) {
        if (walls.red > 0)
            walls.red_mean[c] /= double(walls.red);
        if (walls.green > 0)
            walls.green_mean[c] /= double(walls.green);
    }
    return walls;
}

// How far a wall's mean on screen may stand from the program's picture, in 8-bit levels. The picture is
// written after a few passes (about two samples a pixel) and the late grab shows the render some fifteen
// seconds on: on the green wall the two stand about 15/27-32/25 levels apart, the converged screen always
// the lighter, so a tolerance of 30 failed one run in three or more.
constexpr double wall_tolerance = 45;

int check(const std::string& early_path, const std::string& late_path, const std::string& reference_path, const char* centre_path)
{
    picture_t early, late, reference;
    if (!read_ppm(early_path, early) || !read_ppm(late_path, late) || !read_pfm(reference_path, reference)) {
        std::cout << "unreadable input\n";
        return 2;
    }
    bool ok = true;
    const walls_t shown = find_walls(late), expected = find_walls(reference);
    std::cout << "screen: red wall " << shown.red << " px, green wall " << shown.green << " px, box (" << shown.left << ", "
              << shown.top << ") to (" << shown.right << ", " << shown.bottom << ")\n";
    if (shown.red < 500 || shown.green < 500) {
        std::cout << "the screen does not show both walls\n";
        ok = false;
    }
    long changed = 0;
    if (early.width == late.width && early.height == late.height && shown.right >= 0)
        for (int y = shown.top; y <= shown.bottom; ++y)
            for (int x = shown.left; x <= shown.right; ++x)
                if (std::memcmp(early.at(x, y), late.at(x, y), 3) != 0)
                    ++changed;
    std::cout << "pixels changed inside the box between the grabs: " << changed << '\n';
    if (changed < 50) {
        std::cout << "the picture did not change\n";
        ok = false;
    }
    for (int wall = 0; wall < 2; ++wall) {
        const double* a = wall == 0 ? shown.red_mean : shown.green_mean;
        const double* b = wall == 0 ? expected.red_mean : expected.green_mean;
        std::cout << (wall == 0 ? "red" : "green") << " wall mean: screen " << a[0] << ' ' << a[1] << ' ' << a[2]
                  << ", program's picture " << b[0] << ' ' << b[1] << ' ' << b[2] << '\n';
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > wall_tolerance) {
                std::cout << "the wall's colour is far from the program's own picture\n";
                ok = false;
                break;
            }
    }
    if (centre_path && shown.right >= 0)
        std::ofstream(centre_path) << (shown.left + shown.right) / 2 << ' ' << (shown.top + shown.bottom) / 2 << '\n';
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "grab" && argc == 3) {
        picture_t picture;
        return grab(picture) && write_ppm(argv[2], picture) ? 0 : 1;
    }
    if (mode == "check" && (argc == 5 || argc == 6))
        return check(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
    std::cerr << "usage: view_screen grab out.ppm | view_screen check early.ppm late.ppm reference.pfm [centre.txt]\n";
    return 2;
}
