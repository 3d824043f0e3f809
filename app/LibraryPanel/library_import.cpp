/*
 * Finds the files of an image import one call at a time and keeps its place in between. Open
 * folder listings lie on a stack, and the target path grows and shrinks with it, so both describe
 * the same depth. Counting is a separate recursive walk with its own set of visited folders and
 * leaves that place untouched.
 */
#include "app/LibraryPanel/library_import.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace fs = std::filesystem;

namespace dorevezuvi {

bool is_importable_image(const fs::path& path)
{
    static const std::array<const char*, 9> extensions = {".png", ".jpg", ".jpeg", ".bmp", ".tif",
                                                          ".tiff", ".hdr", ".exr", ".ies"};
    std::string extension = path.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative char values,
    // which bytes beyond ASCII can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

library_import_walk_t::library_import_walk_t(fs::path source, fs::path target)
    : source_(std::move(source)), current_target_(std::move(target))
{
    stack_.emplace_back(source_);
    // Marks the source as entered, so a link below it that leads back is not followed.
    entered_.enter(source_);
}

int library_import_walk_t::count_in(const fs::path& folder, visited_folders_t& visited) const
{
    if (!visited.enter(folder))
        return 0;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::error_code error;
        if (entry.is_directory(error))
            count += count_in(entry.path(), visited);
        else if (accepts(entry.path()))
            ++count;
    }
    return count;
}

int library_import_walk_t::count_files(const fs::path& folder) const
{
    visited_folders_t visited;
    return count_in(folder, visited);
}

bool library_import_walk_t::next_file(std::string& name)
{
    while (!stack_.empty()) {
        auto& innermost = stack_.back();
        // A default-constructed directory_iterator is the end of any listing.
        if (innermost == fs::directory_iterator()) {
            stack_.pop_back();
            // The source added no name to the target, so only a finished subfolder takes one off:
            // after "wood", L/wood becomes L again.
            if (!stack_.empty())
                current_target_ = current_target_.parent_path();
            continue;
        }
        // Copied, because the iterator is advanced next and emplace_back may move the stack's
        // elements, which would leave innermost dangling.
        const fs::path path = innermost->path();
        ++innermost; // throws on a failing listing, as the walk's other steps do
        std::error_code error;
        if (fs::is_directory(path, error)) {
            // a folder reached again through a link is neither entered nor mirrored
            if (!entered_.enter(path))
                continue;
            stack_.emplace_back(path);
            current_target_ /= path.filename();
            fs::create_directories(current_target_);
            continue;
        }
        if (accepts(path)) {
            current_file_ = path;
            name = path.filename().string();
            return true;
        }
    }
    return false;
}

} // namespace dorevezuvi
