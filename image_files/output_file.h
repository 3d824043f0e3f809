// The file a writer writes: a temporary file beside the target, every write and the close checked, then
// renamed over the target. Until `commit` succeeds the target is untouched; a failure or an exception
// removes the temporary.
#pragma once

#include <cstdio>
#include <ios>
#include <string>

#include "image_files/file_mgr.h"

namespace image_files {

// The failure every writer throws: a stream failure with exactly the given message.
[[noreturn]] void fail(const std::string& message);

class output_file_t {
public:
    // Opens a new temporary file in the target's folder; fails with "file_mgr: failed to open file" when it
    // cannot be made (a missing folder, no permission).
    explicit output_file_t(const std::string& name);
    // Removes the temporary unless it was committed.
    ~output_file_t();
    output_file_t(const output_file_t&) = delete;
    output_file_t& operator=(const output_file_t&) = delete;

    // Writes every byte or fails ("write failed: " + the system's reason).
    void write(const void* data, std::size_t size);
    // Flushes, closes and renames the temporary over the target; fails if any of it fails.
    void commit();

    std::FILE* file() const { return file_.get(); }
    const std::string& temporary_name() const { return temporary_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::string temporary_;
    file_mgr file_;
    bool committed_ = false;
};

} // namespace image_files
