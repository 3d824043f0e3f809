// The node class table, the class information built from it, and the core's class registry.
#include "core/framework/class_table.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/framework/embree_device.h"
#include "core/framework/object_factory.h"
#include "core/framework/testing/node_body.h"
#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"

using namespace quorvel;
using namespace iface::literals;
using iface::any_map;
using iface::guid_set;
using iface::guid_t;
using iface::iptr;

namespace {

// What in a class information map disagrees with the class's row; empty when they agree.
std::string disagreement(const class_row_t& row, const any_map& info)
{
    // Each mismatch adds a fragment such as " ui-name;", so one failure message shows every
    // difference at once. Callers compare the result with "", which also prints the fragments when
    // the check fails.
    std::string found;
    // Only these three keys may appear. The loop rejects extras, while the checks below read the
    // required keys by name.
    for (const auto& entry : info)
        if (entry.first != "class_name" && entry.first != "ui-name" && entry.first != "supported_interfaces")
            found += " extra key " + entry.first + ";";
    if (any_map_get<std::string>(info, "class_name") != row.class_name)
        found += " class_name;";
    // The key may be absent, and that is right exactly when the row's name is null. Row 1 (plug)
    // has a null name, so a map without "ui-name" agrees and a map with one does not. When the key
    // is present, the null test has to come before the comparison, because a std::string must not
    // be compared with a null character pointer.
    auto ui_name = info.find("ui-name");
    if (ui_name == info.end() ? row.ui_name != nullptr
                              : !row.ui_name || boost::any_cast<const std::string&>(ui_name->second) != row.ui_name)
        found += " ui-name;";
    // The count becomes a bool, so it can be compared directly with the row's flag. A mismatch
    // either way is reported: a marker the row does not ask for, or a marked row without it.
    const bool marked = any_map_get<const guid_set&>(info, "supported_interfaces").count(api::iids::i_deprecated_t);
    if (marked != row.deprecated)
        found += " deprecated marker;";
    return found;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so
// compile only in functions returning void. After a failed create the test goes on and the caller
// gets whatever the pointer holds, possibly null.
iptr<iface::i_object_factory_t> make_core_registry()
{
    iptr<iface::i_object_factory_t> registry;
    EXPECT_TRUE(object_factory_t::create(nullptr, iface::i_object_factory_t::iid, registry.slot()));
    return registry;
}

// A registry that only records what it is asked to register.
class recording_registry_t final : public iface::i_object_factory_t {
public:
    // One registration as it arrived. The name is copied out of the information map, so the record
    // does not depend on how long that map lives.
    struct call_t {
        guid_t clsid;
        std::string class_name;
        bool has_init;
    };
    // Calls are kept in order of arrival, which is what the order test reads.
    std::vector<call_t> calls;

    bool query_interface(const guid_t&, void*) override { return false; }
    // The counts are constants and release deletes nothing: the object lives on the test's stack
    // and ends with its scope, whatever references are taken on it.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    // Reaching this overload fails the running test without stopping it. Registration is expected
    // to go through the overload below, with id, functions and information passed separately.
    void register_class(const any_map&) override { ADD_FAILURE() << "node classes register with explicit arguments"; }
    void register_class(const guid_t& clsid, const iface::create_function&, const any_map& info,
                        const iface::deserialize_function&, const iface::init_function& init) override
    {
        // Converting the init function to bool tells whether it holds a target. The create and
        // deserialize functions are not recorded; the test with the basic factory exercises those
        // by calling them.
        calls.push_back({clsid, any_map_get<std::string>(info, "class_name"), static_cast<bool>(init)});
    }
    bool create(const guid_t&, const iptr<iface::i_unknown_t>&, const iptr<iface::i_unknown_map_t>&, const guid_t&,
                void*) override
    {
        return false;
    }
    bool deserialize(const guid_t&, const iptr<iface::i_unknown_t>&, const iptr<iface::i_serializer_t>&,
                     iptr<iface::i_unknown_t>&) override
    {
        return false;
    }
    // Stays empty even after registrations, which go to `calls` alone.
    const guid_set& classes() const override { return none_; }
    const any_map& class_info(const guid_t&) const override { throw class_not_registered(); }

private:
    guid_set none_;
};

// Stand-ins for built node classes: each makes a text object naming the class.
bool make_float(const iptr<iface::i_unknown_t>& outer, const iptr<iface::i_unknown_map_t>&, const guid_t& iid,
                void* out)
{
    // Passes the outer object and interface id straight on, so the text class decides which
    // requests succeed. The settings map is ignored. All four fixture entries share this function,
    // so only the Float entry's text matches its class.
    return iface::basic_string_t::create(outer, "a Float", iid, out);
}

const any_map& float_info()
{
    // A function-local static is built on the first call, and each later call returns the same
    // object. The registration test relies on that fixed address to tell the registry's map from
    // this one.
    static const any_map info = node_class_info(api::clsids::Float, {api::iids::i_node1_t, api::iids::i_float_t});
    return info;
}

const any_map& old_pinhole_info()
{
    // The deprecated marker is not listed although row 30 is marked: node_class_info adds it from
    // the row and throws if the list names it.
    static const any_map info = node_class_info(clsids::PinholeCamera_Deprecated, {api::iids::i_node1_t});
    return info;
}

const any_map& plug_info()
{
    static const any_map info = node_class_info(api::clsids::plug, {api::iids::i_plug1_t});
    return info;
}

const guid_t stray_id = "{00000000-0000-0000-0000-0000000000A1}"_guid;

const any_map& stray_info()
{
    // Built with make_class_info directly, because node_class_info throws for an id that has no
    // row.
    static const any_map info = iface::make_class_info("Stray", {});
    return info;
}

// Keyed by class id, so iteration follows id order and not table order; that difference gives the
// order test its meaning. Each key repeats the id inside its entry. Only Float has a deserialize
// function, and the stray entry is there to be left out of registration.
const std::map<guid_t, node_class_t> fixture_classes{
    {api::clsids::Float, {api::clsids::Float, make_float, iface::deserialize_object<iface::basic_string_t>, float_info}},
    {clsids::PinholeCamera_Deprecated,
     {clsids::PinholeCamera_Deprecated, make_float, nullptr, old_pinhole_info}},
    {api::clsids::plug, {api::clsids::plug, make_float, nullptr, plug_info}},
    {stray_id, {stray_id, make_float, nullptr, stray_info}},
};

} // namespace

TEST(ClassTable, HoldsEveryRowInOrderUnderDistinctIds)
{
    const auto& table = class_table();
    // The loop below relies on the size, and a wrong one ends the test here. The literal 130 is
    // written out so that a change to class_count has to be made here as well.
    ASSERT_EQ(table.size(), 130u);
    std::set<guid_t> ids;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Places count from 1 and indexes from 0, so index 0 holds place 1 and index 129 holds
        // place 130.
        EXPECT_EQ(table[i].order, static_cast<int>(i + 1));
        EXPECT_TRUE(ids.insert(table[i].clsid).second) << "row " << table[i].order << " repeats a class id";
        // Compares two bools, so it fails both when another row has the all-zero id and when row
        // 33 loses it.
        EXPECT_EQ(table[i].clsid.is_null(), table[i].order == 33) << "row " << table[i].order;
    }
}

