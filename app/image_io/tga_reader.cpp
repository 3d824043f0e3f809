/*
 * Reads uncompressed and run-length encoded true-colour TGA files of 24 or 32 bits. The
 * constructor checks the header, works out the geometry and refuses sizes the file cannot hold,
 * leaving the file at the first pixel byte. read_image then allocates the picture, and apply
 * decodes into a buffer in stored row order before copy_rows puts the rows and pixels in their
 * final places. Nothing here rewinds the file, so one reader object delivers its picture once.
 */
#include "app/image_io/tga_reader.h"

#include <cstring>

#include "app/image_io/reader_support.h"

namespace gil = boost::gil;
using image_io::throw_stream_failure;

namespace {

// Byte 2 is the image type, 2 for plain and 10 for run-length encoded. The whole 12 bytes are
// compared, so a file with an identification text, a colour map or a nonzero origin is refused.
const std::uint8_t uncompressed_pattern[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::uint8_t run_length_pattern[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

tga_reader_dynamic::tga_reader_dynamic(const std::string& name) : file_(name, "rb")
{
    check_validity();
}

void tga_reader_dynamic::check_validity()
{
    std::uint8_t header[12];
    image_io::read_exact(file_.get(), header, 12, "tga_check_validity: fail to read file header");
    if (std::memcmp(header, uncompressed_pattern, 12) == 0)
        kind_ = 1;
    else if (std::memcmp(header, run_length_pattern, 12) == 0)
        kind_ = 2;
    else
        throw_stream_failure("tga_check_validity: invalid tga file");
    image_io::read_exact(file_.get(), specification_, 6, "tga_check_validity: fail to read header");
    // Sizes are stored low byte first: the bytes 128 and 2 give 128 + 256 * 2 = 640.
    width_ = specification_[0] + 256u * specification_[1];
    height_ = specification_[2] + 256u * specification_[3];
    depth_ = specification_[4];
    if (width_ == 0 || height_ == 0 || (depth_ != 24 && depth_ != 32))
        throw_stream_failure("tga_check_validity: invalid image information");
    bytes_per_pixel_ = depth_ / 8;
    // Widened first, because 65535 x 65535 pixels of 4 bytes do not fit in 32 bits.
    image_size_ = std::uint64_t(width_) * height_ * bytes_per_pixel_;
    alpha_ = depth_ != 24;
    // descriptor bit 5: the first stored row is the top one; bit 4: rows are stored right to left
    top_down_ = (specification_[5] & 0x20) != 0;
    right_to_left_ = (specification_[5] & 0x10) != 0;

    // Refuse sizes the file cannot hold before anything is allocated: every packet brings at most 128
    // pixels for 1 + bytes-per-pixel bytes.
    const std::uint64_t left = image_io::bytes_left(file_.get());
    if (kind_ == 1 && left < image_size_)
        throw_stream_failure("read_tga: fail to read image data");
    const std::uint64_t pixels = std::uint64_t(width_) * height_;
    // The division rounds up to count a partial packet: at 24 bits, 8 bytes left give (8 + 3) / 4
    // = 2 packets, so at most 256 pixels. This is only an upper bound; read_compressed_tga still
    // detects data that ends early.
    if (kind_ == 2 && pixels > (left + bytes_per_pixel_) / (1 + bytes_per_pixel_) * 128)
        throw_stream_failure("read_compressed_tga:Could not read RLE header");
    image_io::check_decoded_size(width_, height_, bytes_per_pixel_, "tga_reader_dynamic");
}

void tga_reader_dynamic::read_image(any_image& image)
{
    if (alpha_)
        apply(gil::view(image_io::switch_image<gil::rgba8_image_t>(image, width_, height_)));
    else
        apply(gil::view(image_io::switch_image<gil::rgb8_image_t>(image, width_, height_)));
}

// The view must have the file's exact size and channel count, since copy_rows works on raw bytes
// and checks neither.
template <typename View>
void tga_reader_dynamic::apply(const View& view)
{
    if (view.width() != std::ptrdiff_t(width_) || view.height() != std::ptrdiff_t(height_))
        throw_stream_failure("tga_read_view::apply(): input view size does not match TGA file size");
    constexpr bool view_alpha = gil::num_channels<View>::value == 4;
    if (view_alpha != alpha_)
        throw_stream_failure("tga_read_view: input view type is incompatible with the image type");
    std::vector<std::uint8_t> buffer(image_size_);
    read_pixels(buffer);
    // Taking the address of pixel (0, 0) relies on check_validity having refused empty pictures.
    copy_rows(buffer, reinterpret_cast<std::uint8_t*>(&view(0, 0)), view.pixels().row_size());
}

// The body of apply is in this source file, so other files can link only to the instantiations
// listed here.
template void tga_reader_dynamic::apply(const gil::rgb8_view_t&);
template void tga_reader_dynamic::apply(const gil::rgba8_view_t&);

// Both paths leave the buffer in red, green, blue order, though the file stores blue first; the
// run-length path reorders while storing.
void tga_reader_dynamic::read_pixels(std::vector<std::uint8_t>& buffer)
{
    if (kind_ == 2) {
        read_compressed_tga(file_.get(), bytes_per_pixel_, width_, height_, buffer.data());
        return;
    }
    image_io::read_exact(file_.get(), buffer.data(), buffer.size(), "read_tga: fail to read image data");
    // Green and alpha stay in place: the bytes 1, 2, 3, 4 become 3, 2, 1, 4.
    for (std::uint64_t p = 0; p < image_size_; p += bytes_per_pixel_)
        std::swap(buffer[p], buffer[p + 2]);
}

void tga_reader_dynamic::copy_rows(const std::vector<std::uint8_t>& buffer, std::uint8_t* first_pixel,
                                   std::ptrdiff_t row_bytes)
{
    const std::size_t stored_row = std::size_t(width_) * bytes_per_pixel_;
    for (std::uint32_t y = 0; y < height_; ++y) {
        // The picture's row 0 is the top one. For a bottom-up file of height 3, rows 0, 1, 2 come
        // from stored rows 2, 1, 0.
        const std::uint32_t stored = top_down_ ? y : height_ - 1 - y;
        const std::uint8_t* source = buffer.data() + std::size_t(stored) * stored_row;
        std::uint8_t* target = first_pixel + std::ptrdiff_t(y) * row_bytes;
        if (!right_to_left_) {
            std::memcpy(target, source, stored_row);
            continue;
        }
        // Mirrors whole pixels, keeping the order of the bytes inside each one.
        for (std::uint32_t x = 0; x < width_; ++x)
            std::memcpy(target + std::size_t(x) * bytes_per_pixel_,
                        source + std::size_t(width_ - 1 - x) * bytes_per_pixel_, bytes_per_pixel_);
    }
}

// The buffer must hold width * height * bytes_per_pixel bytes, with 3 or 4 bytes per pixel. Only
// the total is counted, so a packet may run on from one row into the next.
void read_compressed_tga(FILE* file, std::uint32_t bytes_per_pixel, std::uint32_t width, std::uint32_t height,
                         std::uint8_t* buffer)
{
    const std::uint64_t total = std::uint64_t(width) * height;
    std::uint64_t count = 0;
    std::uint8_t* position = buffer;
    std::uint8_t pixel[4] = {};
    auto store = [&] {
        // A packet's length comes from the file and may exceed the pixels still due, so this is
        // checked before each write to the buffer.
        if (count == total)
            throw_stream_failure("read_compressed_tga:Too many pixels read");
        position[0] = pixel[2];
        position[1] = pixel[1];
        position[2] = pixel[0];
        if (bytes_per_pixel == 4)
            position[3] = pixel[3];
        ++count;
        position += bytes_per_pixel;
    };
    while (count < total) {
        // Kept as an int so that EOF differs from the byte 255. The unlocked read requires that no
        // other thread uses this FILE meanwhile.
        const int header = getc_unlocked(file);
        if (header == EOF)
            throw_stream_failure("read_compressed_tga:Could not read RLE header");
        // Below 128, header + 1 separate pixels follow: 2 means 3 pixels.
        if (header < 128) {
            for (int i = 0; i <= header; ++i) {
                image_io::read_exact(file, pixel, bytes_per_pixel, "read_compressed_tga:Could not read image data");
                store();
            }
        } else {
            image_io::read_exact(file, pixel, bytes_per_pixel, "read_compressed_tga:Could not read from file");
            // From 128 on, one pixel is repeated header - 127 times: 130 means 3 copies, and 255
            // gives the maximum of 128.
            for (int i = 0; i < header - 127; ++i)
                store();
        }
    }
}
