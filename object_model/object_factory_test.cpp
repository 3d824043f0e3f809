// Basic and multi class registries.
#include "object_model/object_factory.h"

#include <gtest/gtest.h>

#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"

using namespace iface;

namespace {

const guid_t class_a = "{00000000-0000-0000-0000-0000000000A1}"_guid;
const guid_t class_b = "{00000000-0000-0000-0000-0000000000B2}"_guid;

// A registration whose create function makes a text object holding `tag`.
any_map registration(const guid_t& clsid, const std::string& tag)
{
    any_map info = make_class_info(tag, interface_ids<i_string_t>());
    info["clsid"] = clsid;
    info["create_function"] = create_function(
        [tag](const iptr<i_unknown_t>& outer, const iptr<i_unknown_map_t>&, const guid_t& iid, void* out) {
            return basic_string_t::create(outer, tag, iid, out);
        });
    info["deserialize_function"] = deserialize_function(deserialize_object<basic_string_t>);
    return info;
}

std::string made_by(const iptr<i_object_factory_t>& factory, const guid_t& clsid)
{
    iptr<i_string_t> text;
    EXPECT_TRUE(factory->create(clsid, nullptr, nullptr, i_string_t::iid, text.slot()));
    return text ? text->str() : "";
}

iptr<i_object_factory_t> make_multi(const factory_set& factories)
{
    iptr<i_object_factory_t> multi;
    EXPECT_TRUE(multi_object_factory_t::create(nullptr, factories, i_object_factory_t::iid, multi.slot()));
    return multi;
}

} // namespace

TEST(BasicObjectFactory, KnowsTextAndObjectMapFromTheStart)
{
    auto factory = make_basic_factory();
    ASSERT_EQ(factory->classes().size(), 2u);
    EXPECT_EQ(*factory->classes().begin(), basic_string_t::class_id);
    EXPECT_EQ(*factory->classes().rbegin(), basic_unknown_map_t::class_id);
    EXPECT_EQ(made_by(factory, basic_string_t::class_id), "");
    EXPECT_EQ(any_map_get<std::string>(factory->class_info(basic_unknown_map_t::class_id), "class_name"),
              "basic_unknown_map");
}

TEST(BasicObjectFactory, SecondRegistrationThrowsAndKeepsTheFirst)
{
    auto factory = make_basic_factory();
    int inits = 0;
    factory->register_class(class_a, any_map_get<create_function>(registration(class_a, "first"), "create_function"),
                            {}, deserialize_object<basic_string_t>, [&] { ++inits; });
    EXPECT_EQ(inits, 1);
    EXPECT_THROW(factory->register_class(registration(class_a, "second")),
                 i_object_factory_t::class_already_registered);
    EXPECT_THROW(factory->register_class(class_a, nullptr, {}, nullptr, [&] { ++inits; }),
                 i_object_factory_t::class_already_registered);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(made_by(factory, class_a), "first");
}

TEST(BasicObjectFactory, RegistersFromAMapAndKeepsTheMap)
{
    auto factory = make_basic_factory();
    int inits = 0;
    any_map with_init = registration(class_a, "a");
    with_init["init_function"] = init_function([&] { ++inits; });
    factory->register_class(with_init);
    EXPECT_EQ(inits, 1);
    const any_map& stored = factory->class_info(class_a);
    for (const char* key : {"clsid", "create_function", "deserialize_function", "init_function", "class_name"})
        EXPECT_EQ(stored.count(key), 1u) << key;

    any_map odd_init = registration(class_b, "b");
    odd_init["init_function"] = std::int32_t(3); // another type: no init function, still registered
    factory->register_class(odd_init);
    EXPECT_EQ(made_by(factory, class_b), "b");
}

TEST(BasicObjectFactory, MapWithoutAKeyNamesTheFirstMissingKey)
{
    for (const char* missing : {"clsid", "create_function", "deserialize_function"}) {
        auto factory = make_basic_factory();
        any_map info = registration(class_a, "a");
        info.erase(missing);
        try {
            factory->register_class(info);
            FAIL() << missing;
        } catch (const key_not_found& e) {
            EXPECT_EQ(std::string(e.what()), std::string("key not found in any_map: ") + missing);
        }
        EXPECT_EQ(factory->classes().size(), 2u);
    }
}

TEST(BasicObjectFactory, UnknownClassThrowsEverywhere)
{
    auto factory = make_basic_factory();
    auto multi = make_multi({factory});
    for (auto& registry : {factory, multi}) {
        iptr<i_unknown_t> out;
        EXPECT_THROW(registry->create(class_a, nullptr, nullptr, i_unknown_t::iid, out.slot()),
                     i_object_factory_t::class_not_registered);
        EXPECT_THROW(registry->deserialize(class_a, nullptr, nullptr, out), i_object_factory_t::class_not_registered);
        EXPECT_THROW(registry->class_info(class_a), i_object_factory_t::class_not_registered);
    }
}

TEST(BasicObjectFactory, EmptyFunctionsFailWhenCalled)
{
    auto factory = make_basic_factory();
    factory->register_class(class_a, nullptr, {}, nullptr, nullptr);
    iptr<i_unknown_t> out;
    EXPECT_THROW(factory->create(class_a, nullptr, nullptr, i_unknown_t::iid, out.slot()), std::bad_function_call);
}

TEST(MultiObjectFactory, AnswersForTheUnionOfItsChain)
{
    auto first = make_basic_factory();
    auto second = make_basic_factory();
    first->register_class(registration(class_a, "a"));
    second->register_class(registration(class_b, "b"));
    auto multi = make_multi({first, second});
    EXPECT_EQ(multi->classes(), (guid_set{class_a, class_b, basic_string_t::class_id, basic_unknown_map_t::class_id}));
    EXPECT_EQ(made_by(multi, class_a), "a");
    EXPECT_EQ(made_by(multi, class_b), "b");
    EXPECT_EQ(any_map_get<std::string>(multi->class_info(class_b), "class_name"), "b");
}

TEST(MultiObjectFactory, OwnRegistrationOverridesTheChainOnce)
{
    auto chained = make_basic_factory();
    chained->register_class(registration(class_a, "chained"));
    auto multi = make_multi({chained});
    multi->register_class(registration(class_a, "own"));
    EXPECT_EQ(made_by(multi, class_a), "own");
    EXPECT_THROW(multi->register_class(registration(class_a, "again")), i_object_factory_t::class_already_registered);
    EXPECT_EQ(made_by(multi, class_a), "own");
}

TEST(MultiObjectFactory, ReadsItsChainOnce)
{
    auto chained = make_basic_factory();
    auto multi = make_multi({chained});
    chained->register_class(registration(class_a, "late"));
    iptr<i_unknown_t> out;
    EXPECT_THROW(multi->create(class_a, nullptr, nullptr, i_unknown_t::iid, out.slot()),
                 i_object_factory_t::class_not_registered);
}

TEST(MultiObjectFactory, FailedRegistrationListsNothing)
{
    auto multi = make_multi({});
    any_map incomplete = registration(class_a, "a");
    incomplete.erase("create_function");
    EXPECT_THROW(multi->register_class(incomplete), key_not_found);
    EXPECT_EQ(multi->classes().count(class_a), 0u);
}
