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

TEST(ParamLookups, SpectraAndImagesAreCopiedOnlyFromTheirOwnType)
{
    QorvIrregularSpectrum spectrum;
    spectrum.lambdas = {400, 700};
    spectrum.values = {0.25f, 0.75f};
    spectrum.name = L"Curve";
    kx::image::bmp_image image;
    image.width = 2;
    image.height = 1;
    image.format = kx::image::bmp_image::rgb;
    image.type = 1;
    image.pixels = {1, 2, 3, 4, 5, 6};
    const parameter_map map = {{"spectrum", spectrum}, {"image", image}, {"number", 3}};

    QorvIrregularSpectrum spectrum_out;
    kx::image::bmp_image image_out;
    EXPECT_TRUE(get_param_spectrum("spectrum", map, spectrum_out));
    EXPECT_EQ(spectrum_out.lambdas, spectrum.lambdas);
    EXPECT_EQ(spectrum_out.values, spectrum.values);
    EXPECT_EQ(spectrum_out.name, L"Curve");
    EXPECT_TRUE(get_param_bmp_image("image", map, image_out));
    EXPECT_EQ((std::vector<std::int32_t>{image_out.width, image_out.height, image_out.format, image_out.type}),
              (std::vector<std::int32_t>{2, 1, kx::image::bmp_image::rgb, 1}));
    EXPECT_EQ(image_out.pixels, image.pixels);

    // another type, or no key: false and the output as it was
    QorvIrregularSpectrum kept;
    kept.name = L"kept";
    kx::image::bmp_image kept_image;
    kept_image.width = 9;
    for (const char* key : {"image", "number", "missing"})
        EXPECT_FALSE(get_param_spectrum(key, map, kept)) << key;
    for (const char* key : {"spectrum", "number", "missing"})
        EXPECT_FALSE(get_param_bmp_image(key, map, kept_image)) << key;
    EXPECT_EQ(kept.name, L"kept");
    EXPECT_EQ(kept_image.width, 9);

    // the spectrum guard reads its default through the lookup
    boost::any value = 5;
    QorvIrregularSpectrum fallback;
    fallback.name = L"fallback";
    ensure_spectrum_value(value, {{"default", spectrum}}, fallback);
    EXPECT_EQ(boost::any_cast<QorvIrregularSpectrum>(value).name, L"Curve");
    value = std::string("wrong");
    ensure_spectrum_value(value, {{"default", 2.0f}}, fallback);
    EXPECT_EQ(boost::any_cast<QorvIrregularSpectrum>(value).name, L"fallback");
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
