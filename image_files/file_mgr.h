// The owner of one open C file stream, shared by its copies and closed with the last one. The image
// readers open their files through it with "rb", the image writers with "wb".
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class file_mgr {
public:
    // Opens the UTF-8 name with the mode; "file_mgr: failed to open file" when that fails.
    file_mgr(const std::string& name, const std::string& mode);

    // The open stream; null once close() has run.
    FILE* get() const { return file_->stream; }

    // Closes the file now, for every copy; a failed close (buffered data that could not be written) is
    // reported with "file_mgr: failed to close file", so that writers never take a full disk for success.
    void close();

private:
    struct open_file {
        FILE* stream;
        explicit open_file(FILE* opened) : stream(opened) {}
        open_file(const open_file&) = delete;
        open_file& operator=(const open_file&) = delete;
        ~open_file();
    };
    std::shared_ptr<open_file> file_;
};
