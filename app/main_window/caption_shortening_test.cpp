// Caption shortening with a width of one unit per character.
#include <gtest/gtest.h>

#include <string>

#include "app/main_window/caption_shortening.h"

namespace dorevezuvi {
namespace {

TEST(CaptionShortening, KeepsWhatFitsBeforeTheDots)
{
    // a wide 'W' of ten units, every other character one
    const auto units = [](const std::string& text) {
        int width = 0;
        for (char c : text)
            width += c == 'W' ? 10 : 1;
        return width;
    };
    struct case_t {
        std::string text;
        int max_width;
        std::string shown;
    } cases[] = {
        {"Render", 6, "Render"},      // fits exactly
        {"Render", 100, "Render"},
        {"Render", 5, "Re..."},       // two characters and the dots
        {"abW", 11, "ab..."},         // never more than length - 1 characters, even where the dots are narrower
        {"Render", 3, "..."},         // not even one character fits
        {"Render", -4, "..."},
        {"", 0, ""},
        {"", -1, "..."},              // an empty caption in a tab narrower than nothing
        {"R", 0, "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shorten_caption(c.text, c.max_width, units), c.shown) << c.text << " in " << c.max_width;
}

} // namespace
} // namespace dorevezuvi
