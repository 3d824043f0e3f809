// Icon recolouring.
#include "app/attribute_editor/icon_recolouring.h"

#include <algorithm>
#include <vector>

#include <wx/colour.h>
#include <wx/image.h>

namespace dorevezuvi {

// Recolours icons by writing straight into wxImage's buffers: three colour bytes per pixel, with
// alpha in a separate plane of one byte per pixel. Tinting flattens the shape onto a solid
// background and leaves it opaque. Colourizing keeps the alpha, floods both images with flat
// colours and then draws a rim on the normal one, using its alpha to find the edges.
void tint_icon_image(wxImage& image, const wxColour& foreground, const wxColour& background)
{
    if (!image.IsOk() || !image.HasAlpha())
        return;
    const unsigned char fg[3] = {foreground.Red(), foreground.Green(), foreground.Blue()};
    const unsigned char bg[3] = {background.Red(), background.Green(), background.Blue()};
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const long count = long(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < count; ++i) {
        const unsigned char a = alpha[i];
        const float x = float(a) / 255.0f;
        // Full alpha takes the foreground exactly; the rest is blended and truncated. Alpha 128
        // with 20 over 70 gives 10.04 + 34.86 = 44.9, stored as 44.
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = a == 255 ? fg[c] : (unsigned char)(float(fg[c]) * x + float(bg[c]) * (1.0f - x));
        alpha[i] = 255;
    }
}

namespace {

// Transparent pixels are filled too; their colour stays hidden behind the untouched alpha.
void fill_keeping_alpha(wxImage& image, const wxColour& colour)
{
    unsigned char* rgb = image.GetData();
    const long count = long(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < count; ++i) {
        rgb[i * 3] = colour.Red();
        rgb[i * 3 + 1] = colour.Green();
        rgb[i * 3 + 2] = colour.Blue();
    }
}

// Blends `outline` into every opaque pixel by a quarter per transparent neighbour, the neighbours read
// from a copy of the alpha so that the order of the visit does not matter.
void draw_rim(wxImage& image, const wxColour& outline)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    const std::vector<unsigned char> alpha(image.GetAlpha(), image.GetAlpha() + std::size_t(width) * height);
    const double rim[3] = {double(outline.Red()), double(outline.Green()), double(outline.Blue())};
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Only alpha 0 counts as transparent, so a faintly covered pixel can also receive the
            // rim.
            if (alpha[std::size_t(y) * width + x] == 0)
                continue;
            int transparent = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // Diagonal neighbours count, positions outside the image do not: a corner
                    // pixel has at most three.
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width && ny < height &&
                        alpha[std::size_t(ny) * width + nx] == 0)
                        ++transparent;
                }
            if (transparent == 0)
                continue;
            // Fill 240 and outline 200 with two transparent neighbours give 200 * 0.5 + 240 * 0.5
            // = 220; from four on, the outline replaces the fill.
            const double w = std::min(1.0, 0.25 * transparent);
            unsigned char* p = rgb + (std::size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = (unsigned char)(rim[c] * w + double(p[c]) * (1.0 - w));
        }
}

} // namespace

void colourize_icon_images(wxImage& normal, wxImage& highlight, const wxColour& colour, const wxColour& highlight_colour,
                           const wxColour& outline)
{
    // The halfway colour uses integer division: 240 becomes (240 + 255) / 2 = 247.
    const wxColour fill = highlight_colour.IsOk()
                              ? highlight_colour
                              : wxColour((colour.Red() + 255) / 2, (colour.Green() + 255) / 2, (colour.Blue() + 255) / 2, 255);
    if (normal.IsOk())
        fill_keeping_alpha(normal, colour);
    if (highlight.IsOk())
        fill_keeping_alpha(highlight, fill);
    // Must follow the fill, which would overwrite the rim. draw_rim reads the alpha buffer, so an
    // image without one is passed over.
    if (normal.IsOk() && normal.HasAlpha() && outline.IsOk())
        draw_rim(normal, outline);
}

} // namespace dorevezuvi
