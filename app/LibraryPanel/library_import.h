// The walk of an image-folder import: files below a chosen source folder in listing order, depth first,
// each subfolder mirrored below the library folder the import writes into. Links are followed, but every
// folder is entered once, so a link loop ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/LibraryPanel/library_folders.h"

namespace dorevezuvi {

// ".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".hdr", ".exr", ".ies", in any letter case.
bool is_importable_image(const std::filesystem::path& path);

class library_import_walk_t {
public:
    // Opens the source folder; one that cannot be listed throws the file system's error.
    library_import_walk_t(std::filesystem::path source, std::filesystem::path target);
    virtual ~library_import_walk_t() = default;

    virtual bool accepts(const std::filesystem::path& path) const = 0;

    // The accepted files at and below `folder`.
    int count_files(const std::filesystem::path& folder) const;
    // The next accepted file: true and its file name, or false at the end. A subfolder met on the way gets
    // a folder of the same name below the current target (created with any missing parents).
    bool next_file(std::string& name);

    const std::filesystem::path& source() const { return source_; }
    const std::filesystem::path& current_file() const { return current_file_; }
    const std::filesystem::path& current_target() const { return current_target_; }

private:
    int count_in(const std::filesystem::path& folder, visited_folders_t& visited) const;

    std::filesystem::path source_;
    std::vector<std::filesystem::directory_iterator> stack_;
    std::filesystem::path current_file_;
    std::filesystem::path current_target_;
    visited_folders_t entered_;
};

// Accepts exactly the importable images.
class image_import_walk_t : public library_import_walk_t {
public:
    using library_import_walk_t::library_import_walk_t;
    bool accepts(const std::filesystem::path& path) const override { return is_importable_image(path); }
};

} // namespace dorevezuvi
