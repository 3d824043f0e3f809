// The plug-in shell as the host sees it: its exports, its global objects, loading and unloading, the three
// commands and the document callbacks, with the plug-in's object linked into this program.
#include "plugin.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "integration/link_protocol.h"
#include "integration/testing/scratch_folder.h"
#include "integration/testing/unnameable_links.h"

extern "C" {
// Declared here because plugin.h does not have them. With C linkage the linker matches by name
// alone, so a changed return type would not show up as a link error.
int RhinoPlugInSdkVersion();
int RhinoPlugInSdkServiceRelease();
const wchar_t* RhinoPlugInName();
const wchar_t* RhinoPlugInId();
const char* RhinoPlugInVersion();
}

namespace {

using bytes_t = std::vector<unsigned char>;

// Puts a 16-byte header, which carries the payload's size, in front of the payload: 300 characters
// give a block of 316 bytes. The size must match what follows, or load_data turns the block down.
bytes_t data_block(const std::string& payload)
{
    const QuorvelIntegration::transfer_header_t header{QuorvelIntegration::application_data_version, 0,
                                                      payload.size()};
    bytes_t block(16);
    std::memcpy(block.data(), &header, 16);
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}

// Loads the plug-in with no application installed, and records every message box.
class PlugInShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* common = std::getenv("QUORVELRT_COMMON_DIR");
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned. An empty optional records that the variable was not set at all.
        saved_common_ = common ? std::optional<std::string>(common) : std::nullopt;
        ::setenv("QUORVELRT_COMMON_DIR", scratch_.path().c_str(), 1);
        rhino_standin::message_box() = [this](HWND, const std::wstring& text, const std::wstring& caption,
                                              unsigned type) {
            // Keeps 40 characters of the text, enough to tell the boxes apart; this is why the
            // expected strings in the tests stop in mid-word or end in a space before the last
            // bar.
            boxes.push_back(caption + L"|" + text.substr(0, 40) + (type == MB_OKCANCEL ? L"|ok-cancel" : L"|ok"));
            return answer;
        };
        rhino_standin::set_current_document(&document_);
        // A fatal failure here skips the test body, but TearDown still runs, so unloading must
        // also work after a load that failed.
        ASSERT_TRUE(plug_in().OnLoadPlugIn());
    }
    void TearDown() override
    {
        // Unloads while the recorder and the scratch folder are still in place. The recorder
        // captures this fixture, so it has to be removed before the fixture is destroyed.
        plug_in().OnUnloadPlugIn();
        rhino_standin::message_box() = nullptr;
        saved_common_ ? ::setenv("QUORVELRT_COMMON_DIR", saved_common_->c_str(), 1)
                      : ::unsetenv("QUORVELRT_COMMON_DIR");
    }
    static CQuorvelRhinoPlugIn& plug_in() { return QuorvelRhinoPlugIn(); }
    static CRhinoCommand& command(const wchar_t* name)
    {
        // Looks through the commands that registered themselves during static construction. An
        // unknown name throws, which the test framework reports as a failure of that test.
        for (auto* command : rhino_standin::commands())
            if (std::wcscmp(name, command->EnglishCommandName()) == 0)
                return *command;
        throw std::runtime_error("no such command");
    }
    // Opens a document whose stored chunk holds `block`, as the host reads it.
    bool read_chunk(const bytes_t& block, unsigned read_flags = 2)
    {
        ON_BinaryArchive written;
        // The host link passes archives as the address of a pointer, and save_data dereferences
        // twice; passing &written itself would be wrong.
        ON_BinaryArchive* handle = &written;
        // Saving does not check the block's form, so a malformed block can be stored here and then
        // be refused on reading.
        EXPECT_TRUE(plug_in().host()->save_data(&handle, block));
        // A fresh archive over the same bytes, so that ReadDocument starts at the beginning of the
        // chunk.
        ON_BinaryArchive archive(written.Bytes());
        CRhinoFileReadOptions options;
        options.m_flags = read_flags;
        return plug_in().ReadDocument(document_, archive, options);
    }
    const bytes_t& client_data() const
    {
        // The interface pointer is cast down to reach data(), so this may be called only while the
        // plug-in is loaded.
        return static_cast<QuorvelIntegration::client_t*>(plug_in().client())->data();
    }

    QuorvelIntegration::scratch_folder_t scratch_;
    std::optional<std::string> saved_common_;
    CRhinoDoc document_;
    std::vector<std::wstring> boxes;
    // What the recorder returns for a box, as if the user had pressed that button.
    int answer = IDOK;
};

