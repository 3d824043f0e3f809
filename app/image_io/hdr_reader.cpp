/*
 * Decodes a picture in two stages that share one open file. The constructor parses the text
 * header, fixes size and orientation, and refuses sizes the file cannot hold, which leaves the
 * file positioned at the first scanline. read_image then allocates the rgbe8 image and apply
 * decodes into it from that position. Nothing rewinds the file, so a reader yields its pixels
 * once. Failures are reported through throw_stream_failure.
 */
#include "app/image_io/hdr_reader.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/image_io/reader_support.h"

namespace gil = boost::gil;
using image_io::throw_stream_failure;

namespace {
const char* const broken_file = "hdr_reader: broken file";
const char* const short_data = "hdr_read_view: unexpected end of file";
}  // namespace

void hdr_read_line(FILE* file, std::string& line)
{
    // The end of the file ends a line just as a line feed does, so callers that need a complete
    // line must test feof afterwards.
    line.clear();
    for (;;) {
        const int c = getc_unlocked(file);
        if (c == EOF || c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

hdr_reader_dynamic::hdr_reader_dynamic(const std::string& name) : file_(name, "rb")
{
    hdr_reader();
}

void hdr_reader_dynamic::hdr_reader()
{
    FILE* file = file_.get();
    std::string line;
    hdr_read_line(file, line);
    if (line != "#?RADIANCE")
        throw_stream_failure("hdr_reader: failed to open file");
    bool resolution_read = false;
    while (!std::feof(file)) {
        hdr_read_line(file, line);
        if (!line.empty())
            continue;
        hdr_read_line(file, line);
        resolution_read = true;
        break;
    }
    // Reads at the end of the file give empty lines, so a file that stops inside its header can
    // leave the loop with resolution_read set; feof is what refuses it. The same test refuses a
    // resolution line without a line feed.
    if (!resolution_read || std::feof(file))
        throw_stream_failure(broken_file);

    // Two signed axes and two sizes, such as "-Y 480 +X 640"; anything else is refused.
    char first[3] = {}, second[3] = {};
    long first_count = -1, second_count = -1;
    char rest = 0;
    // The trailing %c catches extra text: "-Y 480 +X 640" fills four fields, "-Y 480 +X 640 z"
    // fills five and is refused. %2s stores at most two characters and a terminator, which fits
    // the arrays of three.
    const int fields = std::sscanf(line.c_str(), "%2s %ld %2s %ld %c", first, &first_count, second, &second_count, &rest);
    auto axis_ok = [](const char* axis) {
        return std::strlen(axis) == 2 && (axis[0] == '+' || axis[0] == '-') && (axis[1] == 'X' || axis[1] == 'Y');
    };
    if (fields != 4 || !axis_ok(first) || !axis_ok(second) || first[1] == second[1] || first_count < 0 ||
        second_count < 0 || first_count > INT32_MAX || second_count > INT32_MAX)
        throw_stream_failure("hdr_reader: invalid resolution line");
    // The first axis is the one that steps from scanline to scanline. For "+X 3 -Y 1" the
    // scanlines are columns, so width is 3 and height is 1.
    columns_ = first[1] == 'X';
    const char y_sign = columns_ ? second[0] : first[0];
    const char x_sign = columns_ ? first[0] : second[0];
    bottom_up_ = y_sign == '+';
    right_to_left_ = x_sign == '-';
    height_ = static_cast<std::int32_t>(columns_ ? second_count : first_count);
    width_ = static_cast<std::int32_t>(columns_ ? first_count : second_count);
    channel_depth_ = 8;
    rgbe_ = true;

    // Every scanline takes at least its first four bytes.
    const std::uint64_t scanlines = static_cast<std::uint64_t>(columns_ ? width_ : height_);
    const std::uint64_t length = static_cast<std::uint64_t>(columns_ ? height_ : width_);
    // Dividing the bytes left, not multiplying the count, avoids overflow. Three rows with 4 bytes
    // left give 4 / 4 = 1 < 3 and are refused before an image is allocated.
    if (length != 0 && image_io::bytes_left(file) / 4 < scanlines)
        throw_stream_failure(short_data);
    image_io::check_decoded_size(std::uint64_t(width_), std::uint64_t(height_), 4, "hdr_reader_dynamic");
}

void hdr_reader_dynamic::read_image(any_image& image)
{
    apply(gil::view(image_io::switch_image<gil::rgbe8_image_t>(image, width_, height_)));
}

std::uint8_t hdr_reader_dynamic::next_byte()
{
    const int c = getc_unlocked(file_.get());
    if (c == EOF)
        throw_stream_failure(short_data);
    return static_cast<std::uint8_t>(c);
}

// Fills one scanline of length pixels; row must hold 4 * length bytes. The first four bytes choose
// the coding: 2, 2 starts a new-style scanline, anything else is already the first flat pixel or
// old-style run.
void hdr_reader_dynamic::read_scanline(std::uint8_t* row, std::uint32_t length)
{
    std::uint8_t group[4];
    for (std::uint8_t& byte : group)
        byte = next_byte();
    if (group[0] == 2 && group[1] == 2) {
        // The length is stored high byte first, so 2, 2, 0, 8 declares 8 pixels. Taking the
        // smaller of the two lengths keeps writes inside the row.
        const std::uint32_t declared = group[2] * 256u + group[3];
        const std::uint32_t n = declared < length ? declared : length;
        // The four components come one after another, each for the whole scanline, and are
        // interleaved here: component k of pixel i goes to row[4 * i + k].
        for (int k = 0; k < 4; ++k) {
            std::uint32_t stored = 0;
            while (stored < n) {
                const std::uint8_t code = next_byte();
                // Code 136 repeats the next byte 136 - 128 = 8 times, while code 8 is followed by
                // 8 separate bytes.
                if (code > 128) {
                    const std::uint8_t value = next_byte();
                    for (int i = 0; i < code - 128 && stored < n; ++i)
                        row[4 * stored++ + k] = value;
                } else {
                    for (int i = 0; i < code && stored < n; ++i)
                        row[4 * stored++ + k] = next_byte();
                }
            }
        }
        return;
    }
    std::uint32_t i = 0;
    unsigned shift = 0;
    while (length > 0) {
        if (group[0] == 1 && group[1] == 1 && group[2] == 1) {
            if (i == 0)
                throw_stream_failure("hdr_read_view: run before the first pixel");
            // Consecutive runs are digits of one count, lowest first: counts 2 and 2 repeat 2 + 2
            // * 256 = 514 times. The modulo keeps the shift defined after many runs, and 64 bits
            // hold a count shifted by 24.
            const std::uint64_t repeats = std::uint64_t(group[3]) << (shift % 32);
            for (std::uint64_t r = 0; r < repeats && i < length; ++r, ++i)
                std::memcpy(row + 4 * i, row + 4 * (i - 1), 4);
            shift += 8;
        } else {
            std::memcpy(row + 4 * i, group, 4);
            ++i;
            shift = 0;
        }
        // Leaving before the next group is read keeps the first bytes of the following scanline in
        // the file.
        if (i >= length)
            break;
        for (std::uint8_t& byte : group)
            byte = next_byte();
    }
}

void hdr_reader_dynamic::apply(const gil::rgbe8_view_t& view)
{
    if (view.width() != width_ || view.height() != height_)
        throw_stream_failure("hdr_read_view: input view size does not match HDR file size");
    if (channel_depth_ != 8 || !rgbe_)
        throw_stream_failure("hdr_read_view: input view type is incompatible with the image type");
    const std::uint32_t scanlines = static_cast<std::uint32_t>(columns_ ? width_ : height_);
    const std::uint32_t length = static_cast<std::uint32_t>(columns_ ? height_ : width_);
    // Pixels a short new-style scanline leaves unwritten are black, never another row's.
    std::vector<std::uint8_t> row(std::size_t(length) * 4);
    for (std::uint32_t s = 0; s < scanlines; ++s) {
        std::fill(row.begin(), row.end(), std::uint8_t(0));
        read_scanline(row.data(), length);
        for (std::uint32_t p = 0; p < length; ++p) {
            std::uint32_t x = columns_ ? s : p;
            std::uint32_t y = columns_ ? p : s;
            // Mirroring comes after the axes are assigned, so it works for rows and columns alike.
            // With "-X 2" the first pixel moves from x = 0 to 2 - 1 - 0 = 1.
            if (right_to_left_)
                x = std::uint32_t(width_) - 1 - x;
            if (bottom_up_)
                y = std::uint32_t(height_) - 1 - y;
            const std::uint8_t* pixel = row.data() + 4 * std::size_t(p);
            view(x, y) = gil::rgbe8_pixel_t(pixel[0], pixel[1], pixel[2], pixel[3]);
        }
    }
}
