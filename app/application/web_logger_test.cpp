// The GET client and the usage reporter against a loopback server.
#include <gtest/gtest.h>

#include "app/application/http_get.h"
#include "app/application/loopback_server_testing.h"
#include "app/application/web_logger.h"

namespace dorevezuvi {
namespace {

using testing::loopback_server_t;
// Runs http_get and web_logger_t against a local server that records the paths it is asked for.
// The client cases compare the reply body or the error text, while the logger cases compare the
// recorded paths and what start left in the settings. Loggers live in an inner block, because
// their destructor sends the queued events and joins the worker; the paths are complete only after
// it. max_reply_size is used to build a reply that the client must refuse as too large.
constexpr std::size_t max_reply_size = 64 * 1024;

// The blank line ends the headers, so `body` is exactly what fetch should return, even when it is
// empty.
std::string ok(const std::string& body) { return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-A: b\r\n\r\n" + body; }

std::string fetch(const std::string& host, int timeout = 5)
{
    return http_get(host, "/info/info.php?cmd=1", timeout);
}

TEST(HttpGetClient, Replies)
{
    struct case_t {
        const char* name;
        std::string answer;
        int pieces;
        std::string body;  // expected reply
        std::string error; // expected error text instead
    } cases[] = {
        {"body after headers", ok("123"), 1, "123", ""},
        {"body in pieces", ok(std::string(3000, 'a') + "end"), 7, std::string(3000, 'a') + "end", ""},
        {"no body", ok(""), 1, "", ""},
        {"not HTTP", "ICY 200 OK\r\n\r\n123", 1, "", "Invalid response"},
        {"redirect", "HTTP/1.0 302 Found\r\nLocation: x\r\n\r\n", 1, "", "Response returned with status code : 302"},
        {"too large", ok(std::string(max_reply_size + 10, 'x')), 3, "", "Response too large"},
    };
    // One loop covers both outcomes: a reply where an error was expected fails on c.error.empty(),
    // and an unexpected error fails because its text is compared with an empty string.
    for (const auto& c : cases) {
        loopback_server_t server([&](const std::string&) { return c.answer; }, c.pieces);
        try {
            const std::string body = fetch(server.host());
            EXPECT_TRUE(c.error.empty()) << c.name;
            EXPECT_EQ(body, c.body) << c.name;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.name;
        }
        // One recorded path also shows that a refused reply, such as the 302, is not followed by a
        // second request.
        ASSERT_EQ(server.paths().size(), 1u) << c.name;
        EXPECT_EQ(server.paths()[0], "/info/info.php?cmd=1");
    }
}

TEST(HttpGetClient, RefusedConnectionIsAnError)
{
    const std::string host = testing::closed_port_host();
    try {
        fetch(host);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        // rfind with position 0 can match only at the start, so this checks the prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(std::string(error.what()).rfind("Error: ", 0), 0u) << error.what();
    }
}

// The defaults let reporting start; each test spoils one value at a time.
any_map settings_for(const std::string& host, bool notify = true, const std::string& connection = "unknown")
{
    return {{"notify", notify}, {"connection", connection}, {"statistics_host", host}};
}

TEST(WebLogger, OffWithoutServerOrConsent)
{
    loopback_server_t server([](const std::string&) { return ok("42"); });
    const any_map cases[] = {settings_for(server.host(), false), settings_for(server.host(), true, "no"),
                             settings_for("")};
    // Taken by value, since start needs settings it can write to and the cases are const.
    for (any_map settings : cases) {
        {
            web_logger_t logger;
            logger.start(settings);
            EXPECT_FALSE(logger.enabled());
            // Logging while reporting is off must be dropped without a trace, which the empty path
            // list after the loop confirms.
            logger.log(1, "1.2.4 linux64");
        }
        EXPECT_EQ(settings.count("user_id"), 0u);
    }
    // Empty after all three cases: neither an event nor the request for a user id went out.
    EXPECT_TRUE(server.paths().empty());
}

TEST(WebLogger, UserIdRepliesAndEventOrder)
{
    struct case_t {
        const char* name;
        std::string reply;
        bool enabled;
        bool stored;
        std::string suffix; // of every event path
    } cases[] = {
        {"user id 42", "42", true, true, "&uid=42"},
        {"no user id", "-1", true, false, ""},
        {"line end after the number", "42\n", false, false, ""},
        {"empty reply", "", false, false, ""},
    };
    for (const auto& c : cases) {
        // Only the user id request gets the case's reply; the events get "ok", a body the logger
        // ignores.
        loopback_server_t server([&](const std::string& path) { return ok(path == "/info/info.php?cmd=1" ? c.reply : "ok"); });
        any_map settings = settings_for(server.host());
        {
            web_logger_t logger;
            logger.start(settings);
            EXPECT_EQ(logger.enabled(), c.enabled) << c.name;
            logger.log(1, "1.2.4 linux64");
            logger.log(4, ".fbx");
            logger.log(2, "");
        } // every queued event is sent before the destructor returns
        // With "-1" the logger is enabled and yet nothing is stored, so this count is checked
        // apart from enabled().
        EXPECT_EQ(settings.count("user_id"), c.stored ? 1u : 0u) << c.name;
        const auto paths = server.paths();
        if (!c.enabled) {
            // The single path is the user id request itself; its unreadable reply turned reporting
            // off, so the three events were not queued.
            EXPECT_EQ(paths.size(), 1u) << c.name;
            continue;
        }
        // One user id request and three events, with paths[0] being the request. The order of the
        // event ids, 1, 4, 2, is that of the log calls and not of the numbers.
        ASSERT_EQ(paths.size(), 4u) << c.name;
        EXPECT_EQ(paths[1], "/info/info.php?cmd=2&eid=1" + c.suffix);
        EXPECT_EQ(paths[2], "/info/info.php?cmd=2&eid=4" + c.suffix);
        EXPECT_EQ(paths[3], "/info/info.php?cmd=2&eid=2" + c.suffix);
    }
}

TEST(WebLogger, StoredUserIdAsksNothing)
{
    // The empty body could not be read as a user id, so the logger would switch itself off if it
    // asked despite the stored one.
    loopback_server_t server([](const std::string&) { return ok(""); });
    any_map settings = settings_for(server.host());
    settings["user_id"] = std::int32_t(7);
    {
        web_logger_t logger;
        logger.start(settings);
        logger.log(3, "");
    }
    // Comparing the whole list proves both that the event carried the stored id 7 and that no
    // cmd=1 request came before it.
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/info/info.php?cmd=2&eid=3&uid=7"});
}

TEST(WebLogger, UserIdText)
{
    EXPECT_EQ(parse_user_id("42"), 42);
    EXPECT_EQ(parse_user_id("+42"), 42);
    EXPECT_EQ(parse_user_id("-1"), -1);
    // 99999999999 consists of digits only but exceeds an int32, so from_chars reports it as out of
    // range; the others are empty or hold a character that does not belong.
    for (const char* bad : {"", "42\n", " 42", "4x", "99999999999", "+"})
        EXPECT_THROW(parse_user_id(bad), std::exception) << bad;
}

} // namespace
} // namespace dorevezuvi
