// How an attribute control hands its value commands to the command manager: an intermediate value of an
// interaction is executed without an undo entry, a final one executed and recorded, a value already
// applied only recorded. An interaction that ends without its final step (the control destroyed while
// a spin, slider or popup was in use, or the mouse capture lost) is recorded too, so that nothing
// applied stays out of the undo history.
#pragma once

#include "app/attribute_editor/value_commits.h"
#include "app/commands/value_commands.h"

namespace dorevezuvi {

inline bool same_value(float a, float b) { return a == b; }
inline bool same_value(std::int32_t a, std::int32_t b) { return a == b; }
inline bool same_value(bool a, bool b) { return a == b; }
inline bool same_value(const std::string& a, const std::string& b) { return a == b; }
template <class T, int R, int C>
bool same_value(const sml::mat<T, R, C>& a, const sml::mat<T, R, C>& b)
{
    return a == b;
}
inline bool same_value(const rgb_value_t& a, const rgb_value_t& b)
{
    return a.intensity == b.intensity && a.color == b.color;
}

template <class Command, class Value>
class value_recorder_t {
public:
    value_recorder_t(command_host_t* controller, iface::iptr<iface::i_unknown_t> node)
        : controller_(controller), node_(std::move(node))
    {
    }

    // Applied now, recorded later.
    void execute(const Value& old_value, const Value& new_value)
    {
        unrecorded_ = true;
        controller_->command_manager().execute(make(old_value, new_value));
    }
    void execute_and_push(const Value& old_value, const Value& new_value)
    {
        unrecorded_ = false;
        controller_->command_manager().execute_and_push(make(old_value, new_value));
    }
    // Recorded without being applied again.
    void push(const Value& old_value, const Value& new_value)
    {
        unrecorded_ = false;
        controller_->command_manager().push(make(old_value, new_value));
    }
    // The action a commit decided; others do nothing.
    void apply(commit_action action, const Value& old_value, const Value& new_value)
    {
        if (action == commit_action::execute)
            execute(old_value, new_value);
        else if (action == commit_action::execute_and_push)
            execute_and_push(old_value, new_value);
    }
    // Ends an interaction that executed values without recording them: one step from `start` to `shown`.
    void end_interaction(const Value& start, const Value& shown)
    {
        if (unrecorded_ && !same_value(start, shown))
            push(start, shown);
        unrecorded_ = false;
    }
    // Whether values were executed since the last recorded step, which the interaction's end records.
    bool holds_unrecorded_values() const { return unrecorded_; }

private:
    iface::iptr<iface::i_command_t> make(const Value& old_value, const Value& new_value) const
    {
        return make_app_command<Command>(controller_, node_, old_value, new_value);
    }

    command_host_t* controller_;
    iface::iptr<iface::i_unknown_t> node_;
    bool unrecorded_ = false;
};

} // namespace dorevezuvi
