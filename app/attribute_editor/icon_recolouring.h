// The recolouring of the application's icon files, drawn light on a transparent ground, into the colours
// of the dark interface. Both functions change the images in place.
#pragma once

class wxColour;
class wxImage;

namespace dorevezuvi {

// Makes the icon opaque: its shape in `foreground` over `background`, edge pixels blended by their alpha.
// An image without alpha is left as it is.
void tint_icon_image(wxImage& image, const wxColour& foreground, const wxColour& background);

// Fills `normal` with `colour` and `highlight` with `highlight_colour` (halfway from `colour` to white when
// that is not valid), keeping their alpha, then blends `outline` (when valid) into the opaque pixels of
// `normal` that border transparent ones: a quarter for each transparent neighbour, at most all of it.
// Either image may be invalid.
void colourize_icon_images(wxImage& normal, wxImage& highlight, const wxColour& colour, const wxColour& highlight_colour,
                           const wxColour& outline);

} // namespace dorevezuvi
