// Reference counting, interface queries, create functions and aggregation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"
#include "object_model/commands.h"

using namespace iface;

namespace {

// Counts destructions so that tests can see exactly when an object dies.
struct tracked_imp_t : inner_t<i_string_t> {
    tracked_imp_t(i_unknown_t* controller, int* destroyed) : inner_t(controller), destroyed_(destroyed) {}
    ~tracked_imp_t() override { ++*destroyed_; }
    std::string& str() override { return text_; }
    const std::string& str() const override { return text_; }
    int* destroyed_;
    std::string text_;
};
using tracked_t = outer_t<tracked_imp_t>;

std::int32_t count_of(i_unknown_t* object)
{
    object->add_ref();
    return object->release();
}

// Holds two threads until both have arrived, so that what each does next happens at nearly one moment.
class two_thread_barrier_t {
public:
    void arrive_and_wait()
    {
        const int generation = generation_.load(std::memory_order_acquire);
        if (waiting_.fetch_add(1, std::memory_order_acq_rel) == 1) {
            waiting_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
            return;
        }
        while (generation_.load(std::memory_order_acquire) == generation) {
        }
    }

private:
    std::atomic<int> waiting_{0};
    std::atomic<int> generation_{0};
};

} // namespace

TEST(Iptr, CountsReferencesAndDestroysOnce)
{
    int destroyed = 0;
    auto* raw = new tracked_t(nullptr, &destroyed);
    {
        iptr<i_unknown_t> first(raw);
        EXPECT_EQ(count_of(raw), 1);
        {
            iptr<i_unknown_t> second = first;
            EXPECT_EQ(count_of(raw), 2);
            first = second; // same object: the count stays
            EXPECT_EQ(count_of(raw), 2);
        }
        EXPECT_EQ(count_of(raw), 1);
        first = first; // self-assignment keeps the object alive
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(count_of(raw), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Iptr, AssigningTheOnlyKeeperOfAnObjectKeepsItAlive)
{
    int destroyed = 0;
    iptr<i_unknown_t> p(new tracked_t(nullptr, &destroyed));
    iptr<i_unknown_t>& alias = p;
    p = alias;
    EXPECT_EQ(destroyed, 0);
    p.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(p);
}

// A test's failure names the objects of the pointers it compares, in vectors too, instead of their bytes.
TEST(Iptr, PrintsItsObjectsClassAndAddress)
{
    int destroyed = 0;
    const iptr<i_unknown_t> object(new tracked_t(nullptr, &destroyed));
    std::ostringstream address;
    address << static_cast<const void*>(object.get());
    EXPECT_EQ(::testing::PrintToString(std::vector<iptr<i_unknown_t>>{object, nullptr}),
              "{ iface::outer_t<(anonymous namespace)::tracked_imp_t> at " + address.str() + ", null }");
}

// Two threads, each holding one reference, release one object at the same moment, many times over.
// Each release must report the count it left, one 1 and one 0, and the object dies once. A release that
// read the count again after giving its reference up would see the other's 0, or freed memory, which the
// sanitizers report.
TEST(Release, FromTwoThreadsAtOnceReportsWhatEachLeft)
{
    struct kind_t {
        const char* name;
        i_unknown_t* (*make)(int* destroyed);
        bool counts_destructions;
    };
    const kind_t kinds[] = {
        {"outer object", [](int* destroyed) -> i_unknown_t* { return new tracked_t(nullptr, destroyed); }, true},
        {"command group", [](int*) -> i_unknown_t* { return new multi_command_t({}); }, false},
    };
    constexpr int rounds = 20000;
    for (const kind_t& kind : kinds) {
        SCOPED_TRACE(kind.name);
        int destroyed = 0;
        std::vector<i_unknown_t*> objects(rounds);
        for (i_unknown_t*& object : objects) {
            object = kind.make(&destroyed);
            object->add_ref();
            object->add_ref();
        }
        std::vector<std::array<std::int32_t, 2>> left(rounds);
        two_thread_barrier_t barrier;
        const auto release_all = [&](int side) {
            for (int round = 0; round < rounds; ++round) {
                barrier.arrive_and_wait();
                left[round][side] = objects[round]->release();
            }
        };
        std::thread second(release_all, 1);
        release_all(0);
        second.join();

        int wrong = 0;
        for (const auto& pair : left)
            wrong += std::min(pair[0], pair[1]) != 0 || std::max(pair[0], pair[1]) != 1;
        EXPECT_EQ(wrong, 0) << "rounds in which the two releases did not report 1 and 0";
        if (kind.counts_destructions) {
            EXPECT_EQ(destroyed, rounds);
        }
    }
}

TEST(QueryInterface, AnswersTheClassInterfacesOnly)
{
    iptr<i_unknown_t> text;
    ASSERT_TRUE(basic_string_t::create(nullptr, "abc", i_unknown_t::iid, text.slot()));
    EXPECT_EQ(count_of(text.get()), 1);

    auto as_string = query<i_string_t>(text);
    ASSERT_TRUE(as_string);
    EXPECT_EQ(as_string->str(), "abc");
    EXPECT_EQ(count_of(text.get()), 2);
    EXPECT_TRUE(query<i_serializable_t>(text));
    EXPECT_FALSE(query<i_unknown_map_t>(text));
    // every interface leads back to the same identity
    EXPECT_EQ(identity(as_string), text);
}

TEST(QueryInterface, ReleasesWhatTheSlotHeldEvenOnFailure)
{
    int destroyed = 0;
    iptr<i_unknown_t> other(new tracked_t(nullptr, &destroyed));
    iptr<i_unknown_t> text;
    basic_string_t::create(nullptr, "x", i_unknown_t::iid, text.slot());

    iptr<i_unknown_map_t> slot;
    other->query_interface(i_unknown_t::iid, slot.slot()); // slot now holds a reference to `other`
    other.reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_FALSE(text->query_interface(i_unknown_map_t::iid, slot.slot()));
    EXPECT_FALSE(slot);
    EXPECT_EQ(destroyed, 1);
}

TEST(CreateFunction, InsideAnOuterObjectOnlyForIUnknown)
{
    iptr<i_unknown_t> aggregate;
    basic_unknown_map_t::create(nullptr, i_unknown_t::iid, aggregate.slot());

    iptr<i_string_t> refused;
    EXPECT_FALSE(basic_string_t::create(aggregate, "x", i_string_t::iid, refused.slot()));
    EXPECT_FALSE(refused);
    iptr<i_unknown_map_t> refused_map;
    EXPECT_FALSE(basic_unknown_map_t::create(aggregate, i_unknown_map_t::iid, refused_map.slot()));
    EXPECT_FALSE(refused_map);
}

TEST(CreateFunction, AnIdTheClassDoesNotAnswerMakesNothing)
{
    iptr<i_command_t> out;
    EXPECT_FALSE(basic_string_t::create(nullptr, "x", i_command_t::iid, out.slot()));
    EXPECT_FALSE(out);
}

TEST(Aggregation, PartInterfacesCountOnTheAggregate)
{
    int destroyed = 0;
    iptr<i_unknown_t> aggregate(new tracked_t(nullptr, &destroyed));

    iptr<i_unknown_t> part;
    ASSERT_TRUE(basic_unknown_map_t::create(aggregate, i_unknown_t::iid, part.slot()));
    // the part's own outer object counts for itself
    EXPECT_EQ(count_of(part.get()), 1);
    EXPECT_EQ(count_of(aggregate.get()), 1);

    // an interface of the part forwards to the aggregate: it keeps the aggregate alive
    iptr<i_unknown_map_t> map;
    ASSERT_TRUE(part->query_interface(i_unknown_map_t::iid, map.slot()));
    EXPECT_EQ(count_of(part.get()), 1);
    EXPECT_EQ(count_of(aggregate.get()), 2);

    // and the part's query_interface is the aggregate's: it answers the aggregate's interfaces
    iptr<i_string_t> through_part;
    EXPECT_TRUE(map->query_interface(i_string_t::iid, through_part.slot()));
    map.reset();
    through_part.reset();
    EXPECT_EQ(count_of(aggregate.get()), 1);
    aggregate.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(ClassInfo, ListsNameAndEveryAnsweredInterface)
{
    const any_map& info = basic_string_t::class_info();
    EXPECT_EQ(any_map_get<std::string>(info, "class_name"), "basic_string");
    EXPECT_EQ(any_map_get<const guid_set&>(info, "supported_interfaces"),
              (guid_set{i_unknown_t::iid, i_string_t::iid, i_serializable_t::iid}));
    EXPECT_EQ(any_map_get<std::string>(basic_unknown_map_t::class_info(), "class_name"), "basic_unknown_map");
}
