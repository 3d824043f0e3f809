// Draws the application's icon files at build time: light shapes on a transparent ground, each pixel the
// exact coverage of 8 x 8 sub-samples, so that two runs write the same bytes.
// Usage: make_icons <icons folder>
//
// Icons are drawn in a 16-unit design square scaled to the file's size; an entry of the table names the
// file, its size and its drawing. Other subsystems add their icons as entries of the table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image_files/writers.h"

namespace {

// All four channels run from 0 to 255, alpha included; the canvas scales alpha to 0..1 when it
// draws.
struct colour_t {
    float r, g, b, a;
};

// The default colour of shape(), used by most icons.
constexpr colour_t light{230, 230, 230, 255};
// Dark grey, for marks that must show on top of a light shape, such as the plus on a folder, and
// for the ground of the name filter.
constexpr colour_t field{50, 50, 50, 255};

// A shape answers whether a point of the design square lies inside it.
using shape_t = std::function<bool(float x, float y)>;

// The left and top edges belong to the rectangle and the right and bottom ones do not, so two
// rectangles that share an edge never both claim a point. y grows downward.
shape_t rect(float x0, float y0, float x1, float y1)
{
    return [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

// Compares squared distances, which spares a square root for each sample.
shape_t circle(float cx, float cy, float r)
{
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; };
}

// The inner radius is inside and the outer one is not, so a ring starting at r0 meets a circle of
// radius r0 without gap or overlap.
shape_t ring(float cx, float cy, float r0, float r1)
{
    return [=](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d >= r0 * r0 && d < r1 * r1;
    };
}

// A part of a ring between two angles in degrees, counted clockwise from the right on screen.
shape_t arc(float cx, float cy, float r0, float r1, float from, float to)
{
    return [=](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d < r0 * r0 || d >= r1 * r1)
            return false;
        // atan2 gives radians from -pi to pi, and the factor is 180 / pi. As y grows downward,
        // increasing angles turn clockwise on screen.
        float angle = std::atan2(y - cy, x - cx) * 57.2957795f;
        // Moves the lower half of the range up to give 0 to 360: a point straight above the centre
        // comes out as -90 and becomes 270.
        if (angle < 0)
            angle += 360.0f;
        // When `from` is larger than `to` the arc passes through 0: 300 to 210 takes angles from
        // 300 up or 210 down and leaves a gap between 210 and 300.
        return from <= to ? angle >= from && angle <= to : angle >= from || angle <= to;
    };
}

// A line from (x0, y0) to (x1, y1) of the given width with round ends.
shape_t line(float x0, float y0, float x1, float y1, float width)
{
    return [=](float x, float y) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float length2 = dx * dx + dy * dy;
        // t is where the sample projects onto the line, 0 at the first end and 1 at the second. A
        // line of no length would divide by zero, so it takes t = 0 and becomes a dot.
        float t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0.0f;
        // Holding t within the ends measures samples beyond them from the end point itself, which
        // gives the round ends.
        t = std::clamp(t, 0.0f, 1.0f);
        const float px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py < width * width * 0.25f;
    };
}

// A polygon, inside by the even-odd rule.
shape_t polygon(std::vector<std::pair<float, float>> points)
{
    return [points = std::move(points)](float x, float y) {
        bool inside = false;
        // j trails i by one and starts at the last point, so the outline closes itself. With no
        // points the loop does not run and the wrapped value of j is never used.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto [xi, yi] = points[i];
            const auto [xj, yj] = points[j];
            // Counts the edges that a ray going right from the sample crosses. Testing both ends
            // with the same > counts a shared corner once and skips level edges, which also keeps
            // the divisor from being zero. For the triangle (4,2), (13,8), (4,14) and the sample
            // (5,8), only the edge from (13,8) to (4,14) counts, crossing at x = 13, so the sample
            // is inside.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    };
}

// The radius must not exceed half the shorter side, since std::clamp needs its lower bound not to
// be above the upper one.
shape_t rounded_rect(float x0, float y0, float x1, float y1, float r)
{
    return [=](float x, float y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1)
            return false;
        // The nearest point of the rectangle drawn in by r on each side. Along the straight edges
        // only one coordinate differs from the sample, so the distance test rounds nothing but the
        // corners.
        const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
    };
}

// The outline of a rectangle, `width` thick, inside its bounds.
shape_t frame(float x0, float y0, float x1, float y1, float width)
{
    // First the outer bounds, then any of the four bands along them: a frame from (1,3) to (15,14)
    // of width 1.5 leaves a hole from (2.5,4.5) to (13.5,12.5).
    return [=](float x, float y) {
        return x >= x0 && x < x1 && y >= y0 && y < y1 &&
               (x < x0 + width || x >= x1 - width || y < y0 + width || y >= y1 - width);
    };
}

