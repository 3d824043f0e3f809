// The plot input: the record a "plot" parameter's value is parsed into (title, curves, value markers,
// legends, axis legends), the colour rule its elements share and the per-curve index by x that the hover
// readout searches. Nothing here touches a window.
#pragma once

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "widgets/kx/vec.h"

namespace OstrandWidgets {

// Red, green, blue, alpha (x, y, z, w), nominally 0..1; drawing uses the first three.
using plot_colour = kx::math::vec4<float>;

struct PlotCurve {
    std::vector<kx::math::vec2<float>> points; // x then y, in the order given
    plot_colour colour;
};

struct PlotValue {
    float value = 0;
    kx::math::vec2<float> position; // data coordinates
    std::wstring unit;
    std::wstring format; // printf form for one floating value; checked when parsed
    plot_colour colour;
};

struct PlotLegend {
    std::wstring text;
    plot_colour colour;
};

struct PlotAxisLegend {
    std::wstring text;
    std::wstring unit;
    std::wstring format = L"%.2f";
    float axis_value = 0;
    std::int32_t axis = 0; // 0: a vertical line at data x = axis value, 1: a horizontal one at data y
    plot_colour colour;
    std::wstring label; // the last text the drawing built for it
};

using plot_x_index = std::map<float, std::int32_t>;

class PlotDescriptorGUIControlInput {
public:
    std::int32_t font_height = 16;
    std::wstring title;
    std::wstring unit;
    std::vector<PlotCurve> curves;
    std::vector<PlotValue> values;
    std::vector<PlotLegend> legends;
    std::vector<PlotAxisLegend> axis_legends;
    std::int32_t seed = 0;
    std::vector<plot_x_index> x_index; // one map per curve, built on first use
};

using plot_input_ptr = boost::shared_ptr<PlotDescriptorGUIControlInput>;

// Never fails: whatever is missing or of another type keeps its default.
plot_input_ptr parse_plot_descriptor(const boost::any& value);
PlotCurve parse_plot_curve(const boost::any& element);
PlotValue parse_plot_value(const boost::any& element);
PlotLegend parse_plot_legend(const boost::any& element);
PlotAxisLegend parse_plot_axis_legend(const boost::any& element);

// A colour name ("red", "green", "blue", "white", "black", "gray", "grey"; case matters) or a vector of
// three or four numbers (three keep the previous alpha). False and the colour untouched otherwise.
bool parse_plot_colour(const boost::any& value, plot_colour& colour);

// Any arithmetic value as a float; anything else 0.
float any_to_float(const boost::any& value);
// A vector of exactly two anys as a point; false and nothing written otherwise.
bool any_to_vec2f(const boost::any& value, kx::math::vec2<float>& point);

// Whether a format may be handed to the formatting functions with one floating value: literal text,
// "%%" and exactly one directive of flags, a width and a precision of at most two digits each, an
// optional 'l' and one of f, e, E, g, G. `allow_literal` also accepts a text without a directive.
bool plot_format_is_valid(const std::wstring& format, bool allow_literal);

// Per curve, x -> index of the last point with that x; rebuilt when it does not hold one map per curve.
// Points whose x is not a finite number are left out (they are gaps).
const std::vector<plot_x_index>& get_curve_x_index(PlotDescriptorGUIControlInput& input);

} // namespace OstrandWidgets
