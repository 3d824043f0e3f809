// The checked temporary file of every writer.
#include "image_files/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "image_files/stream_failure.h"

namespace image_files {

void fail(const std::string& message)
{
    throw_stream_failure(message);
}

namespace {

// Beside the target, so that the rename stays within one file system; "x" refuses a name that exists.
std::string temporary_name_for(const std::string& name)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return name + ".tmp-" + std::to_string(random());
}

} // namespace

output_file_t::output_file_t(const std::string& name)
    : name_(name), temporary_(temporary_name_for(name)), file_(temporary_, "wbx")
{
    // fewer, larger writes than the default buffer
    std::setvbuf(file_.get(), nullptr, _IOFBF, std::size_t{1} << 17);
}

output_file_t::~output_file_t()
{
    if (committed_)
        return;
    try {
        file_.close();
    } catch (...) {
        // the temporary goes anyway
    }
    ::unlink(temporary_.c_str());
}

void output_file_t::write(const void* data, std::size_t size)
{
    if (size == 0)
        return;
    std::FILE* stream = file_.get();
    if (!stream || std::fwrite(data, 1, size, stream) != size)
        fail(std::string("write failed: ") + std::strerror(errno) + ": " + name_);
}

void output_file_t::commit()
{
    std::FILE* stream = file_.get();
    if (!stream || std::fflush(stream) != 0)
        fail(std::string("write failed: ") + std::strerror(errno) + ": " + name_);
    file_.close();
    if (std::rename(temporary_.c_str(), name_.c_str()) != 0)
        fail(std::string("rename failed: ") + std::strerror(errno) + ": " + name_);
    committed_ = true;
}

} // namespace image_files
