/*
 * Gives the Assimp library read-only access to regular files through its own stream and system
 * interfaces. Exists and Open share one helper that opens a descriptor before judging its type, so
 * both refuse the same paths. An accepted file passes to a stream, which owns it until Close
 * deletes the stream. Failures come back as null, false, zero or aiReturn_FAILURE.
 */
#include "app/import/assimp_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace dorevezuvi {

std::FILE* open_regular_file(const std::string& path)
{
    // Opened without blocking so that a pipe never holds the import up; the type is checked on the open
    // descriptor, so the file cannot be swapped between the check and the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    // A folder can be opened with O_RDONLY too, so a successful open proves little; S_ISREG is
    // what turns folders, pipes and devices away.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Only the open needed O_NONBLOCK. It is cleared so that reads behave as usual; if the flags
    // cannot be read, the file is still used with the flag set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the FILE owns the descriptor and fclose closes both; on failure the descriptor is
    // still ours to close.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

assimp_io_stream_t::assimp_io_stream_t(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}

assimp_io_stream_t::~assimp_io_stream_t()
{
    if (file_)
        std::fclose(file_);
}

size_t assimp_io_stream_t::Read(void* buffer, size_t size, size_t count)
{
    // Counts whole items, not bytes: 10 bytes read as 3 items of 4 give 2.
    return file_ ? std::fread(buffer, size, count, file_) : 0;
}

size_t assimp_io_stream_t::Write(const void*, size_t, size_t) { return 0; }

aiReturn assimp_io_stream_t::Seek(size_t offset, aiOrigin origin)
{
    if (!file_)
        return aiReturn_FAILURE;
    // Any origin other than SET or CUR is taken as the end.
    const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
    return ::fseeko(file_, off_t(offset), whence) == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
}

size_t assimp_io_stream_t::Tell() const
{
    if (!file_)
        return 0;
    const off_t at = ::ftello(file_);
    // ftello reports failure as -1, which would turn into a huge size_t, so it becomes 0.
    return at < 0 ? 0 : size_t(at);
}

size_t assimp_io_stream_t::FileSize() const
{
    if (!file_ || path_.empty())
        return 0;
    // -1 means not asked yet, so the 0 of an empty file is stored as well. A failed fstat stores
    // nothing and the next call asks again.
    if (cached_size_ >= 0)
        return size_t(cached_size_);
    struct stat status {};
    if (::fstat(::fileno(file_), &status) != 0)
        return 0;
    cached_size_ = status.st_size;
    return size_t(cached_size_);
}

void assimp_io_stream_t::Flush()
{
    if (file_)
        std::fflush(file_);
}

bool assimp_io_system_t::Exists(const char* path) const
{
    if (!path)
        return false;
    std::FILE* file = open_regular_file(path);
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

Assimp::IOStream* assimp_io_system_t::Open(const char* path, const char* mode)
{
    // The first letter alone is not enough: "r+b" starts with r but also allows writing.
    if (!path || !mode || mode[0] != 'r' || std::strchr(mode, '+') || std::strchr(mode, 'w') || std::strchr(mode, 'a'))
        return nullptr;
    std::FILE* file = open_regular_file(path);
    if (!file)
        return nullptr;
    return new assimp_io_stream_t(file, path);
}

void assimp_io_system_t::Close(Assimp::IOStream* stream) { delete stream; }

bool assimp_io_system_t::ComparePaths(const char* one, const char* second) const
{
    if (!one || !second)
        return false;
    if (std::strcmp(one, second) == 0)
        return true;
    // current_path throws when the working folder is gone, and path conversion can throw too;
    // either counts as not equal.
    try {
        namespace fs = std::filesystem;
        const fs::path current = fs::current_path();
        fs::path a = fs::u8path(one), b = fs::u8path(second);
        if (a.is_relative())
            a = current / a;
        if (b.is_relative())
            b = current / b;
        // Compared element by element without touching the disk: in /w, "a.obj" equals "/w/a.obj",
        // but "x/../a.obj" does not.
        return a == b;
    } catch (...) {
        return false;
    }
}

} // namespace dorevezuvi
