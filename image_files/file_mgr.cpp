/*
 * Opens a C stream and hands it to a shared open_file, whose destructor closes it with the last
 * copy unless close() did so earlier.
 */
#include "image_files/file_mgr.h"

#include <new>

#include "image_files/stream_failure.h"

file_mgr::open_file::~open_file()
{
    if (stream)
        std::fclose(stream);
}

file_mgr::file_mgr(const std::string& name, const std::string& mode)
{
    // Linux opens UTF-8 names as they are: no conversion to wide characters is needed.
    FILE* stream = std::fopen(name.c_str(), mode.c_str());
    if (!stream)
        image_files::throw_stream_failure("file_mgr: failed to open file");
    // Until open_file exists nothing owns the stream, so a failed allocation must close it here.
    try {
        file_ = std::make_shared<open_file>(stream);
    } catch (...) {
        std::fclose(stream);
        throw;
    }
}

void file_mgr::close()
{
    FILE* stream = file_->stream;
    if (!stream)
        return;
    // Cleared before fclose, which ends the stream even when it fails; otherwise the destructor
    // would close it again.
    file_->stream = nullptr;
    if (std::fclose(stream) != 0)
        image_files::throw_stream_failure("file_mgr: failed to close file");
}
