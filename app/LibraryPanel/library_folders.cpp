/*
 * Walks folder trees of library files to count them, bring outdated ones up to date, gather the
 * interfaces they hold and choose a folder icon from those. The recursive walks each carry a
 * visited_folders_t, so links that form a loop end instead of recursing forever. An update counts
 * first, then walks the same tree again and reports each file to the host, which may interrupt.
 * Unreadable folders and files are passed over, so one bad entry does not end a walk.
 */
#include "app/LibraryPanel/library_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>

#include "app/library/library_node_file.h"
#include "core/api/ids.h"

namespace fs = std::filesystem;

namespace dorevezuvi {

// The match is case-sensitive and needs a stem: "a.qvn" passes, "a.QVN" and a bare ".qvn" do not,
// since a name that only starts with a dot has no extension.
bool is_library_file_name(const fs::path& path) { return path.extension() == ".qvn"; }

// Wraps the path in double quotes and puts '&' before each inner quote or '&', so a&b is logged as
// "a&&b".
std::string quoted_library_path(const fs::path& path)
{
    std::string quoted = "\"";
    for (const char c : path.string()) {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    return quoted + "\"";
}

// True only on the first visit. stat follows links, so a link and its target give the same device
// and inode pair and count as one folder. A folder that cannot be queried is refused as well.
bool visited_folders_t::enter(const fs::path& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return false;
    return seen_.emplace(std::uintmax_t(status.st_dev), std::uintmax_t(status.st_ino)).second;
}

namespace {

// The entries of a folder in listing order; a folder that cannot be listed has none.
std::vector<fs::directory_entry> entries_of(const fs::path& folder)
{
    // The listing is complete before a caller acts on it, so files rewritten during a walk do not
    // disturb the iteration. An error midway keeps the entries read so far.
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error))
        entries.push_back(*it);
    return entries;
}

bool is_folder(const fs::directory_entry& entry)
{
    std::error_code error;
    return entry.is_directory(error); // follows links
}

// Folders are tested before names, so a folder called "x.qvn" is descended into, not counted.
int count_in(const fs::path& folder, visited_folders_t& visited)
{
    if (!visited.enter(folder))
        return 0;
    int count = 0;
    for (const auto& entry : entries_of(folder))
        if (is_folder(entry))
            count += count_in(entry.path(), visited);
        else if (is_library_file_name(entry.path()))
            ++count;
    return count;
}

// State of one update run, shared by all levels of the recursion.
struct update_walk_t {
    library_update_host_t& host;
    std::ostream& log;
    int counter = 0;
    bool interrupted = false;
    visited_folders_t visited;

    void walk(const fs::path& folder)
    {
        if (!visited.enter(folder))
            return;
        for (const auto& entry : entries_of(folder)) {
            // An interruption set in a subfolder is seen here by each outer level, which unwinds
            // the whole walk.
            if (interrupted)
                return;
            if (is_folder(entry)) {
                walk(entry.path());
                continue;
            }
            if (!is_library_file_name(entry.path()))
                continue;
            // Current files take a number too, so with 3 files the values are 0, 1 and 2, in step
            // with the count given to begin().
            const int value = counter++;
            // A false result only asks for a stop; if the user does not confirm it, this file is
            // still processed.
            if (!host.progress(value, "Processing: " + entry.path().filename().string())) {
                if (host.confirm_cancel()) {
                    interrupted = true;
                    return;
                }
            }
            update_file(entry.path());
        }
    }

    void update_file(const fs::path& file)
    {
        // Covers both the header read and the rewrite: either failure is logged and the walk goes
        // on.
        try {
            library_node_header header;
            read_library_header(file.string(), header);
            if (header.version() >= library_stream_version)
                return;
            log << "File outdated, updating: " << quoted_library_path(file) << "\n";
            host.rewrite(file);
        } catch (const std::exception&) {
            log << "FAILED, updating: " << quoted_library_path(file) << "\n";
        }
    }
};

} // namespace

int count_library_files(const fs::path& folder)
{
    visited_folders_t visited;
    return count_in(folder, visited);
}

bool update_library_root(const fs::path& root, const std::string& title, library_update_host_t& host, std::ostream& log)
{
    // A separate visited set is used for counting; sharing it would make the walk below refuse
    // every folder.
    const int count = count_library_files(root);
    host.begin(title, count);
    update_walk_t walk{host, log, 0, false, {}};
    walk.walk(root);
    host.finish(walk.interrupted, count);
    return walk.interrupted;
}

