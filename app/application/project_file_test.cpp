// Project file header, reader errors, the ".bak" copy and a round trip through the chained registry.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "app/GraphEditor/graph.h"
#include "object_model/basic_serializer.h"
#include "app/application/core_testing.h"
#include "app/application/project_file.h"
#include "app/application/test_folder.h"
#include "app/library/library_node_file.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "core/api/ids.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;
using iface::iptr;
using testing::file_bytes;
using testing::message_recorder_t;
using testing::temp_folder_t;

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement and the bytes can be read back at once.
void write_bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Spells a header word low byte first, apart from the writer's own put_word, so the two check each
// other: 0xA0F0AEFE becomes FE AE F0 A0.
std::string word(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// GoogleTest makes a new fixture object for each test, so the folder and the recorded messages
// start afresh, while the bound core is fetched through a shared accessor.
struct project_file_test : ::testing::Test {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
    // registry that was not bound.
    void SetUp() override { ASSERT_TRUE(testing::bound_core().engine_root) << "core build not loaded"; }

    const iptr<iface::i_object_factory_t>& registry() const { return testing::bound_core().object_factory; }

    static iptr<GraphEditor::i_graph_t> empty_root()
    {
        iptr<GraphEditor::i_graph_t> graph;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, graph.slot());
        return graph;
    }
    // Makes a root graph with a single node whose name marks the project. The tests later tell by
    // that name which save a file came from.
    iptr<GraphEditor::i_graph_t> root_with(const char* name)
    {
        auto root = empty_root();
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(root), registry(), quorvel::api::clsids::SRTTransform,
                                    name, GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(node);
        return root;
    }
    // Gives the name back only when the graph holds exactly one node. Anything else yields an
    // empty string, so a wrong graph fails the comparison and begin() is not dereferenced on an
    // empty set.
    static std::string node_name(const iptr<GraphEditor::i_graph_t>& root)
    {
        return root->nodes().size() == 1 ? get_node_display_name(*root->nodes().begin()) : std::string();
    }

    temp_folder_t folder;
    message_recorder_t messages;
};

TEST_F(project_file_test, RoundTripWritesTheHeader)
{
    const auto path = folder.path / "scene.qvt";
    write_project_file(path, true, root_with("first"));
    const std::string bytes = file_bytes(path);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 24), word(0xA0F0AEFE) + word(1) + word(2) + word(4) + word(24) + word(0));
    // Reading goes into an empty pointer, so the check after it shows that the reader filled it.
    iptr<GraphEditor::i_graph_t> read;
    read_project_file(registry(), path, read);
    ASSERT_TRUE(read);
    EXPECT_EQ(node_name(read), "first");
    // A backup was asked for, but there was no file to keep: keep_backup returns at its exists
    // check, without a .bak and without a message.
    EXPECT_FALSE(fs::exists(backup_path(path)));
    EXPECT_TRUE(messages.messages.empty());
}

