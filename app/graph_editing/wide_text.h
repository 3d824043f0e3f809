// UTF-8 text to and from the wide strings of menu labels and of the library file a drag carries.
#pragma once

#include <string>

#include <wx/string.h>

namespace dorevezuvi {

inline std::wstring wide_text(const std::string& utf8) { return wxString::FromUTF8(utf8).ToStdWstring(); }
inline std::string utf8_text(const std::wstring& wide) { return wxString(wide).utf8_string(); }

} // namespace dorevezuvi
