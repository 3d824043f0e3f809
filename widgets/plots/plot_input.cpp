// Parsing a "plot" value into the plot input, and the x index of its curves.
#include "widgets/plots/plot_input.h"

#include <cmath>

#include "widgets/params/param_lookups.h"

namespace OstrandWidgets {
namespace {

// Turns a loosely typed value into typed plot records and builds the index by x that the hover
// readout searches. parse_plot_descriptor reads the scalar keys and hands four element lists to
// parse_list, whose element parsers start from default records and overwrite what they can read.
// Colours and formats are settled in that pass, so a format reaches the label code already
// checked. The x index is a cache kept inside the input itself: get_curve_x_index fills it on the
// first call and afterwards compares it by curve count alone.
const parameter_map* element_map(const boost::any& element) { return boost::any_cast<parameter_map>(&element); }

// Reads one element list of the value, every element through its parser.
template <class Record, class Parse>
void parse_list(const char* key, const parameter_map& map, std::vector<Record>& records, Parse parse)
{
    // One record is appended per element, in order, because an element that is no map still yields
    // a default record. A failed lookup leaves `records` as it was.
    any_vector elements;
    if (!get_param_any_vector(key, map, elements))
        return;
    records.reserve(elements.size());
    for (const boost::any& element : elements)
        records.push_back(parse(element));
}

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Skips at most two digits; false when a third follows.
bool skip_short_number(const std::wstring& text, std::size_t& i)
{
    // No digits at all is accepted too, since width and precision are optional. For "123f" the
    // third digit makes the count 3 and the scan fails.
    for (int digits = 0; i < text.size() && is_digit(text[i]); ++i)
        if (++digits > 2)
            return false;
    return true;
}

// The default record, filled by `read` when the element holds a parameter map.
template <class Record, class Read>
Record parse_element(const boost::any& element, Read read)
{
    Record record;
    // The pointer form of any_cast returns null for another held type instead of throwing, so such
    // an element ends as the default record.
    if (const parameter_map* map = element_map(element))
        read(*map, record);
    return record;
}

void read_colour(const parameter_map& map, plot_colour& colour)
{
    auto found = map.find("color");
    if (found != map.end())
        parse_plot_colour(found->second, colour);
}

// Checked once here so that painting never meets a format the formatting functions refuse.
void read_format(const parameter_map& map, std::wstring& format, bool allow_literal)
{
    // Without the key the record's own default is checked: empty for a value marker, "%.2f" for an
    // axis legend. An empty text passes only where literals are allowed.
    get_param_string("format", map, format);
    if (!plot_format_is_valid(format, allow_literal))
        format = L"%.2f";
}

} // namespace

bool plot_format_is_valid(const std::wstring& format, bool allow_literal)
{
    int directives = 0;
    // Example "%8.3e K": width 8, precision 3, then 'e' counts one directive; the loop's own ++i
    // steps past the 'e' and " K" passes as literal text.
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%')
            continue;
        // A lone "%" at the end leaves i at the size; the bounds tests below then skip ahead to
        // the conversion check, which refuses it.
        ++i;
        if (i < format.size() && format[i] == L'%')
            continue;
        // '0' is taken as a flag, so in "%05.1G" the width is just 5 and leading zeros do not
        // count towards its two digits.
        while (i < format.size() && std::wstring(L"-+ #0").find(format[i]) != std::wstring::npos)
            ++i;
        if (!skip_short_number(format, i))
            return false;
        if (i < format.size() && format[i] == L'.') {
            ++i;
            if (!skip_short_number(format, i))
                return false;
        }
        if (i < format.size() && format[i] == L'l')
            ++i;
        // '*', 's', 'd' and 'n' end here: they would make the formatter expect an argument other
        // than the one double it is given.
        if (i >= format.size() || std::wstring(L"feEgG").find(format[i]) == std::wstring::npos)
            return false;
        ++directives;
    }
    // A second directive would read an argument that is never passed.
    return directives == 1 || (allow_literal && directives == 0);
}

float any_to_float(const boost::any& value)
{
    float number = 0;
    any_to_number(value, number);
    return number;
}

bool any_to_vec2f(const boost::any& value, kx::math::vec2<float>& point)
{
    const any_vector* pair = boost::any_cast<any_vector>(&value);
    if (!pair || pair->size() != 2)
        return false;
    // Only the count of the pair is checked, not its types: a text converts to 0, so {"a", 2.0}
    // becomes (0, 2).
    point.x = any_to_float((*pair)[0]);
    point.y = any_to_float((*pair)[1]);
    return true;
}

