// UTF-8 and UTF-16 codecs for the wide strings of kx.
#include "widgets/kx/text_codec.h"

namespace kx {
namespace {

// Converts wide strings to and from UTF-8 and UTF-16, taking each wchar_t as one whole code point.
// Bad input does not stop a conversion: unpaired surrogates, values above 0x10FFFF and malformed
// sequences become U+FFFD. Cutting at a NUL is a separate step, so the codecs themselves keep
// embedded NULs.
constexpr char32_t replacement = 0xFFFD;

char32_t valid_scalar(char32_t c) { return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? replacement : c; }

void append_utf8(std::string& out, char32_t c)
{
    c = valid_scalar(c);
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        // For U+1F600 the four parts are 0, 0x1F, 0x18 and 0, giving F0 9F 98 80.
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string wide_to_utf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        append_utf8(out, char32_t(c));
    return out;
}

std::wstring utf8_to_wide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > size) {
            out += wchar_t(replacement);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte, 0x1F for a length of two: C3 A9 gives
        // 3 << 6 | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool ok = true;
        for (int k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (bytes[i + k] & 0x3F);
        }
        // Refuses overlong forms: C0 80 decodes to 0, which is below 0x80. Only the lead is
        // skipped, so each of the two bytes gives its own U+FFFD.
        static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < smallest[length]) {
            out += wchar_t(replacement);
            ++i;
            continue;
        }
        out += wchar_t(valid_scalar(c));
        i += length;
    }
    return out;
}

std::u16string wide_to_utf16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = valid_scalar(char32_t(w));
        if (c < 0x10000) {
            out += char16_t(c);
        } else {
            // U+1F600 leaves 0xF600, whose upper and lower ten bits, 0x3D and 0x200, give the pair
            // D83D DE00.
            c -= 0x10000;
            out += char16_t(0xD800 | (c >> 10));
            out += char16_t(0xDC00 | (c & 0x3FF));
        }
    }
    return out;
}

std::wstring utf16_to_wide(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Only a high unit directly followed by a low one is joined; the bound check covers a high
        // unit at the end.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += wchar_t(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            out += wchar_t(unit >= 0xD800 && unit <= 0xDFFF ? replacement : unit);
        }
    }
    return out;
}

// Without a NUL, find gives npos and substr returns the whole text.
std::wstring up_to_nul(const std::wstring& text) { return text.substr(0, text.find(L'\0')); }

} // namespace kx
