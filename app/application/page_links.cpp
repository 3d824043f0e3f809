// Links of the program's own pages made into addresses a browser can open.
#include "app/application/page_links.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/uri.h>

#include <optional>

#include "widgets/prompts/prompts.h"

namespace dorevezuvi {
namespace {

std::string utf8(const wxString& text) { return text.utf8_string(); }

std::string scheme_of(const wxURI& address) { return address.HasScheme() ? utf8(address.GetScheme().Lower()) : ""; }

// What follows a reference's path: its "?query" and "#anchor", as written.
std::string query_and_anchor(const wxURI& reference)
{
    std::string tail;
    if (reference.HasQuery())
        tail += "?" + utf8(reference.GetQuery());
    if (reference.HasFragment())
        tail += "#" + utf8(reference.GetFragment());
    return tail;
}

// What follows the scheme of a "file:" address, read as a reference of its own ("//host/path", "/path",
// "path"): wxURI keeps the host of a "file" address in its path, where it cannot be told from a folder.
wxURI after_scheme(const std::string& address) { return wxURI(wxString::FromUTF8(address.substr(address.find(':') + 1))); }

// The file that a reference's escaped path names, made absolute from `folder` (the working directory, the
// application folder, when empty), with "." and ".." taken out.
wxFileName file_of(const wxURI& reference, const wxString& folder = wxString())
{
    wxFileName file = wxFileSystem::URLToFileName("file:" + reference.GetPath());
    file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, folder);
    return file;
}

// The local file that a "file:" address names; none when the address is of another host.
std::optional<wxFileName> local_file(const std::string& address)
{
    const wxURI rest = after_scheme(address);
    if (rest.HasServer() && !rest.GetServer().empty() && rest.GetServer() != "localhost")
        return std::nullopt;
    return file_of(rest);
}

std::string file_address(const wxFileName& file, const std::string& tail)
{
    return utf8(wxFileName::FileNameToURL(file)) + tail;
}

} // namespace

std::string scheme_of(const std::string& address) { return scheme_of(wxURI(wxString::FromUTF8(address))); }

std::string local_file_of(const std::string& address)
{
    if (scheme_of(address) != "file")
        return {};
    const auto file = local_file(address);
    return file ? utf8(file->GetFullPath()) : std::string();
}

std::string absolute_address(const std::string& address)
{
    if (scheme_of(address) != "file")
        return address;
    const wxURI rest = after_scheme(address);
    if (rest.HasServer() || rest.GetPath().StartsWith("/"))
        return address;
    return file_address(file_of(rest), query_and_anchor(rest));
}

std::string resolve_page_link(const std::string& page, const std::string& link)
{
    const wxURI reference(wxString::FromUTF8(link));
    if (link.empty() || page.empty() || reference.HasScheme())
        return link;
    const wxURI page_address(wxString::FromUTF8(page));
    const std::string page_scheme = scheme_of(page_address);
    if (!page_scheme.empty() && page_scheme != "file")
        return link; // a page from elsewhere: its links are its own
    const auto page_file = page_scheme.empty() ? std::optional<wxFileName>(file_of(page_address)) : local_file(page);
    if (!page_file)
        return link; // a page of another host: not this machine's files
    if (reference.HasServer())
        return "file:" + link; // "//host/path": another host, under the page's scheme
    if (!reference.HasPath())
        return file_address(*page_file, query_and_anchor(reference)); // "#name": a place on the page itself
    // The path is joined to the page's folder by wxFileName: wxURI::Resolve asserts on a "file:" page,
    // which it reads as a reference for want of a host, and gives "page?#name" for a lone anchor.
    return file_address(file_of(reference, page_file->GetPath()), query_and_anchor(reference));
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
