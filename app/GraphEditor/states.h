// The gesture in progress on a graph canvas: one small state object, told apart by dynamic type. Every
// state carries the items drawn highlighted and the nodes whose caption is written above them.
#pragma once

#include "app/GraphEditor/interfaces.h"

namespace GraphEditor {

class status_t {
public:
    virtual ~status_t() = default;

    item_set highlighted;
    item_set captioned;

protected:
    status_t() = default;
    status_t(const status_t&) = default;
};

// Makes a state of type S carrying copies of `from`'s two sets.
template <class S, class... Args>
std::shared_ptr<S> make_state_copying(const status_t& from, Args&&... args)
{
    auto state = std::make_shared<S>(std::forward<Args>(args)...);
    state->highlighted = from.highlighted;
    state->captioned = from.captioned;
    return state;
}

class idle_t final : public status_t {};

class moving_nodes_t final : public status_t {};

class adding_edge_t final : public status_t {
public:
    adding_edge_t(iface::iptr<i_connection_point_t> start, const vector2f& loose)
        : start_point(std::move(start)), loose_end(loose)
    {
    }
    iface::iptr<i_connection_point_t> start_point;
    vector2f loose_end;
};

class moving_edge_t final : public status_t {
public:
    moving_edge_t(iface::iptr<i_edge_t> moved, iface::iptr<i_connection_point_t> fixed, const vector2f& loose)
        : edge(std::move(moved)), fixed_point(std::move(fixed)), loose_end(loose)
    {
    }
    iface::iptr<i_edge_t> edge;
    iface::iptr<i_connection_point_t> fixed_point;
    vector2f loose_end;
};

class marquee_selecting_t final : public status_t {
public:
    explicit marquee_selecting_t(const pixel2i& corner) : start_corner(corner), current_corner(corner) {}
    pixel2i start_corner;
    pixel2i current_corner;
};

class panning_t final : public status_t {};

class right_down_t final : public status_t {
public:
    explicit right_down_t(const pixel2i& at) : press_position(at) {}
    pixel2i press_position;
};

} // namespace GraphEditor
