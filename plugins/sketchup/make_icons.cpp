// Draws the toolbar's icons: a small and a large picture for each of the three commands.
#include <filesystem>
#include <iostream>

#include "integration/text.h"
#include "texture_files.h"

// Paints one filled disc per command and size into an RGBA buffer and saves it in the folder given
// as the only argument. It returns 2 on wrong usage and 1 at the first picture that cannot be
// written, leaving those already saved.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_sketchup_icons <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    struct icon_t {
        const char* name;
        unsigned char red, green, blue;
    };
    const icon_t icons[] = {{"render", 230, 120, 30}, {"clear", 60, 140, 220}, {"close", 200, 40, 40}};
    for (const icon_t& icon : icons)
        for (int size : {16, 24}) {
            QuorvelSketchUp::bmp_image image;
            std::vector<unsigned char> pixels(std::size_t(size * size * 4));
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    unsigned char* p = &pixels[std::size_t((y * size + x) * 4)];
                    // Distances run from the picture's centre to pixel centres in half pixels,
                    // which keeps them whole and symmetric: at size 16, x = 0 gives -15 and x = 15
                    // gives 15. A corner has 450 > 256 and stays transparent.
                    const int dx = 2 * x + 1 - size, dy = 2 * y + 1 - size;
                    const bool inside = dx * dx + dy * dy <= size * size;
                    p[0] = icon.red;
                    p[1] = icon.green;
                    p[2] = icon.blue;
                    p[3] = inside ? 255 : 0;
                }
            image.set(QuorvelSketchUp::bmp_image::rgba, 1, size, size, pixels.data());
            // These names must match the icon paths in the toolbar script, where the 16 suffix
            // marks the small icon.
            const std::string file = std::string(icon.name) + (size == 16 ? "16" : "") + ".png";
            if (!image.save(QuorvelIntegration::utf8_to_wide((folder / file).string()))) {
                std::cerr << "cannot write " << (folder / file) << "\n";
                return 1;
            }
        }
    return 0;
}
