/*
 * Runs the toolkit-free library folder functions against real files in a temporary folder. Helper
 * files consist of a header alone, and its version words decide whether the update takes them as
 * outdated. A fake host replaces the progress dialog and the rewrite: it answers Cancel by script
 * and records what it was told, which the tests compare together with the log text. The scan test
 * brings its own reader of interface ids, and the icon test fills the folder map by hand.
 */
#include "app/LibraryPanel/library_folders.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "app/application/test_folder.h"
#include "core/api/ids.h"

namespace fs = std::filesystem;

namespace dorevezuvi {
namespace {

using testing::temp_folder_t;

// A library file with a header of the given version and magic, no thumbnail, no records.
void write_header(const fs::path& path, std::uint32_t minor, std::uint32_t patch, std::uint32_t magic = 0xA0F0AEFF)
{
    // An ofstream creates a file but no folders, so the parents are made first and callers can
    // name nested paths directly.
    fs::create_directories(path.parent_path());
    // The major version is fixed at 1, so minor 2 and patch 3 give 1.2.3, which is outdated, while
    // 2 and 4 give the current 1.2.4. The nine words make 36 bytes.
    const std::array<std::uint32_t, 9> words = {magic, 1, minor, patch, 36, 0, 0, 0, 0};
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), sizeof words);
}

// A progress dialog that answers Cancel at the given values, and a rewrite that records its files.
struct fake_update_host_t : library_update_host_t {
    // Compared with the value passed to progress; {0} cancels at the first file, and an empty list
    // never cancels.
    std::vector<int> cancel_at;
    // Has an effect only after a Cancel, that is, when cancel_at holds a value that progress
    // receives.
    bool yes_to_cancel = true;
    std::vector<std::string> titles;
    std::vector<int> counts;
    // In call order. The files on disk are left as they were, so a recorded file is still outdated
    // afterwards.
    std::vector<fs::path> rewritten;
    std::vector<std::string> messages;

    void begin(const std::string& title, int count) override
    {
        titles.push_back(title);
        counts.push_back(count);
    }
    bool progress(int value, const std::string& message) override
    {
        messages.push_back(message);
        // Not found means no Cancel, hence true. With cancel_at = {0}, value 0 gives false and
        // value 1 gives true.
        return std::find(cancel_at.begin(), cancel_at.end(), value) == cancel_at.end();
    }
    bool confirm_cancel() override { return yes_to_cancel; }
    // Interruption is checked through the returned value and the log, so the arguments are
    // dropped.
    void finish(bool, int) override {}
    void rewrite(const fs::path& file) override { rewritten.push_back(file); }
};

TEST(LibraryPaths, QuotedPathsDoubleAmpersandsAndMarkQuotes)
{
    // The second case grows from 7 characters to 11: one ampersand before each inner quote and the
    // two outer quotes. An empty path still gets its pair of quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"a&b", "\"a&&b\""}, {"say \"x\"", "\"say &\"x&\"\""}, {"/plain/path.qvn", "\"/plain/path.qvn\""}, {"", "\"\""}};
    for (const auto& [path, quoted] : cases)
        EXPECT_EQ(quoted_library_path(path), quoted);
}

TEST(LibraryPaths, OnlyTheExactExtensionIsALibraryFile)
{
    EXPECT_TRUE(is_library_file_name("a/b.qvn"));
    // The extension starts at the last dot, so "x.qvn.bak" counts as ".bak", and "qvn" without a
    // dot has none.
    for (const char* other : {"x.QVN", "x.Qvn", "x.qvn.bak", "qvn", "x.tga"})
        EXPECT_FALSE(is_library_file_name(other)) << other;
}

TEST(LibraryPaths, FreeFolderNamesCountUpFromTheBase)
{
    temp_folder_t folder;
    EXPECT_EQ(unique_folder_path(folder.path, "New Folder"), folder.path / "New Folder");
    fs::create_directory(folder.path / "New Folder");
    fs::create_directory(folder.path / "New Folder-1");
    // The base and "-1" exist on disk, so the count goes on to "-2".
    EXPECT_EQ(unique_folder_path(folder.path, "New Folder"), folder.path / "New Folder-2");
    // a file of that name is taken as well
    std::ofstream(folder.path / "UserLibrary").put('x');
    EXPECT_EQ(unique_folder_path(folder.path, "UserLibrary"), folder.path / "UserLibrary-1");
}