// Parts of b that lie outside a have no effect, so a cutting shape may reach past the edge it
// cuts.
shape_t minus(shape_t a, shape_t b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return a(x, y) && !b(x, y); };
}

// Joins shapes into one before coverage is counted. Overlaps and touching edges are thus drawn
// once, where separate fills would blend their partly covered pixels twice. An empty list is a
// shape with nothing inside.
shape_t any_of(std::vector<shape_t> shapes)
{
    return [shapes = std::move(shapes)](float x, float y) {
        for (const auto& shape : shapes)
            if (shape(x, y))
                return true;
        return false;
    };
}

// Pixels are kept as floats until the file is written, so repeated fills do not add up rounding.
// Colour is stored multiplied by alpha, on a scale of 0 to 255, and alpha itself on a scale of 0
// to 1.
class canvas_t {
public:
    // Starts fully transparent. The cast comes first so that the whole product is computed in
    // size_t.
    canvas_t(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height * 4, 0.0f) {}

    // Composites `colour` over the canvas with the shape's coverage; the shape is in design units, where
    // the canvas's height is 16.
    void fill(const shape_t& shape, colour_t colour)
    {
        constexpr int n = 8;
        // Design units per pixel: 1 for a 16-pixel icon, 0.25 for a 64-pixel one. The height alone
        // sets the scale, so a 10 x 20 icon shows a strip 8 units wide.
        const float unit = 16.0f / float(height_);
        for (int py = 0; py < height_; ++py)
            for (int px = 0; px < width_; ++px) {
                // Counts how many of the 64 sub-sample centres lie in the shape. In a 16-pixel
                // icon the first of them is at 0.0625, half a sub-sample in from the pixel's
                // corner.
                int inside = 0;
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx)
                        inside += shape((px + (sx + 0.5f) / n) * unit, (py + (sy + 0.5f) / n) * unit) ? 1 : 0;
                // A pixel the shape does not touch keeps its value.
                if (inside == 0)
                    continue;
                // The shape's coverage scales the colour's own alpha: an opaque colour with 32 of
                // 64 samples inside gives 0.5.
                const float a = colour.a / 255.0f * float(inside) / float(n * n);
                float* p = &pixels_[(std::size_t(py) * width_ + px) * 4];
                // premultiplied source-over
                p[0] = colour.r * a + p[0] * (1 - a);
                p[1] = colour.g * a + p[1] * (1 - a);
                p[2] = colour.b * a + p[2] * (1 - a);
                // Alpha builds up by the same rule: 0.5 over 0.5 gives 0.75. The colour lines
                // above use `a`, not p[3], so this order changes nothing for them.
                p[3] = a + p[3] * (1 - a);
            }
    }

    // As fill, with the colour of each pixel taken at its centre (design units).
    void fill_painted(const shape_t& shape, const std::function<colour_t(float x, float y)>& paint)
    {
        constexpr int n = 8;
        // The scale and the sampling must stay the same as in fill, so that painted and plain
        // shapes of one icon line up.
        const float unit = 16.0f / float(height_);
        for (int py = 0; py < height_; ++py)
            for (int px = 0; px < width_; ++px) {
                int inside = 0;
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx)
                        inside += shape((px + (sx + 0.5f) / n) * unit, (py + (sy + 0.5f) / n) * unit) ? 1 : 0;
                if (inside == 0)
                    continue;
                // Called once for a pixel that the shape touches at all, so on the rim the centre
                // may lie outside the shape. The paint function must therefore give a usable
                // colour there too.
                const colour_t colour = paint((px + 0.5f) * unit, (py + 0.5f) * unit);
                // From here on the pixel is blended exactly as in fill.
                const float a = colour.a / 255.0f * float(inside) / float(n * n);
                float* p = &pixels_[(std::size_t(py) * width_ + px) * 4];
                p[0] = colour.r * a + p[0] * (1 - a);
                p[1] = colour.g * a + p[1] * (1 - a);
                p[2] = colour.b * a + p[2] * (1 - a);
                p[3] = a + p[3] * (1 - a);
            }
    }

    // Turns the float pixels into 8-bit RGBA and hands them to the image writer.
    void write(const std::filesystem::path& path) const
    {
        std::vector<unsigned char> bytes(pixels_.size());
        for (std::size_t i = 0; i < pixels_.size(); i += 4) {
            // Colour has to be divided by alpha again, because the bytes hold it unmultiplied: 230
            // at alpha 0.5 is stored as 115 and comes back as 230. Where alpha is 0 the colour is
            // written as 0, which also avoids dividing by zero.
            const float a = pixels_[i + 3];
            for (int c = 0; c < 3; ++c)
                bytes[i + c] = a > 0 ? (unsigned char)std::lround(std::clamp(pixels_[i + c] / a, 0.0f, 255.0f)) : 0;
            // Rounds to the nearest step, so alpha 0.5, or 127.5, becomes 128.
            bytes[i + 3] = (unsigned char)std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f);
        }
        // `bytes` has to stay alive until the write returns, as the view is given only a pointer
        // to it.
        image_files::write_image_file(path.string(), image_files::packed_view(width_, height_, 4, image_files::channel_kind_t::u8,
                                                                              bytes.data()));
    }

