/*
 * Decodes 8-bit grayscale and RGB JPEG files straight into the caller's any_image. read_image
 * parses the header, checks the decoded size and picks the pixel type by libjpeg's output colour
 * space; read_lines then allocates the picture and pulls the scanlines into it. A jpeg_reading
 * object owns the libjpeg state, so an exception from a later step still releases it.
 */
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

#include "app/image_io/codec_readers.h"
#include "app/image_io/reader_support.h"
#include "image_files/file_mgr.h"

namespace gil = boost::gil;
using image_io::throw_stream_failure;

namespace {

// libjpeg's fatal errors become runtime errors with its own text, never an exit (the library is built
// with unwind tables); warnings are dropped.
[[noreturn]] void on_error(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    throw std::runtime_error(message);
}

void on_message(j_common_ptr, int) {}

class jpeg_reading {
public:
    jpeg_reading()
    {
        // The handlers go in before jpeg_create_decompress, which can itself report an error and
        // would otherwise reach the default handler that exits.
        info_.err = jpeg_std_error(&errors_);
        errors_.error_exit = on_error;
        errors_.emit_message = on_message;
        jpeg_create_decompress(&info_);
    }
    ~jpeg_reading() { jpeg_destroy_decompress(&info_); }
    // info_.err points at errors_ inside the same object, so a copy would refer to the error
    // manager of the original.
    jpeg_reading(const jpeg_reading&) = delete;
    jpeg_reading& operator=(const jpeg_reading&) = delete;

    jpeg_decompress_struct& info() { return info_; }

private:
    jpeg_error_mgr errors_{};
    jpeg_decompress_struct info_{};
};

template <typename Image>
void read_lines(jpeg_decompress_struct& info, any_image& image)
{
    if (info.data_precision != 8)
        throw_stream_failure("jpeg_reader::apply(): this image file is not supported");
    auto view = gil::view(image_io::switch_image<Image>(image, info.image_width, info.image_height));
    jpeg_start_decompress(&info);
    // libjpeg writes output_width * output_components bytes per row into the picture's own memory,
    // so a differing channel count would overrun the row.
    if (info.output_components != gil::num_channels<Image>::value)
        throw_stream_failure("jpeg_reader::apply(): this image file is not supported");
    for (JDIMENSION y = 0; y < info.output_height; ++y) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&*view.row_begin(y));
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            throw_stream_failure("jpeg_reader::apply(): fail to read JPEG file");
    }
    jpeg_finish_decompress(&info);
}

}  // namespace

void jpeg_reader_dynamic::read_image(any_image& image)
{
    file_mgr file(name_, "rb");
    // Declared after file, so it is destroyed first, while the FILE it reads from is still open.
    jpeg_reading reading;
    jpeg_decompress_struct& info = reading.info();
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // Concerns libjpeg's working buffers, not the picture; it is set before jpeg_start_decompress,
    // which allocates them.
    info.mem->max_memory_to_use = 100000000;
    jpeg_calc_output_dimensions(&info);
    const char* const no_match =
        "jpeg_reader_dynamic::read_image(): no matching image type between those of the given any_image and that "
        "of the file";
    // jpeg_read_header has chosen this default: YCbCr files come out as RGB, while CMYK ones have
    // no matching picture type and end in the default case.
    switch (info.out_color_space) {
    case JCS_GRAYSCALE:
        image_io::check_decoded_size(info.image_width, info.image_height, 1, "jpeg_reader_dynamic");
        read_lines<gil::gray8_image_t>(info, image);
        break;
    case JCS_RGB:
        image_io::check_decoded_size(info.image_width, info.image_height, 3, "jpeg_reader_dynamic");
        read_lines<gil::rgb8_image_t>(info, image);
        break;
    case JCS_UNKNOWN:
        throw_stream_failure("dynamic_io: unsupported view type for the given file format");
    default:
        throw_stream_failure(no_match);
    }
}
