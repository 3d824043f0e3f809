// Where the links of the program's own pages lead, and opening them in the user's browser: a page of the
// documents folder links its neighbours by relative paths, which mean nothing to a browser until they are
// taken from the page's folder.
#pragma once

#include <string>

namespace dorevezuvi {

// The scheme of `address` in lower case ("file", "https"), empty when it has none.
std::string scheme_of(const std::string& address);

// `address` with a relative "file:" path ("file:doc/En_US/index.html", from the application folder, which
// is the working directory) made absolute; any other address as it is.
std::string absolute_address(const std::string& address);

// The address that `link` on the page at `page` leads to. `page` is a "file:" address or a path, either
// relative to the application folder; a relative link is taken from the page's folder and becomes an
// absolute "file://" address (its "?query" and "#anchor" kept). A link with a scheme ("https:", "file:",
// "mailto:"), and any link when `page` is empty (a page given as text) or of another host, are left as
// they are.
std::string resolve_page_link(const std::string& page, const std::string& link);

// The path of the local file that `address` names ("file:" addresses, relative ones from the application
// folder), without its "?query" and "#anchor"; empty for another host's or any other address.
std::string local_file_of(const std::string& address);

// Opens `address` in the browser (`open_address`). When none could be started, a box says what to open
// by hand: the file's path for a local page, else the address. Answers whether a browser was started.
bool open_in_browser(const std::string& address);

} // namespace dorevezuvi
