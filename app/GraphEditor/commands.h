// The editor's undoable commands. Each answers iface::i_command_t (do is `execute`) and
// GraphEditor::i_command_t only, changes the editor's model alone and announces its change with one
// event to the handler it was given.
#pragma once

#include <atomic>
#include <string>

#include "app/GraphEditor/interfaces.h"
#include "object_model/object.h"

namespace GraphEditor {

class command_t : public iface::listed_object_t<iface::i_command_t, GraphEditor::i_command_t> {
public:
    explicit command_t(iface::i_event_handler_t* handler) : handler_(handler) {}

    const std::set<iface::iptr<i_item_t>, by_pointer<i_item_t>>& items() override { return items_; }

protected:
    iface::i_event_handler_t* handler() const { return handler_; }

private:
    iface::i_event_handler_t* handler_; // not counted: the controller outlives its command stacks
    std::set<iface::iptr<i_item_t>, by_pointer<i_item_t>> items_;
};

class rename_command_t final : public command_t {
public:
    // The old name is the item's "name" now (empty when it has none).
    rename_command_t(iface::i_event_handler_t* handler, iface::iptr<iface::i_unknown_map_t> item, std::string new_name);
    void execute() override { apply(new_name_); }
    void undo() override { apply(old_name_); }

private:
    void apply(const std::string& name);
    iface::iptr<iface::i_unknown_map_t> item_;
    std::string old_name_, new_name_;
};

class move_nodes_command_t final : public command_t {
public:
    move_nodes_command_t(iface::i_event_handler_t* handler, item_set items, const vector2f& offset);
    void execute() override { move(1.0f); }
    void undo() override { move(-1.0f); }
    const vector2f& offset() const { return offset_; }
    // Lengthens the recorded move without moving anything: the caller has moved the items already.
    void add_offset(const vector2f& more)
    {
        offset_[0] += more[0];
        offset_[1] += more[1];
    }

private:
    void move(float sign);
    item_set items_;
    vector2f offset_;
};

class add_edge_command_t : public command_t {
public:
    add_edge_command_t(iface::i_event_handler_t* handler, iface::iptr<i_edge_t> edge);
    void execute() override { attach(); }
    void undo() override { detach(); }

protected:
    void attach();
    void detach();

private:
    iface::iptr<i_edge_t> edge_;
};

class remove_edge_command_t final : public add_edge_command_t {
public:
    using add_edge_command_t::add_edge_command_t;
    void execute() override { detach(); }
    void undo() override { attach(); }
};

class add_node_command_t final : public command_t {
public:
    add_node_command_t(iface::i_event_handler_t* handler, iface::iptr<i_node_t> node);
    void execute() override;
    void undo() override;

private:
    iface::iptr<i_node_t> node_;
};

class add_cp_command_t final : public command_t {
public:
    // `top`: among the owner's top points (inputs), else its bottom points (outputs).
    add_cp_command_t(iface::i_event_handler_t* handler, iface::iptr<i_connection_point_t> point, bool top);
    void execute() override;
    void undo() override;

private:
    iface::iptr<i_connection_point_t> point_;
    bool top_;
};

class change_owner_command_t final : public command_t {
public:
    change_owner_command_t(iface::i_event_handler_t* handler, iface::iptr<i_item_t> item, iface::iptr<i_item_t> old_owner,
                           iface::iptr<i_item_t> new_owner);
    void execute() override { item_->set_owner(new_owner_); }
    void undo() override { item_->set_owner(old_owner_); }

private:
    iface::iptr<i_item_t> item_, old_owner_, new_owner_;
};

class add_to_graph_command_t : public command_t {
public:
    add_to_graph_command_t(iface::i_event_handler_t* handler, iface::iptr<i_item_t> item);
    void execute() override { insert(); }
    void undo() override { take_out(); }

protected:
    void insert();
    void take_out();

private:
    iface::iptr<i_item_t> item_;
};

class remove_from_graph_command_t final : public add_to_graph_command_t {
public:
    using add_to_graph_command_t::add_to_graph_command_t;
    void execute() override { take_out(); }
    void undo() override { insert(); }
};

// Wraps a new command in the counted pointer its callers keep.
template <class Command, class... Args>
iface::iptr<iface::i_command_t> make_command(Args&&... args)
{
    return iface::iptr<iface::i_command_t>(static_cast<iface::i_command_t*>(new Command(std::forward<Args>(args)...)));
}

} // namespace GraphEditor
