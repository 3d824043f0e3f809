// Unit systems, time labels and the text ring.
#include "widgets/kx/text_codec.h"
#include "widgets/kx/text_ring.h"
#include "widgets/kx/units.h"

#include <gtest/gtest.h>
#include <cmath>

namespace kx {
namespace {

// Checks the unit table, time labels, text ring and text codec against fixed expected values. The
// conversion tests take their records from the shared table through this lookup, which throws for
// a name the table lacks. The ring belongs to the whole process, so a test that installs a
// converter must undo that before it ends: the time test does it with a scoped object, the ring
// test by saving and restoring the whole ring.
const unit_system_t& system_named(const wchar_t* name) { return get_unit_table().at(name); }

// Installs a plain UTF-8 converter for the life of the object. The destructor leaves the ring with
// no converter, but its slots and index stay as the calls left them.
struct widening_converter {
    widening_converter()
    {
        text_ring().converter = [](const char* text, std::wstring& slot) { slot = utf8_to_wide(text); };
    }
    ~widening_converter() { text_ring().converter.clear(); }
};

// One row serves both directions: stored must convert to shown, and shown must convert back to
// stored.
struct conversion_case {
    const wchar_t* system;
    const wchar_t* unit;
    double stored;
    double shown;
    const wchar_t* label;
};

TEST(Units, StoredValuesShowInEachSystemAndTypedValuesComeBack)
{
    // The rows cover a unit listed in both systems (mm), only in SI (% and kW), only in US (°C)
    // and in neither (Pa).
    const conversion_case cases[] = {
        {L"SI", L"°C", 20, 20, L"°C"},
        {L"US", L"°C", 20, 68, L"F"},
        {L"US2", L"°C", 20, 68, L"F"},
        {L"SI", L"mm", 0.5, 500, L"mm"},
        {L"US", L"mm", 0.5, 19.68504, L"in."},
        {L"SI", L"%", 0.25, 25, L"%"},
        {L"US", L"%", 0.25, 25, L"%"},
        {L"US2", L"%", 0.25, 25, L"%"},
        {L"SI", L"Pa", 101325, 101325, L"Pa"},
        {L"US", L"Pa", 101325, 101325, L"Pa"},
        {L"US", L"m", 2, 6.56168, L"ft"},
        {L"SI", L"kW", 1500, 1.5, L"kW"},
        {L"US", L"kW", 1500, 1.5, L"kW"},
        {L"US", L"W/m²", 1, 0.3172085646, L"Btu/(h*ft²)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(wide_to_utf8(c.system)) + " " + wide_to_utf8(c.unit));
        const unit_system_t& system = system_named(c.system);
        std::wstring label;
        // The tolerance is relative, with a small absolute part so that an expected value of 0
        // would still leave some room.
        EXPECT_NEAR(convert_unit_value_with_label(system, c.stored, c.unit, label), c.shown, 1e-9 * std::fabs(c.shown) + 1e-12);
        EXPECT_EQ(label, c.label);
        // A float holds about seven significant digits, hence the wider tolerance here.
        EXPECT_NEAR(convert_unit_value_float(system, float(c.stored), c.unit), float(c.shown), 1e-5 * std::fabs(c.shown));
        EXPECT_NEAR(convert_unit_input(system, c.shown, c.unit), c.stored, 1e-9 * std::fabs(c.stored));
    }
}

TEST(Units, ConductivityDiffersByTwelveBetweenTheTwoUsSystems)
{
    const double us = convert_unit_value(system_named(L"US"), 1.0, L"W/mK");
    const double us2 = convert_unit_value(system_named(L"US2"), 1.0, L"W/mK");
    // The rounded table factors give about 11.9999991, so a much tighter tolerance would fail.
    EXPECT_NEAR(us2 / us, 12.0, 1e-6);
    EXPECT_EQ(get_unit_label(system_named(L"US"), L"W/mK"), L"Btu*ft/\n(h*ft²*F)");
    EXPECT_EQ(get_unit_label(system_named(L"US2"), L"W/mK"), L"Btu*in/\n(h*ft²*F)");
    EXPECT_EQ(get_unit_label(system_named(L"SI"), L"W/mK"), L"W/mK");
}

TEST(Units, SystemsOutsideTheTableConvertNothing)
{
    unit_system_t unknown;
    unknown.name = L"Imperial";
    // A row with factor 7 under an unlisted name shows that the name decides: the result stays 0.5
    // instead of becoming 3.5.
    unknown.factors[L"mm"] = {L"x", 7};
    EXPECT_EQ(convert_unit_value(unknown, 0.5, L"mm"), 0.5);
    EXPECT_EQ(convert_unit_input(unknown, 0.5, L"mm"), 0.5);
    EXPECT_EQ(get_unit_factor(L"mm", L"Imperial"), 1.0);
    EXPECT_EQ(get_unit_offset(L"°C", L"Imperial"), 0.0);
    EXPECT_EQ(get_unit_offset(L"°C", L"US"), 32.0);
    EXPECT_EQ(get_unit_table().size(), 3u);
}

TEST(TimeLabels, SpanPicksTheUnitAndMonthsCoverTheYear)
{
    // Month labels pass through the ring, so a converter is in place while the cases run.
    widening_converter converter;
    struct time_case {
        double time, span;
        const wchar_t* format;
        const wchar_t* label;
    } cases[] = {
        {3600, 0, L"%.2f", L"60.00 m"},
        {3600, 86400, L"%.2f", L"1.00 h"},
        {120, 240, L"%.2f", L"120.00 s"},
        {86400 * 3, 10368000, L"%.1f", L"3.0 d"},
        {2678399, 2e7, L"%.2f", L"January"},
        {2678400, 2e7, L"%.2f", L"February"},
        {31535999, 2e7, L"%.2f", L"December"},
        {31536000 + 5097600, 2e7, L"%.2f", L"March"},
        {-1, 2e7, L"%.2f", L"December"},
        {-31536000 * 3.0 + 2678400, 2e7, L"%.2f", L"February"},
        {1e300, 2e7, L"%.2f", L"-"},
        {NAN, 0, L"%.2f", L"-"},
        // a format that would read other arguments falls back to two decimals
        {30, 60, L"%s %d", L"30.00 s"},
        {30, 60, L"%.2f %.2f", L"30.00 s"},
        {30, 60, L"no directive", L"30.00 s"},
        {30, 60, L"%5.1e", L"3.0e+01 s"},
        {30, 60, L"%% %.0f", L"% 30 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // A marker that shows whether the call wrote the text at all; for 1e300 this is the only
        // thing checked.
        std::wstring text = L"unchanged";
        format_time_value(c.time, text, c.span, c.format);
        // 1e300 reduced into a year is a real month; only non-finite values show "-"
        if (c.time == 1e300)
            EXPECT_NE(text, L"unchanged");
        else
            EXPECT_EQ(text, c.label);
    }
    EXPECT_EQ(month_starts().size(), 12u);
    EXPECT_EQ(month_starts()[11], 28857600);
}

TEST(TextRing, SlotsRunInOrderAndCallersKeepCopies)
{
    // The EXPECT checks below do not leave the test when they fail, so the restore on the last
    // line is still reached. An ASSERT would return before it.
    text_ring_t saved = text_ring();
    // A fresh ring starts at index 0 with no slots. The index moves before a slot is used, so the
    // first call fills slot 1.
    text_ring() = text_ring_t{};
    text_ring().converter = [](const char* text, std::wstring& slot) { slot = utf8_to_wide(text); };

    EXPECT_EQ(translate_text("May"), L"May");
    EXPECT_EQ(text_ring().index, 1) << "the first call uses slot 1";
    EXPECT_EQ(text_ring().slots.size(), 64u);
    std::vector<std::wstring> months;
    for (const char* month : month_names())
        months.push_back(translate_text(month));
    EXPECT_EQ(months.front(), L"January");
    EXPECT_EQ(months.back(), L"December");
    // "May" was call 1 and the twelve months were calls 2 to 13. Calls 14 to 64 complete the
    // round, and the last one wraps to slot 0.
    for (int call = 14; call <= 64; ++call)
        translate_text("x");
    EXPECT_EQ(text_ring().index, 0) << "the 64th call uses slot 0";
    std::wstring kept = translate_text("kept");
    EXPECT_EQ(text_ring().index, 1);
    // Sixty-four calls rewrite the whole ring, including slot 1 that produced the kept text.
    for (int call = 0; call < 64; ++call)
        translate_text("overwrites");
    EXPECT_EQ(kept, L"kept");

    text_ring().converter.clear();
    EXPECT_EQ(translate_text("Material"), L"Material") << "untranslated text, not what the slot held";
    text_ring() = saved;
}

TEST(TextCodec, MalformedInputBecomesReplacementCharacters)
{
    EXPECT_EQ(utf8_to_wide("a\xC3\xA9"), L"a\u00e9");
    EXPECT_EQ(utf8_to_wide("\xFF\xC3"), L"\uFFFD\uFFFD");
    EXPECT_EQ(utf8_to_wide("\xC0\x80"), L"\uFFFD\uFFFD") << "overlong form";
    EXPECT_EQ(wide_to_utf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
    // The character outside the 16-bit range becomes a surrogate pair, so three wide characters
    // travel as four UTF-16 units and must join again.
    EXPECT_EQ(utf16_to_wide(wide_to_utf16(L"a\U0001F600b")), L"a\U0001F600b");
    EXPECT_EQ(utf16_to_wide(std::u16string(1, char16_t(0xD800))), L"\uFFFD");
    // The explicit length keeps the text after the NUL in the input; without it the string would
    // already end at "ab".
    EXPECT_EQ(up_to_nul(std::wstring(L"ab\0cd", 5)), L"ab");
}

} // namespace
} // namespace kx
