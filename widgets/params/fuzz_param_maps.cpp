// Bytes become descriptor lists, registry entries and value maps (nested, self-referencing) that go through
// grouping, selection, defaults and equality: nothing may crash, throw or recurse without end.
#include "widgets/params/param_descriptors.h"
#include "widgets/params/param_lookups.h"
#include "widgets/params/controls/colour_values.h"
#include "widgets/params/controls/grid_cells.h"
#include "widgets/params/controls/irregular_curve.h"
#include "widgets/params/controls/number_text.h"

#include "object_model/fuzz_bytes_testing.h"

#include <cstring>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using namespace OstrandWidgets;

// Fixes the base's templated read to single bytes, so the generators below can write in.next().
// The order of these reads defines how an input is decoded: adding or moving one changes what a
// stored input means.
struct reader : iface::fuzz_bytes_t {
    uint8_t next() { return fuzz_bytes_t::next<uint8_t>(); }
    // Generators test this in their loops so that an exhausted input ends the nesting and does not
    // go on producing elements.
    bool more() const { return size > 0; }
};

// A byte selects an entry modulo the 18 entries, so 35 gives index 17, "other", a type that no row
// of the control table names.
const char* const types[] = {"string", "file", "float", "double", "int", "bool", "vec2", "color", "choice",
                             "separator", "string_list", "parameter_map", "multi_map", "grid", "parameter_vector",
                             "plot", "gained_color", "other"};
// The set is kept small so that descriptors and map keys often share a bind, which gives the
// grouping code groups with several alternatives. Readers take a byte modulo 5, a number that must
// follow the length of this array.
const char* const binds[] = {"a", "b", "a 1", "a 2", ""};

// Declared ahead because make_descriptor and make_value call each other.
boost::any make_value(reader& in, int depth);

// Type and bind are present in every descriptor; the other keys depend on the bits of one flag
// byte. For flags 13 (1 + 4 + 8) the result has a "default" and a nested list under "grid_cols",
// but no name or reference.
parameter_map make_descriptor(reader& in, int depth)
{
    parameter_map d;
    d["type"] = std::string(types[in.next() % (sizeof types / sizeof *types)]);
    d["bind"] = std::string(binds[in.next() % 5]);
    const uint8_t flags = in.next();
    if (flags & 1)
        d["default"] = make_value(in, depth + 1);
    if (flags & 2)
        d["__descriptor_name__"] = std::string(1, char('A' + in.next() % 3));
    // The depth limit bounds the recursion between the two generators whatever the bytes say. From
    // depth 6 on no nested list is made, and make_value returns only flat values or empty
    // containers.
    if ((flags & 4) && depth < 6) {
        descriptor_vector nested;
        for (int n = in.next() % 4; n > 0 && in.more(); --n)
            nested.push_back(make_descriptor(in, depth + 1));
        // Bit 8 only picks the key, so it has no effect unless bit 4 asked for a nested list.
        d[(flags & 8) ? "grid_cols" : "parameter_map"] = nested;
    }
    // The pair names one of the entries "0" to "2" that the entry point registers under "r". Since
    // registered lists are made by this same function, a list can refer to itself or to another
    // that refers back.
    if (flags & 16)
        d["parameter_map_ref"] = std::make_pair(std::string("r"), std::string(1, char('0' + in.next() % 3)));
    // Comes after the nested list on purpose of order: with flags 36 (4 + 32) the list just stored
    // under "parameter_map" is replaced by an arbitrary value, often of a type that is no
    // descriptor list.
    if (flags & 32)
        d["parameter_map"] = make_value(in, depth + 1);
    return d;
}

// One byte picks among nine kinds, scalars, containers, an empty value and a whole descriptor. The
// type is chosen without regard to the descriptor that will be paired with it, so type mismatches
// are the normal case for the callers.
boost::any make_value(reader& in, int depth)
{
    switch (in.next() % 9) {
    case 0: return int(in.next());
    case 1: return float(in.next()) / 7.0f;
    case 2: return std::string(1, char(in.next()));
    case 3: return std::wstring(1, wchar_t(in.next()));
    // NaN is unequal to itself, so a map holding it tests how the comparisons treat a value and
    // its own copy.
    case 4: return double(NAN);
    case 5: {
        parameter_map map;
        // At depth 6 or more the map stays empty. Below that a repeated key overwrites the earlier
        // value, so the map may end with fewer entries than were generated.
        if (depth < 6)
            for (int n = in.next() % 4; n > 0 && in.more(); --n)
                map[binds[in.next() % 5]] = make_value(in, depth + 1);
        return map;
    }
    case 6: {
        any_vector list;
        if (depth < 6)
            for (int n = in.next() % 3; n > 0 && in.more(); --n)
                list.push_back(make_value(in, depth + 1));
        return list;
    }
    // A key can thus be present while its value holds nothing, which differs from a missing key.
    case 7: return boost::any();
    default: return depth < 6 ? boost::any(make_descriptor(in, depth + 1)) : boost::any(true);
    }
}

