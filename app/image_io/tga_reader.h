// The TGA reader: uncompressed (type 2) and run-length (type 10) true-colour files of 24 or 32 bits into
// rgb8 or rgba8. Rows follow the descriptor's origin bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_files/any_image.h"
#include "image_files/file_mgr.h"

class tga_reader_dynamic {
public:
    explicit tga_reader_dynamic(const std::string& name);

    void read_image(any_image& image);

    // Reads the pixels into a view of the file's size and type (rgb8 for depth 24, rgba8 for 32).
    template <typename View>
    void apply(const View& view);

private:
    void check_validity();
    void read_pixels(std::vector<std::uint8_t>& buffer);
    void copy_rows(const std::vector<std::uint8_t>& buffer, std::uint8_t* first_pixel, std::ptrdiff_t row_bytes);

    file_mgr file_;
    std::uint8_t specification_[6] = {};
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t depth_ = 0;
    std::uint32_t bytes_per_pixel_ = 0;
    std::uint64_t image_size_ = 0;
    int kind_ = 0;
    bool alpha_ = false;
    bool top_down_ = false;
    bool right_to_left_ = false;
};

// Decodes run-length packets from the file's position into buffer (width x height pixels of
// bytes_per_pixel bytes, red first).
void read_compressed_tga(FILE* file, std::uint32_t bytes_per_pixel, std::uint32_t width, std::uint32_t height,
                         std::uint8_t* buffer);
