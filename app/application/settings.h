// The persistent settings: defaults, the reader of "settings.bin" and the migration to version 2.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "object_model/any_map.h"

namespace dorevezuvi {

constexpr std::int32_t current_settings_version = 2;

// "version" 0, "notify" true, "notify_shown" false.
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
