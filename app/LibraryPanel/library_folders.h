// The library folders without the toolkit: the once-per-version update of library node files, the scan of
// the interface ids every folder holds, free folder names, typed names, and the icon a folder gets.
// Folder walks follow links but enter every folder once (by device and inode), so link loops end.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "object_model/interfaces.h"

namespace dorevezuvi {

// The version text of library files written by this program, kept in the settings under "library-version".
inline constexpr char library_version_text[] = "1.2.4";
inline constexpr char library_version_key[] = "library-version";

// ".qvn", compared exactly (letter case included).
bool is_library_file_name(const std::filesystem::path& path);

// `path` between double quotes, every double quote or ampersand inside it preceded by an ampersand.
std::string quoted_library_path(const std::filesystem::path& path);

// Remembers the folders a walk entered; `enter` is false for one seen before (or one whose identity cannot
// be read), so a folder reached again through a link is walked once.
class visited_folders_t {
public:
    bool enter(const std::filesystem::path& folder);

private:
    std::set<std::pair<std::uintmax_t, std::uintmax_t>> seen_;
};

// The library files at and below `folder`. An absent folder holds none.
int count_library_files(const std::filesystem::path& folder);

// What the update asks of its surroundings: a progress dialog with a Cancel button and the rewrite of one
// outdated file (load its items, save them at the current version, put the old thumbnail back).
class library_update_host_t {
public:
    virtual ~library_update_host_t() = default;
    virtual void begin(const std::string& title, int count) = 0;
    // false when the user pressed Cancel
    virtual bool progress(int value, const std::string& message) = 0;
    // asked after Cancel: true ends the update, false goes on with the file at hand
    virtual bool confirm_cancel() = 0;
    virtual void finish(bool interrupted, int count) = 0;
    virtual void rewrite(const std::filesystem::path& file) = 0;
};

// Updates every library file below `root` whose header is older than 1.2.4; per file, any error is logged
// "FAILED, updating: " with the quoted path and the walk goes on. Returns true when the user interrupted.
bool update_library_root(const std::filesystem::path& root, const std::string& title, library_update_host_t& host,
                         std::ostream& log);

// The version check of a panel's construction: `setting` is the stored "library-version" (absent: none).
// Runs the update of both roots when the text is not "1.2.4" and returns the text to store afterwards
// ("0.0.0" before the update; "1.2.4" once both roots ran to their end).
std::string check_library_version(const std::optional<std::string>& setting, const std::filesystem::path& standard,
                                  const std::filesystem::path& user, library_update_host_t& host, std::ostream& log);

// For every folder, the interface ids of the core nodes in the library files at or below it.
using folder_interface_map = std::map<std::filesystem::path, iface::guid_set>;
// Reads the interface-id records of one file; may throw (the file then adds nothing).
using interface_reader_t = std::function<void(const std::filesystem::path&, std::vector<iface::guid_set>&)>;
// Scans `folder` into `map`. An absent folder gets an empty entry.
void scan_folder_interfaces(const std::filesystem::path& folder, folder_interface_map& map,
                            const interface_reader_t& read);

// The first free path of parent / base, base-1, base-2, ...
std::filesystem::path unique_folder_path(const std::filesystem::path& parent, const std::string& base);

// Why a typed file or folder name cannot be used, or nothing when it can: empty, ".", "..", or holding a
// path separator or a NUL, any of which would leave the folder it is typed for.
std::optional<std::string> refuse_typed_name(const std::string& name);

// Icon indices in the controller's node-type icon list.
enum folder_icon : int {
    icon_surface_instance = 1,
    icon_medium = 6,
    icon_material = 7,
    icon_environment = 10,
    icon_texture = 11,
    icon_library_folder = 17,
};
int folder_icon_for(const std::filesystem::path& folder, const std::filesystem::path& standard,
                    const std::filesystem::path& user, const folder_interface_map& map);

// The library files directly inside `folder` that the item list shows: not hidden, "*.qvn", listing order.
std::vector<std::filesystem::path> listed_library_files(const std::filesystem::path& folder);

} // namespace dorevezuvi
