#include "image_files/stream_failure.h"

#include <system_error>

namespace image_files {

stream_failure::stream_failure(const std::string& message)
    : std::ios_base::failure(message, std::make_error_code(std::io_errc::stream)), message_(message)
{
}

const char* stream_failure::what() const noexcept
{
    return message_.c_str();
}

void throw_stream_failure(const std::string& message)
{
    throw stream_failure(message);
}

}  // namespace image_files
