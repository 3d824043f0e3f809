// The application's command and event classes and its command manager: every edit runs inside an edit
// bracket of the engine root and is followed by a refresh event; undo and redo move commands between two
// stacks.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/GraphEditor/events.h"
#include "app/commands/app_ids.h"
#include "app/commands/command_host.h"

class wxImage;

namespace dorevezuvi {

// Answered by every application command: the bracket the command manager opens around do and undo.
struct i_command_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_command_t;
    virtual void begin_edit() = 0;
    virtual void end_edit() = 0;
};

// Marks an event as the application's own.
struct i_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_event_t;
};

// Base of every application command: one object answering iface::i_command_t and i_command_t only.
class command_t : public iface::listed_object_t<iface::i_command_t, i_command_t> {
public:
    explicit command_t(command_host_t* controller) : controller_(controller) {}

    void begin_edit() override;
    void end_edit() override;

protected:
    command_host_t* controller() const { return controller_; }
    // Hands `event` to the controller's handler (which marks the project modified and broadcasts).
    void post(const iface::iptr<iface::i_event_t>& event) const;

private:
    command_host_t* controller_; // not counted: the controller outlives its command stacks
};

// Runs sub-commands as a structural command records them: each is run as it is made, then replayed.
class recorded_commands_t {
public:
    bool empty() const { return commands_.empty(); }
    // Appends `command` and runs it; a command that throws is not recorded.
    void run(const iface::iptr<iface::i_command_t>& command);
    // Runs the recorded commands again; one that throws has those before it undone first.
    void replay();
    // Undoes the recorded commands, last first; one that throws has those after it done again first.
    void undo();
    // Undoes what was recorded and forgets it: a first do that failed part-way leaves nothing applied.
    void rollback();

private:
    std::vector<iface::iptr<iface::i_command_t>> commands_;
};

// Several commands as one undo step: done in order, undone in reverse. A command that throws part-way
// has the ones before it undone first, so the group leaves nothing applied. The plug-point refreshes of
// the structural commands inside are gathered during the first do and run once per point after the last
// command (graph_commands.h), recorded here: a group of n connections to one node brings that node up to
// date once, not n times.
class multi_command_t final : public command_t {
public:
    multi_command_t(command_host_t* controller, std::vector<iface::iptr<iface::i_command_t>> commands);
    void execute() override;
    void undo() override;

private:
    std::vector<iface::iptr<iface::i_command_t>> commands_;
    recorded_commands_t refreshes_;
    bool done_ = false;
};

// --- the application's events

template <class Own>
using app_event_base_t = iface::listed_object_t<iface::i_event_t, dorevezuvi::i_event_t, Own>;

struct i_renderer_status_change_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_renderer_status_change_event_t;
    virtual const iface::iptr<iface::i_unknown_t>& renderer() const = 0;
};
struct i_file_opened_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_file_opened_event_t;
};
struct i_file_new_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_file_new_event_t;
};
struct i_qv_node_changed_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_qv_node_changed_event_t;
    virtual const iface::iptr<iface::i_unknown_t>& node() const = 0;
};

class renderer_status_change_event_t final : public app_event_base_t<i_renderer_status_change_event_t> {
public:
    explicit renderer_status_change_event_t(iface::iptr<iface::i_unknown_t> renderer) : renderer_(std::move(renderer)) {}
    const iface::iptr<iface::i_unknown_t>& renderer() const override { return renderer_; }

private:
    iface::iptr<iface::i_unknown_t> renderer_;
};

struct i_drag_image_event_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_drag_image_event_t;
    virtual const std::shared_ptr<wxImage>& image() const = 0;
};

// A rendered image dragged out of a render view.
class drag_image_event_t final : public app_event_base_t<i_drag_image_event_t> {
public:
    explicit drag_image_event_t(std::shared_ptr<wxImage> image) : image_(std::move(image)) {}
    const std::shared_ptr<wxImage>& image() const override { return image_; }

private:
    std::shared_ptr<wxImage> image_;
};

class file_opened_event_t final : public app_event_base_t<i_file_opened_event_t> {};
class file_new_event_t final : public app_event_base_t<i_file_new_event_t> {};

class qv_node_changed_event_t final : public app_event_base_t<i_qv_node_changed_event_t> {
public:
    explicit qv_node_changed_event_t(iface::iptr<iface::i_unknown_t> node) : node_(std::move(node)) {}
    const iface::iptr<iface::i_unknown_t>& node() const override { return node_; }

private:
    iface::iptr<iface::i_unknown_t> node_;
};

// The event that tells every panel that the value node `node` changed, the node named by its identity, as
// the panels compare nodes.
inline iface::iptr<iface::i_event_t> node_changed_event(const iface::iptr<iface::i_unknown_t>& node)
{
    return iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new qv_node_changed_event_t(iface::identity(node))));
}

// --- the command manager

// The controller's undo and redo stacks and the six operations of iface::i_command_manager_t. A command
// that throws leaves both stacks as they were and sends no refresh event; the edit bracket is closed
// whatever happens, so the engines never stay paused. While an undo or a redo runs, a command that a
// panel pushes in answer is undone at once and not recorded; since that is the panel's fault, the log
// names the command and the mended-fault hook below is called.
class command_manager_t {
public:
    explicit command_manager_t(command_host_t& controller) : controller_(controller) {}

    void execute(const iface::iptr<iface::i_command_t>& command);
    void execute_and_push(const iface::iptr<iface::i_command_t>& command);
    void push(const iface::iptr<iface::i_command_t>& command);
    void clear();
    void redo();
    void undo();
    // Undoes `command` inside its bracket and refreshes, as undo does for the top of the stack.
    void undo_command(const iface::iptr<iface::i_command_t>& command);

    const std::vector<iface::iptr<iface::i_command_t>>& undo_stack() const { return undo_; }
    const std::vector<iface::iptr<iface::i_command_t>>& redo_stack() const { return redo_; }

private:
    void run(const iface::iptr<iface::i_command_t>& command, bool forward);
    // Runs the last command of `from` (do when `forward`, else undo) and moves it to `to`.
    void step(std::vector<iface::iptr<iface::i_command_t>>& from, std::vector<iface::iptr<iface::i_command_t>>& to,
              bool forward);

    command_host_t& controller_;
    bool stepping_ = false; // while undo or redo runs a command
    std::vector<iface::iptr<iface::i_command_t>> undo_;
    std::vector<iface::iptr<iface::i_command_t>> redo_;
};

// Called, beside the log, with the log's text for every fault of a caller that the command manager mends
// for the user: nothing is called unless a hook is set. The test programs set one that fails the running
// test (mended_fault_check.cpp), so that a fault hidden from the user is not hidden from them. Returns the
// hook it replaces.
using mended_fault_hook_t = void (*)(const std::string& text);
mended_fault_hook_t set_mended_fault_hook(mended_fault_hook_t hook);

template <class Command, class... Args>
iface::iptr<iface::i_command_t> make_app_command(Args&&... args)
{
    return iface::iptr<iface::i_command_t>(static_cast<iface::i_command_t*>(new Command(std::forward<Args>(args)...)));
}

} // namespace dorevezuvi
