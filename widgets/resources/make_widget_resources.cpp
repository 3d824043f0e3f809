// Draws the widgets' icons (Icons/*.png) and cursors (Cursors/*.cur) into the folder given: plain shapes on
// transparent images, with no display needed.
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using shape = std::function<bool(double x, double y)>;

// Tests the shape at the centre of each pixel in coordinates from 0 to 1, with y growing
// downwards, so one shape serves any size. At size 16 the first pixel is tested at 0.03125. Every
// pixel gets the colour, and the alpha alone cuts out the shape, with hard edges.
wxImage draw(int size, const shape& inside, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(size, size);
    image.InitAlpha();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool on = inside((x + 0.5) / size, (y + 0.5) / size);
            image.SetRGB(x, y, r, g, b);
            image.SetAlpha(x, y, on ? 255 : 0);
        }
    }
    return image;
}

// The disc sits below the middle to leave room for the sign that bar draws above it.
bool dot(double x, double y) { return std::hypot(x - 0.5, y - 0.62) < 0.16; }
// The two directions share the centre (0.5, 0.25) and the length 0.34, so together they form an
// even plus sign.
bool bar(double x, double y, bool vertical)
{
    return vertical ? std::fabs(x - 0.5) < 0.07 && y > 0.08 && y < 0.42 : std::fabs(y - 0.25) < 0.07 && x > 0.33 && x < 0.67;
}
bool arrow(double x, double y) { return x < 0.55 && y < 0.55 && y < 0.55 - 0.0 && x + y < 0.6 && x > 0.02 && y > 0.02; }
bool cross(double x, double y) { return (std::fabs(x - 0.5) < 0.06 && y > 0.1 && y < 0.9) || (std::fabs(y - 0.5) < 0.06 && x > 0.1 && x < 0.9); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_widget_resources folder\n");
        return 2;
    }
    // Starts the library for a console program and must live until the last save. The image
    // handlers come next, since saving PNG and CUR files needs them.
    wxInitializer initializer;
    wxInitAllImageHandlers();
    const wxString folder = wxString::FromUTF8(argv[1]);
    // The full flag creates missing parent folders and accepts a folder that exists already, so
    // the program can be run again.
    for (const char* sub : {"/Icons", "/Cursors"})
        wxFileName::Mkdir(folder + sub, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);

    const shape add = [](double x, double y) { return dot(x, y) || bar(x, y, true) || bar(x, y, false); };
    const shape remove = [](double x, double y) { return dot(x, y) || bar(x, y, false); };
    // A double-headed arrow: a horizontal bar with a diamond at each end, made by limiting the sum
    // of the x and y distances to 0.14.
    const shape move = [](double x, double y) {
        return dot(x, y) || (std::fabs(y - 0.25) < 0.05 && x > 0.15 && x < 0.85) ||
               (std::fabs(x - 0.15) + std::fabs(y - 0.25) < 0.14) || (std::fabs(x - 0.85) + std::fabs(y - 0.25) < 0.14);
    };
    // The &= always runs its right side, so one failed save does not stop the remaining images.
    // The failure shows in the exit code.
    bool ok = true;
    ok &= draw(16, add, 30, 140, 30).SaveFile(folder + "/Icons/addPoint.png", wxBITMAP_TYPE_PNG);
    ok &= draw(16, remove, 190, 40, 40).SaveFile(folder + "/Icons/removePoint.png", wxBITMAP_TYPE_PNG);
    ok &= draw(16, move, 40, 80, 190).SaveFile(folder + "/Icons/movePoints.png", wxBITMAP_TYPE_PNG);

    // The list buttons of the parameter panels: plus, minus and two triangles.
    const shape plus = [](double x, double y) { return cross(x, y); };
    const shape minus = [](double x, double y) { return std::fabs(y - 0.5) < 0.08 && x > 0.15 && x < 0.85; };
    // The half-width grows from 0 at the tip, y = 0.25, to 0.4 at the base, y = 0.75. The next
    // shape swaps tip and base.
    const shape up = [](double x, double y) { return y > 0.25 && y < 0.75 && std::fabs(x - 0.5) < (y - 0.25) * 0.8; };
    const shape down = [](double x, double y) { return y > 0.25 && y < 0.75 && std::fabs(x - 0.5) < (0.75 - y) * 0.8; };
    ok &= draw(16, plus, 30, 140, 30).SaveFile(folder + "/Icons/paramsPanelPlus.png", wxBITMAP_TYPE_PNG);
    ok &= draw(16, minus, 190, 40, 40).SaveFile(folder + "/Icons/paramsPanelMinus.png", wxBITMAP_TYPE_PNG);
    ok &= draw(16, up, 40, 80, 190).SaveFile(folder + "/Icons/paramsPanelUp.png", wxBITMAP_TYPE_PNG);
    ok &= draw(16, down, 40, 80, 190).SaveFile(folder + "/Icons/paramsPanelDown.png", wxBITMAP_TYPE_PNG);

    const shape pointer = [](double x, double y) { return arrow(x, y); };
    // The add and remove cursors shrink the icon's shape into the lower right quarter: (0.75,
    // 0.75) is tested as (0.5, 0.5). The lambdas hold add and remove by reference, so they must
    // not outlive main's locals.
    const std::pair<const char*, shape> cursors[] = {
        {"normal", pointer},
        {"addPoint", [&](double x, double y) { return arrow(x, y) || (x > 0.5 && y > 0.5 && add(2 * (x - 0.5), 2 * (y - 0.5))); }},
        {"removePoint", [&](double x, double y) { return arrow(x, y) || (x > 0.5 && y > 0.5 && remove(2 * (x - 0.5), 2 * (y - 0.5))); }},
        {"movePoints", [&](double x, double y) { return arrow(x, y) || cross(x, y); }},
    };
    for (const auto& [name, inside] : cursors) {
        wxImage image = draw(32, inside, 0, 0, 0);
        // The hotspot is the top left pixel, next to the corner of the arrow, and must be set
        // before the save that writes it into the file.
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
        ok &= image.SaveFile(folder + "/Cursors/" + name + ".cur", wxBITMAP_TYPE_CUR);
    }
    return ok ? 0 : 1;
}
