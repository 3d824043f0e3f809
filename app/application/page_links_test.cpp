// Links of the program's pages: taken from the page's own folder, and what the user is told when no browser
// opens them.
#include "app/application/page_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "widgets/prompts/prompts.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;

// Each row goes through resolve_page_link alone, so no page has to exist on disk. In the first row
// the page's folder is /app/doc/en_US/gettingstarted; the two ".." climb to /app/doc, and
// En_US/shortcuts.html is added below it.
TEST(PageLinks, RelativeLinksAreTakenFromThePagesFolder)
{
    // A page given by a relative path is made absolute from the working directory, so the expected
    // address has to be built from wherever the test is run.
    const std::string here = fs::current_path().lexically_normal().string();
    const struct {
        const char* page;
        const char* link;
        // A std::string, since a row may be joined from `here` at run time; the page and the link
        // are plain literals.
        std::string address;
    } cases[] = {
        // the getting-started page, loaded from the application folder, reaches into the help book
        {"file:///app/doc/en_US/gettingstarted/GettingStarted.html", "../../En_US/shortcuts.html",
         "file:///app/doc/En_US/shortcuts.html"},
        {"doc/en_US/gettingstarted/GettingStarted.html", "../../En_US/render_view.html#drop",
         "file://" + here + "/doc/En_US/render_view.html#drop"},
        {"/app/doc/En_US/index.html", "import.html", "file:///app/doc/En_US/import.html"},
        {"file://localhost/app/doc/En_US/index.html", "./sub/../import.html", "file:///app/doc/En_US/import.html"},
        {"file:///app/doc/En_US/index.html", "#folders", "file:///app/doc/En_US/index.html#folders"},
        {"file:///app/doc/En_US/index.html", "/elsewhere/page.html", "file:///elsewhere/page.html"},
        // a folder with a space: decoded to find the file, encoded again for the browser
        {"file:///my%20docs/doc/En_US/index.html", "more%20pages/a.html", "file:///my%20docs/doc/En_US/more%20pages/a.html"},
        {"file:///app/doc/En_US/index.html", "a b.html", "file:///app/doc/En_US/a%20b.html"},
        // a '%' or '#' of a file's name is escaped again; a query stays after the path
        {"file:///app/doc/En_US/index.html", "100%25%23.html", "file:///app/doc/En_US/100%25%23.html"},
        {"file:///app/doc/En_US/index.html", "search.html?q=a#hits", "file:///app/doc/En_US/search.html?q=a#hits"},
        {"FILE:///app/doc/En_US/index.html", "import.html", "file:///app/doc/En_US/import.html"},
        {"file:///app/doc/En_US/index.html", "//elsewhere/page.html", "file://elsewhere/page.html"},
        // addresses of their own, pages from elsewhere and pages given as text leave a link alone
        {"file:///app/doc/En_US/index.html", "https://www.apache.org/licenses/LICENSE-2.0",
         "https://www.apache.org/licenses/LICENSE-2.0"},
        {"file:///app/doc/En_US/index.html", "file:doc/En_US/forums.html", "file:doc/En_US/forums.html"},
        {"file:///app/doc/En_US/index.html", "mailto:someone@example.org", "mailto:someone@example.org"},
        {"https://example.org/help/index.html", "more.html", "more.html"},
        {"file://elsewhere/doc/index.html", "more.html", "more.html"},
        {"", "more.html", "more.html"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the message
    // names the pair that failed.
    for (const auto& c : cases)
        EXPECT_EQ(resolve_page_link(c.page, c.link), c.address) << c.page << " + " << c.link;
}

// Unlike the page given to resolve_page_link, an address must have its "file:" written out here:
// the bare path in the last row names no file, because scheme_of finds no scheme and local_file_of
// stops there.
TEST(PageLinks, LocalFilesOfAddresses)
{
    const std::string here = fs::current_path().lexically_normal().string();
    const struct {
        const char* address;
        std::string file;
    } cases[] = {
        {"file:///app/doc/En_US/shortcuts.html#keys", "/app/doc/En_US/shortcuts.html"},
        {"FILE:///app/doc/a%20b.html", "/app/doc/a b.html"},
        {"file://localhost/app/doc/index.html", "/app/doc/index.html"},
        {"file:/app/doc/index.html", "/app/doc/index.html"},
        // the help menu's pages, from the application folder
        {"file:doc/En_US/forums.html", here + "/doc/En_US/forums.html"},
        {"file://elsewhere/doc/index.html", ""},
        {"https://www.mozilla.org/en-US/MPL/2.0/", ""},
        {"doc/En_US/index.html", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(local_file_of(c.address), c.file) << c.address;

    // The anchor is cut off before the path is made absolute, then put back behind it; otherwise
    // its '#' would be escaped as part of the file's name.
    EXPECT_EQ(absolute_address("file:doc/En_US/forums.html#top"), "file://" + here + "/doc/En_US/forums.html#top");
    // A path that is absolute already comes back as it was written, without a trip through
    // wxFileName.
    EXPECT_EQ(absolute_address("file:///app/doc/index.html"), "file:///app/doc/index.html");
    EXPECT_EQ(absolute_address("https://example.org/"), "https://example.org/");
    // The "%20" is decoded to a space for the file's name and encoded once on the way out, so it
    // must not become "%2520".
    EXPECT_EQ(absolute_address("file:my%20pages/a.html"), "file://" + here + "/my%20pages/a.html");
}

// A scheme has to begin with a letter, so "1st:page" has none in spite of its colon, while the '+'
// in "svn+ssh" is allowed.
TEST(PageLinks, SchemesAreReadWithoutRegardToCase)
{
    const struct {
        const char* address;
        const char* scheme;
    } cases[] = {
        {"file:doc/En_US/index.html", "file"}, {"FILE:///app/doc/index.html", "file"}, {"Https://example.org/", "https"},
        {"svn+ssh://host/x", "svn+ssh"},       {"doc/En_US/index.html", ""},          {"1st:page", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scheme_of(c.address), c.scheme) << c.address;
}

TEST(PageLinks, WithoutABrowserTheBoxSaysWhatToOpen)
{
    struct case_t {
        const char* address;
        bool started;
        // The texts of the boxes expected, in order; none when the browser started.
        std::vector<std::string> shown;
    };
    const case_t cases[] = {
        {"file:///app/doc/En_US/shortcuts.html", true, {}},
        {"file:///app/doc/En_US/shortcuts.html#keys", false,
         {"No web browser could be started. Open this file in a browser:\n/app/doc/En_US/shortcuts.html"}},
        {"https://example.org/forum", false,
         {"No web browser could be started. Open this address in a browser:\nhttps://example.org/forum"}},
    };
    for (const case_t& c : cases) {
        std::vector<std::string> launched, shown;
        // Setting a launcher hands back the one before it, kept so that it can be restored. This
        // one starts nothing and answers what the case asks for.
        auto previous_launcher = set_address_launcher([&](const std::string& address) {
            launched.push_back(address);
            return c.started;
        });
        // Answers at once, so no window waits for a click while the tests run.
        auto previous_box = set_message_box([&](const std::string& text, const std::string& caption, long) {
            EXPECT_EQ(caption, "Message");
            shown.push_back(text);
            return long(message_ok);
        });
        EXPECT_EQ(open_in_browser(c.address), c.started);
        set_address_launcher(previous_launcher);
        set_message_box(previous_box);
        // One launch, with the whole address: "#keys" goes to the browser, though the box shows
        // the file's path without it.
        EXPECT_EQ(launched, std::vector<std::string>{c.address});
        EXPECT_EQ(shown, c.shown) << c.address;
    }
}

} // namespace
} // namespace dorevezuvi