TEST(LibraryPaths, TypedNamesThatLeaveTheFolderAreRefused)
{
    // Appended to a folder, "" and "." stay at the folder itself, ".." goes to its parent, and
    // "/abs" replaces the whole path.
    for (const char* bad : {"", ".", "..", "a/b", "/abs", "../up"})
        EXPECT_TRUE(refuse_typed_name(bad).has_value()) << bad;
    // The length is given because a string built from the literal alone would end at the NUL and
    // hold just "a", a usable name.
    EXPECT_TRUE(refuse_typed_name(std::string("a\0b", 3)).has_value());
    // Refusal covers "." and ".." as whole names, so "..." passes, and so do bytes beyond ASCII.
    for (const char* good : {"Brick", "Brick.old", "...", "a b", "Ziegel\xc3\xa4"})
        EXPECT_FALSE(refuse_typed_name(good).has_value()) << good;
}

TEST(LibraryPaths, TheListShowsOnlyVisibleLibraryFilesOfTheFolderItself)
{
    temp_folder_t folder;
    write_header(folder.path / "a.qvn", 2, 4);
    // Each further entry fails one condition: a leading dot, the letter case, lying in a
    // subfolder, another extension, and being a folder in spite of its ".qvn" name.
    write_header(folder.path / ".hidden.qvn", 2, 4);
    write_header(folder.path / "x.QVN", 2, 4);
    write_header(folder.path / "sub" / "deep.qvn", 2, 4);
    std::ofstream(folder.path / "notes.txt").put('x');
    fs::create_directory(folder.path / "dir.qvn");
    const auto files = listed_library_files(folder.path);
    // Stops here when the list is empty, before files[0] is read.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], folder.path / "a.qvn");
    EXPECT_TRUE(listed_library_files(folder.path / "absent").empty());
}

// Gives each update test two empty roots, a host and a log. Members are initialised in declaration
// order, so folder has to stay above the two paths built from it.
struct update_fixture : ::testing::Test {
    temp_folder_t folder;
    fs::path standard = folder.path / "StandardLibrary", user = folder.path / "UserLibraries";
    fake_update_host_t host;
    std::ostringstream log;

    void SetUp() override
    {
        fs::create_directories(standard);
        fs::create_directories(user);
    }
};

TEST_F(update_fixture, AMissingSettingUpdatesBothRootsAndEndsCurrent)
{
    // Only 1.2.3 and 1.0.1 are older than 1.2.4. The newer 1.3.0 must be left alone, so a test for
    // "different" would not do, and x.QVN is passed over for its extension despite its version
    // 1.0.0.
    write_header(standard / "Materials" / "old.qvn", 2, 3);
    write_header(standard / "Materials" / "new.qvn", 2, 4);
    write_header(standard / "future.qvn", 3, 0);
    write_header(standard / "x.QVN", 0, 0);
    write_header(user / "Mine" / "mine.qvn", 0, 1);

    EXPECT_EQ(check_library_version(std::nullopt, standard, user, host, log), "1.2.4");
    // "done" starts a new line only because a file was reported before it; with nothing to report
    // it follows the dots directly.
    EXPECT_EQ(log.str(), "Updating StandardLibrary...File outdated, updating: " + quoted_library_path(standard / "Materials" / "old.qvn") +
                             "\ndone\nUpdating User Libraries...File outdated, updating: " +
                             quoted_library_path(user / "Mine" / "mine.qvn") + "\ndone\n");
    EXPECT_EQ(host.rewritten, (std::vector<fs::path>{standard / "Materials" / "old.qvn", user / "Mine" / "mine.qvn"}));
    // Current and newer files count too: old, new and future make 3.
    EXPECT_EQ(host.counts, (std::vector<int>{3, 1})); // x.QVN is not counted
    EXPECT_EQ(host.titles, (std::vector<std::string>{"Updating Standard Library...", "Updating User Libraries..."}));
}

