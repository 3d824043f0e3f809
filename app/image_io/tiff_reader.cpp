/*
 * Opens a TIFF through libtiff and decodes it row by row into one of nine image types: grey, rgb
 * or rgba at 8, 16 or 32 bits per sample. read_image turns the layout tags into an index, passes
 * the size to check_decoded_size and then has read_scanlines give the image its new type and fill
 * it. A layout outside the nine is refused before the image is touched. The handle belongs to a
 * guard object, so a throw on the way still closes the file.
 */
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "app/image_io/codec_readers.h"
#include "app/image_io/reader_support.h"

namespace gil = boost::gil;
using image_io::throw_stream_failure;

namespace {

// libtiff reports through return values; its messages are dropped here and the reader raises its own.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Owns the open handle. Copying is deleted because two copies would close the same handle twice.
class tiff_file {
public:
    explicit tiff_file(const std::string& name)
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options)
            throw std::bad_alloc();
        // The handler returns 1, which tells libtiff that the message is dealt with, so its global
        // handlers stay silent too.
        TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
        // 256 << 20 is 268435456 bytes: a single allocation by libtiff above 256 MiB fails instead
        // of following a size claimed by the file.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(256) << 20);
        tiff_ = TIFFOpenExt(name.c_str(), "r", options);
        // Freed before the result is tested, so the failing path has nothing left to release. A
        // throw from the constructor skips the destructor, and TIFFClose is not reached with a
        // null handle.
        TIFFOpenOptionsFree(options);
        if (!tiff_)
            throw_stream_failure("tiff_reader: fail to open file");
    }
    ~tiff_file() { TIFFClose(tiff_); }
    tiff_file(const tiff_file&) = delete;
    tiff_file& operator=(const tiff_file&) = delete;
    TIFF* get() const { return tiff_; }

private:
    TIFF* tiff_ = nullptr;
};

template <typename Image>
void read_scanlines(TIFF* tiff, any_image& image, std::uint32_t width, std::uint32_t height)
{
    auto view = gil::view(image_io::switch_image<Image>(image, width, height));
    const std::size_t row_bytes = std::size_t(width) * sizeof(typename Image::value_type);
    // TIFFReadScanline writes a whole scanline without knowing how long the target row is, so the
    // two must match before the first read. A row of 100 rgb16 pixels, for instance, must take 600
    // bytes.
    if (TIFFScanlineSize64(tiff) != row_bytes)
        throw_stream_failure("");
    for (std::uint32_t y = 0; y < height; ++y)
        if (TIFFReadScanline(tiff, &*view.row_begin(y), y, 0) < 0)
            throw_stream_failure("");
}

}  // namespace

void tiff_reader_dynamic::read_image(any_image& image)
{
    tiff_file file(name_);
    TIFF* tiff = file.get();
    // The start values stand in for absent tags, since TIFFGetField leaves its argument alone
    // then. A missing photometric tag stays 0, which matches neither of the two accepted values.
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, photometric = 0, samples = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);

    int index = -1;
    const bool gray = photometric == PHOTOMETRIC_MINISBLACK && samples == 1;
    const bool rgb = photometric == PHOTOMETRIC_RGB && samples == 3;
    const bool rgba = photometric == PHOTOMETRIC_RGB && samples == 4;
    // one sample plane at a time would need another row layout: such files match nothing
    if (planar == PLANARCONFIG_CONTIG && (gray || rgb || rgba)) {
        // The bit depth picks a group of three and the channels the place in it: 16-bit rgb gives
        // 1 * 3 + 1 = 4, the rgb16 case below. Other depths keep the index at -1.
        const int base = bits == 8 ? 0 : bits == 16 ? 1 : bits == 32 ? 2 : -1;
        if (base >= 0)
            index = base * 3 + (gray ? 0 : rgb ? 1 : 2);
    }
    if (index < 0)
        throw_stream_failure("tiff_reader_dynamic::read_image(): no matching image type between those of the given "
                             "any_image and that of the file");
    // Done before read_scanlines allocates. The third argument is the bytes per pixel: 16-bit rgba
    // gives 2 * 4 = 8.
    image_io::check_decoded_size(width, height, std::uint64_t(bits / 8) * samples, "tiff_reader_dynamic");
    switch (index) {
    case 0: read_scanlines<gil::gray8_image_t>(tiff, image, width, height); break;
    case 1: read_scanlines<gil::rgb8_image_t>(tiff, image, width, height); break;
    case 2: read_scanlines<gil::rgba8_image_t>(tiff, image, width, height); break;
    case 3: read_scanlines<gil::gray16_image_t>(tiff, image, width, height); break;
    case 4: read_scanlines<gil::rgb16_image_t>(tiff, image, width, height); break;
    case 5: read_scanlines<gil::rgba16_image_t>(tiff, image, width, height); break;
    case 6: read_scanlines<gil::gray32f_image_t>(tiff, image, width, height); break;
    case 7: read_scanlines<gil::rgb32f_image_t>(tiff, image, width, height); break;
    default: read_scanlines<gil::rgba32f_image_t>(tiff, image, width, height); break;
    }
}
