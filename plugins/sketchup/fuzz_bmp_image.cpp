// Feeds arbitrary bytes to bmp_image's BMP reader; what it reads must hold exactly its pixels.
#include <cstdint>
#include <sstream>

#include "texture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    QuorvelSketchUp::bmp_image image;
    if (image.read_bmp(stream) &&
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) *
                                   std::size_t(QuorvelSketchUp::bmp_image::bytes_per_pixel(image.format)))
        __builtin_trap();
    return 0;
}
