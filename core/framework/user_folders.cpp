// The user's folders, from the environment and the freedesktop user-dirs file.
#include "core/framework/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace quorvel {

namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers need only
// test empty().
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" from user-dirs.dirs; empty when absent.
std::filesystem::path freedesktop_documents(const std::string& home)
{
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        // The length test makes the closing quote a different character from the one that ends the
        // key; without it, a line holding just the key would make the length passed to substr
        // below wrap around.
        if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // With home "/home/u", "$HOME/Documents" becomes "/home/u" + "/Documents".
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // An empty or relative value is passed over and the search goes on, so the first absolute
        // one wins.
        if (!value.empty() && value[0] == '/')
            return value;
    }
    // A file that cannot be opened yields no lines and ends here too.
    return {};
}

} // namespace

std::filesystem::path documents_folder()
{
    const std::string user = environment("QUORVELRT_USER_DIR");
    if (!user.empty())
        return user;
    const std::string home = environment("HOME");
    const std::filesystem::path documents = freedesktop_documents(home);
    if (!documents.empty())
        return documents;
    // Without HOME the root stands in, which keeps the folders built on this result absolute.
    return home.empty() ? std::filesystem::path("/") : std::filesystem::path(home);
}

std::filesystem::path user_folder() { return documents_folder() / "QuorvelRT"; }

std::filesystem::path render_output_folder() { return user_folder() / "RenderOutput"; }

} // namespace quorvel
