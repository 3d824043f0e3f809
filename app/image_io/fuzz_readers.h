// Shared body of the image-reader fuzz programs: the first byte picks the format, the rest is the file.
// Every read must end in a picture that converts, or an exception; never a crash or an oversized
// allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace image_io::fuzzing {

// Writes the bytes to a scratch file named with the extension and reads it through read_image_file;
// a picture that comes back is converted to float texture pixels.
void read_as(const char* extension, const std::uint8_t* data, std::size_t size);

}  // namespace image_io::fuzzing