// Feeds the reader damaged files, each put together from a header and a stream, and checks the
// kind of error, its text where that is fixed, and that the out-pointer keeps its old value.
TEST_F(project_file_test, ReaderErrors)
{
    const auto good = folder.path / "good.qvt";
    write_project_file(good, false, root_with("kept"));
    // Drops the 24 header bytes, so the cases below can put a header of their own before a stream
    // known to be good.
    const std::string stream = file_bytes(good).substr(24);

    // an object-model stream whose root is an editor node, and one whose root is empty
    const auto node_file = folder.path / "node.bin";
    {
        iptr<iface::i_unknown_t> node;
        // The writer asks only for a serializable root, so a bare node can be saved; it is the
        // reader that insists on a graph.
        ASSERT_TRUE(registry()->create(GraphEditor::clsids::node_t, nullptr, nullptr, iface::i_unknown_t::iid, node.slot()));
        write_project_file(node_file, false, node);
    }
    const std::string node_stream = file_bytes(node_file).substr(24);
    std::string null_stream;
    {
        auto bytes = std::make_shared<std::ostringstream>(std::ios::binary);
        // write_project_file throws for a root it cannot query as serializable, so the stream with
        // an empty root has to come from the serializer directly.
        iface::make_writer(bytes, application_stream_version)->write_object(nullptr);
        null_stream = bytes->str();
    }

    struct case_t {
        const char* name;
        std::string bytes;
        bool unrecognized; // else a runtime error
        // The exact what() expected. For a runtime error an empty text means that any wording will
        // do.
        std::string text;
    } cases[] = {
        {"wrong magic", word(0xA0F0AEFF) + word(1) + word(2) + word(4) + word(24) + word(0) + stream, true, "unrecognized format"},
        {"library-node header size", word(0xA0F0AEFE) + word(1) + word(2) + word(4) + word(36) + word(0) + stream, true, "unrecognized format"},
        {"shorter than the header", word(0xA0F0AEFE) + word(1), false, ""},
        {"stream cut short", word(0xA0F0AEFE) + word(1) + word(2) + word(4) + word(24) + word(0) + stream.substr(0, stream.size() / 2), false, ""},
        {"root not a graph", word(0xA0F0AEFE) + word(1) + word(2) + word(4) + word(24) + word(0) + node_stream, false, "Can't open file!"},
        {"empty root", word(0xA0F0AEFE) + word(1) + word(2) + word(4) + word(24) + word(0) + null_stream, false, "Can't open file!"},
        {"empty file", "", false, ""},
    };
    for (const auto& c : cases) {
        const auto path = folder.path / "bad.qvt";
        write_bytes(path, c.bytes);
        // Both pointers refer to one live graph. If the reader wrote to kept before it failed,
        // even an empty pointer, the comparison at the end of the loop would show it.
        auto kept = empty_root();
        auto before = kept;
        // Handlers are tried in order, so unrecognized_format has to come before the more general
        // std::runtime_error to be told apart from it. An exception of any other type leaves the
        // loop and fails the test.
        try {
            read_project_file(registry(), path, kept);
            // A non-fatal failure, so the remaining cases still run; the case name tells which one
            // it was.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const unrecognized_format& error) {
            // the one type that library node streams throw too (both headers are included here)
            EXPECT_TRUE(c.unrecognized) << c.name;
            EXPECT_EQ(std::string(error.what()), c.text);
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(c.unrecognized) << c.name << ": " << error.what();
            if (!c.text.empty()) {
                EXPECT_EQ(std::string(error.what()), c.text) << c.name;
            }
        }
        EXPECT_EQ(kept, before) << c.name << ": the out-pointer was written";
    }

    // The missing file stands apart from the table because every case there writes its file first.
    iptr<GraphEditor::i_graph_t> out;
    try {
        read_project_file(registry(), folder.path / "missing.qvt", out);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Can't open file!");
    }
}

TEST_F(project_file_test, OtherVersionWordsAreAccepted)
{
    const auto path = folder.path / "v.qvt";
    write_project_file(path, false, root_with("any version"));
    std::string bytes = file_bytes(path);
    // Bytes 4 to 15 are the three version words; the magic before them and the header size at 16
    // stay as they were. The reader packs the nines into 9 * 65536 + 9 * 256 + 9 = 592137 and
    // hands that to the serializer without comparing it with its own version.
    bytes.replace(4, 12, word(9) + word(9) + word(9));
    write_bytes(path, bytes);
    iptr<GraphEditor::i_graph_t> read;
    read_project_file(registry(), path, read);
    EXPECT_EQ(node_name(read), "any version");
}