TEST(ClassTable, SampledRowsFieldByField)
{
    // Several ids are spelled out instead of taken from clsids, so an accidental edit to such a
    // constant shows up here. The sample includes rows that are easy to mix up: 21 and 24 share a
    // class name under different ids, and 47 and 48 share a shown name.
    const class_row_t expected[] = {
        {1, "plug", nullptr, api::clsids::plug, false},
        {21, "DielectricMedium", nullptr, "{5DE06ACD-12CD-4ccd-B669-575E2911688B}"_guid, true},
        {24, "DielectricMedium", "Dielectric Medium", "{BC5DCF8D-6B73-4E81-AD22-671C95B0098A}"_guid, false},
        {30, "PinholeCamera", "Pinhole Camera - Deprecated", "{0BD33516-84BB-4e67-B790-316CB797D42E}"_guid, true},
        {33, "SunSkyEnvironment", "Sun-Sky Environment-Deprecated", guid_t{}, true},
        {47, "IntegratorRenderer - Deprecated", "Integrator Renderer - Deprecated",
         "{3185E7CB-3560-44d0-92B1-07BB58837FB1}"_guid, true},
        {48, "IntegratorRenderer", "Integrator Renderer - Deprecated", "{BD8C2425-C473-479A-9AB9-D64F34DC37D4}"_guid,
         true},
        {63, "Point", nullptr, api::clsids::Point, true},
        {92, "RGBSpectrum", "RGB Color", api::clsids::RGBSpectrum, false},
        {127, "TurbolenceTexture", "Turbolence Texture", api::clsids::TurbolenceTexture, false},
        {130, "VDBVec3fGrid", "VDB Vec3f Grid", "{B32FE568-92B2-4794-9323-A33279554063}"_guid, false},
    };
    for (const class_row_t& want : expected) {
        // Place 130 becomes index 129. at() throws for a place outside the table instead of
        // reading past its end.
        const class_row_t& row = class_table().at(want.order - 1);
        SCOPED_TRACE("row " + std::to_string(want.order));
        EXPECT_STREQ(row.class_name, want.class_name);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two character pointers would compare
        // addresses.
        if (want.ui_name)
            EXPECT_STREQ(row.ui_name, want.ui_name);
        else
            EXPECT_EQ(row.ui_name, nullptr);
        EXPECT_EQ(row.clsid, want.clsid);
        EXPECT_EQ(row.deprecated, want.deprecated);
    }
}

