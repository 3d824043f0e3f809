// The importer's file access for the model library: paths are UTF-8 with '/' between folders and compared
// with case, and only regular files open, for reading only, so a path named inside a model (a material
// library, an external mesh) can neither block on a pipe or device nor write anything.
#pragma once

#include <cstdio>
#include <string>

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

namespace dorevezuvi {

// The file of `path` opened for reading when it is a regular file, else null.
std::FILE* open_regular_file(const std::string& path);

class assimp_io_stream_t final : public Assimp::IOStream {
public:
    assimp_io_stream_t(std::FILE* file, std::string path);
    ~assimp_io_stream_t() override;
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    aiReturn Seek(size_t offset, aiOrigin origin) override;
    size_t Tell() const override;
    // Asked of the file system once; later calls give the stored size.
    size_t FileSize() const override;
    void Flush() override;

private:
    std::FILE* file_;
    std::string path_;
    mutable long long cached_size_ = -1;
};

class assimp_io_system_t final : public Assimp::IOSystem {
public:
    bool Exists(const char* path) const override;
    char getOsSeparator() const override { return '/'; }
    // Read modes only; anything else, or a path that is no regular file, gives null.
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;
    // Equal texts, or equal once made absolute against the working directory (not normalised).
    bool ComparePaths(const char* one, const char* second) const override;
};

} // namespace dorevezuvi
