// Bytes become "plot" values (keys of the right and of wrong types, series with gaps, infinities, huge and
// integer numbers, colours in every form, formats from printf pieces) that are parsed and laid out into a
// rectangle, with the hover readout at a few places: nothing may crash, throw or assert, and the layout's
// vectors must match the input.
#include "widgets/params/param_descriptors.h"
#include "widgets/plots/plot_layout.h"

#include "object_model/fuzz_bytes_testing.h"

#include <boost/format.hpp>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <wx/debug.h>

namespace {

using namespace OstrandWidgets;

// Bytes are drawn one at a time, and each draw shifts the meaning of those after it, so an added
// or removed draw makes stored inputs build different plots. The base is filled as an aggregate
// from the data pointer and size.
struct reader : iface::fuzz_bytes_t {
    uint8_t next() { return fuzz_bytes_t::next<uint8_t>(); }
    bool more() const { return size > 0; }
    // Half of the selector values give special numbers; the other half give small eighths from -16
    // to 15.875, which float holds exactly. A byte of 20, for example, becomes 2.5.
    float number()
    {
        switch (next() % 8) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity() * (next() & 1 ? 1 : -1);
        case 2: return (next() & 1 ? 1 : -1) * std::numeric_limits<float>::max();
        // Four raw bytes taken as a float reach bit patterns the other cases don't, such as
        // denormals. The braces fix the order of the four draws.
        case 3: {
            float value = 0;
            uint8_t bytes[4] = {next(), next(), next(), next()};
            std::memcpy(&value, bytes, 4);
            return value;
        }
        default: return float(int8_t(next())) / 8;
        }
    }
};

// One number held as one of the types a value may come in.
boost::any held_number(reader& in)
{
    // The number is drawn before its type is chosen, so its bytes are used up even when an int, a
    // byte or the text replaces it.
    const float value = in.number();
    switch (in.next() % 5) {
    case 0: return value;
    // The factor takes a double past the float range: 2.5 becomes 2.5e300, which a later narrowing
    // to float can't hold.
    case 1: return double(value) * (in.next() & 1 ? 1e300 : 1);
    case 2: return int(in.next()) - 128;
    case 3: return (unsigned char)in.next();
    default: return std::string("7");
    }
}

// The empty name and the capitalised one test lookup beside the ordinary names.
const char* const names[] = {"red", "Red", "green", "blue", "white", "black", "gray", "grey", ""};
// Joined at random, the pieces give usable formats, such as "%", ".", "1", "f" for "%.1f", as well
// as broken or dangerous ones with "n" or "*".
const char* const pieces[] = {"%", "%%", ".", "1", "23", "f", "e", "G", "l", "L", "s", "d", "n", "*", "$", " ", "-", "#", "0", "x"};

std::wstring make_format(reader& in)
{
    std::string text;
    // Zero to six pieces, so an empty format occurs too.
    for (int n = in.next() % 7; n > 0; --n)
        text += pieces[in.next() % (sizeof pieces / sizeof *pieces)];
    return std::wstring(text.begin(), text.end());
}

boost::any make_text(reader& in)
{
    const std::wstring text = make_format(in);
    if (in.next() & 1)
        return text;
    // Narrowing character by character loses nothing, because the pieces are all ASCII.
    return std::string(text.begin(), text.end());
}

boost::any make_colour(reader& in)
{
    switch (in.next() % 4) {
    case 0: return std::string(names[in.next() % (sizeof names / sizeof *names)]);
    case 1: {
        any_vector components;
        // Zero to five components, so lists both shorter and longer than four come up.
        for (int n = in.next() % 6; n > 0; --n)
            components.push_back(held_number(in));
        return components;
    }
    case 2: return std::wstring(L"blue");
    default: return held_number(in);
    }
}

// A point list: a few given points, or a long generated series with the odd gap.
any_vector make_points(reader& in)
{
    any_vector points;
    const uint8_t form = in.next();
    if (form % 8 == 0) {
        // Up to 1 + 255 * 40 = 10201 points from a few bytes, a length the input could not spell
        // out point by point.
        const int count = 1 + int(in.next()) * 40;
        const float step = in.number(), gap = in.next();
        for (int i = 0; i < count; ++i) {
            // A gap of 0 means none, and testing it first keeps the remainder from dividing by
            // zero. A gap of 3 puts NaN at 0, 3, 6 and so on; a gap of 1 leaves no finite y at
            // all.
            const float y = (gap > 0 && i % int(gap) == 0) ? std::numeric_limits<float>::quiet_NaN() : std::sin(float(i));
            points.push_back(any_vector{float(i) * step, y});
        }
        return points;
    }
    // At most 11 points, fewer when the bytes run out. A form of 12 gives an empty list, since 12
    // % 12 is 0.
    for (int n = form % 12; n > 0 && in.more(); --n) {
        // Four of the six shapes are proper pairs; the others are a bare value and a triple, which
        // a parser expecting pairs must survive.
        const uint8_t shape = in.next() % 6;
        if (shape == 0)
            points.push_back(held_number(in));
        else if (shape == 1)
            points.push_back(any_vector{held_number(in), held_number(in), held_number(in)});
        else
            points.push_back(any_vector{held_number(in), held_number(in)});
    }
    return points;
}

