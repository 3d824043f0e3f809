/*
 * Implements the bounded reads and size checks that the image readers run before and during
 * decoding. The size limit is the only shared state.
 */
#include "app/image_io/reader_support.h"

#include <atomic>
#include <sys/stat.h>

namespace image_io {

namespace {
// Atomic, so one thread may change the limit while others are decoding.
std::atomic<std::uint64_t> size_limit{std::uint64_t(1) << 32};
}

void read_exact(FILE* file, void* bytes, std::size_t size, const char* message)
{
    if (size != 0 && std::fread(bytes, 1, size, file) != size)
        throw_stream_failure(message);
}

// The file position is not moved. A stream without a position, such as a pipe, gives 0, as does a
// position past the end.
std::uint64_t bytes_left(FILE* file)
{
    struct stat status {};
    const long position = std::ftell(file);
    if (position < 0 || fstat(fileno(file), &status) != 0 || status.st_size < position)
        return 0;
    return std::uint64_t(status.st_size) - std::uint64_t(position);
}

std::uint64_t decoded_size_limit()
{
    return size_limit.load();
}

void set_decoded_size_limit(std::uint64_t bytes)
{
    size_limit.store(bytes);
}

// Dividing the limit avoids an overflowing product: with 4 GiB, width 65536 and 4-byte pixels, the
// height may reach 2^32 / 65536 / 4 = 16384. pixel_bytes must not be zero. A zero width or height
// passes within the 2^30 bound on each side.
void check_decoded_size(std::uint64_t width, std::uint64_t height, std::uint64_t pixel_bytes, const char* reader)
{
    const std::uint64_t limit = decoded_size_limit();
    const bool too_large = width > std::uint64_t(1) << 30 || height > std::uint64_t(1) << 30 ||
                           (width != 0 && height > limit / width / pixel_bytes) ||
                           width * height * pixel_bytes > limit;
    if (too_large)
        throw_stream_failure(std::string(reader) + ": image too large");
}

}  // namespace image_io
