// Conversions between the wide strings of kx (UTF-32 on this platform) and UTF-8 or UTF-16 text.
// Malformed input never fails: a bad byte or a lone surrogate becomes U+FFFD.
#pragma once

#include <string>

namespace kx {

std::string wide_to_utf8(const std::wstring& text);
std::wstring utf8_to_wide(const std::string& text);
std::u16string wide_to_utf16(const std::wstring& text);
std::wstring utf16_to_wide(const std::u16string& text);

// The text up to its first NUL character, as stored texts are cut there.
std::wstring up_to_nul(const std::wstring& text);

} // namespace kx