TEST(ClassTable, DeprecatedMarksAndMissingUiNames)
{
    std::vector<int> deprecated, without_ui_name;
    for (const class_row_t& row : class_table()) {
        if (row.deprecated)
            deprecated.push_back(row.order);
        if (!row.ui_name)
            without_ui_name.push_back(row.order);
    }
    // The two lists overlap but neither follows from the other. Rows 30, 33, 47 and 48 are
    // deprecated yet have a shown name, while rows 1, 70 and 79 are current and have none. Adding
    // or marking a row means updating the list concerned.
    EXPECT_EQ(deprecated, (std::vector<int>{21, 22, 30, 33, 47, 48, 51, 54, 55, 63, 65, 72, 73, 74, 90, 111, 112, 113}));
    EXPECT_EQ(without_ui_name, (std::vector<int>{1, 21, 22, 51, 54, 55, 63, 65, 70, 72, 73, 74, 79, 90, 111, 112, 113}));
}

TEST(ClassTable, FindsRowsByClassId)
{
    // The all-zero id is a real key here, so it must find row 33 and not be treated as "no id".
    ASSERT_NE(find_class_row(guid_t{}), nullptr);
    EXPECT_EQ(find_class_row(guid_t{})->order, 33);
    ASSERT_NE(find_class_row(api::clsids::PinholeCamera), nullptr);
    EXPECT_EQ(find_class_row(api::clsids::PinholeCamera)->order, 31);
    EXPECT_EQ(find_class_row(clsids::PinholeCamera_Deprecated)->order, 30);
    // The text class is registered by the object model and has no row, so the lookup gives null.
    // The next check does the same with an interface id.
    EXPECT_EQ(find_class_row(iface::basic_string_t::class_id), nullptr);
    EXPECT_EQ(find_class_row(iface::i_object_factory_t::iid), nullptr);
}

TEST(NodeClassInfo, AgreesWithEveryRow)
{
    const guid_set interfaces{api::iids::i_node1_t, iface::i_serializable_t::iid};
    for (const class_row_t& row : class_table()) {
        const any_map info = node_class_info(row.clsid, interfaces);
        EXPECT_EQ(disagreement(row, info), "") << "row " << row.order;
        guid_set expected = interfaces;
        if (row.deprecated)
            expected.insert(api::iids::i_deprecated_t);
        // Compares the whole set, since disagreement() looks only at the marker: an interface
        // dropped or added on the way would show up here.
        EXPECT_EQ(any_map_get<const guid_set&>(info, "supported_interfaces"), expected) << "row " << row.order;
    }
}

TEST(NodeClassInfo, RefusesWhatWouldDisagreeWithTheTable)
{
    EXPECT_THROW(node_class_info(stray_id, {api::iids::i_node1_t}), std::logic_error);
    // a class cannot mark itself deprecated, nor a deprecated row lose the mark
    EXPECT_THROW(node_class_info(api::clsids::Float, {api::iids::i_node1_t, api::iids::i_deprecated_t}),
                 std::logic_error);
    // Point is row 63 and is marked, so the resulting set would be the right one, yet naming the
    // marker still throws.
    EXPECT_THROW(node_class_info(api::clsids::Point, {api::iids::i_deprecated_t}), std::logic_error);
}

TEST(NodeClassInfo, EveryAnnouncedClassAgreesWithItsRow)
{
    for (const auto& entry : node_classes()) {
        const node_class_t& node_class = entry.second;
        const class_row_t* row = find_class_row(node_class.clsid);
        // ASSERT, because the lines below dereference the row.
        ASSERT_NE(row, nullptr) << "a node class outside the class table: "
                                << any_map_get<std::string>(node_class.class_info(), "class_name");
        EXPECT_EQ(disagreement(*row, node_class.class_info()), "") << "row " << row->order;
        // Unlike the fixture entries, an announced class must bring both functions.
        EXPECT_TRUE(node_class.create) << "row " << row->order;
        EXPECT_TRUE(node_class.deserialize) << "row " << row->order;
    }
}

