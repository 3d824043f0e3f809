/*
 * Decodes 24 and 32 bit BMP files into 8-bit RGB views. Construction parses and checks the header,
 * trying the 40-byte info layout first and the older core layout second, and leaves the size, row
 * order, depth and data offset in members. Decoding relies on those members: read_image prepares
 * an image of the right size and passes its view to apply, which picks the 24 or 32 bit row
 * reader. Both readers seek to the pixel data themselves, so they don't depend on where the header
 * checks left the file.
 */
#include "app/image_io/bmp_reader.h"

#include <cstring>
#include <vector>

#include "app/image_io/reader_support.h"

namespace gil = boost::gil;
using image_io::throw_stream_failure;

namespace {

const char* const short_data = "bmp_read_view: fail to read image data";

// Little-endian reads built byte by byte, so they work at unaligned places such as offset 18 and
// on any host byte order. The upper two bytes are widened before the shift, because a large byte
// shifted by 24 would not fit a signed int.
std::uint32_t u32(const std::uint8_t* p) { return p[0] | p[1] << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int16_t s16(const std::uint8_t* p) { return static_cast<std::int16_t>(u16(p)); }

// Shifts that bring a mask's field, up to 8 bits of it, to the top of a byte.
struct channel_mask {
    std::uint32_t mask;
    int right;
    int left;
    // The field moves down to bit 0 and then up to the top of the byte. For the mask 0x0000F800,
    // right is 11 and left is 3, so a full field of 31 becomes 248: the low bits stay zero and are
    // not filled in.
    std::uint8_t operator()(std::uint32_t word) const
    {
        return static_cast<std::uint8_t>(((word & mask) >> right) << left);
    }
};

channel_mask make_mask(std::uint32_t mask, int default_right)
{
    // An empty mask has no lowest bit for the loop below to find, so it returns here. Its channel
    // reads as 0 for every pixel.
    if (mask == 0)
        return {0, default_right, 0};
    int right = 0;
    while (!(mask >> right & 1u))
        ++right;
    // Counts the adjoining set bits from the lowest one, at most 8. The bound of 32 keeps the
    // shift inside the word when the field reaches bit 31. A run of 5 gives a left shift of 3, a
    // run of 8 gives none.
    int run = 0;
    while (run < 8 && right + run < 32 && (mask >> (right + run) & 1u))
        ++run;
    return {mask, right, 8 - run};
}

}  // namespace

// The header is parsed at once, so a constructed reader already has a checked size and offset.
bmp_reader_dynamic::bmp_reader_dynamic(const std::string& name) : file_(name, "rb")
{
    bmp_read();
}

void bmp_reader_dynamic::bmp_read()
{
    FILE* file = file_.get();
    const std::size_t got = std::fread(info_header_, 1, 54, file);
    const std::uint8_t* h = info_header_;
    const std::int32_t info_width = static_cast<std::int32_t>(u32(h + 18));
    const std::int32_t info_height = static_cast<std::int32_t>(u32(h + 22));
    const std::uint32_t info_compression = u32(h + 30);
    const std::int16_t info_bits = s16(h + 28);
    const bool bits_known = info_bits == 1 || info_bits == 4 || info_bits == 8 || info_bits == 16 ||
                            info_bits == 24 || info_bits == 32;
    // Decides just which layout the file has, and is wider than what can be decoded: 1, 4, 8 and
    // 16 bits pass here and are refused further down with their own message. A plane count below 1
    // also passes, to be reported separately.
    const bool info_layout = got == 54 && h[0] == 'B' && h[1] == 'M' && u32(h + 14) == 40 && info_height != 0 &&
                             info_width > 0 && s16(h + 26) <= 1 &&
                             (info_compression <= 2 ||
                              (info_compression == 3 && (info_bits == 16 || info_bits == 32))) &&
                             bits_known;
    if (info_layout) {
        if (s16(h + 26) != 1)
            throw_stream_failure("bmp_read: invalid biPlanes in header");
        width_ = info_width;
        // a negative height stores the rows top-down; INT32_MIN has no positive counterpart
        if (info_height == INT32_MIN)
            throw_stream_failure("bmp_read: invalid header");
        top_down_ = info_height < 0;
        height_ = top_down_ ? -info_height : info_height;
        bit_count_ = info_bits;
        compression_ = info_compression;
        offset_ = u32(h + 10);
    } else {
        // The core layout is parsed again from the first byte. It needs just 26 bytes, so a file
        // too short for the info layout can still be accepted here.
        std::rewind(file);
        const std::size_t core_got = std::fread(core_header_, 1, 26, file);
        const std::uint8_t* c = core_header_;
        const std::uint16_t core_bits = u16(c + 24);
        const bool core_layout = core_got == 26 && c[0] == 'B' && c[1] == 'M' && u32(c + 10) >= 26 &&
                                 u32(c + 14) >= 12 && u16(c + 22) == 1 && u16(c + 18) != 0 && u16(c + 20) != 0 &&
                                 (core_bits == 1 || core_bits == 4 || core_bits == 8 || core_bits == 24);
        if (!core_layout)
            throw_stream_failure("bmp_read: invalid header");
        core_layout_ = true;
        // Core sizes are unsigned 16-bit values and can't be negative, so top_down_ is not set in
        // this branch.
        width_ = u16(c + 18);
        height_ = u16(c + 20);
        bit_count_ = core_bits;
        offset_ = u32(c + 10);
    }
    // The condition covers both depths: 24 bits in either layout, or 32 bits in the info layout,
    // give 8 bits per channel. Other counts give 0 and are refused below.
    channel_depth_ = bit_count_ == 24 || (bit_count_ == 32 && !core_layout_) ? 8 : 0;
    colour_kind_ = 1;
    if (channel_depth_ != 8)
        throw_stream_failure("bmp_read: bitcount not supported");

    // The pixel data must be in the file before the image is allocated.
    std::rewind(file);
    const std::uint64_t file_size = image_io::bytes_left(file);
    // Rows of 24 bits are padded to a multiple of four bytes: a width of 5 needs 15 bytes and
    // takes 16. Rows of 32 bits need no padding. The width is above zero in both layouts, so the
    // division below has a nonzero divisor.
    const std::uint64_t row_bytes = bit_count_ == 24 ? (std::uint64_t(width_) * 3 + 3) / 4 * 4 : std::uint64_t(width_) * 4;
    // The offset is compared first because the subtraction is unsigned and would wrap around for
    // an offset past the end. The division then gives the number of whole rows the file still
    // holds.
    if (offset_ > file_size || (file_size - offset_) / row_bytes < std::uint64_t(height_))
        throw_stream_failure(short_data);
    // The three channel masks are read from the 12 bytes just before the pixel data, so a smaller
    // offset would put them before the start of the file.
    if (bit_count_ == 32 && compression_ == 3 && offset_ < 12)
        throw_stream_failure("bmp_read: invalid header");
    // Three bytes per pixel is the size of the RGB output, also for files that store four.
    image_io::check_decoded_size(std::uint64_t(width_), std::uint64_t(height_), 3, "bmp_reader_dynamic");
}

void bmp_reader_dynamic::read_image(any_image& image)
{
    apply(gil::view(image_io::switch_image<gil::rgb8_image_t>(image, width_, height_)));
}

// The view must match the file's size exactly: nothing is scaled or cropped.
void bmp_reader_dynamic::apply(const gil::rgb8_view_t& view)
{
    if (view.width() != width_ || view.height() != height_)
        throw_stream_failure("bmp_read_view: input view size does not match BMP file size");
    if (channel_depth_ != 8 || colour_kind_ != 1)
        throw_stream_failure("bmp_read_view: input view type is incompatible with the image type");
    if (bit_count_ == 24)
        read_24_bit(view);
    else
        read_32_bit(view);
}

// Maps a row's place in the file to its place in the image. BMP rows normally run bottom-up, so
// with a height of 4 stored row 0 becomes image row 3 and stored row 3 becomes row 0.
std::ptrdiff_t bmp_reader_dynamic::image_row(std::uint32_t stored_row) const
{
    return top_down_ ? std::ptrdiff_t(stored_row) : std::ptrdiff_t(height_) - 1 - stored_row;
}

void bmp_reader_dynamic::read_24_bit(const gil::rgb8_view_t& view)
{
    FILE* file = file_.get();
    if (std::fseek(file, long(offset_), SEEK_SET) != 0)
        throw_stream_failure(short_data);
    const std::size_t row_bytes = std::size_t(width_) * 3;
    // The outer remainder turns a padding of 4 into 0. A width of 4 gives 12 bytes and no padding,
    // a width of 5 gives 15 bytes and 1 byte of padding.
    const std::size_t padding = (4 - row_bytes % 4) % 4;
    // The padding is read along with the pixels, which leaves the file at the start of the next
    // row.
    std::vector<std::uint8_t> row(row_bytes + padding);
    for (std::uint32_t r = 0; r < std::uint32_t(height_); ++r) {
        image_io::read_exact(file, row.data(), row.size(), short_data);
        auto target = view.row_begin(image_row(r));
        // The file stores blue, green, red, so the three bytes are taken in reverse.
        for (std::int32_t j = 0; j < width_; ++j)
            target[j] = gil::rgb8_pixel_t(row[3 * j + 2], row[3 * j + 1], row[3 * j]);
    }
}

void bmp_reader_dynamic::read_32_bit(const gil::rgb8_view_t& view)
{
    FILE* file = file_.get();
    // Layout used when the file gives no masks: the bytes 10 20 30 00 (hex) form the word
    // 0x00302010, so red is 0x30, green 0x20 and blue 0x10. The fourth byte is ignored.
    channel_mask red{0x00FF0000u, 16, 0}, green{0x0000FF00u, 8, 0}, blue{0x000000FFu, 0, 0};
    if (compression_ == 3) {
        std::uint8_t masks[12];
        if (std::fseek(file, long(offset_ - 12), SEEK_SET) != 0)
            throw_stream_failure(short_data);
        image_io::read_exact(file, masks, 12, short_data);
        // The masks come in the order red, green, blue, four bytes each. They replace the defaults
        // above, so files may place the channels elsewhere in the word.
        red = make_mask(u32(masks), 16);
        green = make_mask(u32(masks + 4), 8);
        blue = make_mask(u32(masks + 8), 0);
    }
    // Needed for files without masks, where nothing has yet moved the file to the pixel data.
    if (std::fseek(file, long(offset_), SEEK_SET) != 0)
        throw_stream_failure(short_data);
    std::vector<std::uint8_t> row(std::size_t(width_) * 4);
    for (std::uint32_t r = 0; r < std::uint32_t(height_); ++r) {
        image_io::read_exact(file, row.data(), row.size(), short_data);
        auto target = view.row_begin(image_row(r));
        for (std::int32_t j = 0; j < width_; ++j) {
            const std::uint32_t word = u32(row.data() + 4 * j);
            target[j] = gil::rgb8_pixel_t(red(word), green(word), blue(word));
        }
    }
}