bool parse_plot_colour(const boost::any& value, plot_colour& colour)
{
    std::wstring name;
    if (const auto* wide = boost::any_cast<std::wstring>(&value))
        name = *wide;
    else if (const auto* narrow = boost::any_cast<std::string>(&value))
        name.assign(narrow->begin(), narrow->end()); // character by character
    if (!name.empty()) {
        static const struct {
            const wchar_t* name;
            plot_colour colour;
        } named[] = {
            {L"red", {1, 0, 0, 1}},          {L"green", {0, 1, 0, 1}},        {L"blue", {0, 0, 1, 1}},
            {L"white", {1, 1, 1, 1}},        {L"black", {0, 0, 0, 1}},        {L"gray", {0.5f, 0.5f, 0.5f, 1}},
            {L"grey", {0.5f, 0.5f, 0.5f, 1}},
        };
        for (const auto& entry : named)
            if (name == entry.name) {
                colour = entry.colour;
                return true;
            }
    }
    // An unknown name arrives here as well; it holds no vector, so the cast gives null and the
    // colour stays untouched.
    const any_vector* components = boost::any_cast<any_vector>(&value);
    if (!components || components->size() < 3)
        return false;
    colour.x = any_to_float((*components)[0]);
    colour.y = any_to_float((*components)[1]);
    colour.z = any_to_float((*components)[2]);
    // Components after the fourth are ignored. Values outside 0..1 are stored as they are;
    // plot_colour_rgb limits them later.
    if (components->size() >= 4)
        colour.w = any_to_float((*components)[3]);
    return true;
}

PlotCurve parse_plot_curve(const boost::any& element)
{
    return parse_element<PlotCurve>(element, [](const parameter_map& map, PlotCurve& curve) {
        any_vector points;
        if (get_param_any_vector("points", map, points)) {
            curve.points.reserve(points.size());
            // Reusing one point is sound because any_to_vec2f writes both coordinates whenever it
            // returns true. Entries it refuses are dropped, so later points move up in index.
            kx::math::vec2<float> point;
            for (const boost::any& entry : points)
                if (any_to_vec2f(entry, point))
                    curve.points.push_back(point);
        }
        read_colour(map, curve.colour);
    });
}

PlotValue parse_plot_value(const boost::any& element)
{
    return parse_element<PlotValue>(element, [](const parameter_map& map, PlotValue& value) {
        get_param_float("value", map, value.value);
        auto position = map.find("position");
        if (position != map.end())
            any_to_vec2f(position->second, value.position);
        get_param_string("unit", map, value.unit);
        // Literal text is allowed because the label goes through wxString::Format, where an
        // argument without a directive is ignored.
        read_format(map, value.format, true);
        read_colour(map, value.colour);
    });
}

PlotLegend parse_plot_legend(const boost::any& element)
{
    return parse_element<PlotLegend>(element, [](const parameter_map& map, PlotLegend& legend) {
        get_param_string("value", map, legend.text);
        read_colour(map, legend.colour);
    });
}

PlotAxisLegend parse_plot_axis_legend(const boost::any& element)
{
    return parse_element<PlotAxisLegend>(element, [](const parameter_map& map, PlotAxisLegend& legend) {
        get_param_string("value", map, legend.text);
        get_param_string("unit", map, legend.unit);
        // A directive is required here: boost::wformat throws when it is fed a value that its text
        // has no place for.
        read_format(map, legend.format, false);
        get_param_float("axis_value", map, legend.axis_value);
        get_param_int("axis", map, legend.axis);
        read_colour(map, legend.colour);
    });
}

plot_input_ptr parse_plot_descriptor(const boost::any& value)
{
    plot_input_ptr input(new PlotDescriptorGUIControlInput);
    const parameter_map* map = element_map(value);
    if (!map)
        return input;
    get_param_int("font_height", *map, input->font_height);
    get_param_string("title", *map, input->title);
    get_param_string("unit", *map, input->unit);
    parse_list("curves", *map, input->curves, parse_plot_curve);
    parse_list("values", *map, input->values, parse_plot_value);
    parse_list("legends", *map, input->legends, parse_plot_legend);
    parse_list("axis_legends", *map, input->axis_legends, parse_plot_axis_legend);
    input->seed = 0;
    get_param_int("__seed__", *map, input->seed);
    return input;
}

const std::vector<plot_x_index>& get_curve_x_index(PlotDescriptorGUIControlInput& input)
{
    // Only the number of maps is compared. Code that changes points but keeps the curve count must
    // empty x_index itself, or the old indices are returned.
    if (input.x_index.size() == input.curves.size())
        return input.x_index;
    input.x_index.clear();
    input.x_index.resize(input.curves.size());
    for (std::size_t c = 0; c < input.curves.size(); ++c) {
        const auto& points = input.curves[c].points;
        // Assigning through operator[] lets a later point replace an earlier one with equal x. A
        // point with finite x but non-finite y stays in; compute_hover_markers drops the result.
        plot_x_index& index = input.x_index[c];
        // NaN has no place in an ordered map; infinite x has no neighbour to interpolate with.
        for (std::size_t j = 0; j < points.size(); ++j)
            if (std::isfinite(points[j].x))
                index[points[j].x] = std::int32_t(j);
    }
    return input.x_index;
}

} // namespace OstrandWidgets