TEST(NodeClassInfo, EveryAnnouncedClassAggregatesOnlyThroughUnknown)
{
    constexpr guid_t answered_by_none = "{3F1C9A52-6D0B-4E77-A1C4-58B2E9D07F13}"_guid;
    // geometry nodes make their Embree scenes when they are made
    if (!embree::device())
        embree::init_device();
    for (const auto& entry : node_classes()) {
        const std::string name = any_map_get<std::string>(entry.second.class_info(), "class_name");
        SCOPED_TRACE(name);
        // plug is probed through its own interface, and every other announced class through
        // i_node1_t.
        const guid_t answered = entry.first == api::clsids::plug ? api::i_plug1_t::iid : api::i_node1_t::iid;
        EXPECT_TRUE(quorvel::testing::aggregates_only_through_unknown(quorvel::testing::registered_create(entry.first),
                                                                      quorvel::testing::make_node(api::clsids::Float),
                                                                      answered, answered_by_none));
    }
}

TEST(NodeClassRegistration, FollowsTheTableOrderWithEmptyInitFunctions)
{
    recording_registry_t registry;
    // Four entries go in and three calls come out: the stray class is skipped without an error.
    register_node_classes(registry, fixture_classes);
    // by class id the order would be PinholeCamera_Deprecated, plug, Float; the stray class is in no row
    ASSERT_EQ(registry.calls.size(), 3u);
    const guid_t order[] = {api::clsids::plug, clsids::PinholeCamera_Deprecated, api::clsids::Float};
    const char* names[] = {"plug", "PinholeCamera", "Float"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(registry.calls[i].clsid, order[i]) << i;
        EXPECT_EQ(registry.calls[i].class_name, names[i]);
        EXPECT_FALSE(registry.calls[i].has_init) << i;
    }
}

TEST(NodeClassRegistration, RegistersEachClassWithItsOwnFunctionsAndInformation)
{
    auto registry = iface::make_basic_factory();
    register_node_classes(*registry, fixture_classes);
    // The basic factory starts with two classes, and three of the four fixtures have rows, which
    // makes five.
    EXPECT_EQ(registry->classes().size(), 2u + 3u);
    EXPECT_EQ(registry->classes().count(stray_id), 0u);
    EXPECT_NE(&registry->class_info(api::clsids::Float), &float_info()) << "the registry keeps a copy";
    EXPECT_EQ(disagreement(*find_class_row(api::clsids::Float), registry->class_info(api::clsids::Float)), "");

    iptr<iface::i_string_t> made;
    ASSERT_TRUE(registry->create(api::clsids::Float, nullptr, nullptr, iface::i_string_t::iid, made.slot()));
    EXPECT_EQ(made->str(), "a Float");
    iptr<iface::i_unknown_t> empty;
    // Null outer object and null serializer are enough for this call: it succeeds and fills the
    // slot with an object that answers i_string_t.
    EXPECT_TRUE(registry->deserialize(api::clsids::Float, nullptr, nullptr, empty));
    EXPECT_TRUE(iface::query<iface::i_string_t>(empty));
}

TEST(CoreRegistry, ClassInfoNamesItAndItsTwoInterfaces)
{
    const any_map& info = object_factory_t::class_info();
    // Exactly two keys, so the registry carries no "ui-name".
    EXPECT_EQ(info.size(), 2u);
    EXPECT_EQ(any_map_get<std::string>(info, "class_name"), "quorvel_object_factory");
    // The parentheses around the expected set keep the preprocessor from splitting the macro
    // argument at the comma inside the braces.
    EXPECT_EQ(any_map_get<const guid_set&>(info, "supported_interfaces"),
              (guid_set{iface::i_unknown_t::iid, iface::i_object_factory_t::iid}));
}

