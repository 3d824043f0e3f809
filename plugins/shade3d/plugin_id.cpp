// The plug-in's id and its three button images, drawn here rather than kept as files.
#include "plugin_id.h"

#include <array>
#include <cmath>
#include <cstring>

namespace QuorvelShade3D {

namespace {

// Positions count from 1, so position 0 and positions past the end give 0. The digit '0' has no
// branch of its own and reaches the final return like any other character.
std::uint32_t hex_value(std::string_view text, std::size_t position)
{
    if (position == 0 || position > text.size())
        return 0;
    const char c = text[position - 1];
    if (c >= '1' && c <= '9')
        return std::uint32_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return std::uint32_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return std::uint32_t(c - 'a' + 10);
    return 0;
}

// The hex digits at the given 1-based positions, most significant first.
std::uint32_t word_from(std::string_view text, std::initializer_list<std::array<std::size_t, 2>> ranges)
{
    std::uint32_t word = 0;
    // Each digit shifts the word left by four bits, so ranges must total at most eight digits or
    // the first ones fall out. Digits 5F2A and then 4FEF give 0x5F2A4FEF.
    for (const auto& range : ranges)
        for (std::size_t position = range[0]; position <= range[1]; ++position)
            word = word << 4 | hex_value(text, position);
    return word;
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Whether pixel (x, y), y counted from the top, belongs to the button's sign.
bool sign_covers(int button, int x, int y)
{
    // Measures from the image's middle to the pixel's centre, so u and v run from -11.5 to 11.5
    // and are never 0. The square's limit of 6 therefore covers columns 6 to 17, twelve pixels.
    const float u = float(x) + 0.5f - 12.0f, v = float(y) + 0.5f - 12.0f;
    switch (button) {
    case 0:   // a triangle pointing right: render
        return u >= -6.0f && u <= 7.0f && std::fabs(v) <= (7.0f - u) * 0.55f;
    case 1:   // a cross: clear
        return std::fabs(std::fabs(u) - std::fabs(v)) < 1.6f && std::fabs(u) < 8.0f;
    default:  // a square: close
        return std::fabs(u) <= 6.0f && std::fabs(v) <= 6.0f;
    }
}

const std::array<std::vector<unsigned char>, 3>& images()
{
    // Built on the first call and kept until the program ends, which is why find_resource may hand
    // out pointers into it.
    static const std::array<std::vector<unsigned char>, 3> made = {button_image(0), button_image(1), button_image(2)};
    return made;
}

} // namespace

sxsdk::uuid_class parse_uuid_words(std::string_view text)
{
    sxsdk::uuid_class id{};
    id.words[0] = word_from(text, {{1, 8}});
    id.words[1] = word_from(text, {{10, 13}, {15, 18}});
    id.words[2] = word_from(text, {{20, 23}, {25, 28}});
    id.words[3] = word_from(text, {{29, 36}});
    return id;
}

const sxsdk::uuid_class plugin_id = parse_uuid_words(plugin_id_text);

std::vector<unsigned char> button_image(int button)
{
    constexpr int size = 24;
    std::vector<unsigned char> file;
    file.reserve(18 + size * size * 4 + 26);
    // The size is stored in the low byte of each two-byte field, so it must stay below 256. The
    // last byte declares 8 alpha bits and leaves the origin at the bottom left, which the row loop
    // below has to match.
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, size, 0, size, 0, 32, 0x08};
    file.insert(file.end(), header, header + 18);
    // Rows bottom-up, pixels blue, green, red, alpha.
    for (int row = size - 1; row >= 0; --row)
        for (int x = 0; x < size; ++x) {
            const bool sign = sign_covers(button, x, row);
            const unsigned char grey = sign ? 235 : 64;
            // Only the blue byte differs: the render sign becomes 120, 235, 235, a yellow, while
            // all other pixels stay grey.
            const unsigned char tint = button == 0 && sign ? 120 : grey;
            file.insert(file.end(), {tint, grey, grey, 255});
        }
    const unsigned char footer_offsets[8] = {};
    file.insert(file.end(), footer_offsets, footer_offsets + 8);
    const char signature[] = "TRUEVISION-XFILE.";
    // The array's size includes the terminating zero, which the format requires: 18 bytes here and
    // 8 before make the 26 reserved for the footer.
    file.insert(file.end(), signature, signature + sizeof signature);
    return file;
}

const std::vector<unsigned char>* find_resource(std::string_view type, std::string_view name)
{
    if (!equal_ignoring_case(type, "TARGA"))
        return nullptr;
    const char* names[3] = {"RENDER_IMAGE", "CLEAR_IMAGE", "CLOSE_IMAGE"};
    for (int i = 0; i < 3; ++i)
        if (equal_ignoring_case(name, names[i]))
            return &images()[std::size_t(i)];
    return nullptr;
}

} // namespace QuorvelShade3D
