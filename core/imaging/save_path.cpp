// The containment rules of image saves.
#include "core/imaging/save_path.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/framework/user_folders.h"

namespace quorvel {

namespace fs = std::filesystem;

// Decodes each sequence to its code point so that the value can be range-checked, not just the bit
// patterns. For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC. Empty text is valid, and so is
// a zero byte, which resolve_save_path tests for itself.
bool is_valid_utf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            // The byte is a continuation byte without a lead, or 0xF8 and above, which starts no
            // sequence.
            return false;
        }
        // Must precede the loop below, which reads up to length - 1 bytes past i.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // overlong forms, surrogates and values beyond Unicode are refused
        if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool is_high_dynamic_range_path(const std::string& text)
{
    // Taking the last component first keeps a dot in a folder name from counting:
    // "shots.exr/frame" has no extension.
    const std::string name = fs::path(text).filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name == "." || name == "..")
        return false;
    // The text from the last dot on decides, so "frame.hdr.png" is not high dynamic range, while a
    // file named just ".hdr" is.
    std::string extension = name.substr(dot);
    // toupper is undefined for negative values, which a plain char above 0x7F may have; hence the
    // cast.
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".HDR" || extension == ".EXR";
}

namespace {

// Whether `path` is `root` or lies below it; both already canonical.
bool lies_within(const fs::path& path, const fs::path& root)
{
    // Compares whole components, not characters, so "/out/renders2" does not count as lying in
    // "/out/renders". A path equal to the root does count.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty())
            continue; // a trailing separator of the root
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

save_target_t refused(std::string reason) { return save_target_t{{}, std::move(reason)}; }

} // namespace

save_target_t resolve_save_path(const std::string& text, bool set_by_user)
{
    if (text.empty())
        return refused("the path is empty");
    if (text.find('\0') != std::string::npos)
        return refused("the path holds a zero byte");
    if (!is_valid_utf8(text))
        return refused("the path is not UTF-8");
    const fs::path given(text);
    const fs::path name = given.filename();
    // A path ending in a separator, such as "renders/", has an empty filename.
    if (name.empty() || name == "." || name == "..")
        return refused("the path names no file");

    std::error_code error;
    fs::path root;
    fs::path candidate;
    // A relative path is always bound to the output folder, whoever set it. For an absolute path
    // set by the user, root stays empty, which skips the containment check below.
    if (given.is_relative()) {
        root = render_output_folder();
        candidate = root / given;
    } else {
        candidate = given;
        if (!set_by_user)
            root = user_folder();
    }
    // canonical needs an existing path, so it is applied to the parent folder; the file itself may
    // be yet to be written.
    const fs::path folder = fs::canonical(candidate.parent_path(), error);
    if (error)
        return refused("the folder does not exist or cannot be reached (" + error.message() + ")");
    if (!root.empty()) {
        // The root is made canonical too, since a root reached through a link would not match the
        // resolved folder.
        const fs::path canonical_root = fs::canonical(root, error);
        if (error)
            return refused("the folder " + root.string() + " does not exist (" + error.message() + ")");
        // For "../a.exr" the resolved folder is the parent of the output folder, so the path is
        // refused.
        if (!lies_within(folder, canonical_root))
            return refused(given.is_relative() ? "a relative path may not leave the render output folder " +
                                                     canonical_root.string()
                                               : "a path that came with a stored file is written only inside " +
                                                     canonical_root.string() + " until it is edited");
    }
    return save_target_t{(folder / name).string(), {}};
}

} // namespace quorvel
