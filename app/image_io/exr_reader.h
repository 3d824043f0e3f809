// The OpenEXR reader: the data window of an RGBA file as half-float RGB, alpha dropped, bit for bit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <OpenEXR/ImfRgbaFile.h>

#include "image_files/any_image.h"
#include "image_files/exr_streams.h"
#include "image_files/file_mgr.h"

class exr_reader_color_convert {
public:
    explicit exr_reader_color_convert(const std::string& name);

    // Sizes the image to the data window (keeping its storage when it fits) and reads into it.
    void read_image(boost::gil::rgb16f_image_t& image);

    void apply(const boost::gil::rgb16f_view_t& view);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

private:
    // Declared in this order so that the file outlives the stream and the stream the OpenEXR file.
    file_mgr file_;
    boost::gil::detail::imfIStream stream_;
    std::unique_ptr<Imf::RgbaInputFile> input_;
    Imath::Box2i data_window_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

void exr_read_and_convert_image(const std::string& name, boost::gil::rgb16f_image_t& image);
