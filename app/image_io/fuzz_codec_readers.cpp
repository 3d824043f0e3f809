// The readers over the codec libraries: PNG, JPEG, TIFF and OpenEXR, chosen by the first byte.
#include <cstddef>
#include <cstdint>

#include "app/image_io/fuzz_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const extensions[] = {"png", "jpg", "tif", "exr"};
    image_io::fuzzing::read_as(extensions[data[0] % 4], data + 1, size - 1);
    return 0;
}
