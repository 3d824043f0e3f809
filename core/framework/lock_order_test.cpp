// The check of the core's lock order, which is on for every case of this program: a lock taken out of order,
// or a wait for another thread while holding what that thread may need, fails the running case with the
// stacks where each lock concerned was taken.
#include "core/framework/lock_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quorvel;
namespace order = quorvel::lock_order;

namespace {

void fail_the_case(const std::string& report) { ADD_FAILURE() << report; }

// on from the program's start
const bool checking = [] {
    order::check_with(&fail_the_case);
    return true;
}();

std::vector<std::string>& caught()
{
    static std::vector<std::string> reports;
    return reports;
}
void catch_report(const std::string& report) { caught().push_back(report); }

} // namespace

TEST(LockOrder, ALockOutOfOrderOrAWaitHoldingWhatThePassMayNeedIsReportedWithBothStacks)
{
    ASSERT_TRUE(checking);
    // stand-ins for the locks: only their addresses count
    const int gate = 0, engines = 0, renderer = 0, other_renderer = 0, pass = 0, callbacks = 0, film = 0,
              other_film = 0;
    struct case_t {
        const char* name;
        std::function<void()> steps;
        // what the report says; empty where none is due
        std::string rule;
    };
    const std::vector<case_t> cases = {
        {"a bracket's pause: the gate, the engines, a renderer, then a wait for its pass",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::engines, &engines), c(order::renderer, &renderer);
             order::waiting_for_pass(&renderer);
         },
         ""},
        {"a level more of the gate and of the engines' lock, which waits for nobody, inside a set-up's film",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::engines, &engines), c(order::film, &film);
             const order::held_t d(order::edit_gate, &gate), e(order::engines, &engines);
         },
         ""},
        {"the engines' lock taken first by a thread that holds a film's",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::film, &film);
             const order::held_t c(order::engines, &engines);
         },
         "a thread takes the engines' lock while it holds a film's lock, which comes after it"},
        {"a callback's region fill, which reads another renderer's film too",
         [&] {
             const order::held_t a(order::pass, &pass), b(order::callbacks, &callbacks), c(order::film, &film);
             const order::held_t d(order::film, &other_film);
         },
         ""},
        {"a callback that asks for the edit gate",
         [&] {
             const order::held_t a(order::pass, &pass), b(order::callbacks, &callbacks);
             const order::held_t c(order::edit_gate, &gate);
         },
         "a thread takes the edit gate while it holds a pass, which comes after it"},
        {"a callback that pauses its own renderer",
         [&] {
             const order::held_t a(order::pass, &pass), b(order::callbacks, &callbacks), c(order::renderer, &renderer);
         },
         ""},
        {"two renderers' locks at once",
         [&] { const order::held_t a(order::renderer, &renderer), b(order::renderer, &other_renderer); },
         "a thread takes a renderer's lock while it holds a renderer's lock of another"},
        {"a wait for another renderer's pass from a callback",
         [&] {
             const order::held_t a(order::pass, &pass), b(order::renderer, &other_renderer);
             order::waiting_for_pass(&other_renderer);
         },
         "a thread waits for a renderer's pass or set-up while it holds a pass, which that pass may need"},
        {"a join while holding a film's lock",
         [&] {
             const order::held_t a(order::edit_gate, &gate), b(order::film, &film);
             order::joining();
         },
         "a thread joins another while it holds a film's lock, which the other may need to end"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        caught().clear();
        order::check_with(&catch_report);
        c.steps();
        order::check_with(&fail_the_case);
        if (c.rule.empty()) {
            EXPECT_EQ(caught(), std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(caught().size(), 1u);
        const std::string& report = caught().front();
        EXPECT_NE(report.find(c.rule), std::string::npos) << report;
        // the held lock's stack and the calling one, each with this case's frames
        for (const char* where : {"where this thread took", "where it is now"}) {
            const std::size_t at = report.find(where);
            ASSERT_NE(at, std::string::npos) << report;
            EXPECT_NE(report.find("#0", at), std::string::npos) << report;
        }
    }
}
