/*
 * Writes small PNG, JPEG, TIFF and OpenEXR files from pixels in memory, using the format libraries
 * directly so that the readers are tested against independent encoders. Each function takes
 * tightly packed rows, top row first, and sets the header before it passes on the pixels. A file
 * that cannot be opened ends in an exception.
 */
#include "app/image_io/fixture_writers.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <OpenEXR/ImfRgbaFile.h>

namespace image_io::testing {

void write_png(const std::string& path, int width, int height, int bit_depth, int colour_type, const void* pixels,
               bool interlaced)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bit_depth, colour_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette image needs its PLTE chunk, and it must be set before png_write_info() writes the
    // header chunks.
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    // PNG wants the high byte first, so little-endian samples are swapped. The call has to come
    // before the rows are written.
    if (bit_depth == 16)
        png_set_swap(png);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(static_cast<const png_byte*>(pixels) + y * row_bytes);
    // Taking the whole row table lets libpng run the seven Adam7 passes itself; single rows would
    // need a loop over the passes.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void write_jpeg(const std::string& path, int width, int height, int components, const std::uint8_t* pixels,
                int quality)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress(), which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // Must be set before jpeg_set_defaults(), which derives the file's colour space from it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines() advances next_scanline, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void write_tiff(const std::string& path, int width, int height, int bits, int photometric, int samples,
                const void* pixels, int sample_format)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        throw std::runtime_error("cannot write " + path);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, sample_format);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    // The last of two or four samples is not part of the grey or RGB colour, so it has to be
    // declared as an extra sample, here as unassociated alpha.
    if (samples == 4 || samples == 2) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Rounds up to whole bytes: 8 one-bit pixels take 1 byte, and 2 pixels of three 16-bit samples
    // take 12.
    const std::size_t row_bytes = (std::size_t(width) * bits * samples + 7) / 8;
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(pixels) + y * row_bytes), y, 0);
    TIFFClose(tiff);
}

void write_exr(const std::string& path, int x0, int y0, int width, int height, const std::vector<Imf::Rgba>& pixels,
               int display_width, int display_height)
{
    // The corners are inclusive, so 10 pixels from x0 = 10 end at 19.
    const Imath::Box2i data(Imath::V2i(x0, y0), Imath::V2i(x0 + width - 1, y0 + height - 1));
    const Imath::Box2i display = display_width > 0
                                     ? Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(display_width - 1, display_height - 1))
                                     : data;
    Imf::Header header(display, data);
    Imf::RgbaOutputFile out(path.c_str(), header, Imf::WRITE_RGBA);
    // OpenEXR indexes from file coordinate (0, 0), so the base is shifted back to make (x0, y0)
    // fall on pixels[0].
    out.setFrameBuffer(pixels.data() - x0 - std::ptrdiff_t(y0) * width, 1, width);
    out.writePixels(height);
}

}  // namespace image_io::testing
