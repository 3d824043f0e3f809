// Icon recolouring on small images whose alpha is drawn as text: '#' opaque, '.' transparent, digits
// partly covered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/image.h>

#include "app/attribute_editor/icon_recolouring.h"

namespace dorevezuvi {
namespace {

// Rows of the same length; every pixel starts (10, 20, 30).
wxImage image_from(const std::vector<std::string>& rows)
{
    // The first row sets the width, so at least one row is needed.
    const int width = int(rows[0].size()), height = int(rows.size());
    wxImage image(width, height);
    // A wxImage made from a size has no alpha channel, and SetAlpha needs one.
    image.InitAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const char c = rows[y][x];
            image.SetRGB(x, y, 10, 20, 30);
            // A digit stands for sixteen times its value: '1' is alpha 16 and '9' is 144, so
            // neither reaches 255.
            image.SetAlpha(x, y, c == '#' ? 255 : c == '.' ? 0 : (unsigned char)((c - '0') * 16));
        }
    return image;
}

// Lists the red values row by row, the order in which the expected tables are written. Red is
// enough there because the test colours are grey; the other channels are checked separately.
std::vector<int> reds(const wxImage& image)
{
    std::vector<int> values;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            values.push_back(image.GetRed(x, y));
    return values;
}

// Covers the three kinds of pixel in one row, then an image without alpha.
TEST(IconRecolouring, TintBlendsEdgesOverTheBackground)
{
    wxImage image(3, 1);
    image.InitAlpha();
    const unsigned char alpha[3] = {128, 0, 255};
    for (int x = 0; x < 3; ++x) {
        // Unequal channels that must not survive: the tint replaces the old colour even where the
        // alpha is 0.
        image.SetRGB(x, 0, 1, 2, 3);
        image.SetAlpha(x, 0, alpha[x]);
    }
    tint_icon_image(image, wxColour(20, 20, 20), wxColour(70, 70, 70));
    const int expected[3] = {44, 70, 20}; // half-covered, empty, full
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(image.GetRed(x, 0), expected[x]) << x;
        EXPECT_EQ(image.GetGreen(x, 0), expected[x]) << x;
        EXPECT_EQ(image.GetBlue(x, 0), expected[x]) << x;
        EXPECT_EQ(image.GetAlpha(x, 0), 255) << x;
    }

    // With no alpha channel there is no shape to tint, so the pixel keeps its colour and no
    // channel is added.
    wxImage opaque(2, 2);
    opaque.SetRGB(1, 1, 5, 6, 7);
    tint_icon_image(opaque, wxColour(20, 20, 20), wxColour(70, 70, 70));
    EXPECT_FALSE(opaque.HasAlpha());
    EXPECT_EQ(opaque.GetRed(1, 1), 5);
    EXPECT_EQ(opaque.GetBlue(1, 1), 7);
}

// Each case recolours two equal images, one as normal and one as highlight, so the rim can be seen
// on the first and its absence on the second. In the first case the pixel at (2, 1) touches
// transparent ones only diagonally, at (1, 0) and (3, 2), and so drops from 240 to 220.
TEST(IconRecolouring, FillAndRimByTransparentNeighbours)
{
    // fill 240, outline 200: one transparent neighbour 230, two 220, three 210, four or more 200
    struct case_t {
        const char* name;
        std::vector<std::string> alpha;
        std::vector<int> red;
    } cases[] = {
        {"two transparent neighbours move halfway", {"..##", "####", "###."}, {240, 240, 230, 240, 220, 220, 220, 230, 240, 240, 230, 240}},
        {"a lone pixel takes the outline", {"...", ".#.", "..."}, {240, 240, 240, 240, 200, 240, 240, 240, 240}},
        {"neighbours outside the image do not count", {"#.", ".."}, {210, 240, 240, 240}},
        {"partly covered pixels are not transparent", {"#1", "11"}, {240, 240, 240, 240}},
        {"no transparent pixel, no rim", {"##", "##"}, {240, 240, 240, 240}},
    };
    for (const auto& c : cases) {
        wxImage normal = image_from(c.alpha), highlight = image_from(c.alpha);
        // The invalid highlight colour makes the function derive one from the fill.
        colourize_icon_images(normal, highlight, wxColour(240, 240, 240), wxColour(), wxColour(200, 200, 200));
        EXPECT_EQ(reds(normal), c.red) << c.name;
        for (int y = 0; y < normal.GetHeight(); ++y)
            for (int x = 0; x < normal.GetWidth(); ++x) {
                // Compared with a freshly built image, because the recolouring worked in place.
                EXPECT_EQ(normal.GetAlpha(x, y), image_from(c.alpha).GetAlpha(x, y)) << c.name;
                EXPECT_EQ(normal.GetGreen(x, y), normal.GetRed(x, y)) << c.name;
                EXPECT_EQ(highlight.GetRed(x, y), 247) << c.name; // halfway to white, no rim
                EXPECT_EQ(highlight.GetBlue(x, y), 247) << c.name;
                EXPECT_EQ(highlight.GetAlpha(x, y), normal.GetAlpha(x, y)) << c.name;
            }
    }
}

// Leaves out one piece at a time: either image, the outline colour or the alpha channel. The
// remaining work must still be done.
TEST(IconRecolouring, MissingPiecesAreSkipped)
{
    const std::vector<std::string> lone = {"...", ".#.", "..."};
    {
        wxImage normal = image_from(lone), missing;
        colourize_icon_images(normal, missing, wxColour(240, 240, 240), wxColour(1, 2, 3), wxColour(200, 200, 200));
        EXPECT_FALSE(missing.IsOk());
        // All eight neighbours are transparent, so the weight of 2.0 is capped at 1 and the
        // outline replaces the fill.
        EXPECT_EQ(normal.GetRed(1, 1), 200);
    }
    {
        wxImage missing, highlight = image_from(lone);
        colourize_icon_images(missing, highlight, wxColour(240, 240, 240), wxColour(1, 2, 3), wxColour(200, 200, 200));
        EXPECT_EQ(highlight.GetRed(1, 1), 1); // a valid highlight colour is taken as it is
        // The corner is transparent, yet it is filled as well.
        EXPECT_EQ(highlight.GetBlue(0, 0), 3);
    }
    {
        wxImage normal = image_from(lone), highlight;
        colourize_icon_images(normal, highlight, wxColour(240, 240, 240), wxColour(), wxColour());
        EXPECT_EQ(normal.GetRed(1, 1), 240); // no outline colour, no rim
    }
    {
        // Without alpha no pixel can count as transparent, so the fill stays and no channel is
        // created.
        wxImage normal(3, 3), highlight; // no alpha channel: no rim
        colourize_icon_images(normal, highlight, wxColour(240, 240, 240), wxColour(), wxColour(200, 200, 200));
        EXPECT_EQ(normal.GetRed(1, 1), 240);
        EXPECT_FALSE(normal.HasAlpha());
    }
}

} // namespace
} // namespace dorevezuvi
