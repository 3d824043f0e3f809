// Recent files' names.
#include "app/application/recent_files.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;

// The file's name below the last `folders` folders of its path; the whole path when it has no more.
std::string tail(const fs::path& path, std::size_t folders)
{
    std::vector<fs::path> parts(path.begin(), path.end());
    // the root ("/") and the file's name are no folders
    const std::size_t root = path.has_root_directory() ? 1 : 0;
    if (parts.size() < root + 1 + folders)
        return path.string();
    fs::path shown;
    for (std::size_t i = parts.size() - 1 - folders; i < parts.size(); ++i)
        shown /= parts[i];
    return shown.string();
}

} // namespace

std::vector<std::string> recent_file_names(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::vector<std::size_t> namesakes;
        for (std::size_t j = 0; j < paths.size(); ++j)
            if (j != i && paths[j].filename() == paths[i].filename())
                namesakes.push_back(j);
        std::size_t folders = 0;
        const auto told_apart = [&] {
            for (const std::size_t j : namesakes)
                if (tail(paths[j], folders) == tail(paths[i], folders))
                    return false;
            return true;
        };
        while (!told_apart() && tail(paths[i], folders) != paths[i].string())
            ++folders;
        names.push_back(tail(paths[i], folders));
    }
    return names;
}

} // namespace dorevezuvi