// Makes up to 11 characters. Bytes below 128 choose from pieces of number formats and number
// texts, so 40 gives index 4, the plus sign; higher bytes become the character of that code. The
// subtraction of 1 keeps the terminating zero out of the choice.
std::wstring make_text(reader& in)
{
    static const wchar_t pieces[] = L"%%.-+ #0123456789eEfFgGdilsnx*\u00b0Cinfa";
    std::wstring text;
    for (int n = in.next() % 12; n > 0; --n) {
        const uint8_t byte = in.next();
        text += byte < 128 ? pieces[byte % (sizeof pieces / sizeof pieces[0] - 1)] : wchar_t(byte);
    }
    return text;
}

// Joins four bytes, highest first, into a float's bit pattern, so infinities, NaN and denormals
// all occur. The bytes 3F 80 00 00 give 1.0 and 7F 80 00 00 give infinity.
float make_float(reader& in)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = bits << 8 | in.next();
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not define.
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The number rules of the numeric controls on hostile formats, bounds, units and typed texts.
void exercise_number_text(reader& in, const parameter_map& descriptor)
{
    static const wchar_t* const units[] = {L"", L"cm", L"\u00b0C", L"kW", L"m", L"nothing"};
    static const char* const types[] = {"float", "double", "int", "string"};
    // Works on a copy because type, format and unit are overwritten; the caller goes on using its
    // descriptor.
    parameter_map d = descriptor;
    d["type"] = std::string(types[in.next() % 4]);
    d["format"] = make_text(in);
    d["unit"] = std::wstring(units[in.next() % 6]);
    // Each bound is drawn independently, so either may be missing, minimum may exceed maximum, and
    // both may be NaN.
    if (in.next() & 1)
        d["min"] = make_float(in);
    if (in.next() & 1)
        d["max"] = make_float(in);
    const auto& table = kx::get_unit_table();
    // The null entry stands for having no unit system. The named ones go through at(), which
    // throws if the table lacks the name.
    const kx::unit_system_t* systems[] = {nullptr, &table.at(L"SI"), &table.at(L"US"), &table.at(L"US2")};
    const kx::unit_system_t* system = systems[in.next() % 4];
    const std::wstring typed = make_text(in);
    normalise_numeric_text(d, typed, system);
    const float x = make_float(in);
    format_float_value(d, x, system);
    // Scaling reaches magnitudes no float has: 2.0 becomes 2e300, with some 300 digits in fixed
    // notation, and anything beyond about 1.8e8 becomes infinity.
    format_double_value(d, double(x) * 1e300, system);
    format_int_value(d, int(in.next()) << 24 | in.next(), system);
    checked_number_format(typed, number_kind::floating);
    checked_number_format(typed, number_kind::integer);
    // The conversions below take the system by reference, so they are left out when the null entry
    // was drawn.
    if (system) {
        convert_to_si_int(*system, int(in.next()) << 24 | in.next(), d.count("unit") ? std::wstring(units[in.next() % 6]) : L"");
        convert_to_si_float(*system, x, L"\u00b0C");
    }
    blackbody_colour(x);
    colour_component_byte(x);
    slider_to_value(in.next(), x, make_float(in));
}

} // namespace

