// The plug-in's exports, its id, its window and the scene links the window keeps, in the fake host without
// an application: what each notification and button does to a scene's link and its document.
#include "window.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "integration/message.h"
#include "integration/testing/scratch_folder.h"
#include "integration/testing/unnameable_links.h"
#include "plugin_id.h"
#include "shade_scene.h"
#include "stream_record.h"

extern "C" {
// These declarations are written by hand. C linkage carries no parameter types, so a changed
// signature would still link and has to be changed here too.
void create_interface(const sxsdk::interface_id&, int, void**, sxsdk::shade_interface*, void*);
int has_interface(const sxsdk::interface_id&);
const char* get_name();
sxsdk::uuid_class get_uuid();
bool is_resident();
const char* get_group_name();
const unsigned char* sxsdk_find_resource(const char*, const char*, std::size_t*);
}

namespace QuorvelShade3D {
namespace {

TEST(PluginId, WordsFromText)
{
    struct case_t {
        const char* text;
        std::uint32_t words[4];
    };
    // The second word runs across a hyphen: 5F2A-4FEF gives 0x5F2A4FEF. Lower-case digits must
    // give the same words as upper-case ones.
    const case_t cases[] = {
        {"61A03B95-5F2A-4FEF-AF8F-C3980B62C87E", {0x61A03B95, 0x5F2A4FEF, 0xAF8FC398, 0x0B62C87E}},
        {"61a03b95-5f2a-4fef-af8f-c3980b62c87e", {0x61A03B95, 0x5F2A4FEF, 0xAF8FC398, 0x0B62C87E}},
        // anything but a hex digit counts 0, the hyphens' places are not read
        {"6XA03B95+5F2A 4FEF_AF8F=C3980B62C87G", {0x60A03B95, 0x5F2A4FEF, 0xAF8FC398, 0x0B62C870}},
        // a short text reads as zeros where it ends
        {"12345678-9ABC", {0x12345678, 0x9ABC0000, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const sxsdk::uuid_class id = parse_uuid_words(c.text);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.words[i], id.words[i]) << c.text << " word " << i;
    }
    // Ties the plugin_id constant to its text, so one cannot be changed without the other.
    EXPECT_EQ(parse_uuid_words(plugin_id_text), plugin_id);
}

TEST(PluginExports, NameIdAndInterfaces)
{
    EXPECT_STREQ("Quorvel RT", get_name());
    EXPECT_EQ(plugin_id, get_uuid());
    EXPECT_TRUE(is_resident());
    EXPECT_EQ(nullptr, get_group_name());
    EXPECT_EQ(1, has_interface(sxsdk::window_iid));
    sxsdk::interface_id other = sxsdk::window_iid;
    // Flips one bit in each byte in turn, so has_interface must compare the whole id: a byte it
    // skipped would still answer 1.
    for (int byte = 0; byte < 16; ++byte) {
        sxsdk::interface_id changed = other;
        reinterpret_cast<unsigned char*>(&changed)[byte] ^= 1;
        EXPECT_EQ(0, has_interface(changed)) << byte;
    }
}

TEST(ButtonImages, AreTwentyFourSquareTrueColourTargas)
{
    // The names are spelled with three different mixes of upper and lower case, so the lookup must
    // ignore case.
    for (const char* name : {"RENDER_IMAGE", "clear_image", "Close_Image"}) {
        std::size_t size = 0;
        const unsigned char* bytes = sxsdk_find_resource("TARGA", name, &size);
        ASSERT_NE(nullptr, bytes) << name;
        // 18 bytes of header, 24 * 24 pixels of 4 bytes and 26 bytes of footer: 18 + 2304 + 26 =
        // 2348.
        ASSERT_EQ(2348u, size) << name;
        const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 24, 0, 32, 0x08};
        EXPECT_EQ(0, std::memcmp(header, bytes, 18)) << name;
        // The fourth byte of each pixel must be 255. ASSERT stops at the first wrong pixel instead
        // of reporting up to 576 of them.
        for (std::size_t pixel = 0; pixel < 24 * 24; ++pixel)
            ASSERT_EQ(255, bytes[18 + 4 * pixel + 3]) << name << " pixel " << pixel;
        const unsigned char footer[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                          'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};
        EXPECT_EQ(0, std::memcmp(footer, bytes + size - 26, 26)) << name;
    }
    // Starts at 7 so that the 0 expected below must have been written by the failed lookup.
    std::size_t size = 7;
    EXPECT_EQ(nullptr, sxsdk_find_resource("TARGA", "other_image", &size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(nullptr, sxsdk_find_resource("BITMAP", "render_image", &size));
    EXPECT_NE(button_image(0), button_image(1));
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value is copied into a string because setenv may invalidate what getenv
        // returned, and TearDown needs it again.
        const char* temp = std::getenv("TMPDIR");
        saved_temp_ = temp ? std::optional<std::string>(temp) : std::nullopt;
        ::setenv("TMPDIR", scratch_.path().c_str(), 1);
        shade_.find_resource = sxsdk_find_resource;
        // A box with buttons value 3 gets answer_, other boxes get 1, so a test can steer the
        // confirmation alone.
        shade_.message_box = [this](const std::string& caption, const std::string& text, int buttons) {
            messages_.push_back(caption + " | " + text);
            return buttons == 3 ? answer_ : 1;
        };
        void* made = nullptr;
        sxsdk::interface_id any{};
        create_interface(any, 3, &made, &shade_, nullptr);
        // A void* must be cast back to the type it was made from, so the cast goes to
        // window_interface first and then down to the class.
        window_ = static_cast<QuorvelShade3DWindow*>(static_cast<sxsdk::window_interface*>(made));
    }
    void TearDown() override
    {
        // The window goes first, while the scenes its links refer to are still held by the
        // fixture.
        if (window_)
            window_->release();
        for (auto* scene : scenes_)
            scene->release();
        // The message function and TMPDIR outlive the fixture, so both are put back for the next
        // test.
        QuorvelIntegration::set_message_function(nullptr);
        saved_temp_ ? ::setenv("TMPDIR", saved_temp_->c_str(), 1) : ::unsetenv("TMPDIR");
    }
    shade_sim::scene_t* open(const std::string& json = R"({"root": {}})")
    {
        scenes_.push_back(shade_sim::make_scene_from_json(shade_, json));
        // Set before the notification and left set, so later button presses act on the scene
        // opened last.
        shade_.current = scenes_.back();
        window_->scene_opened(scenes_.back());
        return scenes_.back();
    }
    void press(int id)
    {
        // Finds buttons only after initialize has made them; before that a press does nothing and
        // fails nothing.
        for (const auto& button : shade_.buttons)
            if (button->id == id)
                window_->pushbutton_clicked(*button);
    }
    std::string stream_key() const { return shade_sim::uuid_text(plugin_id); }

    QuorvelIntegration::scratch_folder_t scratch_;
    std::optional<std::string> saved_temp_;
    shade_sim::shade_t shade_;
    QuorvelShade3DWindow* window_ = nullptr;
    std::vector<shade_sim::scene_t*> scenes_;
    std::vector<std::string> messages_;
    int answer_ = 1;
};

TEST_F(Window, SetUpMakesThreeButtons)
{
    window_->initialize();
    EXPECT_EQ(std::vector<int>{1}, shade_.window_options);
    EXPECT_EQ(96, shade_.window_width);
    EXPECT_EQ(32, shade_.window_height);
    EXPECT_EQ("Quorvel", shade_.window_title);
    ASSERT_EQ(3u, shade_.buttons.size());
    for (int id = 0; id < 3; ++id) {
        // Buttons are expected in the order of their ids, and each must carry an image of 2348
        // bytes, the size checked for the resources above.
        const auto& button = *shade_.buttons[std::size_t(id)];
        EXPECT_EQ(id, button.id);
        EXPECT_EQ(0x20000000u, button.style);
        EXPECT_EQ(0, button.value);
        EXPECT_EQ(32, button.width);
        EXPECT_EQ(32, button.height);
        EXPECT_EQ("", button.title);
        EXPECT_EQ(2348u, button.image_bytes);
        EXPECT_EQ(24, button.image_width);
    }
    EXPECT_EQ(453077, window_->get_shade_version());
    EXPECT_EQ(plugin_id, window_->get_uuid());
    // Starts as true because ask_idle must leave the caller's value alone; a handler that cleared
    // it would show.
    bool flag = true;
    window_->ask_idle(flag);
    EXPECT_TRUE(flag);
}

TEST_F(Window, OpenedSceneLoadsItsStoredData)
{
    const std::vector<unsigned char> block = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 'h', 'i'};
    std::vector<unsigned char> record;
    shade_sim::memory_stream_t stream(&record);
    ASSERT_TRUE(save_record(stream, block));

    window_->initialize();
    shade_sim::scene_t* scene =
        open(R"({"root": {}, "streams": {")" + stream_key() + R"(": ")" + shade_sim::to_hex(record) + R"("}})");
    ASSERT_EQ(1u, window_->scene_links().size());
    // saved again without a render: the same data goes back into a fresh stream
    scene->streams.clear();
    window_->scene_saving(scene);
    // Asserted before the lookup below, since operator[] would quietly add an empty stream.
    ASSERT_EQ(1u, scene->streams.count(stream_key()));
    std::vector<unsigned char> again = scene->streams[stream_key()];
    shade_sim::memory_stream_t reading(&again);
    // Starts with 16 zero bytes, so equality with the 18-byte block needs load_record to resize
    // the vector as well as fill it.
    std::vector<unsigned char> back(16, 0);
    ASSERT_TRUE(load_record(reading, back));
    EXPECT_EQ(block, back);
}

TEST_F(Window, ClearAndCloseWithoutAnApplication)
{
    window_->initialize();
    std::vector<unsigned char> block(17, 0);
    block[8] = 1;
    std::vector<unsigned char> record;
    shade_sim::memory_stream_t stream(&record);
    ASSERT_TRUE(save_record(stream, block));
    shade_sim::scene_t* scene =
        open(R"({"root": {}, "streams": {")" + stream_key() + R"(": ")" + shade_sim::to_hex(record) + R"("}})");

    press(2);   // close: nothing runs, nothing changes
    answer_ = 2;
    press(1);   // clear, cancelled
    // One message in all: the earlier close asked nothing.
    ASSERT_EQ(1u, messages_.size());
    EXPECT_EQ("Warning | You are about to clean all Quorvel RT data from this file.\nYou will loose all the work "
              "done inside Quorvel RT",
              messages_[0]);
    // The stream was there from the start, so its presence shows that fetch_data still reported
    // data: otherwise scene_saving would have deleted it.
    window_->scene_saving(scene);
    EXPECT_EQ(1u, scene->streams.count(stream_key()));

    answer_ = 1;
    press(1);   // clear, confirmed: the data is gone, and the next save deletes the stream
    EXPECT_EQ(2u, messages_.size());
    // With the data cleared, fetch_data reports none and scene_saving takes its deleting branch.
    // The link outlives the clear.
    window_->scene_saving(scene);
    EXPECT_EQ(0u, scene->streams.count(stream_key()));
    EXPECT_EQ(1u, window_->scene_links().size());
}

TEST_F(Window, LinksFollowTheirScenes)
{
    window_->initialize();
    std::vector<unsigned char> block(17, 0);
    block[8] = 1;
    std::vector<unsigned char> record;
    shade_sim::memory_stream_t stream(&record);
    ASSERT_TRUE(save_record(stream, block));
    shade_sim::scene_t* first =
        open(R"({"root": {}, "streams": {")" + stream_key() + R"(": ")" + shade_sim::to_hex(record) + R"("}})");
    shade_sim::scene_t* second = open();
    EXPECT_EQ(2u, window_->scene_links().size());

    // a notification names its scene: saving the first while the second is current stores the first's data
    // in the first and leaves the second alone
    first->streams.clear();
    shade_.current = second;
    window_->scene_saving(first);
    EXPECT_EQ(1u, first->streams.count(stream_key()));
    EXPECT_EQ(0u, second->streams.count(stream_key()));
    EXPECT_EQ(2u, window_->scene_links().size());

    // a scene never seen is ignored when it closes
    shade_sim::scene_t* stranger = shade_sim::make_scene_from_json(shade_, R"({"root": {}})");
    // Handed to the fixture for release; no scene_opened was sent for it, so the window has no
    // entry.
    scenes_.push_back(stranger);
    window_->scene_closed(stranger);
    EXPECT_EQ(2u, window_->scene_links().size());

    window_->scene_closed(first);
    EXPECT_EQ(1u, window_->scene_links().count(second));
    EXPECT_EQ(0u, window_->scene_links().count(first));

    // Drops the links but leaves the scenes open: second is still current, which is why the press
    // below can link it again.
    window_->cleanup();
    EXPECT_TRUE(window_->scene_links().empty());
    // a button after the clean-up makes the current scene's link again
    press(2);
    EXPECT_EQ(1u, window_->scene_links().count(second));
}

TEST_F(Window, LinkThatCannotBeSetUpShowsAMessageAndMakesNoEntry)
{
    window_->initialize();
    shade_sim::scene_t* scene = open();
    // Removes the link made by opening, so that the next uses have to create one.
    window_->scene_closed(scene);
    ASSERT_TRUE(window_->scene_links().empty());
    // no name of the client's objects is taken: they are refused, and nothing is thrown into the host
    {
        // Names are refused only while this object lives, to the end of the block.
        const QuorvelIntegration::testing::unnameable_links_t refused;
        press(0);
        window_->scene_saving(scene);
    }
    EXPECT_TRUE(window_->scene_links().empty());
    // One message for the press and one for the save: a failure is not remembered, and each use
    // tries again.
    ASSERT_EQ(2u, messages_.size());
    // rfind with position 0 can only match at the start, so this checks the prefix and leaves the
    // rest of the error text open.
    for (const auto& message : messages_)
        EXPECT_EQ(0u, message.rfind("Error | Cannot open the link to Quorvel RT: ", 0)) << message;
    // once names are taken again the next use makes the entry
    press(2);
    EXPECT_EQ(1u, window_->scene_links().count(scene));
}

} // namespace
} // namespace QuorvelShade3D
