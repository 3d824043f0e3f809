// Texts of the prompts through the toolkit's translation catalogue.
#include "widgets/prompts/prompts.h"

#include <wx/translation.h>

namespace dorevezuvi {

std::string translated(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)).utf8_string(); }

} // namespace dorevezuvi