// A root that fails while it is written.
struct failing_root_t : iface::listed_object_t<iface::i_serializable_t> {
    iface::guid_t clsid() override { return GraphEditor::clsids::graph_t; }
    void write_parts(const iptr<iface::i_serializer_t>&) override {}
    // Being serializable, the object passes the writer's first check and throws only when the
    // header is written and the temporary file exists. That takes the save through its catch
    // block.
    void serialize(const iptr<iface::i_serializer_t>&) override { throw std::runtime_error("cannot be written"); }
    void deserialize(const iptr<iface::i_serializer_t>&) override {}
};

// Follows one file through a chain of saves, so each step depends on the files the one before it
// left.
TEST_F(project_file_test, BackupCases)
{
    const auto path = folder.path / "p.qvt";
    write_project_file(path, true, root_with("original")); // new path: no backup, no message
    EXPECT_FALSE(fs::exists(backup_path(path)));
    const std::string original = file_bytes(path);

    write_project_file(path, true, root_with("second"));
    // Without a backup the save replaces "second" and leaves the .bak alone, so that still holds
    // "original" after two more saves.
    write_project_file(path, false, root_with("third"));
    EXPECT_EQ(backup_path(path).filename(), "p.qvt.bak");
    EXPECT_EQ(file_bytes(backup_path(path)), original);
    const std::string third = file_bytes(path);

    // an existing backup is replaced
    write_project_file(path, true, root_with("fourth"));
    // The backup is the file that stood there just before this save: "third" and not "second",
    // which was overwritten without a backup.
    EXPECT_EQ(file_bytes(backup_path(path)), third);
    const std::string fourth = file_bytes(path);

    // a failed save leaves both files whole and nothing beside them
    iptr<iface::i_unknown_t> failing(static_cast<iface::i_serializable_t*>(new failing_root_t));
    // The failure comes before keep_backup is reached, so neither the file nor its backup has
    // moved yet.
    EXPECT_THROW(write_project_file(path, true, failing), std::runtime_error);
    EXPECT_EQ(file_bytes(path), fourth);
    EXPECT_EQ(file_bytes(backup_path(path)), third);
    // The two entries are the file and its .bak; a third would be a temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);

    // a folder that does not exist: runtime error, no backup
    const auto nowhere = folder.path / "no" / "p.qvt";
    // The temporary file is made beside the target, so a missing parent folder already fails at
    // opening it, ahead of any backup.
    EXPECT_THROW(write_project_file(nowhere, true, root_with("x")), std::runtime_error);
    EXPECT_FALSE(fs::exists(backup_path(nowhere)));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(project_file_test, BackupThatCannotBeMadeIsReportedAndTheSaveGoesOn)
{
    const auto path = folder.path / "p.qvt";
    write_project_file(path, false, root_with("old"));
    // Only an empty folder is removed to make room for the backup. With "occupied" inside, the
    // removal fails, the old file is not moved, and the new one is renamed over it.
    fs::create_directories(backup_path(path) / "occupied"); // a non-empty folder where the backup goes
    write_project_file(path, true, root_with("new"));
    // Fatal on purpose of the index: with no message recorded, the lines below would read past the
    // end of the vector.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Can't create .bak file!");
    EXPECT_EQ(messages.messages[0].caption, "Message");
    iptr<GraphEditor::i_graph_t> read;
    read_project_file(registry(), path, read);
    EXPECT_EQ(node_name(read), "new");
}

// The names a folder holds, each temporary one ("p.qvt.tmp123") without its number.
std::multiset<std::string> names_in(const fs::path& folder)
{
    // A multiset, because two leftover temporary files shorten to the same name and must still
    // count as two.
    std::multiset<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Cuts after the four characters of ".tmp": "p.qvt.bak.tmp123" has it at 9 and keeps 13,
        // "p.qvt.bak.tmp". A name without it stays whole.
        names.insert(name.substr(0, name.find(".tmp") == std::string::npos ? name.size() : name.find(".tmp") + 4));
    }
    return names;
}