private:
    int width_, height_;
    // Four floats per pixel, row by row from the top: red, green, blue, alpha.
    std::vector<float> pixels_;
};

using draw_t = std::function<void(canvas_t&)>;

// Wraps a shape and its colour as a drawing. Both are held by value, since the drawing is run long
// after the table entry that made it was evaluated.
draw_t shape(shape_t s, colour_t c = light)
{
    return [s = std::move(s), c](canvas_t& canvas) { canvas.fill(s, c); };
}

// Runs the drawings in list order on one canvas, so later ones cover earlier ones. This is needed
// where the colours differ; shapes of one colour are better joined with any_of.
draw_t layers(std::vector<draw_t> draws)
{
    return [draws = std::move(draws)](canvas_t& canvas) {
        for (const auto& draw : draws)
            draw(canvas);
    };
}

// Like shape(), but the colour comes from a function of the position, through fill_painted.
draw_t painted(shape_t s, std::function<colour_t(float, float)> paint)
{
    return [s = std::move(s), paint = std::move(paint)](canvas_t& canvas) { canvas.fill_painted(s, paint); };
}

// The colour picker's ring: at full saturation and value, hue H at the screen angle H clockwise from the
// right, between 0.76 and 1 times the half width from the centre.
colour_t hue_at(float x, float y)
{
    // The centre is fixed at (8, 8), the middle of a square icon.
    float h = std::atan2(y - 8.0f, x - 8.0f) * 57.2957795f;
    if (h < 0)
        h += 360.0f;
    const float sector = h / 60.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which makes the sector 6. The
    // remainder brings it back to 0, where the table has a row; the colour is then pure red, as at
    // angle 0.
    const int i = int(sector) % 6;
    const float f = sector - float(int(sector));
    const float q = 1 - f, t = f;
    // One row for each 60 degrees, in which one channel is full, one is zero and one rises with t
    // or falls with q. Hue 90 gives sector 1 and f = 0.5, so the row {q, 1, 0} yields 127.5, 255,
    // 0.
    const float rgb[6][3] = {{1, t, 0}, {q, 1, 0}, {0, 1, t}, {0, q, 1}, {t, 0, 1}, {1, 0, q}};
    return {rgb[i][0] * 255, rgb[i][1] * 255, rgb[i][2] * 255, 255};
}

// The direction picker's dome: the upper hemisphere seen from above, lighter toward the zenith.
colour_t dome_at(float x, float y)
{
    // Squared distance from the centre as a share of the squared radius: 0 in the middle and 1 on
    // the rim.
    const float r2 = ((x - 8) * (x - 8) + (y - 8) * (y - 8)) / 64.0f;
    // The height of a unit sphere above that point. Pixels on the rim can have their centre just
    // outside the circle, and without the max the root of a negative number would put NaN into the
    // canvas.
    const float elevation = std::sqrt(std::max(0.0f, 1.0f - r2));
    // The centre comes out as 110, 135, 180 and the rim as 40, 55, 80.
    return {40 + 70 * elevation, 55 + 80 * elevation, 80 + 100 * elevation, 255};
}

// --- pieces shared by several icons

