// Fitting a value map to a descriptor list, and the conversion to bool behind the bool lookup.
#include "widgets/params/param_descriptors.h"
#include "widgets/params/param_lookups.h"

#include <gtest/gtest.h>
#include <cmath>

namespace OstrandWidgets {
namespace {

// Runs fit_values on small maps and checks which keys survive, then checks that any_to_bool and
// the bool lookup accept the same values. The descriptors come from two builders that copy what
// they are given, while DescriptorList only points at its vector, so the outer lists stay alive as
// locals or registry entries. Fitting clears its target first, which lets one target serve several
// calls.
parameter_map plain(const char* bind, boost::any fallback = 0.0f)
{
    return {{"type", std::string("float")}, {"bind", std::string(bind)}, {"default", fallback}};
}

// The inner list is copied into the descriptor, so braced temporaries may be passed. Only the type
// string separates a multi-map from a plain nested map; both keep their list under
// "parameter_map".
parameter_map nested_map(const char* bind, const char* name, descriptor_vector list, const char* type = "parameter_map")
{
    return {{"type", std::string(type)}, {"bind", std::string(bind)}, {"__descriptor_name__", std::string(name)},
            {"parameter_map", list}};
}

std::string name_of(const parameter_map& map) { return param_narrow_string("__descriptor_name__", map); }

// The nested map in every row carries both "x" and "y", so the key that remains shows which
// alternative claimed it. For the name "C" neither matches, A takes over as the first, and the
// result is named A with "x" kept and "y" gone.
TEST(Fitting, NestedMapsGoToTheAlternativeTheyNameOrTheFirst)
{
    // two map alternatives under one key: A binds "x", B binds "y"
    const descriptor_vector list = {nested_map("m", "A", {plain("x")}), nested_map("m", "B", {plain("y")}), plain("f")};
    struct fitting_case {
        const char* label;
        const char* given_name; // null: the nested map names nothing
        const char* fitted_name;
        const char* kept_key;
        const char* dropped_key;
    } cases[] = {
        {"named B stays B", "B", "B", "y", "x"},
        {"named A stays A", "A", "A", "x", "y"},
        {"an unknown name is refilled as A", "C", "A", "x", "y"},
        {"no name is refilled as A", nullptr, "A", "x", "y"},
    };
    for (const auto& c : cases) {
        parameter_map nested = {{"x", 1.0f}, {"y", 2.0f}};
        // A null name must leave the key out altogether, since building a std::string from a null
        // pointer is undefined.
        if (c.given_name)
            nested["__descriptor_name__"] = std::string(c.given_name);
        const parameter_map given = {{"m", nested}, {"f", 3.0f}, {"stray", 4}};
        parameter_map target = {{"old", 1}};
        fit_values(target, given, DescriptorList(&list));
        // The fatal check ends the test before the at() below could throw on a missing key.
        ASSERT_TRUE(target.count("m")) << c.label;
        const auto& fitted = boost::any_cast<const parameter_map&>(target.at("m"));
        EXPECT_EQ(name_of(fitted), c.fitted_name) << c.label;
        EXPECT_TRUE(fitted.count(c.kept_key)) << c.label;
        EXPECT_FALSE(fitted.count(c.dropped_key)) << c.label;
        EXPECT_EQ(boost::any_cast<float>(target.at("f")), 3.0f) << c.label;
        EXPECT_FALSE(target.count("stray")) << c.label << ": keys no descriptor binds are dropped";
        EXPECT_FALSE(target.count("old")) << c.label << ": the target starts empty";
    }
}

TEST(Fitting, EdgeCases)
{
    const descriptor_vector empty;
    parameter_map target = {{"a", 1}};
    fit_values(target, {{"a", 1}, {"b", 2}}, DescriptorList(&empty));
    EXPECT_TRUE(target.empty()) << "an empty list gives an empty map";

    // a map descriptor given a value of another type takes nothing; a plain one keeps any type
    const descriptor_vector list = {nested_map("m", "A", {plain("x")}), plain("f")};
    // A map descriptor needs a map to refill, so 5 leaves no "m" behind. A plain descriptor does
    // not check the type, and the text stays under a float descriptor.
    fit_values(target, {{"m", 5}, {"f", std::string("text")}}, DescriptorList(&list));
    EXPECT_FALSE(target.count("m"));
    EXPECT_EQ(boost::any_cast<std::string>(target.at("f")), "text");

    // fitting a map into itself
    parameter_map self = {{"f", 1.0f}, {"g", 2.0f}};
    // Target and source are the same object here, so clearing the target before the source has
    // been read would lose "f". Only "g", which nothing binds, may go.
    fit_values(self, self, DescriptorList(&list));
    EXPECT_EQ(self.size(), 1u);
}

TEST(Fitting, MultiMapEntriesBelongByBindOrNumberedBind)
{
    const descriptor_vector inner = {plain("light"), plain("lamp")};
    const descriptor_vector list = {nested_map("mm", "M", inner, "multi_map")};
    // An entry belongs to a bind when its key is the bind itself or adds a blank and a number.
    // "light 07" fails on the leading zero and "lighting" on the missing blank, while "lamp 10"
    // belongs to the second descriptor.
    const parameter_map given = {{"mm", parameter_map{{"light", 1.0f}, {"light 2", 2.0f}, {"light 07", 3.0f}, {"lighting", 4.0f},
                                                      {"lamp 10", 5.0f}, {"other", 6.0f}}}};
    parameter_map target;
    fit_values(target, given, DescriptorList(&list));
    const auto& fitted = boost::any_cast<const parameter_map&>(target.at("mm"));
    for (const char* kept : {"light", "light 2", "lamp 10"})
        EXPECT_TRUE(fitted.count(kept)) << kept;
    for (const char* dropped : {"light 07", "lighting", "other"})
        EXPECT_FALSE(fitted.count(dropped)) << dropped;
    EXPECT_EQ(name_of(fitted), "M");
}

TEST(Fitting, SelfNamingRegistryListEnds)
{
    descriptor_registry()["fitting"]["loop"] = {
        {{"type", std::string("parameter_map")}, {"bind", std::string("m")},
         {"parameter_map_ref", std::make_pair(std::string("fitting"), std::string("loop"))}},
        plain("f")};
    // This reference into the registry is valid only until the entry is erased, so the erase has
    // to stay the last step.
    const descriptor_vector& list = descriptor_registry()["fitting"]["loop"];
    parameter_map deep = {{"f", 1.0f}};
    // Each pass copies the previous map under "m" before the assignment replaces it. The result is
    // 200 levels deep, well beyond max_descriptor_depth, so the descriptors rather than the data
    // must end the walk.
    for (int i = 0; i < 200; ++i)
        deep = {{"m", deep}, {"f", float(i)}};
    parameter_map target;
    fit_values(target, deep, DescriptorList(&list));
    EXPECT_TRUE(target.count("f"));
    EXPECT_TRUE(target.count("m"));
    descriptor_registry().erase("fitting");
}

// Conversion tests for non-zero instead of truncating: 0.5f is true although it would be 0 as an
// int, and NaN is true because it does not equal zero. Texts, maps and empty values are refused.
TEST(AnyToBool, ArithmeticTypesConvertOthersRefuse)
{
    struct bool_case {
        boost::any value;
        bool found;
        bool result;
    } cases[] = {
        {float(NAN), true, true},   {0.0, true, false},        {0.5f, true, true},      {int(-1), true, true},
        {(unsigned char)0, true, false}, {(long double)2, true, true}, {true, true, true},   {false, true, false},
        {std::string("1"), false, false}, {boost::any(), false, false}, {parameter_map(), false, false},
    };
    for (const auto& c : cases) {
        bool out = false;
        const bool found = any_to_bool(c.value, out);
        EXPECT_EQ(found, c.found) << c.value.type().name();
        if (found) {
            EXPECT_EQ(out, c.result) << c.value.type().name();
        }
        bool via_key = !c.result;
        // The lookup must agree with the direct conversion on what counts as found, so a key that
        // is present but holds an empty any still reports false.
        EXPECT_EQ(get_param_bool("k", {{"k", c.value}}, via_key), c.found);
    }
}

} // namespace
} // namespace OstrandWidgets
