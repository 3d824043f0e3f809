// Links of the program's own pages made into addresses a browser can open.
#include "app/application/page_links.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "widgets/prompts/prompts.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;

// The scheme of `address` ("file", "https"), empty when it has none: letters, digits, '+', '-', '.' after a
// first letter, up to a colon.
std::string scheme_of(const std::string& address)
{
    if (address.empty() || !std::isalpha(static_cast<unsigned char>(address[0])))
        return {};
    for (std::size_t i = 1; i < address.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (c == ':') {
            std::string scheme = address.substr(0, i);
            for (char& s : scheme)
                s = char(std::tolower(static_cast<unsigned char>(s)));
            return scheme;
        }
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

// `text` without its "#anchor", and the anchor with its '#' (empty without one).
std::pair<std::string, std::string> split_anchor(const std::string& text)
{
    const auto hash = text.find('#');
    if (hash == std::string::npos)
        return {text, {}};
    return {text.substr(0, hash), text.substr(hash)};
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string percent_decoded(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            decoded += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string percent_encoded(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += digits[u >> 4];
            encoded += digits[u & 15];
        }
    }
    return encoded;
}

// A path of the application folder (the working directory) made absolute, with "." and ".." taken out.
fs::path absolute_from_application_folder(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = path.is_absolute() ? path : fs::current_path(error) / path;
    return absolute.lexically_normal();
}

std::string file_address(const fs::path& path, const std::string& anchor)
{
    return "file://" + percent_encoded(path.string()) + anchor;
}

} // namespace

std::string local_file_of(const std::string& address)
{
    if (scheme_of(address) != "file")
        return {};
    std::string rest = split_anchor(address.substr(5)).first;
    if (rest.compare(0, 2, "//") == 0) {
        // "file://host/path": only this machine's files are local
        const auto slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost")
            return {};
        rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    return absolute_from_application_folder(fs::u8path(percent_decoded(rest))).string();
}

std::string absolute_address(const std::string& address)
{
    if (scheme_of(address) != "file" || address.compare(5, 1, "/") == 0)
        return address;
    return file_address(local_file_of(address), split_anchor(address).second);
}

std::string resolve_page_link(const std::string& page, const std::string& link)
{
    if (link.empty() || page.empty() || !scheme_of(link).empty())
        return link;
    const std::string page_scheme = scheme_of(page);
    if (!page_scheme.empty() && page_scheme != "file")
        return link; // a page from elsewhere: its links are its own
    const fs::path page_file = page_scheme.empty() ? absolute_from_application_folder(fs::u8path(split_anchor(page).first))
                                                   : fs::u8path(local_file_of(page));
    const auto [path, anchor] = split_anchor(link);
    if (path.empty())
        return file_address(page_file, anchor); // "#name": a place on the page itself
    const fs::path target = fs::u8path(percent_decoded(path));
    return file_address((target.is_absolute() ? target : page_file.parent_path() / target).lexically_normal(), anchor);
}

bool open_in_browser(const std::string& address)
{
    if (open_address(address))
        return true;
    const std::string file = local_file_of(address);
    show_message(file.empty() ? "No web browser could be started. Open this address in a browser:\n" + address
                              : "No web browser could be started. Open this file in a browser:\n" + file,
                 "Message");
    return false;
}

} // namespace dorevezuvi