shape_t page() { return minus(polygon({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}), polygon({{4.2f, 2.2f}, {9.5f, 2.2f}, {9.5f, 4.5f}, {11.8f, 4.5f}, {11.8f, 13.8f}, {4.2f, 13.8f}})); }
// The outline with its raised tab at the left. Other icons cut into it or draw over it, so a
// change here shows in all of them.
shape_t folder() { return polygon({{1, 3}, {6, 3}, {7.5f, 4.5f}, {15, 4.5f}, {15, 14}, {1, 14}}); }
shape_t floppy()
{
    // The square has its upper right corner cut off, and the shutter and the label are holes in
    // it, so the ground shows through.
    return minus(polygon({{2, 2}, {12, 2}, {14, 4}, {14, 14}, {2, 14}}), any_of({rect(5, 2, 11, 6.5f), rect(4.5f, 9, 11.5f, 14)}));
}
// r is half the length of the bars and w their thickness: plus(8, 8, 6, 2) reaches from 2 to 14
// with bars 2 thick.
shape_t plus(float cx, float cy, float r, float w) { return any_of({rect(cx - r, cy - w / 2, cx + r, cy + w / 2), rect(cx - w / 2, cy - r, cx + w / 2, cy + r)}); }
// The handle starts at about 45 degrees on the outer rim, 0.7 being close to the cosine, and ends
// at (14.5, 14.5) whatever the lens. The radius must be larger than the rim's 1.5.
shape_t magnifier(float cx, float cy, float r) { return any_of({ring(cx, cy, r - 1.5f, r), line(cx + r * 0.7f, cy + r * 0.7f, 14.5f, 14.5f, 2.2f)}); }
shape_t corners(float inset)
{
    // a and b are the near and far edges, mirrored about the middle of a 16 x 16 square. The eight
    // bars below are a level and an upright one for each corner, 4 long and 1.3 thick.
    const float a = inset, b = 16 - inset, l = 4;
    return any_of({rect(a, a, a + l, a + 1.3f), rect(a, a, a + 1.3f, a + l), rect(b - l, a, b, a + 1.3f), rect(b - 1.3f, a, b, a + l),
                   rect(a, b - 1.3f, a + l, b), rect(a, b - l, a + 1.3f, b), rect(b - l, b - 1.3f, b, b), rect(b - 1.3f, b - l, b, b)});
}
shape_t curved_arrow(bool clockwise)
{
    // an arc over the top with its head at one end
    if (clockwise)
        return any_of({arc(8, 9, 3.5f, 5.5f, 180, 350), polygon({{15.5f, 8}, {10, 8}, {13, 12.5f}})});
    // The mirror image of the clockwise case about x = 8: an angle A becomes 180 - A, so 180 to
    // 350 turns into 190 to 360, and the head's corners at 15.5, 10 and 13 move to 0.5, 6 and 3.
    return any_of({arc(8, 9, 3.5f, 5.5f, 190, 360), polygon({{0.5f, 8}, {6, 8}, {3, 12.5f}})});
}
// The connecting line runs from the right edge of the upper box to the left edge of the lower one,
// so it must move along with them.
shape_t node_pair() { return any_of({rounded_rect(1, 2, 7, 7, 1), rounded_rect(9, 9, 15, 14, 1), line(7, 4.5f, 9, 11.5f, 1.2f)}); }
shape_t checker()
{
    // Squares 3 units wide, four by four, between 2 and 14. The bounds are tested first, so the
    // casts only ever cut positive numbers.
    return [](float x, float y) {
        if (x < 2 || x >= 14 || y < 2 || y >= 14)
            return false;
        // The column and row numbers add up to an even number on filled squares: (2, 2) gives 0
        // and is filled, (5, 2) gives 1 and is empty.
        return ((int(x - 2) / 3) + (int(y - 2) / 3)) % 2 == 0;
    };
}

struct entry_t {
    const char* name;
    // In pixels. The drawing itself never sees them; the canvas scales the design square by the
    // height.
    int width, height;
    draw_t draw;
};

