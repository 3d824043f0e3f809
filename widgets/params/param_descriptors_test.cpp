// Descriptor lists, alternatives, defaults, equality, choices and labels.
#include "widgets/params/param_descriptors.h"
#include "widgets/results/dynamic_lag_results.h"
#include "widgets/results/section_results.h"

#include "widgets/kx/vec.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <cmath>

namespace OstrandWidgets {
namespace {

using vec2f = kx::math::vec2<float>;
using vec4f = kx::math::vec4<float>;

// Checks the descriptor functions by passing them small hand-built maps and comparing the results
// with literal values. Every descriptor starts from a type and a bind, and the tests then add
// defaults, names or nested lists as further keys. DescriptorList only points at the vector it is
// given, so each vector is a named local that outlives its view. The descriptor registry is shared
// by the whole process, so the test that fills it also empties it at its end.
parameter_map typed(const char* type, const char* bind = "v") { return {{"type", std::string(type)}, {"bind", std::string(bind)}}; }

// The descriptor's type string picks the comparison rule. Under "string", wide and UTF-8 forms of
// one text are equal, while "file" needs the same stored type on both sides. For the same reason
// 1.0f and 1.0 differ under "float": one any holds a float, the other a double.
TEST(Descriptors, ValuesCompareByTheRuleOfTheirType)
{
    // Rows that look odd are deliberate rules. A NaN equals itself under "float" but not inside a
    // "vec2". "color" ignores the fourth component, so (1,2,3,0) equals (1,2,3,1). "gained_color",
    // "blackbody" and an unknown type report a difference even for identical values, so a caller
    // cannot take false as proof that something changed.
    struct equality_case {
        const char* type;
        boost::any a, b;
        bool equal;
    } cases[] = {
        {"string", std::wstring(L"\u00e9t\u00e9"), std::string("\xC3\xA9t\xC3\xA9"), true},
        {"file", std::wstring(L"a"), std::string("a"), false},
        {"file", std::string("a"), std::string("a"), true},
        {"float", float(NAN), float(NAN), true},
        {"float", 1.0f, 1.0, false},
        {"double", 2.0, 2.0, true},
        {"vec2", vec2f(NAN, 1), vec2f(NAN, 1), false},
        {"color", vec4f(1, 2, 3, 0), vec4f(1, 2, 3, 1), true},
        {"color", vec4f(1, 2, 3, 1), vec4f(1, 2, 4, 1), false},
        {"gained_color", std::make_pair(vec4f(1, 1, 1, 1), 1.0f), std::make_pair(vec4f(1, 1, 1, 1), 1.0f), false},
        {"blackbody", std::make_pair(1.0f, 1.0f), std::make_pair(1.0f, 1.0f), false},
        {"separator", boost::any(), boost::any(), true},
        {"int", 3, 3, true},
        {"bool", true, false, false},
        {"choice", std::string("k"), std::string("k"), true},
        {"string_list", std::vector<std::wstring>{L"a"}, std::vector<std::wstring>{L"a"}, true},
        {"unknown", 1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(values_equal(c.a, c.b, typed(c.type)), c.equal) << c.type;
}

// Maps are equal when the entries their descriptors claim are equal, which makes the choice of
// claimed keys as important as the values.
TEST(Descriptors, MapsCompareUnderTheirDescriptorsWithNumberedKeys)
{
    const descriptor_vector nested = {typed("int", "a")};
    const DescriptorList list(&nested);
    // The key "a 2" is claimed by the bind "a" but exists on one side only, which is enough to
    // make the maps differ.
    EXPECT_FALSE(maps_equal({{"a 1", 1}, {"a 2", 2}}, {{"a 1", 1}}, list, true));
    EXPECT_TRUE(maps_equal({{"a 1", 1}, {"x", 5}}, {{"a 1", 1}}, list, true)) << "keys no descriptor names";
    // Numbered keys are not counted up until one is missing: "a 3" is still compared although "a
    // 2" is in neither map.
    EXPECT_FALSE(maps_equal({{"a 1", 1}, {"a 3", 3}}, {{"a 1", 1}}, list, true)) << "numbered keys with gaps";
    // A leading zero disqualifies the number, so "a 01" is treated like an unclaimed key and its 3
    // is ignored.
    EXPECT_TRUE(maps_equal({{"a 1", 1}, {"a 01", 3}}, {{"a 1", 1}}, list, true)) << "not a numbered key";
    // Neither map has the plain key "a", so there is nothing to compare and 1 against 2 goes
    // unnoticed.
    EXPECT_TRUE(maps_equal({{"a 2", 1}}, {{"a 2", 2}}, list, false)) << "unnumbered maps compare the bind only";

    parameter_map map_descriptor = typed("parameter_map");
    map_descriptor["parameter_map"] = nested;
    // The name of the chosen alternative takes part in the comparison only when both maps carry
    // one. A against B differs although both hold a = 1, while A against an unnamed map is equal.
    const parameter_map named_a = {{"__descriptor_name__", std::string("A")}, {"a", 1}};
    const parameter_map named_b = {{"__descriptor_name__", std::string("B")}, {"a", 1}};
    const parameter_map unnamed = {{"a", 1}};
    EXPECT_FALSE(values_equal(named_a, named_b, map_descriptor));
    EXPECT_TRUE(values_equal(named_a, unnamed, map_descriptor));

    // A grid takes its nested list from "grid_cols", and its value is a vector of row maps
    // compared cell by cell under those columns.
    parameter_map grid = typed("grid");
    grid["grid_cols"] = nested;
    EXPECT_TRUE(values_equal(descriptor_vector{{{"a", 1}}}, descriptor_vector{{{"a", 1}}}, grid));
    EXPECT_FALSE(values_equal(descriptor_vector{{{"a", 1}}}, descriptor_vector{{{"a", 2}}}, grid));

    // Here "parameter_map" holds one descriptor map, not a list. Both vectors have one record with
    // the same name, so the inequality of x and y comes from 4 against 5.
    parameter_map vector_descriptor = typed("parameter_vector");
    vector_descriptor["parameter_map"] = typed("int");
    const any_vector x = {parameter_map{{"name", std::string("n")}, {"value", 4}}};
    const any_vector y = {parameter_map{{"name", std::string("n")}, {"value", 5}}};
    EXPECT_TRUE(values_equal(x, x, vector_descriptor));
    EXPECT_FALSE(values_equal(x, y, vector_descriptor));

    // Plots are compared through their seed. Without one they count as different, so even two
    // empty maps are unequal.
    parameter_map seeded = {{"__seed__", 7}}, other = {{"__seed__", 7}}, unseeded;
    EXPECT_TRUE(values_equal(seeded, other, typed("plot")));
    EXPECT_FALSE(values_equal(unseeded, parameter_map{}, typed("plot")));

    // Results records are equal when both values point to the same record (stored as the same pointer type,
    // as every other type but texts).
    namespace hc = kx::heat_conduction_2d;
    const auto monthly = boost::make_shared<hc::SectionElementResultsInputGlaser13788>();
    const auto same_monthly = monthly;
    // These point to the same record as monthly but are stored as pointers to the base type. The
    // any therefore holds another type, and comparing one with monthly gives false despite the
    // shared record.
    const boost::shared_ptr<hc::SectionElementResultsInput> as_base = monthly, same_base = monthly;
    const parameter_map section = typed("section_line_result_dlg");
    EXPECT_TRUE(values_equal(monthly, same_monthly, section));
    EXPECT_TRUE(values_equal(as_base, same_base, section));
    EXPECT_FALSE(values_equal(monthly, as_base, section));
    EXPECT_FALSE(values_equal(monthly, boost::make_shared<hc::SectionElementResultsInputGlaser13788>(), section));
    EXPECT_FALSE(values_equal(monthly, 3, section));
    const auto lag = boost::make_shared<hc::DynamicLagResults>();
    const parameter_map dynamic = typed("hc2d_dynamic_lag_result_dlg");
    EXPECT_TRUE(values_equal(lag, lag, dynamic));
    EXPECT_FALSE(values_equal(lag, boost::make_shared<hc::DynamicLagResults>(), dynamic));
}

// Descriptors with the same bind are alternatives for one key, and the value stored there decides
// which applies.
TEST(Descriptors, AlternativesAreGroupedAndChosenByTheStoredValue)
{
    parameter_map color = typed("color", "c"), number = typed("float", "c"), single = typed("int", "s");
    color["default"] = vec4f(1, 1, 1, 1);
    number["default"] = 0.5f;
    const descriptor_vector descriptors = {color, single, number};
    const DescriptorList list(&descriptors);
    std::vector<std::vector<size_t>> groups;
    group_descriptors_by_bind(list, groups);
    // Groups follow the first appearance of their bind, and indices inside a group keep list
    // order: "c" owns 0 and 2, "s" owns 1.
    EXPECT_EQ(groups, (std::vector<std::vector<size_t>>{{0, 2}, {1}}));

    std::vector<size_t> chosen;
    // The float 2.0f picks the float descriptor at index 2. The text under "s" does not suit an
    // int, but a group with one member still yields that member, index 1.
    select_descriptors(list, groups, {{"c", 2.0f}, {"s", std::string("any")}}, chosen);
    EXPECT_EQ(chosen, (std::vector<size_t>{2, 1}));
    // Text suits neither alternative of "c", so the first one, index 0, is the fallback. A missing
    // "s" still gives 1.
    select_descriptors(list, groups, {{"c", std::string("text")}}, chosen);
    EXPECT_EQ(chosen, (std::vector<size_t>{0, 1}));

    // Both alternatives have the same type, so only the name stored in the value can tell them
    // apart.
    parameter_map a = typed("parameter_map", "m"), b = typed("parameter_map", "m");
    a["__descriptor_name__"] = std::string("A");
    b["__descriptor_name__"] = std::string("B");
    const descriptor_vector maps = {a, b};
    EXPECT_EQ(select_descriptor(DescriptorList(&maps), {0, 1}, {{"m", parameter_map{{"__descriptor_name__", std::string("B")}}}}), 1u);
}

TEST(Descriptors, DefaultsFillMapsAndRespectAlternatives)
{
    parameter_map first = typed("int", "x"), last = typed("float", "x"), none = typed("int", "y");
    first["default"] = 1;
    last["default"] = 2.0f;
    const descriptor_vector flat = {first, last, none};
    parameter_map values = {{"x", std::string("wrong type kept")}, {"z", 3}};
    // With keep_existing the stored text survives even though neither descriptor of "x" has that
    // type. "y" has no default, so nothing is written and the result is false.
    EXPECT_FALSE(apply_defaults(values, DescriptorList(&flat), true, true));
    EXPECT_EQ(boost::any_cast<std::string>(values["x"]), "wrong type kept");
    // Without keep_existing the old content goes, including "z". Then 1 and 2.0f are written to
    // "x" in list order, and "y" stays absent, which leaves one entry.
    EXPECT_TRUE(apply_defaults(values, DescriptorList(&flat), false, true));
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(boost::any_cast<float>(values["x"]), 2.0f) << "the last alternative wins";

    parameter_map inner = typed("int", "i");
    inner["default"] = 9;
    parameter_map map_a = typed("parameter_map", "m"), map_b = typed("parameter_map", "m");
    map_a["__descriptor_name__"] = std::string("A");
    map_a["parameter_map"] = descriptor_vector{inner};
    map_b["__descriptor_name__"] = std::string("B");
    const descriptor_vector nested = {map_a, map_b};
    // Starting empty with keep_existing, A creates "m" and fills i = 9 from its nested list. B
    // then finds the key taken and leaves it alone, the reverse of the overwriting case above.
    parameter_map filled;
    EXPECT_TRUE(apply_defaults(filled, DescriptorList(&nested), true, true));
    const auto& m = boost::any_cast<const parameter_map&>(filled["m"]);
    EXPECT_EQ(boost::any_cast<std::string>(m.at("__descriptor_name__")), "A") << "the first alternative keeps its map";
    EXPECT_EQ(boost::any_cast<int>(m.at("i")), 9);
}

TEST(Descriptors, NestedListsRegistryAndSelfReference)
{
    descriptor_registry()["lib"]["self"] = {};
    // The reference is a pair of registry names rather than a pointer, so the descriptor can name
    // the very list it is about to be stored in.
    parameter_map self = typed("parameter_map", "again");
    self["parameter_map_ref"] = std::make_pair(std::string("lib"), std::string("self"));
    descriptor_registry()["lib"]["self"] = {self};

    bool found = false;
    EXPECT_EQ(nested_descriptors(self, &found).size(), 1u);
    EXPECT_TRUE(found);
    parameter_map values;
    apply_defaults(values, nested_descriptors(self), true, true); // ends despite naming itself
    EXPECT_TRUE(values_equal(values, values, self));

    // A reference wins over an inline list. When it names nothing, the "parameter_map" beside it
    // is not used as a fallback, and found, still true from the call above, must be reset to
    // false.
    parameter_map missing = typed("parameter_map");
    missing["parameter_map_ref"] = std::make_pair(std::string("lib"), std::string("nothing"));
    missing["parameter_map"] = descriptor_vector{typed("int")};
    EXPECT_TRUE(nested_descriptors(missing, &found).empty());
    EXPECT_FALSE(found);

    parameter_map single = typed("parameter_vector");
    single["parameter_map"] = typed("int");
    single["grid_cols"] = descriptor_vector{typed("int")};
    EXPECT_TRUE(nested_descriptors(single, &found).empty()) << "a single map is no list, and grid_cols is not read";

    // The 5 keeps its index in the view and reads as an empty map, so the size is 3. Collecting
    // skips it but keeps the real empty map, which gives 2.
    const any_vector mixed = {parameter_map{{"bind", std::string("a")}}, 5, parameter_map{}};
    const DescriptorList view(&mixed);
    EXPECT_EQ(view.size(), 3u);
    EXPECT_TRUE(view[1].empty());
    std::vector<const parameter_map*> maps;
    collect_parameter_maps(mixed, maps);
    EXPECT_EQ(maps.size(), 2u);
    descriptor_registry().clear();
}

TEST(Descriptors, ChoicesLabelsAndTexts)
{
    // A "choices" value of the wrong type leaves the target as it was, whereas a valid list
    // replaces it and converts the labels, not the keys, to wide text.
    choice_list choices = {{L"kept", "k"}};
    read_choices({{"choices", 5}}, choices);
    EXPECT_EQ(choices.size(), 1u);
    read_choices({{"choices", std::vector<std::pair<std::string, std::string>>{{"\xC3\xA9t\xC3\xA9", "summer"}}}}, choices);
    EXPECT_EQ(choices, (choice_list{{L"\u00e9t\u00e9", "summer"}}));

    std::string type = "gained_color";
    type_label(type);
    EXPECT_EQ(type, "Color");
    type = "float";
    type_label(type);
    EXPECT_EQ(type, "float");

    // The explicit length 3 keeps the embedded NUL in the string, so it is the conversion that
    // stops there. The byte FF can never occur in UTF-8 and becomes the replacement character.
    EXPECT_EQ(utf8_to_wide(std::string("a\0b", 3)), L"a");
    EXPECT_EQ(utf8_to_wide("\xFF"), L"\uFFFD");
    EXPECT_EQ(wide_to_utf8(std::wstring(L"\u00e9\0x", 3)), "\xC3\xA9");
}

} // namespace
} // namespace OstrandWidgets
