// Tagged anys in binary archives: tags, wide-text narrowing, nesting, the registries and hostile bytes.
#include "widgets/kx/archive_io.h"
#include "widgets/kx/interpolation_curve.h"
#include "widgets/kx/tagged_any.h"

#include <gtest/gtest.h>
#include <complex>
#include <cstring>
#include <sstream>

namespace kx {
namespace {

// Checks the stored form of boost::any by saving values, loading them back and, where the format
// itself matters, reading or changing the bytes. The two small helpers wrap the round trip, and
// after_string finds the offset behind a tag, where tests read a raw value or patch a count. The
// table and nesting tests compare loaded anys by saving them again, because boost::any has no
// equality. Refusals are checked on save, with unsupported types and deep nesting, and on load,
// with edited, spliced or shortened bytes.
std::string save(const boost::any& value) { return save_to_bytes(value); }

boost::any load(const std::string& bytes)
{
    boost::any value;
    load_from_bytes(bytes, value);
    return value;
}

// The position just after a stored narrow string holding `text` (its 8-byte length, then the bytes).
size_t after_string(const std::string& bytes, const std::string& text)
{
    // The length prefix keeps the search from stopping inside a longer tag: "string" is sought as
    // the number 6 and six letters, so "string_vector" does not match. A text that is not found
    // gives npos unchanged.
    std::string stored(8, '\0');
    const uint64_t length = text.size();
    std::memcpy(&stored[0], &length, 8);
    stored += text;
    const size_t at = bytes.find(stored);
    return at == std::string::npos ? at : at + stored.size();
}

// Wraps an int in depth vectors, which makes depth + 1 anys and as many levels for the depth
// counter: 255 is the deepest argument that fits a limit of 256.
boost::any nested_vectors(int depth)
{
    boost::any value = int32_t(1);
    for (int level = 0; level < depth; ++level)
        value = std::vector<boost::any>{value};
    return value;
}

TEST(TaggedAny, ValuesAreStoredUnderTheirTagsAndComeBack)
{
    numeric::InterpolationCurveBuilder<double> builder;
    builder.keys = {{0, 1}, {2, 3}};
    builder.post_infinity = 3;
    parameter_map deep{{"list", std::vector<parameter_map>{{{"inner", std::vector<boost::any>{1.5, std::string("x")}}}}},
                       {"flag", true}};
    // These are the 31 table tags that a save can write; the five beginning with "wstring" are
    // absent because save_any narrows such values first.
    const std::pair<const char*, boost::any> cases[] = {
        {"bool", true},
        {"float", 1.25f},
        {"double", 2.5},
        {"int", int32_t(-7)},
        {"long", long(-8)},
        {"size_t", uint64_t(1) << 40},
        {"string", std::string("text")},
        {"float_vector", std::vector<float>{1, 2, 3}},
        {"float_vector_vector", std::vector<std::vector<float>>{{1}, {}, {2, 3}}},
        {"int_vector", std::vector<int32_t>{4, -5}},
        {"long_vector", std::vector<long>{6, -7}},
        {"vec2i", math::vec2<int>(1, 2)},
        {"vec2f", math::vec2<float>(1, 2)},
        {"vec3f", math::vec3<float>(1, 2, 3)},
        {"vec4f", math::vec4<float>(1, 2, 3, 4)},
        {"vec2d", math::vec2<double>(1, 2)},
        {"vec2d_vector", std::vector<math::vec2<double>>{{1, 2}, {3, 4}}},
        {"vec3d", math::vec3<double>(1, 2, 3)},
        {"vec4d", math::vec4<double>(1, 2, 3, 4)},
        {"vec4f_float_pair", std::make_pair(math::vec4<float>(1, 2, 3, 4), 5.0f)},
        {"parameter_map", deep},
        {"parameter_map_vector", std::vector<parameter_map>{deep, {}}},
        {"string_string_pair_vector", std::vector<std::pair<std::string, std::string>>{{"a", "b"}}},
        {"string_vector", std::vector<std::string>{"a", "", "c"}},
        {"double_vector", std::vector<double>{1e300}},
        {"double_vector_vector", std::vector<std::vector<double>>{{1}, {2}}},
        {"string_float_pair", std::make_pair(std::string("k"), 0.5f)},
        {"string_any_pair_vector", std::vector<std::pair<std::wstring, boost::any>>{{L"w\u00e9", 3.0}, {L"", boost::any()}}},
        {"any_vector", std::vector<boost::any>{1.0, std::string("s"), boost::any()}},
        {"interpolation_curve_builder_d", builder},
        {"int_int_map", std::map<int32_t, int32_t>{{1, 2}, {-3, 4}}},
    };
    for (const auto& [tag, value] : cases) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(stored_tag(value), tag);
        const std::string bytes = save(value);
        EXPECT_NE(after_string(bytes, tag), std::string::npos);
        const boost::any loaded = load(bytes);
        EXPECT_EQ(loaded.type(), value.type());
        EXPECT_EQ(save(loaded), bytes) << "a second save gives the same bytes";
    }
    // Equal bytes after a second save would not reveal a field that saving leaves out, so these
    // values are also compared directly.
    EXPECT_EQ(boost::any_cast<numeric::InterpolationCurveBuilder<double>>(load(save(builder))), builder);
    EXPECT_EQ(boost::any_cast<std::vector<long>>(load(save(std::vector<long>{6, -7}))), (std::vector<long>{6, -7}));
}

TEST(TaggedAny, WideTextsAreStoredNarrowAndKeysOfAnyPairsStayWide)
{
    EXPECT_EQ(boost::any_cast<std::string>(load(save(std::wstring(L"abc")))), "abc");
    // The explicit length 5 takes the embedded NUL and "cd" into the wide string; narrowing then
    // cuts at the NUL.
    EXPECT_EQ(boost::any_cast<std::string>(load(save(std::wstring(L"ab\0cd", 5)))), "ab");
    EXPECT_EQ(boost::any_cast<std::string>(load(save(std::wstring(L"\u00e9\U0001F600")))), "\xC3\xA9\xF0\x9F\x98\x80");

    using wide_pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    using narrow_pairs = std::vector<std::pair<std::string, std::string>>;
    // Even an empty list gets the narrow tag, because the tag follows the held type and not the
    // elements.
    EXPECT_EQ(stored_tag(wide_pairs{}), "string_string_pair_vector");
    EXPECT_EQ(boost::any_cast<narrow_pairs>(load(save(wide_pairs{{L"a", L"b"}, {L"c", L"d"}}))),
              (narrow_pairs{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(boost::any_cast<narrow_pairs>(load(save(std::vector<std::pair<std::wstring, std::string>>{{L"x", "y"}}))),
              (narrow_pairs{{"x", "y"}}));
    EXPECT_EQ(boost::any_cast<std::vector<std::string>>(load(save(std::vector<std::wstring>{L"p", L"q"}))),
              (std::vector<std::string>{"p", "q"}));
    const auto pair = boost::any_cast<std::pair<std::string, float>>(load(save(std::make_pair(std::wstring(L"k"), 2.0f))));
    EXPECT_EQ(pair.first, "k");
    EXPECT_EQ(pair.second, 2.0f);

    using any_pairs = std::vector<std::pair<std::wstring, boost::any>>;
    // The tag string_any_pair_vector does not begin with "wstring", so the keys stay wide. The any
    // beside each key goes through save_any on its own and has its text narrowed.
    const auto loaded = boost::any_cast<any_pairs>(load(save(any_pairs{{L"\u00e9t\u00e9", std::wstring(L"v")}})));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].first, L"\u00e9t\u00e9");
    EXPECT_EQ(boost::any_cast<std::string>(loaded[0].second), "v");
}

TEST(TaggedAny, WideTextsTakeTwoBytesPerUtf16Unit)
{
    // a wide text inside a pair key is stored as its UTF-16 unit count, then the units
    using any_pairs = std::vector<std::pair<std::wstring, boost::any>>;
    const std::string bytes = save(any_pairs{{L"A\U0001F600", boost::any()}});
    // Two characters make three units: 0x0041, then 0xD83D and 0xDE00 for U+1F600. An 8-byte count
    // and three units, low byte first, make 8 + 6 = 14 bytes. The length is passed because the
    // literal contains NULs.
    const std::string units("\x03\0\0\0\0\0\0\0A\0\x3D\xD8\x00\xDE", 14);
    EXPECT_NE(bytes.find(units), std::string::npos);
}

TEST(TaggedAny, EmptyAnysAndLongValues)
{
    const std::string empty = save(boost::any());
    EXPECT_EQ(after_string(empty, "empty"), empty.size()) << "the tag alone";
    // A stored empty any does not clear its target. The load helper returns an empty any for it
    // only because it starts from a fresh one.
    boost::any five = 5;
    load_from_bytes(empty, five);
    EXPECT_EQ(boost::any_cast<int>(five), 5);

    // A long takes 4 bytes in the archive whatever its size in memory: -2 gives FE FF FF FF, low
    // byte first.
    const std::string stored = save(long(-2));
    const size_t value_at = after_string(stored, "long");
    ASSERT_EQ(value_at + 4, stored.size()) << "4 bytes after the tag";
    EXPECT_EQ(stored.substr(value_at), std::string("\xFE\xFF\xFF\xFF", 4));
    // Neither 2^40 nor -2^35 fits in 32 bits; saving throws instead of cutting the number, for a
    // single long and for a vector element alike.
    EXPECT_THROW(save(long(1) << 40), std::runtime_error);
    EXPECT_THROW(save(std::vector<long>{1, -(long(1) << 35)}), std::runtime_error);
}

TEST(TaggedAny, UnknownTypesAndTagsAreRefused)
{
    try {
        save(std::complex<double>(1, 2));
        FAIL() << "saved a type without a tag";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("complex"), std::string::npos) << error.what();
    }
    // The map's own type has a tag, so the refusal comes from the value inside it.
    EXPECT_THROW(save(parameter_map{{"inside", std::complex<double>()}}), std::runtime_error);

    std::string bytes = save(2.5);
    // Stepping back 6 from the end of the tag gives its first letter. The replacement also has 6
    // letters, so the stored length still fits and the load gets as far as the table lookup.
    const size_t tag_at = after_string(bytes, "double") - 6;
    bytes.replace(tag_at, 6, "dubble");
    try {
        load(bytes);
        FAIL() << "loaded an unknown tag";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("dubble"), std::string::npos);
    }
}

