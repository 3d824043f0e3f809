// UTF-8 texts for the host link and the plug-ins: wide host texts to UTF-8 and back, ill-formed sequences
// dropped rather than guessed.
#pragma once

#include <string>

namespace QuorvelIntegration {

std::string wide_to_utf8(const std::wstring& text);
std::wstring utf8_to_wide(const std::string& text);
// The text with every byte sequence that is not well-formed UTF-8 left out.
std::string well_formed_utf8(const std::string& text);

} // namespace QuorvelIntegration
