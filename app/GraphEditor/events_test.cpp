// The canvas's request events: what each answers, and that each keeps its own copy of its data.
#include <gtest/gtest.h>

#include <functional>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/model_testing.h"
#include "app/GraphEditor/queries.h"

namespace GraphEditor {
namespace {

using namespace testing;

// Makes events as post_event does, but returns them, so the tests can question them through
// query_interface. One test checks a table of request events against each other's interfaces; the
// other checks that an event's payload is fixed when it is made and that a drag may come without a
// graph or text.
template <class Event, class... Args>
iface::iptr<iface::i_event_t> make_event(Args&&... args)
{
    return iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new Event(std::forward<Args>(args)...)));
}

// Only the yes or no leaves this function; a reference gained by the query is released with the
// local pointer.
bool answers(const iface::iptr<iface::i_event_t>& event, const iface::guid_t& iid)
{
    iface::iptr<iface::i_unknown_t> answer;
    return event->query_interface(iid, answer.slot());
}

TEST(request_events, EachAnswersItsOwnInterfaceAndTheEventBasesOnly)
{
    auto point = make_point(make_node(), 0);
    const item_set items{to_item(make_node())};
    struct case_t {
        iface::iptr<iface::i_event_t> event;
        iface::guid_t own;
    };
    // The table is used twice, for the events under test and for the interfaces each of them must
    // refuse, so a new request event needs just one more row.
    const case_t cases[] = {
        {make_event<begin_action_event_t>(), iids::i_begin_action_event_t},
        {make_event<end_action_event_t>(), iids::i_end_action_event_t},
        {make_event<cancel_action_event_t>(), iids::i_cancel_action_event_t},
        {make_event<selection_change_event_t>(items), iids::i_selection_change_event_t},
        {make_event<delete_event_t>(items), iids::i_delete_event_t},
        {make_event<move_nodes_event_t>(items, vector2f{{1, 2}}), iids::i_move_nodes_event_t},
        {make_event<connect_event_t>(point, point), iids::i_connect_event_t},
        {make_event<disconnect_event_t>(point, point), iids::i_disconnect_event_t},
        {make_event<drop_nodes_on_graph_event_t>(items, make_graph()), iids::i_drop_nodes_on_graph_event_t},
        {make_event<drag_nodes_event_t>(nullptr, nullptr, items), iids::i_drag_nodes_event_t},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(answers(c.event, c.own));
        EXPECT_TRUE(answers(c.event, iids::i_event_t));
        EXPECT_TRUE(answers(c.event, iface::i_event_t::iid));
        EXPECT_FALSE(answers(c.event, iface::i_unknown_t::iid));
        // and no other request
        int requests = 0;
        for (const auto& other : cases)
            requests += answers(c.event, other.own);
        // The loop also meets the event's own row, so the right count is one, not zero.
        EXPECT_EQ(requests, 1);
    }
}

TEST(request_events, ItemsAreCopiedWhenTheEventIsMade)
{
    item_set items{to_item(make_node())};
    auto event = make_event<move_nodes_event_t>(items, vector2f{{0.5f, -1}});
    items.insert(to_item(make_node()));
    auto move = iface::query<i_move_nodes_event_t>(event);
    // The set passed in now holds two nodes, while the event still has the one it was made with.
    EXPECT_EQ(move->items().size(), 1u);
    EXPECT_EQ(move->offset(), (vector2f{{0.5f, -1}}));

    // the node browser's drag has no graph and an empty text
    auto drag = iface::query<i_drag_nodes_event_t>(make_event<drag_nodes_event_t>(nullptr, nullptr, items));
    EXPECT_FALSE(drag->graph());
    EXPECT_TRUE(drag->text().empty());
    // This event was made after the insertion, so it carries both nodes.
    EXPECT_EQ(drag->items(), items);
}

} // namespace
} // namespace GraphEditor