TEST_F(update_fixture, TheCurrentSettingWalksNothingAndOtherTextsUpdate)
{
    write_header(standard / "old.qvn", 2, 3);
    // The stored text alone decides, so the outdated old.qvn stays unnoticed.
    EXPECT_EQ(check_library_version(std::string("1.2.4"), standard, user, host, log), "1.2.4");
    EXPECT_TRUE(log.str().empty());
    EXPECT_TRUE(host.titles.empty());

    // The texts are compared for equality, not order: "1.3.0" also starts the update, and the
    // result goes back to "1.2.4".
    EXPECT_EQ(check_library_version(std::string("1.3.0"), standard, user, host, log), "1.2.4");
    EXPECT_EQ(host.rewritten.size(), 1u);
}

TEST_F(update_fixture, AnEmptyLibraryLogsDoneAtOnce)
{
    EXPECT_EQ(check_library_version(std::string("0.0.0"), standard, user, host, log), "1.2.4");
    EXPECT_EQ(log.str(), "Updating StandardLibrary...done\nUpdating User Libraries...done\n");
    // The host's begin is called for an empty root as well, with a count of 0.
    EXPECT_EQ(host.counts, (std::vector<int>{0, 0}));
}

TEST_F(update_fixture, AForeignFileIsLoggedAndTheWalkGoesOn)
{
    const fs::path bad = standard / "a&b";
    // The other magic makes the header unreadable, so this file is logged as failed and never
    // reaches rewrite.
    write_header(bad / "bad.qvn", 2, 3, 0x12345678);
    write_header(bad / "ok.qvn", 1, 0);
    fs::path broken_rewrite = standard / "z.qvn";
    write_header(broken_rewrite, 1, 0);
    // Fails for one chosen path, to show that an exception from the host is treated like an
    // unreadable header: logged for that file, and the walk goes on.
    struct throwing_host_t : fake_update_host_t {
        fs::path throws_on;
        void rewrite(const fs::path& file) override
        {
            // Recorded before the throw, so the failing file still counts among the rewritten
            // ones.
            fake_update_host_t::rewrite(file);
            if (file == throws_on)
                throw std::runtime_error("object is not serializable");
        }
    } throwing;
    throwing.throws_on = broken_rewrite;
    // Failed files are no interruption, hence false.
    EXPECT_FALSE(update_library_root(standard, "t", throwing, log));
    EXPECT_NE(log.str().find("FAILED, updating: " + quoted_library_path(bad / "bad.qvn") + "\n"), std::string::npos);
    EXPECT_NE(log.str().find("FAILED, updating: " + quoted_library_path(broken_rewrite) + "\n"), std::string::npos);
    EXPECT_NE(log.str().find("a&&b/bad.qvn\"\n"), std::string::npos); // the ampersand doubled
    EXPECT_EQ(throwing.rewritten.size(), 2u);                                                // ok.qvn and z.qvn
}

TEST_F(update_fixture, CancelThenYesInterruptsAndKeepsTheSetting)
{
    write_header(standard / "a.qvn", 2, 3);
    write_header(user / "U" / "b.qvn", 2, 3);
    host.cancel_at = {0};
    // The old text comes back unchanged, so a later check with it starts the update again.
    EXPECT_EQ(check_library_version(std::string("1.0.0"), standard, user, host, log), "1.0.0");
    EXPECT_EQ(log.str(), "Updating StandardLibrary...interrupted\n");
    EXPECT_TRUE(host.rewritten.empty());
    EXPECT_EQ(host.titles.size(), 1u); // the user libraries are not updated
}

TEST_F(update_fixture, CancelThenNoGoesOnWithTheSameFile)
{
    write_header(standard / "a.qvn", 2, 3);
    host.cancel_at = {0};
    host.yes_to_cancel = false;
    EXPECT_EQ(check_library_version(std::nullopt, standard, user, host, log), "1.2.4");
    // Declining the cancellation still rewrites the file at hand instead of skipping it.
    EXPECT_EQ(host.rewritten.size(), 1u);
    EXPECT_EQ(host.messages.front(), "Processing: a.qvn");
}

TEST_F(update_fixture, AMissingRootIsUpdatedAsEmpty)
{
    EXPECT_EQ(check_library_version(std::nullopt, folder.path / "none", folder.path / "neither", host, log), "1.2.4");
    EXPECT_EQ(host.counts, (std::vector<int>{0, 0}));
}