// Returns the version the libraries have now reached: the current one only when both roots were
// walked to the end, otherwise the stored one. Any difference in the text starts an update, and
// interrupting the standard library skips the user libraries.
std::string check_library_version(const std::optional<std::string>& setting, const fs::path& standard,
                                  const fs::path& user, library_update_host_t& host, std::ostream& log)
{
    const std::string stored = setting ? *setting : std::string("0.0.0");
    if (stored == library_version_text)
        return stored;
    log << "Updating StandardLibrary..." << std::flush;
    if (update_library_root(standard, "Updating Standard Library...", host, log)) {
        log << "interrupted" << std::endl;
        return stored;
    }
    log << "done" << std::endl;
    log << "Updating User Libraries..." << std::flush;
    const bool interrupted = update_library_root(user, "Updating User Libraries...", host, log);
    log << (interrupted ? "interrupted" : "done") << std::endl;
    return interrupted ? stored : std::string(library_version_text);
}

namespace {

void scan_into(const fs::path& folder, folder_interface_map& map, const interface_reader_t& read,
               visited_folders_t& visited)
{
    // Drops results of an earlier scan, and gives even a folder that is not entered an entry.
    map[folder].clear();
    if (!visited.enter(folder))
        return;
    for (const auto& entry : entries_of(folder)) {
        if (is_folder(entry)) {
            scan_into(entry.path(), map, read, visited);
            // The recursion has finished this set, so the parent receives the interfaces of all
            // levels beneath it.
            const iface::guid_set below = map[entry.path()];
            map[folder].insert(below.begin(), below.end());
        } else if (is_library_file_name(entry.path())) {
            try {
                // Merged only after read returns, so a reader that throws halfway leaves no
                // partial result.
                std::vector<iface::guid_set> sets;
                read(entry.path(), sets);
                for (const auto& set : sets)
                    map[folder].insert(set.begin(), set.end());
            } catch (const std::exception&) {
                // a file that cannot be read adds nothing
            }
        }
    }
}

} // namespace

void scan_folder_interfaces(const fs::path& folder, folder_interface_map& map, const interface_reader_t& read)
{
    visited_folders_t visited;
    scan_into(folder, map, read, visited);
}

// Tries "Lib", then "Lib-1", "Lib-2" and so on; it creates nothing itself.
fs::path unique_folder_path(const fs::path& parent, const std::string& base)
{
    fs::path path = parent / base;
    for (int n = 1;; ++n) {
        std::error_code error;
        // The link itself is examined, so a dangling link also counts as a taken name.
        if (!fs::exists(fs::symlink_status(path, error)))
            return path;
        path = parent / (base + "-" + std::to_string(n));
    }
}

// Returns the message to show, or nullopt when the name is acceptable.
std::optional<std::string> refuse_typed_name(const std::string& name)
{
    if (name.empty())
        return std::string("The name is empty.");
    if (name == "." || name == "..")
        return std::string("The name \"" + name + "\" is not allowed.");
    // The explicit length 2 keeps the zero character in the search set; without it the string
    // would end after '/'.
    if (name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return std::string("A name cannot hold the character '/'.");
    return std::nullopt;
}

int folder_icon_for(const fs::path& folder, const fs::path& standard, const fs::path& user,
                    const folder_interface_map& map)
{
    // Paths are compared as written, not resolved, so a trailing slash on `user` would prevent the
    // match.
    if (folder == standard || folder.parent_path() == user)
        return icon_library_folder;
    const auto found = map.find(folder);
    if (found == map.end())
        return icon_library_folder;
    namespace ids = quorvel::api::iids;
    // The first match wins: a folder holding both materials and textures gets the material icon.
    const std::pair<iface::guid_t, int> order[] = {{ids::i_medium_t, icon_medium},
                                                   {ids::i_surface_instance_t, icon_surface_instance},
                                                   {ids::i_material_t, icon_material},
                                                   {ids::i_texture_t, icon_texture},
                                                   {ids::i_environment_t, icon_environment},
                                                   {ids::i_environment_emission_t, icon_environment}};
    for (const auto& [id, icon] : order)
        if (found->second.count(id))
            return icon;
    return icon_library_folder;
}

// Lists this folder alone, without descending, and leaves out names starting with a dot, which the
// count and update walks do include.
std::vector<fs::path> listed_library_files(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : entries_of(folder)) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        if (name.empty() || name[0] == '.' || !entry.is_regular_file(error) || !is_library_file_name(entry.path()))
            continue;
        files.push_back(entry.path());
    }
    return files;
}

} // namespace dorevezuvi