boost::any make_element(reader& in, int kind)
{
    if (in.next() % 16 == 0)
        return held_number(in); // not a map: a default record
    parameter_map element;
    // One bit per key, so elements come with any mix of keys present and missing. A bit can also
    // add a key to a kind that has no use for it.
    const uint8_t keys = in.next();
    if (keys & 1)
        element["color"] = make_colour(in);
    if (kind == 0 && (keys & 2))
        element["points"] = make_points(in);
    // Kind 1 is the "values" list, whose value is a number; the other kinds get text here.
    if (keys & 4)
        element["value"] = kind == 1 ? held_number(in) : make_text(in);
    if (keys & 8)
        element["position"] = any_vector{held_number(in), held_number(in)};
    if (keys & 16)
        element["unit"] = std::string(in.next() & 1 ? "mm" : "°C");
    if (keys & 32)
        element["format"] = make_text(in);
    if (keys & 64)
        element["axis_value"] = held_number(in);
    if (keys & 128)
        element["axis"] = held_number(in);
    return element;
}

parameter_map make_plot(reader& in)
{
    parameter_map plot;
    const uint8_t keys = in.next();
    if (keys & 1)
        plot["font_height"] = held_number(in);
    if (keys & 2)
        plot["title"] = make_text(in);
    if (keys & 4)
        plot["unit"] = std::string("mm");
    if (keys & 8)
        plot["__seed__"] = held_number(in);
    // The order matters: the index is the kind passed to make_element, where 0 adds points and 1
    // makes the value numeric.
    const char* lists[] = {"curves", "values", "legends", "axis_legends"};
    for (int kind = 0; kind < 4; ++kind) {
        // The upper four bits choose the lists, the lower four the plain keys: kind 2, "legends",
        // is present when bit 64 is set.
        if (!(keys & (16 << kind)))
            continue;
        if (in.next() % 8 == 0) {
            plot[lists[kind]] = make_text(in); // a list of the wrong type
            continue;
        }
        any_vector elements;
        for (int n = in.next() % 6; n > 0 && in.more(); --n)
            elements.push_back(make_element(in, kind));
        plot[lists[kind]] = elements;
    }
    return plot;
}

// Calls abort instead of assert, so the checks also hold in builds that define NDEBUG, and the
// fuzzer sees a failure as a crash.
void check(bool condition)
{
    if (!condition)
        abort();
}

// Takes the place of font measuring, so the layout needs no display and gives the same result on
// any machine. "abc" measures 18 by 11.
void fixed_extent(const wxString& text, int& width, int& height)
{
    width = int(6 * text.length());
    height = 11;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs once per process, on the first input. A failed toolkit assertion
    // then ends the run as a crash instead of going to the default handler.
    static const bool asserts_abort = [] {
        wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString&, const wxString&) { abort(); });
        return true;
    }();
    (void)asserts_abort;
    reader in{{data, size}};
    const parameter_map plot = make_plot(in);
    // One time in 32 the whole descriptor is an int instead of a map. The result is dereferenced
    // below without a test, so the parser has to return a record even then.
    const plot_input_ptr input = parse_plot_descriptor(in.next() % 32 ? boost::any(plot) : boost::any(3));

    // A format the parser kept must not make the formatting functions throw.
    for (const PlotAxisLegend& legend : input->axis_legends)
        (boost::wformat(legend.format) % 1.25).str();
    // Formats kept for values must pass the validator themselves, whatever text they were parsed
    // from.
    for (const PlotValue& value : input->values)
        check(plot_format_is_valid(value.format, true));

    static const kx::unit_system_t us = kx::get_unit_table().at(L"US");
    // The layout has to work both with a unit system, copied afresh for this input, and with a
    // null pointer.
    const unit_system_ptr units = in.next() & 1 ? unit_system_ptr(new kx::unit_system_t(us)) : unit_system_ptr();
    // The origin may be negative and either side may be zero; sides grow in steps of 12 up to
    // 3060.
    const wxRect whole(int(in.next()) - 128, int(in.next()) - 128, int(in.next()) * 12, int(in.next()) * 12);
    PlotDescriptorGUIControlPrecomputation record;
    compute_plot_layout(input, units, whole, fixed_extent, record);
    check(record.computed);
    check(record.curve_polylines.size() == input->curves.size());
    // The runs must cover the polyline exactly: runs of 2 and 3 need a polyline of 5 points. It
    // may hold fewer points than the curve, but not more.
    for (std::size_t c = 0; c < input->curves.size(); ++c) {
        std::size_t total = 0;
        for (std::size_t run : record.curve_runs[c])
            total += run;
        check(total == record.curve_polylines[c].size() && total <= input->curves[c].points.size());
    }
    check(record.value_label_shown.size() == input->values.size());
    // Two entries per axis legend, so three legends need six.
    check(record.axis_legend_lines.size() == 2 * input->axis_legends.size());
    check(record.plot_area.width >= 0 && record.plot_area.height >= 0);

    // Shared by the four probes, so each one must replace what the last left behind. When a probe
    // has no data x, the check sees the earlier markers again.
    plot_hover_markers markers;
    for (int probe = 0; probe < 4; ++probe) {
        float data_x = 0;
        // Byte 0 is the left edge and 255 the right; 51 lies a fifth of the way across.
        const double mouse_x = whole.x + double(in.next()) / 255 * whole.width;
        if (screen_to_data_x(record.transform, record.plot_area, mouse_x, data_x))
            compute_hover_markers(*input, data_x, float(mouse_x), record.plot_area, record.transform, markers);
        check(markers.values.size() == markers.points.size() && markers.values.size() <= input->curves.size());
    }
    // Holds for an empty rectangle as well: the icon keeps a size of at least 3 and its centre
    // stays inside the square that takes the click.
    const plot_expand_icon icon = expand_icon_geometry(whole);
    check(icon.size >= 3 && expand_hit_square(whole).Contains(icon.centre_x, icon.centre_y));
    return 0;
}
