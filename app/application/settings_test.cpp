// Settings defaults, migration (type errors included) and the file round trip.
#include <gtest/gtest.h>

#include <fstream>

#include "app/application/settings.h"
#include "app/application/test_folder.h"
#include "object_model/any_map_codec.h"

namespace dorevezuvi {
namespace {

// Checks what the settings map holds after the three steps a start goes through: defaults, stored
// entries laid over them, then migration. The first two tests stay in memory and feed migration
// old versions and wrong types. The last writes a real file in a temporary folder, reads it back,
// then cuts it short to prove that a failed read changes nothing. Each test builds its own map, so
// their order doesn't matter.
TEST(Settings, Migration)
{
    struct case_t {
        const char* name;
        any_map stored;
        std::int32_t version;
        bool notify, notify_shown;
        std::vector<std::string> restored;
    } cases[] = {
        {"nothing stored", {}, 2, true, false, {}},
        {"version 1, notify off", {{"version", std::int32_t(1)}, {"notify", false}, {"notify_shown", true}}, 2, false, true, {}},
        {"version 0 shows the notice again", {{"version", std::int32_t(0)}, {"notify", false}, {"notify_shown", true}}, 2, true, false, {}},
        {"a later version stays", {{"version", std::int32_t(7)}, {"notify", false}, {"notify_shown", true}}, 7, false, true, {}},
        {"version of the wrong type", {{"version", std::string("2")}, {"notify", false}, {"notify_shown", true}}, 2, true, false, {"version"}},
        {"notify of the wrong type", {{"version", std::int32_t(2)}, {"notify", std::int32_t(0)}, {"notify_shown", true}}, 2, true, true, {"notify"}},
    };
    for (auto& c : cases) {
        any_map settings;
        put_settings_defaults(settings);
        // Stored entries replace defaults key by key, as reading a file does. A stored "version"
        // of type string therefore hides the default, is restored to 0, and then migrates like a
        // version 0 file: notify turns true and notify_shown false.
        for (auto& [key, value] : c.stored)
            settings[key] = value;
        const auto restored = migrate_settings(settings, "normal");
        EXPECT_EQ(any_map_get<std::int32_t>(settings, "version"), c.version) << c.name;
        EXPECT_EQ(any_map_get<bool>(settings, "notify"), c.notify) << c.name;
        EXPECT_EQ(any_map_get<bool>(settings, "notify_shown"), c.notify_shown) << c.name;
        EXPECT_EQ(any_map_get<std::string>(settings, "mode"), "normal") << c.name;
        EXPECT_EQ(restored, c.restored) << c.name;
    }
}

TEST(Settings, WrongTypedOptionalKeysAreDropped)
{
    any_map settings;
    put_settings_defaults(settings);
    settings["user_id"] = std::string("42");
    // The wrong type here needs no restoring to a default, because migration stores its own mode
    // argument over it.
    settings["mode"] = 3.0;
    migrate_settings(settings, "import");
    EXPECT_EQ(settings.count("user_id"), 0u);
    EXPECT_EQ(any_map_get<std::string>(settings, "mode"), "import");
}

TEST(Settings, FileRoundTripAndFailures)
{
    testing::temp_folder_t folder;
    const auto path = folder.path / "settings.bin";
    any_map written{{"version", std::int32_t(2)}, {"notify", false}, {"user_id", std::int32_t(42)}};
    write_settings_file(path, written);

    // The file holds no "notify_shown", so the false checked below can only come from the
    // defaults, which shows that reading merges and doesn't replace the map.
    any_map read;
    put_settings_defaults(read);
    read_settings_file(path, read);
    EXPECT_EQ(any_map_get<bool>(read, "notify"), false);
    EXPECT_EQ(any_map_get<std::int32_t>(read, "user_id"), 42);
    EXPECT_EQ(any_map_get<bool>(read, "notify_shown"), false);

    // A truncated file leaves the map as it was, and is moved aside.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 3);
    // The defaults have notify true and no user_id while the file has false and 42, so even a
    // partly copied map would show.
    any_map kept;
    put_settings_defaults(kept);
    EXPECT_THROW(read_settings_file(path, kept), std::exception);
    EXPECT_EQ(any_map_get<bool>(kept, "notify"), true);
    EXPECT_EQ(kept.count("user_id"), 0u);
    move_aside(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(folder.path / "settings.bin.unreadable"));

    EXPECT_THROW(read_settings_file(folder.path / "missing.bin", kept), std::runtime_error);
    EXPECT_THROW(write_settings_file(folder.path / "no" / "such" / "settings.bin", written), std::runtime_error);
}

} // namespace
} // namespace dorevezuvi
