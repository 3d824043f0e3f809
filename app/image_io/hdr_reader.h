// The Radiance HDR reader: the "#?RADIANCE" header, a resolution line whose axis letters place the
// scanlines, and flat, old-style or new-style run-length scanlines, stored byte for byte as rgbe8.
#pragma once

#include <cstdint>
#include <string>

#include "image_files/any_image.h"
#include "image_files/file_mgr.h"

// One line without its byte 10 and without a carriage return before it.
void hdr_read_line(FILE* file, std::string& line);

class hdr_reader_dynamic {
public:
    explicit hdr_reader_dynamic(const std::string& name);

    void read_image(any_image& image);

    // Decodes the scanlines into an rgbe8 view of the file's size.
    void apply(const boost::gil::rgbe8_view_t& view);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

private:
    void hdr_reader();
    void read_scanline(std::uint8_t* row, std::uint32_t length);
    std::uint8_t next_byte();

    file_mgr file_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    int channel_depth_ = 0;
    bool rgbe_ = false;
    // The resolution line: scanlines run along Y (rows) or X (columns); the signs place the first one.
    bool columns_ = false;
    bool bottom_up_ = false;
    bool right_to_left_ = false;
};
