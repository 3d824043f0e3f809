// Undoable commands, their manager, and the events broadcast to views.
#pragma once

#include <atomic>
#include <vector>

#include "object_model/unknown.h"

namespace iface {

struct i_command_t : i_unknown_t {
    static constexpr guid_t iid = "{46A018C7-A324-4bea-9BFC-BED277A851D4}"_guid;
    virtual void execute() = 0;
    virtual void undo() = 0;
};

struct i_command_manager_t : i_unknown_t {
    static constexpr guid_t iid = "{2DE71A96-D2F6-4542-93CA-E62C3C0303A5}"_guid;
    virtual void execute(const iptr<i_command_t>& command) = 0;
    virtual void execute_and_push(const iptr<i_command_t>& command) = 0;
    virtual void push(const iptr<i_command_t>& command) = 0;
    virtual void clear() = 0;
    virtual void redo() = 0;
    virtual void undo() = 0;
};

// An event is told apart by the further interfaces that it answers.
struct i_event_t : i_unknown_t {
    static constexpr guid_t iid = "{4538DD9D-F8F8-4a8f-B0D5-3614ED613F30}"_guid;
};

struct i_event_handler_t : i_unknown_t {
    static constexpr guid_t iid = "{FC5C9CA2-2CE4-466b-9B40-F887A093C179}"_guid;
    virtual void handle(const iptr<i_event_t>& event) = 0;
};

// Several commands done front to back and undone back to front as one step.
class multi_command_t final : public i_command_t {
public:
    explicit multi_command_t(const std::vector<iptr<i_command_t>>& commands) : commands_(commands) {}

    bool query_interface(const guid_t& iid, void* out) override;
    std::int32_t add_ref() override;
    std::int32_t release() override;
    void execute() override;
    void undo() override;

private:
    std::atomic<std::int32_t> count_{0};
    std::vector<iptr<i_command_t>> commands_;
};

} // namespace iface
