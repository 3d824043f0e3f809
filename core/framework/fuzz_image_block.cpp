// Feeds arbitrary bytes to the pixel-block reader: every outcome must be a store or an exception, and a
// store that was read must write and read back to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "core/framework/image.h"
#include "object_model/basic_serializer.h"

namespace {

// The block's own encoding of `image` in `mode`, read back into a fresh store.
template <class Store>
void check_round_trip(const Store& image, std::int32_t mode)
{
    auto stream = std::make_shared<std::stringstream>();
    image.write(iface::make_writer(stream, 66052), mode);
    Store again;
    again.read(iface::make_reader(stream, nullptr, 66052), mode);
    if (again.width() != image.width() || again.height() != image.height())
        std::abort();
    // JPEG is lossy; raw and zlib blocks keep every pixel
    if (mode != quorvel::compression_jpeg)
        for (std::uint64_t i = 0; i < image.width() * image.height(); ++i)
            if (std::memcmp(&again.pixels()[i], &image.pixels()[i], sizeof image.pixels()[i]) != 0)
                std::abort();
}

template <class Store>
void read_block(const std::string& bytes, std::int32_t mode)
{
    Store image;
    try {
        image.read(iface::make_reader(std::make_shared<std::stringstream>(bytes), nullptr, 66052), mode);
    } catch (const std::exception&) {
        return;
    }
    check_round_trip(image, mode);
}

} // namespace

// The first byte picks the pixel type (bit 7) and the mode (the rest, so that bad modes come up too);
// the block follows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool rgb32f = data[0] & 0x80;
    const std::int32_t mode = data[0] & 0x7F;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (rgb32f)
        read_block<quorvel::ImageT<quorvel::rgb32f_pixel_t>>(bytes, mode);
    else
        read_block<quorvel::ImageT<quorvel::rgb8_pixel_t>>(bytes, mode);
    return 0;
}