// Builds the whole table, in which an entry's drawing owns its shapes and depends on no other
// entry. Shapes may run past the canvas and are cut off there: GraphEditorNodeSide.png is a
// rounded box reaching to x = 24, so only its left corners appear round. The two filter ends are
// 10 x 20, hence 8 units wide, and each shows half of a circle of radius 8, centred on the right
// edge of the left picture and on the left edge of the right one.
std::vector<entry_t> entries()
{
    const colour_t white{255, 255, 255, 255};
    const colour_t red{230, 60, 60, 255}, green{60, 200, 80, 255}, blue{70, 110, 235, 255};
    return {
        // the graph canvas: white pictures that the canvas tints (point, node body, node end, highlight arrow)
        {"GraphEditorConnectionPoint.png", 16, 16, shape(rounded_rect(1, 1, 15, 15, 3), white)},
        {"GraphEditorNode.png", 64, 64, shape(rect(0, 0, 16, 16), white)},
        {"GraphEditorNodeSide.png", 64, 64, shape(rounded_rect(0, 0.5f, 24, 15.5f, 5), white)},
        {"GraphEditorHighlightArrow.png", 32, 32, shape(any_of({polygon({{15, 15}, {15, 6}, {6, 15}}), line(2, 2, 12, 12, 2.5f)}), white)},
        // the graph panel's tool bar
        {"GraphEditorZoomIn16.png", 16, 16, shape(any_of({magnifier(6.5f, 6.5f, 5), plus(6.5f, 6.5f, 2, 1.2f)}))},
        {"GraphEditorZoomOut16.png", 16, 16, shape(any_of({magnifier(6.5f, 6.5f, 5), rect(4.5f, 5.9f, 8.5f, 7.1f)}))},
        {"GraphEditorZoomExtents16.png", 16, 16, shape(any_of({corners(0.5f), rounded_rect(4.5f, 6, 11.5f, 10, 1)}))},
        {"GraphEditorAdd16.png", 16, 16, shape(plus(8, 8, 6, 2))},
        // the node kinds: silhouettes that the icon lists fill and outline
        {"DorevezUviSurfaceGeometry.png", 64, 64, shape(polygon({{8, 1}, {15, 5}, {15, 11}, {8, 15}, {1, 11}, {1, 5}}))},
        {"DorevezUviSurfaceInstance.png", 64, 64, shape(any_of({minus(polygon({{8, 1}, {15, 5}, {15, 11}, {8, 15}, {1, 11}, {1, 5}}), polygon({{8, 3.5f}, {12.8f, 6.2f}, {12.8f, 9.8f}, {8, 12.5f}, {3.2f, 9.8f}, {3.2f, 6.2f}})), circle(8, 8, 2)}))},
        {"DorevezUviSurfaceScattering.png", 64, 64, shape(any_of({rect(1, 13, 15, 15), line(2, 3, 8, 12, 1.5f), line(8, 12, 14, 3, 1.5f), line(8, 12, 8, 3, 1.5f)}))},
        {"DorevezUviSurfaceAreaEmission.png", 64, 64, shape(any_of({rect(1, 13, 15, 15), line(3, 11, 2, 4, 1.4f), line(8, 11, 8, 3, 1.4f), line(13, 11, 14, 4, 1.4f)}))},
        {"DorevezUviSurfaceDirectionalEmission.png", 64, 64, shape(any_of({rect(1, 13, 15, 15), line(4, 11, 12, 3, 1.6f), polygon({{14, 1}, {8.5f, 2.5f}, {12.5f, 6.5f}})}))},
        {"DorevezUviSurfaceDisplacement.png", 64, 64, shape(any_of({rect(1, 12, 15, 15), rect(3, 8, 6, 12), rect(8, 5, 11, 12), rect(12, 9, 15, 12)}))},
        {"DorevezUviMedium.png", 64, 64, shape(any_of({circle(5, 6, 3.2f), circle(10, 5, 3.8f), circle(8, 10, 4), circle(12.5f, 10, 2.8f)}))},
        {"DorevezUviMaterial.png", 64, 64, shape(minus(circle(8, 8, 7), circle(6, 5.5f, 2)))},
        {"DorevezUviContainer.png", 64, 64, shape(any_of({frame(1, 3, 15, 14, 1.5f), rect(1, 3, 15, 5.5f), node_pair()}))},
        {"DorevezUviScene.png", 64, 64, shape(any_of({polygon({{1, 14}, {5.5f, 6}, {10, 14}}), polygon({{7, 14}, {11, 8}, {15, 14}}), circle(12, 3.5f, 2)}))},
        {"DorevezUviEnvironment.png", 64, 64, shape(any_of({ring(8, 8, 5.5f, 7), line(1, 8, 15, 8, 1.2f), arc(8, 8, 2.2f, 3.4f, 180, 360)}))},
        {"DorevezUviTexture.png", 64, 64, shape(any_of({rect(1, 1, 5.5f, 5.5f), rect(10.5f, 1, 15, 5.5f), rect(5.5f, 5.5f, 10.5f, 10.5f), rect(1, 10.5f, 5.5f, 15), rect(10.5f, 10.5f, 15, 15)}))},
        {"DorevezUviRenderer.png", 64, 64, shape(any_of({frame(1, 2, 15, 14, 1.5f), polygon({{6, 5}, {11.5f, 8}, {6, 11}})}))},
        {"DorevezUviIntegrator.png", 64, 64, shape(any_of({line(2, 13, 6, 3, 1.5f), line(6, 3, 10, 11, 1.5f), line(10, 11, 14, 2, 1.5f), circle(2, 13, 1.6f), circle(14, 2, 1.6f)}))},
        {"DorevezUviSampler.png", 64, 64, shape(any_of({circle(3, 3, 1.4f), circle(9, 2.5f, 1.4f), circle(13, 6, 1.4f), circle(5, 8, 1.4f), circle(10, 10, 1.4f), circle(3, 13, 1.4f), circle(13.5f, 13.5f, 1.4f)}))},
        {"DorevezUviCamera.png", 64, 64, shape(any_of({minus(rounded_rect(1, 4, 15, 14, 1.5f), circle(8, 9, 2.5f)), circle(8, 9, 1.2f), rect(5, 2, 11, 4.2f)}))},
        {"DorevezUviGenericNode.png", 64, 64, shape(any_of({rounded_rect(2, 3, 14, 13, 2), rect(7, 0, 9, 3), rect(7, 13, 9, 16)}))},
        {"DorevezUviLibraryFolder.png", 64, 64, shape(folder())},
        // the pictures of library files that hold no image: one node, a container, several items
        {"LibraryNode.png", 128, 128, shape(any_of({rounded_rect(2, 4, 14, 12, 2), rect(7.2f, 1, 8.8f, 4), rect(7.2f, 12, 8.8f, 15)}))},
        {"LibraryContainer.png", 128, 128, shape(any_of({frame(1, 3, 15, 14, 1), rect(1, 3, 15, 5), node_pair()}))},
        {"LibraryGlob.png", 128, 128, shape(any_of({rounded_rect(1, 1, 7, 6, 1), rounded_rect(9, 1, 15, 6, 1), rounded_rect(5, 10, 11, 15, 1)}))},
        // main tool bar
        {"DorevezUviNew24Minimal.png", 24, 24, shape(any_of({page(), plus(8, 9.5f, 2.5f, 1.2f)}))},
        {"DorevezUviOpen24Minimal.png", 24, 24, shape(minus(folder(), polygon({{3, 13}, {5, 7}, {15.5f, 7}, {13.5f, 13}})))},
        {"DorevezUviSave24Minimal.png", 24, 24, shape(floppy())},
        {"DorevezUviNewAttributeEditor24Minimal.png", 24, 24,
         shape(any_of({frame(1, 1, 15, 15, 1.2f), rect(3.5f, 4, 12.5f, 5.2f), rect(3.5f, 7.4f, 12.5f, 8.6f), rect(3.5f, 10.8f, 12.5f, 12),
                       circle(6, 4.6f, 1.4f), circle(10, 8, 1.4f), circle(7.5f, 11.4f, 1.4f)}))},
        {"DorevezUviNewGraphView24Minimal.png", 24, 24, shape(node_pair())},
        {"DorevezUviNewRenderView24Minimal.png", 24, 24, shape(any_of({frame(1, 2, 15, 14, 1.2f), circle(8, 8, 3.5f)}))},
        {"undo24.png", 24, 24, shape(curved_arrow(false))},
        {"redo24.png", 24, 24, shape(curved_arrow(true))},
        {"tutorialVideos24.png", 24, 24, shape(minus(rounded_rect(1, 3, 15, 13, 2), polygon({{6, 5.5f}, {11, 8}, {6, 10.5f}})))},

        // render view tools
        {"DorevezUviLockView16Minimal.png", 16, 16, shape(any_of({rounded_rect(3, 7, 13, 15, 1), arc(8, 7, 2.5f, 4, 180, 360), rect(4, 6.5f, 5.5f, 7.5f), rect(10.5f, 6.5f, 12, 7.5f)}))},
        {"DorevezUviNewTab16Minimal.png", 16, 16, shape(any_of({minus(polygon({{1, 14}, {1, 5}, {3, 3}, {9, 3}, {11, 5}, {11, 14}}), polygon({{2.3f, 14}, {2.3f, 5.5f}, {3.5f, 4.3f}, {8.5f, 4.3f}, {9.7f, 5.5f}, {9.7f, 14}})), rect(0, 14, 16, 15.2f), plus(12.5f, 8.5f, 3, 1.4f)}))},
        {"DorevezUviResumeRendering16Minimal.png", 16, 16, shape(polygon({{4, 2}, {13, 8}, {4, 14}}))},
        {"DorevezUviPauseRendering16Minimal.png", 16, 16, shape(any_of({rect(3.5f, 2.5f, 6.5f, 13.5f), rect(9.5f, 2.5f, 12.5f, 13.5f)}))},
        {"DorevezUviSaveImage16Minimal.png", 16, 16, shape(any_of({frame(1, 2, 15, 14, 1.2f), polygon({{3, 12}, {6.5f, 7}, {9, 10}, {10.5f, 8.5f}, {13, 12}}), circle(11, 5.5f, 1.3f)}))},
        {"DorevezUviChooseRenderer16Minimal.png", 16, 16,
         shape(any_of({ring(8, 8, 2, 4.5f), rect(7, 1, 9, 4), rect(7, 12, 9, 15), rect(1, 7, 4, 9), rect(12, 7, 15, 9),
                       line(3, 3, 5, 5, 2), line(11, 11, 13, 13, 2), line(13, 3, 11, 5, 2), line(3, 13, 5, 11, 2)}))},
        {"DorevezUviChangeRenderMode16Minimal.png", 16, 16, shape(any_of({frame(1.5f, 1.5f, 14.5f, 14.5f, 1.2f), polygon({{1.5f, 14.5f}, {14.5f, 1.5f}, {14.5f, 14.5f}})}))},
        {"DorevezUviChangeRes16Minimal.png", 16, 16, shape(any_of({frame(1, 4, 12, 15, 1.2f), line(7, 9, 14, 2, 1.3f), polygon({{15, 1}, {15, 6}, {10, 1}})}))},
        {"DorevezUviFitViewport16Minimal.png", 16, 16, shape(any_of({corners(1), rect(5.5f, 5.5f, 10.5f, 10.5f)}))},
        {"DorevezUviChangeCamera16Minimal.png", 16, 16, shape(any_of({minus(rounded_rect(1, 4, 15, 14, 1.5f), circle(8, 9, 2.2f)), ring(8, 9, 2.2f, 3.2f), rect(5, 2.5f, 11, 4.5f)}))},
        {"DorevezUviOutput16Minimal.png", 16, 16, shape(any_of({minus(frame(1, 3, 12, 14, 1.2f), rect(8, 6, 13, 11)), line(6, 8.5f, 13, 8.5f, 1.5f), polygon({{15.5f, 8.5f}, {12, 5.5f}, {12, 11.5f}})}))},
        {"DorevezUviRedChannel16Minimal.png", 16, 16, shape(circle(8, 8, 5.5f), red)},
        {"DorevezUviGreenChannel16Minimal.png", 16, 16, shape(circle(8, 8, 5.5f), green)},
        {"DorevezUviBlueChannel16Minimal.png", 16, 16, shape(circle(8, 8, 5.5f), blue)},
        {"DorevezUviAlphaChannel16Minimal.png", 16, 16, shape(any_of({frame(2, 2, 14, 14, 1), checker()}))},
        {"DorevezUviRotateView16.png", 16, 16, shape(any_of({arc(8, 8, 4, 5.5f, 300, 210), polygon({{1, 7}, {7, 7}, {4, 2.5f}})}))},
        {"DorevezUviPan16.png", 16, 16,
         shape(any_of({rect(7.3f, 3, 8.7f, 13), rect(3, 7.3f, 13, 8.7f), polygon({{8, 0.5f}, {5, 4}, {11, 4}}), polygon({{8, 15.5f}, {5, 12}, {11, 12}}),
                       polygon({{0.5f, 8}, {4, 5}, {4, 11}}), polygon({{15.5f, 8}, {12, 5}, {12, 11}})}))},
        {"DorevezUviZoom16.png", 16, 16, shape(magnifier(6.5f, 6.5f, 5))},
        {"DorevezUviZoomExtents16.png", 16, 16, shape(any_of({corners(0.5f), ring(7.5f, 7.5f, 2, 3.3f), line(9.8f, 9.8f, 12, 12, 1.6f)}))},
        {"DorevezUviZoomExtentsSelected16.png", 16, 16, shape(any_of({corners(0.5f), rect(5, 5, 11, 11)}))},

        // the expander arrows of the trees
        {"NodePanelArrowRight.png", 12, 12, shape(polygon({{5, 3}, {12, 8}, {5, 13}}), {200, 200, 200, 255})},
        {"NodePanelArrowDown.png", 12, 12, shape(polygon({{3, 5}, {13, 5}, {8, 12}}), {200, 200, 200, 255})},

        // panel tool bars
        {"DorevezUviNewUserLibrary16Minimal.png", 16, 16, shape(any_of({rect(1, 2, 3.5f, 14), rect(4.5f, 4, 7, 14), rect(1, 14, 9, 15.2f), plus(12, 6, 3, 1.4f)}))},
        {"DorevezUviNewLibraryFolder16Minimal.png", 16, 16, layers({shape(folder()), shape(plus(10, 9.5f, 2.8f, 1.3f), field)})},
        {"DorevezUviDeleteLibraryFolder16Minimal.png", 16, 16, layers({shape(folder()), shape(rect(7, 8.8f, 13, 10.2f), field)})},
        {"DorevezUviLibraryShare16Minimal.png", 16, 16, shape(any_of({circle(12, 3.5f, 2.3f), circle(4, 8, 2.3f), circle(12, 12.5f, 2.3f), line(4, 8, 12, 3.5f, 1.2f), line(4, 8, 12, 12.5f, 1.2f)}))},
        {"DorevezUviOutlinerCollapseAll16Minimal.png", 16, 16,
         shape(any_of({frame(1, 1, 8, 8, 1), rect(2.5f, 4, 6.5f, 5), frame(6, 8, 13, 15, 1), rect(7.5f, 11, 11.5f, 12), rect(9, 3.5f, 15, 5)}))},
        {"DorevezUviOutlinerFilterItems16Minimal.png", 16, 16, shape(polygon({{1, 2}, {15, 2}, {9.5f, 8.5f}, {9.5f, 14.5f}, {6.5f, 12.5f}, {6.5f, 8.5f}}))},
        {"DorevezUviAutoExpand16Minimal.png", 16, 16, shape(any_of({frame(1, 1, 8, 8, 1), plus(4.5f, 4.5f, 2, 1), line(9, 9, 14, 14, 1.5f), polygon({{15, 15}, {15, 10}, {10, 15}})}))},
        // the two rounded ends of the name filter's field, a magnifier in the left one
        {"DorevezUviFilterLeft.png", 10, 20, layers({shape([](float x, float y) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 64; }, field),
                                                     shape(any_of({ring(5.5f, 7.5f, 1.6f, 2.7f), line(7.3f, 9.3f, 8.5f, 10.5f, 1.2f)}), light)})},
        {"DorevezUviFilterRight.png", 10, 20, shape([](float x, float y) { return x < 0 || x * x + (y - 8) * (y - 8) < 64; }, field)},
        {"DorevezUviIconSize0.png", 16, 16, shape([](float x, float y) { return x >= 1 && x < 15 && y >= 1 && y < 15 && std::fmod(x - 1, 3.5f) < 2.5f && std::fmod(y - 1, 3.5f) < 2.5f; })},
        {"DorevezUviIconSize1.png", 16, 16, shape([](float x, float y) { return x >= 1 && x < 15 && y >= 1 && y < 15 && std::fmod(x - 1, 4.7f) < 3.4f && std::fmod(y - 1, 4.7f) < 3.4f; })},
        {"DorevezUviIconSize2.png", 16, 16, shape([](float x, float y) { return x >= 1 && x < 15 && y >= 1 && y < 15 && std::fmod(x - 1, 7.0f) < 5.5f && std::fmod(y - 1, 7.0f) < 5.5f; })},
        {"DorevezUviIconSize3.png", 16, 16, shape(any_of({rect(1, 1, 15, 9), rect(1, 10.5f, 7, 15), rect(9, 10.5f, 15, 15)}))},
        {"DorevezUviIconSize4.png", 16, 16, shape(rect(1.5f, 1.5f, 14.5f, 14.5f))},

        // the attribute editor: the pickers' pictures, the direction and file buttons, a floating panel's title bar
        {"ColorPanelHueWheel-150.png", 150, 150, painted(ring(8, 8, 0.76f * 8, 8), hue_at)},
        {"HemiPanelDome-150.png", 150, 150,
         layers({painted(circle(8, 8, 8), dome_at), shape(any_of({ring(8, 8, 3.95f, 4.05f), ring(8, 8, 7.9f, 8), rect(7.97f, 0, 8.03f, 16), rect(0, 7.97f, 16, 8.03f)}), {90, 100, 120, 255})})},
        {"DorevezUviPickDirection.png", 16, 16, shape(any_of({arc(8, 13, 5.5f, 6.8f, 180, 360), rect(1, 12.5f, 15, 13.8f), line(8, 13, 12, 4.5f, 1.3f), circle(12, 4.5f, 1.6f)}))},
        {"DorevezUviFileDialog.png", 16, 16, shape(any_of({minus(folder(), polygon({{3, 13}, {5, 7}, {15.5f, 7}, {13.5f, 13}}))}))},
        {"DorevezUviMinimize16Minimal.png", 16, 16, shape(rect(3, 11.5f, 13, 13))},
        {"DorevezUviMaximize16Minimal.png", 16, 16, shape(any_of({frame(3, 3, 13, 13, 1.2f), rect(3, 3, 13, 5)}))},
        {"DorevezUviClose16Minimal.png", 16, 16, shape(any_of({line(3.5f, 3.5f, 12.5f, 12.5f, 1.6f), line(12.5f, 3.5f, 3.5f, 12.5f, 1.6f)}))},
    };
}

} // namespace

// Exits with 0 when all icons are written, 1 when an exception stopped the run and 2 when the
// arguments are wrong, so a build step can tell them apart.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <icons folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        // An existing folder is not an error, so the tool can be run again over its earlier
        // output.
        std::filesystem::create_directories(folder);
        // The loop keeps the returned table alive until it ends, so a reference to an entry is
        // enough.
        for (const entry_t& entry : entries()) {
            // A fresh transparent canvas for each icon, so nothing carries over from the one
            // before.
            canvas_t canvas(entry.width, entry.height);
            entry.draw(canvas);
            canvas.write(folder / entry.name);
        }
    } catch (const std::exception& error) {
        // The first failure ends the run; icons written before it stay in the folder.
        std::fprintf(stderr, "make_icons: %s\n", error.what());
        return 1;
    }
    return 0;
}
