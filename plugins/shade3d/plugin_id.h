// The plug-in's id: its text, the four words it reads as, and the button images that travel with it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "sxsdk.h"

namespace QuorvelShade3D {

constexpr const char* plugin_id_text = "61A03B95-5F2A-4FEF-AF8F-C3980B62C87E";

// Reads the 36-character form into the SDK's four words: word 0 from characters 1-8, word 1 from 10-13 and
// 15-18, word 2 from 20-23 and 25-28, word 3 from 29-36. A character that is no hex digit, or is missing,
// counts 0.
sxsdk::uuid_class parse_uuid_words(std::string_view text);

// The id, read once when the library is loaded.
extern const sxsdk::uuid_class plugin_id;

// A 24 x 24 true-colour TGA (2,348 bytes) of button 0 (render), 1 (clear) or 2 (close).
std::vector<unsigned char> button_image(int button);

// The plug-in's resources: "TARGA" RENDER_IMAGE, CLEAR_IMAGE and CLOSE_IMAGE; names are matched without
// regard to case. Null for anything else.
const std::vector<unsigned char>* find_resource(std::string_view type, std::string_view name);

} // namespace QuorvelShade3D
