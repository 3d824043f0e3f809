/*
 * Decodes an OpenEXR file into a temporary RGBA buffer and copies red, green and blue into an
 * rgb16f view. The constructor opens the file and settles the size from the data window;
 * read_image() fits the image to that size and hands its view to apply(), which does the decoding.
 * Failures of the reader's own checks are thrown as stream failures.
 */
#include "app/image_io/exr_reader.h"

#include <vector>

#include <OpenEXR/ImfThreading.h>

#include "app/image_io/reader_support.h"
#include "app/pixel_conversion/row_functors.h"

namespace gil = boost::gil;

namespace {

using rgba_half_pixel = gil::rgba16f_pixel_t;
// apply() reads the Imf::Rgba buffer through this pixel type, so the sizes must agree.
static_assert(sizeof(rgba_half_pixel) == sizeof(Imf::Rgba), "an OpenEXR pixel is four halves");

// Keeps red, green and blue as the same 16-bit patterns; alpha goes.
struct skip_alpha {
    gil::rgb16f_pixel_t operator()(const rgba_half_pixel& p) const
    {
        return gil::rgb16f_pixel_t(gil::at_c<0>(p), gil::at_c<1>(p), gil::at_c<2>(p));
    }
};

}  // namespace

exr_reader_color_convert::exr_reader_color_convert(const std::string& name)
    : file_(name, "rb"), stream_(file_.get())
{
    input_ = std::make_unique<Imf::RgbaInputFile>(stream_, Imf::globalThreadCount());
    data_window_ = input_->dataWindow();
    // Both window corners are inclusive: 10 to 19 is 10 pixels. The sum is done in 64 bits because
    // the full int range would give 2^32.
    const std::int64_t width = std::int64_t(data_window_.max.x) - data_window_.min.x + 1;
    const std::int64_t height = std::int64_t(data_window_.max.y) - data_window_.min.y + 1;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        image_io::throw_stream_failure("exr_reader_color_convert: invalid data window");
    // the RGBA buffer and the image together take 14 bytes a pixel
    image_io::check_decoded_size(std::uint64_t(width), std::uint64_t(height), 14, "exr_reader_color_convert");
    width_ = static_cast<std::uint32_t>(width);
    height_ = static_cast<std::uint32_t>(height);
}

void exr_reader_color_convert::read_image(gil::rgb16f_image_t& image)
{
    if (image.width() != std::ptrdiff_t(width_) || image.height() != std::ptrdiff_t(height_)) {
        // The new image is allocated before the swap, so a failed allocation leaves the caller's
        // image as it was.
        gil::rgb16f_image_t sized(width_, height_, 0);
        image.swap(sized);
    }
    apply(gil::view(image));
}

void exr_reader_color_convert::apply(const gil::rgb16f_view_t& view)
{
    if (view.width() != std::ptrdiff_t(width_) || view.height() != std::ptrdiff_t(height_))
        image_io::throw_stream_failure(
            "exr_reader_color_convert::apply(): input view size does not match exr file size");
    std::vector<Imf::Rgba> buffer(std::size_t(width_) * height_);
    // The origin is formed in integers: it may lie outside the buffer when the window starts away from 0.
    const std::intptr_t origin = reinterpret_cast<std::intptr_t>(buffer.data()) -
                                 (std::intptr_t(data_window_.min.x) + std::intptr_t(data_window_.min.y) * std::intptr_t(width_)) *
                                     std::intptr_t(sizeof(Imf::Rgba));
    // OpenEXR finds pixel (x, y) at base + x + y * width, using file coordinates. For a window
    // starting at (10, 20) and 10 wide, the base lies 10 + 20 * 10 = 210 pixels before the buffer,
    // so the first pixel lands in element 0.
    input_->setFrameBuffer(reinterpret_cast<Imf::Rgba*>(origin), 1, width_);
    input_->readPixels(data_window_.min.y, data_window_.max.y);

    const auto source = gil::interleaved_view(width_, height_, reinterpret_cast<const rgba_half_pixel*>(buffer.data()),
                                              std::ptrdiff_t(width_) * sizeof(Imf::Rgba));
    qtbb::parallel_for(source, view, skip_alpha());
}

void exr_read_and_convert_image(const std::string& name, gil::rgb16f_image_t& image)
{
    exr_reader_color_convert reader(name);
    reader.read_image(image);
}
