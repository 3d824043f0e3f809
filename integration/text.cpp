/*
 * Converts between wide text and UTF-8 through Boost.Locale in skip mode; a round trip through
 * wide text strips ill-formed sequences from UTF-8.
 */
#include "integration/text.h"

#include <boost/locale/encoding_utf.hpp>

namespace QuorvelIntegration {

using boost::locale::conv::skip;
using boost::locale::conv::utf_to_utf;

std::string wide_to_utf8(const std::wstring& text) { return utf_to_utf<char>(text, skip); }

std::wstring utf8_to_wide(const std::string& text) { return utf_to_utf<wchar_t>(text, skip); }

std::string well_formed_utf8(const std::string& text) { return wide_to_utf8(utf8_to_wide(text)); }

} // namespace QuorvelIntegration
