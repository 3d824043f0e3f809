// The dynamic-lag results' shown values and descriptor list.
#include "widgets/results/dynamic_lag_results.h"

#include "widgets/kx/text_codec.h"
#include "widgets/kx/text_ring.h"
#include "widgets/kx/vec.h"

#include <gtest/gtest.h>
#include <cmath>

namespace kx {
namespace heat_conduction_2d {
namespace {

// Checks the values a periodic record writes and the rows that describe them. A global environment
// first installs a text converter, because the descriptor list keeps the texts of its first use.
// The tests then build small records, write them into a map and read each entry back through held,
// which checks presence and stored type along with the value. Angles come from this
// double-precision constant while the code under test divides by a single-precision 2π, so
// expected hours fall slightly short of whole numbers.
constexpr double pi = 3.14159265358979323846;

// The ring hands out the English texts, as a host with no catalogue would install it.
class PlainTexts : public ::testing::Environment {
public:
    void SetUp() override
    {
        text_ring().converter = [](const char* text, std::wstring& slot) { slot = utf8_to_wide(text); };
    }
};
// Registered during static initialisation, so that SetUp runs before the first test. GoogleTest
// takes ownership of the environment, which is why nothing deletes it.
const auto* const plain_texts = ::testing::AddGlobalTestEnvironment(new PlainTexts);

// The curves and peaks stay at their defaults, since write_values reads just the modulus and the
// argument of an element.
DynamicLagElementResults element(double modulus, double argument)
{
    DynamicLagElementResults e;
    e.modulus = modulus;
    e.argument = argument;
    return e;
}

// Reads one entry under its exact type. The pointer form of any_cast gives null on a wrong type
// instead of throwing, so a missing or mistyped entry fails the test with its key and the test
// runs on with T().
template <class T>
T held(const parameter_map& map, const char* key)
{
    const auto found = map.find(key);
    EXPECT_NE(found, map.end()) << key;
    if (found == map.end())
        return T();
    const T* value = boost::any_cast<T>(&found->second);
    EXPECT_NE(value, nullptr) << key;
    return value ? *value : T();
}

// A full record in the stored units, with round results: 7200 s is 2 h, 60000 J is 60 kJ, and the
// first modulus of 4 gives an attenuation of 0.25.
DynamicLagResults four_elements()
{
    DynamicLagResults r;
    r.period = 86400;
    r.transmittance_modulus = 0.25;
    r.transmittance_time_shift = 7200;
    r.decrement_factor = 0.4;
    r.internal_admittance_modulus = 3;
    r.internal_admittance_argument = pi / 2;
    r.external_admittance_modulus = 4;
    r.external_admittance_argument = pi;
    r.internal_heat_capacity = 60000;
    r.external_heat_capacity = 45000;
    r.elements = {element(4, pi / 2), element(2, -pi / 2), element(1, 0), element(0.5, pi)};
    return r;
}

TEST(DynamicLagResults, WriteValuesShowsHoursKilojoulesAndTheAdvancedMap)
{
    // The old "lag" has another type, so reading it as a double later proves that the entry was
    // replaced and not left alone. "kept" proves that foreign keys survive.
    parameter_map values = {{"lag", std::string("replaced")}, {"kept", 1}};
    four_elements().write_values(values);
    // The single-precision 2π is slightly larger than 2π: π/2 is 5.999999833 hours, not 6.
    EXPECT_NEAR(held<double>(values, "lag"), 5.999999833, 1e-9);
    EXPECT_DOUBLE_EQ(held<double>(values, "attenuation"), 0.25);
    EXPECT_DOUBLE_EQ(held<double>(values, "dynamic_u_modulus"), 0.25);
    EXPECT_DOUBLE_EQ(held<double>(values, "dynamic_u_time_shift"), 2);
    EXPECT_DOUBLE_EQ(held<double>(values, "u_attenuation"), 0.4);
    EXPECT_DOUBLE_EQ(held<double>(values, "y_11_mod"), 3);
    EXPECT_NEAR(held<double>(values, "y_11_arg"), 5.999999833, 1e-9);
    // The tolerance is far below the 3.3e-7 by which the result misses 12, so dividing by a
    // double-precision 2π would fail here.
    EXPECT_NEAR(held<double>(values, "y_22_arg"), 11.999999666, 1e-8);
    EXPECT_DOUBLE_EQ(held<double>(values, "k_1"), 60);
    EXPECT_DOUBLE_EQ(held<double>(values, "k_2"), 45);
    EXPECT_EQ(held<int>(values, "kept"), 1);

    const parameter_map advanced = held<parameter_map>(values, "advanced");
    // Four elements with three keys each: the modulus, the argument and the complex text.
    EXPECT_EQ(advanced.size(), 12u);
    EXPECT_DOUBLE_EQ(held<double>(advanced, "z_12_mod"), 2);
    EXPECT_NEAR(held<double>(advanced, "z_12_arg"), -5.999999833, 1e-9);
    EXPECT_EQ(held<std::string>(advanced, "z_12"), "0.000 - i2.000000");
    EXPECT_EQ(held<std::string>(advanced, "z_21"), "1.000 + i0.000000");
    EXPECT_EQ(held<std::string>(advanced, "z_11"), "0.000 + i4.000000");
}

TEST(DynamicLagResults, ComplexTextKeepsTheWrittenImaginaryFormat)
{
    // "%3f" is width 3 with six decimals, kept as the stored results show it.
    const struct {
        // The last digits of pi matter little here: sin(pi) is about 1.2e-16 in double precision,
        // which is not negative, so 12.5 at pi takes the plus sign and prints zeros.
        double modulus, argument;
        const char* text;
    } cases[] = {
        {2, -pi / 2, "0.000 - i2.000000"},
        {2, pi / 2, "0.000 + i2.000000"},
        {1, 0, "1.000 + i0.000000"},
        {12.5, pi, "-12.500 + i0.000000"},
        {std::sqrt(2.0), pi / 4, "1.000 + i1.000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(complex_element_text(c.modulus, c.argument), c.text) << c.modulus << " " << c.argument;
}

// Covers records that are short, have a vanishing first modulus or lack a usable period. Lag and
// attenuation need just the first element, whereas the advanced map needs four, so three elements
// still give 0.5 = 1 / 2 beside an empty map. A modulus of -1e-17 must give 0 and not -1e17.
TEST(DynamicLagResults, EdgeRecords)
{
    const struct {
        const char* name;
        double period;
        std::vector<DynamicLagElementResults> elements;
        double lag, attenuation;
        // Expected number of entries in the advanced map: 12 for a full record, otherwise 0.
        std::size_t advanced;
    } cases[] = {
        {"three elements", 86400, {element(2, 0), element(1, 0), element(1, 0)}, 0, 0.5, 0},
        {"modulus 0", 86400, {element(0, pi), element(1, 0), element(1, 0), element(1, 0)}, 11.999999666, 0, 12},
        {"modulus below epsilon", 86400, {element(-1e-17, 0)}, 0, 0, 0},
        {"no elements", 86400, {}, 0, 0, 0},
        // The period is the record's own: half a day turns π into 6 hours.
        {"twelve-hour period", 43200, {element(1, pi)}, 5.999999833, 1, 0},
        {"no period", 0, {element(1, pi)}, 11.999999666, 1, 0},
        {"NaN period", std::nan(""), {element(1, pi)}, 11.999999666, 1, 0},
    };
    for (const auto& c : cases) {
        DynamicLagResults r;
        r.period = c.period;
        r.elements = c.elements;
        parameter_map values;
        r.write_values(values);
        EXPECT_NEAR(held<double>(values, "lag"), c.lag, 1e-8) << c.name;
        EXPECT_DOUBLE_EQ(held<double>(values, "attenuation"), c.attenuation) << c.name;
        EXPECT_EQ(held<parameter_map>(values, "advanced").size(), c.advanced) << c.name;
    }
}

TEST(DynamicLagResults, DescriptorListHasItsFixedRows)
{
    const std::vector<parameter_map>& rows = dynamic_lag_results_descriptor();
    // Compares addresses, not contents: a list rebuilt for each call could be equal and still
    // fail.
    EXPECT_EQ(&rows, &dynamic_lag_results_descriptor()) << "built once";
    // A fatal check, because the lines below index up to rows[9].
    ASSERT_EQ(rows.size(), 10u);
    const char* const binds[] = {"dynamic_u_modulus", "dynamic_u_time_shift", "u_attenuation", "y_11_mod", "y_11_arg",
                                 "y_22_mod", "y_22_arg", "k_1", "k_2", "advanced"};
    // Runs parallel to binds; nullptr means that the row must have no "unit" key at all, which
    // differs from an empty unit.
    const wchar_t* const units[] = {L"W/m²K", L"h", nullptr, L"W/m²K", L"h", L"W/m²K", L"h", L"kJ/m²K", L"kJ/m²K", nullptr};
    // Stops before the tenth row, which opens the nested list and has a different set of keys.
    for (std::size_t i = 0; i < 9; ++i) {
        const parameter_map& row = rows[i];
        EXPECT_EQ(held<std::string>(row, "bind"), binds[i]);
        EXPECT_EQ(held<std::string>(row, "type"), "double");
        EXPECT_EQ(held<std::wstring>(row, "format"), L"%.4f");
        EXPECT_TRUE(held<bool>(row, "read_only"));
        EXPECT_EQ(held<double>(row, "default"), 0.0);
        if (units[i])
            EXPECT_EQ(held<std::wstring>(row, "unit"), units[i]) << binds[i];
        else
            EXPECT_EQ(row.count("unit"), 0u) << binds[i];
    }
    EXPECT_EQ(held<std::wstring>(rows[0], "name"), L"Periodic thermal transmittance, |Y12|");
    EXPECT_EQ(held<std::wstring>(rows[7], "name"), L"Internal areal heat capacity, κ1");

    const parameter_map& advanced = rows[9];
    EXPECT_EQ(held<std::wstring>(advanced, "name"), L"Advanced results");
    EXPECT_EQ(held<std::string>(advanced, "__descriptor_name__"), "__advanced__");
    EXPECT_EQ(held<std::string>(advanced, "type"), "parameter_map");
    EXPECT_EQ(held<std::string>(advanced, "control_type"), "just_button");
    EXPECT_EQ(held<std::string>(advanced, "parameter_map_style"), "popup");
    // The sum is zero only if both keys are absent.
    EXPECT_EQ(advanced.count("read_only") + advanced.count("default"), 0u);
    const auto nested = held<std::vector<parameter_map>>(advanced, "parameter_map");
    ASSERT_EQ(nested.size(), 15u);
    std::vector<std::string> nested_binds;
    for (const parameter_map& row : nested)
        nested_binds.push_back(held<std::string>(row, "bind"));
    // Compares the whole sequence, so a row out of order fails just as a missing one does.
    EXPECT_EQ(nested_binds, (std::vector<std::string>{"z_11", "z_11_mod", "z_11_arg", "sep_0", "z_12", "z_12_mod",
                                                       "z_12_arg", "sep_1", "z_21", "z_21_mod", "z_21_arg", "sep_2",
                                                       "z_22", "z_22_mod", "z_22_arg"}));
    EXPECT_EQ(held<std::wstring>(nested[0], "name"), L"Z11");
    EXPECT_EQ(held<std::wstring>(nested[0], "default"), L"");
    EXPECT_EQ(held<math::vec2<int>>(nested[0], "size"), math::vec2<int>(150, -1));
    EXPECT_EQ(nested[4].count("size"), 0u) << "only the first Z row has a size";
    EXPECT_EQ(held<std::wstring>(nested[5], "name"), L"|Z12|");
    EXPECT_EQ(held<std::wstring>(nested[6], "name"), L"arg(Z12)");
    EXPECT_EQ(held<std::wstring>(nested[6], "unit"), L"h");
    EXPECT_EQ(nested[3].size(), 3u) << "separators carry bind, type and span only";
    EXPECT_EQ(held<math::vec2<int>>(nested[3], "span"), math::vec2<int>(1, 3));
}

} // namespace
} // namespace heat_conduction_2d
} // namespace kx
