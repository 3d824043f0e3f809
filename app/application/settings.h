// The persistent settings: defaults, the reader of "settings.bin" and the migration to version 2.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "object_model/any_map.h"

namespace dorevezuvi {

constexpr std::int32_t current_settings_version = 2;

// The eight web addresses the Help menu opens and the About text shows, each a setting: the product's four
// pages default to pages of the local help book ("file:" relative to the application folder), the three
// licences to their public pages.
namespace address_keys {
inline constexpr const char* tutorial_videos = "address_tutorial_videos";
inline constexpr const char* forums = "address_forums";
inline constexpr const char* download_addons = "address_download_addons";
inline constexpr const char* report_bug = "address_report_bug";
inline constexpr const char* product_site = "address_product_site";
inline constexpr const char* apache_licence = "address_apache_licence";
inline constexpr const char* mozilla_licence = "address_mozilla_licence";
inline constexpr const char* assimp_licence = "address_assimp_licence";
} // namespace address_keys

// "version" 0, "notify" true, "notify_shown" false and the web addresses.
void put_settings_defaults(any_map& settings);

// Reads one property map from `path` and copies its entries over `settings`, only after a complete read.
// Throws on any failure, leaving `settings` as it was.
void read_settings_file(const std::filesystem::path& path, any_map& settings);
void read_settings_stream(std::istream& stream, any_map& settings);

// Moves an unreadable file aside (its name + ".unreadable"), so that the exit does not overwrite it.
void move_aside(const std::filesystem::path& path);

// Restores the default of every known key whose value has the wrong type (an unknown "user_id" type is
// dropped), then migrates to the current version and stores `mode`. Returns the keys restored.
std::vector<std::string> migrate_settings(any_map& settings, const std::string& mode);

// Writes the map to a temporary file and renames it into place; throws on failure.
void write_settings_file(const std::filesystem::path& path, const any_map& settings);

} // namespace dorevezuvi