TEST(TaggedAny, ParameterMapsHaveTheirExportKeyAndStayValues)
{
    EXPECT_STREQ(boost::serialization::guid<parameter_map>(), "kx_parameter_map_t");
    const boost::serialization::extended_type_info* registered =
        boost::serialization::extended_type_info::find("kx_parameter_map_t");
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered, &boost::serialization::singleton<
                              boost::serialization::extended_type_info_typeid<parameter_map>>::get_const_instance());

    // one map object written twice, changed between (a row variable refilled per row), reads back twice
    parameter_map row{{"a", int32_t(1)}};
    std::ostringstream out(std::ios::binary);
    {
        boost::archive::binary_oarchive archive(out);
        archive << row;
        row["a"] = int32_t(2);
        row["b"] = std::string("x");
        archive << row;
        const parameter_map* pointer = &row;
        archive << pointer;
    }
    const std::string bytes = out.str();
    memory_source source(bytes.data(), bytes.size());
    archive::input_scope scope(&source);
    boost::archive::binary_iarchive archive(source);
    parameter_map first, second;
    parameter_map* third = nullptr;
    archive >> first >> second >> third;
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(boost::any_cast<int32_t>(first.at("a")), 1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(boost::any_cast<int32_t>(second.at("a")), 2);
    EXPECT_EQ(boost::any_cast<std::string>(second.at("b")), "x");
    ASSERT_NE(third, nullptr) << "through a pointer too";
    EXPECT_EQ(third->size(), 2u);
    // Loading through a pointer allocates a new map that the caller owns; with tracking off it is
    // not an alias of second.
    delete third;
}

