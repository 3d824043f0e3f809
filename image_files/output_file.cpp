// The checked temporary file of every writer.
#include "image_files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace image_files {

void fail(const std::string& message)
{
    throw std::ios_base::failure(message);
}

output_file_t::output_file_t(const std::string& name) : name_(name)
{
    // beside the target, so that the rename stays within one file system
    std::string pattern = name + ".tmp-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        fail("file_mgr: failed to open file");
    // mkstemp makes 0600; a finished image is as readable as any file the user writes
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(pattern.c_str());
        fail("file_mgr: failed to open file");
    }
    temporary_ = pattern;
}

output_file_t::~output_file_t()
{
    if (file_)
        std::fclose(file_);
    if (!committed_)
        ::unlink(temporary_.c_str());
}

void output_file_t::write(const void* data, std::size_t size)
{
    if (size == 0)
        return;
    if (!file_ || std::fwrite(data, 1, size, file_) != size)
        fail(std::string("write failed: ") + std::strerror(errno) + ": " + name_);
}

void output_file_t::commit()
{
    if (!file_)
        fail("write failed: file closed: " + name_);
    const bool flushed = std::fflush(file_) == 0;
    const int error = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed)
        fail(std::string("write failed: ") + std::strerror(flushed ? errno : error) + ": " + name_);
    if (std::rename(temporary_.c_str(), name_.c_str()) != 0)
        fail(std::string("rename failed: ") + std::strerror(errno) + ": " + name_);
    committed_ = true;
}

} // namespace image_files
