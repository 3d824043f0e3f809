// The plot's layout without a device context: areas, transform, gaps, label placement, labels, colours, the
// expand icon and the hover readout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <wx/debug.h>

#include "widgets/plots/plot_layout.h"

namespace OstrandWidgets {
namespace {

// A toolkit assertion (a format that does not match its value, say) fails the running test.
const bool assertions_fail_tests = [] {
    // The handler is installed while the program's constants are initialised, so it is in place
    // before the first test runs. ADD_FAILURE_AT records the failure at the toolkit's own file and
    // line and lets the test continue, so its later expectations still report.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& condition, const wxString& message) {
        ADD_FAILURE_AT(file.utf8_str().data(), line) << "toolkit assertion: " << condition << " " << message;
    });
    // Nothing reads this value; the constant exists so that its initialiser runs.
    return true;
}();

// Stands for a gap in the data. It compares unequal to everything, itself included, so the tests
// look at what the layout leaves out, not at the coordinate.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// Texts measured as 7 pixels a character and 12 high.
void fixed_extent(const wxString& text, int& width, int& height)
{
    // Widths can be worked out by hand this way: "1.50 mm" has 7 characters and so measures 49
    // pixels, with no dependence on installed fonts.
    width = int(7 * text.length());
    height = 12;
}

// A name that the table lacks makes at() throw, which fails the test instead of quietly using
// another system.
unit_system_ptr unit_system(const wchar_t* name) { return unit_system_ptr(new kx::unit_system_t(kx::get_unit_table().at(name))); }

// Starts from a new record, whose computed flag is false, so the layout is really carried out on
// each call. The input is shared, not copied: the legend labels that the layout writes can be read
// from it afterwards.
PlotDescriptorGUIControlPrecomputation layout_of(const plot_input_ptr& input, const wxRect& whole = wxRect(0, 0, 400, 400),
                                                 const unit_system_ptr& units = unit_system(L"SI"))
{
    PlotDescriptorGUIControlPrecomputation record;
    compute_plot_layout(input, units, whole, fixed_extent, record);
    return record;
}

// The defaults give a value without a unit and with two decimals, so a test names only what it is
// about. The value is in the base unit of its quantity, as 0.0015 for 1.5 mm.
PlotValue value_at(float x, float y, float value = 1, const wchar_t* unit = L"", const wchar_t* format = L"%.2f")
{
    PlotValue marker;
    marker.value = value;
    marker.position = {x, y};
    marker.unit = unit;
    marker.format = format;
    return marker;
}

TEST(PlotLayout, Areas)
{
    // In the first case the band takes 2 * 24 = 48 pixels and the plot keeps 400 - 48 - 2 * 10 =
    // 332. In the last, 22 lines need 528 pixels, which leaves a height of -128; its centre, -64,
    // is where the collapsed plot lies.
    const struct {
        const char* name;
        bool title;
        std::size_t legends;
        wxRect plot, band;
    } cases[] = {
        // margin 400 / 40 = 10, line height 3 * (16 / 2) = 24, band (legends + 2) lines
        {"no title, no legends: the band is still two lines", false, 0, {10, 10, 380, 332}, {0, 351, 400, 48}},
        {"a title moves the plot 2 * fh down", true, 0, {10, 42, 380, 300}, {0, 351, 400, 48}},
        {"three legends", false, 3, {10, 10, 380, 260}, {0, 279, 400, 120}},
        {"more legends than room: the plot collapses", false, 20, {10, -64, 380, 0}, {0, -129, 400, 528}},
    };
    for (const auto& c : cases) {
        const plot_areas areas = layout_plot_areas(wxRect(0, 0, 400, 400), 16, c.title, c.legends);
        EXPECT_EQ(areas.plot, c.plot) << c.name;
        EXPECT_EQ(areas.legend_band, c.band) << c.name;
    }
    // Width 10 is less than twice 10, so it becomes zero at the middle, x = 5, while height 100
    // has room and shrinks to 80. Each side is treated on its own.
    EXPECT_EQ(deflate_rect(wxRect(0, 0, 10, 100), 10), wxRect(5, 10, 0, 80));
    EXPECT_EQ(deflate_rect(wxRect(4, 4, 30, 30), 5), wxRect(9, 9, 20, 20));
}

