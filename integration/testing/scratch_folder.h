// Test helper: a private folder under the temp folder, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace QuorvelIntegration {

// Owns one fresh folder from construction to destruction.
class scratch_folder_t {
public:
    scratch_folder_t()
    {
        const char* temp = std::getenv("TMPDIR");
        std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/quorvel-link-XXXXXX";
        // mkdtemp writes the unique name over the six X's in place, so it needs a writable buffer;
        // afterwards pattern holds the real path.
        if (!::mkdtemp(&pattern[0]))
            throw std::runtime_error("cannot make a scratch folder");
        path_ = pattern;
    }
    ~scratch_folder_t()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    scratch_folder_t(const scratch_folder_t&) = delete;
    scratch_folder_t& operator=(const scratch_folder_t&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace QuorvelIntegration
