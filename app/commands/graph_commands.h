// Structural commands on both models at once: delete nodes and points, connect, connect over what is
// there, disconnect, change the selection. Each records the finer commands its first do makes and
// replays exactly those afterwards.
#pragma once

#include "app/commands/commands.h"
#include "app/commands/connections.h"

namespace dorevezuvi {

class delete_node_command_t final : public command_t {
public:
    delete_node_command_t(command_host_t* controller, iface::iptr<GraphEditor::i_node_t> node);
    void execute() override;
    void undo() override;

private:
    iface::iptr<GraphEditor::i_node_t> node_;
    recorded_commands_t sub_commands_;
};

class delete_cp_command_t final : public command_t {
public:
    delete_cp_command_t(command_host_t* controller, point_t point);
    void execute() override;
    void undo() override;

private:
    point_t point_;
    bool bottom_ = false;
    recorded_commands_t sub_commands_;
};

// Connects two ends given in either order. Every traced pair is checked with the core first: a refused
// one (a cycle, an interface the plug does not take) throws and changes nothing. A single-connection
// plug's old connection is taken over; undo gives it back.
class connect_command_t final : public command_t {
public:
    connect_command_t(command_host_t* controller, point_t first, point_t second);
    void execute() override;
    void undo() override;

private:
    point_t first_, second_;
    recorded_commands_t sub_commands_;
    // the sources each single-connection plug had before the first do, given back by undo
    std::vector<std::pair<iface::iptr<quorvel::api::i_plug1_t>, iface::iptr<quorvel::api::i_node1_t>>> replaced_;
};

// Connects over whatever the destination has: its old edges are recorded as disconnections, so undo
// brings them back.
class safe_connect_command_t final : public command_t {
public:
    safe_connect_command_t(command_host_t* controller, point_t first, point_t second);
    void execute() override;
    void undo() override;

private:
    point_t first_, second_;
    recorded_commands_t sub_commands_;
};

class disconnect_command_t final : public command_t {
public:
    disconnect_command_t(command_host_t* controller, point_t first, point_t second);
    void execute() override;
    void undo() override;

private:
    point_t first_, second_;
    recorded_commands_t sub_commands_;
};

class selection_change_command_t final : public command_t {
public:
    selection_change_command_t(command_host_t* controller, GraphEditor::item_set current, GraphEditor::item_set next);
    void execute() override { apply(new_); }
    void undo() override { apply(old_); }

private:
    void apply(const GraphEditor::item_set& items);
    GraphEditor::item_set old_, new_;
};

// Makes the input points of the nodes behind `points` match their plugs again, as recorded commands.
// While a deferred_refresh_t is open on this thread the points are handed to it instead.
void refresh_plug_points_undoable(command_host_t* controller, const point_set& points, recorded_commands_t& commands);

// Gathers, while open on this thread, the points that the connect and disconnect commands would refresh,
// so that a group refreshes each point (bringing its node up to date) once after all its commands
// instead of after every one: the node update is the costly part (a Scene rebuilds its whole top-level
// scene). A gathering opened inside an open one adds to the outer one, which alone runs them.
class deferred_refresh_t {
public:
    deferred_refresh_t();
    ~deferred_refresh_t();
    deferred_refresh_t(const deferred_refresh_t&) = delete;
    deferred_refresh_t& operator=(const deferred_refresh_t&) = delete;

    // Closes the gathering and runs the refreshes of what it gathered, recorded in `commands`; nothing for
    // a gathering inside another. Commands that those refreshes run refresh at once.
    void run(command_host_t* controller, recorded_commands_t& commands);

private:
    friend void refresh_plug_points_undoable(command_host_t*, const point_set&, recorded_commands_t&);
    bool outermost_ = false;
    point_set points_;
};

} // namespace dorevezuvi
