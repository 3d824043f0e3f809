/*
 * Decodes PNG files of 8 or 16 bits per sample in gray, RGB or RGBA into an any_image of the same
 * depth and channels. read_image checks the signature, reads the header through a png_reading
 * object, refuses unsupported layouts and oversized pictures, and hands over to read_rows for the
 * chosen pixel type. A png_context shared with the error callback decides the text of a failure,
 * so read_image changes it as it moves from the header to the pixels.
 */
#include <cstring>
#include <stdexcept>

#include <png.h>

#include "app/image_io/codec_readers.h"
#include "app/image_io/reader_support.h"
#include "image_files/file_mgr.h"

namespace gil = boost::gil;
using image_io::throw_stream_failure;

namespace {

// libpng's errors leave its code as exceptions (the library is built with unwind tables); which text
// they carry depends on the step the reader is in.
struct png_context {
    // While set, it replaces libpng's own text; null lets that text through behind the
    // "png_read_view: " prefix.
    const char* step_message = nullptr;
};

[[noreturn]] void on_error(png_structp png, png_const_charp message)
{
    // This is the pointer given to png_create_read_struct, so a change read_image makes to its
    // context applies to the next error.
    const auto* context = static_cast<const png_context*>(png_get_error_ptr(png));
    if (context->step_message)
        throw_stream_failure(context->step_message);
    throw_stream_failure(std::string("png_read_view: ") + message);
}

void on_warning(png_structp, png_const_charp) {}

class png_reading {
public:
    explicit png_reading(png_context& context)
    {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_error, on_warning);
        if (!png_)
            throw_stream_failure("png_get_file_size: fail to call png_create_write_struct()");
        info_ = png_create_info_struct(png_);
        if (!info_) {
            // The destructor does not run for an object whose constructor throws, so the read
            // struct is released here.
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw_stream_failure("png_get_file_size: fail to call png_create_info_struct()");
        }
    }
    ~png_reading() { png_destroy_read_struct(&png_, &info_, nullptr); }
    png_reading(const png_reading&) = delete;
    png_reading& operator=(const png_reading&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Both png_set_interlace_handling and the caller's png_set_swap must precede png_read_update_info,
// which works the requested transformations into the row size checked below.
template <typename Image>
void read_rows(const png_reading& reading, any_image& image, png_uint_32 width, png_uint_32 height)
{
    auto view = gil::view(image_io::switch_image<Image>(image, width, height));
    const int passes = png_set_interlace_handling(reading.png());
    png_read_update_info(reading.png(), reading.info());
    // Rows are decoded directly into the picture, so libpng's row must fill exactly one: an RGB
    // row of 2 pixels takes 2 * 3 = 6 bytes at 8 bits and 12 at 16 bits.
    if (png_get_rowbytes(reading.png(), reading.info()) != std::size_t(width) * sizeof(typename Image::value_type))
        throw_stream_failure("png_read_view: unexpected row size");
    // An interlaced file takes 7 passes and others take 1. Each pass fills in more pixels of the
    // same rows, so the rows must keep what earlier passes left.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(reading.png(), reinterpret_cast<png_bytep>(&*view.row_begin(y)), nullptr);
    png_read_end(reading.png(), nullptr);
}

}  // namespace

void png_reader_dynamic::read_image(any_image& image)
{
    file_mgr file(name_, "rb");
    png_byte signature[4];
    if (std::fread(signature, 1, 4, file.get()) != 4)
        throw_stream_failure("png_check_validity: fail to read file");
    if (png_sig_cmp(signature, 0, 4) != 0)
        throw_stream_failure("png_check_validity: invalid png file");

    // Declared before reading, because libpng holds its address until the read struct is
    // destroyed.
    png_context context;
    png_reading reading(context);
    context.step_message = "png_get_file_size: fail to call setjmp()";
    png_init_io(reading.png(), file.get());
    // The 4 signature bytes are already consumed; without this call libpng would look for them at
    // the current position.
    png_set_sig_bytes(reading.png(), 4);
    png_read_info(reading.png(), reading.info());
    const png_uint_32 width = png_get_image_width(reading.png(), reading.info());
    const png_uint_32 height = png_get_image_height(reading.png(), reading.info());
    const int depth = png_get_bit_depth(reading.png(), reading.info());
    const int colour = png_get_color_type(reading.png(), reading.info());
    context.step_message = nullptr;

    // Zero marks the layouts that have no picture type here: palette and gray with alpha.
    const int channels = colour == PNG_COLOR_TYPE_GRAY ? 1 : colour == PNG_COLOR_TYPE_RGB ? 3
                         : colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 0;
    if ((depth != 8 && depth != 16) || channels == 0)
        throw_stream_failure("png_reader_dynamic::read_image(): no matching image type between those of the given "
                             "any_image and that of the file");
    // The pixel size is in bytes: 16-bit RGB gives 3 * 16 / 8 = 6. The check comes before
    // read_rows, which allocates.
    image_io::check_decoded_size(width, height, std::uint64_t(channels) * depth / 8, "png_reader_dynamic");
    if (depth == 16) {
        png_set_swap(reading.png());  // samples in host order
        if (channels == 1)
            read_rows<gil::gray16_image_t>(reading, image, width, height);
        else if (channels == 3)
            read_rows<gil::rgb16_image_t>(reading, image, width, height);
        else
            read_rows<gil::rgba16_image_t>(reading, image, width, height);
    } else if (channels == 1) {
        read_rows<gil::gray8_image_t>(reading, image, width, height);
    } else if (channels == 3) {
        read_rows<gil::rgb8_image_t>(reading, image, width, height);
    } else {
        read_rows<gil::rgba8_image_t>(reading, image, width, height);
    }
}