TEST_F(project_file_test, APathThatNamesAFolderIsRefusedBeforeAnythingMoves)
{
    // Runs all four pairings of backup and folder content. An empty folder matters as much as a
    // full one, since the refusal must not depend on whether it could be removed or replaced.
    for (const bool backup : {true, false}) {
        for (const bool holds_a_file : {false, true}) {
            // Serves both as the name of the case's own folder and as the label in its failures,
            // so the cases cannot disturb each other.
            const std::string at = std::string(backup ? "with" : "without") + " backup, " + (holds_a_file ? "a" : "an empty") + " folder";
            const auto place = folder.path / at, path = place / "p.qvt";
            fs::create_directories(path);
            if (holds_a_file)
                write_bytes(path / "inside.txt", "theirs");
            try {
                write_project_file(path, backup, root_with("new"));
                ADD_FAILURE() << at << ": saved";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "Can't save file! " + path.string() + " is a folder") << at;
            }
            // The folder is the only entry, so the save made neither a .bak nor a temporary file
            // before it gave up.
            EXPECT_EQ(names_in(place), std::multiset<std::string>{"p.qvt"}) << at;
            EXPECT_TRUE(fs::is_directory(path)) << at;
            EXPECT_EQ(names_in(path), holds_a_file ? std::multiset<std::string>{"inside.txt"} : std::multiset<std::string>{}) << at;
            // For the empty folder there is no inside.txt, and the check counts on file_bytes
            // giving an empty string for a missing file.
            EXPECT_EQ(file_bytes(path / "inside.txt"), holds_a_file ? "theirs" : "") << at;
        }
    }
    EXPECT_TRUE(messages.messages.empty());
}

// A move that the file system refuses: the first `times` moves from a name `from` onto a name `onto` ("*":
// any name, temporary ones included) fail, the others are made.
struct failing_moves_t {
    std::string from, onto;
    // Counts down in the object that makes the moves. std::function stores a copy, and
    // write_project_file copies that again for its own use, so each save starts from the full
    // number and the table entry keeps its value.
    int times;
    void operator()(const fs::path& source, const fs::path& target, std::error_code& error)
    {
        const auto matches = [](const std::string& name, const fs::path& path) { return name == "*" || path.filename() == name; };
        // A move that does not match uses up nothing, so times counts only the moves aimed at and
        // not those before them.
        if (times > 0 && matches(from, source) && matches(onto, target)) {
            --times;
            // Reports through the error code, as the non-throwing rename does, and leaves the
            // files untouched. The save's own handling of the code is what then runs.
            error = std::make_error_code(std::errc::permission_denied);
            return;
        }
        fs::rename(source, target, error);
    }
};

