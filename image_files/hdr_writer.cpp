// The Radiance RGBE writer: a short header, then flat (not run-length encoded) rows of R, G, B, E.
#include "image_files/writers.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "image_files/output_file.h"

namespace image_files {

void float_to_rgbe(float red, float green, float blue, std::uint8_t out[4])
{
    // what no caller should send still gets a defined pixel: not-a-number and negatives are 0, and the
    // largest value keeps the exponent within its byte
    constexpr float largest = 1.7014117e38f; // just below 2^127
    auto limit = [](float c) { return c > 0.0f ? (c < largest ? c : largest) : 0.0f; };
    red = limit(red);
    green = limit(green);
    blue = limit(blue);
    const float m = std::max(red, std::max(green, blue));
    if (m < 1e-32f) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    int e = 0;
    const float f = std::frexp(m, &e);
    const float s = f * 256.0f / m;
    out[0] = static_cast<std::uint8_t>(red * s);
    out[1] = static_cast<std::uint8_t>(green * s);
    out[2] = static_cast<std::uint8_t>(blue * s);
    out[3] = static_cast<std::uint8_t>(e + 128);
}

void hdr_writer(const std::string& name, const pixel_view_t& view)
{
    output_file_t file(name);
    char header[128];
    const int length = std::snprintf(header, sizeof header, "#?%s\nFORMAT=32-bit_rle_rgbe\n\n-Y %lld +X %lld\n",
                                     "RADIANCE", static_cast<long long>(view.height),
                                     static_cast<long long>(view.width));
    file.write(header, static_cast<std::size_t>(length));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(view.width) * 4);
    for (std::int64_t y = 0; y < view.height; ++y) {
        const unsigned char* in = view.row(y);
        for (std::int64_t x = 0; x < view.width; ++x) {
            std::uint8_t* out = &row[static_cast<std::size_t>(x) * 4];
            if (view.rgbe) {
                std::memcpy(out, in + x * 4, 4);
            } else if (view.channels == 1) {
                const float v = view.raw(in, x, 0);
                float_to_rgbe(v, v, v, out);
            } else {
                float_to_rgbe(view.raw(in, x, 0), view.raw(in, x, 1), view.raw(in, x, 2), out);
            }
        }
        file.write(row.data(), row.size());
    }
    file.commit();
}

} // namespace image_files
