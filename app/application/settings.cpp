// Settings file and migration.
#include "app/application/settings.h"

#include <fstream>

#include "object_model/any_map_codec.h"

namespace dorevezuvi {
namespace fs = std::filesystem;

// Keeps settings as a map from key to typed value, where the type matters as much as the value.
// Defaults go in first, since they overwrite what is there; values read from a file are then laid
// over them, and migrate_settings mends wrong types and raises the version. The default version 0
// makes a file that names none count as the oldest.
void put_settings_defaults(any_map& settings)
{
    settings["version"] = std::int32_t(0);
    settings["notify"] = true;
    settings["notify_shown"] = false;
    namespace keys = address_keys;
    settings[keys::tutorial_videos] = std::string("file:doc/En_US/tutorials.html");
    settings[keys::forums] = std::string("file:doc/En_US/forums.html");
    settings[keys::download_addons] = std::string("file:doc/En_US/addons.html");
    settings[keys::report_bug] = std::string("file:doc/En_US/report_bug.html");
    settings[keys::product_site] = std::string("file:doc/En_US/index.html");
    settings[keys::apache_licence] = std::string("https://www.apache.org/licenses/LICENSE-2.0");
    settings[keys::mozilla_licence] = std::string("https://www.mozilla.org/en-US/MPL/2.0/");
    settings[keys::assimp_licence] = std::string("https://github.com/assimp/assimp/blob/master/LICENSE");
}

void read_settings_file(const fs::path& path, any_map& settings)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        throw std::runtime_error("Cannot open settings file");
    read_settings_stream(file, settings);
}

// Reads into a map of its own first, so a read that throws leaves the settings as they were. Keys
// the stream lacks keep their present values.
void read_settings_stream(std::istream& stream, any_map& settings)
{
    any_map loaded;
    iface::read_any_map(stream, loaded);
    for (auto& [key, value] : loaded)
        settings[key] = std::move(value);
}

// The suffix is added to the whole name, and an earlier file of that name is replaced. A failed
// rename is ignored.
void move_aside(const fs::path& path)
{
    std::error_code error;
    fs::rename(path, fs::path(path.string() + ".unreadable"), error);
}

// Returns the keys whose stored type was wrong; a raised version or a new mode is not reported.
std::vector<std::string> migrate_settings(any_map& settings, const std::string& mode)
{
    std::vector<std::string> restored;
    any_map defaults;
    put_settings_defaults(defaults);
    for (const auto& [key, value] : defaults) {
        auto found = settings.find(key);
        // The types must match exactly: a 64-bit integer under "version" is replaced too. This has
        // to come before the version is read as 32 bits below.
        if (found != settings.end() && found->second.type() != value.type()) {
            found->second = value;
            restored.push_back(key);
        }
    }
    // These keys have no default to fall back on, so a value of the wrong type is erased.
    for (const char* key : {"mode", "connection"}) {
        auto found = settings.find(key);
        if (found != settings.end() && found->second.type() != typeid(std::string)) {
            settings.erase(found);
            restored.push_back(key);
        }
    }
    auto user_id = settings.find("user_id");
    if (user_id != settings.end() && user_id->second.type() != typeid(std::int32_t)) {
        settings.erase(user_id);
        restored.push_back("user_id");
    }

    // Version 0 passes through both steps: the notify settings are reset, then the version becomes
    // the current one. Version 1 takes only the second step and keeps them; a higher version is
    // left alone.
    if (any_map_get<std::int32_t>(settings, "version") < 1) {
        settings["version"] = std::int32_t(1);
        settings["notify"] = true;
        settings["notify_shown"] = false;
    }
    if (any_map_get<std::int32_t>(settings, "version") <= 1)
        settings["version"] = current_settings_version;
    settings["mode"] = mode;
    return restored;
}

void write_settings_file(const fs::path& path, const any_map& settings)
{
    // The new content is written beside the target and renamed over it when complete, so a failed
    // write leaves the old file whole.
    const fs::path temporary(path.string() + ".tmp");
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.is_open())
            throw std::runtime_error("Cannot write " + path.string());
        iface::write_any_map(file, settings);
        // Closing writes out what is still buffered, so a full disk may show only now; hence the
        // check comes after it.
        file.close();
        if (file.fail()) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("Cannot write " + path.string());
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error)
        throw std::runtime_error("Cannot write " + path.string() + ": " + error.message());
}

} // namespace dorevezuvi
