// The application's command base, groups, events and command manager.
#include "app/commands/commands.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <optional>
#include <typeinfo>

#include <boost/core/demangle.hpp>

#include "app/commands/graph_commands.h"

namespace dorevezuvi {

namespace {

// Undoes the commands, the last first. If one throws, what was undone is done again, so that nothing is left
// half undone, and the failure goes on.
void undo_last_first(const std::vector<iface::iptr<iface::i_command_t>>& commands)
{
    // Counts the commands still applied. It drops only after an undo succeeds, so a command whose
    // undo throws counts as applied and is not executed again. With three commands and the middle
    // undo throwing, left is 2 and only commands[2] is redone.
    std::size_t left = commands.size();
    try {
        for (; left > 0; --left)
            commands[left - 1]->undo();
    } catch (...) {
        for (; left < commands.size(); ++left)
            commands[left]->execute();
        throw;
    }
}

// Atomic, so that setting the hook and reading it in push may happen on different threads; null
// means no hook.
std::atomic<mended_fault_hook_t> mended_fault_hook{nullptr};

} // namespace

void command_host_t::log_line(const std::string& text) { std::cerr << text << '\n'; }

mended_fault_hook_t set_mended_fault_hook(mended_fault_hook_t hook) { return mended_fault_hook.exchange(hook); }

void command_t::begin_edit()
{
    if (auto root = controller_ ? controller_->engine_root() : nullptr)
        root->begin_edit();
}

void command_t::end_edit()
{
    // The root is asked for again rather than kept from begin_edit, so the pair matches only while
    // the controller gives the same root for both calls.
    if (auto root = controller_ ? controller_->engine_root() : nullptr)
        root->end_edit();
}

void command_t::post(const iface::iptr<iface::i_event_t>& event) const
{
    // Without a controller or a handler the event is dropped silently.
    if (controller_)
        if (auto* handler = controller_->event_handler())
            handler->handle(event);
}

multi_command_t::multi_command_t(command_host_t* controller, std::vector<iface::iptr<iface::i_command_t>> commands)
    : command_t(controller), commands_(std::move(commands))
{
}

void multi_command_t::execute()
{
    const bool first_do = !done_;
    // Declared outside the try block, so on a failure it still exists while the catch block undoes
    // the commands.
    std::optional<deferred_refresh_t> gathered;
    if (first_do)
        gathered.emplace();
    std::size_t done = 0;
    try {
        for (; done < commands_.size(); ++done)
            commands_[done]->execute();
        if (first_do)
            gathered->run(controller(), refreshes_);
        else
            refreshes_.replay();
    } catch (...) {
        // Only the first do needs this: a replay that throws has already undone its own part.
        // Rolling back also empties the record, so another attempt gathers its refreshes afresh.
        if (first_do)
            refreshes_.rollback();
        // done counts the commands that completed; the one that threw is not undone and must have
        // left nothing applied itself.
        while (done > 0)
            commands_[--done]->undo();
        throw;
    }
    // Reached only on full success, so a group whose first do failed is treated as a first do
    // again.
    done_ = true;
}

void multi_command_t::undo()
{
    // The refreshes ran last, so they are undone first. This stands outside the try block because
    // a failure here has already restored them.
    refreshes_.undo();
    try {
        undo_last_first(commands_);
    } catch (...) {
        // The commands have been applied again by now, so the refreshes go back on top of them.
        refreshes_.replay();
        throw;
    }
}

void recorded_commands_t::run(const iface::iptr<iface::i_command_t>& command)
{
    command->execute();
    commands_.push_back(command);
}

void recorded_commands_t::replay()
{
    std::size_t done = 0;
    try {
        for (; done < commands_.size(); ++done)
            commands_[done]->execute();
    } catch (...) {
        while (done > 0)
            commands_[--done]->undo();
        throw;
    }
}

void recorded_commands_t::undo() { undo_last_first(commands_); }

void recorded_commands_t::rollback()
{
    undo();
    commands_.clear();
}

namespace {

// Opens the engine root's edit bracket for an application command and closes it whatever happens.
class edit_bracket_t {
public:
    // A command that does not answer the application's own interface gives a null bracket and runs
    // without one.
    explicit edit_bracket_t(const iface::iptr<iface::i_command_t>& command)
        : bracket_(iface::query<dorevezuvi::i_command_t>(command))
    {
        if (bracket_)
            bracket_->begin_edit();
    }
    ~edit_bracket_t()
    {
        if (bracket_)
            bracket_->end_edit();
    }
    // A copy would close the same bracket a second time.
    edit_bracket_t(const edit_bracket_t&) = delete;
    edit_bracket_t& operator=(const edit_bracket_t&) = delete;

private:
    iface::iptr<dorevezuvi::i_command_t> bracket_;
};

} // namespace

void command_manager_t::run(const iface::iptr<iface::i_command_t>& command, bool forward)
{
    {
        // The inner block closes the bracket before the refresh is posted, so panels react after
        // the edit has ended; a throw leaves the function and skips the refresh.
        edit_bracket_t bracket(command);
        if (forward)
            command->execute();
        else
            command->undo();
    }
    GraphEditor::post_event<GraphEditor::refresh_event_t>(controller_.event_handler());
}

void command_manager_t::execute(const iface::iptr<iface::i_command_t>& command) { run(command, true); }

void command_manager_t::execute_and_push(const iface::iptr<iface::i_command_t>& command)
{
    // If this throws, push is not reached and the redo stack survives.
    execute(command);
    push(command);
}

void command_manager_t::push(const iface::iptr<iface::i_command_t>& command)
{
    if (stepping_) {
        // a panel's answer to what an undo or a redo changes is no step of the user's: it is taken back, so
        // that the step leaves the project as recorded and the redo stack keeps what it holds
        const std::string text = "Commands: a command recorded while an undo or a redo ran was taken back: " +
                                 boost::core::demangle(typeid(*command).name());
        controller_.log_line(text);
        if (const mended_fault_hook_t hook = mended_fault_hook.load())
            hook(text);
        // Undoing is right here because push takes commands that are already applied. Going
        // through run gives the undo its own bracket and refresh.
        run(command, false);
        return;
    }
    // Steps undone earlier no longer follow from the project's state once a new one is recorded.
    redo_.clear();
    undo_.push_back(command);
}

void command_manager_t::clear()
{
    redo_.clear();
    undo_.clear();
}

void command_manager_t::undo_command(const iface::iptr<iface::i_command_t>& command) { run(command, false); }

void command_manager_t::step(std::vector<iface::iptr<iface::i_command_t>>& from,
                             std::vector<iface::iptr<iface::i_command_t>>& to, bool forward)
{
    // An undo or redo asked for while another is running is ignored.
    if (from.empty() || stepping_)
        return;
    // A copy, not a reference: it keeps the command alive and valid even if a handler clears the
    // stacks during the run.
    const auto command = from.back();
    {
        stepping_ = true;
        // Resets the flag on a throw too; the command then stays on the stack it came from.
        struct end_t {
            bool& stepping;
            ~end_t() { stepping = false; }
        } end{stepping_};
        run(command, forward);
    }
    // the command itself moves, wherever it stands now
    const auto found = std::find(from.rbegin(), from.rend(), command);
    // The search starts at the top, so the latest entry is found if a command is there twice. A
    // reverse iterator's base lies one past its element, so the next one's base is the element
    // itself: for B in {A, B} it points at B.
    if (found != from.rend())
        from.erase(std::next(found).base());
    to.push_back(command);
}

void command_manager_t::undo() { step(undo_, redo_, false); }

void command_manager_t::redo() { step(redo_, undo_, true); }

} // namespace dorevezuvi
