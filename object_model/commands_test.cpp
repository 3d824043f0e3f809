// The command group: order of execution and undo, interfaces and lifetime.
#include "object_model/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iface;

namespace {

// Checks a command group with fake commands that append "+name" or "-name" to a shared log and
// count their own destruction. The tests compare that log with the expected order, then use the
// destruction count and the returned reference counts to check ownership.
struct recording_command_t final : i_command_t {
    recording_command_t(std::string name, std::string* log, int* destroyed)
        : name_(std::move(name)), log_(log), destroyed_(destroyed)
    {
    }
    ~recording_command_t() override { ++*destroyed_; }
    bool query_interface(const guid_t& iid, void* out) override
    {
        release_slot(out);
        if (iid != i_command_t::iid && iid != i_unknown_t::iid)
            return false;
        *static_cast<i_command_t**>(out) = this;
        add_ref();
        return true;
    }
    std::int32_t add_ref() override { return ++count_; }
    std::int32_t release() override
    {
        if (--count_ == 0) {
            // The count is a member and is gone after the delete, hence the literal 0.
            delete this;
            return 0;
        }
        return count_;
    }
    void execute() override { *log_ += "+" + name_; }
    void undo() override { *log_ += "-" + name_; }

    // Starts at 0; the first iptr that takes the object raises it to 1.
    std::int32_t count_ = 0;
    std::string name_;
    std::string* log_;
    int* destroyed_;
};

} // namespace

TEST(MultiCommand, ExecutesFrontToBackAndUndoesBackToFront)
{
    struct case_t {
        std::vector<std::string> names;
        std::string log; // after execute, undo, execute
    };
    const case_t cases[] = {
        {{}, ""}, // an empty group runs nothing, either way, and can be run again
        {{"A"}, "+A-A+A"},
        {{"A", "B", "C"}, "+A+B+C-C-B-A+A+B+C"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.names.size()) + " commands");
        // Declared outside the inner block because the commands write through pointers to both
        // until the group is released.
        std::string log;
        int destroyed = 0;
        {
            std::vector<iptr<i_command_t>> commands;
            for (const std::string& name : c.names)
                commands.emplace_back(new recording_command_t(name, &log, &destroyed));
            iptr<i_command_t> group(new multi_command_t(commands));
            // Leaves the group as the only owner, so the zero destruction count below shows that
            // it holds its own references.
            commands.clear();
            group->execute();
            group->undo();
            group->execute();
            EXPECT_EQ(log, c.log);
            EXPECT_EQ(destroyed, 0);
        }
        // the last release of the group releases each command once
        EXPECT_EQ(destroyed, static_cast<int>(c.names.size()));
    }
}

TEST(MultiCommand, AnswersOnlyTheCommandInterface)
{
    iptr<i_command_t> group(new multi_command_t({}));
    iptr<i_unknown_t> unknown;
    // The group refuses even the base interface, unlike the fake command above.
    EXPECT_FALSE(group->query_interface(i_unknown_t::iid, unknown.slot()));
    EXPECT_FALSE(unknown);

    iptr<i_command_t> command;
    EXPECT_TRUE(group->query_interface(i_command_t::iid, command.slot()));
    EXPECT_EQ(command.get(), group.get());
    // `group`, `command` and this call make 3, so the refused query left no reference behind. The
    // release below restores the balance.
    EXPECT_EQ(group->add_ref(), 3);
    group->release();
}
