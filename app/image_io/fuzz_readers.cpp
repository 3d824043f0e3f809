/*
 * Turns fuzzer bytes into a real file, reads it back and aborts the process when the outcome
 * breaks what callers of read_image_file rely on. The null image and the gamma of -1 set before
 * the read show afterwards whether the reader wrote an output. A std::exception other than
 * bad_alloc counts as an accepted refusal, and so does a null image, provided that gamma is
 * untouched.
 */
#include "app/image_io/fuzz_readers.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <unistd.h>
#include <vector>

#include <OpenEXR/ImfHeader.h>

#include "app/image_io/read_image_file.h"
#include "app/image_io/reader_support.h"
#include "app/pixel_conversion/texture_pixels.h"

namespace image_io::fuzzing {

namespace {

std::string scratch_base()
{
    const char* shm = "/dev/shm";
    const std::string folder = access(shm, W_OK) == 0 ? shm : "/tmp";
    // The process id keeps parallel fuzz processes apart; runs within one process reuse the name
    // one after another.
    return folder + "/quorvel-fuzz-" + std::to_string(getpid()) + ".";
}

void limit_once()
{
    // The limits are global settings, so a function-local static sets them on the first call and
    // later calls skip the lambda.
    static const bool limited = [] {
        // small images only: the fuzzer's memory limit must never be what stops a read
        set_decoded_size_limit(std::uint64_t(64) << 20);
        Imf::Header::setMaxImageSize(4096, 4096);
        Imf::Header::setMaxTileSize(1024, 1024);
        return true;
    }();
    (void)limited;
}

}  // namespace

void read_as(const char* extension, const std::uint8_t* data, std::size_t size)
{
    limit_once();
    const std::string path = scratch_base() + extension;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    std::shared_ptr<any_image> image;
    float gamma = -1.0f;
    try {
        read_image_file(path, image, gamma);
    } catch (const std::bad_alloc&) {
        std::abort();  // every size is checked before allocating: running out is a fault
    } catch (const std::exception&) {
        if (image || gamma != -1.0f)
            std::abort();  // a failure writes neither output
        std::remove(path.c_str());
        return;
    }
    std::remove(path.c_str());
    if (!image) {
        if (gamma != -1.0f)
            std::abort();
        return;
    }
    if (gamma != 1.0f && gamma != 2.2f)
        std::abort();
    std::vector<boost::gil::rgb32f_pixel_t> pixels(std::size_t(image->width()) * std::size_t(image->height()));
    image_to_texture_pixels<boost::gil::rgb32f_pixel_t>(image, pixels.data());
}

}  // namespace image_io::fuzzing
