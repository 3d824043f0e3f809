// The glyph font's text handling, which needs no OpenGL: lines, the "~" for bytes past ASCII, widths,
// and the refusal of a font file that is not there.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/GraphEditor/glfont.h"

namespace glfont {
namespace {

using lines_t = std::vector<std::string>;

TEST(glfont, TextsSplitIntoLinesWithTildesForHighBytes)
{
    struct case_t {
        const char* text;
        lines_t lines;
    };
    const case_t cases[] = {
        {"", {""}},
        {nullptr, {""}},
        {"Diffuse", {"Diffuse"}},
        {"two\nlines", {"two", "lines"}},
        {"ends\n", {"ends", ""}},
        {"caf\xC3\xA9", {"caf~~"}},
        {"100%d", {"100%d"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font_t::lines_of(c.text), c.lines) << (c.text ? c.text : "(null)");
}

TEST(glfont, WidthIsTheWidestLinesAdvanceSum)
{
    std::vector<std::uint64_t> advances(128, 10);
    advances['i'] = 4;
    advances['~'] = 17;
    struct case_t {
        const char* text;
        float width;
    };
    const case_t cases[] = {{"", 0}, {"ab", 20}, {"ii\nabc", 30}, {"i\xC3", 21}, {"\n\n", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(font_t::width_of(advances, font_t::lines_of(c.text)), c.width) << c.text;
}

TEST(glfont, AMissingFontFileIsRefusedBeforeAnyDrawing)
{
    try {
        font_t font("no such folder/GraphEditor.ttf", 30);
        FAIL() << "a font was made from a missing file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "FT_New_Face failed (there is probably a problem with your font file)");
    }
}

} // namespace
} // namespace glfont
