#include "object_model/guid.h"

#include <gtest/gtest.h>

#include <set>

#include "object_model/test_bytes.h"

using namespace iface;

TEST(Guid, TextGivesBytesInTextOrder)
{
    const std::string expected = test_bytes::hex("43 D4 FF 6A 03 8F 4D 67 B1 93 8D 21 B1 4D A8 BC");
    for (const char* text : {"{43D4FF6A-038F-4d67-B193-8D21B14DA8BC}", "{43D4FF6A-038F-4D67-B193-8D21B14DA8BC}",
                             "{43d4ff6a-038f-4d67-b193-8d21b14da8bc}", "43D4FF6A-038F-4d67-B193-8D21B14DA8BC"}) {
        const guid_t id = guid_t::parse(text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(id.data), 16), expected) << text;
    }
}

TEST(Guid, ConstantsAreFixedAtBuildTime)
{
    constexpr guid_t id = "{F39ECE85-3AF5-444c-857E-337C7401A53F}"_guid;
    static_assert(id.data[0] == 0xF3 && id.data[15] == 0x3F, "parsed at compile time");
    EXPECT_EQ(id, guid_t::parse("{f39ece85-3af5-444C-857e-337c7401a53f}"));
}

TEST(Guid, MalformedTextIsRejected)
{
    for (const char* text : {"", "{}", "{43D4FF6A-038F-4d67-B193-8D21B14DA8B}", "{43D4FF6A-038F-4d67-B193-8D21B14DA8BCC}",
                             "{43D4FF6A+038F-4d67-B193-8D21B14DA8BC}", "{43D4FF6A-038F-4d67-B193-8D21B14DA8BG}",
                             "[43D4FF6A-038F-4d67-B193-8D21B14DA8BC]"}) {
        EXPECT_THROW(guid_t::parse(std::string(text)), std::invalid_argument) << text;
    }
}

TEST(Guid, OrdersAsUnsignedBytes)
{
    const guid_t low = guid_t::parse("{1B0392AD-BC33-4b95-8094-D69C6B48BD46}");
    const guid_t high = guid_t::parse("{F39ECE85-3AF5-444c-857E-337C7401A53F}");
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);

    const guid_t last7f = guid_t::parse("{00000000-0000-0000-0000-00000000007F}");
    const guid_t last80 = guid_t::parse("{00000000-0000-0000-0000-000000000080}");
    EXPECT_TRUE(last7f < last80);
    std::set<guid_t> ordered{last80, high, last7f, low};
    EXPECT_EQ(*ordered.begin(), last7f);
    EXPECT_EQ(*ordered.rbegin(), high);
}

TEST(Guid, EqualityComparesAllBytes)
{
    guid_t a = guid_t::parse("{00000000-0000-0000-0000-000000000001}");
    guid_t b = a;
    EXPECT_EQ(a, b);
    b.data[15] = 2;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<guid_t>()(a), std::hash<guid_t>()(b));
}
