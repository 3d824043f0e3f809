// Where a plot's parts go, without a device context: the areas, the data-to-screen transform, the curves'
// polylines, the value labels that avoid each other, the axis legends, the expand icon of the plot window
// and the hover readout. The drawing (plot_drawing.h) paints what this computed.
#pragma once

#include <array>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "widgets/kx/units.h"
#include "widgets/plots/plot_input.h"

namespace OstrandWidgets {

using unit_system_ptr = boost::shared_ptr<kx::unit_system_t>;

// Measures a text: (text, width out, height out).
using text_extent_function = boost::function<void(const wxString&, int&, int&)>;

struct plot_transform {
    float x_offset = 0, y_offset = 0, x_scale = 0, y_scale = 0;
};

class PlotDescriptorGUIControlPrecomputation {
public:
    std::int32_t title_y = 0;
    // Per curve its finite points mapped to the screen, and the lengths of the runs between gaps (points
    // that are not finite numbers); the runs of a curve add up to its polyline's length.
    std::vector<std::vector<wxPoint>> curve_polylines;
    std::vector<std::vector<std::size_t>> curve_runs;
    std::vector<wxPoint> value_points;
    std::vector<wxSize> value_label_sizes;
    std::vector<wxString> value_label_texts;
    std::vector<bool> value_label_shown;
    std::vector<bool> value_marker_shown; // false for a value whose position is not finite
    std::vector<wxPoint> axis_legend_lines; // two per axis legend
    std::vector<wxRect> axis_legend_boxes;  // two per axis legend: the label's and the line's
    std::vector<std::int32_t> axis_legend_label_y;
    std::vector<bool> axis_legend_label_shown;
    plot_transform transform;
    wxRect plot_area;
    wxRect legend_band;
    wxRect whole;
    bool computed = false;
};

using plot_precomputation_ptr = boost::shared_ptr<PlotDescriptorGUIControlPrecomputation>;

// The unit system a plot converts with: the given one, or "SI" when there is none.
const kx::unit_system_t& plot_units(const unit_system_ptr& units);

// The font height the layout and the drawing use: the input's, kept within 1..500 so that every distance
// made from it stays within int.
int plot_font_height(const PlotDescriptorGUIControlInput& input);

struct plot_areas {
    wxRect plot;
    wxRect legend_band;
};
plot_areas layout_plot_areas(const wxRect& whole, int font_height, bool has_title, std::size_t legend_count);

// A rectangle shrunk by `amount` on every side; a side too short for twice the amount collapses to zero
// length at its centre.
wxRect deflate_rect(const wxRect& rect, int amount);

plot_transform compute_plot_transform(const PlotDescriptorGUIControlInput& input);

// A screen coordinate from a mapped double: kept far outside any window but within int; NaN goes there too.
int screen_coordinate(double value);
wxPoint map_to_screen(const plot_transform& transform, const wxRect& plot, double x, double y);
// Data x under a screen x; false when the x scale or the plot width is zero.
bool screen_to_data_x(const plot_transform& transform, const wxRect& plot, double screen_x, float& data_x);

// The lines through data zero: each is shown when it lies within the plot area or one pixel before it.
struct plot_zero_lines {
    bool horizontal = false, vertical = false;
    int y = 0, x = 0;
};
plot_zero_lines zero_lines(const plot_transform& transform, const wxRect& plot);

void map_curve_points(const PlotDescriptorGUIControlInput& input, PlotDescriptorGUIControlPrecomputation& record);

// Left x -> (top y -> width) of the labels placed so far.
using plot_label_index = std::map<int, std::map<int, int>>;
// Places a label of (width, height) with its top-left corner at (x, y) unless it overlaps one placed
// before; `widest` is the widest label measured so far, this one included. Earlier labels win.
bool place_value_label(plot_label_index& index, int x, int y, int width, int height, int widest);

void layout_value_labels(const PlotDescriptorGUIControlInput& input, const unit_system_ptr& units,
                         const text_extent_function& extent, PlotDescriptorGUIControlPrecomputation& record);

// The axis legend's text, or with a unit its converted axis value in its format, a space and the unit
// label; also kept in the legend's label.
wxString axis_legend_label(PlotAxisLegend& legend, const unit_system_ptr& units);

// Axis 0 draws a vertical line at data x = axis value with its label at the top, axis 1 a horizontal line
// at data y with its label above it; a line outside the plot area, or of another axis, is not shown.
void layout_axis_legends(PlotDescriptorGUIControlInput& input, const unit_system_ptr& units,
                         const text_extent_function& extent, PlotDescriptorGUIControlPrecomputation& record);

// Fills a record whose computed flag is not set yet.
void compute_plot_layout(const plot_input_ptr& input, const unit_system_ptr& units, const wxRect& whole,
                         const text_extent_function& extent, PlotDescriptorGUIControlPrecomputation& record);

// A colour's red, green and blue in 0..255, each component rounded half up and kept within the range.
struct plot_rgb {
    unsigned char red = 0, green = 0, blue = 0;
};
plot_rgb plot_colour_rgb(const plot_colour& colour);

// The expand icon in the top right corner of a client area: centre and arm length s (at least 3), and
// the square that a click must hit (larger than the icon).
struct plot_expand_icon {
    int centre_x = 0, centre_y = 0, size = 0, inner = 0;
};
plot_expand_icon expand_icon_geometry(const wxRect& client);
std::array<std::pair<wxPoint, wxPoint>, 12> expand_icon_lines(const plot_expand_icon& icon);
wxRect expand_hit_square(const wxRect& client);

// The hover readout at a data x: per curve the value interpolated between the points on either side,
// skipped when no point lies on each side, when it is not a number, or when it would stand within 15
// pixels of the marker before it. Screen points are (mouse x, screen y).
struct plot_hover_markers {
    std::vector<kx::math::vec2<float>> values;
    std::vector<kx::math::vec2<float>> points;
    bool operator==(const plot_hover_markers& other) const { return values == other.values && points == other.points; }
};
void compute_hover_markers(PlotDescriptorGUIControlInput& input, float data_x, float mouse_x, const wxRect& plot,
                           const plot_transform& transform, plot_hover_markers& markers);

} // namespace OstrandWidgets
