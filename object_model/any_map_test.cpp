// Property map reads: exact types, missing keys, order.
#include "object_model/any_map.h"

#include <gtest/gtest.h>

#include <vector>

using namespace iface;

// Exercises typed reads from a property map: the requested type has to match the stored one, a
// missing key raises an error that carries the key, and a reference read reaches the stored value
// itself.
TEST(AnyMap, ReadsOnlyTheStoredType)
{
    any_map map;
    map["n"] = std::int32_t(3);
    EXPECT_EQ(any_map_get<std::int32_t>(map, "n"), 3);
    EXPECT_THROW(any_map_get<float>(map, "n"), boost::bad_any_cast);
    // An empty boost::any is still an entry, so the read fails on its type and not as a missing
    // key.
    map["empty"] = boost::any();
    EXPECT_THROW(any_map_get<std::int32_t>(map, "empty"), boost::bad_any_cast);
}

TEST(AnyMap, MissingKeyNamesTheKey)
{
    const any_map map;
    for (const std::string key : {"absent", ""}) {
        try {
            any_map_get<std::int32_t>(map, key);
            FAIL() << "no exception for " << key;
        } catch (const key_not_found& e) {
            EXPECT_EQ(std::string(e.what()), "key not found in any_map: " + key);
        }
    }
}

TEST(AnyMap, ReferencesReadIntoTheMap)
{
    any_map map;
    const std::string text = "stored";
    map["t"] = text; // stored from a read-only object, read back as the plain type
    const std::string& ref = any_map_get<const std::string&>(map, "t");
    // Equal addresses show that the read gave the stored string and not a copy.
    EXPECT_EQ(&ref, &boost::any_cast<const std::string&>(map["t"]));
    any_map_get<std::string&>(map, "t") = "changed";
    EXPECT_EQ(any_map_get<std::string>(map, "t"), "changed");
}

TEST(AnyMap, IteratesInByteOrderAndReplaces)
{
    any_map map;
    map["b"] = 1;
    map["a"] = 2;
    map["ab"] = 3;
    map["a"] = 4;
    std::vector<std::string> keys;
    for (auto& entry : map)
        keys.push_back(entry.first);
    // Four assignments leave three entries, and "a" sorts before "ab" because a prefix comes
    // first.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "b"}));
    EXPECT_EQ(any_map_get<int>(map, "a"), 4);
}