TEST_F(update_fixture, LinkLoopsAreWalkedOnce)
{
    write_header(standard / "Materials" / "old.qvn", 2, 3);
    // The link leads back to its own ancestor; without a memory of entered folders the walk would
    // descend through Materials/loop/Materials/loop and so on.
    fs::create_directory_symlink(standard, standard / "Materials" / "loop");
    EXPECT_EQ(count_library_files(standard), 1);
    EXPECT_EQ(check_library_version(std::nullopt, standard, user, host, log), "1.2.4");
    EXPECT_EQ(host.rewritten.size(), 1u);
    folder_interface_map map;
    // A reader that adds nothing is enough, as only the folder entries matter here.
    scan_folder_interfaces(standard, map, [](const fs::path&, std::vector<iface::guid_set>&) {});
    EXPECT_TRUE(map.count(standard / "Materials"));
}

TEST(FolderScan, IdsRiseToEveryFolderAboveAndUnreadableFilesAddNothing)
{
    temp_folder_t folder;
    const fs::path root = folder.path / "Lib", deep = root / "Materials" / "Bricks";
    write_header(deep / "brick.qvn", 2, 4);
    write_header(deep / "broken.qvn", 2, 4);
    write_header(root / "Media" / "fog.qvn", 2, 4);
    fs::create_directories(root / "Empty");
    // Chooses the ids by file name and ignores the content, so header-only files will do. The
    // throw shows what an unreadable file does to its folder.
    const auto read = [](const fs::path& path, std::vector<iface::guid_set>& sets) {
        if (path.filename() == "broken.qvn")
            throw std::runtime_error("unrecognized format");
        if (path.filename() == "brick.qvn")
            sets.push_back({quorvel::api::iids::i_material_t, quorvel::api::iids::i_node1_t});
        else
            sets.push_back({quorvel::api::iids::i_medium_t});
    };
    folder_interface_map map;
    scan_folder_interfaces(root, map, read);
    // broken.qvn lies in the same folder and leaves no trace: these are the ids of brick.qvn
    // alone.
    EXPECT_EQ(map[deep], (iface::guid_set{quorvel::api::iids::i_material_t, quorvel::api::iids::i_node1_t}));
    EXPECT_EQ(map[root / "Materials"], map[deep]);
    // Two ids rise from Bricks and one from Media, and the root holds the union.
    EXPECT_EQ(map[root].size(), 3u);
    // at() throws for an absent key, whereas operator[] would insert an empty set and hide a
    // folder that was not scanned.
    EXPECT_TRUE(map.at(root / "Empty").empty());
}

TEST(FolderScan, FolderIconsFollowTheKindsInside)
{
    namespace ids = quorvel::api::iids;
    const fs::path standard = "/lib/StandardLibrary", user = "/home/u/UserLibraries";
    folder_interface_map map;
    // Folders with two kinds fix the precedence: here medium wins over material, and below,
    // texture wins over environment emission and surface instance over material.
    map[standard / "Media"] = {ids::i_medium_t, ids::i_material_t};
    map[standard / "Maps"] = {ids::i_texture_t, ids::i_environment_emission_t};
    map[standard / "Skies"] = {ids::i_environment_t};
    map[standard / "Objects"] = {ids::i_surface_instance_t, ids::i_material_t};
    map[standard / "Materials"] = {ids::i_material_t};
    map[standard / "Empty"] = {};
    map[user / "Mine"] = {ids::i_material_t};
    // An empty set and an absent entry both give the plain folder icon. So does a folder directly
    // below the user root, although the same material id gives 7 below the standard root.
    const std::pair<fs::path, int> cases[] = {
        {standard / "Media", 6},      {standard / "Maps", 11},     {standard / "Skies", 10},
        {standard / "Objects", 1},    {standard / "Materials", 7}, {standard / "Empty", 17},
        {standard / "Unscanned", 17}, {standard, 17},              {user / "Mine", 17}, // a library root
    };
    for (const auto& [path, icon] : cases)
        EXPECT_EQ(folder_icon_for(path, standard, user, map), icon) << path;
}

} // namespace
} // namespace dorevezuvi