// libFuzzer calls this once per input. It fills the registry first, since descriptors may refer to
// it, then makes descriptors and values, and runs the lookups on them in the order the program
// needs: grouping, selection, defaults, fitting, comparison. Results are mostly ignored, as only
// crashes, exceptions and endless recursion count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader in{{data, size}};
    // The registry outlives a call, so entries left from an earlier input would make a result
    // impossible to reproduce from its own bytes.
    descriptor_registry().clear();
    for (int entry = 0; entry < 3; ++entry) {
        descriptor_vector list;
        for (int n = in.next() % 3; n > 0 && in.more(); --n)
            list.push_back(make_descriptor(in, 0));
        descriptor_registry()["r"][std::string(1, char('0' + entry))] = list;
    }
    descriptor_vector descriptors;
    // The cap of eight limits the work per input, since each descriptor later goes through the
    // whole loop of guards.
    while (in.more() && descriptors.size() < 8)
        descriptors.push_back(make_descriptor(in, 0));
    // Takes the vector's address, so it is made only after the vector has stopped growing.
    const DescriptorList list(&descriptors);
    parameter_map a, b;
    for (int n = in.next() % 4; n > 0; --n)
        a[binds[in.next() % 5]] = make_value(in, 0);
    // Both maps start equal; b then gets defaults and fitting while a stays raw until it has been
    // compared.
    b = a;
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> chosen;
    group_descriptors_by_bind(list, groups);
    select_descriptors(list, groups, a, chosen);
    apply_defaults(b, list, true, true);
    parameter_map fitted;
    fit_values(fitted, b, list);
    // Source and destination are the same map here, which checks that fitting does not depend on
    // their being separate.
    fit_values(b, b, list);
    maps_equal(a, b, list, true);
    maps_equal(a, b, list, false);
    apply_defaults(a, list, false, true);
    for (const auto& d : descriptors) {
        // The count test keeps operator[] from inserting a missing key into the map; a missing key
        // is compared as an empty value.
        values_equal(a.count("a") ? a["a"] : boost::any(), b.count("a") ? b["a"] : boost::any(), d);
        choice_list choices;
        read_choices(d, choices);
        // This value runs through the guards one after another, so each receives what the one
        // before it left and not the raw input.
        boost::any repaired = a.count("b") ? a["b"] : boost::any();
        ensure_int_value(repaired, d);
        ensure_string_value(repaired, d);
        ensure_vec2f_value(repaired, d);
        ensure_float_value(repaired, d);
        ensure_double_value(repaired, d);
        ensure_bool_value(repaired, d);
        ensure_vec3f_value(repaired, d);
        ensure_vec4f_value(repaired, d);
        // The guards for compound values work on a copy renewed from repaired, so none sees
        // another's result.
        boost::any pair = repaired;
        ensure_gained_colour_value(pair, d);
        pair = repaired;
        ensure_temperature_gain_value(pair, d);
        pair = repaired;
        ensure_choice_value(pair, d);
        // the guards of the list, grid, vector, multi-map and spectrum controls
        for (auto guard : {ensure_string_value, ensure_narrow_string_value, ensure_wide_string_value, ensure_string_list_value,
                           ensure_map_value, ensure_rows_value, ensure_any_vector_value}) {
            // A fresh copy for each guard makes the outcome independent of the order in the list
            // above.
            boost::any guarded = repaired;
            guard(guarded, d);
        }
        boost::any spectrum = repaired;
        ensure_spectrum_value(spectrum, d, QorvIrregularSpectrum());
        exercise_number_text(in, d);
        int number = 0;
        bool flag = false;
        get_param_int("default", d, number);
        get_param_bool("default", d, flag);
        // A result-grid column made of the descriptor, with a format of hostile bytes.
        parameter_map column = d;
        std::string format;
        for (int n = in.next() % 12; n > 0; --n)
            format.push_back(char(in.next()));
        column["format"] = format;
        // The literal is split because a hexadecimal escape takes every hex digit that follows,
        // and the C would be read as part of it. The two bytes are the degree sign in UTF-8.
        column["unit"] = std::string((in.next() & 1) ? "\xC2\xB0" "C" : "m");
        checked_float_format(format);
        unsigned char rgb[3];
        for (const char* type : {"float", "double", "int", "string", "choice", "color"}) {
            column["type"] = std::string(type);
            grid_cell_text(a, column, (in.next() & 1) ? &kx::get_unit_table().begin()->second : nullptr);
            grid_cell_colour(b, column, rgb);
        }
        grid_column_title(column, nullptr);
    }
    std::vector<std::wstring> keys;
    // Each key repeats one character one to three times, from the minus sign up to the less-than
    // sign. An offset of 3 gives the digit 0, hence keys such as "000" or "--", with duplicates
    // likely.
    for (int n = in.next() % 16; n > 0; --n)
        keys.push_back(std::wstring(1 + in.next() % 3, wchar_t('-' + in.next() % 16)));
    grid_sort_order(keys, in.next() & 1);
    descriptor_registry().clear();
    return 0;
}
