// The image writers over a plain pixel view, and the one entry that picks a writer by the file name's
// extension. Every writer writes a temporary file beside the target and renames it into place only when
// every write and the close succeeded; every failure is a std::ios_base::failure.
#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "image_files/any_image.h"
#include "image_files/pixel_view.h"

namespace image_files {

// Picks the writer from the extension of `name` (case-insensitive: png, jpg, jpeg, bmp, tif, tiff, hdr,
// exr); any other name fails with "Syntax error in file name or format not supported: " + name.
void write_image_file(const std::string& name, const pixel_view_t& view);
// The same for a dynamic image (only read); a null pointer fails.
void write_image_file(const std::string& name, const boost::shared_ptr<any_image>& image);
// A view of the alternative that `image` holds.
pixel_view_t view_of(const any_image& image);

// The extension that picks the writer, lower-cased ("png", "jpeg", ...); empty when the name is refused.
std::string writer_extension(const std::string& name);

// Radiance RGBE, flat rows; float images are encoded, RGBE images copied.
void hdr_writer(const std::string& name, const pixel_view_t& view);
// OpenEXR, half RGBA, ZIP.
void exr_writer(const std::string& name, const pixel_view_t& view);
// 24-bit BMP.
void bmp_writer(const std::string& name, const pixel_view_t& view);
// 8-bit PNG: gray, RGB or RGBA by the channel count.
void png_writer(const std::string& name, const pixel_view_t& view);
// Baseline 8-bit JPEG, gray or RGB (alpha dropped), quality 100.
void jpeg_writer(const std::string& name, const pixel_view_t& view);
// Uncompressed 8-bit TIFF, gray or RGB (alpha dropped).
void tiff_writer(const std::string& name, const pixel_view_t& view);

// One RGBE pixel of a linear colour.
void float_to_rgbe(float red, float green, float blue, std::uint8_t out[4]);

// The zlib level and filters of PNG files, which the PNG benchmark's control uses too.
constexpr int png_compression_level = 6;

} // namespace image_files