TEST(CoreRegistry, AnswersItsOuterObjectAndTheAggregatedRegistryOnly)
{
    iptr<iface::i_unknown_t> registry;
    ASSERT_TRUE(object_factory_t::create(nullptr, iface::i_unknown_t::iid, registry.slot()));
    auto factory = iface::query<iface::i_object_factory_t>(registry);
    ASSERT_TRUE(factory);
    // Compared as plain addresses: the registry interface sits on a different object from the
    // outer one, although identity() leads from it back to the outer object.
    EXPECT_NE(static_cast<void*>(factory.get()), static_cast<void*>(registry.get()));
    EXPECT_EQ(iface::identity(factory), registry);

    // references taken on the registry interface count on the registry's outer object
    const std::int32_t count = registry->add_ref();
    // If the add_ref above returned 3, this one returns 4, and the two releases return 3 and then
    // 2, leaving the count as it was.
    EXPECT_EQ(factory->add_ref(), count + 1);
    EXPECT_EQ(registry->release(), count);
    EXPECT_EQ(factory->release(), count - 1);

    const guid_t others[] = {iface::i_serializable_t::iid, iface::i_unknown_map_t::iid, iface::i_string_t::iid,
                             api::iids::i_node1_t, api::iids::i_quorvel_t, api::iids::i_deprecated_t};
    for (const guid_t& iid : others) {
        // Starts non-null so that the check for null proves a refused query clears the slot. A
        // refused create inside an outer object behaves differently and leaves the slot alone, as
        // the next test shows.
        iptr<iface::i_unknown_t> out = registry;
        EXPECT_FALSE(registry->query_interface(iid, out.slot()));
        EXPECT_FALSE(out);
        out = registry;
        EXPECT_FALSE(factory->query_interface(iid, out.slot()));
        EXPECT_FALSE(out);
    }

    iptr<iface::i_string_t> not_made;
    EXPECT_FALSE(object_factory_t::create(nullptr, iface::i_string_t::iid, not_made.slot()));
    EXPECT_FALSE(not_made);
}

TEST(CoreRegistry, MadeInsideAnOuterObjectOnlyThroughIUnknown)
{
    iptr<iface::i_unknown_t> outer;
    ASSERT_TRUE(iface::basic_string_t::create(nullptr, "outer", iface::i_unknown_t::iid, outer.slot()));

    // Filled with another factory first, and `before` keeps a second reference to it, so an
    // overwritten or cleared slot would be noticed.
    iptr<iface::i_object_factory_t> slot = iface::make_basic_factory();
    const iptr<iface::i_object_factory_t> before = slot;
    EXPECT_FALSE(object_factory_t::create(outer, iface::i_object_factory_t::iid, slot.slot()));
    EXPECT_EQ(slot, before) << "the out slot stays untouched";

    iptr<iface::i_unknown_t> part;
    // In aggregation the creator needs the part's own i_unknown_t, the one interface that does not
    // forward to the outer object. That is why this request succeeds where the one for the
    // registry interface was refused.
    ASSERT_TRUE(object_factory_t::create(outer, iface::i_unknown_t::iid, part.slot()));
    EXPECT_NE(part, outer);
    auto factory = iface::query<iface::i_object_factory_t>(part);
    ASSERT_TRUE(factory);
    // Seen through its registry interface, the part takes on the outer object's identity, and the
    // counts below move together for the same reason.
    EXPECT_EQ(iface::identity(factory), outer);
    const std::int32_t count = outer->add_ref();
    EXPECT_EQ(factory->add_ref(), count + 1);
    // These two releases balance the two add_ref calls above; without them the outer object would
    // never be freed.
    factory->release();
    outer->release();
    auto alone = make_core_registry();
    // A registry made inside another object must offer the same classes as one that stands alone.
    EXPECT_EQ(factory->classes(), alone->classes());
}

// Lists the table's classes that no node class provides yet: the list shrinks as classes are built.
TEST(CoreRegistry, RegistersExactlyTheTableClassesThatExist)
{
    auto registry = make_core_registry();
    ASSERT_TRUE(registry);
    std::size_t registered = 0, missing = 0;
    std::string list;
    for (const class_row_t& row : class_table()) {
        if (registry->classes().count(row.clsid)) {
            ++registered;
            continue;
        }
        ++missing;
        list += "\n  " + std::to_string(row.order) + " " + row.class_name;
    }
    // Printed for information only: a missing class does not fail the test.
    std::cout << "Table classes not yet built: " << missing << " of " << class_count << list << "\n";

    EXPECT_EQ(registered + missing, class_count);
    // the object model's text and object-map classes and the table's built classes, and nothing else
    EXPECT_EQ(registry->classes().size(), 2 + registered);
    EXPECT_EQ(registry->classes().count(iface::basic_string_t::class_id), 1u);
    EXPECT_EQ(registry->classes().count(iface::basic_unknown_map_t::class_id), 1u);
    // Counts announced classes that have a row, adding 1 or 0 for each. Equality with `registered`
    // means none of them was lost on the way to the registry; those without a row are caught by
    // EveryAnnouncedClassAgreesWithItsRow.
    std::size_t announced_in_table = 0;
    for (const auto& entry : node_classes())
        announced_in_table += find_class_row(entry.first) != nullptr;
    EXPECT_EQ(registered, announced_in_table);
}