TEST(PlotLayout, TitleAndFontHeight)
{
    plot_input_ptr input(new PlotDescriptorGUIControlInput);
    input->font_height = 12;
    // The title's position includes the top of the whole area: 4 pixels below y = 20.
    EXPECT_EQ(layout_of(input, wxRect(5, 20, 400, 400)).title_y, 24);
    for (int height : {0, -5, 100000000}) {
        input->font_height = height;
        // Zero and negative heights are raised to 1 and the huge one is lowered to 500.
        EXPECT_EQ(plot_font_height(*input), height > 0 ? 500 : 1);
    }
}

TEST(PlotLayout, TransformSkipsGapsAndFlatAxesMapToAnEdge)
{
    plot_input_ptr input(new PlotDescriptorGUIControlInput);
    // A point counts only when both coordinates are finite: the 50 beside the NaN x must not widen
    // the y range. That leaves x from -2 to 6 and the single y 3.
    input->curves.push_back(PlotCurve{{{-2, 3}, {nan_value, 50}, {2, nan_value}, {6, 3}}, {}});
    // The infinite x rules out the whole value, its y too; were the 1 counted, the y offset below
    // would be -1 and the y scale not zero.
    input->values.push_back(value_at(std::numeric_limits<float>::infinity(), 1));
    const plot_transform transform = compute_plot_transform(*input);
    // The offset is the negated minimum and the scale is one over the range, so mapped data runs
    // from 0 to 1 across the plot: (6 + 2) / 8 = 1.
    EXPECT_FLOAT_EQ(transform.x_offset, 2);
    EXPECT_FLOAT_EQ(transform.x_scale, 1.0f / 8);
    EXPECT_FLOAT_EQ(transform.y_offset, -3);
    EXPECT_EQ(transform.y_scale, 0) << "one y only";

    const wxRect plot(10, 10, 380, 332);
    // With a y scale of 0 the mapped height is 0 whatever the y, which is the bottom edge, 10 +
    // 332 = 342. No division by the empty range takes place.
    EXPECT_EQ(map_to_screen(transform, plot, -2, 3), wxPoint(10, 342)) << "the single y lies on the bottom edge";
    EXPECT_EQ(map_to_screen(transform, plot, 6, 3), wxPoint(390, 342));

    // Without data there is no range: both scales are 0 and data zero lies nowhere on screen.
    const plot_transform empty = compute_plot_transform(PlotDescriptorGUIControlInput());
    EXPECT_EQ(empty.x_scale, 0);
    EXPECT_EQ(empty.y_scale, 0);
    const plot_zero_lines none = zero_lines(empty, plot);
    EXPECT_FALSE(none.horizontal || none.vertical);
}

TEST(PlotLayout, ZeroLinesOnePixelBeyondTheAreaStillShow)
{
    // On (10, 10, 128, 128) with scales 1 / 128: screen y of data 0 = 138 - offset, screen x = 10 + offset.
    const struct {
        float offset;
        int y;
        bool horizontal_shown;
        bool vertical_shown;
    } cases[] = {
        {129, 9, true, false},  // one pixel above the area; x = 139 lies beyond its right edge
        {130, 8, false, false}, // two above
        {0, 138, true, true},   // on the bottom edge; x = 10, the left edge
        {-1, 139, false, true}, // one below is not shown; x = 9, one left of the area, is
        {-2, 140, false, false},
    };
    for (const auto& c : cases) {
        plot_transform transform;
        transform.x_scale = transform.y_scale = 1.0f / 128;
        // One offset serves both axes and moves the lines in opposite senses, up for y and right
        // for x, so each row tests a different edge for each.
        transform.x_offset = transform.y_offset = c.offset;
        const plot_zero_lines lines = zero_lines(transform, wxRect(10, 10, 128, 128));
        EXPECT_EQ(lines.y, c.y) << c.offset;
        EXPECT_EQ(lines.horizontal, c.horizontal_shown) << c.offset;
        EXPECT_EQ(lines.vertical, c.vertical_shown) << c.offset;
    }
}