// Uses no fixture: these values come from static construction and the exports, so they must hold
// without a load.
TEST(PlugInExports, WhatTheHostReadsBeforeLoading)
{
    EXPECT_EQ(201103035, RhinoPlugInSdkVersion());
    EXPECT_EQ(201406095, RhinoPlugInSdkServiceRelease());
    EXPECT_STREQ(L"QuorvelRhino", RhinoPlugInName());
    EXPECT_STREQ(L"QuorvelRhino", QuorvelRhinoPlugIn().PlugInName());
    // The shape of the standard date and time macros joined by two spaces. The day is padded with
    // a space below ten, hence the space in its first character class.
    EXPECT_TRUE(std::regex_match(RhinoPlugInVersion(),
                                 std::regex("[A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << RhinoPlugInVersion();
    const std::string narrow = RhinoPlugInVersion();
    EXPECT_EQ(std::wstring(narrow.begin(), narrow.end()), QuorvelRhinoPlugIn().PlugInVersion());
    const ON_UUID id = QuorvelRhinoPlugIn().PlugInID();
    EXPECT_EQ(0xD68D786Du, id.Data1);
    EXPECT_EQ(0xCC6Eu, id.Data2);
    EXPECT_EQ(0x437Du, id.Data3);
    const std::uint8_t rest[8] = {0xA3, 0xDC, 0xF8, 0xB1, 0xD9, 0x2C, 0xF7, 0xE3};
    EXPECT_EQ(0, std::memcmp(rest, id.Data4, 8));
    EXPECT_EQ(CRhinoPlugIn::utility_plugin, QuorvelRhinoPlugIn().PlugInType());
    EXPECT_TRUE(QuorvelRhinoPlugIn().AddToPlugInHelpMenu());
    ASSERT_NE(nullptr, rhino_standin::application_object());

    // The three commands, constructed before the plug-in object, in this order.
    struct command_case {
        const wchar_t* name;
        const char* id;
    } cases[] = {{L"QuorvelRhinoRender", "DA65F72B-989A-4DB2-A25F-A83AD5157C9D"},
                 {L"QuorvelRhinoCleanup", "8C54A6A3-529E-42A8-8745-7A07BCAB38A6"},
                 {L"QuorvelRhinoClose", "1EE48B1A-7B9A-4BA7-A389-016391F52E80"}};
    // Fatal on purpose: the loop below indexes three entries and would run past a shorter list.
    ASSERT_EQ(3u, rhino_standin::commands().size());
    for (std::size_t i = 0; i < 3; ++i) {
        CRhinoCommand& command = *rhino_standin::commands()[i];
        EXPECT_STREQ(cases[i].name, command.EnglishCommandName());
        EXPECT_STREQ(cases[i].name, command.LocalCommandName());
        const ON_UUID expected = ON_UuidFromString(cases[i].id), got = command.CommandUUID();
        EXPECT_EQ(0, std::memcmp(&expected, &got, sizeof expected));
    }
}

TEST_F(PlugInShell, LoadingAndUnloading)
{
    ASSERT_EQ(1u, rhino_standin::watchers().size());
    EXPECT_TRUE(rhino_standin::watchers()[0]->IsEnabled());
    ASSERT_NE(nullptr, plug_in().client());
    ASSERT_NE(nullptr, plug_in().host());
    EXPECT_EQ("Rhino", plug_in().host()->get_name());
    EXPECT_EQ("5", plug_in().host()->get_version());
    EXPECT_EQ(RhinoApp().MainWnd(), plug_in().host()->get_window());
    // Taken as a copy before the unload, because the client it comes from is gone when the name is
    // checked again. On Linux shared memory objects show up under /dev/shm, so the file stands for
    // the link's mutex.
    const std::string base = static_cast<QuorvelIntegration::client_t*>(plug_in().client())->base_name();
    EXPECT_TRUE(std::filesystem::exists("/dev/shm/" + base + "-mutex-shm"));
    plug_in().OnUnloadPlugIn();
    EXPECT_EQ(nullptr, plug_in().client());
    EXPECT_EQ(nullptr, plug_in().host());
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + base + "-mutex-shm"));
    plug_in().OnUnloadPlugIn();   // a second unload releases nothing twice
    // Loads again, which shows that an unload leaves nothing in the way and gives TearDown a
    // loaded plug-in to unload.
    ASSERT_TRUE(plug_in().OnLoadPlugIn());
}

TEST_F(PlugInShell, CommandsRunOnlyForTheUser)
{
    // A scripted run shows no box, and each run returns success even when it could do nothing. The
    // cleanup row answers with cancel, so the test stops at the confirmation.
    struct command_case {
        const wchar_t* name;
        bool interactive;
        int answer;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {L"QuorvelRhinoRender", false, IDOK, {}},
        {L"QuorvelRhinoCleanup", false, IDOK, {}},
        {L"QuorvelRhinoClose", false, IDOK, {}},
        {L"QuorvelRhinoRender", true, IDOK, {L"Error|Quorvel RT application is not installed |ok"}},
        {L"QuorvelRhinoCleanup", true, IDCANCEL, {L"Warning|You are about to clean all Quorvel RT da|ok-cancel"}},
        {L"QuorvelRhinoClose", true, IDOK, {}},
    };
    for (const auto& c : cases) {
        boxes.clear();
        answer = c.answer;
        CRhinoCommandContext context;
        context.m_doc = &document_;
        context.m_interactive = c.interactive;
        EXPECT_EQ(CRhinoCommand::success, command(c.name).RunCommand(context));
        EXPECT_EQ(c.boxes, boxes) << (c.interactive ? "interactive " : "scripted ") << c.name;
    }
}

TEST_F(PlugInShell, DocumentDataThroughTheCallbacks)
{
    // Nothing to write while the client holds the empty header.
    CRhinoFileWriteOptions write_options;
    EXPECT_FALSE(plug_in().CallWriteDocument(write_options));

    // A stored chunk of N bytes leaves exactly those N bytes, header included.
    const bytes_t block = data_block(std::string(300, 'x'));
    EXPECT_TRUE(read_chunk(block));
    EXPECT_EQ(block, client_data());
    EXPECT_TRUE(plug_in().CallWriteDocument(write_options));

    // Reading without flag 1 reads nothing and keeps the data.
    EXPECT_TRUE(read_chunk(data_block("other"), 0));
    // The comments count flags as bit numbers: flag 1 is the value 2, the default of read_chunk,
    // and flag 0 is the value 1 set below for writing.
    EXPECT_EQ(block, client_data());

    // Writing with flag 0 writes nothing; without it the chunk holds the data.
    write_options.m_flags = 1;
    ON_BinaryArchive skipped;
    EXPECT_TRUE(plug_in().WriteDocument(document_, skipped, write_options));
    EXPECT_TRUE(skipped.Bytes().empty());
    write_options.m_flags = 0;
    ON_BinaryArchive written;
    EXPECT_TRUE(plug_in().WriteDocument(document_, written, write_options));
    ON_BinaryArchive reread(written.Bytes());
    ON_BinaryArchive* handle = &reread;
    // Starts as 16 zero bytes, so equality with the 316-byte block also shows that load_data
    // resized the vector.
    bytes_t back(16, 0);
    EXPECT_TRUE(plug_in().host()->load_data(&handle, back));
    EXPECT_EQ(block, back);

    // A refused chunk leaves the empty header.
    EXPECT_FALSE(read_chunk(bytes_t{1, 2, 3}));
    // Three bytes are shorter than a header, so load_data rejects them after reading and puts 16
    // zero bytes in their place.
    EXPECT_EQ(bytes_t(16, 0), client_data());

    // A new document empties the block.
    EXPECT_TRUE(read_chunk(block));
    rhino_standin::watchers()[0]->OnNewDocument(document_);
    EXPECT_EQ(bytes_t(16, 0), client_data());
}

TEST_F(PlugInShell, ALinkThatCannotBeMadeRefusesTheLoadAndLeavesEveryEntryHarmless)
{
    // SetUp has already loaded the plug-in, so the refused load needs an unload first.
    plug_in().OnUnloadPlugIn();
    boxes.clear();
    {
        // Links cannot be named while this object lives. The inner scope ends it before the last
        // load of the test, which has to succeed.
        const QuorvelIntegration::testing::unnameable_links_t refused;
        EXPECT_FALSE(plug_in().OnLoadPlugIn());
    }
    // told once, with the reason; nothing kept, and no notification is delivered
    ASSERT_EQ(1u, boxes.size());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The prefix is 36 characters long, which leaves 4 characters of the reason in the recorded
    // text.
    EXPECT_EQ(0u, boxes[0].rfind(L"Error|Cannot open the link to Quorvel RT: ", 0)) << boxes[0];
    EXPECT_EQ(nullptr, plug_in().client());
    EXPECT_EQ(nullptr, plug_in().host());
    ASSERT_EQ(1u, rhino_standin::watchers().size());
    EXPECT_FALSE(rhino_standin::watchers()[0]->IsEnabled());

    // a host that still calls in reaches nothing and shows nothing more
    for (const wchar_t* name : {L"QuorvelRhinoRender", L"QuorvelRhinoCleanup", L"QuorvelRhinoClose"}) {
        CRhinoCommandContext context;
        context.m_doc = &document_;
        EXPECT_EQ(CRhinoCommand::success, command(name).RunCommand(context)) << name;
    }
    rhino_standin::watchers()[0]->OnNewDocument(document_);
    rhino_standin::watchers()[0]->OnEndOpenDocument(document_, nullptr, false, false);
    CRhinoFileWriteOptions write_options;
    EXPECT_FALSE(plug_in().CallWriteDocument(write_options));
    ON_BinaryArchive written;
    // Success with nothing written: a missing client is not an error that the host should see when
    // it saves.
    EXPECT_TRUE(plug_in().WriteDocument(document_, written, write_options));
    EXPECT_TRUE(written.Bytes().empty());
    ON_BinaryArchive stored(bytes_t{1, 0, 0, 0});
    CRhinoFileReadOptions read_options;
    read_options.m_flags = 2;
    // Asks for a real read with flag value 2, yet succeeds without a client, so a document can
    // still be opened.
    EXPECT_TRUE(plug_in().ReadDocument(document_, stored, read_options));
    EXPECT_EQ(1u, boxes.size());
    // An unload after a failed load finds null pointers and must be harmless.
    plug_in().OnUnloadPlugIn();

    // once names are taken again the plug-in loads whole
    ASSERT_TRUE(plug_in().OnLoadPlugIn());
    EXPECT_NE(nullptr, plug_in().client());
    EXPECT_TRUE(rhino_standin::watchers()[0]->IsEnabled());
}

} // namespace
