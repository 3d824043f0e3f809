// Bytes become descriptor lists, registry entries and value maps (nested, self-referencing) that go through
// grouping, selection, defaults and equality: nothing may crash, throw or recurse without end.
#include "widgets/params/param_descriptors.h"
#include "widgets/params/param_lookups.h"
#include "widgets/params/controls/grid_cells.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using namespace OstrandWidgets;

struct reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool more() const { return at < size; }
};

const char* const types[] = {"string", "file", "float", "double", "int", "bool", "vec2", "color", "choice",
                             "separator", "string_list", "parameter_map", "multi_map", "grid", "parameter_vector",
                             "plot", "gained_color", "other"};
const char* const binds[] = {"a", "b", "a 1", "a 2", ""};

boost::any make_value(reader& in, int depth);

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
    if ((flags & 4) && depth < 6) {
        descriptor_vector nested;
        for (int n = in.next() % 4; n > 0 && in.more(); --n)
            nested.push_back(make_descriptor(in, depth + 1));
        d[(flags & 8) ? "grid_cols" : "parameter_map"] = nested;
    }
    if (flags & 16)
        d["parameter_map_ref"] = std::make_pair(std::string("r"), std::string(1, char('0' + in.next() % 3)));
    if (flags & 32)
        d["parameter_map"] = make_value(in, depth + 1);
    return d;
}

boost::any make_value(reader& in, int depth)
{
    switch (in.next() % 9) {
    case 0: return int(in.next());
    case 1: return float(in.next()) / 7.0f;
    case 2: return std::string(1, char(in.next()));
    case 3: return std::wstring(1, wchar_t(in.next()));
    case 4: return double(NAN);
    case 5: {
        parameter_map map;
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
    case 7: return boost::any();
    default: return depth < 6 ? boost::any(make_descriptor(in, depth + 1)) : boost::any(true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader in{data, size};
    descriptor_registry().clear();
    for (int entry = 0; entry < 3; ++entry) {
        descriptor_vector list;
        for (int n = in.next() % 3; n > 0 && in.more(); --n)
            list.push_back(make_descriptor(in, 0));
        descriptor_registry()["r"][std::string(1, char('0' + entry))] = list;
    }
    descriptor_vector descriptors;
    while (in.more() && descriptors.size() < 8)
        descriptors.push_back(make_descriptor(in, 0));
    const DescriptorList list(&descriptors);
    parameter_map a, b;
    for (int n = in.next() % 4; n > 0; --n)
        a[binds[in.next() % 5]] = make_value(in, 0);
    b = a;
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> chosen;
    group_descriptors_by_bind(list, groups);
    select_descriptors(list, groups, a, chosen);
    apply_defaults(b, list, true, true);
    parameter_map fitted;
    fit_values(fitted, b, list);
    fit_values(b, b, list);
    maps_equal(a, b, list, true);
    maps_equal(a, b, list, false);
    apply_defaults(a, list, false, true);
    for (const auto& d : descriptors) {
        values_equal(a.count("a") ? a["a"] : boost::any(), b.count("a") ? b["a"] : boost::any(), d);
        choice_list choices;
        read_choices(d, choices);
        boost::any repaired = a.count("b") ? a["b"] : boost::any();
        ensure_int_value(repaired, d);
        ensure_string_value(repaired, d);
        ensure_vec2f_value(repaired, d);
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
    for (int n = in.next() % 16; n > 0; --n)
        keys.push_back(std::wstring(1 + in.next() % 3, wchar_t('-' + in.next() % 16)));
    grid_sort_order(keys, in.next() & 1);
    descriptor_registry().clear();
    return 0;
}