TEST(PlotLayout, ScreenCoordinatesStayWithinInt)
{
    plot_transform far;
    far.x_scale = far.y_scale = 1;
    // The mapped value is far beyond int, and converting such a double directly would be undefined
    // behaviour. The limit of 1 << 22 leaves room to add or subtract widths afterwards.
    far.x_offset = far.y_offset = 1e30f;
    const wxPoint point = map_to_screen(far, wxRect(0, 0, 600, 300), 0, 0);
    EXPECT_EQ(point.x, 1 << 22);
    // Screen y grows downwards, so a huge data y ends at the negative limit while the same x ends
    // at the positive one.
    EXPECT_EQ(point.y, -(1 << 22));
    EXPECT_EQ(screen_coordinate(std::nan("")), 1 << 22);
    EXPECT_EQ(screen_coordinate(-1e300), -(1 << 22));
    // Inside the limits the fraction is cut towards zero, not rounded down, which would give -13.
    EXPECT_EQ(screen_coordinate(-12.75), -12);
}

TEST(PlotLayout, CurvesBreakAtGaps)
{
    plot_input_ptr input(new PlotDescriptorGUIControlInput);
    // The NaN y splits the curve into a run of one point and a run of two. The NaN at the end
    // closes the second run without adding an empty third.
    input->curves.push_back(PlotCurve{{{0, 0}, {1, nan_value}, {2, 2}, {3, 3}, {nan_value, 1}}, {}});
    // A curve without points still gets its own empty entries, so that curve numbers agree between
    // the input and the record.
    input->curves.push_back(PlotCurve{});
    const auto record = layout_of(input);
    ASSERT_EQ(record.curve_polylines.size(), 2u);
    EXPECT_EQ(record.curve_polylines[0].size(), 3u);
    EXPECT_EQ(record.curve_runs[0], (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(record.curve_polylines[1].empty() && record.curve_runs[1].empty());
    // Index 2 of the polyline is the fourth input point: gaps are dropped from the polyline, so
    // its indexes differ from those of the input.
    EXPECT_EQ(record.curve_polylines[0][2], map_to_screen(record.transform, record.plot_area, 3, 3));
}

TEST(PlotLayout, LabelPlacement)
{
    // The right and bottom edges are exclusive: a label at x 50 with width 30 ends at 80, so one
    // starting at 80 fits and one at 79 does not. From above, 39 + 12 = 51 reaches one pixel into
    // the row at 50.
    const struct {
        const char* name;
        std::vector<wxRect> labels; // placed in order, width and height of each
        std::vector<bool> shown;
    } cases[] = {
        {"three at one position: the first only", {{50, 50, 30, 12}, {50, 50, 30, 12}, {50, 50, 30, 12}}, {true, false, false}},
        {"touching in x", {{50, 50, 30, 12}, {80, 50, 30, 12}}, {true, true}},
        {"overlapping in x", {{50, 50, 30, 12}, {79, 50, 30, 12}}, {true, false}},
        {"touching in y", {{50, 50, 30, 12}, {50, 62, 30, 12}}, {true, true}},
        {"overlapping from above", {{50, 50, 30, 12}, {60, 39, 30, 12}}, {true, false}},
        {"a rejected label blocks nothing", {{50, 50, 30, 12}, {60, 50, 30, 12}, {80, 50, 30, 12}}, {true, false, true}},
        {"a wide label to the left reaches over", {{0, 50, 100, 12}, {90, 50, 5, 12}}, {true, false}},
        {"other rows of a column", {{0, 50, 10, 12}, {200, 50, 10, 12}, {5, 80, 10, 12}}, {true, true, true}},
    };
    for (const auto& c : cases) {
        // Each case needs its own index, or the labels of the case before would block these.
        plot_label_index index;
        int widest = 0;
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            const wxRect& label = c.labels[i];
            // Raised before the call because the widest width must include the label being placed.
            // It bounds how far to the left a neighbour can start and still reach this label: the
            // one at 0 with width 100 covers x = 90.
            widest = std::max(widest, label.width);
            EXPECT_EQ(place_value_label(index, label.x, label.y, label.width, label.height, widest), c.shown[i])
                << c.name << ", label " << i;
        }
    }
}

TEST(PlotLayout, ValueLabels)
{
    plot_input_ptr input(new PlotDescriptorGUIControlInput);
    // The curve fixes both ranges at 0 to 10, so the values below land in the middle and in
    // corners of the plot, too far apart to collide unless they share a position.
    input->curves.push_back(PlotCurve{{{0, 0}, {10, 10}}, {}});
    for (int i = 0; i < 3; ++i)
        input->values.push_back(value_at(5, 5, 0.0015f + i, L"mm"));
    input->values.push_back(value_at(0, 10, 2, L"Pa", L""));
    input->values.push_back(value_at(nan_value, 1));
    // 1.25 is exact in binary and lies halfway between 1.2 and 1.3; the formatting rounds such a
    // tie to the even digit. The field width of 5 adds two leading spaces, and the separating
    // space stays although the unit is empty.
    input->values.push_back(value_at(10, 0, 1.25f, L"", L"%5.1lf"));
    const auto record = layout_of(input);
    // The second and third value share the first one's position and lose to it; the fifth has no
    // position at all.
    EXPECT_EQ(record.value_label_shown, (std::vector<bool>{true, false, false, true, false, true}));
    // An overlapped label hides only the text: its marker is still shown. The NaN position hides
    // both.
    EXPECT_EQ(record.value_marker_shown, (std::vector<bool>{true, true, true, true, false, true}));
    EXPECT_EQ(record.value_label_texts[5], "  1.2 ");
    EXPECT_EQ(record.value_label_texts[0], "1.50 mm") << "converted to the display unit";
    EXPECT_EQ(record.value_label_texts[3], " Pa") << "an empty format leaves the space and the unit";
    EXPECT_EQ(record.value_label_sizes[0], wxSize(49, 12));
    EXPECT_EQ(record.value_points[0], map_to_screen(record.transform, record.plot_area, 5, 5));

    // Without a unit system the values show in SI.
    PlotDescriptorGUIControlPrecomputation bare;
    // The pointer is null here, and the result must equal that of an explicit "SI".
    compute_plot_layout(input, unit_system_ptr(), wxRect(0, 0, 400, 400), fixed_extent, bare);
    EXPECT_EQ(bare.value_label_texts[0], "1.50 mm");
}

TEST(PlotLayout, AxisLegends)
{
    PlotAxisLegend plain;
    plain.text = L"limit";
    // Without a unit the legend's text is returned as it is, whatever the unit system.
    EXPECT_EQ(axis_legend_label(plain, unit_system(L"US")), "limit");
    PlotAxisLegend converted;
    converted.text = L"dew point";
    converted.unit = L"°C";
    converted.axis_value = 20;
    // With a unit the converted value replaces the text: 20 * 9 / 5 + 32 = 68, so "dew point" does
    // not appear.
    EXPECT_EQ(axis_legend_label(converted, unit_system(L"US")), "68.00 F");
    EXPECT_EQ(converted.label, L"68.00 F");

    plot_input_ptr input(new PlotDescriptorGUIControlInput);
    input->curves.push_back(PlotCurve{{{0, 0}, {10, 10}}, {}});
    // Axis 2 is neither vertical nor horizontal, and its legend must be skipped without shifting
    // the entries of the others.
    for (int axis : {0, 1, 2}) {
        PlotAxisLegend legend;
        legend.text = L"at 5";
        legend.axis = axis;
        legend.axis_value = 5;
        input->axis_legends.push_back(legend);
    }
    input->axis_legends.push_back(input->axis_legends[0]);
    // The curve alone sets the x range of 0 to 10; a legend at 50 does not stretch it and so falls
    // outside.
    input->axis_legends.back().axis_value = 50; // right of the plot area
    const auto record = layout_of(input);
    EXPECT_EQ(record.axis_legend_label_shown, (std::vector<bool>{true, true, false, false}));
    const wxPoint middle = map_to_screen(record.transform, record.plot_area, 5, 5);
    const wxRect& plot = record.plot_area;
    // Legend i owns the line ends 2i and 2i + 1, so the first two belong to the vertical line and
    // the next two to the horizontal one.
    EXPECT_EQ(record.axis_legend_lines[0], wxPoint(middle.x, plot.y));
    // GetBottom gives the last row inside the rectangle. One more is the edge on which the
    // transform puts the lowest data value, so the line spans the full height.
    EXPECT_EQ(record.axis_legend_lines[1], wxPoint(middle.x, plot.GetBottom() + 1));
    EXPECT_EQ(record.axis_legend_lines[2], wxPoint(plot.x, middle.y));
    EXPECT_EQ(record.axis_legend_lines[3], wxPoint(plot.GetRight() + 1, middle.y));
    // 12 is the text height that fixed_extent reports.
    EXPECT_EQ(record.axis_legend_label_y[1], middle.y - 12) << "a horizontal line's label stands above it";
    // The label is written back to the input even for a legend that is not shown.
    EXPECT_EQ(input->axis_legends[2].label, L"at 5");
}

TEST(PlotLayout, ComputedRecordIsLeftAlone)
{
    plot_input_ptr input(new PlotDescriptorGUIControlInput);
    input->values.push_back(value_at(1, 1));
    PlotDescriptorGUIControlPrecomputation record;
    // With the flag set the call returns without touching the record, so a new layout needs a new
    // record or a cleared flag.
    record.computed = true;
    compute_plot_layout(input, unit_system(L"SI"), wxRect(0, 0, 100, 100), fixed_extent, record);
    EXPECT_TRUE(record.value_points.empty());
}

TEST(PlotLayout, ColourComponentsRoundHalfUpWithinRange)
{
    const struct {
        float component;
        // 0.5 * 255 = 127.5 goes up to 128 and 0.498 * 255 = 126.99 to 127. Values outside 0 to 1
        // end at the nearer limit, and NaN gives 0.
        int expected;
    } cases[] = {{0, 0}, {1, 255}, {0.5f, 128}, {0.498f, 127}, {2, 255}, {-1, 0}, {nan_value, 0}};
    for (const auto& c : cases) {
        const plot_rgb rgb = plot_colour_rgb(plot_colour(c.component, 0, 1, 0));
        EXPECT_EQ(rgb.red, c.expected) << c.component;
        EXPECT_EQ(rgb.blue, 255);
    }
}

TEST(PlotLayout, ExpandIconAndHitSquare)
{
    // A wxRect made from two points includes both corners, so the first square is 31 pixels wide,
    // from 563 to 593. The third client area starts at (10, 20), which shows that icon and square
    // move with its origin.
    const struct {
        wxRect client;
        int size, centre_x, centre_y;
        wxRect hit;
    } cases[] = {
        {{0, 0, 600, 300}, 10, 584, 15, {wxPoint(563, 6), wxPoint(593, 36)}},
        {{0, 0, 40, 40}, 3, 36, 3, {wxPoint(33, 0), wxPoint(39, 6)}},
        {{10, 20, 300, 600}, 10, 294, 35, {wxPoint(273, 26), wxPoint(303, 56)}},
    };
    for (const auto& c : cases) {
        const plot_expand_icon icon = expand_icon_geometry(c.client);
        EXPECT_EQ(icon.size, c.size);
        EXPECT_EQ(icon.centre_x, c.centre_x);
        EXPECT_EQ(icon.centre_y, c.centre_y);
        EXPECT_EQ(expand_hit_square(c.client), c.hit);
    }
    const auto lines = expand_icon_lines(expand_icon_geometry(wxRect(0, 0, 600, 300)));
    // With the centre at x = 584 the arm runs from 584 - 3 to 584 - 10, leaving a hole in the
    // middle of the icon.
    EXPECT_EQ(lines[0], std::make_pair(wxPoint(581, 15), wxPoint(574, 15))) << "left arm from m to s";
    EXPECT_EQ(lines[11], std::make_pair(wxPoint(584, 25), wxPoint(587, 22))) << "lower arrowhead";
}

// Two curves over x 0..10 at constant heights, on a plot where screen y = 100 - data y.
struct hover_fixture_t {
    explicit hover_fixture_t(float second_height)
    {
        // The heights are constant, so the result does not depend on the segment used until a test
        // bends a point; the middle point at x = 4 is there for that.
        input.curves.push_back(PlotCurve{{{0, 50}, {4, 50}, {10, 50}}, {}});
        input.curves.push_back(PlotCurve{{{0, second_height}, {10, second_height}}, {}});
        // Offsets stay 0 and the plot is 100 pixels square, so data 50 lies at 100 - 50 * 0.01 *
        // 100 = 50 and an x range of 10 fills the width.
        transform.y_scale = 0.01f;
        transform.x_scale = 0.1f;
    }
    plot_hover_markers at(float data_x)
    {
        plot_hover_markers markers;
        // The mouse x is fixed at 33 and unrelated to data_x, which proves that the screen points
        // take the mouse position as passed in and do not map data_x again.
        compute_hover_markers(input, data_x, 33, plot, transform, markers);
        return markers;
    }
    PlotDescriptorGUIControlInput input;
    wxRect plot{0, 0, 100, 100};
    plot_transform transform;
};

TEST(PlotLayout, HoverMarkers)
{
    // The first curve lies at screen y 50. A second height of 40 lies at 60, too close, and 35 at
    // 65, just far enough. A segment excludes its left end and includes its right, so x = 0 gives
    // no marker and x = 10 gives two.
    const struct {
        const char* name;
        float second_height, data_x;
        std::size_t markers;
    } cases[] = {
        {"10 pixels apart: the first only", 40, 5, 1},
        {"15 pixels apart: both", 35, 5, 2},
        {"left of the first point", 35, -1, 0},
        {"on the first point", 35, 0, 0},
        {"right of the last point", 35, 10.5f, 0},
        {"on the last point", 35, 10, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hover_fixture_t(c.second_height).at(c.data_x).values.size(), c.markers) << c.name;

    hover_fixture_t f(35);
    f.input.curves[0].points[1].y = 70; // (4, 70)
    const plot_hover_markers markers = f.at(4);
    ASSERT_EQ(markers.values.size(), 2u);
    EXPECT_EQ(markers.values[0], kx::math::vec2<float>(4, 70)) << "exactly on a later point: its value";
    // The height 70 lands at 100 - 70 = 30, while the second curve stays at 65, so both markers
    // fit.
    EXPECT_EQ(markers.points[0], kx::math::vec2<float>(33, 30));
    EXPECT_EQ(f.at(2).values[0], kx::math::vec2<float>(2, 60)) << "halfway between (0, 50) and (4, 70)";

    // The segment from 4 to 10 now has no numeric end, so at 7 only the second curve gives a
    // marker.
    f.input.curves[0].points[2].y = nan_value;
    EXPECT_EQ(f.at(7).values.size(), 1u) << "no marker over a gap";

    float data_x = 0;
    // Half of the plot width divided by the scale 0.1, with no offset, is 0.5 / 0.1 = 5.
    EXPECT_TRUE(screen_to_data_x(f.transform, f.plot, 50, data_x));
    EXPECT_FLOAT_EQ(data_x, 5);
    EXPECT_FALSE(screen_to_data_x(plot_transform(), f.plot, 50, data_x)) << "no x scale, no data x";
}

} // namespace
} // namespace OstrandWidgets
