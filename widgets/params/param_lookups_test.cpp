// Typed lookups and the guards that repair a value of the wrong type.
#include "widgets/params/param_lookups.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace OstrandWidgets {
namespace {

TEST(ParamLookups, NumbersConvertFromEveryArithmeticType)
{
    struct number_case {
        boost::any stored;
        float as_float;
        int as_int;
        bool as_bool;
    } cases[] = {
        {2.75f, 2.75f, 2, true},
        {-2.75, -2.75f, -2, true},
        {7, 7, 7, true},
        {(unsigned long)5, 5, 5, true},
        {4294967295u, 4294967296.0f, -1, true},
        {short(-3), -3, -3, true},
        {(unsigned short)65535, 65535, 65535, true},
        {char(-1), -1, -1, true},
        {(unsigned char)255, 255, 255, true},
        {(long double)1.5, 1.5f, 1, true},
        {true, 1, 1, true},
        {0.0, 0, 0, false},
        {1e20, 1e20f, std::numeric_limits<int>::max(), true},
        {double(NAN), NAN, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.type().name());
        const parameter_map map = {{"k", c.stored}};
        float f = -9;
        double d = -9;
        int i = -9;
        bool b = false;
        ASSERT_TRUE(get_param_float("k", map, f));
        ASSERT_TRUE(get_param_double("k", map, d));
        ASSERT_TRUE(get_param_int("k", map, i));
        ASSERT_TRUE(get_param_bool("k", map, b));
        if (std::isnan(c.as_float))
            EXPECT_TRUE(std::isnan(f));
        else
            EXPECT_FLOAT_EQ(f, c.as_float);
        EXPECT_EQ(i, c.as_int);
        EXPECT_EQ(b, c.as_bool);
    }
}

TEST(ParamLookups, MissingKeysAndOtherTypesLeaveTheOutputAlone)
{
    const parameter_map map = {{"text", std::string("x")}, {"number", 3}};
    float f = -9;
    int i = -9;
    std::wstring w = L"kept";
    kx::math::vec2<float> v(1, 2);
    EXPECT_FALSE(get_param_float("text", map, f));
    EXPECT_FALSE(get_param_int("missing", map, i));
    EXPECT_FALSE(get_param_string("number", map, w));
    EXPECT_FALSE(get_param_vec2f("number", map, v));
    EXPECT_FALSE(get_param_int(nullptr, map, i));
    EXPECT_EQ(f, -9);
    EXPECT_EQ(i, -9);
    EXPECT_EQ(w, L"kept");
    EXPECT_EQ(v, kx::math::vec2<float>(1, 2));
    EXPECT_EQ(map.size(), 2u) << "lookups insert nothing";
}

TEST(ParamLookups, TextsReadInEitherForm)
{
    const parameter_map map = {{"n", std::string("\xC3\xA9")}, {"w", std::wstring(L"\u00e9")}};
    std::wstring wide;
    std::string narrow;
    EXPECT_TRUE(get_param_string("n", map, wide));
    EXPECT_EQ(wide, L"\u00e9");
    EXPECT_TRUE(get_param_narrow_string("w", map, narrow));
    EXPECT_EQ(narrow, "\xC3\xA9");
    EXPECT_EQ(param_narrow_string("missing", map), "");
    parameter_map set;
    param_map_set_string("k", set, "v");
    EXPECT_EQ(boost::any_cast<std::string>(set["k"]), "v");
}

TEST(ParamLookups, GuardsReplaceOnlyValuesOfAnotherType)
{
    const parameter_map with_default = {{"default", 4}};
    const parameter_map without_default;
    boost::any value = std::string("wrong");
    ensure_float_value(value, with_default);
    EXPECT_EQ(boost::any_cast<float>(value), 4.0f);
    value = 2.5f;
    ensure_float_value(value, with_default);
    EXPECT_EQ(boost::any_cast<float>(value), 2.5f) << "the right type stays";
    value = boost::any();
    ensure_int_value(value, without_default, 7);
    EXPECT_EQ(boost::any_cast<int>(value), 7) << "no default: the fallback";
    value = 1;
    ensure_vec4f_value(value, {{"default", kx::math::vec4<float>(1, 2, 3, 4)}});
    EXPECT_EQ(boost::any_cast<kx::math::vec4<float>>(value), kx::math::vec4<float>(1, 2, 3, 4));

    const parameter_map text_default = {{"default", std::string("d")}};
    value = std::string("narrow");
    ensure_string_value(value, text_default);
    EXPECT_EQ(boost::any_cast<std::string>(value), "narrow");
    value = 3;
    ensure_string_value(value, text_default);
    EXPECT_EQ(boost::any_cast<std::wstring>(value), L"d");
    value = std::wstring(L"wide");
    ensure_narrow_string_value(value, text_default);
    EXPECT_EQ(boost::any_cast<std::string>(value), "d");
    value = std::string("narrow");
    ensure_wide_string_value(value, text_default);
    EXPECT_EQ(boost::any_cast<std::wstring>(value), L"d");
}

} // namespace
} // namespace OstrandWidgets
