// The BMP reader: 24- and 32-bit files with the 40-byte info header (32-bit ones plain or with bit-field
// masks) and 24-bit files with the 12-byte core header, all into rgb8. Negative heights read top-down.
#pragma once

#include <cstdint>
#include <string>

#include "image_files/any_image.h"
#include "image_files/file_mgr.h"

class bmp_reader_dynamic {
public:
    explicit bmp_reader_dynamic(const std::string& name);

    void read_image(any_image& image);

    // Reads the pixels into an rgb8 view of the file's size.
    void apply(const boost::gil::rgb8_view_t& view);

private:
    void bmp_read();
    void read_24_bit(const boost::gil::rgb8_view_t& view);
    void read_32_bit(const boost::gil::rgb8_view_t& view);
    std::ptrdiff_t image_row(std::uint32_t stored_row) const;

    file_mgr file_;
    std::uint8_t info_header_[54] = {};
    std::uint8_t core_header_[26] = {};
    bool core_layout_ = false;
    int channel_depth_ = 0;
    int colour_kind_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool top_down_ = false;
    std::uint32_t offset_ = 0;
    int bit_count_ = 0;
    std::uint32_t compression_ = 0;
};
