// The 24-bit BMP writer: a 54-byte header, then the rows bottom-up as blue, green, red, each padded to a
// multiple of 4 bytes.
#include "image_files/writers.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "image_files/output_file.h"

namespace image_files {

namespace {

// Stores the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

void bmp_writer(const std::string& name, const pixel_view_t& view)
{
    // The outer remainder turns a padding of 4 into 0. Width 5 has 15 colour bytes, so 1 byte of
    // padding and rows of 16; width 4 has 12 and needs none.
    const std::int64_t padding = (4 - (3 * view.width) % 4) % 4;
    const std::int64_t row_bytes = 3 * view.width + padding;
    const std::int64_t file_size = view.height * row_bytes + 54;
    // the header's fields are 32-bit: a larger image cannot be stored
    if (view.width > std::numeric_limits<std::int32_t>::max() || view.height > std::numeric_limits<std::int32_t>::max() ||
        file_size > std::numeric_limits<std::uint32_t>::max())
        fail("bmp_writer: image too large for a BMP file: " + name);
    // Opened after the size check, so a rejected image creates no temporary file.
    output_file_t file(name);
    // The remaining bytes start as zero, so fields not set below, such as the compression type,
    // read as 0 (uncompressed).
    std::uint8_t header[54] = {'B', 'M'};
    put32(header + 2, static_cast<std::uint32_t>(file_size));
    // Pixels start after the 14-byte file header and the 40-byte info header.
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, static_cast<std::uint32_t>(view.width));
    // A positive height declares the rows bottom-up, so it must agree with the loop below, which
    // starts at row height - 1.
    put32(header + 22, static_cast<std::uint32_t>(view.height));
    put16(header + 26, 1);
    put16(header + 28, 24);
    file.write(header, sizeof header);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * view.width));
    const std::uint8_t zeros[3] = {0, 0, 0};
    for (std::int64_t i = 0; i < view.height; ++i) {
        const unsigned char* in = view.row(view.height - 1 - i);
        for (std::int64_t x = 0; x < view.width; ++x) {
            std::uint8_t rgb[3];
            rgb_8bit(view, in, x, rgb);
            std::uint8_t* out = &row[static_cast<std::size_t>(x) * 3];
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
        file.write(row.data(), row.size());
        // Writes 0 to 3 bytes; output_file_t::write returns at once for 0.
        file.write(zeros, static_cast<std::size_t>(padding));
    }
    file.commit();
}

} // namespace image_files