// for_each_tag makes 37 visits, two of them for string_string_pair_vector, which leaves 36
// entries. One list fills both tables, so adding a tag changes both sizes.
TEST(TaggedAny, RegistriesHoldEveryTagOnce)
{
    const auto& saving = AnySerializerRegistry<boost::archive::binary_oarchive>::table();
    const auto& loading = AnySerializerRegistry<boost::archive::binary_iarchive>::table();
    EXPECT_EQ(saving.size(), 36u);
    EXPECT_EQ(loading.size(), 36u);
    EXPECT_EQ(&saving, &AnySerializerRegistry<boost::archive::binary_oarchive>::table()) << "built once";
    EXPECT_EQ(saving.count("string_string_pair_vector"), 1u);
}

TEST(TaggedAny, NestingIsCapped)
{
    // 200 vectors and the int make 201 levels, below the limit of 256. The saves after the refused
    // one also depend on the depth count having gone back down while the exception unwound.
    EXPECT_EQ(save(load(save(nested_vectors(200)))), save(nested_vectors(200)));
    EXPECT_THROW(save(nested_vectors(max_any_depth + 5)), std::runtime_error);

    // splice more levels into stored bytes than a save would write
    const std::string one = save(nested_vectors(1)), two = save(nested_vectors(2));
    // The bytes of two are those of one with a further vector inserted, so the first difference
    // marks a place where that insert can be repeated.
    size_t split = 0;
    while (one[split] == two[split])
        ++split;
    const std::string level = two.substr(split, two.size() - one.size());
    std::string deep = one.substr(0, split);
    for (int i = 0; i < 400; ++i)
        deep += level;
    deep += one.substr(split);
    EXPECT_THROW(load(deep), std::runtime_error);
    // The same splice with 101 vectors loads and equals a normal save, so the refusal of the 401
    // above comes from depth and not from broken bytes.
    std::string fine = one.substr(0, split);
    for (int i = 0; i < 100; ++i)
        fine += level;
    fine += one.substr(split);
    EXPECT_EQ(save(load(fine)), save(nested_vectors(101)));
}

