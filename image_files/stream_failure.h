// The failure every image reader and writer raises: a standard stream failure (error code 1 of the I/O
// stream category) whose text is exactly the message, without the category's suffix.
#pragma once

#include <ios>
#include <string>

namespace image_files {

class stream_failure : public std::ios_base::failure {
public:
    explicit stream_failure(const std::string& message);
    const char* what() const noexcept override;

private:
    std::string message_;
};

[[noreturn]] void throw_stream_failure(const std::string& message);

}  // namespace image_files
