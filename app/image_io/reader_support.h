// What every image reader shares: exact reads that fail with the reader's text, the bytes a file still
// holds, and the bound on what a decoded image may take before anything is allocated.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "image_files/any_image.h"
#include "image_files/stream_failure.h"

namespace image_io {

using image_files::throw_stream_failure;

// Reads exactly size bytes or fails with the message.
void read_exact(FILE* file, void* bytes, std::size_t size, const char* message);

// Bytes from the current position to the end of the file.
std::uint64_t bytes_left(FILE* file);

// The largest decoded image, in bytes, that a reader allocates (4 GiB unless changed; fuzzing lowers it).
std::uint64_t decoded_size_limit();
void set_decoded_size_limit(std::uint64_t bytes);

// Fails with "<reader>: image too large" when width x height pixels of the given size exceed the limit.
void check_decoded_size(std::uint64_t width, std::uint64_t height, std::uint64_t pixel_bytes, const char* reader);

// Switches the image to a new alternative of width x height packed pixels, releasing what it held.
template <typename Image>
Image& switch_image(any_image& image, std::ptrdiff_t width, std::ptrdiff_t height)
{
    // built in place: assigning a made image would copy its pixels. An empty image is made without
    // storage (the library would allocate zero bytes it never frees).
    if (width == 0 || height == 0)
        return image.template emplace<Image>();
    return image.template emplace<Image>(width, height, std::size_t(1));
}

}  // namespace image_io