TEST(TaggedAny, HostileCountsAndTruncatedBytesFailCleanly)
{
    std::string bytes = save(std::vector<float>{1, 2});
    const size_t count_at = after_string(bytes, "float_vector");
    // Overwrites the 8-byte count with 2^60 and leaves the data as short as before. std::bad_alloc
    // and std::length_error are not runtime_errors, so the check fails if the load gets as far as
    // a failed allocation.
    const uint64_t huge = uint64_t(1) << 60;
    std::memcpy(&bytes[count_at], &huge, 8);
    EXPECT_THROW(load(bytes), std::runtime_error);

    std::string text = save(std::string("abc"));
    std::memcpy(&text[after_string(text, "string")], &huge, 8);
    EXPECT_THROW(load(text), std::runtime_error);

    std::string map = save(parameter_map{{"a", 1.0}, {"b", std::vector<std::string>{"x", "y"}}});
    const size_t map_count_at = after_string(map, "parameter_map");
    std::memcpy(&map[map_count_at], &huge, 8);
    EXPECT_THROW(load(map), std::runtime_error);

    // The mixed content puts cuts inside tags, counts, text and numbers. Each proper prefix has to
    // throw, even the one lacking only the last byte. The 9 survives because the wrapper loads
    // into a local before assigning.
    const std::string whole = save(parameter_map{{"a", 1.0}, {"b", std::vector<boost::any>{std::wstring(L"w"), 3}}});
    for (size_t length = 0; length < whole.size(); ++length) {
        boost::any kept = 9;
        EXPECT_ANY_THROW(load_from_bytes(whole.substr(0, length), kept)) << length;
        EXPECT_EQ(boost::any_cast<int>(kept), 9) << "a refused load leaves the value whole";
    }
}

} // namespace
} // namespace kx