// Fails one chosen move of a save, or two, and compares everything the folder then holds. Each
// case has its own folder with an old file and, if asked for, an earlier backup.
TEST_F(project_file_test, AMoveThatFailsLeavesTheOldFileAndItsBackupWhereTheyWere)
{
    const std::string kept_as = "Can't save file! The file as it was is kept as ";
    const struct {
        const char* name;
        bool backup, earlier; // backup asked for; a backup of before there
        // The moves that make the backup go onto "p.qvt.bak" or its temporary name, so {"*",
        // "p.qvt", 1} first matches the last rename; putting the old file back is the second move
        // onto that name and succeeds. With 2 both fail: the old file stays as .bak, and the
        // earlier backup stays under its temporary name.
        failing_moves_t moves;
        std::string error;                // the save's error, empty when it succeeds
        // A backup that fails is shown as a message and the save still succeeds; a failed last
        // rename is thrown and shows nothing. No case has both.
        const char* message;              // the message shown, empty for none
        const char *file, *bak;           // what the file and its backup then hold ("-": nothing)
        std::multiset<std::string> names; // all that the folder then holds
    } cases[] = {
        {"the last rename, over an earlier backup", true, true, {"*", "p.qvt", 1}, "Can't save file!", "", "old", "earlier",
         {"p.qvt", "p.qvt.bak"}},
        {"the last rename, the first backup", true, false, {"*", "p.qvt", 1}, "Can't save file!", "", "old", "-", {"p.qvt"}},
        {"the last rename, no backup", false, true, {"*", "p.qvt", 1}, "Can't save file!", "", "old", "earlier",
         {"p.qvt", "p.qvt.bak"}},
        {"the last rename and the way back", true, true, {"*", "p.qvt", 2}, kept_as, "", "-", "old",
         {"p.qvt.bak", "p.qvt.bak.tmp"}},
        {"the old file to its backup", true, true, {"p.qvt", "p.qvt.bak", 1}, "", "Can't create .bak file!", "new", "earlier",
         {"p.qvt", "p.qvt.bak"}},
        {"the earlier backup aside", true, true, {"p.qvt.bak", "*", 1}, "", "Can't create .bak file!", "new", "earlier",
         {"p.qvt", "p.qvt.bak"}},
        {"none", true, true, {"*", "*", 0}, "", "", "new", "old", {"p.qvt", "p.qvt.bak"}},
    };
    for (const auto& e : cases) {
        const auto place = folder.path / e.name, path = place / "p.qvt";
        fs::create_directories(place);
        write_project_file(path, false, root_with("old"));
        // The earlier backup is written as a project file in its own right, directly under the
        // .bak name.
        if (e.earlier)
            write_project_file(backup_path(path), false, root_with("earlier"));
        // Taken before the save under test. Where no earlier backup exists its entry is an empty
        // string, which holds passes over.
        const std::map<std::string, std::string> bytes = {{"old", file_bytes(path)}, {"earlier", file_bytes(backup_path(path))}};
        // what a file holds: "-" for no file, the file of before whose bytes it has, else the node it was saved with
        const auto holds = [&](const fs::path& file) -> std::string {
            if (!fs::exists(file))
                return "-";
            // Equal bytes show that a file is the very one of before, moved and not written anew.
            // Only a file that matches neither is read as a project, which is how the new save
            // shows up as "new".
            for (const auto& [name, before] : bytes)
                if (!before.empty() && file_bytes(file) == before)
                    return name;
            iptr<GraphEditor::i_graph_t> read;
            read_project_file(registry(), file, read);
            return node_name(read);
        };
        // One recorder serves all cases, so it is emptied for the count below to cover this save
        // alone.
        messages.messages.clear();
        std::string error;
        try {
            // The save gets its own copy of the failing moves; the files above were written with
            // the default rename.
            write_project_file(path, e.backup, root_with("new"), failing_moves_t(e.moves));
        } catch (const std::runtime_error& failure) {
            error = failure.what();
        }
        // The table cannot hold the full text for the kept file, as its path depends on the case's
        // folder, so the path is added here.
        EXPECT_EQ(error, e.error == kept_as ? kept_as + backup_path(path).string() : e.error) << e.name;
        ASSERT_EQ(messages.messages.size(), *e.message ? 1u : 0u) << e.name;
        if (*e.message) {
            EXPECT_EQ(messages.messages[0].text, e.message) << e.name;
        }
        // Compares all names and not just the two expected files, so a leftover temporary file
        // fails the case too.
        EXPECT_EQ(names_in(place), e.names) << e.name;
        EXPECT_EQ(holds(path), e.file) << e.name;
        EXPECT_EQ(holds(backup_path(path)), e.bak) << e.name;
        // a backup of before that could not go back waits beside it, whole
        for (const auto& entry : fs::directory_iterator(place))
            if (entry.path().filename().string().rfind("p.qvt.bak.tmp", 0) == 0) {
                // rfind from position 0 tests for the prefix. In the table only the case where the
                // way back fails leaves such a file: put_back throws at its first move and does
                // not get to the earlier backup.
                EXPECT_EQ(holds(entry.path()), "earlier") << e.name;
            }
    }
}

} // namespace
} // namespace dorevezuvi
