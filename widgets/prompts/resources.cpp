// Where the widgets find their icons and cursors.
#include "widgets/prompts/resources.h"

#include <limits.h>
#include <unistd.h>

namespace OstrandWidgets {
namespace {

// Keeps one folder path, found on first use from the running program's own location, and joins
// relative resource names to it.
std::string beside_program()
{
    char path[PATH_MAX];
    // readlink adds no closing zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "widgets";
    std::string program(path, size_t(length));
    return program.substr(0, program.rfind('/')) + "/widgets";
}

std::string& folder()
{
    static std::string value = beside_program();
    return value;
}

} // namespace

void set_resources_folder(const std::string& path) { folder() = path; }
const std::string& resources_folder() { return folder(); }
std::string resource_path(const std::string& relative) { return folder() + "/" + relative; }

} // namespace OstrandWidgets
