// The names under which File > Recent Files lists its projects.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dorevezuvi {

// One name for each whole path, in the same order: the file's name, and where other entries have that name
// too, the fewest folders above it that tell it from each of them ("one/a.qvt" beside "two/a.qvt"), the
// whole path when no fewer do.
std::vector<std::string> recent_file_names(const std::vector<std::filesystem::path>& paths);

} // namespace dorevezuvi
